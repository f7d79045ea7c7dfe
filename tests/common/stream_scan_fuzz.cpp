// Feeds arbitrary text through every reader of StreamFile.
#include <cstdint>

#include "common/stream_file.h"
#include "support/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    StreamFile s;
    if (!file.ok() || !s.Open(file.name(), 0))
        return 0;
    char tok[256], line[64];
    int32_t n;
    float f;
    // The cap ends the run even though seeking back makes some text be read again.
    for (int i = 0; i < 10000; i++) {
        int32_t pos = s.Tell();
        int r = i % 3 == 0 ? s.Scan("%255s", tok) : i % 3 == 1 ? s.Scan("%d", &n) : s.Scan("%f", &f);
        // Text that is no number gives 0; reading it as a word moves past it. 255 characters and
        // the terminator fill tok.
        if (r == 0)
            r = s.Scan("%255s", tok);
        if (r < 0 || !s.GetLine(line, sizeof line))
            break;
        if (i % 7 == 0)
            s.Seek(pos, 0);
    }
    return 0;
}

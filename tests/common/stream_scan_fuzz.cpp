// Feeds arbitrary text through every reader of StreamFile.
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "common/stream_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/gf_fuzz_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        unlink(path);
        return 0;
    }
    close(fd);
    StreamFile s;
    if (s.Open(path, 0)) {
        char tok[256], line[64];
        int32_t n;
        float f;
        for (int i = 0; i < 10000; i++) {
            int32_t pos = s.Tell();
            int r = s.Scan(i % 4 == 0 ? "%255s" : i % 4 == 1 ? "%d" : "%f",
                           i % 4 == 0 ? (void*)tok : i % 4 == 1 ? (void*)&n : (void*)&f);
            if (r == 0)
                r = s.Scan("%255s", tok);
            if (r < 0 || !s.GetLine(line, sizeof line))
                break;
            if (i % 7 == 0)
                s.Seek(pos, 0);
        }
    }
    unlink(path);
    return 0;
}

// Reads arbitrary bytes as OpenFlight records under the old and the new
// layouts, converts each record and reads its fields, then walks the same
// bytes with SkipFltRecord.
#include <cstdint>
#include <cstdio>

#include "common/handle_file.h"
#include "flt/flt_record.h"
#include "support/fuzz_file.h"

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile input(data, size);
    if (!input.ok())
        return 0;
    for (int32_t revision : {1500, 1600}) {
        HandleFile file;
        if (!file.OpenRead(input.name()))
            return 0;
        // Every record moves the read position on by at least its head.
        while (file.Eof(0) == 0) {
            FltRecord* r = ReadNextFltRecord(file, revision, 1);
            if (r == nullptr)
                break;
            SwapFltRecord(r, revision);
            volatile double sink = 0;
            for (int32_t off = -8; off < r->size + 8; off += 4)
                sink = sink + FltDouble(r, off) + FltInt32(r, off) + FltInt16(r, off) + FltFloat(r, off);
            sink = sink + double(FltText(r, 4, 200).size()) + double(FltText(r, 20, 32).size());
            FreeFltRecord(r);
        }
    }
    HandleFile file;
    if (!file.OpenRead(input.name()))
        return 0;
    while (file.Eof(0) == 0)
        SkipFltRecord(file);
    return 0;
}

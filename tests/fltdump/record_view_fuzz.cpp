// Prints arbitrary bytes as OpenFlight records, the way RecordView does.
#include <cstdint>
#include <cstdio>

#include "common/handle_file.h"
#include "flt/flt_record.h"
#include "support/fuzz_file.h"
#include "tools/fltdump/record_printer.h"

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile input(data, size);
    HandleFile file;
    if (!input.ok() || !file.OpenRead(input.name()))
        return 0;
    // Every record moves the read position on by at least its head.
    while (file.Eof(0) == 0) {
        FltRecord* r = ReadNextFltRecord(file, kLastOldFormatRevision, 0);
        if (r == nullptr)
            break;
        SwapFltRecord(r, kLastOldFormatRevision);
        PrintRecord(r);
        FreeFltRecord(r);
    }
    return 0;
}

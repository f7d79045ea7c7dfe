// The registrar's reduced reader on arbitrary text: one QIM file scanned from
// an empty registry. Hostile bead trees must end (nesting and entry guards),
// and nothing may read or write outside a buffer or leak.
#include <cstdint>
#include <cstdio>

#include "qim/color_list.h"
#include "support/fuzz_file.h"
#include "tools/colorreg/color_registrar.h"

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size, ".qim");
    if (!file.ok())
        return 0;
    EmptyColorRegistry();
    RegisterQimColors(file.name());
    EmptyColorRegistry();
    return 0;
}

// Reads arbitrary bytes as an OpenFlight model's levels of detail and makes
// each level's QIV name, the way the registrar does before loading it.
#include <cstdint>
#include <cstdio>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "support/fuzz_file.h"
#include "tools/objectlist/model_registration.h"

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile input(data, size, ".flt");
    HandleFile file;
    if (!input.ok() || !file.OpenRead(input.name()))
        return 0;
    LodEntry* first = nullptr;
    int32_t count = ReadLodRecords(file, &first);
    ObjectRecord* r = NewObjectRecord();
    r->lodEntries = first;
    r->lodCount = count < 0 ? 0 : count;
    for (LodEntry* e = first; e; e = e->next) {
        // A name that would outgrow its field ends the tool; here it is
        // only measured, with the same stem rule.
        char stem[kLodNameSize + 8];
        ReplaceExtension(e->name, "QIV", stem);
        if (std::snprintf(nullptr, 0, "%s", stem) < kLodNameSize)
            MakeLevelQivName(e);
    }
    FreeObjectRecord(r);
    return 0;
}

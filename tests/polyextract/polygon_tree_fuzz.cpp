// Builds the polygon tree from arbitrary bytes and runs both output walks
// over it, as the extractors do with a model file.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/handle_file.h"
#include "flt/flt_record.h"
#include "support/fuzz_file.h"
#include "tools/polyextract/poly_extractor.h"
#include "tools/polyextract/polygon_tree.h"

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile input(data, size, ".flt");
    if (!input.ok())
        return 0;
    HandleFile file;
    if (file.OpenRead(input.name()) == 0 || file.OpenWrite("/dev/null", 0) == 0)
        return 0;
    int32_t revision = 0;
    std::vector<FltRecord*> kept;
    FltRecord* colorTable = nullptr;
    if (FindFormatRevision(file, revision) == 0 &&
        ReadModelRecords(file, revision, 1, kept, colorTable) == 0) {
        for (FltRecord* r : kept)
            AddToPolygonTree(r);
        kept.clear();
        PrintLocations(file, PolygonTreeRoot());
        PrintCoordinates(file, PolygonTreeRoot());
    }
    for (FltRecord* r : kept)
        FreeFltRecord(r);
    FreeFltRecord(colorTable);
    ResetPolygonTree();
    return 0;
}

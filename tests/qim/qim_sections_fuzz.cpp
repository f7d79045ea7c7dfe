// The first stages of a QIM read on arbitrary bytes: the bytes as a QIM file
// (header, vertex and texture sections) and as each of the two side files.
// Every run must end, and touch no memory outside what it allocated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "empty_tables.h"
#include "qim/color_list.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"
#include "support/fuzz_file.h"

GF_FUZZ_SILENT_STDOUT

namespace {

ColorEntry colors[] = {{1, 0x00000000u}, {0, 0xff0000ffu}, {2, 0xff7f7f7fu}, {3, 0xffffffffu}};

void Prepare(QimObject& object, ObjectData& header)
{
    ClearQimTextError();
    object.ResetTables();
    header = ObjectData{};
    header.headerSize = kObjectDataSize;
    header.textureSetCount = 1;
    object.header = &header;
    object.colorTable = colors;
    object.colorCount = 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzFile file(data, size);
    if (!file.ok())
        return 0;
    QimObject object;
    ObjectData header;

    Prepare(object, header);
    if (object.qimText.Open(file.name(), 0) != nullptr) {
        if (object.ReadHeaderBead() == 0 && object.ReadVertexSection() == 0)
            object.ReadTextureSection(0);
        std::free(header.textureTable);
        object.qimText.Close(0);
    }
    object.FreeSideRecords();
    EmptyGeometryTables(object);

    Prepare(object, header);
    object.ReadDynamicVertexFile(file.name());
    for (int32_t i = 0; i < object.dynamicRecordCount; i++)
        if (object.dynamicRecords[i].vertexIndex != -1)
            std::abort();
    object.ReadVertexColorPatchFile(file.name());
    for (int32_t i = 0; i < object.patchCount; i++)
        if (object.patchRecords[i].colorIndex < 0 || object.patchRecords[i].colorIndex > 3)
            std::abort();
    object.FreeSideRecords();
    return 0;
}

// The bead tree reader on arbitrary bytes: the bytes as a QIM file, read
// through its header, vertex and texture sections and then its bead tree.
// Every run must end, touch no memory outside what it allocated, leave every
// polygon naming vertices that exist and every index bead inside its table,
// and free all it made.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "empty_tables.h"
#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"
#include "support/fuzz_file.h"

GF_FUZZ_SILENT_STDOUT

namespace {

ColorEntry colors[] = {{1, 0x00000000u}, {0, 0xff0000ffu}, {2, 0x7f0000ffu}, {3, 0xffffffffu}};

void CheckPolygon(const GeometryTables& tables, const Polygon* polygon)
{
    if (polygon->cornerCount < 0 || polygon->cornerCount > MaxPolygonCornerCount)
        std::abort();
    for (int32_t k = 0; k < polygon->cornerCount; k++)
        if (polygon->vertices[k] < 0 || polygon->vertices[k] > tables.lastVertexIndex)
            std::abort();
}

// The tree without recursion: a walk over an explicit stack of lists, each
// marked when it is a subface list, which may hold polygon beads only.
void CheckTree(const GeometryTables& tables, Bead* root)
{
    std::vector<std::pair<Bead*, bool>> stack = {{root, false}};
    while (!stack.empty()) {
        auto [bead, subfaces] = stack.back();
        stack.pop_back();
        for (; bead != nullptr; bead = bead->next) {
            if (subfaces && bead->type != BeadPolygon)
                std::abort();
            switch (bead->type) {
            case BeadPolygon:
                CheckPolygon(tables, bead->data.polygon);
                if (bead->data.polygon->subface != nullptr)
                    stack.push_back({bead->data.polygon->subface, true});
                break;
            case BeadDof:
                if (bead->data.index < 1 || bead->data.index > MaxDofIndex || DofPointerTable[bead->data.index] == nullptr)
                    std::abort();
                break;
            case BeadSwitch:
                if (bead->data.index < 0 || bead->data.index >= MaxSwitchCount)
                    std::abort();
                break;
            case BeadSlot:
                if (bead->data.index < 0 || bead->data.index >= MaxSlotCount || SlotPointerTable[bead->data.index] == nullptr)
                    std::abort();
                break;
            default:
                break;
            }
            if (bead->child != nullptr)
                stack.push_back({bead->child, false});
        }
    }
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
    ObjectData header{};
    header.headerSize = kObjectDataSize;
    header.textureSetCount = 1;
    object.header = &header;
    object.colorTable = colors;
    object.colorCount = 4;
    ClearQimTextError();
    ClearBeadReaderState();
    object.ResetTables();

    Bead* root = nullptr;
    if (object.qimText.Open(file.name(), 0) != nullptr) {
        if (object.ReadHeaderBead() == 0 && object.ReadVertexSection() == 0) {
            object.ReadTextureSection(0);
            if (object.beadSection >= 0) {
                object.qimText.Seek(object.beadSection, 0);
                root = object.ReadBead();
            }
        }
        object.qimText.Close(0);
    }
    CheckTree(object, root);
    for (int32_t i = 0; i < object.polygonCount; i++)
        CheckPolygon(object, PolygonTable[i].bead->data.polygon);
    if (header.dofCount > MaxDofIndex || header.switchCount > MaxSwitchCount || header.slotCount > MaxSlotCount)
        std::abort();

    FreeBeadTree(root);
    FreeDroppedBeads();
    FreeBeadReaderRecords();
    for (int32_t i = 0; i < object.polygonCount; i++)
        PolygonTable[i] = {nullptr, 0};
    object.polygonCount = 0;
    EmptyGeometryTables(object);
    std::free(header.textureTable);
    object.FreeSideRecords();
    return 0;
}

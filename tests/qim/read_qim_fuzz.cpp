// The whole read of a QIM file on arbitrary bytes, with a fixed color table
// and a fixed texture list. Every run must end, touch no memory outside what
// it allocated and leak nothing; an object that the read accepts must hold
// only references inside its own lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "qim/bead.h"
#include "qim/dof_records.h"
#include "qim/free_object.h"
#include "qim/qim_object.h"
#include "qim/texture_list.h"
#include "support/fuzz_file.h"

namespace {

ColorEntry colors[] = {{1, 0x00000000u}, {0, 0xff0000ffu}, {2, 0xff7f7f7fu}, {3, 0xffffffffu}};

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckPolygon(const ObjectData* h, const Polygon* p)
{
    Check(p->cornerCount >= 0);
    for (int32_t k = 0; k < p->cornerCount; k++)
        Check(p->vertices[k] % 68 == 0 && p->vertices[k] >= 0 && p->vertices[k] / 68 < h->vertexCount);
    const int32_t closing = p->vertices[p->cornerCount];
    Check(p->cornerCount > 2 ? closing * 68 == p->vertices[0] : closing == 0);
}

// Every polygon of the tree, subfaces included, walked without recursion.
void CheckTree(const ObjectData* h)
{
    std::vector<const Bead*> pending{h->beadRoot};
    while (!pending.empty()) {
        const Bead* b = pending.back();
        pending.pop_back();
        for (; b != nullptr; b = b->next) {
            if (b->type == BeadPolygon || b->type == BeadBspNode) {
                CheckPolygon(h, b->data.polygon);
                pending.push_back(b->data.polygon->subface);
            }
            pending.push_back(b->child);
        }
    }
}

void CheckObject(const ObjectData* h)
{
    Check(h->version == kObjectVersionRead && h->headerSize == kObjectDataSize);
    for (int32_t i = 0; i < h->vertexCount; i++)
        Check(h->vertexList[i].coordIndex >= 0 && h->vertexList[i].coordIndex < h->coordCount);
    const DofRecord* records = h->dofBlock != nullptr ? DofBlockRecords(h->dofBlock, h->dofCount) : nullptr;
    for (int32_t i = 0; i < h->coordCount; i++) {
        const DofRecord* dof = h->coordList[i].dof;
        Check(dof == nullptr || (records != nullptr && dof >= records && dof <= records + h->dofCount));
    }
    for (int32_t i = 0; i < h->dynamicVertexCount; i++) {
        const int32_t offset = h->dynamicVertexTable[i].coordOffset;
        Check(offset == -1 || (offset >= 0 && offset % 20 == 0 && offset / 20 < h->coordCount));
    }
    Check((h->switchList != nullptr) == (h->switchCount > 0));
    CheckTree(h);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceStdout();
    // Textures "wall" and "roof" at 1 and 3 of four slots.
    std::string list;
    AppendLE32(list, 4);
    for (auto [index, name] : {std::pair<uint32_t, const char*>{1, "wall"}, {3, "roof"}}) {
        AppendLE32(list, index);
        std::string field(name);
        field.resize(kTextureNameSize, '\0');
        list += field;
    }
    AppendLE32(list, 0xFFFFFFFFu);
    FuzzFile file(reinterpret_cast<const uint8_t*>(list.data()), list.size());
    if (file.ok())
        LoadTextureList(file.name());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzFile file(data, size, ".qim");
    if (!file.ok())
        return 0;
    QimObject reader;
    ObjectData* object = reader.ReadQim(file.name(), colors, 4, 0);
    if (object != nullptr) {
        CheckObject(object);
        FreeObjectData(object);
    }
    return 0;
}

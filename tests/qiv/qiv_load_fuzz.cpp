// The QIV loader on arbitrary bytes: a file is refused or loads into an
// object whose every record can be walked and read, with no loop.
#include <cstdint>
#include <vector>

#include "animscript/script_block.h"
#include "qim/dof_records.h"
#include "qiv/qiv_file.h"
#include "support/fuzz_file.h"

namespace {

volatile uint32_t sink;

void Read(const void* p, size_t bytes)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; i++)
        sum += b[i];
    sink = sink + sum;
}

void ReadPolygon(const ObjectData* h, const Polygon* p)
{
    Read(p, 48 + 4 * (size_t(p->cornerCount) + 1));
    for (int32_t k = 0; k < p->cornerCount; k++)
        Read(&h->vertexList[uint32_t(p->vertices[k]) / 68], sizeof(Vertex));
}

// Every bead, polygon, payload and item of the tree, without recursion.
void ReadTree(const ObjectData* h)
{
    struct Item {
        int kind;           // 0 bead, 1 chain bead, 2 link item
        const void* record;
    };
    std::vector<Item> stack;
    if (h->beadRoot)
        stack.push_back({0, h->beadRoot});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        if (it.kind == 2) {
            auto* item = static_cast<const BeadLinkItem*>(it.record);
            if (item->bead)
                stack.push_back({1, item->bead});
            if (item->next)
                stack.push_back({2, item->next});
            if (item->sublist)
                stack.push_back({2, item->sublist});
            continue;
        }
        auto* b = static_cast<const Bead*>(it.record);
        Read(b, sizeof(Bead));
        const Polygon* polygon = nullptr;
        if (it.kind == 1 || b->type == BeadPolygon || b->type == BeadBspNode)
            polygon = b->data.polygon;
        if (it.kind == 0) {
            if (b->type == BeadPolygonChain && b->data.chain)
                stack.push_back({1, b->data.chain});
            if ((b->type == BeadLinkListA || b->type == BeadLinkListB) && b->data.items)
                stack.push_back({2, b->data.items});
            if (b->type == BeadBox && b->data.box)
                Read(b->data.box, sizeof(BoxRecord));
            if (b->type == BeadSphere && b->data.sphere)
                Read(b->data.sphere, sizeof(SphereRecord));
            if (b->child)
                stack.push_back({0, b->child});
        }
        if (b->next)
            stack.push_back({it.kind, b->next});
        if (polygon) {
            ReadPolygon(h, polygon);
            if (polygon->subface)
                stack.push_back({1, polygon->subface});
        }
    }
}

void ReadObject(const ObjectData* h)
{
    if (h->textureTable)
        Read(h->textureTable, 4 * size_t(h->textureTableSize));
    if (h->switchList)
        Read(h->switchList, 4 * size_t(h->switchCount));
    if (h->slotTable)
        Read(h->slotTable, sizeof(ObjectSlot) * size_t(h->slotCount));
    if (h->dynamicVertexTable)
        for (int32_t i = 0; i < h->dynamicVertexCount; i++)
            if (h->dynamicVertexTable[i].coordOffset != -1)
                Read(&h->coordList[h->dynamicVertexTable[i].coordOffset / 20], sizeof(Coord));
    if (const ScriptBlock* s = h->scriptBlock) {
        Read(ScriptBlockWords(s), size_t(s->blockSize - kScriptBlockHeaderSize));
        if (s->dofArray)
            Read(s->dofArray, 8 * size_t(s->dofCount));
        if (s->switchArray)
            Read(s->switchArray, 4 * size_t(s->switchCount));
        if (s->animVars)
            Read(s->animVars, 8 * size_t(s->animVarCount));
        if (s->slotArray)
            Read(s->slotArray, 4 * size_t(s->slotCount));
        if (s->dynVertexArray)
            Read(s->dynVertexArray, 16 * size_t(s->dynVertexCount));
    }
    if (h->dofBlock) {
        for (int32_t i = 0; i <= h->dofCount; i++) {
            const DofNode& n = h->dofBlock[i];
            if (n.record)
                Read(n.record, sizeof(DofRecord));
            // Parent chains end.
            for (const DofNode* p = n.parent; p != nullptr; p = p->parent)
                Read(p, sizeof(DofNode));
        }
        // The sibling and child links are trees: walk them from node 0.
        std::vector<const DofNode*> stack{h->dofBlock};
        while (!stack.empty()) {
            const DofNode* n = stack.back();
            stack.pop_back();
            Read(n, sizeof(DofNode));
            if (n->next)
                stack.push_back(n->next);
            if (n->firstChild)
                stack.push_back(n->firstChild);
        }
    }
    for (int32_t i = 0; i < h->vertexCount; i++)
        Read(&h->coordList[h->vertexList[i].coordIndex], sizeof(Coord));
    for (int32_t i = 0; i < h->coordCount; i++)
        if (h->coordList[i].dof)
            Read(h->coordList[i].dof, sizeof(DofRecord));
    ReadTree(h);
    if (h->dynamicPolygonTable)
        for (int32_t i = 0; i < h->dynamicPolygonCount; i++) {
            const DynamicPolygon& d = h->dynamicPolygonTable[i];
            ReadPolygon(h, d.polygon);
            for (int32_t c : d.corner)
                Read(&h->coordList[c / 20], sizeof(Coord));
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    if (!file.ok())
        return 0;
    QivFile qiv;
    ObjectData* object = qiv.LoadQiv(file.name(), 0);
    if (object != nullptr) {
        ReadObject(object);
        FreeQivImage(object);
    }
    return 0;
}

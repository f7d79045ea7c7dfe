#include "tools/polyextract/polygon_tree.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <vector>

#include "common/tool_support.h"
#include "flt/flt_record.h"

namespace {

// The builder's state: one set per run, empty at the start.
struct TreeBuilder {
    // Vertex palette.
    uint32_t paletteOffset = 0;   // wraps rather than overflows on absurd files
    int32_t nextVertexId = 0;
    FltVertex* vertices = nullptr;              // newest first
    VertexOffsetEntry* offsetsHead = nullptr;   // file order
    VertexOffsetEntry* offsetsTail = nullptr;
    // Lookups in place of list walks: ids count up from 0, and the first
    // vertex recorded at an offset is the one a vertex list means.
    std::vector<FltVertex*> vertexById;
    std::unordered_map<int32_t, int32_t> idAtOffset;

    // Main tree.
    FltBead* root = nullptr;
    FltBead* topLevelTail = nullptr;
    FltBead* mainCurrent = nullptr;
    bool mainPush = false;

    // Subfaces: the parent polygon of each open level, and one context that
    // all levels share.
    int32_t subfaceLevel = 0;
    FltBead* parentPolygon[kMaxSubfaceLevel + 1] = {};
    FltBead* subfaceCurrent = nullptr;
    FltBead* subfacePolygon = nullptr;
    bool subfacePush = false;

    FltBead* lastPolygon = nullptr;
};

TreeBuilder tree;

bool IsNodeRecord(int16_t opcode)
{
    switch (opcode) {
    case FltOp::Group: case FltOp::Object: case FltOp::Polygon: case FltOp::DegreeOfFreedom:
    case FltOp::LongId: case FltOp::Matrix: case FltOp::SeparatingPlane: case FltOp::VertexList:
    case FltOp::BoundingBox: case FltOp::Switch: case FltOp::BoundingSphere:
        return true;
    default:
        return false;
    }
}

bool IsStructureRecord(int16_t opcode)
{
    return opcode == FltOp::PushLevel || opcode == FltOp::PopLevel || opcode == FltOp::PushSubface ||
           opcode == FltOp::PopSubface;
}

// Rounds a double to float as the hardware would, without the undefined
// conversion of values beyond the float range. Values a little above the
// largest float still round down to it; only from halfway to the next power
// of two on does rounding give infinity.
float ToFloat(double d)
{
    constexpr double kRoundsToInfinity = 0x1.ffffffp+127;   // FLT_MAX plus half its last place
    if (d >= kRoundsToInfinity)
        return HUGE_VALF;
    if (d <= -kRoundsToInfinity)
        return -HUGE_VALF;
    if (d > FLT_MAX)
        return FLT_MAX;
    if (d < -FLT_MAX)
        return -FLT_MAX;
    return float(d);
}

void AddVertex(const FltRecord* record)
{
    FltVertex* vertex = new (std::nothrow) FltVertex{};
    VertexOffsetEntry* entry = new (std::nothrow) VertexOffsetEntry{};
    if (vertex == nullptr || entry == nullptr)
        Fatal("Can not allocate vertex Record!\n");
    vertex->next = tree.vertices;
    tree.vertices = vertex;

    entry->offset = int32_t(tree.paletteOffset);
    entry->id = tree.nextVertexId;
    if (tree.offsetsTail == nullptr)
        tree.offsetsHead = entry;
    else
        tree.offsetsTail->next = entry;
    tree.offsetsTail = entry;
    tree.idAtOffset.emplace(entry->offset, entry->id);

    tree.paletteOffset += uint32_t(FltLength(record));
    vertex->id = tree.nextVertexId++;
    tree.vertexById.push_back(vertex);

    vertex->x = ToFloat(FltDouble(record, 8));
    vertex->y = ToFloat(-FltDouble(record, 24));
    vertex->z = ToFloat(FltDouble(record, 16));
    // The vertex's color, and so its no-color flag (0x2000 of the flags at
    // byte 6), its normal and its texture coordinates are not needed here.
}

// Appends node behind the last node of the list that holds `member`, a node
// of that list at or before its end; gives the node appended.
FltBead* AppendToList(FltBead* member, FltBead* node)
{
    while (member->next != nullptr)
        member = member->next;
    member->next = node;
    return node;
}

// A second push under a node that already has children continues its child
// list rather than replacing it, so no earlier child is lost.
void LinkAsChild(FltBead* current, FltBead* node)
{
    node->parent = current;
    if (current->firstChild == nullptr)
        current->firstChild = node;
    else
        AppendToList(current->childTail ? current->childTail : current->firstChild, node);
    current->childTail = node;
}

void LinkAsNext(FltBead* current, FltBead* node)
{
    node->parent = current->parent;
    AppendToList(current, node);
}

// Nodes that the model gives no place (after pops have climbed above the top
// level, or subfaces of no polygon) join the top level, so that the output
// walk still reaches them.
void AppendToTopLevel(FltBead* node)
{
    if (tree.root == nullptr)
        tree.root = node;
    else
        AppendToList(tree.topLevelTail ? tree.topLevelTail : tree.root, node);
    tree.topLevelTail = node;
}

void AppendSubface(FltBead* parent, FltBead* node)
{
    if (parent->firstSubface == nullptr)
        parent->firstSubface = node;
    else
        AppendToList(parent->subfaceTail ? parent->subfaceTail : parent->firstSubface, node);
    parent->subfaceTail = node;
}

void AddSubfaceNode(FltBead* node, bool polygon)
{
    FltBead* parent = tree.parentPolygon[tree.subfaceLevel];
    if (polygon) {
        if (parent != nullptr)
            AppendSubface(parent, node);
        else
            AppendToTopLevel(node);   // the level was opened before any polygon
        tree.subfaceCurrent = node;
        tree.subfacePolygon = node;
        tree.lastPolygon = node;
        return;
    }
    if (tree.subfacePolygon == nullptr) {
        // Nothing at this level to hang it from.
        FreePolygonTree(node);
    } else if (tree.subfaceCurrent == nullptr) {
        // Pops have climbed above the subface polygon: the node continues
        // this level's chain.
        if (parent != nullptr)
            AppendSubface(parent, node);
        else
            AppendToTopLevel(node);
        tree.subfaceCurrent = node;
    } else {
        if (tree.subfacePush)
            LinkAsChild(tree.subfaceCurrent, node);
        else
            LinkAsNext(tree.subfaceCurrent, node);
        tree.subfaceCurrent = node;
    }
    tree.subfacePush = false;
}

void AddMainNode(FltBead* node, bool polygon)
{
    if (polygon) {
        tree.lastPolygon = node;
        tree.subfacePolygon = nullptr;
        tree.subfaceCurrent = nullptr;
        tree.subfacePush = false;
    }
    if (tree.root == nullptr) {
        tree.root = node;
        tree.topLevelTail = node;
    } else if (tree.mainCurrent == nullptr) {
        AppendToTopLevel(node);
    } else if (tree.mainPush) {
        LinkAsChild(tree.mainCurrent, node);
    } else {
        LinkAsNext(tree.mainCurrent, node);
    }
    tree.mainCurrent = node;
    tree.mainPush = false;
}

void AddNode(FltRecord* record)
{
    FltBead* node = new (std::nothrow) FltBead{};
    if (node == nullptr)
        Fatal("Can not allocate memory for the polygon tree\n");
    node->record = record;
    bool polygon = FltOpcode(record) == FltOp::Polygon;
    if (tree.subfaceLevel > 0)
        AddSubfaceNode(node, polygon);
    else
        AddMainNode(node, polygon);
}

void PushLevel()
{
    if (tree.subfaceLevel > 0) {
        if (tree.subfacePolygon != nullptr)
            tree.subfacePush = true;
    } else if (tree.root != nullptr) {
        tree.mainPush = true;
    }
}

void PopLevel()
{
    if (tree.subfaceLevel > 0) {
        tree.subfacePush = false;
        if (tree.subfaceCurrent == nullptr)
            std::printf("Warning! subface parent can not be found\n");
        else
            tree.subfaceCurrent = tree.subfaceCurrent->parent;
    } else if (tree.root != nullptr) {
        tree.mainPush = false;
        if (tree.mainCurrent == nullptr)
            std::printf("Warning! Parent can not be found\n");
        else
            tree.mainCurrent = tree.mainCurrent->parent;
    }
}

void PushSubface()
{
    if (tree.subfaceLevel == kMaxSubfaceLevel) {
        std::printf("Only 1000 subfaces are allowed!\n");
        return;
    }
    tree.subfaceLevel++;
    tree.parentPolygon[tree.subfaceLevel] = tree.lastPolygon;
}

void PopSubface()
{
    // Below level 0 there is no parent stack to index.
    if (tree.subfaceLevel == 0) {
        std::printf("Warning! Pop subface without push subface\n");
        return;
    }
    tree.subfaceLevel--;
}

void FreeVertexTable()
{
    while (tree.vertices != nullptr) {
        FltVertex* v = tree.vertices;
        tree.vertices = v->next;
        delete v;
    }
    while (tree.offsetsHead != nullptr) {
        VertexOffsetEntry* e = tree.offsetsHead;
        tree.offsetsHead = e->next;
        delete e;
    }
}

}  // namespace

int32_t SortFltRecord(FltRecord* record)
{
    int16_t opcode = FltOpcode(record);
    if (IsNodeRecord(opcode) || IsStructureRecord(opcode))
        return 1;
    if (opcode == FltOp::VertexPalette)
        tree.paletteOffset += uint32_t(FltLength(record));
    else if (opcode >= FltOp::VertexCoordinate && opcode <= FltOp::VertexWithUv)
        AddVertex(record);
    return 0;
}

void AddToPolygonTree(FltRecord* record)
{
    int16_t opcode = FltOpcode(record);
    if (IsNodeRecord(opcode)) {
        AddNode(record);
        return;
    }
    switch (opcode) {
    case FltOp::PushLevel: PushLevel(); break;
    case FltOp::PopLevel: PopLevel(); break;
    case FltOp::PushSubface: PushSubface(); break;
    case FltOp::PopSubface: PopSubface(); break;
    default: break;
    }
    FreeFltRecord(record);
}

int32_t VertexIdAtOffset(int32_t offset)
{
    auto it = tree.idAtOffset.find(offset);
    return it == tree.idAtOffset.end() ? 0 : it->second;
}

FltVertex* VertexById(int32_t id)
{
    if (id < 0 || size_t(id) >= tree.vertexById.size())
        return nullptr;
    return tree.vertexById[size_t(id)];
}

FltVertex* VertexAtOffset(int32_t offset)
{
    auto it = tree.idAtOffset.find(offset);
    return it == tree.idAtOffset.end() ? nullptr : VertexById(it->second);
}

void FreePolygonTree(FltBead* node)
{
    // Iterative: a model's top level or a long chain may hold more nodes than
    // the stack would take calls.
    std::vector<FltBead*> pending;
    if (node != nullptr)
        pending.push_back(node);
    while (!pending.empty()) {
        FltBead* n = pending.back();
        pending.pop_back();
        for (FltBead* link : {n->firstSubface, n->firstChild, n->next})
            if (link != nullptr)
                pending.push_back(link);
        FreeFltRecord(n->record);
        delete n;
    }
}

FltBead* PolygonTreeRoot() { return tree.root; }
FltVertex* VertexTable() { return tree.vertices; }
VertexOffsetEntry* VertexOffsetMap() { return tree.offsetsHead; }
int32_t SubfaceLevel() { return tree.subfaceLevel; }

void ResetPolygonTree()
{
    FreePolygonTree(tree.root);
    FreeVertexTable();
    tree = TreeBuilder();
}

// The polygon tree of an OpenFlight model: its groups, objects, polygons and
// the few other node records the extractors look at, linked as the model's
// push and pop records nest them, with subfaces (coplanar polygons lying on a
// parent polygon) in chains of their own; and the vertex table of its vertex
// palette, so that every polygon's vertices can be found by the offsets its
// vertex list names.
//
// Order of use: every record is read, converted and given to SortFltRecord;
// the records it keeps go, in file order, to AddToPolygonTree; the output
// walk starts at PolygonTreeRoot and finds vertices through VertexAtOffset
// (or VertexIdAtOffset and VertexById); ResetPolygonTree gives everything
// back and leaves the builder ready for the next model.
#pragma once
#include <cstdint>

struct FltRecord;

// One node of the tree, zeroed when made.
struct FltBead {
    FltRecord* record;      // converted, owned by the node
    FltBead* parent;        // none at the top level and for subface polygons
    FltBead* firstChild;
    FltBead* next;          // next node of the same list, in file order
    FltBead* firstSubface;  // polygons only: first polygon of its subface chain
    // A node of the child list / subface chain at or before its end. Appends
    // walk on from here instead of from the first node, so long lists are
    // built in linear time.
    FltBead* childTail;
    FltBead* subfaceTail;
};

// One vertex of the vertex palette; the table lists the newest first.
struct FltVertex {
    int32_t id;        // 0 for the first vertex record of the file, then counting up
    float x, y, z;     // from the record's X, -Z, Y
    FltVertex* next;
};

// Where each vertex record lies in the vertex palette, in file order.
struct VertexOffsetEntry {
    int32_t offset;    // from the start of the vertex palette, as vertex lists name it
    int32_t id;
    VertexOffsetEntry* next;
};

// Subface levels 1 to this one can be open at a time.
constexpr int32_t kMaxSubfaceLevel = 999;

// 1 for a node or structure record the caller keeps for the tree (opcodes 2,
// 4, 5, 10, 11, 14, 19, 20, 33, 49, 55, 72, 74, 96, 105); 0 for any other,
// after taking a vertex from a vertex record (68 to 71) and the length of a
// vertex palette header (67). The heap refusing a vertex ends the tool
// ("Can not allocate vertex Record!").
int32_t SortFltRecord(FltRecord* record);

// Adds one kept record to the tree and takes it over: node records become
// nodes, structure records and any other are given back at once.
void AddToPolygonTree(FltRecord* record);

// Id of the first vertex recorded at offset; 0 when there is none.
int32_t VertexIdAtOffset(int32_t offset);

// The vertex with that id; null when there is none.
FltVertex* VertexById(int32_t id);

// The vertex recorded at offset; null when no vertex record lies there.
FltVertex* VertexAtOffset(int32_t offset);

// Gives back node, everything hanging from it and their records.
void FreePolygonTree(FltBead* node);

FltBead* PolygonTreeRoot();
FltVertex* VertexTable();             // newest first
VertexOffsetEntry* VertexOffsetMap(); // file order
int32_t SubfaceLevel();

// Gives back the tree, the vertex table and the offset map and sets every
// part of the builder's state empty.
void ResetPolygonTree();

// The opcodes of the records the tree and the extractors look at.
namespace FltOp {
constexpr int16_t Header = 1;
constexpr int16_t Group = 2;
constexpr int16_t Object = 4;
constexpr int16_t Polygon = 5;
constexpr int16_t PushLevel = 10;
constexpr int16_t PopLevel = 11;
constexpr int16_t DegreeOfFreedom = 14;
constexpr int16_t PushSubface = 19;
constexpr int16_t PopSubface = 20;
constexpr int16_t ColorTable = 32;
constexpr int16_t LongId = 33;
constexpr int16_t Matrix = 49;
constexpr int16_t SeparatingPlane = 55;
constexpr int16_t VertexPalette = 67;
constexpr int16_t VertexCoordinate = 68;
constexpr int16_t VertexWithNormal = 69;
constexpr int16_t VertexWithNormalAndUv = 70;
constexpr int16_t VertexWithUv = 71;
constexpr int16_t VertexList = 72;
constexpr int16_t BoundingBox = 74;
constexpr int16_t Switch = 96;
constexpr int16_t BoundingSphere = 105;
}  // namespace FltOp

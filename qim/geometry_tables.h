// The geometry tables in which the QIM reader collects one object's
// vertices, their coordinates and its polygon beads while it reads, and the
// Vertex and Coord records of the QIV vertex and coord lists.
//
// The tables are process-wide with a fixed 5000 entries each; one object is
// read per process. GeometryTables is the converter object's second base.
#pragma once
#include <cstdint>

#include "qim/bead.h"

struct DofRecord;
struct ObjectData;
struct DynamicVertexRecord;

constexpr int32_t MaxVertexCount = 5000;    // vertex (and coord) indices 0 to 4999
constexpr int32_t MaxPolygonCount = 5000;   // polygon table entries 0 to 4999

// Vertex.flags
enum : uint32_t {
    VertexHasNormal = 0x01,
    VertexHasUv = 0x02,
    VertexHasColor = 0x04,
    VertexDofMoved = 0x20,     // its coord has been moved by its DOF origin
    VertexDynamic = 0x40,
};

// Coord.flags: the vertex flags when the coord was made, plus these.
enum : uint32_t {
    CoordBillboardCopy = 0x08,
    CoordTreeCopy = 0x10,
    CoordDofCopy = 0x80,
    CoordNeverMerged = CoordBillboardCopy | CoordTreeCopy | CoordDofCopy,
};

// 40 bytes in the file: ten 32-bit words.
struct Vertex {
    int32_t colorIndex;     // index in the color list
    float normal[3];
    float u;
    float v;
    uint32_t flags;
    int32_t coordIndex;     // in the tables its CoordEntry; in the vertex list its Coord
    uint32_t reserved[2];   // 0 as the converter writes them
};

// 20 bytes in the file: x, y, z, flags, and dof as the offset of its record.
struct Coord {
    float x;
    float y;
    float z;                // already scaled by the header scale
    uint32_t flags;
    DofRecord* dof;         // the record that moves the coord; null without a DOF tree
};

// In memory only.
struct VertexEntry {
    Vertex vertex;
    int32_t used;           // bit 0: a polygon in use refers to the vertex
    int32_t listIndex;      // its index in the final vertex list
};

struct CoordEntry {
    Coord coord;
    int32_t used;           // bit 0: referred to (cleared when merged into an equal coord)
    int32_t index;          // own index, then the coord merged into, then the coord list index
};

struct PolygonEntry {
    Bead* bead;             // type 4, or 5 once it splits a BSP node
    int32_t inUse;          // 1 while it counts, 0 after RemovePolygon
};

extern VertexEntry* VertexTable[MaxVertexCount];
extern CoordEntry* CoordTable[MaxVertexCount];
extern PolygonEntry PolygonTable[MaxPolygonCount];

class GeometryTables {
public:
    GeometryTables() = default;
    // Frees nothing: BuildVertexLists empties the tables.
    virtual ~GeometryTables();

    // Before a read: no vertex held, no polygon entry filled, none left out.
    // Frees nothing.
    void ResetTables();
    // On every way out of a read; nothing to do.
    void Finish();

    // Zero-filled records; null after "Can not allocate bead memory\n" or
    // "Can not allocate memory for Polygon\n". A polygon has room for n + 1
    // references and no field set; a negative or impossibly large n is
    // refused like an allocation that failed.
    Bead* NewBead();
    Polygon* NewPolygon(int32_t n);

    // Records a polygon bead in the next polygon table entry. Past 5000
    // entries "Total polygons exceed the maximum allowed\n" is printed and
    // the bead is counted in polygonsLeftOut: its references would never be
    // renumbered for the final vertex list, so the read must not be used.
    void AddPolygon(Bead* bead);

    // Adds a vertex with the words of vertex (its coordIndex replaced by the
    // new index) and its coord at xyz with coordFlags and dof. Gives the new
    // index, or -1 after "Total vertices exceed the maximum allowed\n",
    // "Can not allocate vertex memory\n" or "Can not allocate coord memory\n"
    // (nothing added).
    int32_t AddVertex(const Vertex& vertex, const float xyz[3], uint32_t coordFlags, DofRecord* dof);

    // Entries of a held index (0 to lastVertexIndex); null for any other.
    VertexEntry* GetVertex(int32_t i);
    CoordEntry* CoordAt(int32_t i);
    CoordEntry* GetVertexCoord(int32_t i);   // CoordTable[VertexTable[i].coordIndex]

    // Binds every coord held to record.
    void SetCoordDof(DofRecord* record);

    // Takes the first entry (of those filled) that holds bead out of use and
    // frees the bead's polygon and the bead; a bead not in the table is left
    // alone. The entry stays counted.
    void RemovePolygon(Bead* bead);

    // The polygon's plane by Newell's method in double precision, from the
    // coords of its references 0 to n (the closing reference names corner 0).
    // A polygon of fewer than three corners, one whose corners give no
    // normal (all on one line or all equal), or one that names a vertex not
    // held gets the plane 0, 0, 0, 0.
    void ComputePlane(Polygon* polygon);

    // The final vertex and coord lists (built by the read's last stage).
    int32_t BuildVertexLists(ObjectData* header, int32_t dynamicCount, DynamicVertexRecord* records);

    int32_t lastVertexIndex = -1;   // the last vertex added; -1 when none
    int32_t polygonCount = 0;       // polygon table entries filled (removed ones included)
    int32_t polygonsLeftOut = 0;    // polygon beads that found the table full
};

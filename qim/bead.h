// The scene tree of a QIM object: Bead nodes with their type codes, the
// Polygon record, the payloads of BSP, box, sphere and matrix beads, and the
// object slot record.
//
// In memory these are plain records with real pointers, made zero-filled on
// the heap. The QIV writer stores them field by field in this order, every
// pointer as the byte offset of the record it names (0 for none); the byte
// layout below in the comments is the file's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

struct Bead;
struct Polygon;
struct BspPlane;
struct BoxRecord;
struct SphereRecord;
struct MatrixRecord;
struct BeadLinkItem;

enum BeadType : uint32_t {
    BeadNone = 0,           // data 0; an include, a section without a record, an Info bead
    BeadGroup = 1,          // data 0
    BeadObject = 2,         // data 0
    BeadBsp = 3,            // data.plane
    BeadPolygon = 4,        // data.polygon
    BeadBspNode = 5,        // data.polygon, the splitter; child = front list, next = back list
    BeadLinkListA = 6,      // data.items; never made by the converter
    BeadPolygonChain = 7,   // data.chain, polygon beads linked by next; never made by the converter
    BeadDof = 8,            // data.index, the DOF index 1 to 100
    BeadLinkListB = 9,      // as BeadLinkListA
    BeadSwitch = 10,        // data.index, the switch index 0 to 99
    BeadBox = 11,           // data.box
    BeadSphere = 12,        // data.sphere
    BeadSlot = 13,          // data.index, the slot index 0 to 99
    BeadMatrix = 14,        // data.matrix
};

// A bead's data word: which member holds it follows from the bead's type.
union BeadData {
    void* record;            // any payload, for code that only tests or frees it
    Polygon* polygon;
    BspPlane* plane;
    BeadLinkItem* items;
    Bead* chain;
    BoxRecord* box;
    SphereRecord* sphere;
    MatrixRecord* matrix;
    int32_t index;
};

// 16 bytes in the file: type, data, child, next.
struct Bead {
    uint32_t type;
    BeadData data;
    Bead* child;     // first bead of the child list
    Bead* next;      // next bead of the same list
};

// An item of the linked item lists of bead types 6 and 9.
struct BeadLinkItem {
    Bead* bead;
    BeadLinkItem* sublist;
    BeadLinkItem* next;
};

// Polygon.type
enum PolygonType : int32_t {
    PolygonPlain = 0,            // colored with the polygon color
    PolygonTextured = 1,         // texture mode 0; every corner has texture coordinates
    PolygonTexturedMode = 2,     // any other texture mode; every corner has texture coordinates
    PolygonCornerNormals = 3,    // every corner has a normal (not every one its own color)
    PolygonCornerColors = 4,     // every corner has its own color
};

// Polygon.flags; no other bit is ever set.
enum : uint32_t {
    PolygonTwoSided = 0x001,           // a reversed copy follows the polygon's bead
    PolygonBillboard = 0x002,
    PolygonAllCornerColors = 0x004,
    PolygonWireframe = 0x008,
    PolygonTree = 0x010,
    PolygonAllCornerNormals = 0x100,
    PolygonNoShading = 0x200,
    PolygonTranslucentCorner = 0x400,  // with 0x004: a corner color's alpha is below 255
    PolygonDynamicVertex = 0x800,      // a corner's vertex is a dynamic vertex
};

// 52 + 4n bytes in the file for n corners:
//   0 type, 4 flags, 8 transparency, 12 colorIndex, 16 plane a b c d,
//   32 texture, 36 reserved, 40 subface, 44 cornerCount, 48 vertices[n + 1].
struct Polygon {
    int32_t type;
    uint32_t flags;
    float transparency;     // 0.0 to 1.0; 0 without Tran
    int32_t colorIndex;     // index in the color list
    float plane[4];         // a, b, c, d with a x + b y + c z + d = 0; 0 for two corners or fewer
    int32_t texture;        // texture pattern id; -1 without texture
    int32_t reserved;       // 0
    Bead* subface;          // first bead of the subface list
    int32_t cornerCount;    // n
    // References 0 to n - 1 name the corners; reference n, the closing
    // reference, repeats reference 0 when n > 2 and is 0 otherwise. Vertex
    // table indices while reading; vertex-list encodings afterwards.
    int32_t vertices[];
};

// The record size in the file, and the largest corner count whose record
// still fits a 32-bit file.
constexpr int64_t PolygonFileSize(int32_t n) { return 52 + 4 * int64_t(n); }
constexpr int32_t MaxPolygonCorners = (INT32_MAX - 52) / 4;

// A zero-filled polygon with room for n + 1 references (no field set), or
// null when n is negative or too large, or memory ran out. FreePolygon frees it.
Polygon* AllocatePolygon(int32_t n);
void FreePolygon(Polygon* polygon);

// Payload of a BSP bead (type 3), as read; it lives until the BSP step.
struct BspPlane {
    float a, b, c, d;
};

// Payload of a box bead (type 11); 24 bytes in the file.
struct BoxRecord {
    float min[3];
    float max[3];
};

// Payload of a sphere bead (type 12); 4 bytes in the file.
struct SphereRecord {
    float radius;
};

// Payload of a matrix bead (type 14): the upper-left 3 x 3 of the 4 x 4
// matrix read, row by row (m00, m01, m02, m10, ..., m22).
struct MatrixRecord {
    float m[9];
};

// One entry of the object's slot table; 48 bytes in the file. An index that
// no slot bead filled keeps all zero (no identity matrix).
struct ObjectSlot {
    float position[3];    // first corner of the slot's marker polygon
    float matrix[9];      // row by row
};

// Beads and the payload records are made zero-filled with NewRecord<T>() and
// freed with delete; null when memory runs out.
template <class T>
T* NewRecord()
{
    return new (std::nothrow) T{};
}

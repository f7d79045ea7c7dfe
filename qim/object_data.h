// The object header of a converted object, ObjectData, and the entries of its
// two dynamic tables.
//
// In memory the header is a plain record with real pointers to the tables
// that hang from it (null when a table is absent). It is made zero-filled
// with NewRecord<ObjectData>() (qim/bead.h) and freed with delete; the tables
// are freed by whoever consumes them (the QIV writer frees each table right
// after writing it).
//
// In a QIV file the header is the first 128 bytes: 32 little-endian words in
// the field order below, word n at byte 4n. The writer stores the int32,
// uint32 and float fields as they stand and every pointer field as the byte
// offset of its table from the start of the file, 0 when the pointer is null:
//
//   word  byte  field                 in the file
//    0      0   fileSize              length of the file
//    1      4   headerSize            128
//    2      8   version               105 (100 in memory after a read)
//    3     12   flags                 the flags below, plus ObjectWritten
//    4     16   vertexCount
//    5     20   coordCount
//    6     24   textureTableSize
//    7     28   dofCount
//    8     32   switchCount
//    9     36   slotCount
//   10     40   textureSetCount
//   11     44   texturesPerSet
//   12     48   switchList            offset
//   13     52   slotTable             offset
//   14     56   dofBlock              offset
//   15     60   beadRoot              offset
//   16     64   vertexList            offset (always present, possibly empty)
//   17     68   coordList             offset (always present, possibly empty)
//   18     72   textureTable          offset
//   19     76   scriptBlock           offset
//   20-22  80   boxMin x, y, z        floats
//   23-25  92   boxMax x, y, z        floats
//   26    104   radius                float
//   27    108   dynamicVertexCount
//   28    112   dynamicVertexTable    offset
//   29    116   dynamicPolygonCount   0 in memory
//   30    120   dynamicPolygonTable   offset; null in memory
//   31    124   reserved              0
//
// The blocks follow the header in this order, each present only when its
// table exists: texture table, switch list, slot table, dynamic vertex table,
// script block, DOF block, vertex list, coord list, bead tree, dynamic polygon
// table.
#pragma once
#include <cstdint>

struct Bead;
struct Coord;
struct DofNode;
struct ObjectSlot;
struct Polygon;
struct ScriptBlock;
struct Vertex;
struct DynamicVertex;
struct DynamicPolygon;

constexpr int32_t kObjectDataSize = 128;       // bytes of the header in a QIV file
constexpr int32_t kObjectDataWords = 32;
constexpr int32_t kObjectVersionRead = 100;    // version word after a read
constexpr int32_t kQivVersion = 105;           // version word of every QIV file

// The word numbers of the fields in the file, for the writer and the loader.
enum ObjectDataWord : int32_t {
    WordFileSize = 0,
    WordHeaderSize = 1,
    WordVersion = 2,
    WordFlags = 3,
    WordVertexCount = 4,
    WordCoordCount = 5,
    WordTextureTableSize = 6,
    WordDofCount = 7,
    WordSwitchCount = 8,
    WordSlotCount = 9,
    WordTextureSetCount = 10,
    WordTexturesPerSet = 11,
    WordSwitchList = 12,
    WordSlotTable = 13,
    WordDofBlock = 14,
    WordBeadRoot = 15,
    WordVertexList = 16,
    WordCoordList = 17,
    WordTextureTable = 18,
    WordScriptBlock = 19,
    WordBoxMin = 20,              // 3 words
    WordBoxMax = 23,              // 3 words
    WordRadius = 26,
    WordDynamicVertexCount = 27,
    WordDynamicVertexTable = 28,
    WordDynamicPolygonCount = 29,
    WordDynamicPolygonTable = 30,
    WordReserved = 31,
};

// ObjectData.flags. The bits of the header's Disa number are OR-ed in as
// well, so any other bit may be set too.
enum : uint32_t {
    ObjectHasBillboard = 0x00000004,      // a billboard or tree polygon
    ObjectHasDofTree = 0x00000008,
    ObjectHasSwitchList = 0x00000020,
    ObjectHasSlotTable = 0x00000040,
    ObjectWritten = 0x00000080,           // every QIV file; never in memory before writing
    ObjectHasDynamicVertices = 0x00000100,
    ObjectNoNormals = 0x02000000,         // no vertex has a normal
    ObjectNoUv = 0x04000000,              // no vertex has texture coordinates
    ObjectNoColors = 0x20000000,          // no vertex has a color
};

struct ObjectData {
    int32_t fileSize;             // 0 in memory
    int32_t headerSize;           // 128
    int32_t version;
    uint32_t flags;
    int32_t vertexCount;
    int32_t coordCount;
    int32_t textureTableSize;     // entries of textureTable
    int32_t dofCount;             // highest DOF number read, 0 to 100
    int32_t switchCount;          // highest switch number read
    int32_t slotCount;            // highest slot number read
    int32_t textureSetCount;      // 1 unless the QIM header's TSet says otherwise
    int32_t texturesPerSet;
    uint32_t* switchList;         // switchCount values, switch n at index n - 1
    ObjectSlot* slotTable;        // slotCount records, slot n at index n - 1
    DofNode* dofBlock;            // dofCount + 1 nodes, then dofCount + 1 records
    Bead* beadRoot;
    Vertex* vertexList;           // vertexCount records
    Coord* coordList;             // coordCount records
    int32_t* textureTable;        // texture number (or -1) per pattern id
    ScriptBlock* scriptBlock;
    float boxMin[3];
    float boxMax[3];
    float radius;
    int32_t dynamicVertexCount;
    DynamicVertex* dynamicVertexTable;
    int32_t dynamicPolygonCount;  // 0 in memory: the writer makes the table
    DynamicPolygon* dynamicPolygonTable;
    int32_t reserved;             // always 0
};

// One entry per record of the dynamic vertex file, in the order of that file;
// 16 bytes in the file, stored as they stand (no offsets).
struct DynamicVertex {
    int32_t coordOffset;   // coord-list index times 20 (not a file offset); -1: no vertex
    float x, y, z;         // that coord's position; 0, 0, 0 with the offset -1
};

// One entry per written polygon that has a dynamic vertex (polygon flag 0x800)
// and at least three corners; 16 bytes in the file, word 0 the file offset of
// the Polygon record. In memory (a loaded object) polygon is the record
// itself; the writer, which frees each polygon as soon as it is written,
// collects its entries as file words instead. The corners are byte offsets
// within the coord list (coord-list index times 20), not file offsets, and no
// loader changes them.
struct DynamicPolygon {
    Polygon* polygon;
    int32_t corner[3];
};

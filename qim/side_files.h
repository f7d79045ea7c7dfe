// The records of the two side files that a QIM header may name.
//
// Dynamic vertex file (text): records "id name", ended by the id -1.
// Vertex color patch file (text): records "id name red green blue alpha",
// ended by the id -1. The name is a polygon bead's name and the id a corner
// position (0-based) of that polygon.
//
// The converter object keeps each file's records in one heap array (freed
// with std::free) in file order, with their count.
#pragma once
#include <cstdint>

constexpr int32_t kSideNameSize = 256;   // 255 characters and the NUL

struct DynamicVertexRecord {
    int32_t id;                   // the corner position
    char name[kSideNameSize];     // the bead name, upper-cased
    int32_t vertexIndex;          // -1 until the polygon reader binds the record
};

struct VertexColorPatchRecord {
    int32_t id;                   // the corner position
    char name[kSideNameSize];     // the bead name, upper-cased
    int32_t colorIndex;           // color list index of the record's color
};

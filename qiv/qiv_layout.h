// The QIV file layout: record sizes and the words of each record that hold
// file offsets. The header's words are in qim/object_data.h.
//
// The file is the 128-byte header, then these blocks, each directly after
// the one before and present only when the object has that table:
//   texture table      4 bytes per entry
//   switch list        4 bytes per switch
//   slot table         48 bytes per slot (ObjectSlot)
//   dynamic vertices   16 bytes per entry (DynamicVertex)
//   script block       its blockSize word (byte 36)
//   DOF block          (dofCount + 1) x (20 + 232)
//   vertex list        40 bytes per vertex (always present)
//   coord list         20 bytes per coord (always present)
//   bead tree          beads, polygons, payloads; the root bead last
//   dynamic polygons   16 bytes per entry
// All words are little-endian; an offset of 0 means none.
//
// Offsets inside records:
//   Bead (type, data, child, next): child and next are beads; data is a
//     Polygon for types 4 and 5, a chain bead for 7, a link item for 6 and 9,
//     a box (24 bytes) for 11, a sphere (4 bytes) for 12; for 8, 10 and 13 a
//     number; 0 for types 3 and 14, whose payloads are not stored.
//   Polygon: the subface word (byte 40) is the first bead of a chain.
//   Chain bead (polygon chains and subface lists): data is its Polygon, next
//     the next chain bead; child is 0.
//   Link item of types 6 and 9 (16 bytes): word 0 is 0, word 1 the first
//     bead of a polygon chain, word 2 the next item, word 3 the first item of
//     a nested list.
//   Coord: word 4 is a DofRecord of the DOF block.
//   DofNode: word 0 is 0; words 1 to 4 (record, parent, next, firstChild)
//     are a record or nodes of the DOF block.
//   ScriptBlock: the words at bytes 4, 12, 20, 28, 40, 44 and 52 point into
//     the block itself.
//   DynamicPolygon: word 0 is a Polygon of the bead tree; its corners, like
//     a DynamicVertex's coord word, are byte offsets within the coord list.
#pragma once
#include <cstdint>

constexpr int32_t kBeadFileSize = 16;
constexpr int32_t kLinkItemFileSize = 16;
constexpr int32_t kPolygonFileHead = 52;      // plus 4 per corner
constexpr int32_t kPolygonCornerWord = 11;    // the corner count
constexpr int32_t kBoxFileSize = 24;
constexpr int32_t kSphereFileSize = 4;
constexpr int32_t kVertexFileSize = 40;
constexpr int32_t kCoordFileSize = 20;
constexpr int32_t kSlotFileSize = 48;
constexpr int32_t kDynamicVertexFileSize = 16;
constexpr int32_t kDynamicPolygonFileSize = 16;
constexpr int32_t kDofEntryFileSize = 20 + 232;   // a node and a record

// A polygon's corner reference is the vertex-list index times this; the
// closing reference holds the plain index.
constexpr uint32_t kCornerReferenceScale = 68;
// A vertex's first run-time word, filled when an object is loaded, is its
// coord index times this.
constexpr uint32_t kVertexRunTimeScale = 28;

// The script block's size word (its byte 36); its seven pointer words are at
// bytes 4, 12, 20, 28, 40, 44 and 52.
constexpr int32_t kScriptBlockSizeByte = 36;

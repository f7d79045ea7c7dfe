// The records of an object's DOF block: one DofNode and one DofRecord per DOF
// index 0 to dofCount (index 0 is the root), as the DOF tree builder makes
// them and the QIV writer and loader store and restore them.
//
// This header is the data model only; the tree is built elsewhere.
//
// In memory the DOF block is one zero-filled heap block (std::calloc; give it
// back with std::free): dofCount + 1 nodes, then dofCount + 1 records, node k
// and record k belonging to DOF index k. The node's words are real pointers;
// records hold values only.
//
// In a QIV file the block is (dofCount + 1) x 20 bytes of nodes, then
// (dofCount + 1) x 232 bytes of records, little-endian 32-bit words in the
// field order below. A node's subtree word is stored as 0; its other four
// words are file offsets of a record or a node of the same block (0 = none).
#pragma once
#include <cstddef>
#include <cstdint>

struct Bead;
struct DofRecord;

// 20 bytes in the file: subtree, record, parent, next, firstChild.
struct DofNode {
    Bead* subtree;          // the DOF bead's child list (node 0: the whole bead tree)
    DofRecord* record;      // this DOF's record (node 0: the root record)
    DofNode* parent;        // the nearest enclosing DOF's node; node 0 for an
                            // outermost DOF; null for node 0
    DofNode* next;          // the next node with the same parent
    DofNode* firstChild;    // the first node of the DOFs nested in this one
};

// DofRecord.flags: the local frame is not exactly the identity.
constexpr uint32_t DofFrameNotIdentity = 0x40000;

// 232 bytes, the same in memory and in the file (no references).
struct DofRecord {
    int32_t index;          // the DOF index 1 to 100; 0 for the root record
    uint32_t flags;         // DofFrameNotIdentity or 0
    uint32_t reserved[14];
    float origin[3];        // the DOF's origin x, y, z; 0 for the root record
    float matrixA[9];       // 3 x 3, row by row; the identity
    float matrixB[9];       // 3 x 3, row by row; the identity
    float frame[9];         // the local frame: rows z, x, y axis, each as z, x, y
    uint32_t reserved2[12];
};

static_assert(sizeof(DofRecord) == 232, "DofRecord is stored as it stands");

constexpr int32_t kDofNodeFileSize = 20;
constexpr int32_t kDofRecordFileSize = 232;

// Bytes of an in-memory DOF block for dofCount (0 or more).
constexpr size_t DofBlockBytes(int32_t dofCount)
{
    return (size_t(dofCount) + 1) * (sizeof(DofNode) + sizeof(DofRecord));
}

// The first record of an in-memory DOF block (right after its nodes).
inline DofRecord* DofBlockRecords(DofNode* block, int32_t dofCount)
{
    return reinterpret_cast<DofRecord*>(block + dofCount + 1);
}
inline const DofRecord* DofBlockRecords(const DofNode* block, int32_t dofCount)
{
    return reinterpret_cast<const DofRecord*>(block + dofCount + 1);
}

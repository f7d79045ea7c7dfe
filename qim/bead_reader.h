// The state that QimObject::ReadBead leaves for the steps after it: the three
// reader tables of the DOF, switch and slot beads, the error word of the
// bead tree, the beads that the read dropped from the tree but that the
// polygon table still names, and the routines that free what a read made.
//
// All of it is process-wide, like the geometry tables: one QIM file is read
// per process.
//
// Who owns what after a read:
//   - the tree that ReadBead gives owns its beads, their polygons (with their
//     subface lists) and their box, sphere, matrix and BSP records;
//   - DroppedBeads owns the beads that left the tree while the polygon table
//     still names their polygons (subface lists of Info beads, a subface
//     list replaced by a later Subf, the subfaces of a polygon that failed,
//     and a polygon entry whose child section is missing);
//   - DofPointerTable and SlotPointerTable own the DOF and slot records (a
//     bead of those kinds holds only the index); the reader makes them with
//     NewRecord<T>() (zero-filled), so they are freed with delete;
//   - the polygon table refers to beads of the tree and of DroppedBeads
//     alike and owns none of them.
#pragma once
#include <cstdint>

#include "qim/bead_guards.h"

struct Bead;
struct DofRecord;
struct ObjectSlot;

constexpr int32_t MaxDofIndex = 100;      // DOF indices 1 to 100
constexpr int32_t MaxSwitchCount = 100;   // switch numbers 1 to 100
constexpr int32_t MaxSlotCount = 100;     // slot numbers 1 to 100

// The record of DOF n at entry n (1 to 100); entry 0 stays null.
extern DofRecord* DofPointerTable[MaxDofIndex + 1];
// The value of switch n at entry n - 1.
extern uint32_t SwitchValueTable[MaxSwitchCount];
// The record of slot n at entry n - 1.
extern ObjectSlot* SlotPointerTable[MaxSlotCount];

// Bits of BeadErrorFlag. Any of them makes the read unusable: the read must
// fail when the word is not 0 after ReadBead.
enum : int32_t {
    BeadErrorSectionMissing = 0x1,   // a section that the bead tree names is missing
    BeadErrorTreeRefused = 0x2,      // the tree is refused: every list ends at once (the guards
                                     // below, or the next bit)
    BeadErrorNotPolygon = 0x4,       // a subface list holds a bead that is not a polygon
};

extern int32_t BeadErrorFlag;

// Past either guard of qim/bead_guards.h its message is printed once, every
// list ends at once, and BeadErrorTreeRefused is set.

// The largest corner count of a polygon bead: more corners than the object
// may have vertices can only repeat vertices, and neither a billboard, tree
// nor DOF copy could be made of them.
constexpr int32_t MaxPolygonCornerCount = 5000;

extern Bead* DroppedBeads;

// Clears the reader tables and the error word without freeing anything, as
// the reset before a read does.
void ClearBeadReaderState();

// Frees a bead tree: every bead along child and next, each polygon with its
// subface list, and the box, sphere, matrix and BSP records. No recursion, so
// a deep or long tree costs no stack. A polygon still named by the polygon
// table must not be freed while the table is used.
void FreeBeadTree(Bead* bead);

// Frees DroppedBeads; only once nothing reads the polygon table any more
// (after the final vertex lists, or when the read is abandoned).
void FreeDroppedBeads();

// Frees the DOF and slot records that the reader tables hold and clears both
// tables; only while the records are the reader's own, that is before the DOF
// tree and the object slots have taken them over.
void FreeBeadReaderRecords();

// The steps that reshape the bead tree after it is read, before the final
// vertex lists are built:
//
//   BuildBspNodes        right after the read: every BSP bead with children
//                        becomes a BSP node, a polygon bead whose child is
//                        the front list and whose next is the back list;
//   CollectObjectSlots   (through QimObject::BuildObjectSlots) after the DOF
//                        tree: each slot bead's marker polygon becomes its
//                        slot's position and leaves the tree;
//   RemoveEmptyGroups    after the slots: group and object beads without
//                        children are unlinked and freed.
//
// Each walk visits the whole tree along child and next (a BSP node's front
// and back lists as lists of their own), with an explicit stack rather than
// recursion, so a deep tree costs no stack.
#pragma once
#include <cstdint>

struct Bead;
class GeometryTables;

// Restructures every BSP bead of the tree whose first bead *link is; *link
// names the node when its bead is replaced. Sets bspError to 1 for a BSP bead
// that the read cannot use: one without a polygon after its first child, one
// whose splitter (not its second child) has nothing after it, and one whose
// splitter has a child list of its own, which the node's front list would
// take the place of. A BSP bead without a polygon after its first child is
// left as it was; the others are made into nodes all the same.
void BuildBspNodes(Bead** link, int32_t& bspError);

// Fills the slot records of SlotPointerTable from the slot beads of the tree
// that starts at bead and takes their marker polygons out of the tree and the
// polygon table. A slot bead whose child is not one plain polygon prints why
// and leaves its record as it was; the walk then leaves out that bead's later
// siblings and everything below them.
void CollectObjectSlots(GeometryTables& tables, Bead* bead);

// Unlinks and frees the group and object beads without children of the tree
// whose first bead *link is, updating *link. A bead is tested before its
// children, so one that loses all its children in the same pass stays.
void RemoveEmptyGroups(Bead** link);

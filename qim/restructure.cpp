// The bead tree reshaped after it is read: BSP nodes, the object slot table,
// and the removal of empty groups and objects.
#include "qim/restructure.h"

#include <cstdlib>
#include <vector>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/geometry_tables.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"

namespace {

// The BSP bead that *link names, which has children, made a BSP node that
// takes its place (or a group around the node, when the BSP bead has a next
// sibling). Its first child always belongs to the front list, even when it
// is a polygon; the splitter is the first polygon bead after it, and the
// beads after the splitter are the back list.
void MakeBspNode(Bead** link, int32_t& bspError)
{
    Bead* bsp = *link;
    Bead* front = bsp->child;
    Bead* before = front;
    Bead* splitter = front->next;
    const bool second = splitter != nullptr && splitter->type == BeadPolygon;
    if (!second) {
        before = front->next;
        splitter = before != nullptr ? before->next : nullptr;
        while (splitter != nullptr && splitter->type != BeadPolygon) {
            before = splitter;
            splitter = splitter->next;
        }
    }
    // Without a splitter there is no node to make. A splitter with children
    // of its own would lose them to the front list: the bead stays as it was
    // rather than dropping part of the tree, and the read fails either way.
    if (splitter == nullptr || splitter->child != nullptr) {
        bspError = 1;
        return;
    }
    // A missing back list is only allowed when the splitter is the second
    // child.
    if (!second && splitter->next == nullptr)
        bspError = 1;

    before->next = nullptr;
    splitter->type = BeadBspNode;
    splitter->child = front;
    delete bsp->data.plane;
    bsp->data.record = nullptr;
    if (bsp->next != nullptr) {
        bsp->type = BeadGroup;
        bsp->child = splitter;
        return;
    }
    *link = splitter;
    delete bsp;
}

// Why the child list of a slot bead is not one plain polygon, or null when
// it is; the checks in the order in which they are reported.
const char* SlotMarkerProblem(const Bead* marker)
{
    if (marker == nullptr)
        return "ObjectSlot must have polygon child!";
    if (marker->child != nullptr)
        return "ObjectSlot child can not have child!";
    if (marker->next != nullptr)
        return "ObjectSlot can only have one child!";
    if (marker->type != BeadPolygon || marker->data.polygon == nullptr)
        return "ObjectSlot child must be polygon type!";
    if (marker->data.polygon->subface != nullptr)
        return "ObjectSlot child can not have subface!";
    return nullptr;
}

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The slot's position from the first corner of its marker, its matrix from
// a matrix bead right after it (the matrix bead stays), and the marker out of
// the tree. False when the marker is refused.
bool FillSlot(GeometryTables& tables, Bead* slot)
{
    if (const char* problem = SlotMarkerProblem(slot->child)) {
        PrintMessage(problem);
        return false;
    }
    Bead* marker = slot->child;
    const Polygon* polygon = marker->data.polygon;
    const int32_t index = slot->data.index;
    ObjectSlot* record = index >= 0 && index < MaxSlotCount ? SlotPointerTable[index] : nullptr;
    if (record != nullptr) {
        // A marker without corners gives the position 0, 0, 0.
        const CoordEntry* corner = polygon->cornerCount > 0 ? tables.GetVertexCoord(polygon->vertices[0]) : nullptr;
        record->position[0] = corner != nullptr ? corner->coord.x : 0.0f;
        record->position[1] = corner != nullptr ? corner->coord.y : 0.0f;
        record->position[2] = corner != nullptr ? corner->coord.z : 0.0f;
        const bool withMatrix = slot->next != nullptr && slot->next->type == BeadMatrix && slot->next->data.matrix != nullptr;
        const float* matrix = withMatrix ? slot->next->data.matrix->m : kIdentity;
        for (int i = 0; i < 9; i++)
            record->matrix[i] = matrix[i];
    }
    tables.RemovePolygon(marker);
    slot->child = nullptr;
    return true;
}

// Every link of the tree that starts at *link, each list's beads in order
// and the child lists after them, latest first (the order of a walk that
// goes on along next before it goes into child). visit may replace the bead
// that *at names, or unlink it and give false: the same link, which now
// names the next bead, is visited again.
template <class Visit>
void WalkLinks(Bead** link, Visit visit)
{
    std::vector<Bead**> pending{link};
    while (!pending.empty()) {
        Bead** at = pending.back();
        pending.pop_back();
        while (*at != nullptr) {
            if (!visit(at))
                continue;
            Bead* bead = *at;
            if (bead->child != nullptr)
                pending.push_back(&bead->child);
            at = &bead->next;
        }
    }
}

} // namespace

void BuildBspNodes(Bead** link, int32_t& bspError)
{
    // The walk goes on from the bead now in the BSP bead's place: for a node
    // its back list and its front list, so BSP beads inside either list are
    // restructured in their turn.
    WalkLinks(link, [&](Bead** at) {
        if ((*at)->type == BeadBsp && (*at)->child != nullptr)
            MakeBspNode(at, bspError);
        return true;
    });
}

// The lists are taken from a stack, the child lists of a list after all of
// its beads, latest first: the order of a walk that goes on along next
// before it goes into child. It decides which of two slot beads with the
// same number fills the record last.
void CollectObjectSlots(GeometryTables& tables, Bead* bead)
{
    std::vector<Bead*> pending{bead};
    while (!pending.empty()) {
        Bead* b = pending.back();
        pending.pop_back();
        for (; b != nullptr; b = b->next) {
            if (b->type == BeadSlot) {
                if (!FillSlot(tables, b))
                    break;
                continue;
            }
            if (b->child != nullptr)
                pending.push_back(b->child);
        }
    }
}

void RemoveEmptyGroups(Bead** link)
{
    WalkLinks(link, [](Bead** at) {
        Bead* bead = *at;
        if ((bead->type != BeadGroup && bead->type != BeadObject) || bead->child != nullptr)
            return true;
        *at = bead->next;
        delete bead;
        return false;
    });
}

void QimObject::BuildObjectSlots()
{
    const int32_t count = header->slotCount;
    if (count <= 0)
        return;
    auto* table = static_cast<ObjectSlot*>(std::calloc(size_t(count), sizeof(ObjectSlot)));
    if (table == nullptr) {
        PrintMessage("Can not allocate memory for Object Slot!");
    } else {
        header->slotTable = table;
        header->flags |= ObjectHasSlotTable;
        CollectObjectSlots(*this, header->beadRoot);
    }
    // The records go into the table (an index no slot bead used keeps its
    // zero entry); without a table they are only freed.
    for (int32_t i = 0; i < MaxSlotCount; i++) {
        if (SlotPointerTable[i] == nullptr)
            continue;
        if (table != nullptr && i < count)
            table[i] = *SlotPointerTable[i];
        delete SlotPointerTable[i];
        SlotPointerTable[i] = nullptr;
    }
}

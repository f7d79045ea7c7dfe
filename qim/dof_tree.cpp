// The DOF tree: the DOF records gathered into one block with a tree of nodes
// that mirrors how DOF beads nest in the bead tree, every polygon corner
// given a vertex of its own bound to the record of its nearest enclosing DOF
// (the duplication walk), and those corners moved into that DOF's local
// origin (the offset walk, which starts only after the whole duplication).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/dof_records.h"
#include "qim/geometry_tables.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"

namespace {

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The nodes of the block being built, and which of them a list already
// holds: the bead reader refuses a DOF index used twice, and a node put into
// a second list would make the lists loop.
struct DofNodes {
    DofNode* nodes;
    int32_t count;        // dofCount + 1
    bool listed[MaxDofIndex + 1];
};

// Appends to (first, last) a node for every DOF bead of the list that starts
// at bead and of the child lists below it, without looking inside a DOF
// bead: a depth-first walk, each child list before the beads that follow its
// bead.
void FindDofBeads(DofNodes& tree, Bead* bead, DofNode** first, DofNode** last)
{
    std::vector<Bead*> pending{bead};
    while (!pending.empty()) {
        Bead* b = pending.back();
        pending.pop_back();
        while (b != nullptr) {
            if (b->type == BeadDof) {
                const int32_t k = b->data.index;
                if (k >= 1 && k < tree.count && !tree.listed[k]) {
                    tree.listed[k] = true;
                    DofNode& node = tree.nodes[k];
                    node = {b->child, DofPointerTable[k], nullptr, nullptr, nullptr};
                    if (*last != nullptr)
                        (*last)->next = &node;
                    else
                        *first = &node;
                    *last = &node;
                }
                b = b->next;
            } else if (b->child != nullptr) {
                if (b->next != nullptr)
                    pending.push_back(b->next);
                b = b->child;
            } else {
                b = b->next;
            }
        }
    }
}

// Each node of the list gets its parent and, in turn, its own list of the
// DOFs nested in it. At most one level per DOF index.
void LinkDofChildren(DofNodes& tree, DofNode* list, DofNode* parent)
{
    for (DofNode* q = list; q != nullptr; q = q->next) {
        q->parent = parent;
        DofNode* first = nullptr;
        DofNode* last = nullptr;
        FindDofBeads(tree, q->subtree, &first, &last);
        q->firstChild = first;
        if (first != nullptr)
            LinkDofChildren(tree, first, q);
    }
}

bool IsPolygonBead(const Bead* bead)
{
    return (bead->type == BeadPolygon || bead->type == BeadBspNode) && bead->data.polygon != nullptr;
}

// A polygon and then each polygon of its subface list, in list order, each
// with its own subfaces the same way. visit gives false to leave out the
// polygon's subfaces.
template <class Visit>
void WalkPolygon(Polygon* polygon, Visit visit)
{
    if (!visit(polygon))
        return;
    std::vector<Bead*> pending{polygon->subface};
    while (!pending.empty()) {
        Bead* b = pending.back();
        pending.pop_back();
        if (b == nullptr)
            continue;
        pending.push_back(b->next);
        if (IsPolygonBead(b) && visit(b->data.polygon))
            pending.push_back(b->data.polygon->subface);
    }
}

// The polygons of a type 6 or type 9 item list: each item's bead, then its
// sublist, then the items after it.
template <class Visit>
void WalkLinkList(BeadLinkItem* first, Visit visit)
{
    std::vector<BeadLinkItem*> pending{first};
    while (!pending.empty()) {
        BeadLinkItem* item = pending.back();
        pending.pop_back();
        if (item == nullptr)
            continue;
        pending.push_back(item->next);
        pending.push_back(item->sublist);
        if (item->bead != nullptr && IsPolygonBead(item->bead))
            visit(item->bead->data.polygon);
    }
}

// The polygons that a node's own beads hold: each bead, the rest of its list,
// then its child list; a DOF bead ends the walk where it is met, with the
// beads after it in its list (they belong to no node of this walk).
template <class Visit>
void WalkDofBeads(Bead* bead, Visit visit)
{
    std::vector<Bead*> pending{bead};
    while (!pending.empty()) {
        Bead* b = pending.back();
        pending.pop_back();
        for (; b != nullptr && b->type != BeadDof; b = b->next) {
            switch (b->type) {
            case BeadPolygon:
            case BeadBspNode:
                if (b->data.polygon != nullptr)
                    WalkPolygon(b->data.polygon, visit);
                break;
            case BeadPolygonChain:
                for (Bead* c = b->data.chain; c != nullptr; c = c->next)
                    if (IsPolygonBead(c))
                        WalkPolygon(c->data.polygon, visit);
                break;
            case BeadLinkListA:
            case BeadLinkListB:
                WalkLinkList(b->data.items, [&](Polygon* p) { WalkPolygon(p, visit); });
                break;
            default:
                break;
            }
            if (b->child != nullptr)
                pending.push_back(b->child);
        }
    }
}

// Node order of both walks: a node's own beads, then the rest of its
// sibling list the same way, then its nested nodes; every node once, node 0
// first. As with the beads, a stack of lists gives that order: the nested
// lists of a list after all of its nodes, latest first.
template <class Walk>
void WalkDofNodes(DofNode* node, Walk walk)
{
    std::vector<DofNode*> pending{node};
    while (!pending.empty()) {
        DofNode* q = pending.back();
        pending.pop_back();
        for (; q != nullptr; q = q->next) {
            walk(q);
            if (q->firstChild != nullptr)
                pending.push_back(q->firstChild);
        }
    }
}

// The corners' vertices made into copies of their own, bound to record; the
// dynamic vertex records of a corner's vertex follow its first copy, and the
// original stops being a dynamic vertex, so later copies are plain. False
// when a copy fails: the polygon's later corners and its subfaces keep their
// vertices.
bool DupDofPolygon(QimObject& object, Polygon* polygon, DofRecord* record)
{
    const int32_t n = polygon->cornerCount;
    bool whole = true;
    for (int32_t k = 0; k < n; k++) {
        const int32_t o = polygon->vertices[k];
        VertexEntry* original = object.GetVertex(o);
        const CoordEntry* coord = object.GetVertexCoord(o);
        int32_t copy = -1;
        if (original != nullptr && coord != nullptr) {
            const float xyz[3] = {coord->coord.x, coord->coord.y, coord->coord.z};
            copy = object.AddVertex(original->vertex, xyz, original->vertex.flags | CoordDofCopy, record);
        }
        if (copy < 0) {
            PrintMessage("Can not duplicate DOF vertex");
            whole = false;
            break;
        }
        polygon->vertices[k] = copy;
        if (original->vertex.flags & VertexDynamic) {
            original->vertex.flags &= ~VertexDynamic;
            for (int32_t r = 0; r < object.dynamicRecordCount; r++)
                if (object.dynamicRecords[r].vertexIndex == o)
                    object.dynamicRecords[r].vertexIndex = copy;
        }
    }
    // Also after a failed copy: a closing reference left on a vertex that no
    // corner uses any more would not be a list index after the final lists.
    if (n > 2)
        polygon->vertices[n] = polygon->vertices[0];
    return whole;
}

// The corners not yet moved are moved into the record's origin, and the
// plane is made anew in the moved coordinates.
void OffsetDofPolygon(QimObject& object, Polygon* polygon, const DofRecord* record)
{
    const int32_t n = polygon->cornerCount;
    for (int32_t k = 0; k < n; k++) {
        VertexEntry* vertex = object.GetVertex(polygon->vertices[k]);
        CoordEntry* coord = object.GetVertexCoord(polygon->vertices[k]);
        if (vertex == nullptr || coord == nullptr || (vertex->vertex.flags & VertexDofMoved))
            continue;
        if (record != nullptr) {
            coord->coord.x = coord->coord.x - record->origin[0];
            coord->coord.y = coord->coord.y - record->origin[1];
            coord->coord.z = coord->coord.z - record->origin[2];
        }
        vertex->vertex.flags |= VertexDofMoved;
    }
    if (n > 2)
        object.ComputePlane(polygon);
}

} // namespace

void QimObject::BuildDofTree(Bead* root)
{
    const int32_t n = header->dofCount;
    if (n <= 0)
        return;
    auto* block = static_cast<DofNode*>(std::calloc(1, DofBlockBytes(n)));
    if (block == nullptr) {
        PrintMessage("Can not allocate memory for DOF tree!");
        return;
    }
    header->dofBlock = block;
    DofRecord* records = DofBlockRecords(block, n);
    for (int32_t k = 0; k <= n && k <= MaxDofIndex; k++) {
        if (DofPointerTable[k] == nullptr)
            continue;
        std::memcpy(&records[k], DofPointerTable[k], sizeof(DofRecord));
        delete DofPointerTable[k];
        DofPointerTable[k] = &records[k];
    }
    DofRecord& rootRecord = records[0];
    rootRecord = DofRecord{};
    std::memcpy(rootRecord.matrixA, kIdentity, sizeof kIdentity);
    std::memcpy(rootRecord.matrixB, kIdentity, sizeof kIdentity);
    header->flags |= ObjectHasDofTree;

    DofNodes tree{block, n + 1, {}};
    DofNode& top = block[0];
    top = {root, &rootRecord, nullptr, nullptr, nullptr};
    DofNode* first = nullptr;
    DofNode* last = nullptr;
    FindDofBeads(tree, root, &first, &last);
    LinkDofChildren(tree, first, &top);
    top.firstChild = first;

    SetCoordDof(&rootRecord);
    // A node without a record (none was read for its index) counts as the
    // root: its corners are bound to the root record and do not move.
    auto recordOf = [&](const DofNode* node) { return node->record != nullptr ? node->record : &rootRecord; };
    WalkDofNodes(&top, [&](DofNode* node) {
        DofRecord* record = recordOf(node);
        WalkDofBeads(node->subtree, [&](Polygon* p) { return DupDofPolygon(*this, p, record); });
    });
    WalkDofNodes(&top, [&](DofNode* node) {
        const DofRecord* record = recordOf(node);
        WalkDofBeads(node->subtree, [&](Polygon* p) {
            OffsetDofPolygon(*this, p, record);
            return true;
        });
    });
}

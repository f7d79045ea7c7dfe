// The DOF tree on bead trees built in memory: the block and its nodes, the
// nesting, and the duplication and offset walks in their node and bead
// order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/dof_records.h"
#include "qim/qim_object.h"
#include "bead_trees.h"
#include "qim_fixture.h"

namespace {

class DofTreeTest : public testing::Test {
protected:
    DofTreeTest() : t(object)
    {
        header.headerSize = kObjectDataSize;
        object.header = &header;
    }
    void TearDown() override
    {
        // The reader's entries point into the block once it is made.
        if (header.dofBlock != nullptr)
            for (DofRecord*& record : DofPointerTable)
                record = nullptr;
        std::free(header.dofBlock);
        std::free(object.dynamicRecords);
        object.dynamicRecords = nullptr;
    }

    // The reader's record of DOF k with its origin.
    DofRecord* Dof(int32_t k, float x = 0, float y = 0, float z = 0)
    {
        DofRecord* record = NewRecord<DofRecord>();
        record->index = k;
        record->origin[0] = x;
        record->origin[1] = y;
        record->origin[2] = z;
        record->flags = DofFrameNotIdentity;
        DofPointerTable[k] = record;
        if (k > header.dofCount)
            header.dofCount = k;
        return record;
    }

    Bead* DofBead(int32_t k, Bead* child) { return t.Indexed("DOF" + std::to_string(k), BeadDof, k, child); }

    void Build()
    {
        header.beadRoot = t.root;
        output = CaptureOutput([&] { object.BuildDofTree(t.root); });
    }

    DofNode* Node(int32_t k) { return header.dofBlock + k; }
    DofRecord* Record(int32_t k) { return DofBlockRecords(header.dofBlock, header.dofCount) + k; }

    const Coord& CoordOf(int32_t vertex) { return object.GetVertexCoord(vertex)->coord; }
    uint32_t FlagsOf(int32_t vertex) { return object.GetVertex(vertex)->vertex.flags; }

    static std::vector<int32_t> References(const Bead* bead)
    {
        const Polygon* p = bead->data.polygon;
        return std::vector<int32_t>(p->vertices, p->vertices + p->cornerCount + 1);
    }

    QimObject object;
    ObjectData header{};
    BeadTrees t;
    std::string output;
};

TEST_F(DofTreeTest, DofOneAndThreeOnly)
{
    DofRecord* one = Dof(1, 1, 2, 3);
    Dof(3, -1, 0, 0);
    Bead* a = t.Polygon("A", {});
    Bead* b = t.Polygon("B", {});
    t.root = t.List({DofBead(1, a), DofBead(3, b)});
    Build();
    EXPECT_EQ(output, "");
    ASSERT_NE(header.dofBlock, nullptr);
    EXPECT_EQ(header.flags, uint32_t(ObjectHasDofTree));

    // The records moved into the block; the reader's entries follow them.
    EXPECT_EQ(DofPointerTable[1], Record(1));
    EXPECT_EQ(DofPointerTable[2], nullptr);
    EXPECT_EQ(DofPointerTable[3], Record(3));
    EXPECT_NE(DofPointerTable[1], one);
    EXPECT_EQ(Record(1)->index, 1);
    EXPECT_EQ(Record(1)->origin[2], 3.0f);
    EXPECT_EQ(Record(3)->flags, DofFrameNotIdentity);

    // Node 2 and record 2, of an index no bead used, stay all zero.
    DofNode zeroNode{};
    DofRecord zeroRecord{};
    EXPECT_EQ(std::memcmp(Node(2), &zeroNode, sizeof zeroNode), 0);
    EXPECT_EQ(std::memcmp(Record(2), &zeroRecord, sizeof zeroRecord), 0);

    // The root: the whole tree, the root record, the two outermost DOFs.
    EXPECT_EQ(Node(0)->subtree, t.root);
    EXPECT_EQ(Node(0)->record, Record(0));
    EXPECT_EQ(Node(0)->parent, nullptr);
    EXPECT_EQ(Node(0)->next, nullptr);
    EXPECT_EQ(Node(0)->firstChild, Node(1));
    EXPECT_EQ(Node(1)->subtree, a);
    EXPECT_EQ(Node(1)->record, Record(1));
    EXPECT_EQ(Node(1)->parent, Node(0));
    EXPECT_EQ(Node(1)->next, Node(3));
    EXPECT_EQ(Node(1)->firstChild, nullptr);
    EXPECT_EQ(Node(3)->subtree, b);
    EXPECT_EQ(Node(3)->next, nullptr);

    DofRecord root{};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(root.matrixA, identity, sizeof identity);
    std::memcpy(root.matrixB, identity, sizeof identity);
    EXPECT_EQ(std::memcmp(Record(0), &root, sizeof root), 0);
}

// A DOF inside another's subtree is its child node, also with beads between
// them; a DOF in the child list of a plain bead is outermost, and the nodes
// of one parent come in the order of a depth-first walk.
TEST_F(DofTreeTest, NestedDofsBecomeChildNodes)
{
    for (int32_t k = 1; k <= 4; k++)
        Dof(k);
    Bead* inner = t.Bead("G", BeadGroup, t.List({t.Bead("N", BeadNone), DofBead(2, nullptr)}));
    t.root = t.List({t.Bead("H", BeadGroup, DofBead(4, nullptr)), DofBead(1, t.List({inner, DofBead(3, nullptr)}))});
    Build();
    EXPECT_EQ(Node(0)->firstChild, Node(4));
    EXPECT_EQ(Node(4)->next, Node(1));
    EXPECT_EQ(Node(4)->parent, Node(0));
    EXPECT_EQ(Node(1)->parent, Node(0));
    EXPECT_EQ(Node(1)->firstChild, Node(2));
    EXPECT_EQ(Node(2)->next, Node(3));
    EXPECT_EQ(Node(2)->parent, Node(1));
    EXPECT_EQ(Node(3)->parent, Node(1));
    EXPECT_EQ(Node(3)->next, nullptr);
}

// Outside every DOF a polygon gets copies bound to the root record that do
// not move; under a DOF the copies are bound to its record and moved to its
// origin; a polygon after a DOF bead in the same list is walked by no node.
TEST_F(DofTreeTest, DuplicationAndOffsets)
{
    Dof(1, 1, 2, 3);
    int32_t v0 = t.Vertex(0, 0, 0), v1 = t.Vertex(1, 0, 0), v2 = t.Vertex(0, 1, 0, VertexHasNormal);
    int32_t v3 = t.Vertex(5, 5, 6);
    Bead* outside = t.Polygon("OUT", {v0, v1, v2});
    Bead* inside = t.Polygon("IN", {v0, v1, v2});
    Bead* after = t.Polygon("AFTER", {v0, v1, v3});
    const Polygon before = *after->data.polygon;
    t.root = t.List({outside, DofBead(1, inside), after});
    Build();
    EXPECT_EQ(output, "");
    ASSERT_EQ(object.lastVertexIndex, 9);

    EXPECT_EQ(References(outside), (std::vector<int32_t>{4, 5, 6, 4}));
    EXPECT_EQ(References(inside), (std::vector<int32_t>{7, 8, 9, 7}));
    EXPECT_EQ(References(after), (std::vector<int32_t>{0, 1, 3, 0}));

    for (int32_t v = 4; v <= 9; v++) {
        EXPECT_EQ(CoordOf(v).dof, v < 7 ? Record(0) : Record(1)) << v;
        EXPECT_TRUE(CoordOf(v).flags & CoordDofCopy) << v;
        EXPECT_TRUE(FlagsOf(v) & VertexDofMoved) << v;
    }
    EXPECT_EQ(CoordOf(6).flags, uint32_t(VertexHasNormal) | CoordDofCopy);
    EXPECT_EQ(FlagsOf(6), uint32_t(VertexHasNormal | VertexDofMoved));
    // The root origin is 0; DOF 1's is (1, 2, 3).
    EXPECT_EQ(CoordOf(5).x, 1.0f);
    EXPECT_EQ(CoordOf(8).x, 0.0f);
    EXPECT_EQ(CoordOf(8).y, -2.0f);
    EXPECT_EQ(CoordOf(8).z, -3.0f);
    // Planes anew in the moved coordinates: z = -3 under DOF 1.
    EXPECT_FLOAT_EQ(inside->data.polygon->plane[2], 1.0f);
    EXPECT_FLOAT_EQ(inside->data.polygon->plane[3], 3.0f);
    EXPECT_FLOAT_EQ(outside->data.polygon->plane[3], 0.0f);

    // The polygon after the DOF bead: its own vertices, unmoved, bound to
    // the root record, its plane as it was.
    for (int32_t v : {v0, v1, v3}) {
        EXPECT_EQ(CoordOf(v).dof, Record(0));
        EXPECT_EQ(FlagsOf(v) & VertexDofMoved, 0u);
        EXPECT_EQ(CoordOf(v).flags & CoordDofCopy, 0u);
    }
    EXPECT_EQ(CoordOf(v3).z, 6.0f);
    EXPECT_EQ(std::memcmp(after->data.polygon->plane, before.plane, sizeof before.plane), 0);
}

// The copies are made in node order (node 0's beads first, then the nodes
// in the order of the walk), and within a node bead by bead, a list before
// its child lists.
TEST_F(DofTreeTest, CopiesFollowTheNodeAndBeadOrder)
{
    Dof(1);
    Dof(2);
    int32_t v = t.Vertex(0, 0, 0);
    Bead* p0 = t.Polygon("P0", {v});
    Bead* p1 = t.Polygon("P1", {v});
    Bead* p2 = t.Polygon("P2", {v});
    Bead* deep = t.Polygon("DEEP", {v});
    Bead* late = t.Polygon("LATE", {v});
    // Node 0 walks G (nothing of its own), P0 and then G's child list down
    // to DEEP, then LATE's list: DOF 2 ends G's list, DOF 1 the root list.
    t.root = t.List({t.Bead("G", BeadGroup, t.List({t.Bead("H", BeadGroup, deep), DofBead(2, p2)})), p0,
                     t.Bead("K", BeadGroup, late), DofBead(1, p1)});
    Build();
    EXPECT_EQ(References(p0)[0], 1);
    EXPECT_EQ(References(late)[0], 2);
    EXPECT_EQ(References(deep)[0], 3);
    // The outermost nodes in depth-first order: DOF 2 (inside G), DOF 1.
    EXPECT_EQ(References(p2)[0], 4);
    EXPECT_EQ(References(p1)[0], 5);
    EXPECT_EQ(CoordOf(4).dof, Record(2));
}

// Shared corners get a copy per polygon, the two-sided copy included; a
// dynamic vertex's records follow its first copy only; subfaces and the
// polygons of chains and item lists are walked with their DOF's record.
TEST_F(DofTreeTest, EveryCornerGetsItsOwnVertex)
{
    Dof(1, 0, 0, 1);
    int32_t a = t.Vertex(0, 0, 0), b = t.Vertex(1, 0, 0), c = t.Vertex(0, 1, 0, VertexDynamic);
    object.dynamicRecordCount = 2;
    object.dynamicRecords = static_cast<DynamicVertexRecord*>(std::calloc(2, sizeof(DynamicVertexRecord)));
    object.dynamicRecords[0].vertexIndex = c;
    object.dynamicRecords[1].vertexIndex = -1;
    Bead* front = t.Polygon("F", {a, b, c});
    Bead* back = t.Polygon("R", {c, b, a});
    Bead* sub = t.Polygon("S", {a});
    front->data.polygon->subface = sub;

    Bead* chained = t.Polygon("C", {b});
    Bead* chain = t.Bead("CHAIN", BeadPolygonChain);
    chain->data.chain = chained;
    Bead* itemBead = t.Polygon("I", {a});
    Bead* subItemBead = t.Polygon("J", {b});
    auto* item = NewRecord<BeadLinkItem>();
    auto* subItem = NewRecord<BeadLinkItem>();
    item->bead = itemBead;
    item->sublist = subItem;
    subItem->bead = subItemBead;
    Bead* items = t.Bead("ITEMS", BeadLinkListA);
    items->data.items = item;

    t.root = DofBead(1, t.List({front, back, chain, items}));
    Build();
    EXPECT_EQ(References(front), (std::vector<int32_t>{3, 4, 5, 3}));
    EXPECT_EQ(References(sub)[0], 6);
    EXPECT_EQ(References(back), (std::vector<int32_t>{7, 8, 9, 7}));
    EXPECT_EQ(References(chained)[0], 10);
    EXPECT_EQ(References(itemBead)[0], 11);
    EXPECT_EQ(References(subItemBead)[0], 12);
    for (int32_t v = 3; v <= 12; v++) {
        EXPECT_EQ(CoordOf(v).dof, Record(1)) << v;
        EXPECT_EQ(CoordOf(v).z, -1.0f) << v;
    }
    EXPECT_EQ(object.dynamicRecords[0].vertexIndex, 5);
    EXPECT_EQ(object.dynamicRecords[1].vertexIndex, -1);
    EXPECT_TRUE(FlagsOf(5) & VertexDynamic);
    EXPECT_FALSE(FlagsOf(7) & VertexDynamic);
    EXPECT_FALSE(FlagsOf(c) & VertexDynamic);

    // The converter never makes chains and item lists: the test frees them.
    FreePolygon(chained->data.polygon);
    delete chained;
    chain->data.chain = nullptr;
    FreePolygon(itemBead->data.polygon);
    FreePolygon(subItemBead->data.polygon);
    delete itemBead;
    delete subItemBead;
    delete item;
    delete subItem;
    items->data.items = nullptr;
    chain->type = items->type = BeadGroup;
}

// The vertex limit counts the copies: each polygon whose copy fails says so
// once and keeps its later corners; its closing reference names its first
// corner all the same. The walks go on.
TEST_F(DofTreeTest, AFullVertexTableLeavesPolygonsPartlyDone)
{
    Dof(1);
    for (int32_t i = 0; i < MaxVertexCount - 1; i++)
        t.Vertex(float(i), 0, 0);
    Bead* first = t.Polygon("A", {0, 1, 2});
    Bead* second = t.Polygon("B", {3, 4, 5});
    t.root = DofBead(1, t.List({first, second}));
    Build();
    EXPECT_EQ(output,
              "Total vertices exceed the maximum allowed\n\nCan not duplicate DOF vertex\n"
              "Total vertices exceed the maximum allowed\n\nCan not duplicate DOF vertex\n");
    EXPECT_EQ(References(first), (std::vector<int32_t>{4999, 1, 2, 4999}));
    EXPECT_EQ(References(second), (std::vector<int32_t>{3, 4, 5, 3}));
    // The offset walk still marks the corners it met.
    EXPECT_TRUE(FlagsOf(4) & VertexDofMoved);
}

TEST_F(DofTreeTest, NoDofsNoTree)
{
    int32_t v = t.Vertex(1, 1, 1);
    t.root = t.Polygon("P", {v});
    Build();
    EXPECT_EQ(header.dofBlock, nullptr);
    EXPECT_EQ(header.flags, 0u);
    EXPECT_EQ(CoordOf(v).dof, nullptr);
    EXPECT_EQ(References(t.root)[0], v);
}

} // namespace

// The bead tree reshaped after the read: BSP nodes, object slots and empty
// groups, on trees built in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/qim_object.h"
#include "qim/restructure.h"
#include "bead_trees.h"
#include "qim_fixture.h"

namespace {

// Shared fixture: each test builds a bead tree under t.root, runs one reshaping pass on it and
// compares the tree, printed as text by t.Text, with an expected shape.
class RestructureTest : public testing::Test {
protected:
    RestructureTest() : t(object) {}

    // Returns the error value and leaves the captured text in output, so output must be read after
    // this call. The root goes in by address because the pass may put another bead in its place,
    // as when P replaces BSP.
    int32_t BuildBsp()
    {
        int32_t error = 0;
        output = CaptureOutput([&] { BuildBspNodes(&t.root, error); });
        return error;
    }

    // Must stay declared before t: members are constructed in declaration order, and t's
    // constructor takes object.
    QimObject object;
    BeadTrees t;
    std::string output;
};

// The four shapes of a BSP bead with children, and its neighbours.
TEST_F(RestructureTest, BspBeadsBecomeNodes)
{
    struct Case {
        const char* what;
        // A function rather than a ready tree, because every case starts with t.Reset() and its
        // beads have to be made after that.
        std::function<Bead*(BeadTrees&)> tree;
        // Written as name:type, with children in brackets and siblings separated by spaces. Type 1
        // is a group, 3 a BSP bead, 4 a polygon and 5 the node a splitter polygon turns into.
        const char* shape;
        int32_t error;
    } cases[] = {
        {"last in its list: the node takes its place",
         [](BeadTrees& t) {
             // A is the front list, P the splitter and B the back list. P becomes the node, A
             // hangs below it as its child and B follows it as its sibling.
             return t.Bsp("BSP", t.List({t.Bead("A", BeadGroup), t.Polygon("P", {}), t.Bead("B", BeadGroup)}));
         },
         "P:5[A:1] B:1", 0},
        {"followed by a sibling: a group around the node",
         [](BeadTrees& t) {
             // The node's sibling link is taken by the back list, so N cannot follow P directly.
             // The BSP bead stays as a group holding P and B, and N remains the sibling of that
             // group.
             return t.List({t.Bsp("BSP", t.List({t.Bead("A", BeadGroup), t.Polygon("P", {}), t.Bead("B", BeadGroup)})),
                            t.Bead("N", BeadGroup)});
         },
         "BSP:1[P:5[A:1] B:1] N:1", 0},
        {"splitter second: no back list, no error",
         [](BeadTrees& t) { return t.Bsp("BSP", t.List({t.Polygon("P1", {}), t.Polygon("P2", {})})); },
         "P2:5[P1:4]", 0},
        {"the first child is front even when it is a polygon",
         [](BeadTrees& t) {
             // The search for a splitter starts at the second child, so P1 is front, P2 splits and
             // P3 is back.
             return t.Bsp("BSP", t.List({t.Polygon("P1", {}), t.Polygon("P2", {}), t.Polygon("P3", {})}));
         },
         "P2:5[P1:4] P3:4", 0},
        {"splitter later with nothing after it: node made, error",
         [](BeadTrees& t) {
             // Everything before the splitter is front, so both A and B end up below P. Unlike the
             // two-polygon case above, the empty back list is reported here, although the node is
             // still made.
             return t.Bsp("BSP", t.List({t.Bead("A", BeadGroup), t.Bead("B", BeadGroup), t.Polygon("P", {})}));
         },
         "P:5[A:1 B:1]", 1},
        {"no polygon after the first child: left as it was, error",
         [](BeadTrees& t) { return t.Bsp("BSP", t.List({t.Polygon("P", {}), t.Bead("A", BeadGroup)})); },
         "BSP:3[P:4 A:1]", 1},
        {"a single child: left as it was, error",
         [](BeadTrees& t) { return t.Bsp("BSP", t.Polygon("P", {})); }, "BSP:3[P:4]", 1},
        {"a splitter with children of its own: left as it was, error",
         [](BeadTrees& t) {
             // The node needs P's child link for the front list, and C already occupies it.
             return t.Bsp("BSP", t.List({t.Bead("A", BeadGroup), t.Polygon("P", {}, t.Bead("C", BeadGroup))}));
         },
         "BSP:3[A:1 P:4[C:1]]", 1},
        {"without children: a BSP bead with its plane",
         [](BeadTrees& t) { return t.List({t.Bsp("BSP"), t.Polygon("P", {})}); }, "BSP:3 P:4", 0},
        {"inside the front and back lists, and under other beads",
         [](BeadTrees& t) {
             // IN is followed by P in the source list, yet gets no group around it: once the front
             // list is cut off at the splitter, IN is the last bead there. Q then takes its place
             // with Y behind it, and BK likewise turns into R2 with R1 below.
             Bead* inner = t.Bsp("IN", t.List({t.Bead("X", BeadGroup), t.Polygon("Q", {}), t.Bead("Y", BeadGroup)}));
             Bead* back = t.Bsp("BK", t.List({t.Polygon("R1", {}), t.Polygon("R2", {})}));
             return t.Bead("G", BeadGroup, t.Bsp("BSP", t.List({inner, t.Polygon("P", {}), back})));
         },
         "G:1[P:5[Q:5[X:1] Y:1] R2:5[R1:4]]", 0},
    };
    for (const Case& c : cases) {
        t.Reset();
        t.root = c.tree(t);
        EXPECT_EQ(BuildBsp(), c.error) << c.what;
        EXPECT_EQ(t.Text(t.root), c.shape) << c.what;
        // Holds for the failing cases too: an error is reported through the value alone, with no
        // message.
        EXPECT_EQ(output, "") << c.what;
    }
}

TEST_F(RestructureTest, ABspBeadWithoutChildrenKeepsItsPlane)
{
    t.root = t.Bsp("BSP");
    t.root->data.plane->b = 1.0f;
    EXPECT_EQ(BuildBsp(), 0);
    // Stops the test on a wrong type, since data.plane is only meaningful on a BSP bead.
    ASSERT_EQ(t.root->type, uint32_t(BeadBsp));
    EXPECT_EQ(t.root->data.plane->b, 1.0f);
}

TEST_F(RestructureTest, EmptyGroupsAndObjectsGo)
{
    struct Case {
        const char* what;
        std::function<Bead*(BeadTrees&)> tree;
        const char* shape;
    } cases[] = {
        {"an empty group inside a group: the outer one stays without children",
         [](BeadTrees& t) { return t.Bead("G1", BeadGroup, t.Bead("G2", BeadGroup)); }, "G1:1"},
        {"tested before its children: a group emptied in the same pass stays",
         [](BeadTrees& t) { return t.Bead("G1", BeadGroup, t.Bead("G2", BeadGroup, t.Bead("G3", BeadObject))); },
         "G1:1[G2:1]"},
        {"a root list that begins with an empty object",
         [](BeadTrees& t) { return t.List({t.Bead("O", BeadObject), t.Bead("O2", BeadObject), t.Polygon("P", {})}); },
         "P:4"},
        {"beads of other kinds without children stay",
         [](BeadTrees& t) {
             // D loses its only child E and still stays, because being empty counts only for
             // groups and objects.
             return t.List({t.Bead("N", BeadNone), t.Indexed("L", BeadSlot, 0), t.Bead("G", BeadGroup),
                            t.Indexed("D", BeadDof, 1, t.Bead("E", BeadObject))});
         },
         "N:0 L:13 D:8"},
        {"only the empty ones among siblings and in child lists",
         [](BeadTrees& t) {
             // Covers each place in a list: E1 is first, so A's child link must move on to P; E2
             // is last; E3 stands between two beads that stay.
             return t.List({t.Bead("A", BeadGroup, t.List({t.Bead("E1", BeadGroup), t.Polygon("P", {}),
                                                           t.Bead("E2", BeadObject)})),
                            t.Bead("E3", BeadGroup), t.Bead("B", BeadObject, t.Polygon("Q", {}))});
         },
         "A:1[P:4] B:2[Q:4]"},
    };
    for (const Case& c : cases) {
        t.Reset();
        t.root = c.tree(t);
        // Passed by address because the first root bead can go: with O, O2 and P, the root has to
        // end at P after two removals in a row.
        RemoveEmptyGroups(&t.root);
        EXPECT_EQ(t.Text(t.root), c.shape) << c.what;
    }
}

class ObjectSlotTest : public RestructureTest {
protected:
    void SetUp() override
    {
        header.headerSize = kObjectDataSize;
        object.header = &header;
        // One record per slot index, matching the slotCount of 3 set below. A successful build
        // takes them over and nulls these pointers.
        for (int i = 0; i < 3; i++)
            SlotPointerTable[i] = NewRecord<ObjectSlot>();
        header.slotCount = 3;
    }
    // Frees the table that the build left in header. Freeing null does nothing, so tests that end
    // without a table need no special case.
    void TearDown() override { std::free(header.slotTable); }

    // The root travels through header.beadRoot and is read back afterwards, so t.root is current
    // even if the pass changed it.
    void Build()
    {
        header.beadRoot = t.root;
        output = CaptureOutput([&] { object.BuildObjectSlots(); });
        t.root = header.beadRoot;
    }

    // The slot position is expected at the first corner: Triangle("T", 1, 2, 3) gives (1, 2, 3),
    // not the triangle's centre.
    Bead* Triangle(const std::string& name, float x, float y, float z)
    {
        return t.Polygon(name, {t.Vertex(x, y, z), t.Vertex(x + 1, y, z), t.Vertex(x, y + 1, z)});
    }

    static bool IsZero(const ObjectSlot& slot)
    {
        // Compared byte by byte, so a float of -0.0f would not count as zero.
        ObjectSlot zero{};
        return std::memcmp(&slot, &zero, sizeof slot) == 0;
    }

    ObjectData header{};
};

TEST_F(ObjectSlotTest, SlotWithMatrixTakesPositionAndMatrix)
{
    Bead* matrix = t.Bead("M", BeadMatrix);
    matrix->data.matrix = NewRecord<MatrixRecord>();
    // Nine different values, 1 to 9, so that a transposed or shifted copy shows up.
    for (int i = 0; i < 9; i++)
        matrix->data.matrix->m[i] = float(i + 1);
    Bead* marker = Triangle("T", 1, 2, 3);
    Bead* other = Triangle("U", 7, 8, 9);
    // M directly follows SLOT2 and belongs to it alone; standing before SLOT3 does not count.
    // Index 0 is left unused on purpose.
    t.root = t.Bead("G", BeadGroup, t.List({t.Indexed("SLOT2", BeadSlot, 1, marker), matrix,
                                            t.Indexed("SLOT3", BeadSlot, 2, other)}));
    Build();
    EXPECT_EQ(output, "");
    EXPECT_EQ(t.Text(t.root), "G:1[SLOT2:13 M:14 SLOT3:13]");
    // Stops here on a null table, which the next lines would dereference.
    ASSERT_NE(header.slotTable, nullptr);
    EXPECT_EQ(header.flags, uint32_t(ObjectHasSlotTable));
    const ObjectSlot& slot = header.slotTable[1];
    EXPECT_EQ(slot.position[0], 1.0f);
    EXPECT_EQ(slot.position[1], 2.0f);
    EXPECT_EQ(slot.position[2], 3.0f);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(slot.matrix[i], float(i + 1));
    // Without a matrix bead after it: the identity.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(header.slotTable[2].position[0], 7.0f);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(header.slotTable[2].matrix[i], identity[i]);
    // The index that no slot bead used keeps all zero.
    EXPECT_TRUE(IsZero(header.slotTable[0]));
    // The markers left the polygon table; the records were handed over.
    EXPECT_EQ(PolygonTable[0].inUse, 0);
    EXPECT_EQ(PolygonTable[1].inUse, 0);
    // Entries are only marked as not in use; the count stays at 2, so the table is not compacted.
    EXPECT_EQ(t.tables.polygonCount, 2);
    for (ObjectSlot* record : SlotPointerTable)
        EXPECT_EQ(record, nullptr);
}

// A marker that is not one plain polygon: its message, a zero slot, and the
// later siblings of that slot bead are left out while the rest of the tree
// is walked.
TEST_F(ObjectSlotTest, RefusedMarkers)
{
    struct Case {
        const char* what;
        std::function<Bead*(BeadTrees&)> marker;
        const char* message;
    } cases[] = {
        {"no child", [](BeadTrees&) { return nullptr; }, "ObjectSlot must have polygon child!\n"},
        {"a child with children",
         [](BeadTrees& t) { return t.Polygon("T", {0}, t.Bead("C", BeadGroup, t.Polygon("X", {0}))); },
         "ObjectSlot child can not have child!\n"},
        {"two-sided: the polygon and its reversed copy",
         [](BeadTrees& t) { return BeadTrees::List({t.Polygon("T", {0}), t.Polygon("T2", {0})}); },
         "ObjectSlot can only have one child!\n"},
        {"not a polygon", [](BeadTrees& t) { return t.Bead("C", BeadGroup); },
         "ObjectSlot child must be polygon type!\n"},
        {"a polygon with subfaces",
         [](BeadTrees& t) {
             Bead* b = t.Polygon("T", {0});
             // Subfaces hang on the polygon record, not on the bead's child link, so the check for
             // children does not find them.
             b->data.polygon->subface = t.Polygon("S", {0});
             return b;
         },
         "ObjectSlot child can not have subface!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.Reset();
        // The previous case's build consumed the slot records and left a table behind, so both are
        // renewed for each case.
        std::free(header.slotTable);
        header.slotTable = nullptr;
        for (int i = 0; i < 3; i++)
            SlotPointerTable[i] = NewRecord<ObjectSlot>();
        // Becomes vertex 0, which every {0} polygon in the case refers to, so it is added after
        // the reset and before the marker is built.
        t.Vertex(4, 5, 6);
        Bead* marker = c.marker(t);
        Bead* bad = t.Indexed("SLOT1", BeadSlot, 0, marker);
        Bead* skipped = t.Indexed("SLOT2", BeadSlot, 1, t.Polygon("K", {0}));
        Bead* walked = t.Indexed("SLOT3", BeadSlot, 2, t.Polygon("W", {0}));
        // bad and skipped share G's child list, so refusing bad also leaves skipped untouched,
        // with K still attached. walked sits in the root list and is filled normally from vertex
        // (4, 5, 6).
        t.root = t.List({t.Bead("G", BeadGroup, t.List({bad, skipped})), walked});
        Build();
        EXPECT_EQ(output, c.message);
        EXPECT_TRUE(IsZero(header.slotTable[0]));
        EXPECT_TRUE(IsZero(header.slotTable[1]));
        EXPECT_EQ(header.slotTable[2].position[0], 4.0f);
        EXPECT_EQ(header.slotTable[2].matrix[0], 1.0f);
        // A refused marker stays attached; in the case without a child this compares null with
        // null.
        EXPECT_EQ(bad->child, marker);
        EXPECT_NE(skipped->child, nullptr);
        EXPECT_EQ(walked->child, nullptr);
    }
}

// Two slot beads with one number fill one record: the one the walk visits
// last wins, and the walk takes a list's beads before their child lists.
TEST_F(ObjectSlotTest, TheSlotBeadVisitedLastWins)
{
    Bead* inner = t.Indexed("SLOT1a", BeadSlot, 0, Triangle("A", 1, 0, 0));
    Bead* outer = t.Indexed("SLOT1b", BeadSlot, 0, Triangle("B", 2, 0, 0));
    // The root list comes first, so outer writes x = 2; then G's child list is walked and inner
    // overwrites it with x = 1. Both lose their markers, which shows that outer was processed too.
    t.root = t.List({t.Bead("G", BeadGroup, inner), outer});
    Build();
    EXPECT_EQ(header.slotTable[0].position[0], 1.0f);
    EXPECT_EQ(inner->child, nullptr);
    EXPECT_EQ(outer->child, nullptr);
}

TEST_F(ObjectSlotTest, NoSlotsNoTable)
{
    header.slotCount = 0;
    // SetUp made three records for a count of 3; with the count now 0 they are dropped before the
    // tree is built.
    FreeBeadReaderRecords();
    t.root = t.Indexed("SLOT1", BeadSlot, 0, Triangle("A", 1, 0, 0));
    Build();
    EXPECT_EQ(header.slotTable, nullptr);
    EXPECT_EQ(header.flags, 0u);
    // With no table to fill, the slot bead keeps its marker polygon.
    EXPECT_NE(t.root->child, nullptr);
}

} // namespace

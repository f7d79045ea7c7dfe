// DOF, switch and slot beads named by their numbers, their limits and
// messages, the DOF local frame, and the matrix, sphere, box and BSP beads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bead_fixture.h"
#include "qim/bead_reader.h"
#include "qim/dof_records.h"

namespace {

// Beads in sections B0, B1, ... listed in this order in TOP, each with the
// record given.
BeadRead Beads(const std::vector<std::string>& records)
{
    // HeaderBead points the reader at the vertex list V and the bead list TOP. No record here uses
    // more than the one vertex at the origin, so it is enough for all of them.
    std::vector<std::string> sections = {"HeaderBead Vert V Bead TOP ZZZZ", Vertices("V", {"Coor 0 0 0"})};
    std::string top = "TOP";
    // The position in records becomes the section name, and "Chil 0" gives the bead no children.
    // Two records make "TOP Bead B0 Chil 0 Bead B1 Chil 0 ZZZZ", so the tree text can be compared
    // in the order the records were given.
    for (size_t i = 0; i < records.size(); i++) {
        std::string name = "B" + std::to_string(i);
        top += " Bead " + name + " Chil 0";
        sections.push_back(name + " " + records[i]);
    }
    sections.push_back(top + " ZZZZ");
    // Nothing here calls Read(). A test must do so before it looks at root, out, header() or the
    // pointer tables.
    return BeadRead(sections);
}

// These texts are compared with the whole output of a read, so punctuation and the final newline
// count, and a second message would fail the test.
const char* WrongDofName = "Wrong DOF name! (Must be DOFn where n is number from 1 to max)\n";
const char* WrongDofIndex = "Wrong DOF index! (Index must be a number from 1 to max)\n";
const char* TooManyDofs = "Total DOF beads exceed the maximum allowed\n";
const char* WrongSwitchName = "Wrong Switch name! (Must be SWn where n is number from 1 to max)\n";
const char* WrongSwitchIndex = "Wrong Switch index! (Index must be a number from 1 to max)\n";
const char* TooManySwitches = "Total switch exceed maximum allowed!\n";
const char* WrongSlotIndex = "Wrong Slot index! (Index must be a number from 1 to max)\n";
const char* TooManySlots = "Total Slot beads exceed the maximum allowed\n";

// One bead by its name: the tree it gives (D index, S index, L index, empty
// when refused), its message, and the header count it sets.
TEST(DofSwitchSlotTest, NamesAndLimits)
{
    struct Case {
        const char* record;
        const char* tree;
        const char* out;
        int32_t count;   // dofCount, switchCount or slotCount
    } cases[] = {
        {"Name DOF1 x Degr ZZZZ", "D1", "", 1},
        {"Name D1 x Degr ZZZZ", "D1", "", 1},
        {"Name dof1 x Degr ZZZZ", "D1", "", 1},
        {"Name DOF100 x Degr ZZZZ", "D100", "", 100},
        {"Name Dof12abc x Degr ZZZZ", "D12", "", 12},
        {"Name DOF101 x Degr ZZZZ", "", TooManyDofs, 0},
        {"Name DOF99999999999 x Degr ZZZZ", "", TooManyDofs, 0},
        {"Name DOF0 x Degr ZZZZ", "", WrongDofIndex, 0},
        {"Name DOF-3 x Degr ZZZZ", "", WrongDofIndex, 0},
        {"Name DOF x Degr ZZZZ", "", WrongDofIndex, 0},
        {"Name DOFX x Degr ZZZZ", "", WrongDofIndex, 0},
        {"Name Door x Degr ZZZZ", "", WrongDofIndex, 0},
        {"Name Hinge x Degr ZZZZ", "", WrongDofName, 0},
        {"Name SW5 x Swit a b c 1", "S4", "", 5},
        {"Name sw5 x Swit a b c 1", "S4", "", 5},
        {"Name SW10512 x Swit a b c 1", "S4", "", 5},
        {"Name SW20099 x Swit a b c 1", "S99", "", 100},
        {"Name SW100 x Swit a b c 1", "S99", "", 100},
        {"Name SW20100 x Swit a b c 1", "", TooManySwitches, 0},
        {"Name SW101 x Swit a b c 1", "", TooManySwitches, 0},
        {"Name SW10042 x Swit a b c 1", "", WrongSwitchIndex, 0},
        {"Name SW0 x Swit a b c 1", "", WrongSwitchIndex, 0},
        {"Name SWA x Swit a b c 1", "", WrongSwitchIndex, 0},
        {"Name SW x Swit a b c 1", "", WrongSwitchIndex, 0},
        {"Name Lever x Swit a b c 1", "", WrongSwitchName, 0},
        {"Name SLOT3 x Obje", "L2", "", 3},
        {"Name slot100 x Object", "L99", "", 100},
        {"Name SLOT101 x Obje", "", TooManySlots, 0},
        {"Name SLOT0 x Obje", "", WrongSlotIndex, 0},
        {"Name SLOT x Obje", "", WrongSlotIndex, 0},
        {"Name SLOTS x Obje", "", WrongSlotIndex, 0},
        {"Name SLO x Obje", "O", "", 0},
    };
    // A DOF keeps its number as index, while switches and slots are stored one lower: DOF12 gives
    // D12, SW5 gives S4 and SLOT3 gives L2. The longer switch names follow two other patterns. In
    // SW10512 the 5 after "10" is the number and the 12 has no effect, so SW10042 has number 0 and
    // is refused. In SW20099 the 99 is already the index, so the count is 100 and SW20100 is one
    // too many.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        BeadRead b = Beads({c.record});
        b.Read();
        EXPECT_EQ(TreeText(b.root), c.tree);
        EXPECT_EQ(b.out, c.out);
        // A refused name costs only that bead. It prints its message but does not raise the error
        // flag.
        EXPECT_EQ(BeadErrorFlag, 0);
        const ObjectData& h = b.header();
        // One sum serves all three kinds because a case holds a single bead, which can raise only
        // its own count. "SLO" is not taken as a slot, gives a plain O bead and leaves the sum at
        // 0.
        EXPECT_EQ(h.dofCount + h.switchCount + h.slotCount, c.count);
    }
}

TEST(DofSwitchSlotTest, DofNumbersFillTheirEntries)
{
    // The larger number comes first, so a count taken from the last bead (2) or from the number of
    // beads (2) would differ from the highest number, 7.
    BeadRead b = Beads({"Name DOF7 x Degr ZZZZ", "Name DOF2 x Degr ZZZZ"});
    b.Read();
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(b.header().dofCount, 7);
    // The table is indexed by the DOF number itself, so the loop includes MaxDofIndex, and entry 0
    // must be null after a read. An entry left over from an earlier read would fail here too.
    for (int32_t k = 0; k <= MaxDofIndex; k++) {
        SCOPED_TRACE(k);
        if (k == 2 || k == 7) {
            ASSERT_NE(DofPointerTable[k], nullptr);
            EXPECT_EQ(DofPointerTable[k]->index, k);
        } else {
            EXPECT_EQ(DofPointerTable[k], nullptr);
        }
    }
}

// A second DOF bead with a number already used would make the DOF tree
// loop: it is refused when it is read, and its list ends there.
TEST(DofSwitchSlotTest, DofNumberUsedTwiceIsRefused)
{
    // SW1 stands before the duplicate and SW2 after it. S0 in the tree with no S1 shows that the
    // list was cut at the duplicate, not just that one bead was dropped.
    BeadRead b = Beads({"Name DOF3 x Degr Origin 1 2 3 ZZZZ", "Name SW1 x Swit a b c 1", "Name D3 x Degr ZZZZ",
                        "Name SW2 x Swit a b c 1"});
    b.Read();
    EXPECT_EQ(TreeText(b.root), "D3 S0");
    EXPECT_EQ(b.out, "DOF index 3 is used by two DOF beads! (Each DOF must have its own number)\n");
    EXPECT_EQ(BeadErrorFlag, 0);
    // The first bead's record stays in the table. The refused one has no Origin, so replacing the
    // record would give 0 here.
    EXPECT_EQ(DofPointerTable[3]->origin[0], 1.0f);
    EXPECT_EQ(b.header().switchCount, 1);
}

// The frame holds three rows: the z axis, the x axis and the y axis, each with its components in
// the order z, x, y. In the quarter turn below, the x axis is (1,3,3) - (1,2,3) = (0,1,0), stored
// as 0 0 1 in entries 3 to 5. The y axis (-1,0,0) is stored as 0 -1 0 in entries 6 to 8.
struct FrameCase {
    const char* keywords;
    float frame[9];
    uint32_t flags;
};

TEST(DofSwitchSlotTest, LocalFrame)
{
    const FrameCase cases[] = {
        {"Origin 1 2 3 PointXAxis 2 2 3 PointXYPlane 1 3 3", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
        // A quarter turn about z.
        {"Origin 1 2 3 PointXAxis 1 3 3 PointXYPlane 0 2 3", {1, 0, 0, 0, 0, 1, 0, -1, 0}, DofFrameNotIdentity},
        // Lengths that are not 1: the axes are made unit.
        {"Origin 0 0 0 PointXAxis 5 0 0 PointXYPlane 3 7 0", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
        // Neither point: a and b are both unit(-O), so c and e are zero.
        {"Origin 0 3 4", {0, 0, 0, -0.8f, 0, -0.6f, 0, 0, 0}, DofFrameNotIdentity},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0}, DofFrameNotIdentity},
        // A keyword given twice keeps its last values; the dropped keywords
        // take their values with them; unknown tokens are skipped alone.
        {"PointXAxis 9 9 9 Yaw 1 2 3 4 Pitch 1 2 3 4 Roll 1 2 3 4 Scale 1 2 3 4 XTranslation 1 2 3 4 "
         "YTranslation 1 2 3 4 ZTranslation 1 2 3 4 XAxis 1 2 3 YAxis 1 2 3 ZAxis 1 2 3 AxisRotation 1 2 3 "
         "origin 7 PointXAxis 1 0 0 PointXYPlane 0 1 0",
         {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
    };
    // With no points given, both count as 0 0 0. Origin 0 3 4 then gives the unit vector (0, -0.6,
    // -0.8), stored as -0.8 0 -0.6. In the last case the lower-case "origin" is an unknown token,
    // although a name may be written dof1, so the axes are still measured from 0 0 0.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.keywords);
        BeadRead b = Beads({std::string("Name DOF1 x Degr ") + c.keywords + " ZZZZ"});
        b.Read();
        EXPECT_EQ(b.out, "");
        const DofRecord* record = DofPointerTable[1];
        ASSERT_NE(record, nullptr);
        // The comparison is exact, but a component that comes out as -0 still equals 0.
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(record->frame[i], c.frame[i]) << i;
        EXPECT_EQ(record->flags, c.flags);
        EXPECT_EQ(record->index, 1);
        // Both matrices are identity whatever the frame is, even when the frame is all zero.
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(record->matrixA[i], identity[i]);
            EXPECT_EQ(record->matrixB[i], identity[i]);
        }
    }
    // The frame depends only on differences from the origin, so the cases above can't show that
    // the origin itself is stored.
    BeadRead b = Beads({"Name DOF1 x Degr Origin 1 2 3 ZZZZ"});
    b.Read();
    EXPECT_EQ(DofPointerTable[1]->origin[0], 1.0f);
    EXPECT_EQ(DofPointerTable[1]->origin[1], 2.0f);
    EXPECT_EQ(DofPointerTable[1]->origin[2], 3.0f);
}

// Components are rounded to float32 at each step: an axis of length 3 gives
// the float32 of 1/3 times 1, not a wider value.
TEST(DofSwitchSlotTest, FrameComponentsAreFloat32AtEachStep)
{
    // The direction (1,1,1) makes the three components equal, so one expected value serves entries
    // 3 to 5, the x axis row.
    BeadRead b = Beads({"Name DOF1 x Degr PointXAxis 1 1 1 PointXYPlane 0 1 0 ZZZZ"});
    b.Read();
    const DofRecord* record = DofPointerTable[1];
    ASSERT_NE(record, nullptr);
    float length = float(std::sqrt(3.0));
    // The order of rounding matters: the length is already a float, the reciprocal is taken in
    // double, and only the product is rounded back. Another order may differ in the last bit and
    // fail the exact comparison.
    float a = float(1.0 * (1.0 / length));
    EXPECT_EQ(record->frame[3], a);
    EXPECT_EQ(record->frame[4], a);
    EXPECT_EQ(record->frame[5], a);
    EXPECT_EQ(record->flags, DofFrameNotIdentity);
}

// Unlike a DOF number, a switch number may be used again: each bead stays in the tree, and the
// last value read is the one kept.
TEST(DofSwitchSlotTest, SwitchValues)
{
    // SW10105 has number 1, so it shares entry 0 with SW1 and its 5 replaces 0x10. The second SW3
    // replaces 7 in the same way. Five beads thus leave three entries and a switchCount of 3.
    BeadRead b = Beads({"Name SW1 x Swit a b c 0x10", "Name SW2 x Swit a b c 12", "Name SW3 x Swit a b c 7",
                        "Name SW3 x Swit a b c 0xFFFFFFFF", "Name SW10105 x Swit a b c 5"});
    b.Read();
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(TreeText(b.root), "S0 S1 S2 S2 S0");
    EXPECT_EQ(SwitchValueTable[0], 5u);
    EXPECT_EQ(SwitchValueTable[1], 12u);
    EXPECT_EQ(SwitchValueTable[2], 0xFFFFFFFFu);
    EXPECT_EQ(b.header().switchCount, 3);
}

TEST(DofSwitchSlotTest, SlotBeadsAndTheirChildren)
{
    // S is listed twice, once with the child list M and once with none, and each listing gives its
    // own L2 bead. NONE names no section: that prints a message, but T stays in the tree without
    // children.
    BeadRead b({"HeaderBead Vert V Bead TOP ZZZZ", Vertices("V", {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0"}),
                "TOP Bead S Chil M Bead S Chil 0 Bead T Chil NONE ZZZZ", "S Name SLOT3 x Obje", "T Name SLOT1 x Obje",
                "M Bead P Chil 0 ZZZZ", "P Name marker x Poly x 3 0 1 2 ZZZZ"});
    b.Read();
    EXPECT_EQ(TreeText(b.root), "L2[P0] L2 L0");
    EXPECT_EQ(b.out, "Unexpected end of file! Can not find 'NONE'!\n");
    EXPECT_EQ(BeadErrorFlag, 0);
    EXPECT_EQ(b.header().slotCount, 3);
    EXPECT_NE(SlotPointerTable[0], nullptr);
    EXPECT_EQ(SlotPointerTable[1], nullptr);
    ASSERT_NE(SlotPointerTable[2], nullptr);
    EXPECT_EQ(SlotPointerTable[2]->position[0], 0.0f);
    // A slot's matrix starts as zeros, unlike the matrices of a DOF record, which start as
    // identity.
    EXPECT_EQ(SlotPointerTable[2]->matrix[0], 0.0f);
}

// The first box or sphere sets the object's box and radius; later ones leave
// them.
TEST(DofSwitchSlotTest, FirstBoxOrSphereSetsTheBounds)
{
    struct Case {
        std::vector<std::string> records;
        float min[3], max[3], radius;
    } cases[] = {
        {{"Name s x Sphe x 2", "Name b x Box x -9 -9 -9 x 9 9 9"}, {-2, -2, -2}, {2, 2, 2}, 2},
        {{"Name b x Box x -4 0 1 x 1 2 3", "Name s x Sphe x 20"}, {-4, 0, 1}, {1, 2, 3}, std::sqrt(29.0f)},
        {{"Name b x Box x -4 0 1 x 1 2 3", "Name b x Box x 0 0 0 x 5 5 5"}, {-4, 0, 1}, {1, 2, 3}, std::sqrt(29.0f)},
        // A radius of 0 leaves the bounds free for the next bead.
        {{"Name s x Sphe x 0", "Name s x Sphe x -0", "Name s x Sphere x 3"}, {-3, -3, -3}, {3, 3, 3}, 3},
    };
    // A box's radius is the distance from the origin to its farthest corner. For -4 0 1 to 1 2 3
    // the largest magnitudes are 4, 2 and 3, so it is the root of 16 + 4 + 9 = 29. A sphere's box
    // is its radius both ways on each axis.
    for (const Case& c : cases) {
        // The second and third cases begin with the same record, so this label alone does not tell
        // them apart.
        SCOPED_TRACE(c.records[0]);
        BeadRead b = Beads(c.records);
        b.Read();
        EXPECT_EQ(b.out, "");
        const ObjectData& h = b.header();
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_EQ(h.boxMin[axis], c.min[axis]);
            EXPECT_EQ(h.boxMax[axis], c.max[axis]);
        }
        EXPECT_FLOAT_EQ(h.radius, c.radius);
    }
    // The token between the two corners is "y" here and "x" above, and the corners are read the
    // same way.
    BeadRead b = Beads({"Name b x Box x -4 0 1 y 1 2 3", "Name s x Sphe x 2.5"});
    b.Read();
    // The bead types must be confirmed before data.box and next->data.sphere are followed, so a
    // mismatch ends the test here.
    ASSERT_EQ(TreeText(b.root), "X R");
    const BoxRecord* box = b.root->data.box;
    EXPECT_EQ(box->min[0], -4.0f);
    EXPECT_EQ(box->min[2], 1.0f);
    EXPECT_EQ(box->max[0], 1.0f);
    EXPECT_EQ(box->max[2], 3.0f);
    EXPECT_EQ(b.root->next->data.sphere->radius, 2.5f);
}

TEST(DofSwitchSlotTest, MatrixKeepsTheUpperLeftThreeByThree)
{
    // The sixteen values are four rows of four. The fourth of each row (4, 8, 12) and the whole
    // last row are dropped, which leaves 1 2 3, 5 6 7 and 9 10 11.
    BeadRead b = Beads({"Name m x Matr x 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "Name m x Matr x 1 2 3"});
    b.Read();
    ASSERT_EQ(TreeText(b.root), "M M");
    const float expect[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(b.root->data.matrix->m[i], expect[i]) << i;
    // Values the section does not hold stay 0.
    const float partial[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(b.root->next->data.matrix->m[i], partial[i]) << i;
}

TEST(DofSwitchSlotTest, BspPlane)
{
    // The four values all differ, so a swapped pair would show, and each is exact in binary, so
    // plain equality holds.
    BeadRead b = Beads({"Name b x BSP x 0.5 -1 2 4"});
    b.Read();
    ASSERT_EQ(TreeText(b.root), "B");
    const BspPlane* plane = b.root->data.plane;
    EXPECT_EQ(plane->a, 0.5f);
    EXPECT_EQ(plane->b, -1.0f);
    EXPECT_EQ(plane->c, 2.0f);
    EXPECT_EQ(plane->d, 4.0f);
}

} // namespace

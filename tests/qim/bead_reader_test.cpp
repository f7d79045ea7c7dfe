// The bead tree reader: list shapes, includes, child names, type keywords,
// missing sections by bead kind, failing entries, truncated files and the
// guards against trees that would never end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bead_fixture.h"
#include "qim/bead_reader.h"
#include "qim/qim_text.h"

namespace {

const std::string Header = "HeaderBead Vert V Bead TOP ZZZZ";
const std::string ThreeVertices = Vertices("V", {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0"});

// Switch beads SW1 to SW9 in sections A to I serve as labelled beads (S0 to
// S8 in the tree text).
std::vector<std::string> Labelled(std::vector<std::string> sections)
{
    const char* names = "ABCDEFGHI";
    for (int i = 0; i < 9; i++)
        sections.push_back(std::string(1, names[i]) + " Name SW" + std::to_string(i + 1) + " x Swit a b c 0");
    sections.push_back(Header);
    sections.push_back(ThreeVertices);
    return sections;
}

struct ShapeCase {
    const char* what;
    std::vector<std::string> sections;   // TOP and any further sections
    const char* tree;
    const char* out;                     // the whole output
    int32_t error;                       // BeadErrorFlag
};

TEST(BeadReaderTest, ListShapes)
{
    const ShapeCase cases[] = {
        {"child 0, then a child list; ZZZZ ends the list",
         {"TOP Bead A Chil 0 Bead B Chil L ZZZZ", "L Bead C Chil 0 ZZZZ"}, "S0 S1[S2]", "", 0},
        {"any token that is not Bead ends the list, and is consumed",
         {"TOP Bead A Chil 0 Zebra Bead B Chil 0 ZZZZ"}, "S0", "", 0},
        {"an entry without Chil takes the next Bead as its child keyword",
         {"TOP Bead A Bead B Chil 0 ZZZZ"}, "S0", "", 0},
        {"a stray token in place of Chil is consumed", {"TOP Bead A X Bead B Chil 0 ZZZZ"}, "S0 S1", "", 0},
        {"a child name beginning with 0 means no child",
         {"TOP Bead A Chil 0abc Bead B Chil 00 ZZZZ", "0abc Bead C Chil 0 ZZZZ"}, "S0 S1", "", 0},
        {"Bead and Chil on their first four characters", {"TOP Beads A Children L ZZZZ", "L Bead B Chil 0 ZZZZ"},
         "S0[S1]", "", 0},
        {"an include: its list is the rest of the chain; C and D are never read",
         {"TOP Bead INC Chil C Bead D Chil 0 ZZZZ", "INC Bead A Chil 0 Bead B Chil 0 ZZZZ"}, "N S0 S1", "", 0},
        {"an include inside a child list", {"TOP Bead A Chil L Bead B Chil 0 ZZZZ", "L Bead INC ZZZZ",
                                            "INC Bead C Chil 0 ZZZZ"},
         "S0[N S2] S1", "", 0},
        {"a section without Name: a type-0 bead with children and siblings",
         {"TOP Bead E Chil L Bead A Chil 0 ZZZZ", "E Something else", "L Bead B Chil 0 ZZZZ"}, "N[S1] S0", "", 0},
        {"an unknown type keyword: a type-0 bead", {"TOP Bead E Chil L ZZZZ", "E Name e x Wheel 1 2 3", "L Bead B Chil 0 ZZZZ"},
         "N[S1]", "", 0},
        {"a missing bead section fails the read",
         {"TOP Bead A Chil 0 Bead Q Chil 0 Bead B Chil 0 ZZZZ"}, "S0", "Unexpected end of file! Can not find 'Q'!\n", 1},
        {"the first entry failing gives no list", {"TOP Bead Q Chil 0 ZZZZ"}, "",
         "Unexpected end of file! Can not find 'Q'!\n", 1},
        {"an empty list", {"TOP ZZZZ"}, "", "", 0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        BeadRead b(Labelled(c.sections));
        b.Read();
        EXPECT_EQ(TreeText(b.root), c.tree);
        EXPECT_EQ(b.out, c.out);
        EXPECT_EQ(BeadErrorFlag, c.error);
        EXPECT_EQ(QimTextError, 0);
    }
}

// Type keywords count on their first four characters; Box and BSP only as
// the exact three letters.
TEST(BeadReaderTest, TypeKeywords)
{
    struct Case {
        const char* record;
        const char* tree;
    } cases[] = {
        {"Name p x Polygon x 3 0 1 2 ZZZZ", "P0"}, {"Name p x Poly x 3 1 2 0 ZZZZ", "P1"},
        {"Name g x Group", "G"},                   {"Name g x Grou", "G"},
        {"Name o x Objects", "O"},                 {"Name s x Sphere x 1", "R"},
        {"Name b x Box x 0 0 0 x 1 1 1", "X"},     {"Name b x Boxes x 0 0 0 x 1 1 1", "N"},
        {"Name b x BSP x 0 0 1 0", "B"},           {"Name b x BSPs x 0 0 1 0", "N"},
        {"Name m x Matrix x 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "M"},
        {"Name i x Info x 0 ZZZZ", "N"},           {"Name DOF2 x Degrees ZZZZ", "D2"},
        {"Name SW3 x Switch a b c 1", "S2"},       {"Name slot4 x Object", "L3"},
        {"Name g x grou", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        BeadRead b({Header, ThreeVertices, "TOP Bead A Chil 0 ZZZZ", std::string("A ") + c.record});
        b.Read();
        EXPECT_EQ(TreeText(b.root), c.tree);
        EXPECT_EQ(b.out, "");
        EXPECT_EQ(BeadErrorFlag, 0);
    }
}

// A missing child section is allowed for object and group beads (slot beads
// included), and fails the read for every other kind.
TEST(BeadReaderTest, MissingChildSectionsByBeadKind)
{
    struct Case {
        const char* record;
        const char* tree;   // "S0" alone: the read failed at the bead
    } cases[] = {
        {"Name g x Grou", "S0 G S1"},
        {"Name o x Obje", "S0 O S1"},
        {"Name SLOT1 x Obje", "S0 L0 S1"},
        {"Name p x Poly x 3 0 1 2 ZZZZ", "S0"},
        {"Name i x Info x 0 ZZZZ", "S0"},
        {"Name DOF1 x Degr ZZZZ", "S0"},
        {"Name SW1 x Swit a b c 0", "S0"},
        {"Name m x Matr x 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "S0"},
        {"Name b x Box x 0 0 0 x 1 1 1", "S0"},
        {"Name s x Sphe x 1", "S0"},
        {"Name b x BSP x 0 0 1 0", "S0"},
        {"Name u x Unknown", "S0"},
        {"No record here", "S0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        BeadRead b(Labelled({"TOP Bead A Chil 0 Bead E Chil MISSING Bead B Chil 0 ZZZZ", std::string("E ") + c.record}));
        b.Read();
        bool allowed = std::string(c.tree) != "S0";
        EXPECT_EQ(TreeText(b.root), c.tree);
        EXPECT_EQ(b.out, "Unexpected end of file! Can not find 'MISSING'!\n");
        EXPECT_EQ(BeadErrorFlag, allowed ? 0 : BeadErrorSectionMissing);
    }
}

// A bead whose type reader fails drops itself and the rest of its own list;
// the enclosing lists and the rest of the object are read.
TEST(BeadReaderTest, FailingBeadCutsOnlyItsOwnList)
{
    BeadRead b(Labelled({"TOP Bead G Chil L Bead B Chil 0 ZZZZ", "G Name g x Grou",
                         "L Bead A Chil 0 Bead BAD Chil 0 Bead C Chil 0 ZZZZ", "BAD Name DOF0 x Degr ZZZZ"}));
    b.Read();
    EXPECT_EQ(TreeText(b.root), "G[S0] S1");
    EXPECT_EQ(b.out, "Wrong DOF index! (Index must be a number from 1 to max)\n");
    EXPECT_EQ(BeadErrorFlag, 0);
    EXPECT_EQ(b.header().dofCount, 0);
}

// A polygon with a child section that is missing fails the read, but it and
// its two-sided copy stay named by the polygon table: they are dropped, not
// freed (the sanitizer build checks both that and the freeing afterwards).
TEST(BeadReaderTest, PolygonEntryWithMissingChildIsKeptForThePolygonTable)
{
    BeadRead b({Header, ThreeVertices, "TOP Bead P Chil MISSING ZZZZ", "P Name p x Poly x 3 0 1 2 TwoS ZZZZ"});
    b.Read();
    EXPECT_EQ(b.root, nullptr);
    EXPECT_EQ(BeadErrorFlag, BeadErrorSectionMissing);
    ASSERT_EQ(b.object().polygonCount, 2);
    EXPECT_EQ(DroppedBeads, PolygonTable[0].bead);
    EXPECT_EQ(DroppedBeads->next, PolygonTable[1].bead);
    EXPECT_EQ(b.TablePolygon(1)->vertices[0], 2);
}

// The file ends where the reader expects a token: the text layer stops the
// read with its message.
TEST(BeadReaderTest, FileEndingInsideABeadListStopsTheRead)
{
    const char* tops[] = {"TOP Bead A", "TOP Bead A Chil", "TOP Bead A Chil 0 Bead", "TOP Bead A Chil L"};
    for (const char* top : tops) {
        SCOPED_TRACE(top);
        BeadRead b({"A Name SW1 x Swit a b c 0", "L Bead A Chil 0 ZZZZ", Header, ThreeVertices, top});
        b.Read();
        EXPECT_EQ(b.out, "Unexpected end of file inside a list!\n");
        EXPECT_EQ(QimTextError, QimEndInList);
        EXPECT_EQ(BeadErrorFlag, 0);
    }
}

// Beads of every kind in one tree, all freed again by FreeBeadTree (the
// sanitizer build checks it), subface lists included.
TEST(BeadReaderTest, TreeOfEveryKind)
{
    BeadRead b({Header, ThreeVertices, "TOP Bead G Chil L Bead P Chil 0 ZZZZ",
                "L Bead X Chil 0 Bead R Chil 0 Bead M Chil 0 Bead BSP Chil K Bead D Chil K Bead S Chil 0 "
                "Bead SLOT Chil K ZZZZ",
                "K Bead P Chil 0 ZZZZ", "G Name g x Grou", "P Name p x Poly x 3 0 1 2 Subf F TwoS ZZZZ",
                "F Bead Q Chil 0 ZZZZ", "Q Name q x Poly x 3 2 1 0 ZZZZ", "X Name x x Box x 0 0 0 x 1 1 1",
                "R Name r x Sphe x 2", "M Name m x Matr x 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
                "BSP Name b x BSP x 0 0 1 0", "D Name D3 x Degr Origin 1 2 3 ZZZZ", "S Name SW2 x Swit a b c 7",
                "SLOT Name SLOT1 x Obje"});
    b.Read();
    EXPECT_EQ(TreeText(b.root), "G[X R M B[P0 P2] D3[P0 P2] S1 L0[P0 P2]] P0 P2");
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(b.object().polygonCount, 4 * 3);
    EXPECT_EQ(TreeText(b.root->next->data.polygon->subface), "P2");
}

// A polygon's Subf list reads further bead records; the bead name comes back
// to the polygon, so the dynamic vertex records of the polygon's own name
// bind to its corners.
TEST(BeadReaderTest, BeadNameComesBackAfterASubfaceList)
{
    BeadRead b({"HeaderBead Vert V Bead TOP Dyna @dv.txt", Vertices("V", {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0", "Coor 1 1 0"}),
                "TOP Bead W Chil 0 ZZZZ", "W Name wall x Poly x 3 0 1 2 Subf F ZZZZ", "F Bead R Chil 0 ZZZZ",
                "R Name roof x Poly x 3 3 2 1 ZZZZ"});
    b.reader.Write("dv.txt", "0 wall 0 roof -1\n");
    b.Read();
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(b.object().dynamicRecords[0].vertexIndex, 0);
    EXPECT_EQ(b.object().dynamicRecords[1].vertexIndex, 3);
}

// --- guards against trees that never end --------------------------------------

std::vector<std::string> ChainOfChildSections(int depth)
{
    std::vector<std::string> sections = {Header, ThreeVertices, "G Name g x Grou"};
    for (int i = 0; i < depth; i++)
        sections.push_back((i == 0 ? std::string("TOP") : "S" + std::to_string(i)) + " Bead G Chil S" +
                           std::to_string(i + 1) + " ZZZZ");
    sections.push_back("S" + std::to_string(depth) + " Bead G Chil 0 ZZZZ");
    return sections;
}

int32_t Depth(const Bead* bead)
{
    int32_t depth = 0;
    for (; bead != nullptr; bead = bead->child)
        depth++;
    return depth;
}

const char* NestingMessage =
    "Bead lists nested more than 1000 levels deep! A bead list may include itself or name its own ancestor.\n";

TEST(BeadReaderTest, SelfIncludingListEndsWithAMessage)
{
    BeadRead b({Header, ThreeVertices, "TOP Bead TOP Chil 0 ZZZZ"});
    b.Read();
    EXPECT_EQ(b.out, NestingMessage);
    EXPECT_EQ(BeadErrorFlag, BeadErrorTreeRefused);
}

TEST(BeadReaderTest, ChildSectionNamingItsAncestorEndsWithAMessage)
{
    const char* lists[] = {"TOP Bead G Chil TOP ZZZZ", "TOP Bead G Chil L ZZZZ"};
    for (const char* top : lists) {
        SCOPED_TRACE(top);
        BeadRead b({Header, ThreeVertices, top, "G Name g x Grou", "L Bead H Chil TOP ZZZZ", "H Name h x Obje"});
        b.Read();
        EXPECT_EQ(b.out, NestingMessage);
        EXPECT_EQ(BeadErrorFlag, BeadErrorTreeRefused);
    }
}

TEST(BeadReaderTest, SubfaceListNamingItsOwnPolygonEndsWithAMessage)
{
    BeadRead b({Header, ThreeVertices, "TOP Bead P Chil 0 ZZZZ", "P Name p x Poly x 3 0 1 2 Subf TOP ZZZZ"});
    b.Read();
    EXPECT_EQ(b.out, NestingMessage);
    EXPECT_EQ(BeadErrorFlag, BeadErrorTreeRefused);
    EXPECT_EQ(b.root, nullptr);
}

// A tree refused while a group's child list is read: the group's polygons
// are in the polygon table, so the group is kept with the dropped beads
// until the read ends instead of being freed under the table (the sanitizer
// build checks every entry read).
TEST(BeadReaderTest, EntryRefusedAfterItsChildrenKeepsThemForThePolygonTable)
{
    BeadRead b({Header, ThreeVertices, "TOP Bead G Chil L ZZZZ", "G Name g x Grou",
                "L Bead P Chil 0 Bead P Chil 0 Bead Q Chil 0 ZZZZ", "P Name p x Poly x 3 0 1 2 TwoS ZZZZ",
                "Q Name q x Poly x 3 0 1 2 Subf F ZZZZ", "F Bead G Chil 0 ZZZZ"});
    b.Read();
    EXPECT_EQ(b.out, "Bead G in a subface list is not a polygon! (A subface list holds polygon beads only)\n");
    EXPECT_EQ(BeadErrorFlag, BeadErrorTreeRefused | BeadErrorNotPolygon);
    EXPECT_EQ(b.root, nullptr);
    ASSERT_EQ(b.object().polygonCount, 4);   // P twice with their two-sided copies
    for (int32_t i = 0; i < b.object().polygonCount; i++)
        EXPECT_EQ(PolygonTable[i].bead->data.polygon->cornerCount, 3);
}

TEST(BeadReaderTest, DeepChainOfChildSections)
{
    {
        BeadRead b(ChainOfChildSections(900));
        b.Read();
        EXPECT_EQ(b.out, "");
        EXPECT_EQ(BeadErrorFlag, 0);
        EXPECT_EQ(Depth(b.root), 901);
    }
    {
        BeadRead b(ChainOfChildSections(3000));
        b.Read();
        EXPECT_EQ(b.out, NestingMessage);
        EXPECT_EQ(BeadErrorFlag, BeadErrorTreeRefused);
    }
}

// Lists that each name the next one twice: 2^20 entries in a small file.
TEST(BeadReaderTest, TreeOfTooManyEntriesEndsWithAMessage)
{
    std::vector<std::string> sections = {Header, ThreeVertices, "G Name g x Grou"};
    for (int i = 0; i < 20; i++) {
        std::string next = "S" + std::to_string(i + 1);
        sections.push_back((i == 0 ? std::string("TOP") : "S" + std::to_string(i)) + " Bead G Chil " + next +
                           " Bead G Chil " + next + " ZZZZ");
    }
    sections.push_back("S20 Bead G Chil 0 ZZZZ");
    BeadRead b(sections);
    b.Read();
    EXPECT_EQ(b.out, "Bead tree too large to read! Its lists name their sections over and over.\n");
    EXPECT_EQ(BeadErrorFlag, BeadErrorTreeRefused);
}

// A long list is followed in a loop: no stack per sibling.
TEST(BeadReaderTest, LongListOfSiblings)
{
    std::string top = "TOP";
    for (int i = 0; i < 100000; i++)
        top += "\nBead G Chil 0";
    BeadRead b({Header, ThreeVertices, "G Name g x Grou", top + " ZZZZ"});
    b.Read();
    EXPECT_EQ(b.out, "");
    int32_t count = 0;
    for (const Bead* bead = b.root; bead != nullptr; bead = bead->next)
        count++;
    EXPECT_EQ(count, 100000);
}

} // namespace

// The registrar's reduced readers on small QIM texts: which colors one file
// registers, in which order, and how a file that cannot be read whole ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim_fixture.h"
#include "support/failing_read.h"

using namespace colorreg;

namespace {

// The color of polygon n in these tests: red n, opaque.
uint32_t P(int n) { return PackIntColor(n, 0, 0, 255); }

// A polygon bead record of color n, with further attributes before its end.
std::string Poly(int n, const std::string& attributes = "")
{
    // Poly(3) gives "Name P3 x Poly x 3 0 1 2 Colo 3 0 0 255" and then the attributes. These
    // follow Colo in the text, so a Subf passed here is read after the polygon's color, and the
    // tests can show that subface colors are still registered before it.
    return "Name P" + std::to_string(n) + " x Poly x 3 0 1 2 Colo " + std::to_string(n) + " 0 0 255 " + attributes +
           " ZZZZ";
}

// Three vertices with coordinates but no Colo: they register nothing, so a case built on this
// default expects bead colors alone.
const char Verts[] = "VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ";

// A whole object: the header, a vertex section V and the top list TOP.
std::string Object(const std::string& top, const Sections& beads, const std::string& verts = Verts,
                   const std::string& header = "Vert V Bead TOP ZZZZ")
{
    // These three sections come first in the file and the beads after them. A case in which the
    // file has to end inside the header or the vertex section calls Qim itself, to put that
    // section last.
    Sections all = {{"HeaderBead", header}, {"V", verts}, {"TOP", top}};
    all.insert(all.end(), beads.begin(), beads.end());
    return Qim(all);
}

// One text and what its scan must give. The colors stand in the order of registration, and they
// may be there even when result is 1, because a failure in the bead tree keeps the colors
// registered before it.
struct Case {
    const char* what;
    std::string qim;
    std::vector<uint32_t> colors;
    int32_t result;
    std::string output;   // expected within the output; "" for no output at all
};

void RunCases(const std::vector<Case>& cases)
{
    TempDir dir;
    for (const Case& c : cases) {
        // The checks below are shared by all cases, so without this trace a failure would not tell
        // which case it belongs to.
        SCOPED_TRACE(c.what);
        ScanRun run = ScanQim(dir, c.qim);
        EXPECT_EQ(run.colors, c.colors);
        EXPECT_EQ(run.result, c.result);
        // An empty expectation needs its own branch: find("") succeeds in any text, so a quiet
        // case would pass whatever was printed. The other cases look for a part of the output,
        // which lets them leave out messages that come before or after it.
        if (c.output.empty())
            EXPECT_EQ(run.output, "");
        else
            EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
}

// The vertex color 1 0 0 1 is in floats and the polygon color 255 0 0 255 in integers. Both pack
// to 0xFF0000FF, with red in the lowest byte, so three uses leave one entry.
TEST(ColorReaders, OneFileFromNothing)
{
    RunCases({
        {"two red vertices and a red polygon give one color",
         Qim({{"HeaderBead", "Vert VERTS Bead TOP ZZZZ"},
              {"VERTS", "VertexNum 0 Coor 0 0 0 Colo 1 0 0 1 VertexNum 1 Coor 1 0 0 Colo 1 0 0 1 ZZZZ"},
              {"TOP", "Bead TRI Chil 0 ZZZZ"},
              {"TRI", "Name TRI x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ"}}),
         {0xFF0000FF}, 0, ""},
    });
}

TEST(ColorReaders, RegistrationOrderPatchVertexThenPolygonsDepthFirst)
{
    TempDir dir;
    // A patch record is a number, a name and four float components, and -1 ends the file. The
    // third record repeats the green of the first and must add no second entry.
    std::string patch = dir.Write("patch.txt", "0 wall 0 1 0 1\n1 roof 0 0 1 1\n0 wall 0 1 0 1\n-1\n");
    // A's subface list SA leads to S, whose list SS leads to T, so the colors come out as 3, 2, 1.
    // A's child C follows with 4 and the sibling B with 5. In the vertex section 0.5 becomes 0x7F
    // (127.5 cut to 127), while the green of vertex 1 is already known from the patch file. The
    // header needs no ZZZZ, since Patc ends it.
    std::string qim = Object("Bead A Chil CA Bead B Chil 0 ZZZZ",
                             {{"A", Poly(1, "Subf SA")},
                              {"SA", "Bead S Chil 0 ZZZZ"},
                              {"S", Poly(2, "Subf SS")},
                              {"SS", "Bead T Chil 0 ZZZZ"},
                              {"T", Poly(3)},
                              {"CA", "Bead C Chil 0 ZZZZ"},
                              {"C", Poly(4)},
                              {"B", Poly(5)}},
                             "VertexNum 0 Colo 0.5 0.5 0.5 1 VertexNum 1 Colo 0 1 0 1 ZZZZ",
                             "Vert V Bead TOP Patc " + patch);
    ScanRun run = ScanQim(dir, qim);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "");
    // Patch colors in file order, the vertex colors, then a bead's subfaces
    // (theirs first), its own color, its child list, its siblings.
    std::vector<uint32_t> want = {0xFF00FF00, 0xFFFF0000, 0xFF7F7F7F, P(3), P(2), P(1), P(4), P(5)};
    EXPECT_EQ(run.colors, want);
}

// These cases pin down how many tokens an entry takes, because a reader that took one more or one
// less would register other colors than the converter meets.
TEST(ColorReaders, BeadListsConsumeTheConvertersTokens)
{
    // After "Bead A" one token is taken as the child keyword, whatever it is. In "Bead A Bead B
    // Chil 0" that token is the second Bead, so B, Chil and 0 begin no entry and P(2) is missing.
    // In "Bead A X Bead B" the X is used up instead, and B is read as usual. An include drops even
    // its own child part: with "Bead L Chil C" neither C nor the following D is read.
    RunCases({
        {"siblings, then a child list",
         Object("Bead A Chil 0 Bead B Chil C ZZZZ", {{"A", Poly(1)}, {"B", Poly(2)}, {"C", "Bead D Chil 0 ZZZZ"}, {"D", Poly(3)}}),
         {P(1), P(2), P(3)}, 0, ""},
        {"an entry without Chil takes the next Bead as its child keyword",
         Object("Bead A Bead B Chil 0 ZZZZ", {{"A", Poly(1)}, {"B", Poly(2)}}), {P(1)}, 0, ""},
        {"one stray token in place of the child part",
         Object("Bead A X Bead B Chil 0 ZZZZ", {{"A", Poly(1)}, {"B", Poly(2)}}), {P(1), P(2)}, 0, ""},
        {"a child name beginning with 0 means no child",
         Object("Bead A Chil 0abc ZZZZ", {{"A", Poly(1)}, {"0abc", "Bead B Chil 0 ZZZZ"}, {"B", Poly(2)}}), {P(1)}, 0, ""},
        {"an include replaces the rest of the outer list",
         Object("Bead L Chil C Bead D Chil 0 ZZZZ",
                {{"L", "Bead A Chil 0 ZZZZ"}, {"A", Poly(1)}, {"C", "Bead B Chil 0 ZZZZ"}, {"B", Poly(2)}, {"D", Poly(3)}}),
         {P(1)}, 0, ""},
        {"a section without Name still has its children",
         Object("Bead U Chil C ZZZZ", {{"U", "Something else ZZZZ"}, {"C", "Bead A Chil 0 ZZZZ"}, {"A", Poly(1)}}), {P(1)}, 0, ""},
        {"an unknown type still has its children",
         Object("Bead U Chil C ZZZZ", {{"U", "Name U x Blob 1 2 ZZZZ"}, {"C", "Bead A Chil 0 ZZZZ"}, {"A", Poly(1)}}), {P(1)}, 0, ""},
        {"type keywords on four characters: Polygon is a polygon",
         Object("Bead A Chil 0 ZZZZ", {{"A", "Name A x Polygon x 3 0 1 2 Colo 9 0 0 255 ZZZZ"}}), {P(9)}, 0, ""},
        {"Boxes is no box: nothing of it is read, its child list is",
         Object("Bead X Chil C ZZZZ", {{"X", "Name X x Boxes x 0 0 0 x 1 1 1"}, {"C", "Bead A Chil 0 ZZZZ"}, {"A", Poly(1)}}),
         {P(1)}, 0, ""},
        {"every other bead type with its data, and children",
         Object("Bead D Chil C1 Bead S Chil C2 Bead M Chil C3 Bead R Chil C4 Bead X Chil C5 Bead B Chil C6 Bead O Chil C7 "
                "Bead H Chil C8 Bead G Chil C9 ZZZZ",
                {{"D", "Name DOF1 x Degr Origin 0 0 0 PointXAxis 1 0 0 PointXYPlane 0 1 0 Yaw 0 0 0 0 XAxis 1 0 0 "
                       "AxisRotation 1 2 3 Bogus ZZZZ"},
                 {"S", "Name SW1 x Swit a b c 0x10"},
                 {"M", "Name M x Matr x 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
                 {"R", "Name R x Sphe x 2"},
                 {"X", "Name X x Box x 0 0 0 x 1 1 1"},
                 {"B", "Name B x BSP x 0 0 1 0"},
                 {"O", "Name SLOT3 x Obje"},
                 {"H", "Name Hinge x Degr ZZZZ"},   // a bad DOF name: the registrar checks no names
                 {"G", "Name G x Group"},
                 {"C1", "Bead A1 Chil 0 ZZZZ"}, {"A1", Poly(1)}, {"C2", "Bead A2 Chil 0 ZZZZ"}, {"A2", Poly(2)},
                 {"C3", "Bead A3 Chil 0 ZZZZ"}, {"A3", Poly(3)}, {"C4", "Bead A4 Chil 0 ZZZZ"}, {"A4", Poly(4)},
                 {"C5", "Bead A5 Chil 0 ZZZZ"}, {"A5", Poly(5)}, {"C6", "Bead A6 Chil 0 ZZZZ"}, {"A6", Poly(6)},
                 {"C7", "Bead A7 Chil 0 ZZZZ"}, {"A7", Poly(7)}, {"C8", "Bead A8 Chil 0 ZZZZ"}, {"A8", Poly(8)},
                 {"C9", "Bead A9 Chil 0 ZZZZ"}, {"A9", Poly(9)}}),
         {P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9)}, 0, ""},
    });
}

TEST(ColorReaders, MissingSections)
{
    // The message names the section looked for. It can be printed in a run that still ends with 0,
    // so the cases check the text and the result separately.
    const std::string noChild = "Unexpected end of file! Can not find 'NOPE'!\n";
    // What remains depends on when the section is looked up. A polygon registers its color before
    // its child list, so P(1) stays when the child section is missing. Subfaces come before the
    // polygon's own color, so with a missing Subf section P(1) is absent. In that case the inner
    // list stops before D, the outer list goes on to B, and the error is still remembered in the
    // result 1.
    RunCases({
        {"a group's child section may be missing",
         Object("Bead G Chil NOPE Bead A Chil 0 ZZZZ", {{"G", "Name G x Grou"}, {"A", Poly(1)}}), {P(1)}, 0, noChild},
        {"an object's child section may be missing",
         Object("Bead O Chil NOPE Bead A Chil 0 ZZZZ", {{"O", "Name SLOT1 x Obje"}, {"A", Poly(1)}}), {P(1)}, 0, noChild},
        {"a polygon's may not: its color stays, its list ends",
         Object("Bead A Chil NOPE Bead B Chil 0 ZZZZ", {{"A", Poly(1)}, {"B", Poly(2)}}), {P(1)}, 1,
         noChild + "Problem reading data file!\n"},
        {"nor an untyped bead's",
         Object("Bead U Chil NOPE Bead B Chil 0 ZZZZ", {{"U", "Just tokens"}, {"B", Poly(2)}}), {}, 1,
         "Problem reading data file!\n"},
        {"a missing bead section ends its list",
         Object("Bead A Chil 0 Bead NOPE Chil 0 Bead B Chil 0 ZZZZ", {{"A", Poly(1)}, {"B", Poly(2)}}), {P(1)}, 1,
         noChild + "Problem reading data file!\n"},
        {"a missing subface section drops its polygon and ends the list, the enclosing list goes on",
         Object("Bead G Chil C Bead B Chil 0 ZZZZ",
                {{"G", "Name G x Grou"}, {"C", "Bead A Chil 0 Bead D Chil 0 ZZZZ"}, {"A", Poly(1, "Subf NOPE")},
                 {"D", Poly(3)}, {"B", Poly(2)}}),
         {P(2)}, 1, "Problem reading data file!\n"},
        {"a missing Info subface section",
         Object("Bead I Chil 0 ZZZZ", {{"I", "Name I x Info x 0 Subf NOPE ZZZZ"}}), {}, 1, "Problem reading data file!\n"},
    });
}

// A subface list holds polygon beads; any other bead there refuses the
// file as the converter refuses it, with the same message, before its data
// is read, and every list ends at once: only the colors registered before
// it stay.
TEST(ColorReaders, ABeadThatIsNoPolygonInASubfaceListRefusesTheFile)
{
    // The third field is the bead name expected in the message: the upper-case form of the Name
    // record, or the section name X when the section has no such record.
    const struct {
        const char* what;
        std::string bead;
        const char* name;
    } kinds[] = {
        {"group", "Name grp x Grou", "GRP"},     {"slot", "Name slot1 x Obje", "SLOT1"},
        {"DOF", "Name dof1 x Degr ZZZZ", "DOF1"}, {"box", "Name b x Box x 0 0 0 x 1 1 1", "B"},
        {"BSP", "Name bsp x BSP x 0 0 1 0", "BSP"}, {"Info", "Name i x Info x 0 ZZZZ", "I"},
        {"a section without a Name record", "Just tokens", "X"}, {"an include", "Bead B Chil 0 ZZZZ", "X"},
    };
    std::vector<Case> cases;
    // Each of the eight kinds is tried below a polygon and below an Info bead, as both can carry
    // Subf: 16 cases. C stands before X in the subface list, so P(3) is registered. A's own color
    // would come after its subfaces and B after A, so neither P(1) nor P(2) may appear.
    for (const auto& k : kinds)
        for (bool polygon : {true, false})
            cases.push_back({k.what,
                             Object("Bead A Chil 0 Bead B Chil 0 ZZZZ",
                                    {{"A", polygon ? Poly(1, "Subf S") : "Name A x Info x 0 Subf S ZZZZ"},
                                     {"S", "Bead C Chil 0 Bead X Chil 0 ZZZZ"}, {"C", Poly(3)}, {"X", k.bead},
                                     {"B", Poly(2)}}),
                             {P(3)}, 1,
                             std::string("Bead ") + k.name +
                                 " in a subface list is not a polygon! (A subface list holds polygon beads only)\n"
                                 "Problem reading data file!\n"});
    RunCases(cases);
}

TEST(ColorReaders, PolygonColors)
{
    // Builds a case around one polygon with three corners. The record follows the corners
    // directly, so a reader that took a wrong number of corners would also get the color wrong.
    auto one = [](const char* what, const std::string& record, uint32_t color) {
        return Case{what, Object("Bead A Chil 0 ZZZZ", {{"A", "Name A x Poly x 3 0 1 2 " + record + " ZZZZ"}}), {color}, 0, ""};
    };
    // The packed value holds alpha, blue, green and red from the highest byte down: Colo 5 6 7 8
    // is 0x08070605, and 256 -1 511 0 becomes the bytes 00 FF FF 00. The alphas expected for Tran
    // match its low 16 bits times 255 / 65535, cut to an integer: 32768 gives 127 and 256 gives 0.
    // A Tran whose low 16 bits are not 0 sets the alpha whether it stands before or after Colo.
    RunCases({
        one("no Colo: color 0", "", 0x00000000),
        one("a later Colo replaces an earlier one", "Colo 1 2 3 4 Colo 5 6 7 8", 0x08070605),
        one("components modulo 256", "Colo 256 -1 511 0", 0x00FFFF00),
        one("a component that does not parse keeps 0", "Colo 9 x", 0x00000009),
        one("Tran 65535 without Colo", "Tran 65535", 0xFF000000),
        one("Tran 32768: alpha 127", "Tran 32768", 0x7F000000),
        one("Tran 256: not 0, but alpha 0", "Tran 256", 0x00000000),
        one("Tran 65536: transparency 0", "Tran 65536", 0x00000000),
        one("Tran -1 is its low 16 bits", "Tran -1", 0xFF000000),
        one("Colo with Tran 32768", "Colo 255 0 0 255 Tran 32768", 0x7F0000FF),
        one("Tran before Colo", "Tran 32768 Colo 255 0 0 255", 0x7F0000FF),
        one("Tran 0 keeps the alpha of Colo", "Colo 1 2 3 200 Tran 0", 0xC8030201),
        one("attributes with and without operands", "Obje 5 Text 1 0 Bill Tree NoSh TwoS Wire Colo 7 0 0 255 Other",
            P(7)),
        Case{"more corners counted than given",
             Object("Bead A Chil 0 ZZZZ", {{"A", "Name A x Poly x 5 0 1 2 Colo 7 0 0 255 ZZZZ"}}), {P(7)}, 0, ""},
        Case{"a negative corner count",
             Object("Bead A Chil 0 ZZZZ", {{"A", "Name A x Poly x -3 Colo 7 0 0 255 ZZZZ"}}), {P(7)}, 0, ""},
        Case{"a huge corner count ends at the first text that is no number",
             Object("Bead A Chil 0 Bead I Chil 0 ZZZZ",
                    {{"A", "Name A x Poly x 2000000000 0 1 Colo 7 0 0 255 ZZZZ"},
                     {"I", "Name I x Info x 2000000000 0 1 Colo 1 2 3 4 ZZZZ"}}),
             {P(7)}, 0, ""},
        Case{"a corner count that does not parse",
             Object("Bead A Chil 0 ZZZZ", {{"A", "Name A x Poly x many Colo 7 0 0 255 ZZZZ"}}), {P(7)}, 0, ""},
        Case{"both subface lists of a polygon, then its own color",
             Object("Bead A Chil 0 ZZZZ",
                    {{"A", Poly(1, "Subf S1 Subf S2")}, {"S1", "Bead B Chil 0 ZZZZ"}, {"B", Poly(2)},
                     {"S2", "Bead C Chil 0 ZZZZ"}, {"C", Poly(3)}}),
             {P(2), P(3), P(1)}, 0, ""},
        Case{"an Info color is not registered, its subfaces and children are",
             Object("Bead I Chil CI ZZZZ",
                    {{"I", "Name I x Info x 3 0 1 2 Colo 1 2 3 4 Obje 1 Text 1 0 Tran 5 Subf S ZZZZ"},
                     {"S", "Bead B Chil 0 ZZZZ"}, {"B", Poly(2)}, {"CI", "Bead C Chil 0 ZZZZ"}, {"C", Poly(3)}}),
             {P(2), P(3)}, 0, ""},
    });
}

TEST(ColorReaders, HeaderEntries)
{
    const std::string top = "Bead A Chil 0 ZZZZ";
    const Sections beads = {{"A", Poly(1)}};
    // This red is 0xFF0000FF while P(1) is 0xFF000001, so the expected colors show separately
    // whether the vertex section and the bead tree were read.
    const std::string redVertex = "VertexNum 0 Colo 1 0 0 1 ZZZZ";
    // The header is read first, then the vertices, then the beads, and a failure stops the later
    // steps. That is why a missing vertex section leaves no color at all, while a missing bead
    // section leaves the vertex color. In the first case the dropped entries have Vert and Bead as
    // their values: a reader that did not consume them would take these for entries of their own.
    RunCases({
        {"values of the entries the registrar drops are consumed",
         Object(top, beads, redVertex, "Text Vert Anim Bead Disa Vert Scal 2.0 TSet 3 Vert V Bead TOP ZZZZ"),
         {0xFF0000FF, P(1)}, 0, ""},
        {"a later Vert replaces an earlier one", Object(top, beads, redVertex, "Vert NOPE Vert V Bead TOP ZZZZ"),
         {0xFF0000FF, P(1)}, 0, "Can not find 'NOPE'"},
        // As in the converter, Dyna ends the header: nothing after it is read.
        {"Dyna ends the header", Object(top, beads, redVertex, "Dyna dv.txt Vert V Bead TOP ZZZZ"), {}, 1,
         "Problem reading vertices list!\n"},
        {"a Vert after Dyna is not read", Object(top, beads, redVertex, "Vert V Bead TOP Dyna dv.txt Vert NOPE ZZZZ"),
         {0xFF0000FF, P(1)}, 0, ""},
        {"a header that ends at Dyna without ZZZZ", Object(top, beads, redVertex, "Vert V Bead TOP Dyna dv.txt Other"),
         {0xFF0000FF, P(1)}, 0, ""},
        {"or at the end of the file",
         Qim({{"V", redVertex}, {"TOP", top}, {"A", Poly(1)}, {"HeaderBead", "Vert V Bead TOP Dyna dv.txt"}}),
         {0xFF0000FF, P(1)}, 0, ""},
        {"no HeaderBead section", Qim({{"headerbead", "Vert V Bead TOP ZZZZ"}}), {}, 1,
         "Unexpected end of file! Can not find 'HeaderBead'!\nProblem reading header file!\n"},
        {"no vertex section", Object(top, beads, redVertex, "Bead TOP ZZZZ"), {}, 1, "Problem reading vertices list!\n"},
        {"a vertex section that is missing", Object(top, beads, redVertex, "Vert NOPE Bead TOP ZZZZ"), {}, 1,
         "Can not find 'NOPE'!\nProblem reading vertices list!\n"},
        {"no bead section: the vertex colors stay", Object(top, beads, redVertex, "Vert V ZZZZ"), {0xFF0000FF}, 1,
         "Problem reading data file!\n"},
        {"the file ends inside the header", Qim({{"V", redVertex}, {"HeaderBead", "Vert V Bead TOP"}}), {}, 1,
         "Unexpected end of file inside a list!\nProblem reading header file!\n"},
    });
}

TEST(ColorReaders, PatchFiles)
{
    TempDir dir;
    const std::string top = "Bead A Chil 0 ZZZZ";
    const Sections beads = {{"A", Poly(1)}};
    const std::string redVertex = "VertexNum 0 Colo 1 0 0 1 ZZZZ";
    // Both records and the -1 stand on one line, so the file has to be read by tokens and not by
    // lines.
    std::string good = dir.Write("good.txt", "3 wall 0 0 1 1 0 roof 0 1 0 1 -1");
    // The same two records without the final -1. Both are complete, yet neither color may be
    // registered, so the end of the file has to be known before the first color goes in.
    std::string cut = dir.Write("cut.txt", "3 wall 0 0 1 1 0 roof 0 1 0 1");
    std::string none = dir.Write("none.txt", "-1");
    // Apart from its name of 300 characters the record is well formed and the -1 is there, so the
    // length of the name is what refuses the file.
    std::string longName = dir.Write("long.txt", "0 " + std::string(300, 'n') + " 1 1 1 1 -1");
    // Patc ends the header. When it comes before Vert, the name of the vertex section is not known
    // and the run fails at the vertices, after the patch colors went in. When it comes last, the
    // patch file is checked while the header is read, so a bad one ends the run before a vertex or
    // polygon color is met.
    RunCases({
        {"Patc before Vert: Vert is not read, the patch colors stay",
         Object(top, beads, redVertex, "Patc " + good + " Vert V Bead TOP ZZZZ"), {0xFFFF0000, 0xFF00FF00}, 1,
         "Problem reading vertices list!\n"},
        {"a patch file of only -1", Object(top, beads, redVertex, "Vert V Bead TOP Patc " + none),
         {0xFF0000FF, P(1)}, 0, ""},
        {"a patch file without its -1 is refused whole",
         Object(top, beads, redVertex, "Vert V Bead TOP Patc " + cut), {}, 1,
         "Vertex Color Patch file ends before its -1!\nProblem reading header file!\n"},
        {"a patch file with a name too long for a record",
         Object(top, beads, redVertex, "Vert V Bead TOP Patc " + longName), {}, 1, "longer than 255 characters"},
        {"a patch file that does not open",
         Object(top, beads, redVertex, "Vert V Bead TOP Patc " + dir.File("missing.txt")), {}, 1,
         "Can not open Vertex Color Patch file!\nProblem reading header file!\n"},
        {"a patch file that is no regular file is not read (it could be endless)",
         Object(top, beads, redVertex, "Vert V Bead TOP Patc /dev/zero"), {}, 1,
         "Can not open Vertex Color Patch file!\n"},
    });
}

TEST(ColorReaders, VertexSection)
{
    // The one bead is a group, which has no color of its own, so the expected list holds vertex
    // colors alone.
    auto verts = [](const char* what, const std::string& section, std::vector<uint32_t> colors) {
        return Case{what, Object("Bead A Chil 0 ZZZZ", {{"A", "Name A x Grou"}}, section), colors, 0, ""};
    };
    // The section is read twice: the exact VertexNum tokens give the number of vertices, then the
    // reading pass fills that many. In "VertexNum 0, Vertices 1, VertexNum 2" the count is 2, so
    // the blocks 0 and 1 are read and the last is left. A component of 1.5 becomes 382 or 0x17E,
    // whose upper bit lands in the green byte: 0xFF00017E. After a white vertex, "Colo 0 oops"
    // changes red alone and gives 0xFFFFFF00.
    RunCases({
        verts("without an exact VertexNum there is no vertex", "Vert 0 Colo 1 0 0 1 Vertices 1 ZZZZ", {}),
        verts("a token that is no field stops every remaining vertex",
              "VertexNum 0 Colo 0 1 0 1 Bogus VertexNum 1 Colo 1 0 0 1 ZZZZ", {0xFF00FF00}),
        verts("a field out of order ends the vertex",
              "VertexNum 0 Colo 1 0 0 1 Coor 0 0 0 VertexNum 1 Colo 0 1 0 1 ZZZZ", {0xFF0000FF}),
        verts("in the reading pass any token beginning with Vert begins a vertex",
              "VertexNum 0 Colo 1 0 0 1 Vertices 1 Colo 0 1 0 1 VertexNum 2 ZZZZ", {0xFF0000FF, 0xFF00FF00}),
        verts("every field of a vertex", "VertexNum 0 Coor 1 2 3 Norm 0 0 1 Text 0.5 0.5 Colo 0 0 1 1 ZZZZ",
              {0xFFFF0000}),
        verts("a component above 1.0 spills into the next byte", "VertexNum 0 Colo 1.5 0 0 1 ZZZZ", {0xFF00017E}),
        verts("components that do not parse carry over from the vertex before",
              "VertexNum 0 Colo 1 1 1 1 VertexNum 1 Colo 0 oops ZZZZ", {0xFFFFFFFF, 0xFFFFFF00}),
        Case{"the file ends inside the vertex section",
             Qim({{"HeaderBead", "Vert V Bead TOP ZZZZ"}, {"TOP", "ZZZZ"}, {"V", "VertexNum 0 Colo 1 0 0 1"}}), {}, 1,
             "Unexpected end of file inside a list!\nProblem reading vertices list!\n"},
    });
}

// The node tree that the bead reader hands back: one node per entry, child
// lists and sibling chains linked as the converter links them.
TEST(ColorReaders, BeadNodeTree)
{
    TempDir dir;
    // The list TOP holds A, then B with the child D, then the include L, whose section lists E.
    std::string name = dir.Write("tree.qim", Object("Bead A Chil 0 Bead B Chil C Bead L Chil 0 ZZZZ",
                                                    {{"A", Poly(1)}, {"B", Poly(2)}, {"C", "Bead D Chil 0 ZZZZ"},
                                                     {"D", Poly(3)}, {"L", "Bead E Chil 0 ZZZZ"}, {"E", Poly(4)}}));
    ASSERT_NE(ColorQimText.Open(name.c_str(), 0), nullptr);
    ClearQimTextError();
    // The bead reader keeps its error and its token count in ColorScan, and this test calls it
    // without the steps of a whole scan. They are set here, so that values left by an earlier read
    // can not end this one.
    ColorScan.beadError = 0;
    ColorScan.tokensRead = 0;
    ColorScan.tokenLimit = BeadTokenLimit(0);
    // ReadBeadColors starts at the current position of the text, so the start of the list has to
    // be found and sought first. A negative value means that the section is missing.
    int32_t top = FindSection(ColorQimText, "TOP");
    ASSERT_GE(top, 0);
    ColorQimText.Seek(top, 0);
    // The reader registers colors while it builds the nodes. The registry is emptied before and
    // after, so this test neither depends on the colors of another one nor leaves its own behind.
    EmptyColorRegistry();
    Bead* a = ReadBeadColors();
    // The text is closed before the nodes are looked at: the tree has to stand on its own once the
    // reading is done.
    ColorQimText.Close(0);
    EmptyColorRegistry();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ColorScan.beadError, 0);
    EXPECT_EQ(a->type, 0u);
    EXPECT_EQ(a->child, nullptr);
    Bead* b = a->next;
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->child, nullptr);            // D
    EXPECT_EQ(b->child->next, nullptr);
    // An include has a node of its own, and the entries of its section follow it through next and
    // not through child. Code that walks a sibling chain therefore meets L and then E.
    Bead* include = b->next;                 // L: a node whose chain is E
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->child, nullptr);
    ASSERT_NE(include->next, nullptr);
    EXPECT_EQ(include->next->next, nullptr);
    // The nodes belong to the caller of ReadBeadColors, which gives them back through the first
    // one.
    FreeBeadNodes(a);
}

// Hostile trees end with a message instead of overflowing the stack or
// running for ever; the colors met before stay registered.
TEST(ColorReaders, HostileTreesEnd)
{
    const std::string nested = "Bead lists nested more than 1000 levels deep!";
    // The colors show at which step the nesting happens. A polygon that has its ancestor as child
    // list registers its color before it goes down, so P(1) is there, once for all the rounds. A
    // polygon inside its own subface list waits for subfaces that do not end, so its color is not
    // reached. The first two cases hold no polygon at all.
    RunCases({
        {"a list that includes itself", Object("Bead TOP Chil 0 ZZZZ", {}), {}, 1, nested},
        {"two lists that include each other",
         Object("Bead L1 Chil 0 ZZZZ", {{"L1", "Bead L2 Chil 0 ZZZZ"}, {"L2", "Bead L1 Chil 0 ZZZZ"}}), {}, 1, nested},
        {"a child section naming its ancestor", Object("Bead A Chil TOP ZZZZ", {{"A", Poly(1)}}), {P(1)}, 1, nested},
        {"a subface section naming its own polygon's list",
         Object("Bead A Chil 0 ZZZZ", {{"A", Poly(1, "Subf TOP")}}), {}, 1, nested},
    });
}

// A chain of distinct child sections, each list holding one polygon of its
// own color: polygon k stands k levels deep.
std::string ChildChain(int levels)
{
    // Names the child section of level i, or gives "0", the mark for no child, at the last level.
    // With 3 levels A0 names C0, C0 holds A1 and names C1, and C1 holds A2 with "0".
    auto child = [&](int i) { return i + 1 < levels ? "C" + std::to_string(i) : std::string("0"); };
    Sections beads;
    for (int i = 0; i < levels; i++) {
        // Red holds i % 256 and green i / 256, so the colors of all levels differ and the number
        // of registered colors tells how deep the reader came. Level 1000 has red 232 and green 3.
        beads.push_back({"A" + std::to_string(i), "Name A x Poly x 0 Colo " + std::to_string(i % 256) + " " +
                                                      std::to_string(i / 256) + " 0 255 ZZZZ"});
        if (i + 1 < levels)
            beads.push_back({"C" + std::to_string(i), "Bead A" + std::to_string(i + 1) + " Chil " + child(i + 1) + " ZZZZ"});
    }
    return Object("Bead A0 Chil " + child(0) + " ZZZZ", beads);
}

TEST(ColorReaders, DeepTreesUpToTheNestingLimit)
{
    TempDir dir;
    // 900 levels stay below the limit of 1000, so the tree must be read whole, without a message.
    ScanRun deep = ScanQim(dir, ChildChain(900));
    EXPECT_EQ(deep.result, 0);
    EXPECT_EQ(deep.colors.size(), 900u);
    EXPECT_EQ(deep.output, "");

    // Level 1000 is still read and registers its polygon, and its child list is the first one
    // refused. Levels 0 to 1000 make 1001 colors.
    ScanRun tooDeep = ScanQim(dir, ChildChain(3000));
    EXPECT_EQ(tooDeep.result, 1);
    EXPECT_EQ(tooDeep.colors.size(), 1001u);   // the levels 0 to 1000
    EXPECT_NE(tooDeep.output.find("nested more than 1000 levels deep"), std::string::npos);
}

// Trees whose lists name the same sections over and over: each entry reads
// its sections again, so a small file would take for ever. The reader stops
// once it has read many times the file.
std::string Branching(int levels, const std::string& polygon)
{
    Sections beads = {{"A", polygon}};
    // Each list names the next one twice, so the work doubles with each level while the file grows
    // by one short section. With 3 levels the lists L0, L1 and L2 account for 2, 4 and 8 entries.
    // The nesting stays far below 1000, so the nesting limit does not end such a tree.
    for (int i = 0; i < levels; i++) {
        std::string next = i + 1 < levels ? "L" + std::to_string(i + 1) : "0";
        beads.push_back({"L" + std::to_string(i), "Bead A Chil " + next + " Bead A Chil " + next + " ZZZZ"});
    }
    return Object("Bead A Chil L0 ZZZZ", beads);
}

TEST(ColorReaders, TreesThatWouldTakeForEverEnd)
{
    // 5000 times "Obje 1" makes 10000 tokens in about 35 KB. With 12 levels the last lists alone
    // account for 4096 entries, or some 41 million tokens. A limit on the number of entries would
    // let this pass, so the work has to be measured in tokens.
    std::string heavy = "Name A x Poly x 0 Colo 1 0 0 255";
    for (int i = 0; i < 5000; i++)
        heavy += " Obje 1";
    heavy += " ZZZZ";
    struct {
        const char* what;
        std::string qim;
    } cases[] = {
        {"2^22 entries of one small polygon", Branching(22, Poly(1))},
        {"4096 entries of one polygon of 10000 tokens", Branching(12, heavy)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanRun run = ScanQim(dir, c.qim);
        EXPECT_EQ(run.result, 1);
        // Every entry names the same polygon, so one color is registered however many entries were
        // read before the limit.
        EXPECT_EQ(run.colors, std::vector<uint32_t>{P(1)});
        // The whole output is compared, so the message may appear once and not again for each list
        // that is left on the way out.
        EXPECT_EQ(run.output, "Bead tree too large to read! Its lists name their sections over and over.\n"
                              "Problem reading data file!\n");
    }
}

} // namespace

namespace {

// A QIM file or its patch file on a disk that fails past the file's first
// 64 KB: the file is one that could not be read. A QIM file is then passed
// over without a message, as one that does not open; a patch file gives the
// message of one that does not open. Without the failure each reads whole.
TEST(ColorReaders, FilesThatCanNotBeReadToTheirEnd)
{
    TempDir dir;
    // 100000 blanks push the end of the file past the point at 70000 bytes where reading fails.
    // Blanks add no tokens, so without the failure the content is unchanged.
    const std::string pad(100000, ' ');
    const std::string patch = dir.File("patch.txt");
    const std::string top = "Bead A Chil 0 ZZZZ";
    const Sections beads = {{"A", Poly(1)}};
    const std::string redVertex = "VertexNum 0 Colo 1 0 0 1 ZZZZ";
    // In the QIM file the padding is the last section, so all that the scan needs stands before
    // the failing point and its colors must still not be registered. In the patch file the padding
    // stands between a complete record and the -1.
    struct FailureCase {
        const char* what;
        std::string qim;
        std::string patchText;   // "": the QIM file fails
        std::vector<uint32_t> colors;   // read whole
        std::string output;             // with the failure
    } cases[] = {
        {"QIM file", Object(top, {{"A", Poly(1)}, {"PAD", pad}}, redVertex), "", {0xFF0000FF, P(1)}, ""},
        {"patch file", Object(top, beads, redVertex, "Vert V Bead TOP Patc " + patch), "0 wall 0 1 0 1" + pad + "-1",
         {0xFF00FF00, 0xFF0000FF, P(1)}, "Can not open Vertex Color Patch file!\nProblem reading header file!\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The file that is to fail has to exist before FailingRead gets its path. For the patch
        // case this also writes the file that the header of the QIM text names.
        const std::string bad = c.patchText.empty() ? dir.Write("object.qim", c.qim) : dir.Write("patch.txt", c.patchText);
        // The same text is scanned without the failure first. This proves that it is valid, so the
        // failing read is what makes the difference in the second scan.
        ScanRun whole = ScanQim(dir, c.qim);
        EXPECT_EQ(whole.result, 0);
        EXPECT_EQ(whole.colors, c.colors);
        FailingRead failing(bad, 70000);
        ScanRun cut = ScanQim(dir, c.qim);   // written again in place: the same file
        // Without this check the test could pass although the failing read was not met, for
        // instance when a file is refused for another reason.
        EXPECT_GT(FailingRead::Failures(), 0);
        EXPECT_EQ(cut.result, 1);
        EXPECT_EQ(cut.colors, std::vector<uint32_t>{});
        EXPECT_EQ(cut.output, c.output);
    }
}

}  // namespace

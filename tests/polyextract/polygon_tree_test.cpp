/*
 * Checks how model records become the polygon tree and the vertex tables that the extractors print
 * from. Models are assembled in memory, written to a temporary file, then taken through
 * FindFormatRevision, ReadModelRecords and AddToPolygonTree in that order, and the result is
 * compared as text or looked up by id and offset. The tree, the vertex tables and the subface
 * level are global and outlive a build, so ResetPolygonTree has to run between models. The last
 * two tests call the reading steps directly to look at their results, file position and failures.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "common/handle_file.h"
#include "flt/flt_record.h"
#include "polyextract/flt_model.h"
#include "support/temp_dir.h"
#include "tools/polyextract/poly_extractor.h"
#include "tools/polyextract/polygon_tree.h"

namespace {

class PolygonTree : public testing::Test {
protected:
    // The tree is global, so nodes and vertices left by one test would show up in the next one's
    // shapes and ids.
    void TearDown() override { ResetPolygonTree(); }

    // Reads the model as the extractors do, builds the tree and gives what
    // was printed on the way.
    std::string Build(const FltModel& model)
    {
        TempDir dir;
        HandleFile file;
        EXPECT_NE(file.OpenRead(dir.Write("m.flt", model.bytes()).c_str()), 0);
        testing::internal::CaptureStdout();
        int32_t revision = 0;
        // The revision has to be known before the records are read, because ReadModelRecords takes
        // it as an argument; vertex records of the same opcode differ in length between revisions.
        EXPECT_EQ(FindFormatRevision(file, revision), 0);
        std::vector<FltRecord*> kept;
        FltRecord* colorTable = nullptr;
        EXPECT_EQ(ReadModelRecords(file, revision, 0, kept, colorTable), 0);
        FreeFltRecord(colorTable);
        // Records go in by file order, since push and pop records decide where the following ones
        // hang. They are not freed here: the tree nodes go on pointing at them, and Label reads
        // them after Build has returned.
        for (FltRecord* r : kept)
            AddToPolygonTree(r);
        return testing::internal::GetCapturedStdout();
    }
};

// Gives the short text for one node. Names start at byte 4, behind the opcode and length; a long
// ID runs to the end of its record, other nodes have a field of 8 characters. A vertex list holds
// 4-byte offsets after the same 4 bytes, so one of 16 bytes gives (16 - 4) / 4 = 3, written "v3".
std::string Label(const FltBead* n)
{
    switch (FltOpcode(n->record)) {
    case FltOp::LongId: return "L:" + FltText(n->record, 4, n->record->size - 4);
    case FltOp::VertexList: return "v" + std::to_string((FltLength(n->record) - 4) / 4);
    default: return FltText(n->record, 4, 8);
    }
}

// The tree as text: a node's children in (), its subface chain in [],
// siblings separated by blanks; "!" marks a node whose parent link is not the
// node it hangs under (none for subface chains and the top level).
std::string Shape(const FltBead* first, const FltBead* parent = nullptr)
{
    std::string s;
    for (const FltBead* n = first; n != nullptr; n = n->next) {
        if (!s.empty())
            s += " ";
        s += Label(n);
        // The mark makes a wrong parent link visible in the compared text, which nesting alone
        // would not show.
        if (n->parent != parent)
            s += "!";
        if (n->firstChild != nullptr)
            s += "(" + Shape(n->firstChild, n) + ")";
        // Subfaces are expected to have no parent link, so nullptr goes down here instead of n;
        // passing n would mark each correct subface with "!".
        if (n->firstSubface != nullptr)
            s += "[" + Shape(n->firstSubface, nullptr) + "]";
    }
    return s;
}

// A model with a palette of three vertices, offsets 8, 48 and 88.
FltModel Triangles()
{
    // The palette record takes 8 bytes and each vertex 40, which gives the offsets 8, 8 + 40 = 48
    // and 48 + 40 = 88.
    FltModel m;
    m.Header().Palette();
    m.Vertex(0, 0, 0);
    m.Vertex(1, 0, 0);
    m.Vertex(0, 1, 0);
    return m;
}
// Must stay in step with the offsets that Triangles produces.
const std::vector<int32_t> kTri = {8, 48, 88};

TEST_F(PolygonTree, NestsNodesAsPushAndPopRecordsSay)
{
    // Face stands for four records: polygon, push, vertex list, pop. That is why a face named p
    // appears as "p(v3)" with no push or pop written in the case. The console text is compared
    // whole, so "" also asserts that no warning was printed.
    struct Case {
        const char* what;
        FltModel model;
        const char* shape;
        const char* console;
    } cases[] = {
        {"group, object, polygon, vertex list; the first push comes before the root",
         Triangles().Push().Group("g").Push().Object("o").Push().Face("p", kTri).Pop().Pop().Pop(),
         "g(o(p(v3)))", ""},
        {"a long ID follows the polygon it names; the vertex list hangs under it",
         Triangles().Group("g").Push().Polygon("p").LongId("p_long").Push().VertexList(kTri).Pop().Pop(),
         "g(p L:p_long(v3))", ""},
        {"subface polygons chain under their parent polygon, without a parent link",
         Triangles().Group("g").Push().Face("P", kTri).PushSubface().Face("S1", kTri).Face("S2", kTri)
             .PopSubface().Face("Q", kTri).Pop(),
         "g(P(v3)[S1(v3) S2(v3)] Q(v3))", ""},
        {"a subface's long ID stays in the chain, right behind it",
         Triangles().Face("P", kTri).PushSubface().LongFace("S1", "S1_long", kTri).Face("S2", kTri).PopSubface(),
         "P(v3)[S1 L:S1_long(v3) S2(v3)]", ""},
        {"a nested push subface makes subfaces of the last subface",
         Triangles().Face("P", kTri).PushSubface().Face("S1", kTri).PushSubface().Face("T1", kTri).PopSubface()
             .Face("S2", kTri).PopSubface(),
         "P(v3)[S1(v3)[T1(v3)] S2(v3)]", ""},
        {"an extra pop after the top level",
         Triangles().Group("g").Push().Face("p", kTri).Pop().Pop().Pop(), "g(p(v3))",
         "Warning! Parent can not be found\n"},
        {"a second push under a node continues its child list",
         Triangles().Group("g").Push().Face("p1", kTri).Pop().Push().Face("p2", kTri).Pop(),
         "g(p1(v3) p2(v3))", ""},
        {"a node after pops climbed above the top level joins the top level",
         Triangles().Group("g1").Push().Face("p1", kTri).Pop().Pop().Group("g2").Push().Face("p2", kTri).Pop(),
         "g1(p1(v3)) g2(p2(v3))", ""},
        {"subfaces opened before any polygon join the top level",
         Triangles().PushSubface().Face("S", kTri).PopSubface().Group("g"), "S(v3) g", ""},
        {"a pop subface at level 0 is passed over",
         Triangles().Face("P", kTri).PopSubface().Face("Q", kTri), "P(v3) Q(v3)",
         "Warning! Pop subface without push subface\n"},
        {"a node at a subface level with no subface polygon is dropped",
         Triangles().Face("P", kTri).PushSubface().Group("gx").PopSubface(), "P(v3)", ""},
        {"after pops climbed above a subface polygon, its level's chain goes on",
         Triangles().Face("P", kTri).PushSubface().Face("S1", kTri).Pop().Group("gs").Pop().Pop().PopSubface(),
         "P(v3)[S1(v3) gs]", "Warning! subface parent can not be found\n"},
        {"a main-tree polygon clears the subface context",
         Triangles().Face("P", kTri).PushSubface().Face("S", kTri).PopSubface().Face("Q", kTri).PushSubface()
             .Group("gx").PopSubface(),
         "P(v3)[S(v3)] Q(v3)", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.model), c.console) << c.what;
        EXPECT_EQ(Shape(PolygonTreeRoot()), c.shape) << c.what;
        // TearDown runs once after the whole table, so each case has to clear the tree itself or
        // the next shape would begin with this one's nodes.
        ResetPolygonTree();
    }
}

TEST_F(PolygonTree, SubfaceNestingStopsAtLevel999)
{
    // 999 pushes are accepted silently and bring the level from 0 to 999.
    FltModel m = Triangles();
    m.Face("P", kTri);
    for (int i = 0; i < 999; i++)
        m.PushSubface();
    EXPECT_EQ(Build(m), "");
    EXPECT_EQ(SubfaceLevel(), 999);
    // The reset must also take the level back to 0. The second build repeats the 999 pushes, and
    // starting from 999 it would print the message for each of them instead of once.
    ResetPolygonTree();

    // This is the thousandth push. It prints the message and leaves the level at 999, and the
    // polygon after it still joins the chain under P, as no level in between has a subface polygon
    // of its own.
    m.PushSubface().Face("S", kTri);
    EXPECT_EQ(Build(m), "Only 1000 subfaces are allowed!\n");
    EXPECT_EQ(SubfaceLevel(), 999);
    EXPECT_EQ(Shape(PolygonTreeRoot()), "P(v3)[S(v3)]");
}

// Each offset is the previous one plus the length of the record there: 8 + 40 = 48 for opcode 68,
// 48 + 48 = 96 for 69, 96 + 56 = 152 for 70. Ids count up from 0 in file order, whatever the
// opcode.
TEST_F(PolygonTree, VerticesTakeTheirPaletteOffsetsAndIds)
{
    FltModel m;
    m.Header().Palette();
    EXPECT_EQ(m.Vertex(0, 0, 0, 68), 8);
    EXPECT_EQ(m.Vertex(0, 0, 0, 69), 48);
    EXPECT_EQ(m.Vertex(0, 0, 0, 70), 96);
    EXPECT_EQ(m.Vertex(0, 0, 0, 71), 152);
    m.Group("g");   // records after the palette do not move the offsets
    Build(m);
    // The offset map runs in file order, the opposite of the vertex table below.
    std::vector<std::pair<int32_t, int32_t>> map;
    for (VertexOffsetEntry* e = VertexOffsetMap(); e != nullptr; e = e->next)
        map.push_back({e->offset, e->id});
    EXPECT_EQ(map, (std::vector<std::pair<int32_t, int32_t>>{{8, 0}, {48, 1}, {96, 2}, {152, 3}}));
    std::vector<int32_t> ids;
    for (FltVertex* v = VertexTable(); v != nullptr; v = v->next)
        ids.push_back(v->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 2, 1, 0}));   // newest first
    for (int32_t id = 0; id < 4; id++)
        EXPECT_EQ(VertexById(id)->id, id);
    EXPECT_EQ(VertexIdAtOffset(96), 2);
    EXPECT_EQ(VertexAtOffset(96), VertexById(2));
}

TEST_F(PolygonTree, UnknownOffsetsAndIds)
{
    // No palette header: offsets count from 0. Two vertices at one offset
    // (a second palette): the first recorded one is meant.
    FltModel m;
    m.Header();
    m.Vertex(1, 0, 0);
    m.Palette(40);
    m.Vertex(2, 0, 0);
    Build(m);
    EXPECT_EQ(VertexIdAtOffset(0), 0);
    EXPECT_EQ(VertexIdAtOffset(40), 0);
    EXPECT_EQ(VertexById(0)->x, 1.0f);
    EXPECT_EQ(VertexById(1)->x, 2.0f);
    // The two lookups differ on an unknown offset: the id lookup falls back to 0, which can't be
    // told from a real hit on the first vertex, while VertexAtOffset gives nullptr.
    EXPECT_EQ(VertexIdAtOffset(12345), 0);   // the first vertex of the palette
    EXPECT_EQ(VertexAtOffset(12345), nullptr);
    EXPECT_EQ(VertexById(-1), nullptr);
    // With two vertices the valid ids are 0 and 1, so -1 and 2 are the nearest ones outside the
    // range.
    EXPECT_EQ(VertexById(2), nullptr);
}

// A model point (x, y, z) is stored as floats (x, -z, y), so (1, 2, 3) becomes (1, -3, 2). The
// expectations must come out the same for each revision, opcode and record length; at 1570 opcodes
// 69 and 70 are 4 bytes longer than at 1500.
TEST_F(PolygonTree, PositionsAreXMinusZY)
{
    struct Case {
        int32_t revision;
        int32_t opcode;
        int32_t length;
        uint32_t flags;
    } cases[] = {
        {1500, 68, 40, 0}, {1500, 69, 48, 0}, {1500, 70, 56, 0}, {1500, 71, 48, 0},
        {1570, 68, 40, 0}, {1570, 69, 52, 0}, {1570, 70, 60, 0}, {1570, 71, 48, 0},
        // The no-color flag changes nothing here: no vertex color is kept.
        {1500, 68, 40, 0x2000}, {1570, 70, 60, 0x2000},
    };
    for (const Case& c : cases) {
        FltModel m;
        m.Header(c.revision).Palette();
        m.Vertex(1, 2, 3, c.opcode, c.length, c.flags);
        m.Vertex(0.1, -1e300, 1e300, c.opcode, c.length, c.flags);   // beyond float: infinities
        // Just above the largest float rounds down to it; halfway to the next
        // power of two rounds up to infinity.
        m.Vertex(0x1.fffffe8p+127, 0x1.ffffffp+127, -0x1.fffffe8p+127, c.opcode, c.length, c.flags);
        Build(m);
        const FltVertex* v = VertexById(0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->x, 1.0f);
        EXPECT_EQ(v->y, -3.0f);
        EXPECT_EQ(v->z, 2.0f);
        const FltVertex* w = VertexById(1);
        EXPECT_EQ(w->x, 0.1f);
        // Both infinities are negative for different reasons: y is the negated model z of 1e300, z
        // is the model y of -1e300 unchanged.
        EXPECT_EQ(w->y, -HUGE_VALF);
        EXPECT_EQ(w->z, -HUGE_VALF);
        const FltVertex* u = VertexById(2);
        EXPECT_EQ(u->x, FLT_MAX);
        // The model z is negative here and the negation makes it positive, so y rounds to the same
        // FLT_MAX as x.
        EXPECT_EQ(u->y, FLT_MAX);
        EXPECT_EQ(u->z, HUGE_VALF);
        // Also restarts the ids, so that VertexById(0) is the first vertex of the next case.
        ResetPolygonTree();
    }
}

TEST_F(PolygonTree, FormatRevisionComesFromTheHeaderRecord)
{
    // A missing header is no failure: the result is 0 with revision 0. The first header found
    // counts, so 1600 wins over the later 1200. The raw head has length bytes 80 00, which is
    // 32768 unsigned but negative as a signed 16-bit number, and the message shows the unsigned
    // value.
    struct Case {
        const char* what;
        FltModel model;
        int32_t result;
        int32_t revision;
        const char* console;
    } cases[] = {
        {"empty file", FltModel(), 0, 0, ""},
        {"header", FltModel().Header(1570), 0, 1570, ""},
        {"header behind other records", FltModel().Group("g").Push().Header(1600).Header(1200), 0, 1600, ""},
        {"no header", FltModel().Group("g").Push().Pop(), 0, 0, ""},
        {"header of 16 bytes", FltModel().Header(1510, 16), 0, 1510, ""},
        {"header too short for the revision", FltModel().Header(1510, 12), 1, 0,
         "Error! Header record length 12 is out of range (16 to 32767)\n"},
        {"header length that reads negative", FltModel().Raw(std::string("\0\1\x80\0", 4)), 1, 0,
         "Error! Header record length 32768 is out of range (16 to 32767)\n"},
        {"file ends inside a head", FltModel().Group("g").Raw(std::string("\0", 1)), 0, 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        HandleFile file;
        ASSERT_NE(file.OpenRead(dir.Write("m.flt", c.model.bytes()).c_str()), 0);
        // A value no case expects, so the cases with revision 0 prove that the function stores the
        // 0 itself.
        int32_t revision = -7;
        testing::internal::CaptureStdout();
        EXPECT_EQ(FindFormatRevision(file, revision), c.result) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(revision, c.revision) << c.what;
            // Seeking by 0 from the current position moves nothing and returns where the file
            // stands. Build depends on this, as it hands the same open file straight on to
            // ReadModelRecords.
            EXPECT_EQ(file.SeekRead(0, 1), 0) << c.what;   // back at the start
        }
    }
}

TEST_F(PolygonTree, ReadingKeepsTreeRecordsAndTheLastColorTable)
{
    FltModel m = Triangles();
    m.ColorTable().Group("g").Push().Record(31, 8).ColorTable().Face("p", kTri).Pop().Record(200, 20);
    TempDir dir;
    HandleFile file;
    ASSERT_NE(file.OpenRead(dir.Write("m.flt", m.bytes()).c_str()), 0);
    std::vector<FltRecord*> kept;
    FltRecord* colorTable = nullptr;
    EXPECT_EQ(ReadModelRecords(file, 1500, 0, kept, colorTable), 0);
    std::vector<int32_t> opcodes;
    for (FltRecord* r : kept) {
        opcodes.push_back(FltOpcode(r));
        FreeFltRecord(r);
    }
    // Group, push, polygon, push, vertex list, pop, pop. The header, palette, vertices, color
    // tables and the records 31 and 200 are not among the kept ones; vertices go to the global
    // table during the read instead.
    EXPECT_EQ(opcodes, (std::vector<int32_t>{2, 10, 5, 10, 72, 11, 11}));
    ASSERT_NE(colorTable, nullptr);
    FreeFltRecord(colorTable);

    // A head cut short ends the read with a failure (the reader says why).
    FltModel cut = Triangles();
    // Three of the four head bytes: the opcode and half of the length. FindFormatRevision accepts
    // a file that ends inside a head, as the table above shows, but ReadModelRecords returns 1.
    cut.Group("g").Raw(std::string("\0\2\0", 3));
    HandleFile file2;
    ASSERT_NE(file2.OpenRead(dir.Write("cut.flt", cut.bytes()).c_str()), 0);
    // The pointers from the first read are already freed; left in place, the loop at the end would
    // free them again.
    kept.clear();
    colorTable = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadModelRecords(file2, 1500, 0, kept, colorTable), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    // Records read before the failure stay with the caller, who has to free them even though the
    // read returned 1.
    for (FltRecord* r : kept)
        FreeFltRecord(r);
}

}  // namespace

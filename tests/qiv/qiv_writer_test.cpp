// The QIV writer: the exact bytes of a small object, the order in which the
// bead tree and its payloads are written, the DOF block and the coords'
// record words, the script block's offsets, the dynamic polygon table, and
// the failures that must not pass as a written file.
#include <gtest/gtest.h>

#include <string>

#include "qiv/qiv_file.h"
#include "qiv_objects.h"
#include "support/temp_dir.h"

namespace {

// Frees what a save that failed to create its file left in the header.
void FreeTables(ObjectData* h)
{
    // Absent tables are null, which free accepts. The bead tree and the header itself are not
    // released here, so this suits an object without beads.
    std::free(h->textureTable);
    std::free(h->switchList);
    std::free(h->slotTable);
    std::free(h->dynamicVertexTable);
    std::free(h->scriptBlock);
    std::free(h->dofBlock);
    std::free(h->vertexList);
    std::free(h->coordList);
}

// Tests build an object, pass it to Save once and check the returned bytes at offsets worked out
// by hand from the record sizes.
class QivWriterTest : public testing::Test {
protected:
    // Saves the object (and deletes its header); gives the file's bytes.
    std::string Save(ObjectData* h, int32_t expected = 0)
    {
        QivFile qiv;
        std::string name = dir.File("object.QIV");
        // A failed expectation doesn't end the function, so the header is still deleted. The save
        // has already freed the tables and the tree, even when it reports a failure after creating
        // the file.
        EXPECT_EQ(qiv.SaveQiv(name.c_str(), h), expected);
        delete h;
        // The bytes are a copy, so a second Save in the same test may overwrite the file under the
        // same name.
        return ReadBytes(name);
    }

    // An object of three vertices and no tables but the script block.
    ObjectData* Triangle(bool withScript = true)
    {
        // Without the script block the tree starts at 128 + 120 + 60 = 308, which the tests below
        // call c.
        ObjectData* h = NewHeader();
        SetVertices(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        if (withScript)
            h->scriptBlock = MakeScriptBlock(0, {}, 0, 0, {}, {}, 0);
        return h;
    }

    TempDir dir;
};

TEST_F(QivWriterTest, OneTriangleObjectHasTheseExactBytes)
{
    ObjectData* h = Triangle();
    h->beadRoot = PolygonBead({0, 1, 2});
    std::string file = Save(h);

    std::string want;
    auto words = [&](std::initializer_list<uint32_t> list) {
        for (uint32_t w : list)
            AppendLE32(want, w);
    };
    auto f = [](float x) { return FloatBits(x); };
    // Header: script block at 128 (56 bytes), vertex list at 184 (3 x 40),
    // coord list at 304 (3 x 20), polygon at 364 (52 + 12), root bead at 428.
    words({444, 128, 105, 0x80, 3, 3, 0, 0, 0, 0, 1, 0});
    // Words 12 to 19 of the header. The root bead's offset is word 15, the vertex list word 16,
    // the coord list word 17 and the script block word 19.
    words({0, 0, 0, 428, 184, 304, 0, 128});
    // The box, the radius and five zero words bring the header to 32 words, or 128 bytes.
    words({f(-1), f(-2), f(-3), f(1), f(2), f(3), f(2.5f), 0, 0, 0, 0, 0});
    // Script block: only blockSize is not 0.
    words({0, 0, 0, 0, 0, 0, 0, 0, 0, 56, 0, 0, 0, 0});
    for (uint32_t i = 0; i < 3; i++)
        words({10 + i, f(0.5f), 0, f(float(i)), f(0.25f * float(i)), f(1), i % 2 == 0 ? 1u : 2u, i, 0, 0});
    // A coord takes five words: x, y, z, its flags and the offset of its DOF record, which is 0
    // here.
    words({0, 0, 0, 1, 0});
    words({f(1), 0, 0, 2, 0});
    words({0, f(1), 0, 1, 0});
    words({1, 0, f(0.5f), 7, 0, 0, f(1), f(-2), 3, 0, 0, 3, 0, 68, 136, 0});
    // The root bead is type 4 with its payload at 364 and neither child nor next. It ends at 428 +
    // 16 = 444, the file size in word 0.
    words({4, 364, 0, 0});
    EXPECT_EQ(file, want);
}

TEST_F(QivWriterTest, ObjectWithoutTablesHasOnlyTheBlocksThatAlwaysFollow)
{
    ObjectData* h = Triangle();
    std::string file = Save(h);
    EXPECT_EQ(file.size(), 128u + 56 + 120 + 60);
    EXPECT_EQ(FileWord(file, 0), file.size());
    EXPECT_EQ(FileWord(file, 4 * WordScriptBlock), 128u);
    // An absent table has offset 0, which can't be mistaken for a real one because the header
    // occupies the first 128 bytes.
    for (int word : {WordSwitchList, WordSlotTable, WordDofBlock, WordTextureTable, WordDynamicVertexTable,
                     WordDynamicPolygonCount, WordDynamicPolygonTable, WordBeadRoot, WordReserved})
        EXPECT_EQ(FileWord(file, 4 * size_t(word)), 0u) << "word " << word;
}

TEST_F(QivWriterTest, EmptyListsStandAtTheNextByte)
{
    ObjectData* h = NewHeader();
    std::string file = Save(h);
    EXPECT_EQ(file.size(), 128u);
    // Unlike the optional tables, an empty vertex or coord list still gets an offset. With nothing
    // after the header both are 128, the end of the file.
    EXPECT_EQ(FileWord(file, 4 * WordVertexList), 128u);
    EXPECT_EQ(FileWord(file, 4 * WordCoordList), 128u);
}

TEST_F(QivWriterTest, TablesFollowTheHeaderInOrder)
{
    ObjectData* h = Triangle();
    h->textureTableSize = 3;
    h->textureTable = NewTable<int32_t>(3);
    h->switchCount = 2;
    h->switchList = NewTable<uint32_t>(2);
    h->slotCount = 1;
    h->slotTable = NewTable<ObjectSlot>(1);
    h->dynamicVertexCount = 2;
    h->dynamicVertexTable = NewTable<DynamicVertex>(2);
    std::string file = Save(h);
    // Sizes add up from 128: 3 textures of 4 bytes, 2 switches of 4, one slot of 48, 2 dynamic
    // vertices of 16, then 56 for the script block.
    EXPECT_EQ(FileWord(file, 4 * WordTextureTable), 128u);
    EXPECT_EQ(FileWord(file, 4 * WordSwitchList), 140u);
    EXPECT_EQ(FileWord(file, 4 * WordSlotTable), 148u);
    EXPECT_EQ(FileWord(file, 4 * WordDynamicVertexTable), 196u);
    EXPECT_EQ(FileWord(file, 4 * WordScriptBlock), 228u);
    EXPECT_EQ(FileWord(file, 4 * WordVertexList), 284u);
}

TEST_F(QivWriterTest, SubfaceIsWrittenBeforeItsPolygon)
{
    // The subface polygon takes 64 bytes at c and its bead 16 at c + 64. The outer polygon follows
    // at c + 80 and its bead at c + 144.
    ObjectData* h = Triangle(false);
    Bead* root = PolygonBead({0, 1, 2});
    root->data.polygon->subface = PolygonBead({2, 1, 0});
    h->beadRoot = root;
    std::string file = Save(h);
    const uint32_t c = 128 + 120 + 60;   // first byte of the tree
    // The subface's polygon, its bead, the polygon, the polygon's bead.
    EXPECT_EQ(FileWord(file, c + 48), 2u * 68);
    EXPECT_EQ(FileWord(file, c + 64), uint32_t(BeadPolygon));
    EXPECT_EQ(FileWord(file, c + 68), c);
    // Byte 40 of a polygon holds its subface's offset. Writing the subface first means this offset
    // is known by the time the outer polygon is written.
    EXPECT_EQ(FileWord(file, c + 80 + 40), c + 64);
    EXPECT_EQ(FileWord(file, c + 80 + 48), 0u);
    EXPECT_EQ(FileWord(file, 4 * WordBeadRoot), c + 144);
    EXPECT_EQ(FileWord(file, c + 148), c + 80);
    EXPECT_EQ(file.size(), c + 160);
}

TEST_F(QivWriterTest, ChildListOfASubfaceBeadIsLeftOutAndGivenBack)
{
    // The sanitizer build's leak check shows the child list is freed.
    ObjectData* h = Triangle(false);
    Bead* root = PolygonBead({0, 1, 2});
    root->data.polygon->subface = PolygonBead({2, 1, 0});
    // A stored child would add at least 64 + 16 = 80 bytes, so the size check below would notice
    // it.
    root->data.polygon->subface->child = PolygonBead({1, 2, 0});
    h->beadRoot = root;
    std::string file = Save(h);
    const uint32_t c = 128 + 120 + 60;
    EXPECT_EQ(FileWord(file, c + 64 + 8), 0u);   // the subface bead's child word
    EXPECT_EQ(file.size(), c + 160);             // nothing of the child list stored
}

TEST_F(QivWriterTest, PayloadThenSiblingsThenChildrenThenTheBead)
{
    ObjectData* h = Triangle(false);
    // The polygon is the group's child and the sphere its next. The offsets show the sphere first,
    // so siblings come before children, and the group last, when both of its links are known.
    h->beadRoot = MakeBead(BeadGroup, PolygonBead({0, 1, 2}), SphereBead(4.0f));
    std::string file = Save(h);
    const uint32_t c = 128 + 120 + 60;
    // sphere payload, sphere bead, polygon, polygon bead, group bead
    EXPECT_EQ(FileWord(file, c), FloatBits(4.0f));
    EXPECT_EQ(FileWord(file, c + 4), uint32_t(BeadSphere));
    EXPECT_EQ(FileWord(file, c + 8), c);
    // The polygon starts at c + 20, after the 4-byte sphere record and its 16-byte bead. Byte 44
    // of it is the corner count.
    EXPECT_EQ(FileWord(file, c + 20 + 44), 3u);
    EXPECT_EQ(FileWord(file, c + 84), uint32_t(BeadPolygon));
    EXPECT_EQ(FileWord(file, c + 88), c + 20);
    const uint32_t group = c + 100;
    EXPECT_EQ(FileWord(file, 4 * WordBeadRoot), group);
    EXPECT_EQ(FileWord(file, group), uint32_t(BeadGroup));
    EXPECT_EQ(FileWord(file, group + 4), 0u);
    EXPECT_EQ(FileWord(file, group + 8), c + 84);   // child
    EXPECT_EQ(FileWord(file, group + 12), c + 4);   // next
    EXPECT_EQ(file.size(), group + 16);
}

TEST_F(QivWriterTest, NumbersStayAndUnstoredPayloadsGiveZero)
{
    ObjectData* h = Triangle(false);
    Bead* bsp = MakeBead(BeadBsp);
    bsp->data.plane = NewRecord<BspPlane>();
    Bead* matrix = MakeBead(BeadMatrix);
    matrix->data.matrix = NewRecord<MatrixRecord>();
    // Written in this order: matrix, bsp, slot, switch, dof.
    h->beadRoot = IndexBead(BeadDof, 3, nullptr,
                            IndexBead(BeadSwitch, 4, nullptr, IndexBead(BeadSlot, 5, nullptr, bsp)));
    // Linked afterwards because bsp is the innermost argument of the nested calls above. The list
    // is written from its end, so the last bead, matrix, comes first in the file.
    bsp->next = matrix;
    std::string file = Save(h);
    const uint32_t c = 128 + 120 + 60;
    // None of these beads has a stored payload, so they lie 16 bytes apart. The first number is
    // the type and the second the data word.
    const uint32_t want[5][2] = {{BeadMatrix, 0}, {BeadBsp, 0}, {BeadSlot, 5}, {BeadSwitch, 4}, {BeadDof, 3}};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(FileWord(file, c + 16 * i), want[i][0]);
        EXPECT_EQ(FileWord(file, c + 16 * i + 4), want[i][1]);
    }
}

TEST_F(QivWriterTest, TwoDofsAddTheirBlockAndCoordsNameItsRecords)
{
    // The same object without DOFs gives the base size, so the growth can be checked as 3 nodes of
    // 20 bytes plus 3 records of 232, which is 756.
    std::string plain = Save(Triangle(false));

    ObjectData* h = Triangle(false);
    h->dofCount = 2;
    h->dofBlock = MakeDofBlock(2);
    DofNode* nodes = h->dofBlock;
    DofRecord* records = DofBlockRecords(nodes, 2);
    for (int i = 0; i <= 2; i++) {
        nodes[i].record = &records[i];
        records[i].index = i;
        records[i].origin[0] = float(i);
    }
    // Set to something other than null so that the 0 expected in the file proves the pointer was
    // dropped.
    nodes[0].subtree = reinterpret_cast<Bead*>(nodes);   // never stored
    nodes[0].firstChild = &nodes[1];
    nodes[1].parent = &nodes[0];
    nodes[1].next = &nodes[2];
    nodes[2].parent = &nodes[0];
    // Coords 0, 1, 2 use records 0, 2, 1. A writer that took the coord's own index for the record
    // would fail.
    h->coordList[0].dof = &records[0];
    h->coordList[1].dof = &records[2];
    h->coordList[2].dof = &records[1];
    std::string file = Save(h);

    // This stops the test on a wrong size, since the reads below count on the block being there in
    // full.
    ASSERT_EQ(file.size(), plain.size() + 756);
    const uint32_t d = 128;
    EXPECT_EQ(FileWord(file, 4 * WordDofBlock), d);
    const uint32_t recordsAt = d + 60;
    // node 0: subtree 0, record 0, no parent, no next, first child node 1
    const uint32_t node0[5] = {0, recordsAt, 0, 0, d + 20};
    const uint32_t node1[5] = {0, recordsAt + 232, d, d + 40, 0};
    for (uint32_t k = 0; k < 5; k++) {
        EXPECT_EQ(FileWord(file, d + 4 * k), node0[k]);
        EXPECT_EQ(FileWord(file, d + 20 + 4 * k), node1[k]);
    }
    EXPECT_EQ(FileWord(file, recordsAt + 2 * 232), 2u);
    EXPECT_EQ(FileWord(file, recordsAt + 2 * 232 + 64), FloatBits(2.0f));
    const uint32_t coords = FileWord(file, 4 * WordCoordList);
    const uint32_t want[3] = {recordsAt, recordsAt + 2 * 232, recordsAt + 232};
    for (uint32_t i = 0; i < 3; i++) {
        uint32_t dof = FileWord(file, coords + 20 * i + 16);
        EXPECT_EQ(dof, want[i]);
        // Checks the rule behind the values: a coord's word must fall inside the block and on the
        // start of a record.
        EXPECT_TRUE(dof >= recordsAt && dof < d + 756 && (dof - recordsAt) % 232 == 0);
    }
}

TEST_F(QivWriterTest, ScriptBlockPointersBecomeFileOffsets)
{
    ObjectData* h = Triangle(false);
    h->textureTableSize = 1;
    // The 4 bytes of this table move the block off 128, so an offset counted from the wrong place
    // gives a wrong number.
    h->textureTable = NewTable<int32_t>(1);   // puts the block at X = 132
    h->scriptBlock = MakeScriptBlock(2, {3, 5}, 1, 1, {{0, 9}, {1, 0x3f800000}},
                                     {{1, 2}, {58, 0}, {3, 4}, {58, 0}}, 2);
    std::string file = Save(h);
    const uint32_t x = 132;
    ASSERT_EQ(FileWord(file, 4 * WordScriptBlock), x);
    // With x = 132 the arrays start at 188, 204, 212, 216, 232 and 248. The dynamic vertices lie
    // before the variables, although their header words come last.
    const uint32_t dofs = x + 56, switches = dofs + 16, slots = switches + 8, dyn = slots + 4,
                   vars = dyn + 16, code = vars + 16;
    // blockSize is 56 + 92 = 148. The entry point is two code entries of 8 bytes after the code,
    // at 264.
    const uint32_t header[14] = {2, dofs, 2, switches, 2, vars, 1, slots, 0, 56 + 16 + 8 + 4 + 16 + 16 + 32,
                                 code, code + 16, 1, dyn};
    for (uint32_t k = 0; k < 14; k++)
        EXPECT_EQ(FileWord(file, x + 4 * k), header[k]) << "word " << k;
    EXPECT_EQ(FileWord(file, switches), 3u);
    EXPECT_EQ(FileWord(file, switches + 4), 5u);
    EXPECT_EQ(FileWord(file, vars + 12), 0x3f800000u);
    EXPECT_EQ(FileWord(file, code + 16), 3u);
    // The vertex list follows directly at 132 + 148 = 280, which ties blockSize to the bytes
    // really written.
    EXPECT_EQ(FileWord(file, 4 * WordVertexList), x + header[9]);
}

// One row of the table: the polygon's flags and corners, how many dynamic vertices the object has,
// and whether the file should get a dynamic polygon entry.
struct DynamicCase {
    const char* what;
    uint32_t flags;
    std::vector<int32_t> corners;
    int32_t dynamicVertexCount;
    bool entry;
};

// The test library finds this by argument type and prints the case's text in failure messages
// instead of its raw bytes.
void PrintTo(const DynamicCase& c, std::ostream* os) { *os << c.what; }

class QivDynamicPolygonTest : public QivWriterTest, public testing::WithParamInterface<DynamicCase> {};

TEST_P(QivDynamicPolygonTest, EntryOnlyForADynamicPolygonOfThreeCorners)
{
    const DynamicCase& c = GetParam();
    ObjectData* h = NewHeader();
    SetVertices(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Vertex 3 and coord 0 now have different numbers, so the test can tell whether the table is
    // built from coords or from vertices.
    h->vertexList[3].coordIndex = 0;   // vertex 3 shares coord 0
    h->coordCount = 3;
    if (c.dynamicVertexCount > 0) {
        h->dynamicVertexCount = c.dynamicVertexCount;
        h->dynamicVertexTable = NewTable<DynamicVertex>(c.dynamicVertexCount);
    }
    h->beadRoot = PolygonBead(c.corners, c.flags);
    std::string file = Save(h);
    // The polygon follows the header, the dynamic vertices, 4 vertices of 40 bytes and 3 coords of
    // 20. One dynamic vertex puts it at 364 and none at 348.
    const uint32_t polygon = 128 + 16 * uint32_t(c.dynamicVertexCount) + 160 + 60;
    if (!c.entry) {
        EXPECT_EQ(FileWord(file, 4 * WordDynamicPolygonCount), 0u);
        EXPECT_EQ(FileWord(file, 4 * WordDynamicPolygonTable), 0u);
        EXPECT_EQ(file.size(), polygon + 52 + 4 * c.corners.size() + 16);
        return;
    }
    EXPECT_EQ(FileWord(file, 4 * WordDynamicPolygonCount), 1u);
    const uint32_t table = FileWord(file, 4 * WordDynamicPolygonTable);
    // An entry is 16 bytes, the polygon's offset and three coord offsets, and the table closes the
    // file. With four corners the polygon and bead end at 448, so the file has 464 bytes.
    EXPECT_EQ(table + 16, file.size());
    EXPECT_EQ(FileWord(file, table), polygon);
    // corners 3, 1, 2 name coords 0, 1, 2
    EXPECT_EQ(FileWord(file, table + 4), 0u);
    // Coord offsets count from the start of the coord list in steps of 20 bytes. The fourth corner
    // gets no place in the entry.
    EXPECT_EQ(FileWord(file, table + 8), 20u);
    EXPECT_EQ(FileWord(file, table + 12), 40u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QivDynamicPolygonTest,
    testing::Values(DynamicCase{"dynamic", PolygonDynamicVertex, {3, 1, 2, 0}, 1, true},
                    DynamicCase{"two corners", PolygonDynamicVertex, {3, 1}, 1, false},
                    DynamicCase{"no dynamic vertex table", PolygonDynamicVertex, {3, 1, 2}, 0, false},
                    DynamicCase{"not dynamic", 0, {3, 1, 2}, 1, false}),
    [](const testing::TestParamInfo<DynamicCase>& info) {
        // Test names can't hold spaces, so they become underscores. The names must also stay
        // different from one another within the suite.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(QivWriterTest, FileThatCannotBeCreatedIsResultOneAndFreesNothing)
{
    ObjectData* h = Triangle();
    QivFile qiv;
    // The folder in this path doesn't exist, so creating the file fails before anything is freed.
    // The test then has to release the object itself.
    EXPECT_EQ(qiv.SaveQiv(dir.File("missing/object.QIV").c_str(), h), 1);
    EXPECT_NE(h->scriptBlock, nullptr);
    FreeTables(h);
    delete h;
}

TEST_F(QivWriterTest, ShortWriteFailsTheSave)
{
    ObjectData* h = Triangle();
    h->beadRoot = PolygonBead({0, 1, 2});
    QivFile qiv;
    // On Linux this device opens normally but refuses data with a disk-full error. A small file
    // may fit in a stream's buffer, so the error may not appear until a flush or close.
    EXPECT_EQ(qiv.SaveQiv("/dev/full", h), 1);
    // Once the file is open the save owns the contents: they are freed and the pointers cleared
    // even on failure, leaving just the header to delete.
    EXPECT_EQ(h->scriptBlock, nullptr);
    EXPECT_EQ(h->beadRoot, nullptr);
    delete h;
}

// Objects that no file can store: the save fails (and still frees them).
TEST_F(QivWriterTest, UnstorableObjectsFailTheSave)
{
    {
        ObjectData* h = Triangle();
        // The record lives on the stack, so the writer must reject the pointer without trying to
        // free it.
        DofRecord stray{};
        h->coordList[1].dof = &stray;   // no DOF block holds it
        Save(h, 1);
    }
    {
        ObjectData* h = Triangle();
        // The table itself is valid and has one element, so the negative count alone is what makes
        // the save fail.
        h->slotCount = -1;
        h->slotTable = NewTable<ObjectSlot>(1);
        Save(h, 1);
    }
    {
        ObjectData* h = Triangle();
        // Static memory outside the script block: the pointer has no offset within the block, and
        // it must not be freed with it.
        static int32_t elsewhere[2];
        h->scriptBlock->dofArray = elsewhere;
        Save(h, 1);
    }
    // A subface bead must carry a polygon: one without, or with a box or
    // plane record, cannot be stored (its records are still given back).
    for (BeadType type : {BeadBox, BeadBsp, BeadPolygon, BeadGroup}) {
        ObjectData* h = Triangle();
        h->beadRoot = PolygonBead({0, 1, 2});
        Bead* odd = MakeBead(type);
        if (type == BeadBox)
            odd->data.box = NewRecord<BoxRecord>();
        else if (type == BeadBsp)
            odd->data.plane = NewRecord<BspPlane>();
        // The odd bead comes second, after a valid subface, so the check has to cover the whole
        // list and not just its head.
        h->beadRoot->data.polygon->subface = PolygonBead({2, 1, 0}, 0, odd);
        Save(h, 1);
    }
    {
        ObjectData* h = Triangle();
        h->beadRoot = PolygonBead({0, 1, 2}, PolygonDynamicVertex);
        // The dynamic flag and the table below make the writer look up this corner's coord for the
        // entry. Since 70 is not a multiple of 68, it names no vertex.
        h->beadRoot->data.polygon->vertices[1] = 70;   // not a vertex-list reference
        h->dynamicVertexCount = 1;
        h->dynamicVertexTable = NewTable<DynamicVertex>(1);
        Save(h, 1);
    }
}

// However long a list or deep a tree, the writer does not recurse.
TEST_F(QivWriterTest, LongListsAndDeepTreesAreWritten)
{
    constexpr int kBeads = 200000;
    ObjectData* h = Triangle(false);
    Bead* list = nullptr;
    for (int i = 0; i < kBeads; i++)
        list = IndexBead(BeadSwitch, i, nullptr, list);
    Bead* deep = nullptr;
    for (int i = 0; i < kBeads; i++)
        deep = MakeBead(BeadGroup, deep);
    // The root joins both shapes, one list of 200000 siblings and one chain of 200000 children, so
    // neither links may cost stack space.
    h->beadRoot = MakeBead(BeadGroup, deep, list);
    std::string file = Save(h);
    // These beads have no payload, so 400001 of them take 16 bytes apiece. With the 308 bytes
    // before the tree the file has 6400324.
    EXPECT_EQ(file.size(), 128u + 120 + 60 + 16 * (2 * kBeads + 1));
    EXPECT_EQ(FileWord(file, 0), file.size());
}

}  // namespace

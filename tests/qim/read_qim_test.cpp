// The whole read of a QIM file: the order of the stages, what each failure
// prints and that it frees what it made (the sanitizer build checks), the
// steps of the read itself (radius, switch list, dynamic vertex table,
// script block, version), and one complete object checked field by field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animscript/script_block.h"
#include "common/bytes.h"
#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/color_list.h"
#include "qim/dof_records.h"
#include "qim/free_object.h"
#include "qim/qim_object.h"
#include "qim/texture_list.h"
#include "qim_fixture.h"
#include "support/failing_read.h"

namespace {

// One read of a QIM file made of the given sections, with the given color
// list (by default black alone, the color of a polygon without Colo); '@'
// in a section stands for the scratch folder and a '/'.
class QimRead {
public:
    explicit QimRead(const std::vector<std::string>& sections, const std::vector<PackedColor>& colorList = {0})
        : colors(ColorTableOf(colorList)), text(QimText(sections))
    {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, dir.path + "/");
    }
    ~QimRead() { FreeObjectData(object); }
    QimRead(const QimRead&) = delete;
    QimRead& operator=(const QimRead&) = delete;

    std::string Write(const std::string& name, const std::string& content) const { return dir.Write(name, content); }

    ObjectData* Read()
    {
        std::string file = dir.Write("object.qim", text);
        out = CaptureOutput([&] {
            object = reader.ReadQim(file.c_str(), colors.empty() ? nullptr : colors.data(), int32_t(colors.size()), 0);
        });
        return object;
    }

    TempDir dir;
    std::vector<ColorEntry> colors;
    std::string text;
    QimObject reader;
    ObjectData* object = nullptr;
    std::string out;
};

const char* const kTriangleVertices = "V VertexNum 0 Coor 1 2 3 VertexNum 1 Coor -4 0 1 VertexNum 2 Coor 0 1 1 ZZZZ";

TEST(ReadQimTest, AFileThatDoesNotOpenGivesNullWithoutAMessage)
{
    QimObject reader;
    std::string out = CaptureOutput([&] { EXPECT_EQ(reader.ReadQim("/nonexistent/x.qim", nullptr, 0, 0), nullptr); });
    EXPECT_EQ(out, "");
}

// Each stage that fails the read, with what it prints.
TEST(ReadQimTest, FailedStages)
{
    struct Case {
        const char* what;
        std::vector<std::string> sections;
        const char* out;
    } cases[] = {
        {"no header section", {"Other ZZZZ"}, "Unexpected end of file! Can not find 'HeaderBead'!\nProblem reading header file!\n"},
        {"a header without Bead", {"HeaderBead Vert V ZZZZ", kTriangleVertices}, "Problem reading data file!\n"},
        {"no vertex section", {"HeaderBead Bead TOP ZZZZ", "TOP ZZZZ"}, "Problem reading vertices list!\n"},
        {"a side file before Vert", {"HeaderBead Patc @none.txt Vert V ZZZZ", kTriangleVertices},
         "Can not open Vertex Color Patch file!\nProblem reading header file!\n"},
        {"a section the bead tree names is missing",
         {"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP Bead A Chil 0 Bead GONE Chil 0 ZZZZ",
          "A Name a x Poly x 3 0 1 2 ZZZZ"},
         "Unexpected end of file! Can not find 'GONE'!\nProblem reading data file!\n"},
        {"a BSP bead whose splitter has nothing after it",
         {"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP Bead B Chil K ZZZZ",
          "B Name b x BSP x 0 0 1 0", "K Bead G1 Chil 0 Bead G2 Chil 0 Bead P Chil 0 ZZZZ",
          "G1 Name g1 x Grou", "G2 Name g2 x Grou", "P Name p x Poly x 3 0 1 2 ZZZZ"},
         "Problem with BSP bead!\n"},
        {"a texture section cut short",
         {"HeaderBead Vert V Text T Bead TOP ZZZZ", kTriangleVertices, "TOP ZZZZ", "T NAME t PATTERNID 0"},
         nullptr},
    };
    for (const Case& c : cases) {
        QimRead r(c.sections);
        EXPECT_EQ(r.Read(), nullptr) << c.what;
        if (c.out != nullptr)
            EXPECT_EQ(r.out, c.out) << c.what;
        else
            EXPECT_NE(r.out.find("Problem reading texture list!\n"), std::string::npos) << c.what << r.out;
        // Nothing of the failed read is left for the next one.
        for (DofRecord* record : DofPointerTable)
            EXPECT_EQ(record, nullptr);
        for (ObjectSlot* slot : SlotPointerTable)
            EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(DroppedBeads, nullptr);
    }
}

// A subface list holds polygon beads. Any other bead there, whatever its
// kind, refuses the read before its data is read, with a message that names
// it; nothing of the read is left (the sanitizer build checks for leaks of
// the box and plane records too).
TEST(ReadQimTest, ABeadThatIsNoPolygonInASubfaceListRefusesTheRead)
{
    struct Case {
        const char* what;
        std::string bead;   // section X
        const char* name;   // as the message names it
    } cases[] = {
        {"group", "X Name grp x Grou", "GRP"},
        {"object", "X Name obj x Obje", "OBJ"},
        {"slot", "X Name slot1 x Obje", "SLOT1"},
        {"DOF", "X Name dof1 x Degr Origin 0 0 0 ZZZZ", "DOF1"},
        {"switch", "X Name sw1 x Swit a b c 9", "SW1"},
        {"matrix", "X Name m x Matr x 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "M"},
        {"sphere", "X Name s x Sphe x 2", "S"},
        {"box", "X Name b x Box x 0 0 0 x 1 1 1", "B"},
        {"BSP", "X Name bsp x BSP x 0 0 1 0", "BSP"},
        {"Info", "X Name i x Info x 3 0 1 2 Subf K ZZZZ", "I"},
        {"an unknown type", "X Name u x Thing", "U"},
        {"a section without a Name record", "X Something", "X"},
        {"an include", "X Bead R Chil 0 ZZZZ", "X"},
        {"a bad DOF name, refused before its name is looked at", "X Name dofx x Degr ZZZZ", "DOFX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* owner : {"P Name p x Poly x 3 0 1 2 Subf F ZZZZ", "P Name p x Info x 0 Subf F ZZZZ"}) {
            QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP Bead P Chil 0 Bead R Chil 0 ZZZZ",
                       owner, "F Bead Q Chil 0 Bead X Chil K ZZZZ", "Q Name q x Poly x 3 0 1 2 TwoS ZZZZ", c.bead,
                       "K Bead R Chil 0 ZZZZ", "R Name r x Poly x 3 2 1 0 ZZZZ"});
            EXPECT_EQ(r.Read(), nullptr) << owner;
            EXPECT_EQ(r.out, std::string("Bead ") + c.name +
                                 " in a subface list is not a polygon! (A subface list holds polygon beads only)\n"
                                 "Problem reading data file!\n")
                << owner;
            for (DofRecord* record : DofPointerTable)
                EXPECT_EQ(record, nullptr);
            EXPECT_EQ(DroppedBeads, nullptr);
        }
    }
    // Polygon beads, two-sided copies and subfaces of subfaces are read.
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP Bead P Chil 0 ZZZZ",
               "P Name p x Poly x 3 0 1 2 Subf F ZZZZ", "F Bead Q Chil 0 ZZZZ",
               "Q Name q x Poly x 3 0 1 2 TwoS Subf G ZZZZ", "G Bead R Chil 0 ZZZZ", "R Name r x Poly x 3 2 1 0 ZZZZ"});
    ASSERT_NE(r.Read(), nullptr) << r.out;
    EXPECT_EQ(r.out, "");
}

// A failure after the DOF tree, the switch list and the slots frees them
// too; the sanitizer build checks that nothing leaks.
TEST(ReadQimTest, AFailureLateInTheReadFreesEverything)
{
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices,
               "TOP Bead D Chil DK Bead S Chil 0 Bead L Chil LK Bead B Chil BK ZZZZ",
               "D Name DOF1 x Degr Origin 1 0 0 ZZZZ", "DK Bead P Chil 0 ZZZZ", "S Name SW1 x Swit a b c 9",
               "L Name SLOT1 x Obje", "LK Bead P Chil 0 ZZZZ", "P Name p x Poly x 3 0 1 2 ZZZZ",
               "B Name b x BSP x 0 0 1 0", "BK Bead P Chil 0 ZZZZ"});
    EXPECT_EQ(r.Read(), nullptr);
    EXPECT_EQ(r.out, "Problem with BSP bead!\n");
}

TEST(ReadQimTest, RadiusAndBoxFromTheVertices)
{
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", "V VertexNum 0 Coor 1 2 3 VertexNum 1 Coor -4 0 1 ZZZZ",
               "TOP Bead A Chil 0 ZZZZ", "A Name a x Poly x 2 0 1 ZZZZ"});
    ObjectData* h = r.Read();
    ASSERT_NE(h, nullptr) << r.out;
    const float min[3] = {-4, 0, 1}, max[3] = {1, 2, 3};
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(h->boxMin[axis], min[axis]);
        EXPECT_EQ(h->boxMax[axis], max[axis]);
    }
    EXPECT_NEAR(h->radius, 5.385165f, 1e-6);
}

TEST(ReadQimTest, NoVerticesKeepTheStartBox)
{
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", "V ZZZZ", "TOP ZZZZ"});
    ObjectData* h = r.Read();
    ASSERT_NE(h, nullptr) << r.out;
    EXPECT_EQ(h->beadRoot, nullptr);
    EXPECT_EQ(h->boxMin[0], 1e10f);
    EXPECT_EQ(h->boxMax[2], -1e10f);
    EXPECT_NEAR(h->radius, 1.7320508e10f, 1e4);
    EXPECT_EQ(h->vertexCount, 0);
    EXPECT_EQ(h->coordCount, 0);
}

// A box or sphere bead read first keeps its box and radius.
TEST(ReadQimTest, ABoxBeadKeepsItsRadius)
{
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP Bead X Chil 0 ZZZZ",
               "X Name x x Box x 0 0 0 x 3 4 0"});
    ObjectData* h = r.Read();
    ASSERT_NE(h, nullptr) << r.out;
    EXPECT_EQ(h->radius, 5.0f);
    EXPECT_EQ(h->boxMax[1], 4.0f);
    EXPECT_EQ(h->boxMin[0], 0.0f);
}

TEST(ReadQimTest, SwitchList)
{
    {
        QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP ZZZZ"});
        ObjectData* h = r.Read();
        ASSERT_NE(h, nullptr) << r.out;
        EXPECT_EQ(h->switchList, nullptr);
        EXPECT_EQ(h->flags & ObjectHasSwitchList, 0u);
        EXPECT_EQ(h->scriptBlock->switchCount, 0);
    }
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices,
               "TOP Bead S3 Chil 0 Bead S1 Chil 0 Bead S2 Chil 0 ZZZZ", "S1 Name SW1 x Swit a b c 0x10",
               "S2 Name SW2 x Swit a b c 12", "S3 Name SW3 x Swit a b c 0xFFFFFFFF"});
    ObjectData* h = r.Read();
    ASSERT_NE(h, nullptr) << r.out;
    ASSERT_EQ(h->switchCount, 3);
    EXPECT_TRUE(h->flags & ObjectHasSwitchList);
    EXPECT_EQ(h->switchList[0], 16u);
    EXPECT_EQ(h->switchList[1], 12u);
    EXPECT_EQ(h->switchList[2], 0xFFFFFFFFu);
    ASSERT_NE(h->scriptBlock, nullptr);
    EXPECT_EQ(h->scriptBlock->switchArray[1], 12u);
}

// Dynamic vertex records: one never bound, one whose polygon was a slot
// marker (its vertex used by no polygon afterwards), one moved by its DOF.
TEST(ReadQimTest, DynamicVertexTable)
{
    QimRead r({"HeaderBead Vert V Bead TOP Dyna @dv.txt ZZZZ",
               "V VertexNum 0 Coor 1 2 3 VertexNum 1 Coor 2 2 3 VertexNum 2 Coor 1 3 3 VertexNum 3 Coor 9 9 9 ZZZZ",
               "TOP Bead D Chil DK Bead L Chil LK ZZZZ", "D Name DOF1 x Degr Origin 1 2 3 ZZZZ",
               "DK Bead P Chil 0 ZZZZ", "P Name tri x Poly x 3 0 1 2 ZZZZ", "L Name SLOT1 x Obje",
               "LK Bead M Chil 0 ZZZZ", "M Name mark x Poly x 1 3 ZZZZ"});
    r.Write("dv.txt", "1 nosuch 2 tri 0 mark -1\n");
    ObjectData* h = r.Read();
    ASSERT_NE(h, nullptr) << r.out;
    ASSERT_EQ(h->dynamicVertexCount, 3);
    EXPECT_TRUE(h->flags & ObjectHasDynamicVertices);
    const DynamicVertex* t = h->dynamicVertexTable;
    EXPECT_EQ(t[0].coordOffset, -1);
    EXPECT_EQ(t[0].x, 0.0f);
    EXPECT_EQ(t[2].coordOffset, -1);
    EXPECT_EQ(t[2].y, 0.0f);
    // Corner 2 of tri: (1, 3, 3) less the origin (1, 2, 3).
    ASSERT_GE(t[1].coordOffset, 0);
    EXPECT_EQ(t[1].coordOffset % 20, 0);
    EXPECT_EQ(t[1].x, 0.0f);
    EXPECT_EQ(t[1].y, 1.0f);
    EXPECT_EQ(t[1].z, 0.0f);
    EXPECT_EQ(h->coordList[t[1].coordOffset / 20].y, 1.0f);
    EXPECT_EQ(h->scriptBlock->dynVertexCount, 3);
}

TEST(ReadQimTest, AnObjectWithoutDynamicVertexFileHasNoTable)
{
    QimRead r({"HeaderBead Vert V Bead TOP ZZZZ", kTriangleVertices, "TOP ZZZZ"});
    ObjectData* h = r.Read();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dynamicVertexTable, nullptr);
    EXPECT_EQ(h->dynamicVertexCount, 0);
    EXPECT_EQ(h->flags & ObjectHasDynamicVertices, 0u);
    EXPECT_EQ(h->version, 100);
    EXPECT_EQ(h->headerSize, 128);
    EXPECT_EQ(h->flags & ObjectWritten, 0u);
    EXPECT_EQ(h->textureSetCount, 1);
}

// A complete object: vertices with colors, normals and texture coordinates,
// a texture section, polygons of every type (billboard, two-sided, with
// subface and transparency among them), a BSP bead, two nested DOFs,
// switches, a slot with matrix, an empty object, a script and dynamic
// vertices.
class CompleteObjectTest : public testing::Test {
protected:
    // The color list, in an order in which no color's index is its place in
    // the sorted table.
    enum ColorIndex { White, HalfBlack, Black, Red, Green, Blue };

    void SetUp() override
    {
        std::string list;
        AppendLE32(list, 8);
        for (auto [index, name] : {std::pair<int, const char*>{5, "wall"}, {2, "roof"}}) {
            AppendLE32(list, uint32_t(index));
            std::string field(name);
            field.resize(kTextureNameSize, '\0');
            list += field;
        }
        AppendLE32(list, 0xFFFFFFFFu);
        ASSERT_EQ(LoadTextureList(r.Write("texture.lst", list).c_str()), 0);
        r.Write("anim.ans", "ANSVAR { LONG a; }\nANSINIT { a = 1; }\nANSCODE { a = a + 1; }\n");
        r.Write("dyn.txt", "0 d2p\n2 FRONT\n0 nosuch\n0 mark\n-1\n");
        // The switch values are process-wide and kept from read to read.
        for (uint32_t& value : SwitchValueTable)
            value = 0;
        h = r.Read();
        ASSERT_NE(h, nullptr) << r.out;
    }
    void TearDown() override { FreeTextureList(); }

    static std::string Shape(const Bead* bead)
    {
        std::string text;
        for (; bead != nullptr; bead = bead->next) {
            if (!text.empty())
                text += ' ';
            text += std::to_string(bead->type);
            if (bead->type == BeadDof || bead->type == BeadSwitch || bead->type == BeadSlot)
                text += '.' + std::to_string(bead->data.index);
            if (bead->child != nullptr) {
                text += '[';
                text += Shape(bead->child);
                text += ']';
            }
        }
        return text;
    }

    static std::vector<int32_t> References(const Bead* bead)
    {
        const Polygon* p = bead->data.polygon;
        return std::vector<int32_t>(p->vertices, p->vertices + p->cornerCount + 1);
    }

    DofRecord* Record(int32_t k) { return DofBlockRecords(h->dofBlock, h->dofCount) + k; }

    QimRead r{{
        "HeaderBead Vert VERTS Text TEX Bead TOP Anim @anim.ans Disa 0x10000 Dyna @dyn.txt ZZZZ",
        "VERTS"
        " VertexNum 0 Coor 0 0 0 Norm 0 0 1 Text 0 0 Colo 1 0 0 1"
        " VertexNum 1 Coor 1 0 0 Norm 0 0 1 Text 1 0 Colo 0 1 0 1"
        " VertexNum 2 Coor 1 1 0 Norm 0 0 1 Text 1 1 Colo 0 0 1 1"
        " VertexNum 3 Coor 0 1 0 Norm 0 0 1 Text 0 1 Colo 1 1 1 1"
        " VertexNum 4 Coor 0 0 2 Norm 0 1 0 VertexNum 5 Coor 1 0 2 Norm 0 1 0 VertexNum 6 Coor 0 1 2 Norm 0 1 0"
        " VertexNum 7 Coor 3 0 0 VertexNum 8 Coor 4 0 0 VertexNum 9 Coor 3 1 0"
        " VertexNum 10 Coor 6 6 6 VertexNum 11 Coor 7 6 6 VertexNum 12 Coor 6 7 6 VertexNum 13 Coor 6 6 6"
        " VertexNum 14 Coor 5 6 7"
        " VertexNum 15 Coor 0 0 3 Norm 1 0 0 VertexNum 16 Coor 1 0 3 Norm 1 0 0 VertexNum 17 Coor 0 1 3 Norm 1 0 0"
        " VertexNum 18 Coor 2 2 2 Norm 1 0 0 VertexNum 19 Coor 8 -2 -1 ZZZZ",
        "TEX NAME wall PATTERNID 0 NAME roof PATTERNID 1 ZZZZ",
        "TOP Bead G Chil GK Bead BILL Chil 0 ZZZZ",
        "G Name g x Group",
        "GK Bead BSPB Chil BSPK Bead DOF1 Chil D1K Bead AFTER Chil 0 Bead AFTER2 Chil 0 Bead SW1 Chil 0"
        " Bead SW3 Chil 0 Bead SW2 Chil 0 Bead SLOT Chil SLK Bead MAT Chil 0 Bead EMPTY Chil 0 ZZZZ",
        "BSPB Name bsp x BSP x 0 0 1 0",
        "BSPK Bead FRONT Chil 0 Bead SPLIT Chil 0 Bead BACK Chil 0 ZZZZ",
        "FRONT Name front x Poly x 3 0 1 2 ZZZZ",
        "SPLIT Name split x Poly x 3 0 2 3 Text 0 1 Colo 255 255 255 255 ZZZZ",
        "BACK Name back x Poly x 3 4 5 6 TwoS Colo 0 0 255 255 ZZZZ",
        "DOF1 Name DOF1 x Degr Origin 1 0 0 PointXAxis 2 0 0 PointXYPlane 1 1 0 ZZZZ",
        "D1K Bead D1P Chil 0 Bead DOF2 Chil D2K ZZZZ",
        "D1P Name d1p x Poly x 3 7 8 9 Wire NoSh Colo 0 255 0 255 ZZZZ",
        "DOF2 Name D2 x Degr Origin 0 0 3 ZZZZ",
        "D2K Bead D2P Chil 0 ZZZZ",
        "D2P Name d2p x Poly x 3 15 16 17 Tran 32768 Subf SUBS ZZZZ",
        "SUBS Bead SUBP Chil 0 ZZZZ",
        "SUBP Name subp x Poly x 3 15 16 18 ZZZZ",
        "AFTER Name after x Poly x 3 10 11 12 ZZZZ",
        "AFTER2 Name after2 x Poly x 3 13 12 11 ZZZZ",
        "SW1 Name SW1 x Swit a b c 0x10",
        "SW3 Name SW10312 x Swit a b c 7",
        "SW2 Name SW2 x Swit a b c 34",
        "SLOT Name SLOT1 x Object",
        "SLK Bead MARK Chil 0 ZZZZ",
        "MARK Name mark x Poly x 1 14 ZZZZ",
        "MAT Name mat x Matr x 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
        "EMPTY Name empty x Obje",
        "BILL Name bill x Poly x 3 7 8 9 Bill ZZZZ",
    }, {PackFloatColor(1, 1, 1, 1), 0x7f000000u, 0, PackFloatColor(1, 0, 0, 1), PackFloatColor(0, 1, 0, 1),
        PackFloatColor(0, 0, 1, 1)}};
    ObjectData* h = nullptr;
};

TEST_F(CompleteObjectTest, Header)
{
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(h->fileSize, 0);
    EXPECT_EQ(h->headerSize, 128);
    EXPECT_EQ(h->version, 100);
    EXPECT_EQ(h->flags, uint32_t(ObjectHasBillboard) | ObjectHasDofTree | ObjectHasSwitchList | ObjectHasSlotTable |
                            ObjectHasDynamicVertices | 0x10000u);
    EXPECT_EQ(h->vertexCount, 28);
    EXPECT_EQ(h->coordCount, 27);
    EXPECT_EQ(h->textureTableSize, 2);
    EXPECT_EQ(h->dofCount, 2);
    EXPECT_EQ(h->switchCount, 3);
    EXPECT_EQ(h->slotCount, 1);
    EXPECT_EQ(h->textureSetCount, 1);
    EXPECT_EQ(h->texturesPerSet, 2);
    ASSERT_NE(h->textureTable, nullptr);
    EXPECT_EQ(h->textureTable[0], 5);
    EXPECT_EQ(h->textureTable[1], 2);
    ASSERT_NE(h->switchList, nullptr);
    EXPECT_EQ(h->switchList[0], 0x10u);
    EXPECT_EQ(h->switchList[1], 34u);
    EXPECT_EQ(h->switchList[2], 7u);
    // The box of every vertex read, and its farthest corner (8, 7, 7).
    const float min[3] = {0, -2, -1}, max[3] = {8, 7, 7};
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(h->boxMin[axis], min[axis]);
        EXPECT_EQ(h->boxMax[axis], max[axis]);
    }
    EXPECT_FLOAT_EQ(h->radius, std::sqrt(162.0f));
    EXPECT_EQ(h->dynamicPolygonCount, 0);
    EXPECT_EQ(h->dynamicPolygonTable, nullptr);
    EXPECT_EQ(h->reserved, 0);
}

TEST_F(CompleteObjectTest, SlotTable)
{
    ASSERT_NE(h->slotTable, nullptr);
    const ObjectSlot& slot = h->slotTable[0];
    EXPECT_EQ(slot.position[0], 5.0f);
    EXPECT_EQ(slot.position[1], 6.0f);
    EXPECT_EQ(slot.position[2], 7.0f);
    const float matrix[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(slot.matrix[i], matrix[i]);
}

// The BSP bead became a group around its node (a DOF bead follows it); the
// slot lost its marker, the empty object went; the billboard follows G.
TEST_F(CompleteObjectTest, BeadTree)
{
    EXPECT_EQ(Shape(h->beadRoot), "1[1[5[4] 4 4] 8.1[4 8.2[4]] 4 4 10.0 10.2 10.1 13.0 14] 4");
    const Bead* g = h->beadRoot;
    const Bead* bsp = g->child;
    const Bead* split = bsp->child;
    const Bead* dof1 = bsp->next;
    const Bead* d2p = dof1->child->next->child;
    EXPECT_EQ(bsp->data.record, nullptr);
    const Bead* matrix = dof1->next->next->next->next->next->next->next;
    ASSERT_EQ(matrix->type, uint32_t(BeadMatrix));
    EXPECT_EQ(matrix->data.matrix->m[8], 11.0f);
    ASSERT_NE(d2p->data.polygon->subface, nullptr);
    EXPECT_EQ(d2p->data.polygon->subface->next, nullptr);
    EXPECT_EQ(split->data.polygon->texture, 0);
}

// Every polygon: type, flags, color, plane, texture, and its references
// (vertex-list index x 68, the closing one plain).
TEST_F(CompleteObjectTest, Polygons)
{
    const Bead* g = h->beadRoot;
    const Bead* split = g->child->child;
    const Bead* front = split->child;
    const Bead* back = split->next;
    const Bead* backCopy = back->next;
    const Bead* d1p = g->child->next->child;
    const Bead* d2p = d1p->next->child;
    const Bead* subp = d2p->data.polygon->subface;
    const Bead* after = g->child->next->next;
    const Bead* after2 = after->next;
    const Bead* bill = g->next;
    struct Expect {
        const char* what;
        const Bead* bead;
        int32_t type;
        uint32_t flags;
        int32_t color;
        float plane[4];
        std::vector<int32_t> references;
    } expect[] = {
        {"billboard", bill, PolygonPlain, PolygonBillboard, Black, {0, 0, 1, 0}, {4, 5, 6}},
        {"textured splitter with the dynamic vertex", split, PolygonTexturedMode,
         PolygonAllCornerColors | PolygonAllCornerNormals | PolygonDynamicVertex, White, {0, 0, 1, 0}, {7, 8, 9}},
        {"two-sided", back, PolygonCornerNormals, PolygonTwoSided | PolygonAllCornerNormals, Blue, {0, 0, 1, -2},
         {10, 11, 12}},
        {"its reversed copy", backCopy, PolygonCornerNormals, PolygonTwoSided | PolygonAllCornerNormals, Blue,
         {0, 0, -1, 2}, {13, 14, 15}},
        {"corner colors", front, PolygonCornerColors, PolygonAllCornerColors | PolygonAllCornerNormals, Black,
         {0, 0, 1, 0}, {16, 17, 18}},
        {"plain under DOF 1, moved", d1p, PolygonPlain, PolygonWireframe | PolygonNoShading, Green, {0, 0, 1, 0},
         {19, 20, 21}},
        {"translucent under DOF 2, moved", d2p, PolygonCornerNormals, PolygonAllCornerNormals | PolygonDynamicVertex,
         HalfBlack, {0, 0, 1, 0}, {22, 23, 24}},
        {"its subface", subp, PolygonCornerNormals, PolygonAllCornerNormals, Black,
         {0, 0.4472136f, 0.8944272f, 0}, {25, 26, 27}},
        {"after a DOF bead: not walked", after, PolygonPlain, 0, Black, {0, 0, 1, -6}, {0, 1, 2}},
        {"sharing a coord with it", after2, PolygonPlain, 0, Black, {0, 0, -1, 6}, {3, 2, 1}},
    };
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.what);
        ASSERT_EQ(e.bead->type, e.bead == split ? uint32_t(BeadBspNode) : uint32_t(BeadPolygon));
        const Polygon* p = e.bead->data.polygon;
        EXPECT_EQ(p->type, e.type);
        EXPECT_EQ(p->flags, e.flags);
        EXPECT_EQ(p->colorIndex, e.color);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(p->plane[i], e.plane[i], 1e-6) << i;
        EXPECT_EQ(p->texture, e.bead == split ? 0 : -1);
        EXPECT_EQ(p->reserved, 0);
        EXPECT_EQ(p->transparency, e.bead == d2p ? 32768 * (1.0f / 65535) : 0.0f);
        ASSERT_EQ(p->cornerCount, 3);
        std::vector<int32_t> encoded;
        for (int32_t index : e.references)
            encoded.push_back(index * 68);
        encoded.push_back(e.references[0]);
        EXPECT_EQ(References(e.bead), encoded);
    }
}

// The vertex list: each record a copy of the section's vertex it stands for
// (a DOF copy per walked corner), its coord moved by its DOF's origin.
TEST_F(CompleteObjectTest, VertexAndCoordLists)
{
    struct Source {
        int32_t colorIndex;
        float normal[3];
        float u, v;
        uint32_t flags;
        float position[3];
    };
    // The section's vertices, with the values they carry.
    const Source v[] = {
        {Red, {0, 0, 1}, 0, 0, 7, {0, 0, 0}},     {Green, {0, 0, 1}, 1, 0, 7, {1, 0, 0}},
        {Blue, {0, 0, 1}, 1, 1, 7, {1, 1, 0}},    {White, {0, 0, 1}, 0, 1, 7, {0, 1, 0}},
        {White, {0, 1, 0}, 0, 1, 1, {0, 0, 2}},   {White, {0, 1, 0}, 0, 1, 1, {1, 0, 2}},
        {White, {0, 1, 0}, 0, 1, 1, {0, 1, 2}},   {White, {0, 1, 0}, 0, 1, 0, {3, 0, 0}},
        {White, {0, 1, 0}, 0, 1, 0, {4, 0, 0}},   {White, {0, 1, 0}, 0, 1, 0, {3, 1, 0}},
        {White, {0, 1, 0}, 0, 1, 0, {6, 6, 6}},   {White, {0, 1, 0}, 0, 1, 0, {7, 6, 6}},
        {White, {0, 1, 0}, 0, 1, 0, {6, 7, 6}},   {White, {0, 1, 0}, 0, 1, 0, {6, 6, 6}},
        {White, {0, 1, 0}, 0, 1, 0, {5, 6, 7}},   {White, {1, 0, 0}, 0, 1, 1, {0, 0, 3}},
        {White, {1, 0, 0}, 0, 1, 1, {1, 0, 3}},   {White, {1, 0, 0}, 0, 1, 1, {0, 1, 3}},
        {White, {1, 0, 0}, 0, 1, 1, {2, 2, 2}},
    };
    // Per list record: the section vertex, the DOF (-1: not walked), and
    // whether it is the dynamic vertex's copy.
    struct ListRecord {
        int32_t source;
        int32_t dof;
        bool dynamic;
    };
    const ListRecord list[] = {
        {10, -1, false}, {11, -1, false}, {12, -1, false}, {13, -1, false},   // after, after2
        {7, 0, false},   {8, 0, false},   {9, 0, false},                      // billboard
        {0, 0, false},   {2, 0, true},    {3, 0, false},                      // splitter
        {4, 0, false},   {5, 0, false},   {6, 0, false},                      // two-sided
        {6, 0, false},   {5, 0, false},   {4, 0, false},                      // reversed copy
        {0, 0, false},   {1, 0, false},   {2, 0, false},                      // front
        {7, 1, false},   {8, 1, false},   {9, 1, false},                      // under DOF 1
        {15, 2, true},   {16, 2, false},  {17, 2, false},                     // under DOF 2
        {15, 2, false},  {16, 2, false},  {18, 2, false},                     // its subface
    };
    const float origin[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 3}};
    ASSERT_EQ(h->vertexCount, int32_t(std::size(list)));
    for (int32_t i = 0; i < h->vertexCount; i++) {
        SCOPED_TRACE(i);
        const Vertex& vertex = h->vertexList[i];
        const Source& s = v[list[i].source];
        EXPECT_EQ(vertex.colorIndex, s.colorIndex);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_EQ(vertex.normal[axis], s.normal[axis]);
        EXPECT_EQ(vertex.u, s.u);
        EXPECT_EQ(vertex.v, s.v);
        const bool walked = list[i].dof >= 0;
        const uint32_t flags = s.flags | (walked ? VertexDofMoved : 0u) | (list[i].dynamic ? VertexDynamic : 0u);
        EXPECT_EQ(vertex.flags, flags);
        EXPECT_EQ(vertex.reserved[0], 0u);
        EXPECT_EQ(vertex.reserved[1], 0u);
        // One coord each, but the two after the DOF bead at one position.
        const int32_t coord = i == 3 ? 0 : i < 3 ? i : i - 1;
        ASSERT_EQ(vertex.coordIndex, coord);
        const Coord& c = h->coordList[coord];
        const float* o = origin[walked ? list[i].dof : 0];
        EXPECT_EQ(c.x, s.position[0] - o[0]);
        EXPECT_EQ(c.y, s.position[1] - o[1]);
        EXPECT_EQ(c.z, s.position[2] - o[2]);
        // The coord's flags are the vertex's when it was made, never moved
        // by the offset walk.
        const uint32_t coordFlags = walked ? (s.flags | (list[i].dynamic ? VertexDynamic : 0u) | CoordDofCopy) : 0u;
        if (list[i].source <= 9 && i >= 4 && i <= 6)   // a DOF copy of a billboard copy
            EXPECT_EQ(c.flags, uint32_t(CoordDofCopy));
        else
            EXPECT_EQ(c.flags, coordFlags);
        EXPECT_EQ(c.dof, Record(walked ? list[i].dof : 0));
    }
}

TEST_F(CompleteObjectTest, DofBlock)
{
    ASSERT_NE(h->dofBlock, nullptr);
    const DofNode* n = h->dofBlock;
    EXPECT_EQ(n[0].subtree, h->beadRoot);
    EXPECT_EQ(n[0].record, Record(0));
    EXPECT_EQ(n[0].parent, nullptr);
    EXPECT_EQ(n[0].next, nullptr);
    EXPECT_EQ(n[0].firstChild, &n[1]);
    const Bead* dof1 = h->beadRoot->child->next;
    EXPECT_EQ(n[1].subtree, dof1->child);
    EXPECT_EQ(n[1].record, Record(1));
    EXPECT_EQ(n[1].parent, &n[0]);
    EXPECT_EQ(n[1].next, nullptr);
    EXPECT_EQ(n[1].firstChild, &n[2]);
    EXPECT_EQ(n[2].subtree, dof1->child->next->child);
    EXPECT_EQ(n[2].record, Record(2));
    EXPECT_EQ(n[2].parent, &n[1]);
    EXPECT_EQ(n[2].firstChild, nullptr);

    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float frame2[9] = {0, 0, 0, -1, 0, 0, 0, 0, 0};
    const float origins[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 3}};
    for (int32_t k = 0; k <= 2; k++) {
        SCOPED_TRACE(k);
        const DofRecord* record = Record(k);
        EXPECT_EQ(record->index, k);
        EXPECT_EQ(record->flags, k == 2 ? DofFrameNotIdentity : 0u);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(record->origin[i], origins[k][i]);
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(record->matrixA[i], identity[i]);
            EXPECT_EQ(record->matrixB[i], identity[i]);
            EXPECT_EQ(record->frame[i], k == 0 ? 0.0f : k == 1 ? identity[i] : frame2[i]);
        }
        for (uint32_t word : record->reserved)
            EXPECT_EQ(word, 0u);
        for (uint32_t word : record->reserved2)
            EXPECT_EQ(word, 0u);
    }
}

// The records in file order: under DOF 2, the splitter's corner (its first
// copy), a name no polygon has, the removed slot marker.
TEST_F(CompleteObjectTest, DynamicVerticesAndScriptBlock)
{
    ASSERT_EQ(h->dynamicVertexCount, 4);
    const DynamicVertex* t = h->dynamicVertexTable;
    EXPECT_EQ(t[0].coordOffset, 21 * 20);
    EXPECT_EQ(t[0].x, 0.0f);
    EXPECT_EQ(t[0].y, 0.0f);
    EXPECT_EQ(t[0].z, 0.0f);
    EXPECT_EQ(t[1].coordOffset, 7 * 20);
    EXPECT_EQ(t[1].x, 1.0f);
    EXPECT_EQ(t[1].y, 1.0f);
    EXPECT_EQ(t[1].z, 0.0f);
    for (int i : {2, 3}) {
        EXPECT_EQ(t[i].coordOffset, -1);
        EXPECT_EQ(t[i].x, 0.0f);
    }

    const ScriptBlock* s = h->scriptBlock;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->dofCount, 2);
    EXPECT_EQ(s->switchCount, 3);
    EXPECT_EQ(s->switchArray[2], 7u);
    EXPECT_EQ(s->slotCount, 1);
    EXPECT_EQ(s->dynVertexCount, 4);
    EXPECT_EQ(s->animVarCount, 1);
    ASSERT_NE(s->code, nullptr);
    EXPECT_EQ(s->codeEntry, s->code + r.reader.initLength);
    EXPECT_EQ(s->blockSize, 56 + 16 + 12 + 4 + 64 + 8 + 8 * r.reader.emitCount);
}

} // namespace

namespace {

// A read of a QIM file, its side file or its script on a disk that fails past
// the file's first 64 KB (read through a window of that size, so the bytes
// of the first window are in hand when it opens). Without the failure every
// case reads whole; with it the file is one that could not be read: a QIM
// file gives null without a message, a side file the message of one that
// does not open, a script a failed compile without a message.
TEST(ReadQimTest, AFileThatCanNotBeReadToItsEnd)
{
    const std::string pad(100000, ' ');
    struct Case {
        const char* what;
        std::string header;
        bool padSection;     // a section of spaces after the others
        std::string side;    // side.txt, the file that fails; none: the QIM file fails
        const char* out;     // with the failure
        bool read;           // the object is read all the same
    } cases[] = {
        {"QIM file, inside a section", "HeaderBead Vert V Bead TOP" + pad + "ZZZZ", false, "", "", false},
        {"QIM file, after its last section", "HeaderBead Vert V Bead TOP ZZZZ", true, "", "", false},
        {"dynamic vertex file", "HeaderBead Vert V Bead TOP Dyna @side.txt", false, "0 a" + pad + "-1",
         "Can not open Dynamic Vertex file!\nProblem reading header file!\n", false},
        {"vertex color patch file", "HeaderBead Vert V Bead TOP Patc @side.txt", false, "0 a 0 0 0 1" + pad + "-1",
         "Can not open Vertex Color Patch file!\nProblem reading header file!\n", false},
        {"script", "HeaderBead Anim @side.txt Vert V Bead TOP ZZZZ", false,
         "ANSVAR { LONG a;" + pad + "}\nANSINIT { a = 1; }\nANSCODE { a = a + 1; }\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool failing : {false, true}) {
            std::vector<std::string> sections{c.header, "V VertexNum 0 Coor 1 2 3 VertexNum 1 Coor -4 0 1 ZZZZ",
                                              "TOP Bead A Chil 0 ZZZZ", "A Name a x Poly x 2 0 1 ZZZZ"};
            if (c.padSection)
                sections.push_back("PAD" + pad);
            QimRead r(sections);
            // Read writes the QIM file again in place: the failure knows it
            // by its inode.
            std::string bad = c.side.empty() ? r.Write("object.qim", r.text) : r.Write("side.txt", c.side);
            std::unique_ptr<FailingRead> failure;
            if (failing)
                failure = std::make_unique<FailingRead>(bad, 70000);
            ObjectData* h = r.Read();
            failure.reset();
            const bool script = c.header.find("Anim") != std::string::npos;
            if (!failing) {
                EXPECT_NE(h, nullptr) << r.out;
                EXPECT_EQ(r.reader.animationResult, script ? 1 : 0);
                continue;
            }
            EXPECT_GT(FailingRead::Failures(), 0);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(h != nullptr, c.read) << r.out;
            EXPECT_EQ(r.reader.animationResult, 0);
        }
    }
}

}  // namespace

// The whole read of a QIM file: the order of the stages, what each failure
// prints and that it frees what it made (the sanitizer build checks), the
// steps of the read itself (radius, switch list, dynamic vertex table,
// script block, version), and one complete object checked field by field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animscript/script_block.h"
#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/color_list.h"
#include "qim/dof_records.h"
#include "qim/free_object.h"
#include "qim/qim_object.h"
#include "qim/texture_list.h"
#include "qim_fixture.h"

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

} // namespace

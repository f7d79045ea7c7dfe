// Objects at the edges of what a QIM file can say, converted by the tool
// and loaded back: the loader accepts each file only when every offset and
// count in it lies inside it, so each case also shows that the reader's
// object and the writer agree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "animscript/script_block.h"
#include "qim/color_list.h"
#include "converter_fixture.h"

namespace {

const std::string kHeader = "HeaderBead Vert VERTS Bead TOP";
const std::string kVertices =
    "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 VertexNum 3 Coor 1 1 0 ZZZZ";

// A triangle bead section over the four vertices above.
std::string Triangle(const std::string& section, const std::string& name, const std::string& attributes = "")
{
    return section + " Name " + name + " x Poly x 3 0 1 2 Colo 255 0 0 255 " + attributes + " ZZZZ";
}

// A mesh of triangles (i, i + 1, i + 2) over vertices at distinct positions,
// each polygon bead in a section of its own, one vertex and one list entry
// a line (as real files have them: every section search first reads the
// rest of the line it starts on).
std::string MeshQim(int vertices, int polygons)
{
    std::string verts = "VERTS";
    for (int i = 0; i < vertices; i++)
        verts += "\nVertexNum " + std::to_string(i) + " Coor " + std::to_string(i % 100) + " " +
                 std::to_string(i / 100) + " 0";
    std::vector<std::string> sections = {kHeader + " ZZZZ", verts + " ZZZZ"};
    std::string list = "TOP";
    for (int i = 0; i < polygons; i++) {
        list += "\nBead P" + std::to_string(i) + " Chil 0";
        sections.push_back("P" + std::to_string(i) + " Name p x Poly x 3 " + std::to_string(i % vertices) + " " +
                           std::to_string((i + 1) % vertices) + " " + std::to_string((i + 2) % vertices) +
                           " Colo 255 0 0 255 ZZZZ");
    }
    sections.push_back(list + " ZZZZ");
    return QimSections(sections);
}

struct EdgeObject {
    const char* what;
    std::string qim;
    std::map<std::string, std::string> sideFiles;
    std::string printed;   // a line the run must print besides the conversion line; "" for none
    std::function<void(const LoadedQiv&)> check;
};

const uint32_t kGreen = 0xFF00FF00;

std::vector<EdgeObject> EdgeObjects()
{
    return {
        {"empty bead list", QimSections({kHeader + " ZZZZ", kVertices, "TOP ZZZZ"}), {}, "",
         [](const LoadedQiv& q) {
             EXPECT_EQ(q.object->beadRoot, nullptr);
             EXPECT_EQ(q.object->vertexCount, 0);
         }},
        {"BSP node in its bead's place",
         QimSections({kHeader + " ZZZZ", kVertices, "TOP Bead B Chil BK ZZZZ", "B Name b x BSP x 0 0 1 0",
                      "BK Bead P1 Chil 0 Bead P2 Chil 0 ZZZZ", Triangle("P1", "p1"), Triangle("P2", "p2")}),
         {}, "",
         [](const LoadedQiv& q) {
             ASSERT_NE(q.object->beadRoot, nullptr);
             EXPECT_EQ(q.object->beadRoot->type, uint32_t(BeadBspNode));
             EXPECT_EQ(q.Polygons().size(), 2u);
         }},
        {"slot with matrix, box and sphere",
         QimSections({kHeader + " ZZZZ", kVertices,
                      "TOP Bead X Chil 0 Bead SPH Chil 0 Bead S Chil SK Bead M Chil 0 Bead T Chil 0 ZZZZ",
                      "X Name box x Box x -1 -2 -3 x 4 5 6", "SPH Name s x Sphere x 9", "S Name SLOT1 x Object",
                      "SK Bead MARK Chil 0 ZZZZ",
                      "MARK Name mark x Poly x 3 3 1 2 ZZZZ",
                      "M Name m x Matrix x 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", Triangle("T", "t")}),
         {}, "",
         [](const LoadedQiv& q) {
             const ObjectData& o = *q.object;
             EXPECT_FLOAT_EQ(o.boxMin[2], -3.0f);
             EXPECT_FLOAT_EQ(o.boxMax[0], 4.0f);
             EXPECT_FLOAT_EQ(o.radius, std::sqrt(4.0f * 4 + 5 * 5 + 6 * 6));
             ASSERT_EQ(o.slotCount, 1);
             ASSERT_NE(o.slotTable, nullptr);
             EXPECT_FLOAT_EQ(o.slotTable[0].position[0], 1.0f);
             EXPECT_FLOAT_EQ(o.slotTable[0].position[1], 1.0f);
             EXPECT_FLOAT_EQ(o.slotTable[0].matrix[3], 5.0f);
             EXPECT_FLOAT_EQ(o.slotTable[0].matrix[8], 11.0f);
             // The marker polygon left the tree.
             EXPECT_EQ(q.Polygons().size(), 1u);
         }},
        {"dynamic vertices",
         QimSections({kHeader + " Dyna dv.txt", kVertices, "TOP Bead T Chil 0 ZZZZ", Triangle("T", "tri")}),
         {{"dv.txt", "0 tri 2 TRI 1 other -1"}}, "",
         [](const LoadedQiv& q) {
             const ObjectData& o = *q.object;
             ASSERT_EQ(o.dynamicVertexCount, 3);
             EXPECT_EQ(o.dynamicVertexTable[0].coordOffset, 0);
             EXPECT_EQ(o.dynamicVertexTable[2].coordOffset, -1);
             EXPECT_EQ(o.dynamicPolygonCount, 1);
             ASSERT_EQ(q.Polygons().size(), 1u);
             EXPECT_TRUE(q.Polygons()[0]->flags & PolygonDynamicVertex);
         }},
        {"vertex color patch",
         QimSections({kHeader + " Patc pc.txt", kVertices, "TOP Bead T Chil 0 ZZZZ", Triangle("T", "tri")}),
         {{"pc.txt", "1 TRI 0 1 0 1 -1"}}, "",
         [](const LoadedQiv& q) {
             const ObjectData& o = *q.object;
             ASSERT_EQ(o.vertexCount, 3);
             EXPECT_EQ(o.vertexList[1].colorIndex, 1);
             EXPECT_TRUE(o.vertexList[1].flags & VertexHasColor);
         }},
        {"billboard, tree, two-sided, subfaces and an Info bead",
         QimSections({kHeader + " ZZZZ", kVertices,
                      "TOP Bead B Chil 0 Bead R Chil 0 Bead W Chil 0 Bead I Chil 0 ZZZZ", Triangle("B", "b", "Bill"),
                      Triangle("R", "r", "Tree TwoS"), Triangle("W", "w", "Subf SUBS"),
                      "I Name i x Info x 1 0 Subf ISUBS ZZZZ", "SUBS Bead S1 Chil 0 Bead S2 Chil 0 ZZZZ",
                      Triangle("S1", "s1"), Triangle("S2", "s2"), "ISUBS Bead S3 Chil 0 ZZZZ", Triangle("S3", "s3")}),
         {}, "",
         [](const LoadedQiv& q) {
             std::vector<const Polygon*> polygons = q.Polygons();
             ASSERT_EQ(polygons.size(), 4u);
             EXPECT_TRUE(polygons[0]->flags & PolygonBillboard);
             EXPECT_TRUE(polygons[1]->flags & PolygonTree);
             EXPECT_TRUE(polygons[2]->flags & PolygonTwoSided);
             ASSERT_NE(polygons[3]->subface, nullptr);
             ASSERT_NE(polygons[3]->subface->next, nullptr);
             EXPECT_EQ(polygons[3]->subface->next->next, nullptr);
         }},
        {"nested DOFs and switches",
         QimSections({kHeader + " ZZZZ", kVertices,
                      "TOP Bead S3 Chil 0 Bead S1 Chil 0 Bead D1 Chil D1K ZZZZ", "S3 Name SW3 x Swit a b c 0x30",
                      "S1 Name SW1 x Swit a b c 7", "D1 Name DOF1 x Degr Origin 1 0 0 ZZZZ",
                      "D1K Bead D2 Chil D2K ZZZZ", "D2 Name DOF2 x Degr Origin 0 1 0 ZZZZ",
                      "D2K Bead T Chil 0 ZZZZ", Triangle("T", "t")}),
         {}, "",
         [](const LoadedQiv& q) {
             const ObjectData& o = *q.object;
             EXPECT_EQ(o.dofCount, 2);
             EXPECT_NE(o.dofBlock, nullptr);
             ASSERT_EQ(o.switchCount, 3);
             EXPECT_EQ(o.switchList[0], 7u);
             EXPECT_EQ(o.switchList[1], 0u);
             EXPECT_EQ(o.switchList[2], 0x30u);
             ASSERT_EQ(o.coordCount, 3);
             // Under DOF2 the corners lie relative to its origin.
             EXPECT_FLOAT_EQ(o.coordList[0].y, -1.0f);
         }},
        {"script that does not compile",
         QimSections({kHeader + " Anim bad.ans ZZZZ", kVertices, "TOP Bead T Chil 0 ZZZZ", Triangle("T", "t")}),
         {{"bad.ans", "ANSVAR { LONG a; } ANSINIT { a = ; } ANSCODE { }"}}, "Syntax error!",
         [](const LoadedQiv& q) {
             ASSERT_NE(q.object->scriptBlock, nullptr);
             EXPECT_EQ(q.object->scriptBlock->code, nullptr);
         }},
        {"5000 vertices and 5000 polygons", MeshQim(5000, 5000), {}, "",
         [](const LoadedQiv& q) {
             EXPECT_EQ(q.object->vertexCount, 5000);
             EXPECT_EQ(q.object->coordCount, 5000);
             EXPECT_EQ(q.Polygons().size(), 5000u);
         }},
    };
}

TEST(QIMtoQIV, EdgeObjectsLoadBack)
{
    for (const EdgeObject& e : EdgeObjects()) {
        SCOPED_TRACE(e.what);
        ConverterFolder folder;
        folder.Write("edge.QIM", e.qim);
        for (const auto& [name, text] : e.sideFiles)
            folder.Write(name, text);
        folder.Write("color.lst", ColorList({kRed, kGreen, 0}));
        ConverterRun run = folder.Run("edge");
        ASSERT_EQ(run.status, 0) << run.output;
        std::string expected = "Converting file edge.QIM to edge.QIV\n";
        if (!e.printed.empty())
            expected += e.printed + "\n";
        EXPECT_EQ(run.output, expected);
        LoadedQiv qiv(folder.Path("edge.QIV"));
        ASSERT_NE(qiv.object, nullptr) << "the loader refused the file";
        EXPECT_EQ(qiv.object->fileSize, int32_t(folder.Read("edge.QIV").size()));
        e.check(qiv);
    }
}

}  // namespace

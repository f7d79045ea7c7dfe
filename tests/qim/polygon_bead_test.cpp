// Polygon and Info beads: corner checks, type and flags, attributes, the
// polygon color with its transparency, billboard and tree copies, the
// two-sided copy, side file bindings and subfaces.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "bead_fixture.h"
#include "qim/bead_reader.h"
#include "qim/color_list.h"

namespace {

const PackedColor OpaqueRed = PackFloatColor(1, 0, 0, 1);
const PackedColor AlmostOpaqueRed = PackFloatColor(1, 0, 0, 0.998f);   // alpha 254

// Vertices 0 to 2 have a normal, texture coordinates and an opaque color;
// 3 a normal and a color of alpha 254; 4 nothing but a position; 5 only a
// normal; 6 a normal and texture coordinates.
const std::vector<std::string> CornerVertices = {
    "Coor 0 0 0 Norm 0 0 1 Text 0 0 Colo 1 0 0 1", "Coor 1 0 0 Norm 0 0 1 Text 1 0 Colo 1 0 0 1",
    "Coor 0 1 0 Norm 0 0 1 Text 0 1 Colo 1 0 0 1", "Coor 1 1 0 Norm 0 0 1 Colo 1 0 0 0.998",
    "Coor 2 0 0",                                  "Coor 0 2 0 Norm 0 0 1",
    "Coor 2 2 0 Norm 0 0 1 Text 1 1",
};

// One polygon bead with the given record after Poly; the color list holds
// color 0, opaque red and the colors given.
struct OnePolygon {
    OnePolygon(const std::string& record, std::vector<PackedColor> colors = {},
               const std::vector<std::string>& vertices = CornerVertices)
        : b({"HeaderBead Vert V Bead TOP ZZZZ", Vertices("V", vertices), "TOP Bead P Chil 0 ZZZZ",
             "P Name p x Poly x " + record},
            WithBasicColors(colors))
    {
    }
    static std::vector<PackedColor> WithBasicColors(std::vector<PackedColor> colors)
    {
        colors.insert(colors.begin(), {0u, OpaqueRed, AlmostOpaqueRed});
        return colors;
    }
    Polygon* Read()
    {
        b.Read();
        return b.root != nullptr && b.root->type == BeadPolygon ? b.root->data.polygon : nullptr;
    }
    BeadRead b;
};

TEST(PolygonBeadTest, CornerChecksGiveTypeFlagsAndPlane)
{
    struct Case {
        const char* record;
        int32_t type;
        uint32_t flags;
        float planeC;      // 0 for no plane
        int32_t closing;   // the closing reference
    } cases[] = {
        {"3 0 1 2 ZZZZ", PolygonCornerColors, 0x104, 1, 0},
        {"3 0 1 3 ZZZZ", PolygonCornerColors, 0x504, 1, 0},   // alpha 254 at one corner
        {"3 2 1 0 ZZZZ", PolygonCornerColors, 0x104, -1, 2},
        {"3 0 4 2 ZZZZ", PolygonPlain, 0, 1, 0},
        {"3 0 1 5 ZZZZ", PolygonCornerNormals, 0x100, 1, 0},
        {"4 0 1 6 2 ZZZZ", PolygonCornerNormals, 0x100, 1, 0},
        {"0 ZZZZ", PolygonCornerColors, 0x104, 0, 0},          // no corner: the checks hold
        {"2 0 1 ZZZZ", PolygonCornerColors, 0x104, 0, 0},      // two corners: no plane, closing 0
        {"1 4 ZZZZ", PolygonPlain, 0, 0, 0},
        {"3 0 1 2 NoSh Wire Obje 7 ZZZZ", PolygonCornerColors, 0x30c, 1, 0},
        {"3 0 1 2 TwoS ZZZZ", PolygonCornerColors, 0x105, 1, 0},
        {"3 0 1 2 Whatever 5 ZZZZ", PolygonCornerColors, 0x104, 1, 0},   // 5 is skipped alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        OnePolygon p(c.record);
        Polygon* polygon = p.Read();
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(p.b.out, "");
        EXPECT_EQ(polygon->type, c.type);
        EXPECT_EQ(polygon->flags, c.flags);
        EXPECT_FLOAT_EQ(polygon->plane[2], c.planeC);
        EXPECT_EQ(polygon->vertices[polygon->cornerCount], c.closing);
        EXPECT_EQ(polygon->texture, -1);
        EXPECT_EQ(polygon->subface, nullptr);
        EXPECT_EQ(polygon->reserved, 0);
        ASSERT_EQ(p.b.object().polygonCount, polygon->flags & PolygonTwoSided ? 2 : 1);
        EXPECT_EQ(PolygonTable[0].bead, p.b.root);
    }
}

// Text id mode: a texture that the texture list has makes a polygon whose
// corners all have texture coordinates textured; the id is kept either way.
TEST(PolygonBeadTest, TextureAttribute)
{
    struct Case {
        const char* record;
        int32_t type;
        int32_t texture;
        uint32_t flags;
    } cases[] = {
        {"3 0 1 2 Text 0 1 ZZZZ", PolygonTexturedMode, 0, 0x104},   // the corner color flag stays
        {"3 0 1 2 Text 0 0 ZZZZ", PolygonTextured, 0, 0x104},
        {"3 0 1 6 Text 0 3 ZZZZ", PolygonTexturedMode, 0, 0x100},
        {"3 0 1 3 Text 0 1 ZZZZ", PolygonCornerColors, 0, 0x504},   // a corner without texture coordinates
        {"3 0 1 5 Text 0 0 ZZZZ", PolygonCornerNormals, 0, 0x100},
        {"3 0 1 2 Text 1 1 ZZZZ", PolygonCornerColors, -1, 0x104},  // not in the texture list
        {"3 0 1 2 Text 2 1 ZZZZ", PolygonCornerColors, -1, 0x104},  // outside the table
        {"3 0 1 2 Text -1 1 ZZZZ", PolygonCornerColors, -1, 0x104},
        {"3 0 1 2 Text 0 1 Text 1 0 ZZZZ", PolygonTexturedMode, 0, 0x104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        OnePolygon p(c.record);
        p.b.Prepare();
        auto* table = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
        table[0] = 4;
        table[1] = -1;
        p.b.header().textureTable = table;
        p.b.header().textureTableSize = 2;
        Polygon* polygon = p.Read();
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->type, c.type);
        EXPECT_EQ(polygon->texture, c.texture);
        EXPECT_EQ(polygon->flags, c.flags);
    }
    // Without a texture table the attribute does nothing.
    OnePolygon p("3 0 1 2 Text 0 1 ZZZZ");
    Polygon* polygon = p.Read();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->type, PolygonCornerColors);
    EXPECT_EQ(polygon->texture, -1);
}

// The polygon color: Colo packed with red lowest, each component modulo 256,
// the alpha replaced from a transparency that is not 0.
TEST(PolygonBeadTest, ColorAndTransparency)
{
    struct Case {
        const char* attributes;
        float transparency;
        PackedColor color;
    } cases[] = {
        {"", 0.0f, 0x00000000},
        {"Colo 255 0 0 255", 0.0f, 0xff0000ff},
        {"Colo 256 1 2 3", 0.0f, 0x03020100},
        {"Colo 1 2 3 4 Colo 255 0 0 255", 0.0f, 0xff0000ff},
        {"Tran 65535", 1.0f, 0xff000000},
        {"Tran 32768", 0.50000763f, 0x7f000000},
        {"Colo 255 0 0 255 Tran 32768", 0.50000763f, 0x7f0000ff},
        {"Colo 255 0 0 255 Tran 1", std::bit_cast<float>(0x37800080u), 0x000000ff},
        {"Colo 255 0 0 255 Tran 0", 0.0f, 0xff0000ff},
        {"Colo 255 0 0 255 Tran 65536", 0.0f, 0xff0000ff},
        {"Colo 255 0 0 255 Tran -1", 1.0f, 0xff0000ff},
        {"Tran 32768 Colo 0 255 0 255", 0.50000763f, 0x7f00ff00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        OnePolygon p(std::string("3 0 1 2 ") + c.attributes + " ZZZZ", {c.color});
        Polygon* polygon = p.Read();
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(p.b.out, "");
        EXPECT_EQ(polygon->transparency, c.transparency);
        // The color list is 0, red, almost red, then the case's color.
        PackedColor list[] = {0, OpaqueRed, AlmostOpaqueRed, c.color};
        EXPECT_EQ(list[polygon->colorIndex], c.color);
    }
    // A color the list lacks gives index 0 after the lookup's warning.
    OnePolygon p("3 0 1 2 Colo 9 9 9 9 ZZZZ");
    Polygon* polygon = p.Read();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->colorIndex, 0);
    EXPECT_EQ(p.b.out, "Warning!! Can not find color 0x9090909 in color table\n");
}

// Bill and Tree copy every corner (position, vertex words, coord flags plus
// 0x08 or 0x10); with both, the polygon names the second copies.
TEST(PolygonBeadTest, BillboardAndTreeCopies)
{
    struct Case {
        const char* attributes;
        uint32_t flags;
        std::vector<uint32_t> coordFlags;   // of each copy made, in order
    } cases[] = {
        {"Bill", 0x106, {0x0f, 0x0f, 0x0f}},
        {"Tree", 0x114, {0x17, 0x17, 0x17}},
        {"Bill Tree", 0x116, {0x0f, 0x0f, 0x0f, 0x17, 0x17, 0x17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        OnePolygon p(std::string("3 0 1 2 ") + c.attributes + " ZZZZ");
        Polygon* polygon = p.Read();
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(p.b.out, "");
        EXPECT_EQ(polygon->flags, c.flags);
        EXPECT_NE(p.b.header().flags & ObjectHasBillboard, 0u);
        int32_t copies = int32_t(c.coordFlags.size());
        ASSERT_EQ(p.b.object().lastVertexIndex, 6 + copies);
        for (int32_t i = 0; i < copies; i++) {
            EXPECT_EQ(CoordTable[7 + i]->coord.flags, c.coordFlags[i]);
            EXPECT_EQ(VertexTable[7 + i]->vertex.flags, 0x07u);
            EXPECT_EQ(CoordTable[7 + i]->coord.x, CoordTable[i % 3]->coord.x);
            EXPECT_EQ(CoordTable[7 + i]->coord.y, CoordTable[i % 3]->coord.y);
            EXPECT_EQ(VertexTable[7 + i]->vertex.coordIndex, 7 + i);
        }
        int32_t first = 7 + copies - 3;
        EXPECT_EQ(polygon->vertices[0], first);
        EXPECT_EQ(polygon->vertices[1], first + 1);
        EXPECT_EQ(polygon->vertices[2], first + 2);
        EXPECT_EQ(polygon->vertices[3], first);
    }
}

// A copy that the vertex table cannot take fails the polygon; its list ends
// before it, and nothing of it is in the polygon table.
TEST(PolygonBeadTest, BillboardCopyThatDoesNotFit)
{
    OnePolygon p("3 0 1 2 Bill ZZZZ");
    p.b.Prepare();
    const float xyz[3] = {0, 0, 0};
    while (p.b.object().lastVertexIndex < MaxVertexCount - 3)
        ASSERT_GE(p.b.object().AddVertex(Vertex{}, xyz, 0, nullptr), 0);
    EXPECT_EQ(p.Read(), nullptr);
    EXPECT_EQ(p.b.out, "Total vertices exceed the maximum allowed\n\nCan not duplicate billboard vertex\n");
    EXPECT_EQ(p.b.object().polygonCount, 0);
    EXPECT_EQ(BeadErrorFlag, 0);
}

// The two-sided triangle 5, 6, 7 gets the copy 7, 6, 5 right after it.
TEST(PolygonBeadTest, TwoSidedCopyHasTheCornersReversed)
{
    std::vector<std::string> vertices(5, "Coor 9 9 9");
    vertices.insert(vertices.end(), {"Coor 0 0 0 Colo 1 0 0 1", "Coor 1 0 0 Colo 1 0 0 1", "Coor 0 1 0 Colo 1 0 0 1"});
    OnePolygon p("3 5 6 7 TwoS NoSh Colo 255 0 0 255 Tran 32768 ZZZZ", {0x7f0000ff}, vertices);
    Polygon* polygon = p.Read();
    ASSERT_NE(polygon, nullptr);
    Bead* copyBead = p.b.root->next;
    ASSERT_NE(copyBead, nullptr);
    EXPECT_EQ(copyBead->next, nullptr);
    EXPECT_EQ(copyBead->type, uint32_t(BeadPolygon));
    const Polygon* copy = copyBead->data.polygon;
    EXPECT_EQ(copy->cornerCount, 3);
    EXPECT_EQ(copy->vertices[0], 7);
    EXPECT_EQ(copy->vertices[1], 6);
    EXPECT_EQ(copy->vertices[2], 5);
    EXPECT_EQ(copy->vertices[3], 7);
    EXPECT_EQ(copy->type, polygon->type);
    EXPECT_EQ(copy->flags, polygon->flags);
    EXPECT_EQ(copy->flags, 0x205u);
    EXPECT_EQ(copy->transparency, polygon->transparency);
    EXPECT_EQ(copy->colorIndex, polygon->colorIndex);
    EXPECT_EQ(copy->texture, -1);
    EXPECT_FLOAT_EQ(polygon->plane[2], 1.0f);
    EXPECT_FLOAT_EQ(copy->plane[2], -1.0f);
    EXPECT_EQ(p.b.object().lastVertexIndex, 7);   // no vertex copied
    ASSERT_EQ(p.b.object().polygonCount, 2);
    EXPECT_EQ(PolygonTable[1].bead, copyBead);
}

// Corner references must name vertices that exist, and the corner count must
// be usable; otherwise the polygon fails with a message.
TEST(PolygonBeadTest, CornersOutsideTheirRange)
{
    struct Case {
        const char* record;
        const char* out;
    } cases[] = {
        {"3 0 1 7 ZZZZ", "Polygon P names vertex 7, which does not exist!\n"},
        {"3 0 -1 2 ZZZZ", "Polygon P names vertex -1, which does not exist!\n"},
        {"-1 ZZZZ", "Wrong corner count in polygon P! (Count must be a number from 0 to 5000)\n"},
        {"5001 0 ZZZZ", "Wrong corner count in polygon P! (Count must be a number from 0 to 5000)\n"},
        {"2147483647 ZZZZ", "Wrong corner count in polygon P! (Count must be a number from 0 to 5000)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        OnePolygon p(c.record);
        EXPECT_EQ(p.Read(), nullptr);
        EXPECT_EQ(p.b.out, c.out);
        EXPECT_EQ(p.b.object().polygonCount, 0);
        EXPECT_EQ(BeadErrorFlag, 0);
    }
    // A corner reference that is no number stays 0, as the reads leave it.
    OnePolygon p("3 1 x 2 ZZZZ");
    Polygon* polygon = p.Read();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->vertices[0], 1);
    EXPECT_EQ(polygon->vertices[1], 0);
    EXPECT_EQ(polygon->vertices[2], 0);
}

// Side files bind by bead name to every polygon bead of that name: patch
// colors before the corner checks, dynamic vertices after the copies.
TEST(PolygonBeadTest, PatchRecordsOverSeveralPolygons)
{
    std::vector<std::string> vertices = {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0", "Coor 1 1 0", "Coor 2 0 0", "Coor 0 2 0"};
    BeadRead b({"HeaderBead Vert V Bead TOP Patc @patch.txt", Vertices("V", vertices),
                "TOP Bead W1 Chil 0 Bead R Chil 0 Bead W2 Chil 0 ZZZZ", "W1 Name wall x Poly x 3 0 1 2 ZZZZ",
                "W2 Name Wall x Poly x 3 3 4 5 ZZZZ", "R Name roof x Poly x 3 0 4 5 ZZZZ"},
               {0, OpaqueRed, AlmostOpaqueRed});
    b.reader.Write("patch.txt", "0 wall 1 0 0 1\n1 WALL 1 0 0 0.998\n2 wall 1 0 0 1\n3 wall 1 0 0 1\n-1\n");
    b.Read();
    EXPECT_EQ(b.out, "Warning! Polygon WALL has no corner 3 for its vertex color patch\n"
                     "Warning! Polygon WALL has no corner 3 for its vertex color patch\n");
    EXPECT_EQ(TreeText(b.root), "P0 P0 P3");
    EXPECT_EQ(b.header().flags & ObjectNoColors, 0u);
    for (int32_t v : {0, 1, 2, 3, 4, 5}) {
        EXPECT_EQ(VertexTable[v]->vertex.flags, VertexHasColor) << v;
        EXPECT_EQ(VertexTable[v]->vertex.colorIndex, v % 3 == 1 ? 2 : 1) << v;
    }
    // Both walls have every corner patched; the roof's corners 4 and 5 were
    // patched by the second wall only after the roof was read.
    const Polygon* wall1 = b.root->data.polygon;
    const Polygon* roof = b.root->next->data.polygon;
    const Polygon* wall2 = b.root->next->next->data.polygon;
    EXPECT_EQ(wall1->flags, 0x404u);
    EXPECT_EQ(wall2->flags, 0x404u);
    EXPECT_EQ(roof->flags, 0u);
    EXPECT_EQ(roof->type, PolygonPlain);
}

TEST(PolygonBeadTest, DynamicVertexRecordsOverSeveralPolygons)
{
    std::vector<std::string> vertices = {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0", "Coor 1 1 0", "Coor 2 0 0", "Coor 0 2 0"};
    BeadRead b({"HeaderBead Vert V Bead TOP Dyna @dv.txt", Vertices("V", vertices),
                "TOP Bead W1 Chil 0 Bead W2 Chil 0 Bead B Chil 0 Bead N Chil 0 ZZZZ",
                "W1 Name wall x Poly x 3 0 1 2 ZZZZ", "W2 Name wall x Poly x 3 3 4 5 ZZZZ",
                "B Name sign x Poly x 3 0 1 2 Bill ZZZZ", "N Name none x Poly x 3 0 1 2 ZZZZ"});
    b.reader.Write("dv.txt", "0 wall\n2 wall\n-4 wall\n1 sign\n-1\n");
    b.Read();
    EXPECT_EQ(b.out, "Warning! Polygon WALL has no corner -4 for its dynamic vertex\n"
                     "Warning! Polygon WALL has no corner -4 for its dynamic vertex\n");
    const DynamicVertexRecord* records = b.object().dynamicRecords;
    EXPECT_EQ(records[0].vertexIndex, 3);   // the last polygon of the name read
    EXPECT_EQ(records[1].vertexIndex, 5);
    EXPECT_EQ(records[2].vertexIndex, -1);
    EXPECT_EQ(records[3].vertexIndex, 7);   // the billboard's copy of vertex 1
    // The billboard's copies 6 and 8 take the flag with the words of the
    // vertices 0 and 2 that the walls made dynamic.
    for (int32_t v : {0, 2, 3, 5, 7, 6, 8})
        EXPECT_EQ(VertexTable[v]->vertex.flags & VertexDynamic, VertexDynamic) << v;
    for (int32_t v : {1, 4})
        EXPECT_EQ(VertexTable[v]->vertex.flags & VertexDynamic, 0u) << v;
}

// Subf: the subface list of the named section; its polygons enter the table
// before the polygon itself. A later Subf replaces the list.
TEST(PolygonBeadTest, SubfaceLists)
{
    BeadRead b({"HeaderBead Vert V Bead TOP ZZZZ", Vertices("V", {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0"}),
                "TOP Bead P Chil 0 ZZZZ", "P Name p x Poly x 3 0 1 2 Subf F1 Subf F2 ZZZZ",
                "F1 Bead A Chil 0 ZZZZ", "F2 Bead B Chil 0 Bead A Chil 0 ZZZZ", "A Name a x Poly x 3 1 2 0 ZZZZ",
                "B Name b x Poly x 3 2 0 1 ZZZZ"});
    b.Read();
    EXPECT_EQ(b.out, "");
    ASSERT_EQ(TreeText(b.root), "P0");
    EXPECT_EQ(TreeText(b.root->data.polygon->subface), "P2 P1");
    ASSERT_EQ(b.object().polygonCount, 4);
    EXPECT_EQ(b.TablePolygon(0)->vertices[0], 1);   // F1's list, dropped
    EXPECT_EQ(b.TablePolygon(1)->vertices[0], 2);
    EXPECT_EQ(b.TablePolygon(2)->vertices[0], 1);
    EXPECT_EQ(PolygonTable[3].bead, b.root);
    EXPECT_EQ(DroppedBeads, PolygonTable[0].bead);
}

TEST(PolygonBeadTest, MissingSubfaceSectionFailsTheRead)
{
    BeadRead missing({"HeaderBead Vert V Bead TOP ZZZZ", Vertices("V", {"Coor 0 0 0"}), "TOP Bead P Chil 0 ZZZZ",
                      "P Name p x Poly x 1 0 Subf NONE ZZZZ"});
    missing.Read();
    EXPECT_EQ(missing.root, nullptr);
    EXPECT_EQ(missing.out, "Unexpected end of file! Can not find 'NONE'!\n");
    EXPECT_EQ(BeadErrorFlag, BeadErrorSectionMissing);
}

// An Info bead drops its data and changes nothing of the object, but the
// polygons of its subface sections stay in the polygon table with their
// bindings.
TEST(PolygonBeadTest, InfoBeadKeepsOnlyWhatItsSubfacesDid)
{
    BeadRead b({"HeaderBead Vert V Bead TOP Dyna @dv.txt", Vertices("V", {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0"}),
                "TOP Bead I Chil L ZZZZ",
                "I Name info x Info x 3 0 1 2 Colo 1 2 3 4 Bill Tree Obje 5 Text 0 1 Tran 77 TwoS Subf F Wire ZZZZ",
                "F Bead S Chil 0 ZZZZ", "S Name sub x Poly x 3 0 1 2 Bill ZZZZ", "L Bead S Chil 0 ZZZZ"});
    b.reader.Write("dv.txt", "0 sub\n-1\n");
    b.Read();
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(TreeText(b.root), "N[P6]");
    EXPECT_EQ(b.root->data.index, 0);
    ASSERT_EQ(b.object().polygonCount, 2);
    EXPECT_EQ(b.TablePolygon(0)->vertices[0], 3);   // the Info subface's billboard copies
    EXPECT_EQ(b.object().lastVertexIndex, 8);
    EXPECT_EQ(b.object().dynamicRecords[0].vertexIndex, 6);
    EXPECT_EQ(VertexTable[3]->vertex.flags & VertexDynamic, VertexDynamic);
}

} // namespace

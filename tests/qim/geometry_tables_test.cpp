// The geometry tables: their limits and messages, vertex copies, polygon
// removal and polygon planes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim/geometry_tables.h"
#include "empty_tables.h"

namespace {

// Each test starts from reset counters, adds vertices and polygon beads, and checks what the
// tables hold both through the GeometryTables object and in the process-wide arrays. Messages are
// checked by capturing stdout around the call that prints them. A bead entered with AddPolygon
// belongs to the table from then on and is freed in TearDown, while a test must free by hand a
// bead that is refused or never entered. TearDown walks the arrays by the object's counters, so
// these must still be intact when a test ends.
class GeometryTablesTest : public testing::Test {
protected:
    void SetUp() override { tables.ResetTables(); }
    // The tables are process-wide; whatever a test put in them is freed.
    void TearDown() override { EmptyGeometryTables(tables); }

    // Returns the index of the new vertex, or -1 when the table is full. The flags go both into
    // the vertex and, as a separate argument, to its coord.
    int32_t AddAt(float x, float y, float z, uint32_t flags = 0)
    {
        Vertex v{};
        v.flags = flags;
        float xyz[3] = {x, y, z};
        return tables.AddVertex(v, xyz, flags, nullptr);
    }

    Bead* PolygonBead(const std::vector<int32_t>& corners) { return NewPolygonBead(tables, corners); }

    GeometryTables tables;
};

TEST_F(GeometryTablesTest, FiveThousandVerticesAndNoMore)
{
    // The index doubles as the x coordinate, so the last entry can be recognised by its 4999 after
    // the refused call.
    for (int32_t i = 0; i < MaxVertexCount; i++)
        ASSERT_EQ(AddAt(float(i), 0, 0), i);
    EXPECT_EQ(tables.lastVertexIndex, 4999);
    testing::internal::CaptureStdout();
    // A refused vertex must leave no trace: the last index stays 4999, and entry 4999 keeps its x
    // instead of getting the 1 passed here.
    EXPECT_EQ(AddAt(1, 2, 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total vertices exceed the maximum allowed\n\n");
    EXPECT_EQ(tables.lastVertexIndex, 4999);
    EXPECT_EQ(tables.CoordAt(4999)->coord.x, 4999.0f);
}

TEST_F(GeometryTablesTest, FiveThousandPolygonsAndTheNextOnlyPrinted)
{
    std::vector<Bead*> beads;
    int32_t v = AddAt(0, 0, 0);
    // The <= makes 5001 beads, one more than the table takes. They can all share one vertex
    // because only the number of entries matters here.
    for (int32_t i = 0; i <= MaxPolygonCount; i++)
        beads.push_back(PolygonBead({v}));
    for (int32_t i = 0; i < MaxPolygonCount; i++)
        tables.AddPolygon(beads[size_t(i)]);
    EXPECT_EQ(tables.polygonCount, 5000);
    EXPECT_EQ(tables.polygonsLeftOut, 0);
    testing::internal::CaptureStdout();
    tables.AddPolygon(beads.back());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total polygons exceed the maximum allowed\n\n");
    EXPECT_EQ(tables.polygonCount, 5000);
    EXPECT_EQ(tables.polygonsLeftOut, 1);
    EXPECT_EQ(PolygonTable[4999].bead, beads[4999]);
    EXPECT_EQ(PolygonTable[4999].inUse, 1);
    // The refused bead is in no table entry, so TearDown would not reach it. The polygon goes
    // first, since its pointer is read from the bead.
    FreePolygon(beads.back()->data.polygon);
    delete beads.back();
}

TEST_F(GeometryTablesTest, VertexCopyKeepsTheWordsAndGetsItsOwnCoord)
{
    Vertex original{};
    original.colorIndex = 7;
    original.normal[0] = 0.5f;
    original.u = 0.25f;
    original.v = 0.75f;
    original.flags = VertexHasNormal | VertexHasUv;
    original.coordIndex = 1234;   // replaced by the new index
    original.reserved[1] = 9;
    float xyz[3] = {1, 2, 3};
    DofRecord* dof = reinterpret_cast<DofRecord*>(&original);   // only compared
    ASSERT_EQ(tables.AddVertex(original, xyz, original.flags, dof), 0);

    VertexEntry* first = tables.GetVertex(0);
    EXPECT_EQ(first->vertex.coordIndex, 0);
    EXPECT_EQ(first->vertex.colorIndex, 7);
    EXPECT_EQ(first->vertex.reserved[1], 9u);
    EXPECT_EQ(first->used, 0);
    EXPECT_EQ(tables.CoordAt(0)->coord.dof, dof);
    EXPECT_EQ(tables.CoordAt(0)->coord.flags, VertexHasNormal | VertexHasUv);

    // A billboard copy: the vertex words of vertex 0, the position of coord 0.
    const float* at = &tables.CoordAt(0)->coord.x;
    // Reading at[1] and at[2] as y and z relies on the coord holding x, y and z next to each
    // other.
    float copyAt[3] = {at[0], at[1], at[2]};
    // The billboard bit is added only to the coord flags argument. The vertex passed in keeps its
    // own flags, so the two differ in that one bit afterwards.
    ASSERT_EQ(tables.AddVertex(first->vertex, copyAt, first->vertex.flags | CoordBillboardCopy, nullptr), 1);
    VertexEntry* copy = tables.GetVertex(1);
    EXPECT_EQ(copy->vertex.coordIndex, 1);
    EXPECT_EQ(copy->vertex.flags, first->vertex.flags);
    EXPECT_EQ(copy->vertex.u, 0.25f);
    EXPECT_EQ(tables.CoordAt(1)->coord.flags, VertexHasNormal | VertexHasUv | CoordBillboardCopy);
    EXPECT_EQ(tables.CoordAt(1)->coord.y, 2.0f);
    EXPECT_EQ(tables.CoordAt(1)->coord.dof, nullptr);
    EXPECT_NE(tables.CoordAt(1), tables.CoordAt(0));
    EXPECT_EQ(tables.GetVertexCoord(1), tables.CoordAt(1));

    // SetCoordDof takes no index. Here it changes the newest coord, 1, whose dof was null until
    // now.
    tables.SetCoordDof(dof);
    EXPECT_EQ(tables.CoordAt(1)->coord.dof, dof);

    // Indices that are not held give nothing instead of a stray entry.
    EXPECT_EQ(tables.GetVertex(2), nullptr);
    EXPECT_EQ(tables.GetVertex(-1), nullptr);
    EXPECT_EQ(tables.CoordAt(5000), nullptr);
    EXPECT_EQ(tables.GetVertexCoord(2), nullptr);
}

TEST_F(GeometryTablesTest, RemovePolygonTakesTheFirstEntryAndKeepsTheCount)
{
    int32_t v = AddAt(0, 0, 0);
    Bead* kept = PolygonBead({v});
    Bead* removed = PolygonBead({v});
    Bead* stranger = PolygonBead({v});
    tables.AddPolygon(kept);
    tables.AddPolygon(removed);
    // Done while both entries are in use, so a wrong match would show in either of them.
    tables.RemovePolygon(stranger);   // not in the table: nothing, nothing freed
    EXPECT_EQ(stranger->type, uint32_t(BeadPolygon));
    EXPECT_EQ(PolygonTable[0].inUse, 1);
    EXPECT_EQ(PolygonTable[1].inUse, 1);
    // The pointer is dangling after this call. Its entry stays in place with inUse 0, which makes
    // TearDown skip it, and the count stays 2.
    tables.RemovePolygon(removed);    // freed (the sanitizer build checks it)
    EXPECT_EQ(PolygonTable[1].inUse, 0);
    EXPECT_EQ(PolygonTable[0].inUse, 1);
    EXPECT_EQ(tables.polygonCount, 2);
    FreePolygon(stranger->data.polygon);
    delete stranger;
}

TEST_F(GeometryTablesTest, NewRecordsAreZeroFilled)
{
    Bead* bead = tables.NewBead();
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(bead->type, uint32_t(BeadNone));
    EXPECT_EQ(bead->data.record, nullptr);
    EXPECT_EQ(bead->child, nullptr);
    EXPECT_EQ(bead->next, nullptr);
    Polygon* polygon = tables.NewPolygon(4);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->cornerCount, 0);
    EXPECT_EQ(polygon->texture, 0);
    EXPECT_EQ(polygon->subface, nullptr);
    // Four corners come with five slots, 0 to 4, the last being for the closing reference.
    for (int k = 0; k <= 4; k++)
        EXPECT_EQ(polygon->vertices[k], 0);
    EXPECT_EQ(PolygonFileSize(4), 68);
    FreePolygon(polygon);
    delete bead;

    testing::internal::CaptureStdout();
    // Both sides of the allowed corner range give null and one message each, hence the same text
    // twice.
    EXPECT_EQ(tables.NewPolygon(-1), nullptr);
    EXPECT_EQ(tables.NewPolygon(MaxPolygonCorners + 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can not allocate memory for Polygon\n\nCan not allocate memory for Polygon\n\n");
}

TEST_F(GeometryTablesTest, PlanesByNewellsMethod)
{
    const float third = float(1 / std::sqrt(3.0));
    // The plane is a unit normal and d, with normal.P + d = 0 for corners in the plane: z=2 gives
    // (0, 0, 1) and d = -2. Reversing the corner order flips the normal, and corners without area
    // give four zeros.
    struct Case {
        const char* label;
        std::vector<std::vector<float>> corners;
        float plane[4];
    } cases[] = {
        {"triangle in z=0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1, 0}},
        {"reversed", {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, -1, 0}},
        {"square in z=2", {{0, 0, 2}, {4, 0, 2}, {4, 4, 2}, {0, 4, 2}}, {0, 0, 1, -2}},
        {"square in x=-3", {{-3, 0, 0}, {-3, 1, 0}, {-3, 1, 1}, {-3, 0, 1}}, {1, 0, 0, 3}},
        {"tilted", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {third, third, third, -third}},
        // Not plane: d is minus the mean distance of the corners.
        {"bent quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, {0, 0, 0, 0}},
        {"on one line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0, 0}},
        {"on one point", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {0, 0, 0, 0}},
    };
    // The bent quad by hand: N = (-1, -1, 2) unnormalised, the corners'
    // N.P sum to -2, so d = 2 / (4 |N|).
    const double r = 1 / std::sqrt(6.0);
    // Index 5 is the bent quad, whose zeros in the table are overwritten here, so a case inserted
    // before it must shift this index. With |N| = sqrt(6), about 2.449, the plane is roughly
    // (-0.408, -0.408, 0.816, 0.204).
    cases[5].plane[0] = float(-r);
    cases[5].plane[1] = float(-r);
    cases[5].plane[2] = float(2 * r);
    cases[5].plane[3] = float(2 * r / 4);
    for (const Case& c : cases) {
        std::vector<int32_t> indices;
        // Vertices pile up over the cases, so the returned indices are used: the second triangle
        // gets 3, 4 and 5.
        for (const std::vector<float>& p : c.corners)
            indices.push_back(AddAt(p[0], p[1], p[2]));
        Bead* bead = PolygonBead(indices);
        Polygon* polygon = bead->data.polygon;
        polygon->plane[0] = 99;   // replaced in every case
        tables.ComputePlane(polygon);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(polygon->plane[i], c.plane[i], 1e-6) << c.label << " word " << i;
        // Entering the bead leaves its freeing to TearDown.
        tables.AddPolygon(bead);
    }
}

TEST_F(GeometryTablesTest, NoPlaneForTwoCornersOrAVertexNotHeld)
{
    int32_t a = AddAt(0, 0, 0), b = AddAt(1, 0, 0);
    Bead* line = PolygonBead({a, b});
    // Only vertices 0 and 1 are held, so corner 77 has no coord to read.
    Bead* broken = PolygonBead({a, b, 77});
    for (Bead* bead : {line, broken}) {
        tables.ComputePlane(bead->data.polygon);
        for (float word : bead->data.polygon->plane)
            EXPECT_EQ(word, 0.0f);
        tables.AddPolygon(bead);
    }
    // Slot 2 exists even for two corners and still has its zero fill. The bead may be read here
    // because the table frees it only in TearDown.
    EXPECT_EQ(line->data.polygon->vertices[2], 0);   // no closing reference
}

} // namespace

// The vertex section: the count, carried values, flags, scale, bounding box,
// color packing and the vertex limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qim/color_list.h"
#include "qim/geometry_tables.h"
#include "qim/qim_object.h"
#include "qim_fixture.h"

namespace {

// Reads the header and then the vertex section V.
struct VertexRun {
    VertexRun(const std::string& vertices, const std::vector<PackedColor>& colors = {},
              const std::string& header = "Vert V ZZZZ")
        : r({"HeaderBead " + header, "V " + vertices}, colors)
    {
        out = r.Capture([&] {
            EXPECT_EQ(r.object.ReadHeaderBead(), 0);
            result = r.object.ReadVertexSection();
        });
    }
    const Vertex& VertexAt(int32_t i) const { return VertexTable[i]->vertex; }
    const Coord& CoordOf(int32_t i) const { return CoordTable[i]->coord; }
    int32_t Count() const { return r.object.lastVertexIndex + 1; }

    QimReader r;
    int32_t result = 99;
    std::string out;
};

void ExpectPosition(const Coord& c, float x, float y, float z)
{
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.z, z);
}

TEST(VertexSectionTest, FieldsCarryOverAndFlagsTellWhatEachVertexHad)
{
    VertexRun run("VertexNum 0 Coor 1 2 3 Norm 0 0 1 Text 0.25 0.75 Colo 1 0 0 1\n"
                  "VertexNum 1 Coor 4 5 6\n"
                  "VertexNum 2 Norm 1 0 0\n"
                  "ZZZZ",
                  {0, PackFloatColor(1, 0, 0, 1)});
    ASSERT_EQ(run.result, kVertexSectionRead);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.Count(), 3);
    EXPECT_EQ(run.r.object.header->vertexCount, 3);
    EXPECT_EQ(run.r.object.header->flags, 0u);

    struct Expected {
        float position[3];
        float normal[3];
        float u, v;
        int32_t colorIndex;
        uint32_t flags;
    } expected[] = {
        {{1, 2, 3}, {0, 0, 1}, 0.25f, 0.75f, 1, VertexHasNormal | VertexHasUv | VertexHasColor},
        {{4, 5, 6}, {0, 0, 1}, 0.25f, 0.75f, 1, 0},   // normal, uv and color carried, flags clear
        {{4, 5, 6}, {1, 0, 0}, 0.25f, 0.75f, 1, VertexHasNormal},   // position carried
    };
    for (int32_t i = 0; i < 3; i++) {
        const Expected& e = expected[i];
        const Vertex& v = run.VertexAt(i);
        ExpectPosition(run.CoordOf(i), e.position[0], e.position[1], e.position[2]);
        EXPECT_EQ(v.normal[0], e.normal[0]) << i;
        EXPECT_EQ(v.normal[1], e.normal[1]) << i;
        EXPECT_EQ(v.normal[2], e.normal[2]) << i;
        EXPECT_EQ(v.u, e.u) << i;
        EXPECT_EQ(v.v, e.v) << i;
        EXPECT_EQ(v.colorIndex, e.colorIndex) << i;
        EXPECT_EQ(v.flags, e.flags) << i;
        EXPECT_EQ(run.CoordOf(i).flags, e.flags) << i;
        EXPECT_EQ(run.CoordOf(i).dof, nullptr);
        EXPECT_EQ(v.coordIndex, i);
        EXPECT_EQ(v.reserved[0] | v.reserved[1], 0u);
    }
    // The vertex without Coor did not touch the box.
    EXPECT_EQ(run.r.object.boxMin[0], 1.0f);
    EXPECT_EQ(run.r.object.boxMin[2], 3.0f);
    EXPECT_EQ(run.r.object.boxMax[0], 4.0f);
    EXPECT_EQ(run.r.object.boxMax[2], 6.0f);
}

TEST(VertexSectionTest, ScaleAndBoundingBox)
{
    VertexRun run("VertexNum 0 Coor 1 2 3 VertexNum 1 Coor -1 0.5 4 ZZZZ", {}, "Scal 2.0 Vert V ZZZZ");
    ASSERT_EQ(run.result, kVertexSectionRead);
    ExpectPosition(run.CoordOf(0), 2, 4, 6);
    ExpectPosition(run.CoordOf(1), -2, 1, 8);
    const float* min = run.r.object.boxMin;
    const float* max = run.r.object.boxMax;
    EXPECT_EQ(min[0], -2.0f);
    EXPECT_EQ(min[1], 1.0f);
    EXPECT_EQ(min[2], 6.0f);
    EXPECT_EQ(max[0], 2.0f);
    EXPECT_EQ(max[1], 4.0f);
    EXPECT_EQ(max[2], 8.0f);
}

TEST(VertexSectionTest, ColorsArePackedAndLookedUp)
{
    struct Case {
        const char* colo;
        PackedColor packed;
    } cases[] = {
        {"1 0 0 1", 0xff0000ffu},
        {"0.5 0.5 0.5 1", 0xff7f7f7fu},
        {"1.5 0 0 1", 0xff00017eu},   // red 382: the overflow reaches the green byte
        {"0 0 1 0.5", 0x7fff0000u},
    };
    for (const Case& c : cases) {
        // The packed color is the list's third color.
        VertexRun run(std::string("VertexNum 0 Colo ") + c.colo + " ZZZZ", {1, 2, c.packed});
        ASSERT_EQ(run.result, kVertexSectionRead) << c.colo;
        EXPECT_EQ(run.out, "") << c.colo;
        EXPECT_EQ(run.VertexAt(0).colorIndex, 2) << c.colo;
    }
    // A color that the list lacks: the warning, and index 0.
    VertexRun run("VertexNum 0 Colo 0 1 0 1 ZZZZ", {5});
    EXPECT_EQ(run.out, "Warning!! Can not find color 0xff00ff00 in color table\n");
    EXPECT_EQ(run.VertexAt(0).colorIndex, 0);
    EXPECT_EQ(run.VertexAt(0).flags, VertexHasColor);
}

TEST(VertexSectionTest, TheCountAndTheTokensThatEndAVertex)
{
    struct Case {
        const char* section;
        int32_t count;                  // vertices added
        std::vector<float> x;           // each vertex's x
        uint32_t headerFlags;
    } cases[] = {
        // Only exact VertexNum tokens count: no vertex at all.
        {"Vert 0 Coor 1 1 1 Vertex 1 ZZZZ", 0, {}, ObjectNoNormals | ObjectNoUv | ObjectNoColors},
        {"ZZZZ", 0, {}, ObjectNoNormals | ObjectNoUv | ObjectNoColors},
        // A token that is no field ends the vertex and is never consumed:
        // the rest of the count are added with the carried values.
        {"VertexNum 0 Coor 1 1 1 Bogus VertexNum 1 Coor 2 2 2 VertexNum 2 ZZZZ", 3, {1, 1, 1},
         ObjectNoNormals | ObjectNoUv | ObjectNoColors},
        // A field out of order ends the vertex and begins the next; the
        // first vertex lacks a position and has zero.
        {"VertexNum 0 Norm 0 0 1 Coor 7 1 1 VertexNum 1 ZZZZ", 2, {0, 7}, ObjectNoUv | ObjectNoColors},
        // Any token that begins with Vert starts a vertex in the reading pass;
        // what follows the counted vertices is not read.
        {"VertexNum 0 Coor 3 0 0 Vertex 1 Coor 4 0 0 VertexNum 2 Text 0 0 ZZZZ", 2, {3, 4},
         ObjectNoNormals | ObjectNoUv | ObjectNoColors},
    };
    for (const Case& c : cases) {
        VertexRun run(c.section);
        ASSERT_EQ(run.result, kVertexSectionRead) << c.section;
        ASSERT_EQ(run.Count(), c.count) << c.section;
        EXPECT_EQ(run.r.object.header->vertexCount, c.count) << c.section;
        for (int32_t i = 0; i < c.count; i++)
            EXPECT_EQ(run.CoordOf(i).x, c.x[size_t(i)]) << c.section << " " << i;
        EXPECT_EQ(run.r.object.header->flags, c.headerFlags) << c.section;
    }
}

TEST(VertexSectionTest, MissingOrUnfinishedSection)
{
    {
        VertexRun run("ZZZZ", {}, "Bead B ZZZZ");   // B is missing too: the finder's message only
        EXPECT_EQ(run.result, kNoVertexSection);
        EXPECT_EQ(run.out, "Unexpected end of file! Can not find 'B'!\n");
    }
    for (const char* section : {"VertexNum 0 Coor 1 2 3", "VertexNum 0 Coor 1 2"}) {
        VertexRun run(section);
        EXPECT_EQ(run.result, kVertexSectionCut) << section;
        EXPECT_EQ(run.out, "Unexpected end of file inside a list!\n");
        EXPECT_EQ(run.Count(), 0);
    }
}

std::string ManyVertices(int32_t n)
{
    std::string text;
    for (int32_t i = 0; i < n; i++)
        text += "VertexNum " + std::to_string(i) + " Coor " + std::to_string(i) + " 0 0\n";
    return text + "ZZZZ";
}

TEST(VertexSectionTest, FiveThousandVerticesAndNoMore)
{
    VertexRun full(ManyVertices(MaxVertexCount));
    EXPECT_EQ(full.result, kVertexSectionRead);
    EXPECT_EQ(full.Count(), MaxVertexCount);
    EXPECT_EQ(full.CoordOf(MaxVertexCount - 1).x, float(MaxVertexCount - 1));
    EmptyGeometryTables(full.r.object);

    VertexRun over(ManyVertices(MaxVertexCount + 1));
    EXPECT_EQ(over.result, kVertexNotAdded);
    EXPECT_EQ(over.out, "Total vertices exceed the maximum allowed\n\n");
    EXPECT_EQ(over.Count(), MaxVertexCount);
}

} // namespace

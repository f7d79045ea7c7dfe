// The final vertex and coord lists: what survives, which coords are shared,
// how references and dynamic vertex records are renumbered, and the merge
// checked against the plain pairwise comparison on random tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "qim/bead.h"
#include "qim/geometry_tables.h"
#include "qim/object_data.h"
#include "qim/side_files.h"
#include "empty_tables.h"

namespace {

class VertexListsTest : public testing::Test {
protected:
    void SetUp() override { tables.ResetTables(); }
    void TearDown() override
    {
        EmptyGeometryTables(tables);
        std::free(header.vertexList);
        std::free(header.coordList);
    }

    int32_t AddAt(float x, float y, float z, uint32_t vertexFlags = 0, uint32_t coordFlags = 0, int32_t color = 0)
    {
        Vertex v{};
        v.flags = vertexFlags;
        v.colorIndex = color;
        float xyz[3] = {x, y, z};
        return tables.AddVertex(v, xyz, vertexFlags | coordFlags, nullptr);
    }

    // A polygon bead over the given vertex indices, closing reference set,
    // entered in the polygon table.
    Polygon* AddPolygon(const std::vector<int32_t>& corners)
    {
        Bead* bead = NewPolygonBead(tables, corners);
        tables.AddPolygon(bead);
        return bead->data.polygon;
    }

    int32_t Build(std::vector<DynamicVertexRecord>* records = nullptr)
    {
        testing::internal::CaptureStdout();
        int32_t result = tables.BuildVertexLists(&header, records ? int32_t(records->size()) : 0,
                                                 records ? records->data() : nullptr);
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // The coord-list entry that vertex-list record i names.
    const Coord& CoordOf(int32_t i) { return header.coordList[header.vertexList[i].coordIndex]; }

    GeometryTables tables;
    ObjectData header{};
    std::string output;
};

TEST_F(VertexListsTest, UnusedVerticesDropAndEqualPositionsShareOneCoord)
{
    AddAt(9, 9, 9);                         // 0: named by no polygon
    AddAt(1, 2, 3, VertexHasColor, 0, 5);   // 1
    AddAt(4, 5, 6);                         // 2
    AddAt(1, 2, 3, VertexHasNormal, 0, 7);  // 3: the position of 1
    AddAt(7, 8, 9);                         // 4
    Polygon* p = AddPolygon({1, 2, 3, 4});
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(output, "");

    ASSERT_EQ(header.vertexCount, 4);
    ASSERT_EQ(header.coordCount, 3);
    // The vertex records stay apart (their colors and flags differ) and both
    // name the one shared coord.
    EXPECT_EQ(header.vertexList[0].colorIndex, 5);
    EXPECT_EQ(header.vertexList[2].colorIndex, 7);
    EXPECT_EQ(header.vertexList[0].coordIndex, 0);
    EXPECT_EQ(header.vertexList[2].coordIndex, 0);
    EXPECT_EQ(header.vertexList[1].coordIndex, 1);
    EXPECT_EQ(header.vertexList[3].coordIndex, 2);
    EXPECT_EQ(CoordOf(3).x, 7.0f);
    // Corner references are list index x 68; the closing one is plain.
    const int32_t expect[] = {0, 68, 136, 204, 0};
    for (int32_t k = 0; k <= 4; k++)
        EXPECT_EQ(p->vertices[k], expect[k]) << k;
    EXPECT_EQ(p->flags, 0u);
    // The tables are empty afterwards.
    for (int32_t i = 0; i <= tables.lastVertexIndex; i++) {
        EXPECT_EQ(VertexTable[i], nullptr);
        EXPECT_EQ(CoordTable[i], nullptr);
    }
}

// Which coords at equal positions may share: never a billboard, tree or DOF
// copy; 0 and -0 are one position; a NaN equals nothing.
TEST_F(VertexListsTest, OnlyPlainCoordsAtExactlyEqualPositionsMerge)
{
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float second[3];
        uint32_t secondFlags;
        int32_t coords;
    } cases[] = {
        {"equal", {1, 2, 3}, 0, 1},
        {"billboard copy", {1, 2, 3}, CoordBillboardCopy, 2},
        {"tree copy", {1, 2, 3}, CoordTreeCopy, 2},
        {"DOF copy", {1, 2, 3}, CoordDofCopy, 2},
        {"vertex flags do not matter", {1, 2, 3}, VertexHasNormal | VertexDynamic, 1},
        {"one bit apart", {1, 2, std::nextafter(3.0f, 4.0f)}, 0, 2},
    };
    for (const Case& c : cases) {
        EmptyGeometryTables(tables);
        AddAt(1, 2, 3);
        AddAt(c.second[0], c.second[1], c.second[2], 0, c.secondFlags);
        AddPolygon({0, 1});
        ASSERT_EQ(Build(), 0) << c.what;
        EXPECT_EQ(header.coordCount, c.coords) << c.what;
        std::free(header.vertexList);
        std::free(header.coordList);
    }

    EmptyGeometryTables(tables);
    AddAt(0.0f, -0.0f, 0.0f);
    AddAt(-0.0f, 0.0f, -0.0f);
    AddAt(nan, 0, 0);
    AddAt(nan, 0, 0);
    AddPolygon({0, 1, 2, 3});
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(header.coordCount, 3);   // the zeros once, each NaN alone
    EXPECT_EQ(header.vertexList[1].coordIndex, 0);
}

// Every group of equal coords ends in its lowest index, also when the
// groups interleave and a flagged coord stands among them.
TEST_F(VertexListsTest, GroupsEndInTheirLowestIndex)
{
    AddAt(5, 5, 5);                          // 0 unused
    AddAt(1, 1, 1);                          // 1
    AddAt(2, 2, 2);                          // 2
    AddAt(1, 1, 1, 0, CoordDofCopy);         // 3 never merged
    AddAt(1, 1, 1);                          // 4 -> 1
    AddAt(2, 2, 2);                          // 5 -> 2
    AddAt(5, 5, 5);                          // 6: the unused 0 takes no part
    AddPolygon({1, 2, 3});
    AddPolygon({4, 5, 6});
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(header.vertexCount, 6);
    ASSERT_EQ(header.coordCount, 4);
    const int32_t coordOf[] = {0, 1, 2, 0, 1, 3};
    for (int32_t i = 0; i < 6; i++)
        EXPECT_EQ(header.vertexList[i].coordIndex, coordOf[i]) << i;
    EXPECT_EQ(header.coordList[2].flags, CoordDofCopy);
    EXPECT_EQ(header.coordList[3].x, 5.0f);
}

TEST_F(VertexListsTest, SmallPolygonsKeepAPlainZeroClosingReference)
{
    AddAt(0, 0, 0);
    AddAt(1, 0, 0);
    AddAt(2, 0, 0);
    Polygon* two = AddPolygon({2, 1});
    Polygon* one = AddPolygon({2});
    Polygon* none = AddPolygon({});
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(header.vertexCount, 2);
    EXPECT_EQ(two->vertices[0], 68);
    EXPECT_EQ(two->vertices[1], 0);
    EXPECT_EQ(two->vertices[2], 0);
    EXPECT_EQ(one->vertices[0], 68);
    EXPECT_EQ(one->vertices[1], 0);
    EXPECT_EQ(none->vertices[0], 0);
}

// The dynamic vertex flag of a corner marks its polygon; a removed polygon
// neither counts nor changes; each record ends on a coord-list index, or -1
// when its vertex no polygon uses.
TEST_F(VertexListsTest, DynamicVerticesAndRemovedPolygons)
{
    AddAt(3, 3, 3);                    // 0: only the removed polygon uses it
    AddAt(1, 0, 0);                    // 1
    AddAt(0, 1, 0, VertexDynamic);     // 2
    AddAt(1, 0, 0);                    // 3: shares the coord of 1
    AddAt(0, 0, 1, VertexDynamic);     // 4: unused
    Polygon* dynamic = AddPolygon({1, 2, 3});
    Polygon* plain = AddPolygon({3, 1});
    Polygon* removed = AddPolygon({0, 1, 2});
    PolygonTable[2].inUse = 0;
    std::vector<DynamicVertexRecord> records(4);
    records[0].vertexIndex = 2;
    records[1].vertexIndex = -1;
    records[2].vertexIndex = 4;
    records[3].vertexIndex = 3;
    ASSERT_EQ(Build(&records), 0);

    EXPECT_EQ(header.vertexCount, 3);
    EXPECT_EQ(header.coordCount, 2);
    EXPECT_EQ(dynamic->flags, uint32_t(PolygonDynamicVertex));
    EXPECT_EQ(plain->flags, 0u);
    EXPECT_EQ(records[0].vertexIndex, 1);
    EXPECT_EQ(records[1].vertexIndex, -1);
    EXPECT_EQ(records[2].vertexIndex, -1);
    EXPECT_EQ(records[3].vertexIndex, 0);
    EXPECT_EQ(removed->vertices[0], 0);
    EXPECT_EQ(removed->vertices[1], 1);
    EXPECT_EQ(removed->vertices[3], 0);
    EXPECT_EQ(removed->flags, 0u);
    // Out of use, the entry is no longer the table's to free.
    delete PolygonTable[2].bead;
    FreePolygon(removed);
    PolygonTable[2] = {nullptr, 0};
}

TEST_F(VertexListsTest, NoPolygonsGiveEmptyLists)
{
    AddAt(1, 2, 3);
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(header.vertexCount, 0);
    EXPECT_EQ(header.coordCount, 0);
    EXPECT_NE(header.vertexList, nullptr);
    EXPECT_NE(header.coordList, nullptr);
}

// A polygon entered twice is renumbered once.
TEST_F(VertexListsTest, APolygonEnteredTwiceIsRenumberedOnce)
{
    AddAt(0, 0, 0);
    AddAt(1, 0, 0);
    AddAt(0, 1, 0);
    Polygon* p = AddPolygon({1, 2, 0});
    tables.AddPolygon(PolygonTable[0].bead);
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(p->vertices[0], 68);
    EXPECT_EQ(p->vertices[1], 136);
    EXPECT_EQ(p->vertices[2], 0);
    EXPECT_EQ(p->vertices[3], 1);
    PolygonTable[1] = {nullptr, 0};
}

TEST_F(VertexListsTest, ACornerOutsideTheTablesIsRefused)
{
    AddAt(0, 0, 0);
    AddPolygon({0, 1});
    EXPECT_EQ(Build(), 1);
    EXPECT_EQ(output, "A polygon names a vertex that does not exist\n\n");
    EXPECT_EQ(header.vertexList, nullptr);
}

// The merge as the plain comparison of every pair gives it.
struct ReferenceLists {
    std::vector<int32_t> coordOfVertex;   // per used vertex in table order
    std::vector<Coord> coords;
};

ReferenceLists PairwiseLists(const std::vector<Coord>& coords, const std::vector<bool>& used)
{
    const size_t n = coords.size();
    std::vector<bool> live = used;
    std::vector<int32_t> index(n);
    for (size_t i = 0; i < n; i++)
        index[i] = int32_t(i);
    for (size_t i = 0; i + 1 < n; i++) {
        if (!live[i] || (coords[i].flags & CoordNeverMerged))
            continue;
        for (size_t j = i + 1; j < n; j++)
            if (live[j] && !(coords[j].flags & CoordNeverMerged) && coords[i].x == coords[j].x &&
                coords[i].y == coords[j].y && coords[i].z == coords[j].z) {
                live[j] = false;
                index[j] = index[i];
            }
    }
    ReferenceLists out;
    for (size_t i = 0; i < n; i++) {
        if (live[i]) {
            index[i] = int32_t(out.coords.size());
            out.coords.push_back(coords[i]);
        } else {
            index[i] = index[size_t(index[i])];
        }
    }
    for (size_t i = 0; i < n; i++)
        if (used[i])
            out.coordOfVertex.push_back(index[i]);
    return out;
}

TEST_F(VertexListsTest, MergeGivesThePairwiseGroupsOnRandomTables)
{
    std::mt19937 random(7);
    const float values[] = {0.0f, -0.0f, 1.0f, 2.5f, -1.0f, std::nanf("")};
    for (int round = 0; round < 40; round++) {
        EmptyGeometryTables(tables);
        const int32_t n = 1 + int32_t(random() % 400);
        std::vector<Coord> coords;
        for (int32_t i = 0; i < n; i++) {
            float xyz[3];
            for (float& c : xyz)
                c = values[random() % (round % 2 == 0 ? 5 : 6)];
            uint32_t flags = random() % 8 == 0 ? CoordNeverMerged & (1u << (3 + random() % 5)) : 0;
            AddAt(xyz[0], xyz[1], xyz[2], 0, flags);
            coords.push_back(CoordTable[i]->coord);
        }
        std::vector<bool> used(size_t(n), false);
        for (int32_t p = 0; p < n / 3; p++) {
            std::vector<int32_t> corners;
            for (int k = 0; k < 3; k++) {
                corners.push_back(int32_t(random() % uint32_t(n)));
                used[size_t(corners.back())] = true;
            }
            AddPolygon(corners);
        }
        ReferenceLists expect = PairwiseLists(coords, used);
        ASSERT_EQ(Build(), 0);
        ASSERT_EQ(header.coordCount, int32_t(expect.coords.size())) << round;
        ASSERT_EQ(header.vertexCount, int32_t(expect.coordOfVertex.size())) << round;
        for (int32_t i = 0; i < header.vertexCount; i++)
            ASSERT_EQ(header.vertexList[i].coordIndex, expect.coordOfVertex[size_t(i)]) << round << " " << i;
        for (int32_t i = 0; i < header.coordCount; i++)
            ASSERT_EQ(header.coordList[i].flags, expect.coords[size_t(i)].flags) << round << " " << i;
        std::free(header.vertexList);
        std::free(header.coordList);
        header = ObjectData{};
    }
}

} // namespace

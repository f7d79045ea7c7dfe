// The converter object: its two bases in order, destruction through either
// base, and the radius of a box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qim/qim_object.h"
#include "qim_fixture.h"

namespace {

TEST(QimObjectTest, ScriptCompilerIsThePrimaryBase)
{
    QimObject object;
    void* whole = &object;
    EXPECT_EQ(static_cast<void*>(static_cast<ScriptCompiler*>(&object)), whole);
    EXPECT_GT(reinterpret_cast<char*>(static_cast<GeometryTables*>(&object)), static_cast<char*>(whole));
}

// Deleting through the second base runs the whole destructor: the QIM text
// is closed and side records a stage left behind are freed (the sanitizer
// build checks both).
TEST(QimObjectTest, DeletingThroughEitherBaseDestroysTheWholeObject)
{
    TempDir dir;
    std::string file = dir.Write("x.qim", "====\nHeaderBead ZZZZ\n");
    for (int base = 0; base < 2; base++) {
        auto* object = new QimObject;
        ASSERT_NE(object->qimText.Open(file.c_str(), 0), nullptr);
        object->dynamicRecords = static_cast<DynamicVertexRecord*>(std::calloc(2, sizeof(DynamicVertexRecord)));
        object->patchRecords = static_cast<VertexColorPatchRecord*>(std::calloc(1, sizeof(VertexColorPatchRecord)));
        if (base == 0)
            delete static_cast<GeometryTables*>(object);
        else
            delete static_cast<ScriptCompiler*>(object);
    }
}

TEST(QimObjectTest, BoxRadiusIsTheFarthestCorner)
{
    struct Case {
        float max[3];
        float min[3];
        float radius;
    } cases[] = {
        {{1, 2, 3}, {-4, 0, 1}, std::sqrt(29.0f)},          // from the corner (-4, 2, 3)
        {{-1e10f, -1e10f, -1e10f}, {1e10f, 1e10f, 1e10f}, std::sqrt(3e20f)},   // the start box of a read
        {{0, 0, 0}, {0, 0, 0}, 0.0f},
        {{-1, -1, -1}, {-2, -3, -4}, std::sqrt(29.0f)},     // every corner negative
        {{5, 0, 0}, {-5, 0, 0}, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(QimObject::BoxRadius(c.max, c.min), c.radius);
    EXPECT_NEAR(QimObject::BoxRadius(cases[0].max, cases[0].min), 5.385165f, 1e-6);
    EXPECT_NEAR(QimObject::BoxRadius(cases[1].max, cases[1].min), 1.7320508e10f, 1e4);
}

// The stages of this object on a whole small file, one after another: each
// finds its own section wherever the stage before left the stream.
TEST(QimObjectTest, SmallFileThroughHeaderVertexAndTextureSections)
{
    QimReader r({"TOP Bead TRI Chil 0 ZZZZ",
                 "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0\nVertexNum 2 Coor 0 1 0 ZZZZ",
                 "HeaderBead Vert VERTS Bead TOP Text TEX ZZZZ",
                 "TRI Name TRI x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ",
                 "TEX NAME t PATTERNID 1 ZZZZ"});
    std::string out = r.Capture([&] {
        EXPECT_EQ(r.object.ReadHeaderBead(), 0);
        EXPECT_EQ(r.object.ReadVertexSection(), kVertexSectionRead);
        EXPECT_EQ(r.object.ReadTextureSection(0), kTextureTableBuilt);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(r.object.beadSection, r.SectionAt("TOP"));
    ASSERT_EQ(r.object.lastVertexIndex, 2);
    EXPECT_EQ(CoordTable[1]->coord.x, 1.0f);
    EXPECT_EQ(CoordTable[2]->coord.y, 1.0f);
    const float expectMin[3] = {0, 0, 0}, expectMax[3] = {1, 1, 0};
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(r.object.boxMin[axis], expectMin[axis]);
        EXPECT_EQ(r.object.boxMax[axis], expectMax[axis]);
    }
    EXPECT_EQ(r.object.header->flags, uint32_t(ObjectNoNormals | ObjectNoUv | ObjectNoColors));
    EXPECT_EQ(r.object.header->textureTableSize, 2);
    EXPECT_EQ(r.object.header->textureTable[1], -1);
}

} // namespace

/*
 * These tests build level headers in memory and pass them to the code that gathers one object's
 * values from its levels, then check how a level's QIV name is made from a model name. A record
 * starts at zero and is carried from level to level, so each check depends on all the levels taken
 * before it.
 */
#include "tools/objectlist/model_registration.h"

#include <gtest/gtest.h>
#include <vector>

#include "animscript/script_block.h"
#include "qim/bead.h"
#include "qim/object_data.h"

namespace {

// One level's QIV header with its slot table and script block.
struct LevelImage {
    ObjectData header{};
    std::vector<ObjectSlot> slots;
    ScriptBlock script{};

    // The header points into this object's own slots and script, so a copy would still point at
    // the original. Build it in place and keep it alive while the header is used.
    LevelImage(float radius, int32_t dofs, int32_t switches, std::vector<ObjectSlot> slotTable, int32_t animVars,
               int32_t dynVertices, bool withScript = true)
        : slots(std::move(slotTable))
    {
        header.radius = radius;
        header.dofCount = dofs;
        header.switchCount = switches;
        header.slotCount = int32_t(slots.size());
        header.slotTable = slots.empty() ? nullptr : slots.data();
        header.dynamicVertexCount = dynVertices;
        script.animVarCount = animVars;
        // Without the script the variable count stays in the object but cannot be reached from the
        // header.
        header.scriptBlock = withScript ? &script : nullptr;
    }
};

// The nines fill the rest of the slot and differ from the centers checked below, 7, 11 and 15.
ObjectSlot Slot(float x, float y, float z) { return ObjectSlot{{x, y, z}, {9, 9, 9, 9, 9, 9, 9, 9, 9}}; }

TEST(TakeLevelValues, KeepsTheLargestOfEveryLevel)
{
    // The largest values are spread out: 4 dofs come from the first level, the others from the
    // second. The third ties with the second at three slots.
    LevelImage levels[] = {
        {10.5f, 4, 1, {Slot(1, 2, 3), Slot(4, 5, 6)}, 2, 0},
        {12.0f, 1, 3, {Slot(7, 8, 9), Slot(10, 11, 12), Slot(13, 14, 15)}, 5, 6},
        {11.0f, 2, 2, {Slot(-1, -1, -1), Slot(-2, -2, -2), Slot(-3, -3, -3)}, 1, 2, false},
    };
    ObjectRecord* r = NewObjectRecord();
    for (LevelImage& l : levels)
        TakeLevelValues(r, &l.header);
    EXPECT_FLOAT_EQ(r->radius, 12.0f);
    EXPECT_EQ(r->dofCount, 4);
    EXPECT_EQ(r->switchCount, 3);
    EXPECT_EQ(r->animVarCount, 5);
    EXPECT_EQ(r->dynVertexCount, 6);
    // Three centers, from the first level with three slots.
    ASSERT_EQ(r->slotCount, 3);
    // The tie does not replace the centers, or -1 would be here.
    EXPECT_FLOAT_EQ(r->slotCenters[0].x, 7);
    EXPECT_FLOAT_EQ(r->slotCenters[1].y, 11);
    EXPECT_FLOAT_EQ(r->slotCenters[2].z, 15);
    FreeObjectRecord(r);
}

TEST(TakeLevelValues, ImageWithoutScriptOrSlotsCountsNothingForThem)
{
    // The 7 variables must not be counted, because the header has no script block.
    LevelImage bare{0.0f, 0, 0, {}, 7, 0, false};
    ObjectRecord* r = NewObjectRecord();
    TakeLevelValues(r, &bare.header);
    EXPECT_EQ(r->animVarCount, 0);
    EXPECT_EQ(r->slotCount, 0);
    EXPECT_EQ(r->slotCenters, nullptr);
    // Negative counts and radii never beat the zero start.
    LevelImage odd{-4.0f, -1, -2, {}, -3, -5};
    TakeLevelValues(r, &odd.header);
    EXPECT_EQ(r->radius, 0.0f);
    EXPECT_EQ(r->dofCount, 0);
    EXPECT_EQ(r->switchCount, 0);
    EXPECT_EQ(r->animVarCount, 0);
    EXPECT_EQ(r->dynVertexCount, 0);
    FreeObjectRecord(r);
}

TEST(MakeLevelQivName, StemRuleWithinTheField)
{
    // The longest stem that fits is 27 characters: with ".QIV" it makes 31, and the null fills the
    // field.
    struct Case {
        std::string name;
        std::string qiv;
    } cases[] = {
        {"tank_hi.flt", "tank_hi.QIV"},
        {"", ".QIV"},
        {"c:\\models\\t1.flt", "c:\\models\\t1.QIV"},
        {"jeep", "jeep.QIV"},
        {std::string(27, 'a'), std::string(27, 'a') + ".QIV"},
        {std::string(27, 'b') + ".f", std::string(27, 'b') + ".QIV"},
    };
    for (const Case& c : cases) {
        LodEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", c.name.c_str());
        MakeLevelQivName(&e);
        EXPECT_EQ(std::string(e.name), c.qiv);
    }
}

TEST(MakeLevelQivName, NameThatOutgrowsTheFieldIsFatal)
{
    // A base name of 31 characters without a dot, and one cut in its extension.
    for (const std::string& name : {std::string(31, 'n'), std::string(28, 'n') + ".fl"}) {
        LodEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
        // For the name without a dot, find returns npos and substr keeps all of it.
        EXPECT_EXIT({ dup2(2, 1); MakeLevelQivName(&e); }, testing::ExitedWithCode(1),
                    "File name " + name.substr(0, name.find('.')) + ".QIV is too long \\(at most 31 characters\\)");
    }
}

}  // namespace

#include <gtest/gtest.h>

#include "image_builders.h"
#include "qim/texture_list.h"
#include "support/temp_dir.h"

namespace {

std::string List(int32_t count, const std::vector<std::pair<int, std::string>>& records, bool end = true)
{
    return img::TextureList(count, records, end);
}

}  // namespace

TEST(TextureList, SlotsAreFilledByIndexAndFoundByName)
{
    TempDir dir;
    std::string name32(32, 'n');
    std::string file = dir.Write("texture.lst",
                                 List(5, {{2, "wall.gif"}, {0, "roof.lbm"}, {4, "wall.gif"}, {3, name32}, {0, "sky.pcx"}}));
    ASSERT_EQ(LoadTextureList(file.c_str()), kTextureListLoaded);
    ASSERT_EQ(TextureEntryCount, 5);
    EXPECT_EQ(TextureEntryTable[1].inUse, 0);
    EXPECT_EQ(FindTexture("wall.gif"), 2);     // the lower of two equal names
    EXPECT_EQ(FindTexture("sky.pcx"), 0);      // a later record replaces an earlier one
    EXPECT_EQ(FindTexture("roof.lbm"), -1);
    EXPECT_EQ(FindTexture(name32.c_str()), 3);  // 32 characters, no NUL in the file
    EXPECT_EQ(FindTexture("WALL.GIF"), -1);    // case counts
    EXPECT_EQ(FindTexture(""), -1);            // slot 1 is out of use
    FreeTextureList();
    EXPECT_EQ(FindTexture("wall.gif"), -1);
}

TEST(TextureList, DamagedListsLeaveTheTableEmpty)
{
    TempDir dir;
    std::string good = List(3, {{0, "a.gif"}, {2, "b.gif"}});
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
        int32_t count;
    } cases[] = {
        {"index outside the table is skipped", List(2, {{0, "a.gif"}, {7, "x.gif"}, {-5, "y.gif"}}), 0, 2},
        {"empty list", List(0, {}), 0, 0},
        {"no end mark", List(3, {{0, "a.gif"}}, false), kTextureListDamaged, 0},
        {"cut inside a record", good.substr(0, 4 + 36 + 10), kTextureListDamaged, 0},
        {"cut inside the count", good.substr(0, 2), kTextureListDamaged, 0},
        {"empty file", "", kTextureListDamaged, 0},
        {"negative count", List(-1, {}), kTextureListDamaged, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good list first, so a failure must also empty what was there.
        ASSERT_EQ(LoadTextureList(dir.Write("good.lst", good).c_str()), 0);
        EXPECT_EQ(LoadTextureList(dir.Write("t.lst", c.bytes).c_str()), c.result);
        EXPECT_EQ(TextureEntryCount, c.count);
        EXPECT_EQ(FindTexture("a.gif"), c.result == 0 && c.count > 0 ? 0 : -1);
    }
    EXPECT_EQ(LoadTextureList(dir.File("missing.lst").c_str()), kTextureListNotOpened);
    EXPECT_EQ(TextureEntryTable, nullptr);
}

TEST(TextureList, LookupsReachTheLastSlotOfASparseList)
{
    TempDir dir;
    std::string file = dir.Write("sparse.lst", List(100000, {{3, "near.gif"}, {99999, "far.gif"}}));
    ASSERT_EQ(LoadTextureList(file.c_str()), kTextureListLoaded);
    EXPECT_EQ(FindTexture("near.gif"), 3);
    EXPECT_EQ(FindTexture("far.gif"), 99999);
    EXPECT_EQ(FindTexture("none.gif"), -1);
    ASSERT_EQ(LoadTextureList(dir.Write("short.lst", List(100000, {{3, "near.gif"}})).c_str()), kTextureListLoaded);
    EXPECT_EQ(FindTexture("far.gif"), -1);   // nothing left over from the list before
    FreeTextureList();
}

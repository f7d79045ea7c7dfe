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
    ASSERT_EQ(TextureSlotCount, 5);
    ASSERT_EQ(TextureEntryTable.size(), 4u);   // slot 1 is out of use
    for (const TextureEntry& e : TextureEntryTable)
        EXPECT_NE(e.index, 1);
    EXPECT_EQ(FindTexture("wall.gif"), 2);     // the lower of two equal names
    EXPECT_EQ(FindTexture("sky.pcx"), 0);      // a later record replaces an earlier one
    EXPECT_EQ(FindTexture("roof.lbm"), -1);
    EXPECT_EQ(FindTexture(name32.c_str()), 3);  // 32 characters, no NUL in the file
    EXPECT_EQ(FindTexture("WALL.GIF"), -1);    // case counts
    EXPECT_EQ(FindTexture(""), -1);            // slot 1 is out of use
    FreeTextureList();
    EXPECT_EQ(FindTexture("wall.gif"), -1);
}

// A damaged list keeps the records read whole and says what it passed over,
// naming the list; only a count that cannot be used empties the table.
TEST(TextureList, DamagedListsKeepTheRecordsReadWhole)
{
    TempDir dir;
    std::string good = List(3, {{0, "a.gif"}, {2, "b.gif"}});
    const std::string cut = "--- Warning! Texture list t.lst ends before its -1! The textures read before its end are used.\n";
    const std::string damaged = "--- Warning! Texture list t.lst is damaged! None of its textures is used.\n";
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
        int32_t slots;
        std::vector<std::pair<int32_t, std::string>> kept;   // slot, name
        std::string printed;
    } cases[] = {
        {"index outside the table is passed over", List(2, {{0, "a.gif"}, {7, "x.gif"}, {-5, "y.gif"}}), 0, 2,
         {{0, "a.gif"}},
         "--- Warning! Texture x.gif has index 7 outside the list t.lst!\n"
         "--- Warning! Texture y.gif has index -5 outside the list t.lst!\n"},
        {"empty list", List(0, {}), 0, 0, {}, ""},
        {"no end mark", List(3, {{2, "a.gif"}, {0, "b.gif"}}, false), 0, 3, {{0, "b.gif"}, {2, "a.gif"}}, cut},
        {"cut inside a record", good.substr(0, 4 + 36 + 10), 0, 3, {{0, "a.gif"}}, cut},
        {"cut inside an index word", good.substr(0, 4 + 36 + 2), 0, 3, {{0, "a.gif"}}, cut},
        {"cut after the count", good.substr(0, 4), 0, 3, {}, cut},
        {"cut inside the count", good.substr(0, 2), kTextureListDamaged, 0, {}, damaged},
        {"empty file", "", kTextureListDamaged, 0, {}, damaged},
        {"negative count", List(-1, {{0, "a.gif"}}), kTextureListDamaged, 0, {}, damaged},
        // The count never sizes the table: one record of a list that claims
        // every slot takes one entry.
        {"count far beyond the records", List(0x7FFFFFFF, {{0x7FFFFFFE, "a.gif"}}, false), 0, 0x7FFFFFFF,
         {{0x7FFFFFFE, "a.gif"}}, cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good list first, so a failure must also empty what was there.
        ASSERT_EQ(LoadTextureList(dir.Write("good.lst", good).c_str()), 0);
        std::string file = dir.Write("t.lst", c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(LoadTextureList(file.c_str()), c.result);
        std::string printed = c.printed;   // the list is named as it was opened
        for (size_t at; (at = printed.find(" t.lst")) != std::string::npos;)
            printed.replace(at + 1, 5, file);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
        EXPECT_EQ(TextureSlotCount, c.slots);
        ASSERT_EQ(TextureEntryTable.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); i++) {
            EXPECT_EQ(TextureEntryTable[i].index, c.kept[i].first);
            EXPECT_EQ(FindTexture(c.kept[i].second.c_str()), c.kept[i].first);
        }
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadTextureList(dir.File("missing.lst").c_str()), kTextureListNotOpened);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");   // no list is no fault
    EXPECT_TRUE(TextureEntryTable.empty());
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

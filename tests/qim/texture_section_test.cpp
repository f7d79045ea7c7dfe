// The texture section: table size, pattern ids after their names, textures
// per set, the hook, and the entries that name no texture.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "qim/qim_object.h"
#include "qim/texture_hook.h"
#include "qim/texture_list.h"
#include "qim_fixture.h"

namespace {

std::vector<std::pair<int32_t, int32_t>> hookCalls;

void CountHook(int32_t textureNumber, int32_t textureFlag) { hookCalls.push_back({textureNumber, textureFlag}); }

// A texture list of count slots holding the named textures, loaded.
void LoadList(const TempDir& dir, int32_t count, const std::vector<std::pair<int32_t, std::string>>& records)
{
    std::string bytes(4, '\0');
    PutLE32(reinterpret_cast<uint8_t*>(&bytes[0]), uint32_t(count));
    for (const auto& [index, name] : records) {
        std::string record(36, '\0');
        PutLE32(reinterpret_cast<uint8_t*>(&record[0]), uint32_t(index));
        record.replace(4, name.size(), name);
        bytes += record;
    }
    bytes += std::string("\xff\xff\xff\xff", 4);
    ASSERT_EQ(LoadTextureList(dir.Write("texture.lst", bytes).c_str()), 0);
}

class TextureSectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        hookCalls.clear();
        TextureHookProbe = CountHook;
    }
    void TearDown() override
    {
        TextureHookProbe = nullptr;
        FreeTextureList();
    }

    struct Run {
        int32_t result;
        std::string out;
        std::vector<int32_t> table;
        int32_t size;
        int32_t perSet;
    };

    // Reads the header and the texture section T with texture flag 3.
    Run Read(const std::string& texture, const std::string& header = "Text T ZZZZ")
    {
        QimReader r({"HeaderBead " + header, "T " + texture});
        Run run{};
        run.out = r.Capture([&] {
            EXPECT_EQ(r.object.ReadHeaderBead(), 0);
            run.result = r.object.ReadTextureSection(3);
        });
        const ObjectData* h = r.object.header;
        run.size = h->textureTableSize;
        run.perSet = h->texturesPerSet;
        if (h->textureTable != nullptr)
            run.table.assign(h->textureTable, h->textureTable + h->textureTableSize);
        return run;
    }

    TempDir dir;
};

TEST_F(TextureSectionTest, PatternIdsTakeTheTextureOfTheNameBefore)
{
    LoadList(dir, 8, {{7, "roof"}, {5, "wall"}, {2, "Wall"}});
    struct Case {
        const char* section;
        const char* header;
        std::vector<int32_t> table;
        int32_t perSet;
        std::vector<int32_t> hooked;
    } cases[] = {
        {"NAME wall PATTERNID 0 PATTERNID 2 NAME roof PATTERNID 1 ZZZZ", "Text T ZZZZ", {5, 7, 5}, 3, {5, 5, 7}},
        // Gaps hold 0, texture number 0, not -1.
        {"NAME wall PATTERNID 0 NAME roof PATTERNID 3 ZZZZ", "Text T ZZZZ", {5, 0, 0, 7}, 2, {5, 7}},
        // Keywords in any case; names as written.
        {"name Wall patternid 0 Name wall PatternId 1 name ROOF patternID 2 zzzz", "Text T ZZZZ", {2, 5, -1}, 3, {2, 5}},
        // The values of the other keywords are skipped, and so is a stray token.
        {"TEXTURENUM 4 NAME roof OFFSET 9 9 TEXTURETYPE PATTERNID stray PATTERNID 0 ZZZZ", "Text T ZZZZ", {7}, 1, {7}},
        // Two sets: five entries give two textures per set.
        {"NAME wall PATTERNID 0 PATTERNID 1 PATTERNID 2 PATTERNID 3 PATTERNID 4 ZZZZ", "TSet 2 Text T ZZZZ",
         {5, 5, 5, 5, 5}, 2, {5, 5, 5, 5, 5}},
        {"NAME wall PATTERNID 0 ZZZZ", "TSet 0 Text T ZZZZ", {5}, 0, {5}},   // no sets: none per set
        {"NAME wall PATTERNID 0 PATTERNID 1 PATTERNID 2 ZZZZ", "TSet -2 Text T ZZZZ", {5, 5, 5}, -1, {5, 5, 5}},
        // No PATTERNID: an empty table.
        {"NAME wall ZZZZ", "Text T ZZZZ", {}, 0, {}},
        {"ZZZZ", "Text T ZZZZ", {}, 0, {}},
        // Before the first NAME, and for a name the list lacks: -1, no hook.
        {"PATTERNID 1 NAME brick PATTERNID 0 NAME wall PATTERNID 2 ZZZZ", "Text T ZZZZ", {-1, -1, 5}, 3, {5}},
        // A negative id names no entry and does not size the table, but it
        // is a PATTERNID entry of the count.
        {"NAME wall PATTERNID -4 PATTERNID 1 ZZZZ", "Text T ZZZZ", {0, 5}, 2, {5}},
        {"NAME wall PATTERNID -1 ZZZZ", "Text T ZZZZ", {}, 1, {}},
    };
    for (const Case& c : cases) {
        hookCalls.clear();
        Run run = Read(c.section, c.header);
        EXPECT_EQ(run.result, kTextureTableBuilt) << c.section;
        EXPECT_EQ(run.out, "") << c.section;
        EXPECT_EQ(run.size, int32_t(c.table.size())) << c.section;
        EXPECT_EQ(run.table, c.table) << c.section;
        EXPECT_EQ(run.perSet, c.perSet) << c.section;
        std::vector<std::pair<int32_t, int32_t>> hooked;
        for (int32_t number : c.hooked)
            hooked.push_back({number, 3});
        EXPECT_EQ(hookCalls, hooked) << c.section;
    }
}

TEST_F(TextureSectionTest, WithoutTextureListEveryIdHasNoTexture)
{
    Run run = Read("NAME wall PATTERNID 0 PATTERNID 1 ZZZZ");
    EXPECT_EQ(run.result, kTextureTableBuilt);
    EXPECT_EQ(run.table, (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(TextureSectionTest, NoSectionAndSectionsThatGiveNoTable)
{
    // No Text entry: nothing is set.
    Run none = Read("NAME wall PATTERNID 0 ZZZZ", "ZZZZ");
    EXPECT_EQ(none.result, kNoTextureSection);
    EXPECT_EQ(none.size, 0);
    EXPECT_TRUE(none.table.empty());

    // A pattern id whose table no QIV file could hold.
    Run huge = Read("NAME wall PATTERNID 2147483647 ZZZZ");
    EXPECT_EQ(huge.result, kTextureTableNoMemory);
    EXPECT_EQ(huge.out, "Can not allocate memory for texture!\n");
    EXPECT_EQ(huge.size, 0);
    EXPECT_TRUE(huge.table.empty());

    // The file ends inside the section.
    for (const char* section : {"NAME wall PATTERNID 0", "NAME", "OFFSET 1"}) {
        Run cut = Read(section);
        EXPECT_EQ(cut.result, kTextureSectionCut) << section;
        EXPECT_EQ(cut.out, "Unexpected end of file inside a list!\n") << section;
        EXPECT_TRUE(cut.table.empty()) << section;
    }
}

} // namespace

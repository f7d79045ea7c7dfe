// The color lookup: list positions through the sorted table, unsigned order,
// the warning for a missing color, and the 16-slot round-robin cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qim/color_table.h"
#include "qim/qim_object.h"
#include "qim_fixture.h"

namespace {

// A converter object whose color table is that of colorList.
struct Lookup {
    explicit Lookup(const std::vector<PackedColor>& colorList) : table(ColorTableOf(colorList)) { Use(table); }
    void Use(std::vector<ColorEntry>& entries)
    {
        object.colorTable = entries.empty() ? nullptr : entries.data();
        object.colorCount = int32_t(entries.size());
    }
    // The index and what the lookup printed.
    std::pair<int32_t, std::string> Find(uint32_t color)
    {
        int32_t index = -2;
        std::string out = CaptureOutput([&] { index = object.LookupColor(color); });
        return {index, out};
    }
    std::vector<ColorEntry> table;
    QimObject object;
};

std::string Warning(uint32_t color)
{
    char text[80];
    std::snprintf(text, sizeof text, "Warning!! Can not find color 0x%x in color table\n", color);
    return text;
}

TEST(ColorLookupTest, GivesTheListPositionOrZeroWithAWarning)
{
    // In list order; the table sorts them, so positions and table places differ.
    Lookup lookup({0xff0000ffu, 0x000000ffu, 0xff00ff00u, 0x7f00ff00u, 0x80000000u, 0xffffffffu, 0x00000000u});
    struct Case {
        uint32_t color;
        int32_t index;
        bool missing;
    } cases[] = {
        {0xff0000ffu, 0, false}, {0x000000ffu, 1, false}, {0xff00ff00u, 2, false},
        {0x7f00ff00u, 3, false},   // differs from entry 2 only in alpha
        {0x80000000u, 4, false}, {0xffffffffu, 5, false}, {0x00000000u, 6, false},
        {0x7fffffffu, 0, true},    // missing: index 0, the list's first color
        {0xfe00ff00u, 0, true},
    };
    for (const Case& c : cases) {
        auto [index, out] = lookup.Find(c.color);
        EXPECT_EQ(index, c.index) << std::hex << c.color;
        EXPECT_EQ(out, c.missing ? Warning(c.color) : "") << std::hex << c.color;
    }
}

TEST(ColorLookupTest, EmptyTableWarnsAtEveryLookup)
{
    Lookup lookup({});
    for (int i = 0; i < 2; i++) {
        auto [index, out] = lookup.Find(0xff0000ffu);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(out, Warning(0xff0000ffu));
    }
    EXPECT_EQ(lookup.object.colorCache.fill, 0);
}

// The search over tables of every size up to 40, with colors on both sides
// of 0x80000000: every color held is found, and every color between two held
// ones, below the first and above the last, is not (and the search ends).
TEST(ColorLookupTest, SearchFindsEveryColorHeldAndNoOther)
{
    for (int32_t n = 0; n <= 40; n++) {
        std::vector<ColorEntry> table;
        for (int32_t k = 0; k < n; k++)
            table.push_back({100 + k, 0x10u + uint32_t(k) * 0x06000000u});   // crosses 0x80000000 at k 22
        for (int32_t k = 0; k < n; k++) {
            EXPECT_EQ(SearchColorTable(table.data(), n, table[size_t(k)].color), 100 + k) << n << " " << k;
            EXPECT_EQ(SearchColorTable(table.data(), n, table[size_t(k)].color + 1), -1) << n << " " << k;
            EXPECT_EQ(SearchColorTable(table.data(), n, table[size_t(k)].color - 1), -1) << n << " " << k;
        }
    }
    EXPECT_EQ(SearchColorTable(nullptr, 0, 0), -1);

    // A list that holds a color twice: the probes decide which position is
    // found. A probe above the color moves hi to mid, not below it, so the
    // second 5 is met before the first.
    const ColorEntry twice[] = {{0, 5}, {1, 5}, {2, 9}, {3, 9}, {4, 9}};
    EXPECT_EQ(SearchColorTable(twice, 5, 5), 1);
}

TEST(ColorLookupTest, SeventeenthColorTakesSlotZero)
{
    std::vector<PackedColor> list;
    for (uint32_t k = 0; k < 17; k++)
        list.push_back(0xff000000u | k);
    Lookup lookup(list);
    for (uint32_t k = 0; k < 17; k++)
        EXPECT_EQ(lookup.Find(list[k]).first, int32_t(k));
    const ColorCache& cache = lookup.object.colorCache;
    EXPECT_EQ(cache.wrapped, 1);
    EXPECT_EQ(cache.fill, 1);
    EXPECT_EQ(cache.colors[0], list[16]);
    EXPECT_EQ(cache.indices[0], 16);

    // The first color was replaced: it is searched again and cached in slot 1.
    EXPECT_EQ(lookup.Find(list[0]).first, 0);
    EXPECT_EQ(cache.fill, 2);
    EXPECT_EQ(cache.colors[1], list[0]);

    // A missing color, after the wrap too: the warning each time, the cache as it was.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(lookup.Find(0x12345678u), std::make_pair(0, Warning(0x12345678u)));
    EXPECT_EQ(cache.fill, 2);
}

// A lookup of one of the last 16 colors found is answered from the cache: it
// still gives the index with the table taken away, and it leaves the order of
// replacement as it was.
TEST(ColorLookupTest, RecentColorsCostNoTableSearch)
{
    std::vector<PackedColor> list;
    for (uint32_t k = 0; k < 20; k++)
        list.push_back(0x80000000u + k * 3);
    Lookup lookup(list);
    for (uint32_t k = 0; k < 20; k++)
        lookup.Find(list[k]);
    std::vector<ColorEntry> none;
    lookup.Use(none);
    ColorCache before = lookup.object.colorCache;
    for (uint32_t k = 4; k < 20; k++)
        EXPECT_EQ(lookup.Find(list[k]), std::make_pair(int32_t(k), std::string())) << k;
    EXPECT_EQ(lookup.object.colorCache.fill, before.fill);
    // Colors 0 to 3 have left the cache: without a table they are missing.
    EXPECT_EQ(lookup.Find(list[3]).first, 0);
}

} // namespace

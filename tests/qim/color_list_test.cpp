// Packed colors, the color list file and the color registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <limits>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/handle_file.h"
#include "qim/color_list.h"
#include "support/temp_dir.h"

namespace {

// Checks how colors are packed into 32 bits, how the global registry collects unique ones, and how
// the color list file is written and read back. Words builds the expected file bytes:
// little-endian 32-bit values, a count first and then the colors. Registry tests register colors,
// look at the tree while it still exists, and write last, because writing empties the registry.
// The reader's tests feed it whole and damaged files and compare result, colors and printed
// message.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string out;
    for (uint32_t w : words)
        AppendLE32(out, w);
    return out;
}

TEST(PackedColor, FromFloatComponents)
{
    // Each component is multiplied by 255 and cut to an integer, then placed with red in the low
    // byte, then green, blue and alpha: 0.5 gives 127.5, so 0x7F. Components are not masked, so a
    // value outside 0 to 255 spills into the bytes above its own.
    struct Case {
        float r, g, b, a;
        uint32_t packed;
    } cases[] = {
        {1, 0, 0, 1, 0xFF0000FF},
        {0.5f, 0.5f, 0.5f, 1, 0xFF7F7F7F},
        {1, 0.5f, 0, 1, 0xFF007FFF},
        {1.5f, 0, 0, 1, 0xFF00017E},      // red 382: the low byte 126, the green byte 1
        {0, 0, -1, 0, 0xFF010000},        // blue -255 sets every bit above its byte
        {0, 0, 0, -0.004f, 0xFF000000},      // alpha -1
        {0.999f, 0, 0, 0, 0x000000FE},    // truncated, not rounded
        {1e30f, 0, 0, 0, 0x80000000},     // no int32 value
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0x80000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackFloatColor(c.r, c.g, c.b, c.a), c.packed) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

TEST(PackedColor, FromIntegerComponentsModulo256)
{
    EXPECT_EQ(PackIntColor(255, 127, 0, 255), PackFloatColor(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(PackIntColor(255, 0, 0, 255), 0xFF0000FFu);
    // Here each component keeps only its low byte and cannot spill: red 256 gives 00, green -1
    // gives FF, blue 511 gives FF.
    EXPECT_EQ(PackIntColor(256, -1, 511, 0), 0x00FFFF00u);
    EXPECT_EQ(PackIntColor(1, 2, 3, 4), 0x04030201u);
}

// The registry is global and outlives a test, so it is emptied on both sides: colors left by an
// earlier test would change the counts and return values here, and ours would do the same to later
// ones.
class ColorRegistryTest : public testing::Test {
protected:
    void SetUp() override { EmptyColorRegistry(); }
    void TearDown() override { EmptyColorRegistry(); }

    // Writes the registry as a color list and gives the file's bytes.
    std::string Written()
    {
        std::string name = dir.File("color.lst");
        HandleFile out;
        // The two calls report success in opposite ways: OpenWrite with a value other than 0,
        // WriteColorRegistry with 0. EXPECT is used because ASSERT cannot return from a function
        // that gives a value.
        EXPECT_NE(out.OpenWrite(name.c_str(), 1), 0);
        EXPECT_EQ(WriteColorRegistry(out), 0);
        out.Close(1);
        return ReadBytes(name);
    }
    TempDir dir;
};

TEST_F(ColorRegistryTest, UniqueColorsInFirstRegistrationOrder)
{
    // RegisterColor gives 2 for a color it adds and 1 for one it already holds.
    EXPECT_EQ(RegisterColor(0x10), 2);
    EXPECT_EQ(RegisterColor(0x05), 2);
    EXPECT_EQ(RegisterColor(0x10), 1);
    EXPECT_EQ(RegisterColor(0x20), 2);
    EXPECT_EQ(RegisteredColors.count, 3);
    // The repeated 0x10 keeps its first place, and 0x05 is not sorted ahead of it: the file
    // follows registration order, not the tree's order.
    EXPECT_EQ(Written(), Words({3, 0x10, 0x05, 0x20}));
    // Written means emptied.
    EXPECT_EQ(RegisteredColors.count, 0);
    EXPECT_EQ(RegisteredColors.tree, nullptr);
    EXPECT_EQ(RegisteredColors.head, nullptr);
}

TEST_F(ColorRegistryTest, ColorsDifferingOnlyInAlphaAreDifferent)
{
    EXPECT_EQ(RegisterColor(0x000000FF), 2);
    EXPECT_EQ(RegisterColor(0x010000FF), 2);
    EXPECT_EQ(RegisterColor(0xFF0000FF), 2);
    EXPECT_EQ(RegisteredColors.count, 3);
}

TEST_F(ColorRegistryTest, TreeOrdersColorsAsUnsignedNumbers)
{
    // The middle value comes first, so no rotation is needed and it stays the root. Compared as
    // signed numbers, 0x80000000 would be the smallest and land on the left.
    RegisterColor(0x7FFFFFFF);
    RegisterColor(0x80000000);
    RegisterColor(0x00000001);
    const ColorTreeNode* root = RegisteredColors.tree;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->color, 0x7FFFFFFFu);
    ASSERT_NE(root->right, nullptr);
    EXPECT_EQ(root->right->color, 0x80000000u);
    ASSERT_NE(root->left, nullptr);
    EXPECT_EQ(root->left->color, 0x00000001u);

    // The same pair in the other order: 0x7FFFFFFF must now go left of 0x80000000.
    EmptyColorRegistry();
    RegisterColor(0x80000000);
    RegisterColor(0x7FFFFFFF);
    ASSERT_NE(RegisteredColors.tree->left, nullptr);
    EXPECT_EQ(RegisteredColors.tree->left->color, 0x7FFFFFFFu);
    EXPECT_EQ(RegisteredColors.tree->right, nullptr);
}

// The tree's colors in order, and its height; checks every node's height
// field and the balance on the way.
void WalkTree(const ColorTreeNode* node, std::vector<uint32_t>& colors, int32_t& height)
{
    // An empty subtree has height 0, which makes a leaf's height 1.
    if (node == nullptr) {
        height = 0;
        return;
    }
    int32_t left, right;
    WalkTree(node->left, colors, left);
    // Adding the node between its two subtrees yields the colors in ascending order if the tree is
    // ordered correctly.
    colors.push_back(node->color);
    WalkTree(node->right, colors, right);
    // The height is worked out from the subtrees, not read from the nodes, so a stale height field
    // shows up as a mismatch.
    height = 1 + std::max(left, right);
    EXPECT_EQ(node->height, height) << node->color;
    EXPECT_LE(std::abs(left - right), 1) << node->color;
}

TEST_F(ColorRegistryTest, TreeStaysBalancedWhateverTheOrder)
{
    // Ascending and descending runs (the orders that would make a plain tree
    // a chain), a zigzag from both ends, repeats met after rotations, and
    // the extremes of the unsigned order.
    std::vector<uint32_t> order;
    for (uint32_t c = 0; c < 3000; c++)
        order.push_back(c * 3);
    for (uint32_t c = 3000; c > 0; c--)
        order.push_back(0xF0000000u + c);
    // The values move outward from the middle of the unsigned range, alternating sides:
    // 0x7FFFFFFF, 0x80000001, 0x7FFFFFFD and so on.
    for (uint32_t c = 0; c < 1000; c++)
        order.push_back(c % 2 ? 0x80000000u + c : 0x7FFFFFFFu - c);
    // 0 and 3 were already added by the first run and must give 1; only 0xFFFFFFFF is new. That
    // makes 7001 different colors in all.
    order.push_back(0);
    order.push_back(0xFFFFFFFFu);
    order.push_back(0x00000003u);
    std::string expected;
    std::set<uint32_t> members;
    for (uint32_t c : order) {
        // The std::set serves as the reference: insert tells whether the color is new, and its
        // ascending order is later compared with the tree walk.
        bool fresh = members.insert(c).second;
        ASSERT_EQ(RegisterColor(c), fresh ? 2 : 1) << c;
        if (fresh)
            AppendLE32(expected, c);
    }
    std::vector<uint32_t> inOrder;
    int32_t height = 0;
    WalkTree(RegisteredColors.tree, inOrder, height);
    EXPECT_EQ(inOrder, std::vector<uint32_t>(members.begin(), members.end()));
    // An AVL tree of n nodes is below 1.45 log2(n + 2) high.
    EXPECT_LT(height, int32_t(1.45 * std::log2(double(members.size()) + 2)));
    // This has to follow the walk, since writing frees the tree.
    EXPECT_EQ(Written(), Words({uint32_t(members.size())}) + expected);
}

TEST_F(ColorRegistryTest, EmptyRegistryWritesJustTheCount)
{
    EXPECT_EQ(Written(), Words({0}));
}

TEST_F(ColorRegistryTest, ManyAscendingColorsRoundTrip)
{
    // Ascending colors make the tree one chain; emptying it must not recurse.
    std::string expected = Words({5000});
    for (uint32_t c = 0; c < 5000; c++) {
        ASSERT_EQ(RegisterColor(c * 7), 2);
        AppendLE32(expected, c * 7);
    }
    // 7 * 4999 is the last color added in the loop, so it is found and not added again.
    EXPECT_EQ(RegisterColor(7 * 4999), 1);
    EXPECT_EQ(Written(), expected);
}

TEST(ColorListFile, ReadAndRefused)
{
    TempDir dir;
    struct Case {
        const char* label;
        std::string bytes;
        int32_t result;
        std::vector<uint32_t> colors;
        // The path differs from run to run, so the expected text holds %s where the file name
        // goes. A truncated list is reported with the number of whole colors it holds. The huge
        // count would need more bytes than 32 bits can express, yet must end in the same message.
        std::string message;
    } cases[] = {
        {"three", Words({3, 0xFF000000, 1, 0x80000000}), ColorListRead, {0xFF000000, 1, 0x80000000}, ""},
        {"none", Words({0}), ColorListRead, {}, ""},
        {"trailing bytes", Words({1, 5, 6}), ColorListRead, {5}, ""},
        {"empty", "", ColorListRefused, {}, "Color list %s is too short to hold its color count!\n"},
        {"half a count", "\x01\x00", ColorListRefused, {}, "Color list %s is too short to hold its color count!\n"},
        {"negative", Words({0xFFFFFFFF, 1}), ColorListRefused, {}, "Color list %s has a negative color count (-1)!\n"},
        {"short", Words({5, 1, 2, 3}), ColorListRefused, {}, "Color list %s is truncated: it holds 3 of its 5 colors!\n"},
        {"half a color", Words({2, 1}) + "\x02\x00", ColorListRefused, {},
         "Color list %s is truncated: it holds 1 of its 2 colors!\n"},
        {"huge count", Words({0x7FFFFFFF, 1, 2}), ColorListRefused, {},
         "Color list %s is truncated: it holds 2 of its 2147483647 colors!\n"},
    };
    for (const Case& c : cases) {
        std::string name = dir.Write("color.lst", c.bytes);
        // The leftover 42 must be gone after each call, whether the list was read or refused.
        std::vector<PackedColor> colors = {42};
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadColorList(name.c_str(), colors), c.result) << c.label;
        std::string printed = testing::internal::GetCapturedStdout();
        std::string message = c.message;
        if (size_t at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, name);
        EXPECT_EQ(printed, message) << c.label;
        EXPECT_EQ(colors, c.colors) << c.label;
    }
    std::vector<PackedColor> colors;
    testing::internal::CaptureStdout();
    // A missing file has its own result and prints nothing, unlike a damaged one.
    EXPECT_EQ(ReadColorList(dir.File("absent.lst").c_str(), colors), ColorListMissing);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ColorListFile, RegistryWritesWhatTheReaderReadsBack)
{
    TempDir dir;
    EmptyColorRegistry();
    for (uint32_t c : {0x10u, 0x20u, 0x10u, 0xFF0000FFu})
        RegisterColor(c);
    std::string name = dir.File("color.lst");
    {
        // The inner block ends the life of out before the file is opened again for reading.
        HandleFile out;
        ASSERT_NE(out.OpenWrite(name.c_str(), 1), 0);
        ASSERT_EQ(WriteColorRegistry(out), 0);
    }
    std::vector<PackedColor> colors;
    ASSERT_EQ(ReadColorList(name.c_str(), colors), ColorListRead);
    EXPECT_EQ(colors, (std::vector<PackedColor>{0x10, 0x20, 0xFF0000FF}));
}

TEST(ColorListFile, FailedWriteIsReported)
{
    EmptyColorRegistry();
    RegisterColor(1);
    HandleFile notOpen;
    // A file that was never opened makes the write fail with 1. The registry is emptied all the
    // same, so the colors would have to be registered again before another attempt.
    EXPECT_EQ(WriteColorRegistry(notOpen), 1);
    EXPECT_EQ(RegisteredColors.count, 0);
}

} // namespace

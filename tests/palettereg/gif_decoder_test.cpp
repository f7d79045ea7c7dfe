/*
 * Checks DecodeGif on GIF files built in memory. Each test assembles bytes with the img builders,
 * passes them through the local Gif helper, which decodes them from a temporary file, and compares
 * the outcome with what the builder was given. Valid files must give code 0 with the right size,
 * palette or pixels; broken ones must give the code for their kind of fault and leave no palette.
 * Most tests walk a table of named cases, with SCOPED_TRACE putting the case name into any failure
 * message.
 */
#include <gtest/gtest.h>

#include "decode_support.h"
#include "image_builders.h"

using namespace img;

namespace {

// Decodes a finished file. The builder that makes one is written img::Gif in these tests to keep
// the two apart.
Decoded Gif(const std::string& bytes) { return DecodeBytes(bytes, DecodeGif); }

// Pixel values must be below 1 << minCode, because the codes from there on are the clear code, the
// end code and table entries. An empty local table means the image has none.
GifImage Image(int w, int h, const Indices& px, int minCode = 8, Table local = {})
{
    GifImage im;
    im.w = w;
    im.h = h;
    im.px = px;
    im.minCode = minCode;
    im.local = local;
    return im;
}

// An image block whose data is the given codes (and widths), sub-blocked.
GifImage Coded(int w, int h, int minCode, const std::vector<std::pair<int, int>>& codes)
{
    GifImage im = Image(w, h, {}, minCode);
    // SubBlocks adds at least the terminator, so data is never empty here and GifImageBlock writes
    // it in place of encoded pixels. That lets a test choose codes an encoder would not produce.
    im.data = SubBlocks(PackCodes(codes));
    return im;
}

}  // namespace

TEST(GifDecoder, PixelsAndPaletteSurviveTheRoundTrip)
{
    struct Case {
        const char* name;
        int w, h, colors, minCode;
        bool interlaced;
        LzwOptions lzw;
    };
    // The last braces set clearWhenFull, clearEvery and endCode. Every row keeps colors at or
    // below 1 << minCode; the 1x1 image has 2 colors but code size 2, since size 1 is refused with
    // code 7.
    const Case cases[] = {
        {"1x1", 1, 1, 2, 2, false, {}},
        {"16x16, 256 colors", 16, 16, 256, 8, false, {}},
        {"odd width 641x3", 641, 3, 200, 8, false, {}},
        {"4 colors, code size 2", 37, 11, 4, 2, false, {}},
        {"16 colors, code size 4, interlaced", 23, 19, 16, 4, true, {}},
        {"interlaced height 3", 9, 3, 8, 3, true, {}},
        {"noise: table fills, clear when full", 300, 200, 256, 8, false, {}},
        {"noise: table stays full (deferred clear)", 300, 200, 256, 8, false, {false, 0, true}},
        {"clear before every string", 40, 10, 8, 3, false, {true, 1, true}},
        {"widest row: 4096", 4096, 2, 256, 8, false, {}},
        {"few colors, code size 7", 50, 50, 16, 7, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A GIF stores its table size as a power of two, so the color count is rounded up: 200
        // colors give TableBits 7 and a table of 1 << 8 = 256 entries.
        Table t = Colors(1 << (TableBits(size_t(c.colors)) + 1));
        GifImage im = Image(c.w, c.h, Pattern(c.w, c.h, c.colors), c.minCode);
        im.interlaced = c.interlaced;
        im.lzw = c.lzw;
        Decoded d = Gif(img::Gif(c.w, c.h, t, {im}));
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.palette, Palette768(t));
        // im.px stays in display order even for interlaced cases, as the builder reorders a copy,
        // so this holds only if the decoder puts the rows back.
        EXPECT_EQ(d.pixels, AsString(im.px));
    }
}

TEST(GifDecoder, InterlacedRowsOfHeightFiveGoToRows04213)
{
    // Stored rows carry their own target row number (10 + row).
    Indices stored = {10, 14, 12, 11, 13};
    GifImage im = Image(1, 5, {}, 8);
    im.interlaced = true;
    // Data given directly bypasses the builder's own row reordering, so the expected order doesn't
    // depend on InterlaceRows. The passes fill row 0, row 4, row 2, then rows 1 and 3.
    im.data = SubBlocks(LzwData(stored, 8));
    Decoded d = Gif(img::Gif(1, 5, Colors(256), {im}));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.pixels, std::string({10, 11, 12, 13, 14}));
}

TEST(GifDecoder, TheLastColorTableReadIsThePalette)
{
    // Different sizes and seeds keep the three tables distinct, so a palette taken from the wrong
    // one shows.
    Table global = Colors(16, 1), localA = Colors(4, 2), localB = Colors(256, 3);
    // Indices below 4 fit the smallest table here and also code size 2.
    Indices px = Pattern(4, 4, 4);
    // In the case with several images the third has no table of its own: the palette must stay
    // localB from the second image and not fall back to the global table.
    struct Case {
        const char* name;
        std::string file;
        bool hasPalette;
        Table expected;
    } cases[] = {
        {"global table only", SimpleGif(4, 4, global, px), true, global},
        {"local table replaces the global one", img::Gif(4, 4, global, {Image(4, 4, px, 2, localA)}), true, localA},
        {"local table only", img::Gif(4, 4, {}, {Image(4, 4, px, 2, localA)}), true, localA},
        {"several images: the last table wins",
         img::Gif(4, 4, global, {Image(4, 4, px, 2, localA), Image(4, 4, px, 8, localB), Image(4, 4, px, 2)}), true,
         localB},
        {"neither table: no palette", img::Gif(4, 4, {}, {Image(4, 4, px, 2)}), false, {}},
        {"a table and no image at all", GifHeader(4, 4, global) + ";", true, global},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = Gif(c.file);
        ASSERT_EQ(d.code, 0);
        ASSERT_EQ(d.hasPalette, c.hasPalette);
        // Palette768 of an empty table would be 768 zero bytes, while a result without a palette
        // holds an empty string, so the two can't be compared.
        if (c.hasPalette) {
            EXPECT_EQ(d.palette, Palette768(c.expected));
        }
    }
}

TEST(GifDecoder, SeveralImagesLeaveTheLastImagesPixels)
{
    // The two images differ in width, height and area (15 and 18 pixels), and both differ from the
    // 8x8 screen, so a size taken from the wrong place is caught.
    Indices a = Pattern(5, 3, 4, 7), b = Pattern(3, 6, 4, 9);
    Decoded d = Gif(img::Gif(8, 8, Colors(4), {Image(5, 3, a, 2), Image(3, 6, b, 2)}));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 6);
    EXPECT_EQ(d.pixels, AsString(b));
}

TEST(GifDecoder, ExtensionsAndZeroBytesBetweenBlocksAreSkipped)
{
    Table t = Colors(8);
    Indices px = Pattern(6, 5, 8);
    // The explicit length 7 keeps the zero bytes inside the literal, which would otherwise end it
    // early. The last zero is the sub-block terminator.
    std::string gce = std::string("!\xF9\x04\x01\x00\x00\x02", 7) + '\0';
    // 700 bytes need three sub-blocks, of 255, 255 and 190 bytes, so skipping just one is not
    // enough.
    std::string comment = "!\xFE" + SubBlocks(std::string(700, 'c'));
    std::string plain = "!\x01" + std::string(1, '\x0c') + std::string(12, 'p') + SubBlocks("text");
    std::string app = "!\xFF" + std::string(1, '\x0b') + "NETSCAPE2.0" + SubBlocks(std::string("\x01\x00\x00", 3));
    std::string unknown = "!\x2A" + SubBlocks("unknown label");
    // Eleven zero bytes counted by the size byte 11: they are data, and a reader that took the
    // first for a terminator would lose its place.
    std::string nulApp = "!\xFF" + std::string(1, '\x0b') + std::string(11, '\0') + SubBlocks("x");
    struct Case {
        const char* name;
        std::string between;
    } cases[] = {
        {"graphic control", gce},
        {"comment of 700 bytes", comment},
        {"plain text", plain},
        {"application", app},
        {"application with a zero identifier", nulApp},
        {"unknown label", unknown},
        {"zero bytes", std::string(5, '\0')},
        {"all of them", std::string(2, '\0') + gce + comment + '\0' + plain + app + unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GifImage im = Image(6, 5, px, 3);
        // The same bytes stand before and after the image, so skipping must work on the way to the
        // image and must also leave its pixels alone afterwards.
        Decoded d = Gif(GifHeader(6, 5, t) + c.between + GifImageBlock(im) + c.between + ";");
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.palette, Palette768(t));
        EXPECT_EQ(d.pixels, AsString(px));
    }
}

TEST(GifDecoder, BadFilesGiveTheirCodes)
{
    Table t = Colors(4);
    std::string good = SimpleGif(4, 4, t, Pattern(4, 4, 4), 2);
    // 13 bytes of header and screen descriptor, then 12 bytes of table. Keeping 13 + 5 bytes
    // therefore cuts into the table.
    std::string header = GifHeader(4, 4, t);
    // Without a local table the block starts with 10 descriptor bytes and the code size byte, so
    // substr(0, 11) stops just before the first sub-block.
    std::string descriptor = GifImageBlock(Image(4, 4, Pattern(4, 4, 4), 2));
    // Image data of minimum code size 2 (clear 4, end 5, first free 6, 3 bits).
    auto coded = [&](const std::vector<std::pair<int, int>>& codes) {
        return img::Gif(4, 4, t, {Coded(4, 4, 2, codes)});
    };
    std::string noEnd = header + descriptor.substr(0, 11) + SubBlocks(PackCodes({{4, 3}, {1, 3}, {2, 3}})) + ";";
    // The codes fall into groups: 1 for the signature and header, 2 for tables, descriptors and
    // width, 7 for a code size outside 2 to 8, 3 for data that stops early, 4 and 5 for bad codes.
    // After clear and 1 the next free entry is 6, so 7 gives 4. Entry 6 straight after a clear has
    // no previous string to build on and gives 5.
    struct Case {
        const char* name;
        std::string file;
        int32_t code;
    } cases[] = {
        {"fewer than 13 bytes", good.substr(0, 12), 1},
        {"not GIF", "GIX" + good.substr(3), 1},
        {"empty file", "", 1},
        {"global table cut short", header.substr(0, 13 + 5), 2},
        {"image descriptor cut short", header + descriptor.substr(0, 6), 2},
        {"local table cut short", header + GifImageBlock(Image(4, 4, {}, 2, Colors(16))).substr(0, 20), 2},
        {"wider than the row buffer", img::Gif(4097, 1, t, {Image(4097, 1, Indices(4097), 2)}), 2},
        {"minimum code size 1", img::Gif(4, 4, t, {Coded(4, 4, 1, {{2, 2}, {3, 2}})}), 7},
        {"minimum code size 9", img::Gif(4, 4, t, {Coded(4, 4, 9, {{512, 10}, {513, 10}})}), 7},
        {"minimum code size 0", img::Gif(4, 4, t, {Coded(4, 4, 0, {{1, 1}})}), 7},
        {"data ends at the terminator without an end code", noEnd, 3},
        {"file ends inside the data", good.substr(0, good.size() - 4), 3},
        {"file ends after the code size byte", header + descriptor.substr(0, 11), 3},
        {"sub-block shorter than its size byte", header + descriptor.substr(0, 11) + "\x09\x01\x02", 3},
        {"code beyond the next free entry", coded({{4, 3}, {1, 3}, {7, 3}, {5, 3}}), 4},
        {"first code beyond the next free entry", coded({{4, 3}, {7, 3}, {5, 3}}), 4},
        {"next free code right after a clear", coded({{4, 3}, {1, 3}, {4, 3}, {6, 3}, {5, 3}}), 5},
        {"next free code first of all (no clear)", coded({{6, 3}, {5, 3}}), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = Gif(c.file);
        EXPECT_EQ(d.code, c.code);
        EXPECT_FALSE(d.hasPalette);   // freed on failure
    }
}

TEST(GifDecoder, ToleratedOddities)
{
    Table t = Colors(4);
    Indices px = Pattern(4, 4, 4);
    // More pixels than the image holds: the extra rows are dropped.
    Indices more = Pattern(4, 7, 4);
    GifImage extra = Image(4, 4, {}, 2);
    // 28 pixels are encoded for an image of 16, so the last 12 must be dropped without an error.
    extra.data = SubBlocks(LzwData(more, 2));
    // The end code inside a sub-block with bytes after it: the block loop goes
    // on after that sub-block and finds the next image.
    std::string packed = LzwData(px, 2) + "junk";
    GifImage second = Image(4, 4, {}, 2, Colors(4, 9));
    second.data = SubBlocks(packed);
    // A code of the next free entry with a previous code (the KwKwK string).
    // The fourth code fills entry 7, so the end code comes at 4 bits.
    GifImage kwk = Image(4, 1, {}, 2);
    // Code 1 gives one pixel, code 6 gives the previous string plus its own first pixel, so two,
    // and the last 1 gives the fourth.
    kwk.data = SubBlocks(PackCodes({{4, 3}, {1, 3}, {6, 3}, {1, 3}, {5, 4}}));
    struct Case {
        const char* name;
        std::string file;
        std::string pixels;
    } cases[] = {
        {"extra pixels", img::Gif(4, 4, t, {extra}), AsString(Indices(more.begin(), more.begin() + 16))},
        {"data after the end code", img::Gif(4, 4, t, {Image(4, 4, Pattern(4, 4, 4, 5), 2), second}), AsString(px)},
        {"no trailer", SimpleGif(4, 4, t, px, 2).substr(0, SimpleGif(4, 4, t, px, 2).size() - 1), AsString(px)},
        {"next free code after a literal", img::Gif(4, 1, t, {kwk}), std::string({1, 1, 1, 1})},
        {"zero-sized image", img::Gif(0, 0, t, {Image(0, 0, {}, 2)}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = Gif(c.file);
        // DecodeFile copies pixels only when the code is 0, so the code is checked before they are
        // compared.
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.pixels, c.pixels);
    }
}

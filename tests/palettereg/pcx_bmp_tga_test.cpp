/*
 * Tests the PCX, BMP and TGA decoders on built pictures and on damaged or unsupported variants of
 * them. A builder's picture is turned into file bytes by Pcx, Bmp or Tga, some cases then
 * overwrite header bytes, and DecodeBytes runs the decoder on the result. Each format has its own
 * failure codes, so the tables check the exact number. Calls for 24-bit pictures pass 3 as the
 * bytes of a pixel.
 */
#include <gtest/gtest.h>

#include "decode_support.h"
#include "image_builders.h"

using namespace img;

namespace {

// The img:: prefix picks the builder that takes a color table, not this helper of the same name;
// the tests reach this one by passing two arguments.
PcxImage PcxPicture(int w, int h) { return img::PcxPicture(w, h, Colors(256, 4)); }
BmpImage Bmp8(int w, int h, int colors) { return Bmp8Picture(w, h, Colors(colors, 2)); }
BmpImage Bmp24(int w, int h) { return Bmp24Picture(w, h); }
TgaImage Tga24(int w, int h) { return Tga24Picture(w, h); }

}  // namespace

TEST(PcxDecoder, PaletteAndRunLengthPixels)
{
    // A PCX run covers at most 63 pixels, so rows of 64 and 300 can not be a single run.
    for (int w : {1, 5, 64, 300}) {
        SCOPED_TRACE(w);
        PcxImage im = PcxPicture(w, 7);
        Decoded d = DecodeBytes(Pcx(im), DecodePcx);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, 7);
        EXPECT_EQ(d.palette, Palette768(im.palette));
        EXPECT_EQ(d.pixels, AsString(im.px));
    }
}

TEST(PcxDecoder, BadFilesGiveTheirCodes)
{
    std::string good = Pcx(PcxPicture(30, 30));
    PcxImage v3 = PcxPicture(30, 30);
    v3.version = 3;
    PcxImage noMarker = PcxPicture(30, 30);
    noMarker.marker = false;
    std::string notTen = good;
    notTen[0] = 9;
    // A line longer than its runs' data: the line still ends.
    std::string shortData = good.substr(0, 128) + std::string(1, '\xff') + std::string(768, '\x01');
    shortData.push_back('\x0c');
    shortData += std::string(768, '\x02');
    // Code 2 is a header or file length that is refused, 6 a missing palette marker or an
    // impossible size. The negative size overwrites bytes 8 and 9, the right edge of the picture,
    // with -32768.
    struct Case {
        const char* name;
        std::string file;
        int32_t code;
    } cases[] = {
        {"version 3", Pcx(v3), 2},
        {"manufacturer not 10", notTen, 2},
        {"header cut short", good.substr(0, 100), 2},
        {"shorter than 769 bytes", good.substr(0, 700), 2},
        {"no palette marker", Pcx(noMarker), 6},
        {"negative size", good.substr(0, 8) + LE16(0x8000) + good.substr(10), 6},
        {"runs of 63 over short data", shortData, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = DecodeBytes(c.file, DecodePcx);
        EXPECT_EQ(d.code, c.code);
        // The palette must be handed over on success and only then.
        EXPECT_EQ(d.hasPalette, c.code == 0);
    }
}

TEST(BmpDecoder, EightBitPaletteAndRows)
{
    // tableEntries is how many colors of the picture count; the palette entries after them must be
    // black. It may not exceed the picture's own color count, since the expected table is copied
    // from its front.
    struct Case {
        const char* name;
        BmpImage im;
        int tableEntries;
    };
    // The file holds 256 colors, but its header gives their number as 0.
    BmpImage zeroUsed = Bmp8(6, 3, 256);
    zeroUsed.colorsUsed = 0;
    // 300 colors are stored and 256 fit the palette. The other 44 stand before the pixels, so they
    // have to be passed over for the rows to come out right.
    BmpImage over = Bmp8(4, 2, 256);
    over.colors = Colors(300, 1);
    over.colorsUsed = 300;
    BmpImage v5 = Bmp8(5, 4, 16);
    v5.headerSize = 124;
    BmpImage v4 = Bmp8(3, 2, 16);
    v4.headerSize = 108;
    Case cases[] = {
        {"16 colors: the rest is black", Bmp8(8, 2, 16), 16},
        {"width 5: rows of 8 bytes", Bmp8(5, 3, 16), 16},
        {"width 4: no padding", Bmp8(4, 3, 16), 16},
        {"colors used 0 means 256", zeroUsed, 256},
        {"more than 256 colors: the rest is read and dropped", over, 256},
        {"top-down rows (negative height)", Bmp8(7, -4, 16), 16},
        {"124-byte header", v5, 16},
        {"108-byte header", v4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = DecodeBytes(Bmp(c.im), DecodeBmp);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.width, c.im.w);
        // The sign of the height gives only the row order: -4 is reported as 4, and the pixels
        // must match the picture for either sign.
        EXPECT_EQ(d.height, c.im.h < 0 ? -c.im.h : c.im.h);
        Table t(c.im.colors.begin(), c.im.colors.begin() + c.tableEntries);
        EXPECT_EQ(d.palette, Palette768(t));
        EXPECT_EQ(d.pixels, AsString(c.im.px));
    }
}

TEST(BmpDecoder, TwentyFourBitsGiveNoPalette)
{
    // A 24-bit file may carry a color table too. It must neither become a palette nor be taken for
    // pixels.
    BmpImage withTable = Bmp24(5, 2);
    withTable.colors = Colors(300);
    withTable.colorsUsed = 300;
    for (const BmpImage& im : {Bmp24(5, 3), Bmp24(4, -2), withTable}) {
        Decoded d = DecodeBytes(Bmp(im), DecodeBmp, 3);
        ASSERT_EQ(d.code, 0);
        EXPECT_FALSE(d.hasPalette);
        EXPECT_EQ(d.pixels, AsString(im.px));
    }
}

TEST(BmpDecoder, RefusedFilesGiveTheirCodes)
{
    BmpImage rle = Bmp8(4, 4, 16);
    rle.compression = 1;
    BmpImage four = Bmp8(4, 4, 16);
    four.bits = 4;
    BmpImage thirtyTwo = Bmp24(4, 4);
    thirtyTwo.bits = 32;
    BmpImage os2 = Bmp8(4, 4, 16);
    os2.headerSize = 12;
    BmpImage huge = Bmp24(1, 1);
    huge.px.clear();
    std::string hugeFile = Bmp(huge);
    // Bytes 18 to 25 are the width and the height. The picture stays tiny on disk while its header
    // asks for 3000000 x 2000000 x 3 = 1.8 * 10^13 bytes.
    hugeFile.replace(18, 8, LE32(3000000) + LE32(2000000));
    BmpImage negativeWidth = Bmp8(4, 4, 16);
    std::string negativeFile = Bmp(negativeWidth);
    negativeFile.replace(18, 4, LE32(uint32_t(-4)));
    BmpImage manyColors = Bmp8(4, 4, 16);
    std::string manyFile = Bmp(manyColors);
    // Byte 46 starts the count of colors used. The file ends long before that many entries, so the
    // reading of the table has to stop with the data.
    manyFile.replace(46, 4, LE32(305402420));
    // Code 9 is compression, 10 a header or depth that is not handled, 6 a size that is refused.
    // The cut file has 26 bytes and the depth stands at byte 28, so it counts as an unknown depth.
    struct Case {
        const char* name;
        std::string file;
        int32_t code;
    } cases[] = {
        {"compressed", Bmp(rle), 9},
        {"4 bits", Bmp(four), 10},
        {"32 bits", Bmp(thirtyTwo), 10},
        {"12-byte OS/2 header", Bmp(os2), 10},
        {"cut short before the depth", Bmp(Bmp8(4, 4, 16)).substr(0, 26), 10},
        {"3000000 x 2000000 x 24 bits", hugeFile, 6},
        {"negative width", negativeFile, 6},
        {"a color count of 305402420 ends at once", manyFile, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeBytes(c.file, DecodeBmp).code, c.code);
    }
}

TEST(TgaDecoder, OnlyUncompressedTwentyFourBitTrueColor)
{
    TgaImage good = Tga24(5, 3);
    TgaImage withId = Tga24(2, 2);
    // The field lies between the 18-byte header and the pixels; if it were not skipped, its text
    // would show up as colors.
    withId.id = "an identification field";
    TgaImage deep = Tga24(2, 2);
    deep.depth = 32;
    TgaImage mapped = Tga24(2, 2);
    mapped.colorMapType = 1;
    TgaImage rle = Tga24(2, 2);
    rle.type = 10;
    TgaImage indexed = Tga24(2, 2);
    indexed.type = 1;
    struct Case {
        const char* name;
        TgaImage im;
        int32_t code;
    } cases[] = {
        {"valid", good, 0},
        {"identification field skipped", withId, 0},
        {"32 bits", deep, 11},
        {"color map", mapped, 11},
        {"run-length (type 10)", rle, 11},
        {"color-mapped (type 1)", indexed, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = DecodeBytes(Tga(c.im), DecodeTga, 3);
        EXPECT_EQ(d.code, c.code);
        EXPECT_FALSE(d.hasPalette);
        if (c.code == 0) {
            EXPECT_EQ(d.pixels, AsString(c.im.px));
        }
    }
    // Ten bytes do not fill the 18-byte header, which gives the same code as an unsupported type.
    EXPECT_EQ(DecodeBytes(Tga(good).substr(0, 10), DecodeTga, 3).code, 11);
    // Pixels the file lacks are black.
    Decoded cut = DecodeBytes(Tga(good).substr(0, 18 + 20), DecodeTga, 3);
    ASSERT_EQ(cut.code, 0);
    // 5 x 3 pixels are 45 bytes. The 20 kept are six whole pixels and two bytes of the seventh,
    // and the other 25 are zero.
    EXPECT_EQ(cut.pixels, AsString(good.px).substr(0, 20) + std::string(25, '\0'));
}

// Decoding work follows the data: a header whose rows would take no bytes is
// refused before any block is made, a row loop ends at a row that took no
// bytes, and a valid header over too little data keeps its block, zero past
// the data. (A PCX file has no such end: its palette follows the lines.)
#include <gtest/gtest.h>

#include "decode_support.h"
#include "image_builders.h"

using namespace img;

namespace {

std::string Ilbm(int w, int h, int planes, int masking)
{
    return Form("ILBM", Chunk("BMHD", Bmhd(w, h, planes, masking, 1)) + Chunk("CMAP", TableBytes(Colors(16)))
                            + Chunk("BODY", std::string(64, '\x01')));
}

}  // namespace

TEST(RowsWithoutData, HeadersWhoseRowsTakeNoBytesAreRefused)
{
    std::string bmp8 = Bmp(Bmp8Picture(4, 4, Colors(16)));
    std::string bmp24 = Bmp(Bmp24Picture(4, 4));
    std::string pbm = Iff(IffPicture(6, 3, Colors(256), true, true));
    std::string pcx = Pcx(PcxPicture(6, 4, Colors(256)));
    struct Case {
        const char* name;
        Decoder decoder;
        std::string file;
        int32_t code;
    } cases[] = {
        {"BMP of width 0, height 10^9", DecodeBmp, BmpResized(bmp8, 0, 1000000000), 10},
        {"BMP of width 0, top-down height 10^9", DecodeBmp, BmpResized(bmp8, 0, -1000000000), 10},
        {"24-bit BMP of width 0", DecodeBmp, BmpResized(bmp24, 0, 1000000), 10},
        {"ILBM of no planes and no mask, 32639 x 32639", DecodeLbm, Ilbm(32639, 32639, 0, 0), 2},
        {"ILBM of no planes and a mask", DecodeLbm, Ilbm(16, 30000, 0, 1), 2},
        {"ILBM of width 0", DecodeLbm, Ilbm(0, 32767, 4, 0), 2},
        {"PBM of width 0", DecodeLbm, IffResized(pbm, 0, 32767), 2},
        {"PCX lines of 0 bytes", DecodePcx, PcxResized(pcx, 6, 30000, 0), 2},
        {"PCX lines of -2 bytes", DecodePcx, PcxResized(pcx, 6, 30000, -2), 2},
        {"PCX of width 0", DecodePcx, PcxResized(pcx, 0, 30000, 6), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = DecodeBytes(c.file, c.decoder);
        EXPECT_EQ(d.code, c.code);
        EXPECT_FALSE(d.hasPalette);
    }
}

TEST(RowsWithoutData, AValidHeaderOverShortDataKeepsItsBlock)
{
    BmpImage bmp = Bmp8Picture(3, -2, Colors(16));   // top-down: the rows read come first
    IffImage ilbm = IffPicture(16, 2, Colors(16), false, false);
    struct Case {
        const char* name;
        Decoder decoder;
        std::string file;
        int height;
        std::string rows;   // the rows the data holds; the rest is 0
    } cases[] = {
        {"BMP", DecodeBmp, BmpResized(Bmp(bmp), 3, -100000), 100000, AsString(bmp.px)},
        {"ILBM", DecodeLbm, IffResized(Iff(ilbm), 16, 20000), 20000, AsString(ilbm.px)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = DecodeBytes(c.file, c.decoder);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.height, c.height);
        ASSERT_EQ(d.pixels.size(), size_t(d.width) * size_t(c.height));
        EXPECT_EQ(d.pixels.substr(0, c.rows.size()), c.rows);
        EXPECT_EQ(d.pixels.find_first_not_of('\0', c.rows.size()), std::string::npos);
    }
}

TEST(RowsWithoutData, ARowLoopEndsAtARowThatTakesNoBytes)
{
    struct Case {
        int64_t height;
        int bytesPerRow;
        int rows;        // rows decoded
        int remaining;   // data bytes left after the loop
    } cases[] = {
        {int64_t(1) << 40, 0, 1, 5},
        {int64_t(1) << 40, 1, 5, 0},
        {int64_t(1) << 40, 2, 3, 0},
        {3, 1, 3, 2},
        {0, 1, 0, 5},
    };
    TempDir dir;
    std::string file = dir.Write("five.bin", "12345");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " rows of " + std::to_string(c.bytesPerRow) + " bytes");
        ImageFile image;
        ASSERT_EQ(image.Load(file.c_str()), 1);
        image.ReadAll();
        int rows = 0;
        DecodeRows(image, c.height, [&](int64_t y) {
            EXPECT_EQ(y, rows);
            rows++;
            for (int k = 0; k < c.bytesPerRow; k++)
                image.GetByte();
        });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(image.remaining, c.remaining);
    }
}

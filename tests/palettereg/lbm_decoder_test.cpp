/*
 * Tests DecodeLbm on pictures whose pixels and colors are known beforehand. A builder makes an
 * IffImage, Iff turns it into file bytes, and Lbm decodes those into a Decoded result that is
 * compared with the picture. Special cases are put together from single chunks with Form and Chunk
 * instead. Code 0 is success and 2 is failure, and a failure must not have handed over a palette.
 */
#include <gtest/gtest.h>

#include "decode_support.h"
#include "image_builders.h"

using namespace img;

namespace {

Decoded Lbm(const std::string& bytes) { return DecodeBytes(bytes, DecodeLbm); }

IffImage Picture(int w, int h, int colors, bool chunky, bool compressed)
{
    return IffPicture(w, h, Colors(colors), chunky, compressed);
}

}  // namespace

TEST(LbmDecoder, PixelsAndPaletteOfEveryLayout)
{
    // Widths around the 16-pixel word of a plane row and the even chunky row.
    const int widths[] = {1, 7, 8, 9, 15, 16, 17, 33, 641};
    for (bool chunky : {true, false})
        for (bool compressed : {true, false})
            for (int w : widths)
                for (bool mask : {false, true}) {
                    // Only planar pictures are run with a mask plane: 18 chunky files and 36
                    // planar ones.
                    if (chunky && mask)
                        continue;
                    SCOPED_TRACE(std::string(chunky ? "PBM " : "ILBM") + (compressed ? " ByteRun1" : " raw")
                                 + (mask ? " with mask" : "") + " width " + std::to_string(w));
                    // 256 colors use the whole byte of a chunky pixel, 32 colors need five bit
                    // planes. Picture takes no mask argument, so the field must be set before Iff
                    // builds the bytes.
                    IffImage im = Picture(w, 5, chunky ? 256 : 32, chunky, compressed);
                    im.mask = mask;
                    Decoded d = Lbm(Iff(im));
                    ASSERT_EQ(d.code, 0);
                    EXPECT_EQ(d.width, w);
                    EXPECT_EQ(d.height, 5);
                    EXPECT_EQ(d.palette, Palette768(im.cmap));
                    EXPECT_EQ(d.pixels, AsString(im.px));
                }
}

TEST(LbmDecoder, PbmAndIlbmWithTheSameCmapGiveTheSamePalette)
{
    IffImage pbm = Picture(20, 4, 16, true, true);
    IffImage ilbm = Picture(20, 4, 16, false, false);
    Decoded a = Lbm(Iff(pbm)), b = Lbm(Iff(ilbm));
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(a.palette, b.palette);
    // 16 colors: entries 16 to 255 are black.
    EXPECT_EQ(a.palette.substr(48), std::string(768 - 48, '\0'));
}

TEST(LbmDecoder, ChunksBeforeCmapAndBodyAreSkippedWithTheirPadByte)
{
    IffImage im = Picture(12, 3, 16, false, true);
    // ANNO has 3 data bytes, so a pad byte follows that its size does not count; missing it would
    // put the next chunk header one byte off. EMPT checks that a size of 0 still moves past the
    // header.
    im.before = Chunk("ANNO", "odd") + Chunk("CRNG", std::string(8, '\0')) + Chunk("EMPT", "");
    im.after = Chunk("DPPS", std::string(7, '\x01')) + Chunk("CMAP", "not the first");
    Decoded d = Lbm(Iff(im));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.palette, Palette768(im.cmap));
    EXPECT_EQ(d.pixels, AsString(im.px));
}

TEST(LbmDecoder, ByteRun1DetailsAndShortData)
{
    Table t = Colors(4);
    std::string cmap = Chunk("CMAP", TableBytes(t));
    auto pbm = [&](int w, int h, const std::string& body) {
        return Form("PBM ", Chunk("BMHD", Bmhd(w, h, 8, 0, 1)) + cmap + Chunk("BODY", body));
    };
    // In ByteRun1 a control byte n below 128 copies the next n + 1 bytes, and one above 128
    // repeats the next byte 257 - n times. FB (251) asks for six 7s, of which a row of 2 keeps
    // two; the 01 after it then copies 2 and 3 into the second row.
    struct Case {
        const char* name;
        std::string file;
        std::string pixels;
    } cases[] = {
        // 128 is no operation; a repeat run longer than the row is cut at its end.
        {"no-operation byte", pbm(4, 1, std::string("\x80\x03\x01\x02\x03\x01", 6)), {1, 2, 3, 1}},
        {"run past the row", pbm(2, 2, std::string("\xFB\x07\x01\x02\x03", 5)), {7, 7, 2, 3}},
        {"data ends inside a row: the rest is black", pbm(4, 2, std::string("\x01\x05\x06", 3)), {5, 6, 0, 0, 0, 0, 0, 0}},
        {"no data at all", pbm(3, 2, ""), std::string(6, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = Lbm(c.file);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.pixels, c.pixels);
    }
}

TEST(LbmDecoder, EveryFailureGivesTwo)
{
    IffImage im = Picture(8, 2, 16, false, true);
    std::string good = Iff(im);
    std::string bmhd = Chunk("BMHD", Bmhd(8, 2, 4, 0, 1));
    std::string cmap = Chunk("CMAP", TableBytes(im.cmap));
    std::string body = Chunk("BODY", BodyData(im));
    // The row limit counts the mask: 4096 pixels are 512 bytes a plane, so 8 planes alone take
    // exactly 4096 bytes and the mask makes it 4608. The cut header keeps the 12 bytes of the FORM
    // header and 2 of the next chunk's name.
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"first chunk not BMHD", Form("ILBM", cmap + bmhd + body)},
        {"no CMAP", Form("ILBM", bmhd + body)},
        {"no BODY", Form("ILBM", bmhd + cmap)},
        {"a chunk size past the end before CMAP", Form("ILBM", bmhd + "ANNO" + BE32(0xFFFFFFFF) + cmap + body)},
        {"header cut short", good.substr(0, 14)},
        {"empty file", ""},
        {"more than 8 planes", Form("ILBM", Chunk("BMHD", Bmhd(8, 2, 9, 0, 0)) + cmap + body)},
        {"source row longer than 4096 bytes", Form("ILBM", Chunk("BMHD", Bmhd(4096, 1, 8, 1, 0)) + cmap + body)},
        {"negative width", Form("PBM ", Chunk("BMHD", Bmhd(-3, 2, 8, 0, 0)) + cmap + body)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = Lbm(c.file);
        EXPECT_EQ(d.code, 2);
        EXPECT_FALSE(d.hasPalette);
    }
    // The FORM identifier itself is not looked at.
    EXPECT_EQ(Lbm("FARM" + good.substr(4)).code, 0);
}

// Writes the palette registrar's committed files from the image builders:
//   make_palettereg_files samples DIR   the sample textures and texture.lst
//   make_palettereg_files seeds DIR     the fuzz seed corpora, DIR/<fuzzer>/
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "image_builders.h"

using namespace img;

namespace {

// Creates the folders on the way to the file, so callers can name a new subfolder at will, and
// replaces a file that is already there. The stream is a temporary and closes at the end of its
// statement.
void Put(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void Samples(const std::string& dir)
{
    // Three tables serve the five paletted pictures of the list, so registering it gives three
    // palettes.
    Table stone = Colors(16, 5), wood = Colors(256, 6), sky = Colors(64, 7);
    // wall.gif and floor.lbm share their colors, so they share a palette.
    Put(dir + "/wall.gif", SimpleGif(32, 32, stone, Pattern(32, 32, 16, 3), 4));
    Put(dir + "/floor.lbm", Iff(IffPicture(40, 24, stone, false, true)));
    // door.pcx and crate.lbm share a table across two formats, as wall.gif and floor.lbm do.
    // crate.lbm is chunky and 33 pixels wide, which needs a pad byte to make its rows even.
    Put(dir + "/door.pcx", Pcx(PcxPicture(24, 48, wood)));
    Put(dir + "/crate.lbm", Iff(IffPicture(33, 17, wood, true, true)));
    Put(dir + "/sign.bmp", Bmp(Bmp8Picture(30, 10, sky)));
    Put(dir + "/photo.tga", Tga(Tga24Picture(8, 8)));
    // The first argument is the texture count and must stay above the highest index, here 5; a
    // record with an index outside the count is only warned about.
    Put(dir + "/texture.lst", TextureList(6, {{0, "wall.gif"}, {1, "floor.lbm"}, {2, "door.pcx"}, {3, "crate.lbm"},
                                               {4, "sign.bmp"}, {5, "photo.tga"}}));
    // Registered on its own with -s.
    Put(dir + "/banner.gif", SimpleGif(16, 8, Colors(32, 8), Pattern(16, 8, 32, 4), 5));
}

// Each fuzzer has a folder of its own with small files, so that every seed starts it on a
// different path of its decoder.
void Seeds(const std::string& dir)
{
    Table t4 = Colors(4), t16 = Colors(16, 1), t256 = Colors(256, 2);
    std::string gif = dir + "/palettereg_gif_fuzz/";
    Put(gif + "simple.gif", SimpleGif(9, 7, t16, Pattern(9, 7, 16), 4));
    GifImage interlaced;
    interlaced.w = 11;
    interlaced.h = 13;
    interlaced.px = Pattern(11, 13, 256);
    interlaced.interlaced = true;
    Put(gif + "interlaced.gif", Gif(11, 13, t256, {interlaced}));
    GifImage local;
    local.w = 6;
    local.h = 6;
    local.px = Pattern(6, 6, 4);
    local.local = t4;
    local.minCode = 2;
    // A comment extension, then a graphic control extension. The second literal is given its
    // length of 7 because its zero bytes would otherwise end it early; the last '\0' closes its
    // block list.
    std::string ext = "!\xFE" + SubBlocks("comment") + std::string("!\xF9\x04\x00\x00\x00\x00", 7) + '\0';
    // The images bring a 4-color table of their own, while the file also has a global one of 16
    // colors.
    Put(gif + "local_tables_extensions.gif", Gif(6, 6, t16, {local, local}, ext));
    GifImage full;
    full.w = 120;
    full.h = 60;
    full.px = Pattern(120, 60, 256, 9);
    full.lzw.clearWhenFull = false;
    // The third argument is empty: this GIF has no global color table, and its image sets no local
    // one either.
    Put(gif + "table_full.gif", Gif(120, 60, {}, {full}));

    std::string lbm = dir + "/palettereg_lbm_fuzz/";
    Put(lbm + "pbm.lbm", Iff(IffPicture(13, 5, t256, true, true)));
    Put(lbm + "ilbm.lbm", Iff(IffPicture(21, 4, t16, false, true)));
    // The last argument adds a mask plane. 17 pixels are one more than a 16-bit word holds, so
    // each plane row takes two words.
    Put(lbm + "ilbm_mask_raw.lbm", Iff(IffPicture(17, 3, t16, false, false, true)));
    // Rows of no bytes: refused at once, never a 32639 x 32639 block.
    Put(lbm + "ilbm_no_planes.lbm", Form("ILBM", Chunk("BMHD", Bmhd(32639, 32639, 0, 0, 1))
                                                     + Chunk("CMAP", TableBytes(t16)) + Chunk("BODY", "\x01\x02")));

    std::string pcx = dir + "/palettereg_pcx_fuzz/";
    Put(pcx + "small.pcx", Pcx(PcxPicture(7, 5, t256)));
    Put(pcx + "runs.pcx", Pcx(PcxPicture(130, 3, t4)));
    // The header is changed after the file is built: width 6, height 30000 and 0 bytes for each
    // line.
    Put(pcx + "no_line_bytes.pcx", PcxResized(Pcx(PcxPicture(6, 4, t256)), 6, 30000, 0));

    std::string bmp = dir + "/palettereg_bmp_fuzz/";
    Put(bmp + "pal8.bmp", Bmp(Bmp8Picture(5, 3, t16)));
    // A negative height marks a BMP whose rows are stored from the top down.
    Put(bmp + "pal8_topdown.bmp", Bmp(Bmp8Picture(4, -3, t256)));
    BmpImage v5 = Bmp8Picture(3, 2, t4);
    v5.headerSize = 124;
    Put(bmp + "pal8_v5.bmp", Bmp(v5));
    Put(bmp + "rgb24.bmp", Bmp(Bmp24Picture(3, 3)));
    // Rows of no bytes: refused at once, never 10^9 empty rows.
    Put(bmp + "width0_tall.bmp", BmpResized(Bmp(Bmp8Picture(4, 4, t16)), 0, -1000000000));

    std::string tga = dir + "/palettereg_tga_fuzz/";
    Put(tga + "rgb24.tga", Tga(Tga24Picture(3, 2)));
    Put(tga + "with_id.tga", Tga(Tga24Picture(2, 2, "id")));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("Usage: make_palettereg_files samples|seeds DIR\n");
        return 1;
    }
    // A word other than these two writes nothing and gives status 1.
    std::string what = argv[1];
    if (what == "samples")
        Samples(argv[2]);
    else if (what == "seeds")
        Seeds(argv[2]);
    else
        return 1;
    return 0;
}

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

void Put(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

IffImage Picture(int w, int h, const Table& cmap, bool chunky, bool compressed, bool mask = false)
{
    IffImage im;
    im.w = w;
    im.h = h;
    im.px = Pattern(w, h, int(cmap.size()), uint32_t(w + h));
    im.cmap = cmap;
    im.chunky = chunky;
    im.compressed = compressed;
    im.mask = mask;
    im.planes = chunky ? 8 : TableBits(cmap.size()) + 1;
    return im;
}

PcxImage PcxPicture(int w, int h, const Table& palette)
{
    PcxImage im;
    im.w = w;
    im.h = h;
    im.px = Pattern(w, h, int(palette.size()));
    im.palette = palette;
    return im;
}

BmpImage Bmp8(int w, int h, const Table& colors)
{
    BmpImage im;
    im.w = w;
    im.h = h;
    Indices px = Pattern(w, h < 0 ? -h : h, int(colors.size()));
    im.px.assign(px.begin(), px.end());
    im.colors = colors;
    im.colorsUsed = uint32_t(colors.size());
    return im;
}

BmpImage Bmp24(int w, int h)
{
    BmpImage im;
    im.w = w;
    im.h = h;
    im.bits = 24;
    for (int i = 0; i < w * (h < 0 ? -h : h) * 3; i++)
        im.px.push_back(uint8_t(i * 5));
    return im;
}

TgaImage Tga24(int w, int h, const std::string& id = "")
{
    TgaImage im;
    im.w = w;
    im.h = h;
    im.id = id;
    for (int i = 0; i < w * h * 3; i++)
        im.px.push_back(uint8_t(i * 3));
    return im;
}

std::string TextureList(const std::vector<std::string>& names)
{
    std::string s = LE32(uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        std::string n = names[i];
        n.resize(32, '\0');
        s += LE32(uint32_t(i)) + n;
    }
    return s + LE32(0xFFFFFFFF);
}

void Samples(const std::string& dir)
{
    Table stone = Colors(16, 5), wood = Colors(256, 6), sky = Colors(64, 7);
    // wall.gif and floor.lbm share their colors, so they share a palette.
    Put(dir + "/wall.gif", SimpleGif(32, 32, stone, Pattern(32, 32, 16, 3), 4));
    Put(dir + "/floor.lbm", Iff(Picture(40, 24, stone, false, true)));
    Put(dir + "/door.pcx", Pcx(PcxPicture(24, 48, wood)));
    Put(dir + "/crate.lbm", Iff(Picture(33, 17, wood, true, true)));
    Put(dir + "/sign.bmp", Bmp(Bmp8(30, 10, sky)));
    Put(dir + "/photo.tga", Tga(Tga24(8, 8)));
    Put(dir + "/texture.lst", TextureList({"wall.gif", "floor.lbm", "door.pcx", "crate.lbm", "sign.bmp", "photo.tga"}));
    // Registered on its own with -s.
    Put(dir + "/banner.gif", SimpleGif(16, 8, Colors(32, 8), Pattern(16, 8, 32, 4), 5));
}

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
    std::string ext = "!\xFE" + SubBlocks("comment") + std::string("!\xF9\x04\x00\x00\x00\x00", 7) + '\0';
    Put(gif + "local_tables_extensions.gif", Gif(6, 6, t16, {local, local}, ext));
    GifImage full;
    full.w = 120;
    full.h = 60;
    full.px = Pattern(120, 60, 256, 9);
    full.lzw.clearWhenFull = false;
    Put(gif + "table_full.gif", Gif(120, 60, {}, {full}));

    std::string lbm = dir + "/palettereg_lbm_fuzz/";
    Put(lbm + "pbm.lbm", Iff(Picture(13, 5, t256, true, true)));
    Put(lbm + "ilbm.lbm", Iff(Picture(21, 4, t16, false, true)));
    Put(lbm + "ilbm_mask_raw.lbm", Iff(Picture(17, 3, t16, false, false, true)));

    std::string pcx = dir + "/palettereg_pcx_fuzz/";
    Put(pcx + "small.pcx", Pcx(PcxPicture(7, 5, t256)));
    Put(pcx + "runs.pcx", Pcx(PcxPicture(130, 3, t4)));

    std::string bmp = dir + "/palettereg_bmp_fuzz/";
    Put(bmp + "pal8.bmp", Bmp(Bmp8(5, 3, t16)));
    Put(bmp + "pal8_topdown.bmp", Bmp(Bmp8(4, -3, t256)));
    BmpImage v5 = Bmp8(3, 2, t4);
    v5.headerSize = 124;
    Put(bmp + "pal8_v5.bmp", Bmp(v5));
    Put(bmp + "rgb24.bmp", Bmp(Bmp24(3, 3)));

    std::string tga = dir + "/palettereg_tga_fuzz/";
    Put(tga + "rgb24.tga", Tga(Tga24(3, 2)));
    Put(tga + "with_id.tga", Tga(Tga24(2, 2, "id")));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("Usage: make_palettereg_files samples|seeds DIR\n");
        return 1;
    }
    std::string what = argv[1];
    if (what == "samples")
        Samples(argv[2]);
    else if (what == "seeds")
        Seeds(argv[2]);
    else
        return 1;
    return 0;
}

// Every decoder over images written by other programs' encoders (netpbm,
// giflib, ImageMagick, Pillow, ffmpeg) and public test suites, each with the
// palette and pixels a trusted third-party reader found in it. The images
// stay in the shared folder; the test skips when it is absent.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/bytes.h"
#include "decode_support.h"

namespace {

const char kAnchors[] = "anchors/images";

Decoder DecoderFor(const std::string& file)
{
    std::string ext = file.substr(file.rfind('.') + 1);
    for (char& c : ext)
        c = char(std::tolower((unsigned char)c));
    if (ext == "gif") return DecodeGif;
    if (ext == "lbm") return DecodeLbm;
    if (ext == "pcx") return DecodePcx;
    if (ext == "bmp") return DecodeBmp;
    if (ext == "tga") return DecodeTga;
    return nullptr;
}

// Bytes per decoded pixel: 3 for TGA and 24-bit BMP (read from the header).
int BytesPerPixel(const std::string& bytes, const std::string& file)
{
    if (DecoderFor(file) == DecodeTga)
        return 3;
    if (DecoderFor(file) == DecodeBmp && bytes.size() >= 30 && GetLE16((const uint8_t*)bytes.data() + 28) == 24)
        return 3;
    return 1;
}

// "r g b" lines into a 768-byte palette; the entry count in entries.
std::string ParsePalette(std::istream& in, int lines, int& entries)
{
    std::string palette(768, '\0');
    entries = 0;
    std::string line;
    while ((lines < 0 || entries < lines) && std::getline(in, line)) {
        std::istringstream ls(line);
        int r, g, b;
        if (!(ls >> r >> g >> b))
            break;
        if (entries < 256)
            palette.replace(size_t(entries) * 3, 3, {char(r), char(g), char(b)});
        entries++;
    }
    return palette;
}

std::string Base(const std::string& path) { return path.substr(0, path.rfind('.')); }

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

struct Ppm {
    int w = 0, h = 0;
    std::string rgb;
};

bool ReadPpm(const std::string& path, Ppm& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval;
    if (!(in >> magic >> out.w >> out.h >> maxval) || magic != "P6" || maxval != 255)
        return false;
    in.get();
    out.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return out.rgb.size() == size_t(out.w) * out.h * 3;
}

// The decoded pixels as RGB rows from the top: palette formats through the
// palette, BMP's blue-green-red, and TGA's rows in the order its descriptor
// byte gives.
std::string DecodedRgb(const Decoded& d, int bpp, const std::string& file, const std::string& bytes)
{
    std::string rgb;
    size_t n = size_t(d.width) * d.height;
    rgb.reserve(n * 3);
    if (bpp == 1) {
        for (size_t i = 0; i < n; i++) {
            uint8_t k = uint8_t(d.pixels[i]);
            rgb.append(d.palette, size_t(k) * 3, 3);
        }
        return rgb;
    }
    bool bottomUp = DecoderFor(file) == DecodeTga && !(uint8_t(bytes[17]) & 0x20);
    for (int y = 0; y < d.height; y++) {
        int row = bottomUp ? d.height - 1 - y : y;
        for (int x = 0; x < d.width; x++) {
            const char* p = d.pixels.data() + (size_t(row) * d.width + x) * 3;
            rgb += {p[2], p[1], p[0]};
        }
    }
    return rgb;
}

// "" when equal, else where the first difference lies.
std::string Difference(const std::string& got, const std::string& want)
{
    if (got == want)
        return "";
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    return "first difference at byte " + std::to_string(i) + " of " + std::to_string(got.size()) + " (reference "
        + std::to_string(want.size()) + ")";
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t'))
        out.push_back(field);
    return out;
}

// The code this decoder gives where the file's reading is left to the
// implementer: BMP headers longer than 40 bytes and top-down rows are read
// properly, and headers shorter than 40 bytes (OS/2) are refused with 10.
int ExpectedCode(const std::string& expect)
{
    if (expect.rfind("ok", 0) == 0)
        return 0;
    if (expect.rfind("err ", 0) == 0)
        return std::stoi(expect.substr(4));
    if (expect == "left to implementer (header 12)")
        return 10;
    if (expect == "left to implementer (header 124)" || expect == "left to implementer (top-down)")
        return 0;
    return -1;
}

}  // namespace

TEST(AnchorImages, GeneratedSamplesMatchTheirReferencePalettesAndPixels)
{
    std::string root = SharedFile(std::string(kAnchors) + "/generated");
    if (root.empty())
        GTEST_SKIP() << "no anchor images at ../shared/" << kAnchors << "/generated";
    std::ifstream manifest(root + "/MANIFEST.tsv");
    ASSERT_TRUE(manifest.good());
    std::string line;
    std::getline(manifest, line);   // column names
    // What a second decoder and the source images said about each file.
    std::map<std::string, std::string> crosscheck;
    {
        std::ifstream xc(root + "/CROSSCHECK.txt");
        std::string l;
        while (std::getline(xc, l)) {
            size_t colon = l.find(": ");
            if (colon != std::string::npos)
                crosscheck[l.substr(0, colon)] += l.substr(colon + 2) + "\n";
        }
    }
    int files = 0, palettes = 0, pixelChecks = 0, sourceChecks = 0;
    while (std::getline(manifest, line)) {
        std::vector<std::string> f = SplitTabs(line);
        ASSERT_GE(f.size(), 6u) << line;
        const std::string& file = f[0];
        SCOPED_TRACE(file + " (" + f[1] + ", " + f[5] + ")");
        std::string path = root + "/" + file;
        Decoder decoder = DecoderFor(file);
        ASSERT_NE(decoder, nullptr);
        int expected = ExpectedCode(f[5]);
        ASSERT_NE(expected, -1) << "unknown expectation " << f[5];
        std::string bytes = ReadBytes(path);
        int bpp = BytesPerPixel(bytes, file);
        Decoded d = DecodeFile(path, decoder, bpp);
        files++;
        EXPECT_EQ(d.code, expected);
        if (d.code != 0 || expected != 0)
            continue;

        // The reference palette: beside the file, or the one the note names.
        std::string palFile = Base(path) + ".pal.txt";
        size_t named = f.size() > 7 ? f[7].find("(reference palette: ") : std::string::npos;
        if (!Exists(palFile) && named != std::string::npos) {
            std::string rel = f[7].substr(named + 20);
            palFile = root + "/" + rel.substr(0, rel.find(')'));
        }
        ASSERT_TRUE(Exists(palFile)) << palFile;
        std::ifstream pin(palFile);
        int entries;
        std::string reference = ParsePalette(pin, -1, entries);
        if (entries == 0) {
            EXPECT_FALSE(d.hasPalette);
        } else {
            ASSERT_TRUE(d.hasPalette);
            EXPECT_EQ(Difference(d.palette, reference), "") << entries << " reference entries";
            palettes++;
        }

        // ffmpeg wrote the indices; where it decoded the file to true color
        // (an ILBM with a mask plane) they are not indices.
        const std::string& notes = crosscheck[file];
        std::string idxFile = Base(path) + ".idx";
        if (bpp == 1 && Exists(idxFile) && notes.find("ffmpeg pix_fmt") == std::string::npos) {
            EXPECT_EQ(Difference(d.pixels, ReadBytes(idxFile)), "") << "color indices";
            pixelChecks++;
        }
        Ppm ppm;
        if (Exists(Base(path) + ".ppm") && ReadPpm(Base(path) + ".ppm", ppm)) {
            EXPECT_EQ(d.width, ppm.w);
            EXPECT_EQ(d.height, ppm.h);
            if (d.width == ppm.w && d.height == ppm.h && (bpp == 3 || d.hasPalette)) {
                std::string rgb = DecodedRgb(d, bpp, file, bytes);
                // Where the reference reader is known to misread the file
                // (netpbm reads IFF PBM rows of odd width unpadded), the
                // image the encoder was given is the reference.
                Ppm source;
                std::string stem = file.substr(file.rfind('/') + 1);
                stem = stem.substr(0, stem.find('.'));
                if (rgb != ppm.rgb && notes.find("decoded pixels differ from the source image") != std::string::npos
                    && ReadPpm(root + "/src/" + stem + ".ppm", source)) {
                    EXPECT_EQ(Difference(rgb, source.rgb), "") << "RGB pixels, against the source image";
                    sourceChecks++;
                } else {
                    EXPECT_EQ(Difference(rgb, ppm.rgb), "") << "RGB pixels";
                }
            }
            pixelChecks++;
        }
    }
    EXPECT_GT(files, 300);
    std::printf("%d generated images: %d palettes and %d pixel sets compared (%d against the source image)\n", files,
                palettes, pixelChecks, sourceChecks);
}

TEST(AnchorImages, TestSuiteFilesGiveTheirCodesAndPalettes)
{
    std::string root = SharedFile(kAnchors);
    if (root.empty() || !Exists(root + "/PALETTES.txt"))
        GTEST_SKIP() << "no anchor images at ../shared/" << kAnchors;
    // Every file gives 0 but these. max-width.gif is wider than the GIF row
    // buffer; BMP headers shorter than 40 bytes are refused.
    const std::map<std::string, int> codes = {
        {"gif/max-codes.gif", 7}, {"gif/overflow-codes.gif", 7}, {"gif/overflow-codes-max.gif", 7},
        {"gif/no-eoi.gif", 3}, {"gif/no-clear-and-eoi.gif", 3}, {"gif/invalid-code.gif", 4},
        {"gif/image-zero-size.gif", 2}, {"gif/max-width.gif", 2},
        {"bmp/b/badbitcount.bmp", 10}, {"bmp/b/badheadersize.bmp", 10}, {"bmp/b/badplanes.bmp", 10},
        {"bmp/b/badwidth.bmp", 10}, {"bmp/b/reallybig.bmp", 6}, {"bmp/b/rletopdown.bmp", 9},
        {"bmp/b/shortfile.bmp", 10}, {"bmp/g/pal1.bmp", 10}, {"bmp/g/pal4.bmp", 10}, {"bmp/g/rgb32.bmp", 10},
        {"bmp/g/pal8rle.bmp", 9}, {"bmp/g/pal8os2.bmp", 10}, {"bmp/q/pal8os2sp.bmp", 10},
        {"bmp/q/pal8os2v2-16.bmp", 10}, {"bmp/q/rgb24rle24.bmp", 9},
    };
    // Files the reference reader refused whose palette is another file's.
    const std::map<std::string, std::string> sameAs = {
        {"lbm/INVALID_CHUNK_ID.LBM", "lbm/VALID.LBM"},
        {"lbm/INVALID_CHUNK_LENGTH.LBM", "lbm/VALID.LBM"},
    };

    std::ifstream in(root + "/PALETTES.txt");
    std::map<std::string, std::string> reference;   // file -> palette, "" for none
    std::map<std::string, bool> known;              // file -> the reader gave a result
    std::vector<std::string> order;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) != 0)
            continue;
        std::string file = line.substr(3, line.find(" |") - 3);
        order.push_back(file);
        size_t bar = line.rfind("| ");
        std::string tail = line.substr(bar + 2);
        if (tail == "reader failed") {
            known[file] = false;
            continue;
        }
        int lines = std::stoi(tail);
        int entries;
        std::string palette = ParsePalette(in, lines, entries);
        known[file] = true;
        reference[file] = lines == 0 ? "" : palette;
    }
    ASSERT_GT(order.size(), 70u);
    int compared = 0;
    for (const std::string& file : order) {
        SCOPED_TRACE(file);
        auto c = codes.find(file);
        int expected = c == codes.end() ? 0 : c->second;
        Decoded d = DecodeFile(root + "/" + file, DecoderFor(file));
        EXPECT_EQ(d.code, expected);
        if (d.code != 0)
            continue;
        std::string ref = sameAs.count(file) ? sameAs.at(file) : file;
        if (!known[ref]) {
            continue;   // nothing trusted to compare with (e.g. a color count of 300)
        }
        if (reference[ref].empty()) {
            EXPECT_FALSE(d.hasPalette);
        } else {
            ASSERT_TRUE(d.hasPalette);
            EXPECT_EQ(Difference(d.palette, reference[ref]), "");
        }
        compared++;
    }
    std::printf("%zu test suite images: %d palettes (or their absence) compared\n", order.size(), compared);
}

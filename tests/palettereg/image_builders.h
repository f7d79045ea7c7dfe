// Small image files built byte by byte for the decoder tests, the seed
// corpora and the sample textures: a real GIF LZW encoder, IFF chunks with
// ByteRun1, PCX run-length lines, BMP and TGA.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"

namespace img {

struct Rgb {
    uint8_t r, g, b;
};
using Table = std::vector<Rgb>;
using Indices = std::vector<uint8_t>;

inline std::string LE16(int v) { return {char(v & 255), char((v >> 8) & 255)}; }
inline std::string LE32(uint32_t v) { std::string s; AppendLE32(s, v); return s; }
inline std::string BE16(int v) { return {char((v >> 8) & 255), char(v & 255)}; }
inline std::string BE32(uint32_t v)
{
    return {char(v >> 24), char((v >> 16) & 255), char((v >> 8) & 255), char(v & 255)};
}

// The file with the bytes at offset replaced: a hostile header over data
// that a builder made for another one.
inline std::string Patched(std::string file, size_t offset, const std::string& bytes)
{
    file.replace(offset, bytes.size(), bytes);
    return file;
}

// A table of n distinct colors; seed varies them.
inline Table Colors(int n, int seed = 0)
{
    Table t;
    for (int i = 0; i < n; i++)
        t.push_back({uint8_t(i * 7 + seed), uint8_t(255 - i + seed * 3), uint8_t(i * 31 + 11 + seed * 5)});
    return t;
}

// w x h indices below `colors`, in a pattern with runs and noise.
inline Indices Pattern(int w, int h, int colors, uint32_t seed = 1)
{
    Indices px(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            seed = seed * 1103515245u + 12345u;
            bool noise = ((seed >> 16) & 7) == 0;
            px[size_t(y) * w + x] = uint8_t((noise ? seed >> 24 : (x / 5 + y / 3)) % colors);
        }
    return px;
}

inline std::string TableBytes(const Table& t)
{
    std::string s;
    for (const Rgb& c : t)
        s += {char(c.r), char(c.g), char(c.b)};
    return s;
}

// The 768-byte palette a decoder makes of a table: the rest is black.
inline std::string Palette768(const Table& t)
{
    std::string s = TableBytes(t);
    s.resize(768, '\0');
    return s;
}

// ---- GIF ----

// Codes of the given widths, packed least significant bit first.
inline std::string PackCodes(const std::vector<std::pair<int, int>>& codes)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            out.push_back(char(bits & 255));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        out.push_back(char(bits & 255));
    return out;
}

// Data sub-blocks of at most blockSize bytes, then the terminator 0 unless
// terminate is false.
inline std::string SubBlocks(const std::string& data, int blockSize = 255, bool terminate = true)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i += size_t(blockSize)) {
        std::string part = data.substr(i, size_t(blockSize));
        out.push_back(char(part.size()));
        out += part;
    }
    if (terminate)
        out.push_back('\0');
    return out;
}

struct LzwOptions {
    bool clearWhenFull = true;   // false: the table stays full (a deferred clear)
    int clearEvery = 0;          // > 0: a clear code before every n-th pixel string
    bool endCode = true;
};

// The codes a GIF encoder writes for px, with the widths the decoder reads
// them at (the decoder's table is mirrored to know when the width grows).
inline std::vector<std::pair<int, int>> LzwCodeList(const Indices& px, int minCode, LzwOptions o = {})
{
    const int clear = 1 << minCode, end = clear + 1;
    std::vector<std::pair<int, int>> out;
    std::vector<int16_t> dict(size_t(4096) * 256, -1);
    int encNext = clear + 2;
    int decNext = clear + 2, decWidth = minCode + 1;
    bool decFirst = true;
    auto emit = [&](int code) {
        out.push_back({code, decWidth});
        if (code == clear) {
            decNext = clear + 2;
            decWidth = minCode + 1;
            decFirst = true;
            return;
        }
        if (!decFirst && decNext < 4096) {
            decNext++;
            if (decNext == (1 << decWidth) && decWidth < 12)
                decWidth++;
        }
        decFirst = false;
    };
    auto reset = [&]() {
        std::fill(dict.begin(), dict.end(), int16_t(-1));
        encNext = clear + 2;
    };
    emit(clear);
    if (px.empty()) {
        if (o.endCode)
            emit(end);
        return out;
    }
    int cur = px[0];
    int strings = 0;
    for (size_t i = 1; i < px.size(); i++) {
        int k = px[i];
        int16_t& slot = dict[size_t(cur) * 256 + size_t(k)];
        if (slot >= 0) {
            cur = slot;
            continue;
        }
        emit(cur);
        strings++;
        if (encNext < 4096) {
            slot = int16_t(encNext++);
        } else if (o.clearWhenFull) {
            emit(clear);
            reset();
        }
        if (o.clearEvery > 0 && strings % o.clearEvery == 0) {
            emit(clear);
            reset();
        }
        cur = k;
    }
    emit(cur);
    if (o.endCode)
        emit(end);
    return out;
}

inline std::string LzwData(const Indices& px, int minCode, LzwOptions o = {})
{
    return PackCodes(LzwCodeList(px, minCode, o));
}

// Header and logical screen; a global table when the table is not empty
// (its size must be a power of two from 2 to 256).
inline int TableBits(size_t n)
{
    int k = 0;
    while ((size_t(2) << k) < n)
        k++;
    return k;
}

inline std::string GifHeader(int w, int h, const Table& global, const char* version = "GIF89a")
{
    std::string s = version;
    s += LE16(w) + LE16(h);
    s.push_back(char(global.empty() ? 0 : 0x80 | TableBits(global.size())));
    s += {'\0', '\0'};
    return s + TableBytes(global);
}

struct GifImage {
    int w = 0, h = 0;
    Indices px;
    Table local;          // empty: none
    bool interlaced = false;
    int minCode = 8;
    LzwOptions lzw;
    std::string data;     // when not empty, used in place of the encoded pixels
};

// Rows of px in the order an interlaced file stores them.
inline Indices InterlaceRows(const Indices& px, int w, int h)
{
    Indices out;
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; p++)
        for (int y = start[p]; y < h; y += step[p])
            out.insert(out.end(), px.begin() + size_t(y) * w, px.begin() + size_t(y + 1) * w);
    return out;
}

inline std::string GifImageBlock(const GifImage& im)
{
    std::string s = ",";
    s += LE16(0) + LE16(0) + LE16(im.w) + LE16(im.h);
    int flags = (im.interlaced ? 0x40 : 0) | (im.local.empty() ? 0 : 0x80 | TableBits(im.local.size()));
    s.push_back(char(flags));
    s += TableBytes(im.local);
    s.push_back(char(im.minCode));
    if (!im.data.empty())
        return s + im.data;
    Indices stored = im.interlaced ? InterlaceRows(im.px, im.w, im.h) : im.px;
    return s + SubBlocks(LzwData(stored, im.minCode, im.lzw));
}

inline std::string Gif(int w, int h, const Table& global, const std::vector<GifImage>& images,
                       const std::string& between = "")
{
    std::string s = GifHeader(w, h, global) + between;
    for (const GifImage& im : images)
        s += GifImageBlock(im);
    return s + ";";
}

// One image with a global table, the commonest file.
inline std::string SimpleGif(int w, int h, const Table& t, const Indices& px, int minCode = 8)
{
    GifImage im;
    im.w = w;
    im.h = h;
    im.px = px;
    im.minCode = minCode;
    return Gif(w, h, t, {im});
}

// ---- IFF ----

inline std::string Chunk(const std::string& id, const std::string& data)
{
    std::string s = id + BE32(uint32_t(data.size())) + data;
    if (data.size() & 1)
        s.push_back('\0');
    return s;
}

inline std::string Form(const std::string& type, const std::string& chunks)
{
    return "FORM" + BE32(uint32_t(4 + chunks.size())) + type + chunks;
}

// An IFF file (BMHD first, as Iff writes it) claiming another size.
inline std::string IffResized(const std::string& file, int w, int h) { return Patched(file, 20, BE16(w) + BE16(h)); }

inline std::string Bmhd(int w, int h, int planes, int masking, int compression)
{
    std::string s = BE16(w) + BE16(h) + BE16(0) + BE16(0);
    s += {char(planes), char(masking), char(compression), '\0'};
    s += BE16(0) + std::string{'\x0a', '\x0b'} + BE16(w) + BE16(h);
    return s;   // 20 bytes
}

// ByteRun1: repeat runs of 3 or more, literal runs otherwise.
inline std::string ByteRun1(const std::string& row)
{
    std::string out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            run++;
        if (run >= 3) {
            out.push_back(char(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        while (i + lit < row.size() && lit < 128) {
            size_t r = 1;
            while (i + lit + r < row.size() && r < 3 && row[i + lit + r] == row[i + lit])
                r++;
            if (r >= 3)
                break;
            lit++;
        }
        out.push_back(char(lit - 1));
        out += row.substr(i, lit);
        i += lit;
    }
    return out;
}

// Stored rows of an image: chunky rows padded to an even width, or plane rows
// of whole 16-bit words, with a mask plane of 0xFF bytes when masked.
inline std::vector<std::string> IffRows(const Indices& px, int w, int h, bool chunky, int planes, bool mask)
{
    std::vector<std::string> rows;
    int planeRow = (w + 15) / 16 * 2;
    for (int y = 0; y < h; y++) {
        std::string row;
        if (chunky) {
            row.assign(px.begin() + size_t(y) * w, px.begin() + size_t(y + 1) * w);
            if (w & 1)
                row.push_back('\0');
        } else {
            for (int k = 0; k < planes; k++) {
                std::string plane(size_t(planeRow), '\0');
                for (int x = 0; x < w; x++)
                    if ((px[size_t(y) * w + x] >> k) & 1)
                        plane[size_t(x / 8)] |= char(0x80 >> (x % 8));
                row += plane;
            }
            if (mask)
                row += std::string(size_t(planeRow), '\xff');
        }
        rows.push_back(row);
    }
    return rows;
}

struct IffImage {
    int w = 0, h = 0;
    Indices px;
    Table cmap;
    bool chunky = false;
    int planes = 8;
    bool mask = false;
    bool compressed = true;
    std::string before;   // chunks between BMHD and CMAP
    std::string after;    // chunks between CMAP and BODY
};

inline std::string BodyData(const IffImage& im)
{
    std::string body;
    for (const std::string& row : IffRows(im.px, im.w, im.h, im.chunky, im.planes, im.mask))
        body += im.compressed ? ByteRun1(row) : row;
    return body;
}

inline std::string Iff(const IffImage& im)
{
    std::string chunks = Chunk("BMHD", Bmhd(im.w, im.h, im.planes, im.mask ? 1 : 0, im.compressed ? 1 : 0));
    chunks += im.before + Chunk("CMAP", TableBytes(im.cmap)) + im.after + Chunk("BODY", BodyData(im));
    return Form(im.chunky ? "PBM " : "ILBM", chunks);
}

// ---- PCX ----

inline std::string PcxLine(const std::string& line)
{
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            run++;
        uint8_t b = uint8_t(line[i]);
        if (run > 1 || b >= 192)
            out.push_back(char(192 | run));
        out.push_back(char(b));
        i += run;
    }
    return out;
}

struct PcxImage {
    int w = 0, h = 0;
    Indices px;
    Table palette;
    int version = 5;
    bool marker = true;
};

inline std::string Pcx(const PcxImage& im)
{
    int lineBytes = (im.w + 1) & ~1;
    std::string h(128, '\0');
    h[0] = 10;
    h[1] = char(im.version);
    h[2] = 1;
    h[3] = 8;
    h.replace(4, 8, LE16(0) + LE16(0) + LE16(im.w - 1) + LE16(im.h - 1));
    h[65] = 1;
    h.replace(66, 2, LE16(lineBytes));
    std::string s = h;
    for (int y = 0; y < im.h; y++) {
        std::string line(im.px.begin() + size_t(y) * im.w, im.px.begin() + size_t(y + 1) * im.w);
        line.resize(size_t(lineBytes), '\0');
        s += PcxLine(line);
    }
    s.push_back(char(im.marker ? 12 : 0));
    return s + Palette768(im.palette);
}

// A PCX file claiming another size and line length.
inline std::string PcxResized(const std::string& file, int w, int h, int lineBytes)
{
    return Patched(Patched(file, 8, LE16(w - 1) + LE16(h - 1)), 66, LE16(lineBytes));
}

// ---- BMP ----

struct BmpImage {
    int w = 0, h = 0;          // h < 0: rows stored top-down
    int bits = 8;
    std::vector<uint8_t> px;   // rows top first: w bytes (8 bits) or w x 3 (blue, green, red)
    Table colors;              // the color table written
    uint32_t colorsUsed = 0;   // the header field
    uint32_t compression = 0;
    uint32_t headerSize = 40;
};

inline std::string Bmp(const BmpImage& im)
{
    int rows = im.h < 0 ? -im.h : im.h;
    int bpp = im.bits / 8 > 0 ? im.bits / 8 : 1;
    int rowBytes = im.w * bpp;
    int padded = (rowBytes + 3) & ~3;
    std::string info = LE32(im.headerSize) + LE32(uint32_t(im.w)) + LE32(uint32_t(im.h)) + LE16(1) + LE16(im.bits)
        + LE32(im.compression) + LE32(uint32_t(padded * rows)) + LE32(2835) + LE32(2835) + LE32(im.colorsUsed)
        + LE32(0);
    info.resize(im.headerSize < 40 ? 40 : im.headerSize, '\0');
    std::string table;
    for (const Rgb& c : im.colors)
        table += {char(c.b), char(c.g), char(c.r), '\0'};
    std::string pixels;
    for (int i = 0; i < rows; i++) {
        int y = im.h < 0 ? i : rows - 1 - i;
        std::string row(im.px.begin() + size_t(y) * rowBytes, im.px.begin() + size_t(y + 1) * rowBytes);
        row.resize(size_t(padded), '\0');
        pixels += row;
    }
    uint32_t offset = uint32_t(14 + info.size() + table.size());
    std::string file = "BM" + LE32(uint32_t(offset + pixels.size())) + LE32(0) + LE32(offset);
    return file + info + table + pixels;
}

// A BMP file claiming another size.
inline std::string BmpResized(const std::string& file, int32_t w, int32_t h)
{
    return Patched(file, 18, LE32(uint32_t(w)) + LE32(uint32_t(h)));
}

// ---- TGA ----

struct TgaImage {
    int w = 0, h = 0;
    std::vector<uint8_t> px;   // w x h x 3, as stored
    std::string id;
    int colorMapType = 0;
    int type = 2;
    int depth = 24;
};

inline std::string Tga(const TgaImage& im)
{
    std::string h(18, '\0');
    h[0] = char(im.id.size());
    h[1] = char(im.colorMapType);
    h[2] = char(im.type);
    h.replace(12, 4, LE16(im.w) + LE16(im.h));
    h[16] = char(im.depth);
    return h + im.id + std::string(im.px.begin(), im.px.end());
}

// ---- Pictures: each format's image over a pattern of the given colors ----

inline IffImage IffPicture(int w, int h, const Table& cmap, bool chunky, bool compressed, bool mask = false)
{
    IffImage im;
    im.w = w;
    im.h = h;
    im.px = Pattern(w, h, int(cmap.size()), uint32_t(w * 31 + h));
    im.cmap = cmap;
    im.chunky = chunky;
    im.compressed = compressed;
    im.mask = mask;
    im.planes = chunky ? 8 : TableBits(cmap.size()) + 1;
    return im;
}

inline PcxImage PcxPicture(int w, int h, const Table& palette)
{
    PcxImage im;
    im.w = w;
    im.h = h;
    im.px = Pattern(w, h, int(palette.size()), uint32_t(w + h));
    im.palette = palette;
    return im;
}

// h < 0: rows stored top-down.
inline BmpImage Bmp8Picture(int w, int h, const Table& colors)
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

inline BmpImage Bmp24Picture(int w, int h)
{
    BmpImage im;
    im.w = w;
    im.h = h;
    im.bits = 24;
    for (int i = 0; i < w * (h < 0 ? -h : h) * 3; i++)
        im.px.push_back(uint8_t(i * 13));
    return im;
}

inline TgaImage Tga24Picture(int w, int h, const std::string& id = "")
{
    TgaImage im;
    im.w = w;
    im.h = h;
    im.id = id;
    for (int i = 0; i < w * h * 3; i++)
        im.px.push_back(uint8_t(i * 7));
    return im;
}

// ---- Texture list: count, records of index and 32-byte name, then -1 ----

inline std::string TextureList(int32_t count, const std::vector<std::pair<int, std::string>>& records,
                               bool end = true)
{
    std::string s = LE32(uint32_t(count));
    for (auto& [index, name] : records) {
        std::string field = name;
        field.resize(32, '\0');
        s += LE32(uint32_t(index)) + field;
    }
    return end ? s + LE32(0xFFFFFFFF) : s;
}

// ---- Palette list: what SwatchLedger writes ----

// The palette list a run should leave: red, green, blue and 255 per entry.
inline std::string PaletteList(const std::vector<int32_t>& numbers, const std::vector<Table>& palettes)
{
    std::string s = LE32(uint32_t(numbers.size()));
    for (int32_t n : numbers)
        s += LE32(uint32_t(n));
    s += LE32(uint32_t(palettes.size()));
    for (const Table& t : palettes) {
        std::string p = Palette768(t);
        for (int e = 0; e < 256; e++)
            s += p.substr(size_t(e) * 3, 3) + '\xff';
    }
    return s;
}

}  // namespace img

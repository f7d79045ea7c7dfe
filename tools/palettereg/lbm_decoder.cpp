// IFF picture decoder: "PBM " forms (one byte per pixel) and ILBM forms (bit
// planes), BODY compressed with ByteRun1 or not. All IFF numbers are
// big-endian.
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "tools/palettereg/image_decoders.h"

namespace {

constexpr int kBmhdBytes = 20;        // the standard BMHD; later fields are not used
constexpr int kRowBufferSize = 4096;  // longest source row
constexpr int kMaxPlanes = 8;         // pixels are bytes

constexpr int kFormHeaderBytes = 12;

// Walks the chunks from BMHD on; true with `cur` at the data of the first
// chunk named id, and its size. Every step moves forward by a chunk header
// at least, so the walk ends.
bool FindChunk(ImageFile& image, const char* id, uint32_t& size)
{
    image.Seek(kFormHeaderBytes, 0);
    uint8_t header[8];
    while (image.Read(header, 8) == 8) {
        size = GetBE32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return true;
        int64_t padded = int64_t(size) + (size & 1);
        if (padded > image.remaining)
            return false;
        SkipBytes(image, padded);
    }
    return false;
}

// ByteRun1 into row until it holds `bytes` bytes. A run that reaches past the
// row is cut there: those bytes belong to no row. At the end of the data
// every control byte reads as 0 (copy one byte, itself 0), so the loop ends.
void UnpackByteRun1(ImageFile& image, uint8_t* row, int bytes)
{
    int fill = 0;
    while (fill < bytes) {
        int n = image.GetByte();
        if (n < 128) {
            for (int k = 0; k <= n; k++) {
                int b = image.GetByte();
                if (fill < bytes)
                    row[fill++] = uint8_t(b);
            }
        } else if (n > 128) {
            int b = image.GetByte();
            int count = 257 - n;
            if (count > bytes - fill)
                count = bytes - fill;
            std::memset(row + fill, b, size_t(count));
            fill += count;
        }
    }
}

// Pixel x takes bit k from plane k's part of the row.
void MergePlanes(const uint8_t* row, int planeRowBytes, int planes, int width, uint8_t* out)
{
    for (int x = 0; x < width; x++) {
        int byte = x >> 3;
        int bit = 7 - (x & 7);
        int value = 0;
        for (int k = 0; k < planes; k++)
            value |= ((row[k * planeRowBytes + byte] >> bit) & 1) << k;
        out[x] = uint8_t(value);
    }
}

}  // namespace

uint8_t* ReadCmap(ImageFile& image)
{
    uint32_t size;
    if (!FindChunk(image, "CMAP", size))
        return nullptr;
    uint8_t* palette = MakePalette();
    if (palette == nullptr)
        return nullptr;
    image.Read(palette, size < uint32_t(kPaletteBytes) ? int32_t(size) : kPaletteBytes);
    return palette;
}

uint8_t* ReadBody(ImageFile& image, const uint8_t* bmhd, int32_t chunky)
{
    uint32_t size;
    if (!FindChunk(image, "BODY", size))
        return nullptr;
    int width = image.width, height = image.height;
    int planes = bmhd[8];
    bool mask = bmhd[9] == 1;
    bool compressed = bmhd[10] != 0;
    // A picture of width 0, or an ILBM of no planes (even with a mask), has
    // no pixels to store: its rows would take no bytes or only mask bytes.
    if (width <= 0 || height < 0 || (!chunky && (planes == 0 || planes > kMaxPlanes)))
        return nullptr;
    // IFF rows are stored padded to an even byte count: a chunky row to an
    // even width, each plane row to a whole number of 16-bit words.
    int planeRowBytes = (width + 15) / 16 * 2;
    int rowBytes = chunky ? (width + 1) & ~1 : planeRowBytes * (planes + (mask ? 1 : 0));
    if (rowBytes > kRowBufferSize)
        return nullptr;
    uint8_t* pixels = MakePixels(width, height, 1);
    if (pixels == nullptr)
        return nullptr;

    uint8_t row[kRowBufferSize];
    DecodeRows(image, height, [&](int64_t y) {
        if (compressed) {
            UnpackByteRun1(image, row, rowBytes);
        } else {
            int got = image.Read(row, rowBytes);
            std::memset(row + got, 0, size_t(rowBytes - got));
        }
        uint8_t* out = pixels + size_t(y) * size_t(width);
        if (chunky)
            std::memcpy(out, row, size_t(width));
        else
            MergePlanes(row, planeRowBytes, planes, width, out);
    });
    return pixels;
}

int32_t DecodeLbm(ImageFile& image)
{
    FreeImageData(image);
    image.Seek(0, 0);
    uint8_t form[kFormHeaderBytes];
    uint8_t id[4];
    if (image.Read(form, kFormHeaderBytes) < kFormHeaderBytes || image.Read(id, 4) < 4
        || std::memcmp(id, "BMHD", 4) != 0)
        return kImageBadFile;
    int32_t chunky = std::memcmp(form + 8, "PBM ", 4) == 0;

    uint8_t sizeBytes[4];
    uint8_t bmhd[kBmhdBytes] = {};
    image.Read(sizeBytes, 4);
    uint32_t size = GetBE32(sizeBytes);
    image.Read(bmhd, size < uint32_t(kBmhdBytes) ? int32_t(size) : kBmhdBytes);
    image.width = int16_t(GetBE16(bmhd));
    image.height = int16_t(GetBE16(bmhd + 2));

    image.palette = ReadCmap(image);
    if (image.palette == nullptr)
        return kImageBadFile;
    image.pixels = ReadBody(image, bmhd, chunky);
    if (image.pixels == nullptr) {
        FreeImageData(image);
        return kImageBadFile;
    }
    return kImageOk;
}

// The three small decoders: 256-color PCX, uncompressed BMP of 8 or 24 bits,
// uncompressed 24-bit TGA. All their numbers are little-endian.
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "tools/palettereg/image_decoders.h"

namespace {

constexpr int kPcxHeaderBytes = 128;
constexpr int kPcxPaletteTail = 769;   // the marker 12, then 256 x red, green, blue
constexpr int kPcxPaletteMarker = 12;

constexpr int kBmpFileHeaderBytes = 14;
constexpr int kBmpInfoHeaderBytes = 40;

constexpr int kTgaHeaderBytes = 18;

// One run-length coded PCX line of lineBytes bytes, of which the first
// `width` are kept. A run that reaches past the line is cut there.
void UnpackPcxLine(ImageFile& image, int lineBytes, uint8_t* out, int width)
{
    int kept = width < lineBytes ? width : lineBytes;
    for (int got = 0; got < lineBytes;) {
        int b = image.GetByte();
        int count = 1;
        if (b >= 192) {
            count = b & 63;
            b = image.GetByte();
        }
        if (count > lineBytes - got)
            count = lineBytes - got;
        if (got < kept)
            std::memset(out + got, b, size_t(count < kept - got ? count : kept - got));
        got += count;
        // At the end of the data every byte reads as 0, a single pixel, so
        // the line still ends.
    }
}

}  // namespace

int32_t DecodePcx(ImageFile& image)
{
    FreeImageData(image);
    uint8_t h[kPcxHeaderBytes];
    if (image.Read(h, kPcxHeaderBytes) < kPcxHeaderBytes || h[0] != 10 || h[1] != 5)
        return kImageBadFile;
    // Lines of no bytes, or no pixels, describe no image: the file's data
    // would never be used, whatever size of block the header asked for.
    int width = int16_t(GetLE16(h + 8)) - int16_t(GetLE16(h + 4)) + 1;
    int height = int16_t(GetLE16(h + 10)) - int16_t(GetLE16(h + 6)) + 1;
    int lineBytes = int16_t(GetLE16(h + 66));
    if (lineBytes <= 0 || width == 0)
        return kImageBadFile;
    if (image.Seek(-kPcxPaletteTail, 2) != 0)
        return kImageBadFile;
    image.palette = MakePalette();
    if (image.palette == nullptr)
        return kImageNoMemory;
    if (image.GetByte() != kPcxPaletteMarker) {
        FreeImageData(image);
        return kImageNoMemory;
    }
    image.Read(image.palette, kPaletteBytes);

    image.Seek(kPcxHeaderBytes, 0);
    image.width = width;
    image.height = height;
    image.pixels = MakePixels(image.width, image.height, 1);
    if (image.pixels == nullptr) {
        FreeImageData(image);
        return kImageNoMemory;
    }
    DecodeRows(image, image.height, [&](int64_t y) {
        UnpackPcxLine(image, lineBytes, image.pixels + size_t(y) * size_t(image.width), image.width);
    });
    return kImageOk;
}

int32_t DecodeBmp(ImageFile& image)
{
    FreeImageData(image);
    uint8_t fileHeader[kBmpFileHeaderBytes];
    uint8_t info[kBmpInfoHeaderBytes] = {};
    image.Read(fileHeader, kBmpFileHeaderBytes);
    image.Read(info, kBmpInfoHeaderBytes);
    // A header shorter than 40 bytes (OS/2's 12-byte one among them) lays its
    // fields out otherwise; read as 40 bytes it would give color table bytes
    // for the depth and compression, so it is refused before they are looked at.
    uint32_t headerSize = GetLE32(info);
    if (headerSize < kBmpInfoHeaderBytes)
        return kBmpBadDepth;
    uint32_t compression = GetLE32(info + 16);
    int bits = GetLE16(info + 14);
    if (compression != 0)
        return kBmpCompressed;
    if (bits != 8 && bits != 24)
        return kBmpBadDepth;
    // Rows of no pixels take no bytes, so no height would ever use the data up.
    if (GetLE32(info + 4) == 0)
        return kBmpBadDepth;
    // A longer header (V4, V5, OS/2 2.x) keeps the first 40 bytes; its own
    // size says where the color table begins.
    SkipBytes(image, int64_t(headerSize) - kBmpInfoHeaderBytes);

    int64_t colors = GetLE32(info + 32);
    if (bits == 8) {
        if (colors == 0)
            colors = 256;
        image.palette = MakePalette();
        if (image.palette == nullptr)
            return kImageNoMemory;
        int64_t kept = colors < 256 ? colors : 256;
        for (int64_t i = 0; i < kept; i++) {
            uint8_t bgrx[4];
            image.Read(bgrx, 4);
            image.palette[3 * i] = bgrx[2];
            image.palette[3 * i + 1] = bgrx[1];
            image.palette[3 * i + 2] = bgrx[0];
        }
        SkipBytes(image, (colors - kept) * 4);
    } else {
        SkipBytes(image, colors * 4);
    }

    int64_t width = int32_t(GetLE32(info + 4));
    int64_t height = int32_t(GetLE32(info + 8));
    // A negative height means the rows are stored top-down.
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    int64_t bytesPerPixel = bits / 8;
    image.pixels = MakePixels(width, height, bytesPerPixel);
    if (image.pixels == nullptr) {
        FreeImageData(image);
        return kImageNoMemory;
    }
    image.width = int32_t(width);
    image.height = int32_t(height);
    int32_t rowBytes = int32_t(width * bytesPerPixel);
    int32_t padding = (4 - rowBytes % 4) % 4;
    DecodeRows(image, height, [&](int64_t i) {
        int64_t y = topDown ? i : height - 1 - i;
        image.Read(image.pixels + y * rowBytes, rowBytes);
        SkipBytes(image, padding);
    });
    return kImageOk;
}

int32_t DecodeTga(ImageFile& image)
{
    FreeImageData(image);
    uint8_t h[kTgaHeaderBytes] = {};
    image.Read(h, kTgaHeaderBytes);
    if (h[2] != 2)
        return kTgaNotSupported;
    SkipBytes(image, h[0]);
    if (h[1] != 0 || h[16] != 24)
        return kTgaNotSupported;
    image.width = GetLE16(h + 12);
    image.height = GetLE16(h + 14);
    image.pixels = MakePixels(image.width, image.height, 3);
    if (image.pixels == nullptr)
        return kImageNoMemory;
    // The block holds at most kMaxPixelBytes, so its size fits the count.
    image.Read(image.pixels, int32_t(int64_t(image.width) * image.height * 3));
    return kImageOk;
}

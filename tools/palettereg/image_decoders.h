// The five image decoders of the palette registrar. Each takes an ImageFile
// after Load and ReadAll, with `cur` at the first byte; sets width, height,
// palette (768 bytes of red, green, blue, or null) and pixels; and gives 0 or
// one of the codes below. On a failure it frees what it made.
#pragma once
#include <cstdint>

#include "tools/palettereg/loaded_file.h"

enum ImageError : int32_t {
    kImageOk = 0,
    kGifNotGif = 1,            // fewer than 13 header bytes, or no "GIF"
    kImageBadFile = 2,         // GIF table or descriptor cut short (or wider than the
                               // row buffer); any IFF failure (width 0 and an ILBM of
                               // no planes among them); a bad PCX header (lines of no
                               // bytes, width 0) or a PCX shorter than 769 bytes
    kGifNoEndCode = 3,         // image data ended before its end code
    kGifCodeTooLarge = 4,      // a code beyond the next free table entry
    kGifFreeCodeAfterClear = 5,// the next free entry's code right after a clear code
    kImageNoMemory = 6,        // also: a PCX without its 256-color palette
    kGifBadCodeSize = 7,       // LZW minimum code size outside 2 to 8
    kBmpCompressed = 9,
    kBmpBadDepth = 10,         // neither 8 nor 24 bits per pixel (or a header this
                               // reader does not know, or a width of 0)
    kTgaNotSupported = 11,     // not uncompressed 24-bit true-color without a color map
};

// The row loop of the IFF, PCX and BMP decoders: decodeRow(y) for y = 0, 1,
// ... while rows and data remain. Once the data is used up every later row
// reads as zeros, which the zero-filled block already holds. A row that took
// no bytes ends the loop as well: it would be decoded again for every row the
// header claims without ever using the data up.
template <typename RowDecoder>
void DecodeRows(ImageFile& image, int64_t height, RowDecoder decodeRow)
{
    for (int64_t y = 0; y < height && image.remaining > 0; y++) {
        int32_t before = image.remaining;
        decodeRow(y);
        if (image.remaining == before)
            return;
    }
}

// GIF 87a/89a: the global color table, replaced by each image's local table.
int32_t DecodeGif(ImageFile& image);
int32_t DecodeGifLzw(int32_t minimumCodeSize, ImageFile& image, int32_t imageFlags);
void SkipGifExtension(ImageFile& image);   // after the introducer '!'

// IFF ILBM or PBM (extension LBM): the CMAP chunk, and the BODY decoded.
int32_t DecodeLbm(ImageFile& image);
uint8_t* ReadCmap(ImageFile& image);
uint8_t* ReadBody(ImageFile& image, const uint8_t* bmhd, int32_t chunky);

int32_t DecodePcx(ImageFile& image);   // 256-color PCX, version 5
int32_t DecodeBmp(ImageFile& image);   // uncompressed 8- or 24-bit BMP
int32_t DecodeTga(ImageFile& image);   // uncompressed 24-bit TGA; never a palette

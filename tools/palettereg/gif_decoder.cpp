// GIF decoder: the color tables for the palette registrar, and every image's
// LZW data decoded, which is how a damaged file is found.
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "tools/palettereg/image_decoders.h"

namespace {

constexpr int kMaxCodes = 4096;        // 12-bit codes
constexpr int kMaxCodeWidth = 12;
constexpr int kRowBufferSize = 4096;   // widest image row that can be decoded

int32_t ColorTableBytes(int32_t flags) { return 3 << ((flags & 7) + 1); }

// Decoded pixels in, whole rows out: in order, or in the four passes of an
// interlaced image. Rows at or past the height are dropped.
struct RowSink {
    RowSink(ImageFile& image, bool interlaced)
        : pixels(image.pixels), width(image.width), height(image.height), interlaced(interlaced) {}

    // The slow road, for a string that does not fit in the current row.
    void Put(const uint8_t* s, int n)
    {
        if (width == 0)
            return;
        while (n > 0) {
            int k = width - fill < n ? width - fill : n;
            std::memcpy(row + fill, s, size_t(k));
            fill += k;
            s += k;
            n -= k;
            if (fill == width)
                NextRow();
        }
    }

    void NextRow()
    {
        if (y < height)
            std::memcpy(pixels + size_t(y) * size_t(width), row, size_t(width));
        fill = 0;
        if (!interlaced) {
            y++;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        y += kStep[pass];
        while (y >= height && pass < 3) {
            pass++;
            y = kStart[pass];
        }
    }

    uint8_t* pixels;
    int width, height;
    bool interlaced;
    int y = 0;
    int pass = 0;
    int fill = 0;
    uint8_t row[kRowBufferSize];
};

// Codes packed least significant bit first into data sub-blocks, read
// straight from the loaded buffer.
class CodeReader {
public:
    explicit CodeReader(ImageFile& image) : image(image), p(image.cur), left(image.remaining) {}
    ~CodeReader()
    {
        image.cur = const_cast<uint8_t*>(p);
        image.remaining = left;
    }

    // False when the data ends first: a size byte of 0, or a sub-block that
    // the file cuts short.
    bool Next(int width, int& code)
    {
        while (count < width) {
            if (blockLeft == 0) {
                int size = left > 0 ? (left--, *p++) : 0;
                if (size == 0 || size > left)
                    return false;
                blockLeft = size;
            }
            bits |= uint32_t(*p++) << count;
            left--;
            blockLeft--;
            count += 8;
        }
        code = int(bits & ((1u << width) - 1));
        bits >>= width;
        count -= width;
        return true;
    }

    // After the end code the rest of its sub-block is passed over, so the
    // block loop goes on at the next size byte.
    void SkipRestOfBlock()
    {
        p += blockLeft;
        left -= blockLeft;
        blockLeft = 0;
    }

private:
    ImageFile& image;
    const uint8_t* p;
    int32_t left;
    int blockLeft = 0;
    uint32_t bits = 0;
    int count = 0;
};

void SkipSubBlocks(ImageFile& image)
{
    // At the end of the data GetByte gives 0, the terminator.
    for (int n; (n = image.GetByte()) != 0;)
        SkipBytes(image, n);
}

// One image: descriptor, local table, LZW data.
int32_t DecodeGifImage(ImageFile& image)
{
    uint8_t d[9];
    if (image.Read(d, 9) < 9) {
        FreeImageData(image);
        return kImageBadFile;
    }
    image.width = GetLE16(d + 4);
    image.height = GetLE16(d + 6);
    int32_t flags = d[8];
    // The row buffer holds 4096 pixels; a wider image cannot be decoded.
    if (image.width > kRowBufferSize) {
        FreeImageData(image);
        return kImageBadFile;
    }
    std::free(image.pixels);
    image.pixels = MakePixels(image.width, image.height, 1);
    if (image.pixels == nullptr) {
        FreeImageData(image);
        return kImageNoMemory;
    }
    if (flags & 0x80) {
        std::free(image.palette);
        image.palette = MakePalette();
        if (image.palette == nullptr) {
            FreeImageData(image);
            return kImageNoMemory;
        }
        int32_t size = ColorTableBytes(flags);
        if (image.Read(image.palette, size) < size) {
            FreeImageData(image);
            return kImageBadFile;
        }
    }
    int32_t minimumCodeSize = image.GetByte();
    int32_t result = DecodeGifLzw(minimumCodeSize, image, flags);
    if (result != kImageOk)
        FreeImageData(image);
    return result;
}

}  // namespace

int32_t DecodeGifLzw(int32_t minimumCodeSize, ImageFile& image, int32_t imageFlags)
{
    if (minimumCodeSize < 2 || minimumCodeSize > 8)
        return kGifBadCodeSize;
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    int nextFree = clearCode + 2;
    int width = minimumCodeSize + 1;
    int widthLimit = 1 << width;
    int previous = -1;

    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint16_t length[kMaxCodes];   // of each code's string
    // A string is at most one byte longer than the table is deep.
    uint8_t stack[kMaxCodes + 1];
    for (int c = 0; c < clearCode; c++)
        length[c] = 1;
    RowSink rows(image, (imageFlags & 0x40) != 0);
    CodeReader reader(image);

    for (;;) {
        int code;
        if (!reader.Next(width, code))
            return kGifNoEndCode;
        if (code == endCode) {
            reader.SkipRestOfBlock();
            return kImageOk;
        }
        if (code > nextFree)
            return kGifCodeTooLarge;
        if (code == clearCode) {
            nextFree = clearCode + 2;
            width = minimumCodeSize + 1;
            widthLimit = 1 << width;
            previous = -1;
            continue;
        }
        // The next free code is not in the table yet: it stands for the
        // previous string followed by that string's own first byte.
        bool notYetInTable = code == nextFree;
        if (notYetInTable && previous < 0)
            return kGifFreeCodeAfterClear;
        int c = notYetInTable ? previous : code;
        int n = length[c] + (notYetInTable ? 1 : 0);

        // The string is unwound backwards: straight into the row when it
        // fits there, else onto the stack first. Every entry's prefix is a
        // smaller code, so the walk ends at a literal.
        bool direct = n <= rows.width - rows.fill;
        uint8_t* top = direct ? rows.row + rows.fill + n : stack + sizeof stack;
        uint8_t* sp = notYetInTable ? top - 1 : top;
        while (c > endCode) {
            *--sp = suffix[c];
            c = prefix[c];
        }
        *--sp = uint8_t(c);
        if (notYetInTable)
            top[-1] = uint8_t(c);
        if (direct) {
            rows.fill += n;
            if (rows.fill == rows.width)
                rows.NextRow();
        } else {
            rows.Put(sp, n);
        }

        if (previous >= 0 && nextFree < kMaxCodes) {
            prefix[nextFree] = uint16_t(previous);
            suffix[nextFree] = uint8_t(c);
            length[nextFree] = uint16_t(length[previous] + 1);
            nextFree++;
            if (nextFree == widthLimit && width < kMaxCodeWidth) {
                width++;
                widthLimit <<= 1;
            }
        }
        previous = code;
    }
}

void SkipGifExtension(ImageFile& image)
{
    uint8_t block[13];
    switch (image.GetByte()) {
    case 0x01:   // plain text: block size byte and its 12 bytes, then text
        if (image.Read(block, 13) < 13)
            return;
        SkipSubBlocks(image);
        break;
    case 0xF9:   // graphic control: size byte, 4 bytes, terminator
        image.Read(block, 6);
        break;
    case 0xFF:   // application: size byte and 11 bytes, then data
        if (image.Read(block, 12) < 12)
            return;
        SkipSubBlocks(image);
        break;
    default:     // comment and anything else: data sub-blocks only
        SkipSubBlocks(image);
        break;
    }
}

int32_t DecodeGif(ImageFile& image)
{
    FreeImageData(image);
    uint8_t header[13];
    if (image.Read(header, 13) < 13 || std::memcmp(header, "GIF", 3) != 0)
        return kGifNotGif;
    image.width = GetLE16(header + 6);
    image.height = GetLE16(header + 8);
    int32_t flags = header[10];
    if (flags & 0x80) {
        image.palette = MakePalette();
        if (image.palette == nullptr)
            return kImageNoMemory;
        int32_t size = ColorTableBytes(flags);
        if (image.Read(image.palette, size) < size) {
            FreeImageData(image);
            return kImageBadFile;
        }
    }
    // The loop ends at the trailer or any other unknown byte, or where the
    // data ends (the end counts as the trailer: zero bytes are skipped, and
    // past the end every byte reads as 0).
    while (image.remaining > 0) {
        int32_t b = image.GetByte();
        if (b == ',') {
            int32_t result = DecodeGifImage(image);
            if (result != kImageOk)
                return result;
        } else if (b == '!') {
            SkipGifExtension(image);
        } else if (b != 0) {
            break;
        }
    }
    return kImageOk;
}

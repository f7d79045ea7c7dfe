// An image file read whole into one heap buffer, and the image a decoder
// makes of it. The decoders walk the bytes in memory only.
#pragma once
#include <cstdint>

class LoadedFile {
public:
    LoadedFile() = default;
    virtual ~LoadedFile();
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    // Opens the file (read-only, binary) and makes a zero-filled buffer of its
    // size; does not read it. 1 done, 0 not opened, -1 out of memory.
    int32_t Load(const char* name);
    // Reads the file into the buffer; the count read. Bytes not read stay 0.
    int32_t ReadAll();
    void Close();

    // The next byte (0 to 255). Outside the data it gives 0 and stays put, so
    // a read at or past the end never touches memory outside the buffer.
    int32_t GetByte();
    // Copies up to n bytes; the count copied.
    int32_t Read(void* dst, int32_t n);
    // Origin 0 start, 1 current, 2 end. -1 when the new position lies before
    // the buffer, 1 at or past its end, 0 inside. Outside the data `cur` is
    // held at the nearer end of the buffer and `remaining` is 0.
    int32_t Seek(int32_t offset, int32_t origin);

    uint8_t* end = nullptr;       // just past the last byte
    uint8_t* cur = nullptr;       // next byte to read
    int32_t fd = 0;               // 0: no file open
    uint8_t* buffer = nullptr;
    int32_t remaining = 0;        // bytes from cur to end
};

// Image type codes, from the file name's extension.
enum ImageType : int32_t {
    kImageGif = 1,
    kImageLbm = 2,
    kImagePcx = 3,
    kImageBmp = 4,
    kImageTga = 5,
    kImageNotSupported = -1,
};

constexpr int32_t kPaletteBytes = 768;   // 256 entries of red, green, blue

class ImageFile : public LoadedFile {
public:
    // The decoders' blocks are the caller's to free (FreeImageData).
    ~ImageFile() override = default;

    int32_t type = kImageNotSupported;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* palette = nullptr;   // 768 bytes, or null when the image has none
    uint8_t* pixels = nullptr;
};

// A new zero-filled 768-byte palette, or null.
uint8_t* MakePalette();

// A new zero-filled pixel block of width x height x bytesPerPixel bytes, or
// null when memory runs out. A size below 0, or above kMaxPixelBytes, counts
// as memory running out: hostile size fields must not ask for more.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;
uint8_t* MakePixels(int64_t width, int64_t height, int64_t bytesPerPixel);

// Frees palette and pixels and sets both to null.
void FreeImageData(ImageFile& image);

// Skips n bytes forward; past the end it stops at the end.
void SkipBytes(LoadedFile& file, int64_t n);

// The one image of the palette registrar, reused for every texture.
extern ImageFile TheImage;

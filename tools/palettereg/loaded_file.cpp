/*
 * Loads a file whole into a heap buffer and serves its bytes through a cursor, and makes and frees
 * the palette and pixel blocks that decoders fill. Load sizes the buffer, then ReadAll fills it,
 * then GetByte, Read, Seek and SkipBytes move within it. They all share cur and remaining, and
 * remaining alone decides whether a byte may be read.
 */
#include "tools/palettereg/loaded_file.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "common/file_name.h"
#include "common/pending_file.h"

ImageFile TheImage;

LoadedFile::~LoadedFile()
{
    if (fd != 0 || buffer != nullptr)
        Close();
}

int32_t LoadedFile::Load(const char* name)
{
    if (fd != 0 || buffer != nullptr)
        Close();
    std::string path = ResolveReadName(name);
    int h = ::open(path.c_str(), O_RDONLY);
    if (h < 0)
        return 0;
    // Descriptor 0 would read as "no file"; keep it out of the way.
    if (h == 0) {
        // F_DUPFD takes the lowest free descriptor from 3 up, which also keeps the file off the
        // standard streams.
        int moved = ::fcntl(0, F_DUPFD, 3);
        ::close(0);
        if (moved < 0)
            return 0;
        h = moved;
    }
    fd = h;
    RefuseOutputAsInput(fd);
    off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    // The buffer is addressed by 32-bit counts, so a larger file cannot be held.
    if (size < 0 || size > INT32_MAX)
        size = -1;
    // An empty file gets a one-byte block, so a null buffer here means an unusable size or no
    // memory.
    buffer = size < 0 ? nullptr : static_cast<uint8_t*>(std::calloc(size > 0 ? size_t(size) : 1, 1));
    if (buffer == nullptr) {
        ::close(fd);
        fd = 0;
        return -1;
    }
    cur = buffer;
    end = buffer + size;
    remaining = int32_t(size);
    return 1;
}

// Neither cur nor remaining moves, so decoding starts at the first byte. After a short read
// remaining still counts the full size, and the tail reads as zeros.
int32_t LoadedFile::ReadAll()
{
    if (fd == 0 || cur == nullptr)
        return 0;
    int32_t got = 0;
    while (got < remaining) {
        ssize_t r = ::read(fd, cur + got, size_t(remaining - got));
        if (r <= 0)
            break;
        got += int32_t(r);
    }
    return got;
}

void LoadedFile::Close()
{
    if (fd != 0)
        ::close(fd);
    fd = 0;
    std::free(buffer);
    buffer = cur = end = nullptr;
    remaining = 0;
}

int32_t LoadedFile::GetByte()
{
    if (remaining <= 0)
        return 0;
    remaining--;
    return *cur++;
}

int32_t LoadedFile::Read(void* dst, int32_t n)
{
    int32_t k = n < remaining ? n : remaining;
    if (k <= 0)
        return 0;
    std::memcpy(dst, cur, size_t(k));
    cur += k;
    remaining -= k;
    return k;
}

int32_t LoadedFile::Seek(int32_t offset, int32_t origin)
{
    if (buffer == nullptr)
        return 1;
    int64_t size = end - buffer;
    int64_t at = cur - buffer;
    // The position is worked out as a number first; a pointer is only ever
    // made inside the buffer.
    if (origin == 0)
        at = offset;
    else if (origin == 1)
        at += offset;
    else if (origin == 2)
        at = size + offset;
    // The cursor rests on valid data here, but remaining 0 keeps reads from yielding it until
    // another Seek.
    if (at < 0) {
        cur = buffer;
        remaining = 0;
        return -1;
    }
    if (at >= size) {
        cur = end;
        remaining = 0;
        return 1;
    }
    cur = buffer + at;
    remaining = int32_t(size - at);
    return 0;
}

uint8_t* MakePalette()
{
    return static_cast<uint8_t*>(std::calloc(kPaletteBytes, 1));
}

uint8_t* MakePixels(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    if (width < 0 || height < 0 || bytesPerPixel < 0)
        return nullptr;
    // Each factor is below 2^32, so the checks cannot overflow.
    if (width > kMaxPixelBytes || height > kMaxPixelBytes || bytesPerPixel > kMaxPixelBytes)
        return nullptr;
    // 40000 x 40000 gives 1600000000, above the limit of 1073741824, so null is returned before
    // the second product is formed.
    int64_t bytes = width * height;
    if (bytes > kMaxPixelBytes || bytes * bytesPerPixel > kMaxPixelBytes)
        return nullptr;
    bytes *= bytesPerPixel;
    // An empty image still gets a block, so that null always means failure.
    return static_cast<uint8_t*>(std::calloc(bytes > 0 ? size_t(bytes) : 1, 1));
}

void FreeImageData(ImageFile& image)
{
    std::free(image.palette);
    std::free(image.pixels);
    image.palette = nullptr;
    image.pixels = nullptr;
}

void SkipBytes(LoadedFile& file, int64_t n)
{
    if (n <= 0)
        return;
    // Comparing in 64 bits first means the cast below only sees values under remaining, which fit
    // 32 bits.
    if (n >= file.remaining)
        file.Seek(0, 2);
    else
        file.Seek(int32_t(n), 1);
}

// Runs one decoder over bytes the way the registrar does: the bytes as a
// file, LoadedFile::Load, ReadAll, the decoder, Close.
#pragma once
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "tools/palettereg/image_decoders.h"

using Decoder = int32_t (*)(ImageFile&);

struct Decoded {
    int32_t code = -99;
    int32_t width = 0, height = 0;
    bool hasPalette = false;
    std::string palette;   // 768 bytes when hasPalette
    std::string pixels;    // width x height x bytesPerPixel when the code is 0
};

inline Decoded DecodeFile(const std::string& path, Decoder decoder, int bytesPerPixel = 1)
{
    ImageFile image;
    Decoded d;
    if (image.Load(path.c_str()) != 1)
        return d;
    image.ReadAll();
    d.code = decoder(image);
    image.Close();
    d.width = image.width;
    d.height = image.height;
    if (image.palette) {
        d.hasPalette = true;
        d.palette.assign(reinterpret_cast<char*>(image.palette), 768);
    }
    if (image.pixels && d.code == 0)
        d.pixels.assign(reinterpret_cast<char*>(image.pixels), size_t(image.width) * image.height * bytesPerPixel);
    FreeImageData(image);
    return d;
}

inline Decoded DecodeBytes(const std::string& bytes, Decoder decoder, int bytesPerPixel = 1)
{
    TempDir dir;
    return DecodeFile(dir.Write("image.bin", bytes), decoder, bytesPerPixel);
}

inline std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

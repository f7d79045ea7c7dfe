// The body of every decoder fuzz target: the bytes as a file, loaded and
// decoded the way the registrar does, and the decoder contract checked.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "support/fuzz_file.h"
#include "tools/palettereg/image_decoders.h"

inline int FuzzDecoder(const uint8_t* data, size_t size, int32_t (*decode)(ImageFile&))
{
    FuzzFile file(data, size);
    if (!file.ok())
        return 0;
    ImageFile image;
    if (image.Load(file.name()) != 1)
        return 0;
    image.ReadAll();
    int32_t result = decode(image);
    image.Close();
    // A failure leaves nothing behind. (A success may have no pixels: a GIF
    // need not hold an image.)
    if (result != kImageOk && (image.palette || image.pixels))
        std::abort();
    FreeImageData(image);
    return 0;
}

#define GF_DECODER_FUZZER(decoder) \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzDecoder(data, size, decoder); }

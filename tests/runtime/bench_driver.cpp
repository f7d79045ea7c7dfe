// A renderer driver file for the benchmark (bench.sh): ZEL_BENCH_DEVICES
// devices (default 1) of ZEL_BENCH_MODES display modes each (default 1), every
// mode different, answered at once with no file of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the environment afresh on each call. An unset variable gives 1; text that does not begin
// with a number gives 0 through atoi, which leaves nothing to list.
int32_t Count(const char* variable)
{
    const char* text = getenv(variable);
    return text ? atoi(text) : 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t DevGetDriverName(char* buffer, int32_t size, uint32_t)
{
    snprintf(buffer, static_cast<size_t>(size), "Bench");
    return 1;
}

__attribute__((visibility("default"))) int32_t DevGetDeviceName(int32_t device, char* buffer, int32_t size,
                                                                uint32_t)
{
    // The first refused number is what ends the list for the caller: with a count of 2, devices 0
    // and 1 get names and 2 answers 0.
    if (device < 0 || device >= Count("ZEL_BENCH_DEVICES"))
        return 0;
    snprintf(buffer, static_cast<size_t>(size), "device%d", device);
    return 1;
}

__attribute__((visibility("default"))) int32_t DevGetMaxTextureWidth() { return 256; }

__attribute__((visibility("default"))) int32_t DevGetDeviceResolution(int32_t device, int32_t mode,
                                                                      int32_t* width, int32_t* height,
                                                                      uint32_t* red, uint32_t* green,
                                                                      uint32_t* blue, int32_t* bitsPerPixel)
{
    // The desktop request has to be recognised before the range check, which would otherwise
    // refuse 0xFFFF as a device number under the default count of 1.
    bool desktop = device == 0xFFFF && mode == 0xFFFF;
    // Refusal comes before any output is written. Past it, mode 5 of device 2 reads 325x202, so
    // each device and mode pair has its own size.
    if (!desktop && (device < 0 || device >= Count("ZEL_BENCH_DEVICES") || mode < 0
                     || mode >= Count("ZEL_BENCH_MODES")))
        return 0;
    *width = desktop ? 1024 : 320 + mode;
    *height = desktop ? 768 : 200 + device;
    *red = 0xF800;
    *green = 0x07E0;
    *blue = 0x001F;
    *bitsPerPixel = 16;
    return 1;
}

}  // extern "C"

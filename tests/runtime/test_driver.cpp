// A renderer driver file for the tests. It answers from "<its own file>.cfg"
// and writes every call it gets, one line each, to "<its own file>.log":
//
//   name Some Driver          DevGetDriverName writes this (no line: nothing)
//   desktop w h r g b bpp     the desktop mode (no line: not answered)
//   device name width         a device and its maximum texture width
//   mode w h r g b bpp        a mode of the device above
//
// Built with TEST_DRIVER_WITHOUT_DEVICE_NAME it lacks DevGetDeviceName.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

struct Mode {
    long long v[6];
};

struct Device {
    char name[64];
    long maxTextureWidth;
    int modeCount;
    Mode modes[16];
};

struct Config {
    bool hasName;
    char name[128];
    bool hasDesktop;
    Mode desktop;
    int deviceCount;
    Device devices[8];
};

const char* OwnPath()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname)
        return "unknown.zel";
    return info.dli_fname;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    char path[4096];
    snprintf(path, sizeof path, "%s.log", OwnPath());
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

void ReadMode(const char* text, Mode& m)
{
    char* end = nullptr;
    for (long long& v : m.v) {
        v = strtoll(text, &end, 0);
        text = end;
    }
}

void ReadConfig(Config& c)
{
    memset(&c, 0, sizeof c);
    char path[4096];
    snprintf(path, sizeof path, "%s.cfg", OwnPath());
    FILE* f = fopen(path, "r");
    if (!f)
        return;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (!strncmp(line, "name ", 5)) {
            c.hasName = true;
            snprintf(c.name, sizeof c.name, "%.127s", line + 5);
        } else if (!strncmp(line, "desktop ", 8)) {
            c.hasDesktop = true;
            ReadMode(line + 8, c.desktop);
        } else if (!strncmp(line, "device ", 7) && c.deviceCount < 8) {
            Device& d = c.devices[c.deviceCount++];
            char* space = strchr(line + 7, ' ');
            if (space)
                *space = '\0';
            snprintf(d.name, sizeof d.name, "%.63s", line + 7);
            d.maxTextureWidth = space ? strtol(space + 1, nullptr, 0) : 0;
        } else if (!strncmp(line, "mode ", 5) && c.deviceCount > 0) {
            Device& d = c.devices[c.deviceCount - 1];
            if (d.modeCount < 16)
                ReadMode(line + 5, d.modes[d.modeCount++]);
        }
    }
    fclose(f);
}

// The device that DevGetDeviceName named last, for DevGetMaxTextureWidth.
int gLastDevice;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t DevGetDriverName(char* buffer, int32_t size,
                                                                uint32_t hostValue)
{
    Log("DevGetDriverName size=%d host=0x%x", size, hostValue);
    Config c;
    ReadConfig(c);
    if (c.hasName)
        snprintf(buffer, static_cast<size_t>(size), "%s", c.name);
    return 1;
}

#ifndef TEST_DRIVER_WITHOUT_DEVICE_NAME
__attribute__((visibility("default"))) int32_t DevGetDeviceName(int32_t device, char* buffer,
                                                                int32_t size, uint32_t hostValue)
{
    Log("DevGetDeviceName device=%d size=%d host=0x%x", device, size, hostValue);
    Config c;
    ReadConfig(c);
    if (device < 0 || device >= c.deviceCount)
        return 0;
    snprintf(buffer, static_cast<size_t>(size), "%s", c.devices[device].name);
    gLastDevice = device;
    return 1;
}
#endif

__attribute__((visibility("default"))) int32_t DevGetMaxTextureWidth()
{
    Log("DevGetMaxTextureWidth");
    Config c;
    ReadConfig(c);
    return gLastDevice < c.deviceCount ? static_cast<int32_t>(c.devices[gLastDevice].maxTextureWidth) : 0;
}

__attribute__((visibility("default"))) int32_t DevGetDeviceResolution(
    int32_t device, int32_t mode, int32_t* width, int32_t* height, uint32_t* red, uint32_t* green,
    uint32_t* blue, int32_t* bitsPerPixel)
{
    Log("DevGetDeviceResolution device=%d mode=%d", device, mode);
    Config c;
    ReadConfig(c);
    const Mode* m = nullptr;
    if (device == 0xFFFF && mode == 0xFFFF)
        m = c.hasDesktop ? &c.desktop : nullptr;
    else if (device >= 0 && device < c.deviceCount && mode >= 0 && mode < c.devices[device].modeCount)
        m = &c.devices[device].modes[mode];
    if (!m)
        return 0;
    *width = static_cast<int32_t>(m->v[0]);
    *height = static_cast<int32_t>(m->v[1]);
    *red = static_cast<uint32_t>(m->v[2]);
    *green = static_cast<uint32_t>(m->v[3]);
    *blue = static_cast<uint32_t>(m->v[4]);
    *bitsPerPixel = static_cast<int32_t>(m->v[5]);
    return 1;
}

}  // extern "C"

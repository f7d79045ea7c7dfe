// ZelHost: a small host program for the graphics interface library. It loads
// ZELCORE (the path given), lists every driver, device and mode, then opens
// the first device's first mode of at least 16 bits on the first driver that
// has one and drives its engine through a context: a frame, a state, a
// primitive, a surface with a swap.
#include <dlfcn.h>

#include <cstdio>

#include "runtime/zelcore.h"

namespace {

// The one list of entry points. It is expanded twice, to declare a pointer in Api and to look the
// same name up in main, so a name added here gets both steps and the two cannot drift apart.
#define ZEL_HOST_EXPORTS(X)                                                                     \
    X(ZELInitialize) X(ZELTerminate) X(ZELGetDriverName) X(ZELGetDeviceName)                   \
    X(ZELGetDeviceMaxTextureWidth) X(ZELGetDeviceResolution) X(ZELIsDisplay) X(ZELOpenDevice)  \
    X(ZELCloseDevice) X(ZELCreateRC) X(ZELDeleteRC) X(ZELGetNumContexts) X(ZELStartFrame)      \
    X(ZELSetState) X(ZELPrimitive) X(ZELFinishFrame) X(ZELCreateSurface) X(ZELSwapSurface)     \
    X(ZELReleaseSurface)

struct Api {
// The type comes from the declaration in zelcore.h, so a changed signature reaches the pointer by
// itself. decltype does not evaluate its operand, so the host need not be linked with the library.
#define ZEL_DECLARE(name) decltype(&::name) name;
    ZEL_HOST_EXPORTS(ZEL_DECLARE)
#undef ZEL_DECLARE
};

// A driver of -1 means no mode has been chosen. The name is kept beside the index because
// ZELOpenDevice takes the driver by name.
struct Choice {
    int driver = -1, device = -1, mode = -1;
    char driverName[64] = "";
};

Choice ListEverything(const Api& zel)
{
    Choice first;
    char name[64];
    // No count is asked for at any level: each index runs from 0 until its query answers null or
    // zero.
    for (int d = 0; zel.ZELGetDriverName(d, name, sizeof name); d++) {
        printf("driver %d: \"%s\"\n", d, name);
        char device[64];
        for (int v = 0; zel.ZELGetDeviceName(d, v, device, sizeof device); v++) {
            printf("  device %d: \"%s\"%s, textures up to %d\n", v, device,
                   zel.ZELIsDisplay(d, v) ? " (the display)" : "", zel.ZELGetDeviceMaxTextureWidth(d, v));
            int32_t w, h, bpp;
            uint32_t r, g, b;
            for (int m = 0; zel.ZELGetDeviceResolution(d, v, m, &w, &h, &r, &g, &b, &bpp); m++) {
                printf("    mode %d: %dx%d, %d bits, masks %06X %06X %06X\n", m, w, h, bpp, r, g, b);
                // The driver test holds only until the first match, while the listing goes on to
                // the end. With modes of 8, 16 and 32 bits on the first device, mode 1 is kept.
                if (first.driver < 0 && bpp >= 16) {
                    // This assignment also empties driverName, so the copy of the name has to
                    // follow it.
                    first = {d, v, m, ""};
                    snprintf(first.driverName, sizeof first.driverName, "%s", name);
                }
            }
        }
    }
    int32_t w, h, bpp;
    uint32_t r, g, b;
    // Device and mode 0xFFFF ask for the desktop's mode in place of a listed one.
    zel.ZELGetDeviceResolution(0, 0xFFFF, 0xFFFF, &w, &h, &r, &g, &b, &bpp);
    printf("desktop: %dx%d, %d bits, masks %06X %06X %06X\n", w, h, bpp, r, g, b);
    return first;
}

void DriveDevice(const Api& zel, const Choice& c)
{
    int32_t index = zel.ZELOpenDevice(c.driverName, c.device, c.mode, 1);
    printf("ZELOpenDevice(\"%s\", %d, %d, 1) = %d\n", c.driverName, c.device, c.mode, index);
    // A negative index means nothing was opened, so there is nothing to close either.
    if (index < 0)
        return;
    int32_t rc = zel.ZELCreateRC(index);
    printf("ZELCreateRC(%d) = 0x%X, contexts on the device: %d\n", index, rc,
           zel.ZELGetNumContexts(index));
    // The frame, state and primitive calls take the context, whereas surfaces and contexts are
    // made from the device index.
    uint32_t context = static_cast<uint32_t>(rc);
    printf("ZELStartFrame = %d\n", zel.ZELStartFrame(context));
    printf("ZELSetState = %d\n", zel.ZELSetState(context, 1, 2));
    // Three points of three floats, so each takes 12 bytes, matching the 3 and 12 passed below.
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    printf("ZELPrimitive = %d\n", zel.ZELPrimitive(context, 6, 0, 3, 12, triangle));
    printf("ZELFinishFrame = %d\n", zel.ZELFinishFrame(context, 0));
    void* surface = zel.ZELCreateSurface(index, 640, 480, 16, 0, 0, 0, 0);
    printf("ZELCreateSurface = %s\n", surface ? "a surface" : "null");
    if (surface) {
        printf("ZELSwapSurface = %d\n", zel.ZELSwapSurface(nullptr, surface));
        printf("ZELReleaseSurface = %d\n", zel.ZELReleaseSurface(surface));
    }
    // Things go in the reverse order of their making: surface, context, then the device both were
    // made on.
    printf("ZELDeleteRC = %d\n", zel.ZELDeleteRC(context));
    printf("ZELCloseDevice = %d\n", zel.ZELCloseDevice(index));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("ZelHost: lists the drivers of the graphics interface library and drives one device\n");
        printf("usage: ZelHost <path of ZELCORE.so>\n");
        return 1;
    }
    // RTLD_NOW binds the library's undefined functions here, so a missing one is reported by
    // dlerror instead of ending the program at a later call.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("Can not load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    Api zel;
// Expanded inside main, so its return ends the program. Api's pointers start unset, and this way
// none is called before all have been found.
#define ZEL_RESOLVE(name)                                                                       \
    zel.name = reinterpret_cast<decltype(zel.name)>(dlsym(library, #name));                     \
    if (!zel.name) {                                                                            \
        printf("%s lacks %s\n", argv[1], #name);                                               \
        return 1;                                                                               \
    }
    ZEL_HOST_EXPORTS(ZEL_RESOLVE)
#undef ZEL_RESOLVE
    zel.ZELInitialize(0);
    Choice c = ListEverything(zel);
    if (c.driver >= 0)
        DriveDevice(zel, c);
    else
        printf("no mode of 16 bits or more: no device opened\n");
    // Has to come before dlclose, after which the pointers in zel lead into unloaded code.
    zel.ZELTerminate();
    dlclose(library);
    return 0;
}

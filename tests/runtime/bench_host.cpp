// The host program of the benchmark (bench.sh): zel_bench_host ZELCORE.so
// [every] loads the library (which reads its registry file), calls
// ZELInitialize and prints what it listed: every driver and device, and of
// each device its first, second and last mode and the end of its list, found
// by halving. With "every" it asks instead for each mode by its number until
// the answers stop, as a host offering all modes does, and prints a sum of
// them all, each device's texture width and display answer, and the answers
// to numbers before and past each list's ends.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runtime/zelcore.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("Usage: zel_bench_host ZELCORE.so\n");
        return 1;
    }
    void* zel = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!zel) {
        printf("%s\n", dlerror());
        return 1;
    }
    auto initialize = reinterpret_cast<decltype(&ZELInitialize)>(dlsym(zel, "ZELInitialize"));
    auto driverName = reinterpret_cast<decltype(&ZELGetDriverName)>(dlsym(zel, "ZELGetDriverName"));
    auto deviceName = reinterpret_cast<decltype(&ZELGetDeviceName)>(dlsym(zel, "ZELGetDeviceName"));
    auto resolution = reinterpret_cast<decltype(&ZELGetDeviceResolution)>(dlsym(zel, "ZELGetDeviceResolution"));
    auto textureWidth = reinterpret_cast<decltype(&ZELGetDeviceMaxTextureWidth)>(
        dlsym(zel, "ZELGetDeviceMaxTextureWidth"));
    auto isDisplay = reinterpret_cast<decltype(&ZELIsDisplay)>(dlsym(zel, "ZELIsDisplay"));
    if (!initialize || !driverName || !deviceName || !resolution || !textureWidth || !isDisplay) {
        printf("ZELCORE lacks an export\n");
        return 1;
    }
    bool every = argc > 2 && !strcmp(argv[2], "every");
    initialize(0);
    char name[64];
    int d = 0;
    for (; driverName(d, name, sizeof name); d++) {
        printf("driver %d: %s\n", d, name);
        int v = 0;
        for (; deviceName(d, v, name, sizeof name); v++) {
            int32_t w, h, bpp;
            uint32_t r, g, b;
            int lo = 0;
            if (every) {
                // Every mode in turn, summed: printing a million lines would
                // cost more than the listing.
                uint32_t sum = 0;
                for (; resolution(d, v, lo, &w, &h, &r, &g, &b, &bpp); lo++)
                    sum = sum * 31 + static_cast<uint32_t>(w) * 7 + static_cast<uint32_t>(h) * 5 + r + g + b
                          + static_cast<uint32_t>(bpp);
                printf("  device %d: %s, %d modes, sum %X, width %d, display %d, mode -1: %d\n", v, name,
                       lo, sum, textureWidth(d, v), isDisplay(d, v),
                       resolution(d, v, -1, &w, &h, &r, &g, &b, &bpp));
            } else {
                // The mode count by halving: the list ends where the answers stop.
                int hi = 1 << 20;
                while (lo < hi) {
                    int mid = (lo + hi) / 2;
                    if (resolution(d, v, mid, &w, &h, &r, &g, &b, &bpp))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                printf("  device %d: %s, %d modes\n", v, name, lo);
            }
            for (int m : {0, 1, lo - 1})
                if (m >= 0 && resolution(d, v, m, &w, &h, &r, &g, &b, &bpp))
                    printf("    mode %d: %dx%d %d bits %X %X %X\n", m, w, h, bpp, r, g, b);
        }
        if (every)
            printf("  device -1: %d, device %d: %d\n", textureWidth(d, -1), v, textureWidth(d, v));
    }
    if (every)
        printf("driver -1: %s, driver %d: %s\n", driverName(-1, name, sizeof name) ? "found" : "none", d,
               deviceName(d, 0, name, sizeof name) ? "found" : "none");
    int32_t w = 0, h = 0, bpp = 0;
    uint32_t r = 0, g = 0, b = 0;
    resolution(0, 0xFFFF, 0xFFFF, &w, &h, &r, &g, &b, &bpp);
    printf("desktop: %dx%d %d bits\n", w, h, bpp);
    return 0;
}

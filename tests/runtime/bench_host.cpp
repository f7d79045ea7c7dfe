// The host program of the benchmark (bench.sh): zel_bench_host ZELCORE.so
// loads the library (which reads its registry file), calls ZELInitialize and
// prints what it listed: every driver and device, and of each device its
// first, second and last mode and the end of its list, found by counting
// (a walk of every mode index would cost more than the listing it checks).
#include <dlfcn.h>

#include <cstdio>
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
    if (!initialize || !driverName || !deviceName || !resolution) {
        printf("ZELCORE lacks an export\n");
        return 1;
    }
    initialize(0);
    char name[64];
    for (int d = 0; driverName(d, name, sizeof name); d++) {
        printf("driver %d: %s\n", d, name);
        for (int v = 0; deviceName(d, v, name, sizeof name); v++) {
            // The mode count by halving: the list ends where the answers stop.
            int lo = 0, hi = 1 << 20;
            int32_t w, h, bpp;
            uint32_t r, g, b;
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (resolution(d, v, mid, &w, &h, &r, &g, &b, &bpp))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            printf("  device %d: %s, %d modes\n", v, name, lo);
            for (int m : {0, 1, lo - 1})
                if (m >= 0 && resolution(d, v, m, &w, &h, &r, &g, &b, &bpp))
                    printf("    mode %d: %dx%d %d bits %X %X %X\n", m, w, h, bpp, r, g, b);
        }
    }
    int32_t w = 0, h = 0, bpp = 0;
    uint32_t r = 0, g = 0, b = 0;
    resolution(0, 0xFFFF, 0xFFFF, &w, &h, &r, &g, &b, &bpp);
    printf("desktop: %dx%d %d bits\n", w, h, bpp);
    return 0;
}

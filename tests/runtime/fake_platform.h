// A platform table for the inner-operation tests: the default entries, with
// the processor, the version, the message box, the runtime start and the
// record memory replaced by ones the test steers. Installing it also puts
// the once-per-load settings back to their values at load.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "runtime/settings.h"

struct FakeCpu {
    bool hasCpuid = true;
    uint32_t maxLeaf = 1;
    char vendor[13] = "AuthenticAMD";
    uint32_t signature = 0x00000F43;
    uint32_t features = 0;              // EDX of leaf 1
    uint32_t extMax = 0x80000001;       // EAX of leaf 0x80000000
    uint32_t extEdx0 = 0;               // EDX of leaf 0x80000000
    uint32_t extEdx1 = 0;               // EDX of leaf 0x80000001
    std::vector<uint32_t> leaves;       // every leaf asked, in order
};

struct FakeState {
    FakeCpu cpu;
    uint32_t version = 0x0A280105;
    int32_t runtimeStarts = 1;
    std::vector<std::string> boxes;     // "caption|text"
    int allocations = 0;
    int failAllocation = 0;             // the allocation (counted from 1) that fails; 0 none
};

inline FakeState gFake;

inline int32_t FakeHasCpuid()
{
    return gFake.cpu.hasCpuid;
}

inline void FakeCpuid(uint32_t leaf, uint32_t r[4])
{
    const FakeCpu& c = gFake.cpu;
    gFake.cpu.leaves.push_back(leaf);
    r[0] = r[1] = r[2] = r[3] = 0;
    if (leaf == 0) {
        r[0] = c.maxLeaf;
        memcpy(&r[1], c.vendor, 4);
        memcpy(&r[3], c.vendor + 4, 4);
        memcpy(&r[2], c.vendor + 8, 4);
    } else if (leaf == 1) {
        r[0] = c.signature;
        r[3] = c.features;
    } else if (leaf == 0x80000000u) {
        r[0] = c.extMax;
        r[3] = c.extEdx0;
    } else if (leaf == 0x80000001u) {
        r[3] = c.extEdx1;
    }
}

inline uint32_t FakeGetVersion()
{
    return gFake.version;
}

inline int32_t FakeStartRuntime()
{
    return gFake.runtimeStarts;
}

inline void FakeMessageBox(const char* text, const char* caption)
{
    gFake.boxes.push_back(std::string(caption) + "|" + text);
}

inline void* FakeAllocate(size_t size)
{
    if (++gFake.allocations == gFake.failAllocation)
        return nullptr;
    return HeapAllocate(size);
}

inline ZelPlatform MakeFakePlatform()
{
    ZelPlatform p = gDefaultPlatform;
    p.HasCpuid = FakeHasCpuid;
    p.Cpuid = FakeCpuid;
    p.GetVersion = FakeGetVersion;
    p.StartRuntime = FakeStartRuntime;
    p.MessageBox = FakeMessageBox;
    p.Allocate = FakeAllocate;
    return p;
}

inline const ZelPlatform gFakePlatform = MakeFakePlatform();

inline void InstallFakePlatform()
{
    gFake = FakeState{};
    gPlatform = &gFakePlatform;
    memset(&gCpuInfo, 0, sizeof gCpuInfo);
    strcpy(gGlideLibraryName, "glide2x.dll");
    gGlidePresent = 0;
    gRgbModel = 0;
    strcpy(gRgbModelText, "detect");
    strcpy(gVendorString, "MakerUnknown");
}

inline void RemoveFakePlatform()
{
    gPlatform = &gDefaultPlatform;
}

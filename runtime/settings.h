// What the library learns once per load: its settings in the registry, the
// running flag, and the processor it runs on.
#pragma once
#include <cstdint>

// The CPU block. Its address goes to every engine with the open message, so
// its layout is fixed: eight 32-bit words.
struct CpuInfo {
    const char* vendor;     // the vendor string buffer
    uint32_t reserved;
    uint32_t family;        // 5 when detection is off, 0 without CPUID
    uint32_t fpu;
    uint32_t cmov;
    uint32_t mmx;
    uint32_t amd3DNow;
    uint32_t sse;
};
#if defined(__i386__)
static_assert(sizeof(CpuInfo) == 32, "CpuInfo crosses to the engines as eight words");
static_assert(__builtin_offsetof(CpuInfo, family) == 0x08);
static_assert(__builtin_offsetof(CpuInfo, mmx) == 0x14);
static_assert(__builtin_offsetof(CpuInfo, sse) == 0x1C);
#endif

constexpr const char* kSettingsKey = "SOFTWARE\\Veltrane\\Glimmerfall\\ZEL";
constexpr uint32_t kSettingsBufferSize = 260;

extern CpuInfo gCpuInfo;
extern char gGlideLibraryName[264];
extern uint32_t gGlidePresent;       // what SearchPath answered for the Glide library
extern int32_t gRgbModel;            // 0 detect, 555 or 565
extern char gRgbModelText[264];
extern char gVendorString[13];

void ReadRegistrySettings();
void DetectCpu();
void UpdateRunningFlag(int32_t starting);

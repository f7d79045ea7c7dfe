// Library settings and processor detection.
#include "runtime/settings.h"

#include <cstring>
#include <strings.h>

#include "runtime/platform.h"

// Loads the library's settings from one registry key, writes back two defaults when they are
// absent, works out what the processor can do, and keeps a running mark in that same key.
// Registry, file search and CPUID calls go through gPlatform, and the results stay in the globals
// below. ReadRegistrySettings has to run before DetectCpu: it leaves the detection switches in
// gCpuInfo, where DetectCpu reads them and then overwrites them with its answers.
// UpdateRunningFlag opens the key for itself and touches none of these globals.
CpuInfo gCpuInfo;
char gGlideLibraryName[264] = "glide2x.dll";
uint32_t gGlidePresent;
int32_t gRgbModel;
char gRgbModelText[264] = "detect";
char gVendorString[13] = "MakerUnknown";

namespace {

// The DWORD switches go straight into the CPU block; detection then reads and
// replaces them.
struct CpuSwitch {
    const char* name;
    uint32_t nameLength;
    uint32_t CpuInfo::*word;
};

const CpuSwitch kCpuSwitches[] = {
    {"ZELDetectCPU", 12, &CpuInfo::family},
    {"ZELDetectMMX", 12, &CpuInfo::mmx},
    {"ZELDetect3Dx", 12, &CpuInfo::amd3DNow},
    {"ZELDetectXMM", 12, &CpuInfo::sse},
};

// Registry data may come without a terminator, so one is added here. At most 260 bytes are copied
// and the NUL then lands at index 260, so target must hold at least 261 bytes.
void CopyValueText(char* target, const uint8_t* data, uint32_t length)
{
    uint32_t n = length < kSettingsBufferSize ? length : kSettingsBufferSize;
    memcpy(target, data, n);
    target[n] = '\0';
}

void SetText(RegKey* key, const char* name, const char* text)
{
    gPlatform->RegSetValue(key, name, kRegSz, reinterpret_cast<const uint8_t*>(text),
                           static_cast<uint32_t>(strlen(text) + 1));
}

}  // namespace

void ReadRegistrySettings()
{
    memset(&gCpuInfo, 0, sizeof gCpuInfo);
    RegKey* key = nullptr;
    bool open = gPlatform->RegOpenKey(kSettingsKey, &key) == kRegOk;
    bool glideFound = false;
    bool allD3DFound = false;
    for (uint32_t index = 0; open; index++) {
        char name[kSettingsBufferSize];
        uint8_t data[kSettingsBufferSize];
        // The enumeration replaces both sizes with the actual lengths, so they must be set again
        // for each index.
        uint32_t nameSize = sizeof name;
        uint32_t dataSize = sizeof data;
        uint32_t type = 0;
        if (gPlatform->RegEnumValue(key, index, name, &nameSize, &type, data, &dataSize) != kRegOk)
            break;
        if (type == kRegSz) {
            // The library's own compares count letter case, unlike the registry's.
            if (!strcmp(name, "ZELGlideDll")) {
                CopyValueText(gGlideLibraryName, data, dataSize);
                glideFound = true;
            } else if (!strcmp(name, "ZELAllD3DDevices")) {
                allD3DFound = true;
            } else if (!strcmp(name, "ZELRGBModel")) {
                CopyValueText(gRgbModelText, data, dataSize);
                if (!strcasecmp(gRgbModelText, "555"))
                    gRgbModel = 555;
                else if (!strcasecmp(gRgbModelText, "565"))
                    gRgbModel = 565;
            }
        } else if (type == kRegDword && dataSize >= 4) {
            for (const CpuSwitch& s : kCpuSwitches) {
                if (nameSize == s.nameLength && !strcmp(name, s.name)) {
                    memcpy(&(gCpuInfo.*s.word), data, 4);
                    break;
                }
            }
        }
    }
    if (open && !glideFound)
        SetText(key, "ZELGlideDll", gGlideLibraryName);
    // This waits until the loop is done because a stored name may have replaced the default.
    // Without a buffer the answer is the size needed, terminator included, or 0 if nothing is
    // found: a path of 18 characters gives 19.
    gGlidePresent = gPlatform->SearchPath(gGlideLibraryName, 0, nullptr);
    if (open && !allD3DFound)
        SetText(key, "ZELAllD3DDevices", "FALSE");
    if (open)
        gPlatform->RegCloseKey(key);
}

void DetectCpu()
{
    gCpuInfo.vendor = gVendorString;
    // The word still holds the ZELDetectCPU switch here; an absent value leaves it 0, which means
    // no detection.
    if (gCpuInfo.family == 0) {
        gCpuInfo.mmx = 0;
        gCpuInfo.amd3DNow = 0;
        gCpuInfo.sse = 0;
        gCpuInfo.family = 5;
        return;
    }
    bool hasCpuid = gPlatform->HasCpuid() != 0;
    uint32_t signature = 0;
    uint32_t features = 0;
    if (hasCpuid) {
        uint32_t r[4];
        gPlatform->Cpuid(0, r);
        // CPUID spreads the vendor text over EBX, EDX and ECX in that order, hence 1, 3, 2:
        // "Genu", "ineI", "ntel". The twelve bytes leave the final NUL in place.
        memcpy(gVendorString, &r[1], 4);
        memcpy(gVendorString + 4, &r[3], 4);
        memcpy(gVendorString + 8, &r[2], 4);
        if (r[0] >= 1) {
            gPlatform->Cpuid(1, r);
            signature = r[0];
            features = r[3];
        }
    }
    // Only a switch of exactly 1 is replaced by the processor's own bit; 0 or another number stays
    // as it was stored.
    if (gCpuInfo.mmx == 1)
        gCpuInfo.mmx = (features >> 23) & 1;
    if (gCpuInfo.sse == 1)
        gCpuInfo.sse = (features >> 25) & 1;
    if (gCpuInfo.amd3DNow == 1) {
        gCpuInfo.amd3DNow = 0;
        // The MMX word must be settled first, since an MMX switch of 0 also rules out 3DNow.
        if (hasCpuid && gCpuInfo.mmx != 0 && memcmp(gVendorString, "GenuineIntel", 12) != 0) {
            uint32_t r[4];
            gPlatform->Cpuid(0x80000000u, r);
            if (r[0] != 0)
                gPlatform->Cpuid(0x80000001u, r);
            gCpuInfo.amd3DNow = (r[3] >> 31) & 1;
        }
    }
    // A signature of 0x0681 gives family 6. Without CPUID both words are 0, and so are family, fpu
    // and cmov.
    gCpuInfo.family = (signature >> 8) & 0xF;
    gCpuInfo.fpu = features & 1;
    gCpuInfo.cmov = (features >> 15) & 1;
}

void UpdateRunningFlag(int32_t starting)
{
    RegKey* key = nullptr;
    if (gPlatform->RegOpenKey(kSettingsKey, &key) != kRegOk)
        return;
    if (starting) {
        uint8_t data[kSettingsBufferSize];
        uint32_t size = sizeof data;
        // A mark that can be read means no ending call has removed it. It then stays, and the
        // three device values are dropped instead.
        if (gPlatform->RegQueryValue(key, "ZELHarrowRunning", nullptr, data, &size) != kRegOk) {
            SetText(key, "ZELHarrowRunning", "Running");
        } else {
            gPlatform->RegDeleteValue(key, "ZELVoodooDevice");
            gPlatform->RegDeleteValue(key, "ZELVoodooMaxResolution");
            gPlatform->RegDeleteValue(key, "ZELGlideInit");
        }
    } else {
        gPlatform->RegDeleteValue(key, "ZELHarrowRunning");
        gPlatform->RegDeleteValue(key, "ZELGlideInit");
    }
    gPlatform->RegCloseKey(key);
}

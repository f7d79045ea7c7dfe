// Library entry and the platform check.
#include "runtime/entry.h"

#include "runtime/contexts.h"
#include "runtime/platform.h"
#include "runtime/settings.h"

int32_t gAttachCount;
uint16_t gPlatformCode;

// The loader's notification must not throw: an exception out of a load-time
// constructor aborts the host inside dlopen. A failure refuses the attach.
int32_t LibraryEntry(void* module, uint32_t reason, void* reserved)
try {
    if (reason == kProcessAttach) {
        if (gAttachCount > 0) {
            gAttachCount++;
            return 1;
        }
        if (!gPlatform->StartRuntime()) {
            gPlatform->MessageBox("ZEL: Can't initialize CRT library", "FATAL ERROR");
            return 0;
        }
        ReadRegistrySettings();
        DetectCpu();
        gAttachCount++;
        return InitLibrary();
    }
    if (reason == kProcessDetach) {
        // Lists, devices, contexts and engines belong to the exports that
        // made them; the last detach releases nothing.
        if (--gAttachCount == 0)
            TermLibrary();
        return 1;
    }
    return 0;
} catch (...) {
    return 0;
}

int32_t InitLibrary()
{
    if (!CheckPlatform())
        return 0;
    InitTables();
    gContextCache = nullptr;
    return 1;
}

int32_t TermLibrary()
{
    return 1;
}

uint16_t GetPlatformCode()
{
    uint32_t version = gPlatform->GetVersion();
    if (!(version & 0x80000000u))
        return 10;
    uint32_t major = version & 0xFF;
    uint32_t minor = (version >> 8) & 0xFF;
    return major * 256 + minor < 0x400 ? 0 : 9;
}

int32_t CheckPlatform()
{
    gPlatformCode = GetPlatformCode();
    return gPlatformCode != 0;
}

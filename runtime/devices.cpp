// Device open and close: the device descriptor, the engine library for the
// mode's pixel format and the processor, and the device table.
#include "runtime/devices.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/drivers.h"
#include "runtime/messages.h"
#include "runtime/platform.h"
#include "runtime/settings.h"
#include "runtime/zelcore.h"

DeviceSlot gDeviceTable[kDeviceSlots];
DeviceDescriptor gDeviceDescriptor;
char gEngineLibraryName[32];
LibraryMessage gLibraryMessage;

namespace {

// The entry's 32-byte name field holds at most this many characters.
constexpr size_t kDriverFileNameMax = sizeof(DeviceSlot::driverFileName) - 1;

uint32_t MaskMaximum(uint32_t mask)
{
    while (mask != 0 && !(mask & 1))
        mask >>= 1;
    return mask;
}

// True when no driver before d carries d's name (letter case ignored).
bool FirstOfItsName(const DriverRecord* d)
{
    for (const DriverRecord* p = gDriverList; p != d; p = p->next)
        if (!strcasecmp(p->driverName, d->driverName))
            return false;
    return true;
}

// The driver index whose file name is fileName, or -1: the first index whose
// driver name leads, through the first driver of that name, to that file
// name. That first driver is itself such an index and comes no later, so the
// answer is the first driver of the file name that is also the first of its
// name; this finds it in one walk of the list, where asking every index for
// its name and each name for its first driver walked it once per index.
int32_t FindDriverIndex(const char* fileName)
{
    if (!gInitialised)
        return -1;
    int32_t i = 0;
    for (const DriverRecord* d = gDriverList; d; d = d->next, i++)
        if (!strcasecmp(d->fileName, fileName) && FirstOfItsName(d))
            return i;
    return -1;
}

const char* FormatPart(const DeviceDescriptor& d)
{
    switch (d.bytesPerPixel) {
    case 2:
        return gRgbModel == 555 || (gRgbModel == 0 && d.greenMask == 0x3E0) ? "555" : "565";
    case 3:
        return d.redMask == 0xFF ? "rgb" : "bgr";
    case 4:
        if (d.greenMask == 0xFF00)
            return d.redMask == 0xFF ? "abgr" : "argb";
        return d.redMask == 0xFF00 ? "bgra" : "rgba";
    default:
        return "";
    }
}

void ClearEntry(DeviceSlot& entry)
{
    entry.deviceNumber = 0;
    entry.engineModule = nullptr;
    entry.engineEntry = nullptr;
    entry.driverFileName[0] = '\0';
    entry.engineLibraryName[0] = '\0';
}

}  // namespace

int32_t BuildDeviceDescriptor(const char* driverFileName, int32_t deviceNumber, int32_t mode,
                              int32_t flag)
{
    int32_t driver = FindDriverIndex(driverFileName);
    if (driver < 0)
        return 0;
    int32_t width, height, bitsPerPixel;
    uint32_t red, green, blue;
    if (!ZELGetDeviceResolution(driver, deviceNumber, mode, &width, &height, &red, &green, &blue,
                                &bitsPerPixel))
        return 0;
    if (ZELIsDisplay(driver, deviceNumber) == 1 && flag == 0) {
        // The display device at its desktop format: the mode gives only the size.
        if (DesktopMode.redMask == 0)
            return 0;
        red = DesktopMode.redMask;
        green = DesktopMode.greenMask;
        blue = DesktopMode.blueMask;
        bitsPerPixel = DesktopMode.bitsPerPixel;
    }
    DeviceDescriptor& d = gDeviceDescriptor;
    d.width = static_cast<uint16_t>(width);
    d.height = static_cast<uint16_t>(height);
    d.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    d.bytesPerPixel = static_cast<uint16_t>(d.bitsPerPixel >> 3);
    d.redMask = red;
    d.greenMask = green;
    d.blueMask = blue;
    d.alphaMask = 0;
    d.redMax = MaskMaximum(red);
    d.greenMax = MaskMaximum(green);
    d.blueMax = MaskMaximum(blue);
    d.alphaMax = 0;
    return 1;
}

void BuildEngineLibraryName()
{
    snprintf(gEngineLibraryName, sizeof gEngineLibraryName, "zel%s%s%s.dll",
             FormatPart(gDeviceDescriptor), gCpuInfo.family > 5 ? "p" : "", gCpuInfo.mmx ? "m" : "");
}

int32_t ShowEngineLoadError()
{
    char text[128];
    snprintf(text, sizeof text, "%s %s", "ZEL: Failed to load ZEL driver, Error", gEngineLibraryName);
    gPlatform->MessageBox(text, "ZEL");
    return 0;
}

int32_t OpenEngineDevice(int32_t deviceNumber, const char* driverFileName, int32_t mode,
                         int32_t flag)
{
    // A name the entry cannot hold whole could never be matched again.
    if (strlen(driverFileName) > kDriverFileNameMax)
        return -1;
    if (!BuildDeviceDescriptor(driverFileName, deviceNumber, mode, flag))
        return -1;
    BuildEngineLibraryName();
    for (int32_t i = 0; i < kDeviceSlots; i++)
        if (gDeviceTable[i].driverFileName[0] && !strcasecmp(gDeviceTable[i].driverFileName, driverFileName))
            return i;

    void* module = gPlatform->LoadLibrary(gEngineLibraryName);
    if (!module) {
        ShowEngineLoadError();
        return -1;
    }
    auto entry = reinterpret_cast<EngMessageFn>(gPlatform->GetProcAddress(module, "engMessage"));
    if (!entry) {
        ShowEngineLoadError();
        gPlatform->FreeLibrary(module);
        return -1;
    }
    strcpy(gDeviceDescriptor.driverFileName, driverFileName);
    MsgOpenDevice& m = gLibraryMessage.open;
    m.head = {kMsgOpenDevice, sizeof(MsgOpenDevice), 0};
    m.cpuInfo = &gCpuInfo;
    m.deviceNumber = static_cast<uint32_t>(deviceNumber);
    m.descriptor = gDeviceDescriptor;
    int32_t index = entry(0, sizeof(MsgOpenDevice), &m, sizeof(DeviceDescriptor), &gDeviceDescriptor);
    if (index < 0 || index >= kDeviceSlots) {
        // No entry to keep the engine in: it is let go again.
        gPlatform->FreeLibrary(module);
        return -1;
    }
    DeviceSlot& slot = gDeviceTable[index];
    slot.deviceNumber = deviceNumber;
    slot.engineModule = module;
    slot.engineEntry = entry;
    slot.deviceObject = gDeviceDescriptor.deviceObject;
    slot.engineValue = gDeviceDescriptor.engineValue;
    slot.surfaceOps = gDeviceDescriptor.surfaceOps;
    strcpy(slot.driverFileName, driverFileName);
    strcpy(slot.engineLibraryName, gEngineLibraryName);
    return index;
}

int32_t CloseEngineDevice(int32_t index)
{
    if (index < 0 || index >= kDeviceSlots || !gDeviceTable[index].engineEntry)
        return 0;
    DeviceSlot& slot = gDeviceTable[index];
    MsgCloseDevice& m = gLibraryMessage.close;
    m.head = {kMsgCloseDevice, sizeof(MsgCloseDevice), 0};
    m.value = static_cast<uint32_t>(index);
    int32_t answer = slot.engineEntry(0, sizeof(MsgCloseDevice), &m, 0, nullptr);
    gPlatform->FreeLibrary(slot.engineModule);
    ClearEntry(slot);
    return answer;
}

// The driver list that ZELInitialize builds from the renderer driver files:
// drivers, their devices and each device's display modes.
#pragma once
#include <cstdint>

// The six values of a display mode, as a driver reports them.
struct DisplayMode {
    int32_t width;
    int32_t height;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    int32_t bitsPerPixel;
};

struct ModeRecord : DisplayMode {
    ModeRecord* next;
};

struct DeviceRecord {
    char name[52];
    int32_t maxTextureWidth;
    ModeRecord* modes;
    DeviceRecord* next;
};

struct DriverRecord {
    char fileName[50];
    char driverName[50];
    DeviceRecord* devices;
    DriverRecord* next;
};

// Device and mode index that ask for the desktop mode instead of a mode.
constexpr int32_t kDesktopIndex = 0xFFFF;

extern int32_t gInitialised;
extern DriverRecord* gDriverList;
// The desktop display mode, asked of the drivers until one reports a red
// mask; kept for the life of the process.
extern DisplayMode DesktopMode;

// The driver files' entry points.
using DevGetDriverNameFn = int32_t (*)(char* buffer, int32_t size, uint32_t hostValue);
using DevGetDeviceNameFn = int32_t (*)(int32_t device, char* buffer, int32_t size, uint32_t hostValue);
using DevGetMaxTextureWidthFn = int32_t (*)();
using DevGetDeviceResolutionFn = int32_t (*)(int32_t device, int32_t mode, int32_t* width,
                                             int32_t* height, uint32_t* red, uint32_t* green,
                                             uint32_t* blue, int32_t* bitsPerPixel);

char* FindDriverFileName(const char* driverName, char* buffer, int32_t size);
void MoveDriverToFront(DriverRecord** list, DriverRecord* record);
DeviceRecord* AppendDeviceRecord(DriverRecord* driver, const char* name);
ModeRecord* AppendModeRecord(DeviceRecord* device, int32_t width, int32_t height, uint32_t red,
                             uint32_t green, uint32_t blue, int32_t bitsPerPixel);

// The device table (8 entries) and the device descriptor that crosses to the
// rendering engines when a device is opened.
#pragma once
#include <cstdint>

#include "runtime/surfaces.h"

// engMessage(context handle, message size, message, extra size, extra).
using EngMessageFn = int32_t (*)(uint32_t handle, uint32_t size, void* message, uint32_t extraSize,
                                 void* extra);

constexpr int32_t kDeviceSlots = 8;

struct DeviceSlot {
    int32_t contextCount;
    int32_t deviceNumber;
    void* engineModule;
    EngMessageFn engineEntry;
    char driverFileName[32];        // empty when the entry is free
    char engineLibraryName[32];
    uint32_t deviceObject;
    uint32_t engineValue;
    SurfaceOps surfaceOps;
};

// 140 bytes, little-endian; the engine writes the last three fields.
struct DeviceDescriptor {
    uint16_t width;
    uint16_t height;
    uint16_t bitsPerPixel;
    uint16_t bytesPerPixel;
    uint32_t reserved08;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint32_t redMax;
    uint32_t greenMax;
    uint32_t blueMax;
    uint32_t alphaMax;
    uint8_t reserved2C[2];
    char driverFileName[34];
    uint32_t deviceObject;
    uint32_t engineValue;
    SurfaceOps surfaceOps;
};
#if defined(__i386__)
static_assert(sizeof(DeviceDescriptor) == 140, "the engines read 140 bytes");
static_assert(__builtin_offsetof(DeviceDescriptor, redMask) == 0x0C);
static_assert(__builtin_offsetof(DeviceDescriptor, alphaMax) == 0x28);
static_assert(__builtin_offsetof(DeviceDescriptor, driverFileName) == 0x2E);
static_assert(__builtin_offsetof(DeviceDescriptor, deviceObject) == 0x50);
static_assert(__builtin_offsetof(DeviceDescriptor, engineValue) == 0x54);
static_assert(__builtin_offsetof(DeviceDescriptor, surfaceOps) == 0x58);
#endif

extern DeviceSlot gDeviceTable[kDeviceSlots];
extern DeviceDescriptor gDeviceDescriptor;
extern char gEngineLibraryName[32];

int32_t OpenEngineDevice(int32_t deviceNumber, const char* driverFileName, int32_t mode,
                         int32_t flag);
int32_t CloseEngineDevice(int32_t index);
int32_t BuildDeviceDescriptor(const char* driverFileName, int32_t deviceNumber, int32_t mode,
                              int32_t flag);
void BuildEngineLibraryName();
int32_t ShowEngineLoadError();

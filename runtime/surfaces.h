// The table of surface operations that an engine writes into the device
// descriptor when a device is opened, and the surface fields the library uses.
#pragma once
#include <cstdint>

using CreateSurfaceOp = void* (*)(uint32_t deviceObject, uint32_t engineValue, uint32_t a2,
                                  uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6, uint32_t a7,
                                  uint32_t a8);
using SurfaceOp1 = int32_t (*)(void* surface);
using SurfaceOp2 = int32_t (*)(void* surface, uint32_t a2);
using SurfaceOp3 = int32_t (*)(void* surface, uint32_t a2, uint32_t a3);
using SurfaceOp4 = int32_t (*)(void* surface, uint32_t a2, uint32_t a3, uint32_t a4);
using SwapOp = int32_t (*)(void* contextObject, void* surface);
using RestoreOp = int32_t (*)(uint32_t deviceObject, void* surface);

// Slot order as the engine writes them.
struct SurfaceOps {
    CreateSurfaceOp createSurface;
    SurfaceOp1 releaseSurface;
    SurfaceOp2 describeSurface;
    SurfaceOp1 lock;
    SurfaceOp1 unlock;
    SurfaceOp4 blit;
    SurfaceOp4 transparentBlit;
    SurfaceOp3 setChromaKey;
    SwapOp swap;
    SurfaceOp2 setWindowRect;
    RestoreOp restoreSurface;
    RestoreOp restoreDisplayMode;
    SurfaceOp4 fillBlit;
};
#if defined(__i386__)
static_assert(sizeof(SurfaceOps) == 13 * 4, "thirteen entry addresses");
#endif

// Offsets inside the engine's objects.
constexpr uint32_t kSurfaceDeviceIndex = 0x1C;   // u32, written by ZELCreateSurface
constexpr uint32_t kSurfaceFlags = 0x3C;         // u8, bit 0: count the swaps
constexpr uint32_t kSurfaceBackBuffer = 0x48;    // u32 address, or 0
constexpr uint32_t kContextSwapBlock = 0x60;     // u32 address of the block below
constexpr uint32_t kSwapCounter = 0x424EC;       // u32 inside that block

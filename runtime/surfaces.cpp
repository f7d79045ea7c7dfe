// Surface operations: the engine's own table, found through the device table
// index that every surface carries at 0x1C.
#include <cstring>

#include "runtime/devices.h"
#include "runtime/zelcore.h"

namespace {

// Forwards each surface call to the engine that made the surface. ZELCreateSurface picks a device
// table entry by index and stamps that index into the new surface and its back buffer; later calls
// read the stamp through OpsOf to find the operations again. A closed entry or an empty slot gives
// 0 or null rather than a call. Surfaces are opaque memory here, read and written as 32-bit words
// at fixed offsets, and they carry the only link back to their entry.
uint32_t ReadWord(const void* object, uint32_t offset)
{
    uint32_t value;
    memcpy(&value, static_cast<const uint8_t*>(object) + offset, 4);
    return value;
}

void WriteWord(void* object, uint32_t offset, uint32_t value)
{
    memcpy(static_cast<uint8_t*>(object) + offset, &value, 4);
}

// Addresses are stored in surfaces as 32-bit words; a word of 0 becomes a null pointer.
void* AsPointer(uint32_t word)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

// The open entry at index, or null: outside the table, or closed, there are
// no operations that may still be called.
DeviceSlot* OpenEntry(uint32_t index)
{
    // A negative device index arrives as a large unsigned number, -1 as 4294967295, so this one
    // comparison refuses it before the table is read.
    if (index >= static_cast<uint32_t>(kDeviceSlots) || !gDeviceTable[index].engineEntry)
        return nullptr;
    return &gDeviceTable[index];
}

const SurfaceOps* OpsOf(const void* surface)
{
    if (!surface)
        return nullptr;
    DeviceSlot* entry = OpenEntry(ReadWord(surface, kSurfaceDeviceIndex));
    return entry ? &entry->surfaceOps : nullptr;
}

// Checks neither the surface nor the index, so call it only once OpsOf has found an open entry.
// Inside ZEL_SURFACE_CALL that holds, because the arguments are evaluated only after ops and the
// slot have been tested.
uint32_t DeviceObjectOf(const void* surface)
{
    return gDeviceTable[ReadWord(surface, kSurfaceDeviceIndex)].deviceObject;
}

}  // namespace

void* ZELCreateSurface(int32_t deviceIndex, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                       uint32_t a6, uint32_t a7, uint32_t a8)
try {
    DeviceSlot* entry = OpenEntry(static_cast<uint32_t>(deviceIndex));
    if (!entry || !entry->surfaceOps.createSurface)
        return nullptr;
    void* surface = entry->surfaceOps.createSurface(entry->deviceObject, entry->engineValue, a2, a3,
                                                    a4, a5, a6, a7, a8);
    if (surface) {
        // Without this stamp OpsOf could not find the right entry. The back buffer needs its own,
        // since ZELGetBackbuffer hands it out as a surface that can be passed to the same calls.
        WriteWord(surface, kSurfaceDeviceIndex, static_cast<uint32_t>(deviceIndex));
        if (uint32_t back = ReadWord(surface, kSurfaceBackBuffer))
            WriteWord(AsPointer(back), kSurfaceDeviceIndex, static_cast<uint32_t>(deviceIndex));
    }
    return surface;
} catch (...) {
    return nullptr;
}

void* ZELGetBackbuffer(void* surface)
{
    return surface ? AsPointer(ReadWord(surface, kSurfaceBackBuffer)) : nullptr;
}

// Every other call: the operation of its slot, or 0 when the surface's entry
// is not open or the engine left that slot empty (or the engine threw: no
// exception leaves the library).
#define ZEL_SURFACE_CALL(slot, ...)                                                              \
    try {                                                                                        \
        const SurfaceOps* ops = OpsOf(surface);                                                 \
        return ops && ops->slot ? ops->slot(__VA_ARGS__) : 0;                                   \
    } catch (...) {                                                                              \
        return 0;                                                                                \
    }

int32_t ZELReleaseSurface(void* surface)
{
    ZEL_SURFACE_CALL(releaseSurface, surface);
}

int32_t ZELGetSurfaceDescription(void* surface, uint32_t a2)
{
    ZEL_SURFACE_CALL(describeSurface, surface, a2);
}

int32_t ZELLockSurface(void* surface)
{
    ZEL_SURFACE_CALL(lock, surface);
}

int32_t ZELUnlockSurface(void* surface)
{
    ZEL_SURFACE_CALL(unlock, surface);
}

int32_t ZELBlt(void* surface, uint32_t a2, uint32_t a3, uint32_t a4)
{
    ZEL_SURFACE_CALL(blit, surface, a2, a3, a4);
}

int32_t ZELBltTransparent(void* surface, uint32_t a2, uint32_t a3, uint32_t a4)
{
    ZEL_SURFACE_CALL(transparentBlit, surface, a2, a3, a4);
}

int32_t ZELSetChromaKey(void* surface, uint32_t a2, uint32_t a3)
{
    ZEL_SURFACE_CALL(setChromaKey, surface, a2, a3);
}

// The operations come from surface alone; contextObject is passed on unchecked. Unlike
// ZELSwapBuffers, this does not advance the swap counter.
int32_t ZELSwapSurface(void* contextObject, void* surface)
{
    ZEL_SURFACE_CALL(swap, contextObject, surface);
}

int32_t ZELRestoreSurface(void* surface)
{
    ZEL_SURFACE_CALL(restoreSurface, DeviceObjectOf(surface), surface);
}

int32_t ZELRestoreDisplayMode(void* surface)
{
    ZEL_SURFACE_CALL(restoreDisplayMode, DeviceObjectOf(surface), surface);
}

int32_t ZELBltFill(void* surface, uint32_t a2, uint32_t a3, uint32_t a4)
{
    ZEL_SURFACE_CALL(fillBlit, surface, a2, a3, a4);
}

#undef ZEL_SURFACE_CALL

// Written out without the macro because the answer is 0 whether or not the engine was called.
int32_t ZELSetWindowRect(void* surface, uint32_t a2)
try {
    const SurfaceOps* ops = OpsOf(surface);
    if (ops && ops->setWindowRect)
        ops->setWindowRect(surface, a2);
    return 0;
} catch (...) {
    return 0;
}

int32_t ZELSwapBuffers(void* contextObject, void* surface)
try {
    const SurfaceOps* ops = OpsOf(surface);
    if (!ops || !ops->swap)
        return 0;
    // Only a surface with bit 0 of its flag byte set is counted. A null context or an empty swap
    // block skips the count, but the swap still takes place.
    if (*(static_cast<const uint8_t*>(surface) + kSurfaceFlags) & 1) {
        uint32_t block = contextObject ? ReadWord(contextObject, kContextSwapBlock) : 0;
        // The count goes up before the engine swaps, whatever the engine then answers, and wraps
        // from 0xFFFFFFFF to 0.
        if (block)
            WriteWord(AsPointer(block), kSwapCounter, ReadWord(AsPointer(block), kSwapCounter) + 1);
    }
    return ops->swap(contextObject, surface);
} catch (...) {
    return 0;
}

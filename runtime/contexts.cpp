// Rendering contexts and the message dispatcher.
#include "runtime/contexts.h"

#include <cstring>

#include "runtime/messages.h"
#include "runtime/platform.h"
#include "runtime/zelcore.h"

// Keeps a fixed table of rendering contexts and routes messages to the engine library behind each
// one. ZELMessage handles creating and deleting contexts and opening and closing devices itself,
// and forwards the remaining accepted types to the engine of the slot named in the message header.
// A create claims a slot, loads the engine named in the device entry and stores the handle the
// engine answers; a delete undoes this in reverse. Both keep the context counts here and in the
// device table in step.
RcSlot gRcTable[kRcSlots];
// Counts contexts the engine has accepted; a slot still being filled is not included.
int32_t gLiveContexts;
// Slot of the last forwarded message, which spares a table scan when the same context is used
// repeatedly.
RcSlot* gContextCache;

int32_t InitTables()
{
    // Static storage starts with freeFlag 0, which reads as taken, so no context can be created
    // until this loop has run.
    for (RcSlot& slot : gRcTable) {
        slot.handle = 0;
        slot.freeFlag = 1;
    }
    gLiveContexts = 0;
    for (DeviceSlot& entry : gDeviceTable) {
        entry.contextCount = 0;
        entry.deviceNumber = 0;
        entry.engineModule = nullptr;
        entry.driverFileName[0] = '\0';
        entry.engineLibraryName[0] = '\0';
    }
    return 1;
}

RcSlot* FindRcSlot(uint32_t handle)
{
    // 0 never names a context, also not the 0 of a slot being filled.
    if (handle == 0)
        return nullptr;
    for (RcSlot& slot : gRcTable)
        if (!slot.freeFlag && slot.handle == handle)
            return &slot;
    return nullptr;
}

EngMessageFn LoadSlotEngine(RcSlot* slot)
{
    // A reference of the slot's own, even when the open has the library loaded.
    void* module = gPlatform->LoadLibrary(gDeviceTable[slot->deviceIndex].engineLibraryName);
    auto entry = module ? reinterpret_cast<EngMessageFn>(gPlatform->GetProcAddress(module, "engMessage"))
                        : nullptr;
    if (!entry) {
        if (module)
            gPlatform->FreeLibrary(module);
        ShowEngineLoadError();
        return nullptr;
    }
    slot->engineModule = module;
    slot->engineEntry = entry;
    return entry;
}

// Call this only after the last message to the engine, because the entry point lies in the library
// being released.
void FreeSlotEngine(RcSlot* slot)
{
    gPlatform->FreeLibrary(slot->engineModule);
    slot->engineModule = nullptr;
    slot->engineEntry = nullptr;
}

// The header carries context 0 because no handle exists yet; the engine's answer becomes the
// handle, with 0 meaning refusal.
int32_t SendCreateRc(RcSlot* slot, int32_t deviceIndex)
{
    MsgCreateRC& m = gLibraryMessage.create;
    m.head = {kMsgCreateRC, sizeof(MsgCreateRC), 0};
    m.deviceIndex = static_cast<uint32_t>(deviceIndex);
    m.area[0] = 0;
    m.area[1] = 0;
    m.area[2] = 640;
    m.area[3] = 480;
    return slot->engineEntry(0, sizeof(MsgCreateRC), &m, 0, nullptr);
}

void SendDeleteRc(RcSlot* slot)
{
    MsgDeleteRC& m = gLibraryMessage.deleteRc;
    m.head = {kMsgDeleteRC, sizeof(MsgDeleteRC), slot->handle};
    slot->engineEntry(0, sizeof(MsgDeleteRC), &m, 0, nullptr);
}

uint32_t CreateRcSlot(const void* message)
{
    // Contexts need the latest open's mode to have at least 16 bits per pixel.
    if (static_cast<int16_t>(gDeviceDescriptor.bitsPerPixel) < 16)
        return 0;
    if (gLiveContexts >= kRcSlots)
        return 0;
    const auto* m = static_cast<const MsgCreateRC*>(message);
    int32_t deviceIndex = static_cast<int32_t>(m->deviceIndex);
    // An index of 0xFFFFFFFF arrives here as -1 and is refused before it can index the device
    // table.
    if (deviceIndex < 0 || deviceIndex >= kDeviceSlots)
        return 0;
    RcSlot* slot = nullptr;
    for (RcSlot& s : gRcTable) {
        if (s.freeFlag) {
            slot = &s;
            break;
        }
    }
    // Reachable despite the count check above, since a slot being filled is taken but not yet
    // counted.
    if (!slot)
        return 0;
    // Claimed before the engine is called, so a create arriving meanwhile picks another slot.
    slot->freeFlag = 0;
    slot->handle = 0;
    slot->deviceIndex = deviceIndex;
    if (!LoadSlotEngine(slot)) {
        slot->freeFlag = 1;
        return 0;
    }
    uint32_t handle = static_cast<uint32_t>(SendCreateRc(slot, deviceIndex));
    if (handle == 0) {
        FreeSlotEngine(slot);
        slot->freeFlag = 1;
        return 0;
    }
    slot->handle = handle;
    gLiveContexts++;
    gDeviceTable[deviceIndex].contextCount++;
    return handle;
}

int32_t DeleteRcSlot(const void* message)
{
    RcSlot* slot = FindRcSlot(static_cast<const MessageHeader*>(message)->context);
    if (!slot)
        return 0;
    // The engine must hear of the delete while its library is loaded and the slot still holds the
    // handle.
    SendDeleteRc(slot);
    FreeSlotEngine(slot);
    slot->freeFlag = 1;
    slot->handle = 0;
    gLiveContexts--;
    DeviceSlot& entry = gDeviceTable[slot->deviceIndex];
    if (--entry.contextCount == 0) {
        // The entry reads as free again, without a close message and keeping
        // the open's reference: its engine entry and surface operations still
        // point into that library.
        entry.deviceNumber = 0;
        entry.engineModule = nullptr;
        entry.driverFileName[0] = '\0';
        entry.engineLibraryName[0] = '\0';
    }
    return 0;
}

int32_t ZELMessage(uint32_t handle, uint32_t size, void* message, uint32_t extraSize, void* extra)
try {
    // The handler at the end reads the type through this pointer, so null has to leave here.
    if (!message)
        return 0;
    const auto* head = static_cast<const MessageHeader*>(message);
    switch (head->type) {
    case kMsgCreateRC:
        return static_cast<int32_t>(CreateRcSlot(message));
    case kMsgDeleteRC:
        DeleteRcSlot(message);
        gContextCache = nullptr;
        return 0;
    case kMsgOpenDevice: {
        const auto* m = static_cast<const MsgOpenDevice*>(message);
        char fileName[kOpenNameMax + 1];
        // The name may fill its field without a terminator, so the length is bounded and the copy
        // has one extra byte.
        size_t n = strnlen(m->driverFileName, kOpenNameMax);
        memcpy(fileName, m->driverFileName, n);
        fileName[n] = '\0';
        return OpenEngineDevice(static_cast<int32_t>(m->deviceNumber), fileName,
                                static_cast<int32_t>(m->mode), static_cast<int32_t>(m->flag));
    }
    case kMsgCloseDevice:
        return CloseEngineDevice(static_cast<int32_t>(static_cast<const MsgCloseDevice*>(message)->value));
    default:
        break;
    }
    if (head->type < kMsgGetState || head->type > kMsgAttachSurface)
        return 0;
    // The header's context decides, not the handle argument; a cached slot counts only while its
    // handle still matches.
    RcSlot* slot = gContextCache && gContextCache->handle == head->context && head->context != 0
                       ? gContextCache
                       : FindRcSlot(head->context);
    if (!slot)
        return 0;
    gContextCache = slot;
    return slot->engineEntry(slot->handle, size, message, extraSize, extra);
} catch (...) {
    // No exception leaves the library. A failed open answers -1, since 0
    // names the first device entry.
    return static_cast<const MessageHeader*>(message)->type == kMsgOpenDevice ? -1 : 0;
}

int32_t ZELGetNumContexts(int32_t deviceIndex)
{
    // A bad index answers 0, the same as a device without contexts.
    if (deviceIndex < 0 || deviceIndex >= kDeviceSlots)
        return 0;
    return gDeviceTable[deviceIndex].contextCount;
}

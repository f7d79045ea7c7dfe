// The rendering context table (32 slots) and the message dispatcher.
#pragma once
#include <cstdint>

#include "runtime/devices.h"

constexpr int32_t kRcSlots = 32;

struct RcSlot {
    uint32_t handle;            // the engine's context handle; 0 when free
    uint32_t freeFlag;          // 1 free, 0 live or being filled
    void* engineModule;         // this slot's own reference to the engine library
    EngMessageFn engineEntry;
    int32_t deviceIndex;
};

extern RcSlot gRcTable[kRcSlots];
extern int32_t gLiveContexts;
extern RcSlot* gContextCache;

int32_t InitTables();
uint32_t CreateRcSlot(const void* message);
int32_t DeleteRcSlot(const void* message);
RcSlot* FindRcSlot(uint32_t handle);
EngMessageFn LoadSlotEngine(RcSlot* slot);
void FreeSlotEngine(RcSlot* slot);
int32_t SendCreateRc(RcSlot* slot, int32_t deviceIndex);
void SendDeleteRc(RcSlot* slot);

// Rendering contexts and the message dispatcher.
#include "runtime/contexts.h"

#include <cstring>

RcSlot gRcTable[kRcSlots];
int32_t gLiveContexts;
RcSlot* gContextCache;

int32_t InitTables()
{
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

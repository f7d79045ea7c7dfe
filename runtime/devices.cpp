// Device open and close.
#include "runtime/devices.h"

DeviceSlot gDeviceTable[kDeviceSlots];
DeviceDescriptor gDeviceDescriptor;
char gEngineLibraryName[32];

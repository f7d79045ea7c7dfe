// Feeds arbitrary text to the registry file reader as the settings file: the
// key is opened, every value enumerated and queried, and one value set and
// one deleted, so the writer runs over whatever the reader kept.
#include <cstdint>
#include <cstdlib>

#include "runtime/platform.h"
#include "support/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size, ".reg");
    if (!file.ok())
        return 0;
    setenv(kRegistryFileVariable, file.name(), 1);
    RegKey* key = nullptr;
    if (FileRegOpenKey("SOFTWARE\\Veltrane\\Glimmerfall\\ZEL", &key) != kRegOk)
        return 0;
    for (uint32_t i = 0; i < 10000; i++) {
        char name[260];
        uint8_t value[260];
        uint32_t nameSize = sizeof name, dataSize = sizeof value, type = 0;
        int32_t r = FileRegEnumValue(key, i, name, &nameSize, &type, value, &dataSize);
        if (r == kRegNoMoreItems)
            break;
        if (r == kRegOk) {
            dataSize = sizeof value;
            FileRegQueryValue(key, name, &type, value, &dataSize);
        }
    }
    const uint8_t text[] = "glide2x.dll";
    FileRegSetValue(key, "ZELGlideDll", kRegSz, text, sizeof text);
    FileRegDeleteValue(key, "ZELGlideInit");
    FileRegCloseKey(key);
    return 0;
}

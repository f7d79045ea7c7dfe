// Loads arbitrary bytes as an object list. A list that loads is written back
// and must load again with the same records; then it is printed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/handle_file.h"
#include "support/fuzz_file.h"
#include "tools/objectlist/object_list.h"
#include "tools/objectlist/object_list_printer.h"

namespace {

int32_t CountRecords(const ObjectList& list)
{
    int32_t n = 0;
    for (const ObjectRecord* r = list.head; r; r = r->next)
        n++;
    return n;
}

}  // namespace

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile input(data, size, ".lst");
    if (!input.ok())
        return 0;
    ObjectList list;
    int32_t idLimit = 0;
    if (LoadObjectList(input.name(), list, idLimit) != kListLoaded) {
        FreeObjectList(list);
        return 0;
    }
    int32_t count = CountRecords(list);

    std::string copy = input.path + ".copy";
    HandleFile out;
    if (!out.OpenWrite(copy.c_str(), 1)) {
        FreeObjectList(list);
        return 0;
    }
    if (WriteObjectList(out, idLimit, list) != 0)
        std::abort();
    out.Close(1);

    ObjectList again;
    int32_t idLimitAgain = 0;
    if (LoadObjectList(copy.c_str(), again, idLimitAgain) != kListLoaded || idLimitAgain != idLimit ||
        CountRecords(again) != count)
        std::abort();
    ::unlink(copy.c_str());
    PrintObjectList(again);
    return 0;
}

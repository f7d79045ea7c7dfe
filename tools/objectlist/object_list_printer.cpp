#include "tools/objectlist/object_list_printer.h"

#include <cstdio>

#include "common/tool_support.h"
#include "tools/objectlist/object_list.h"

namespace {

void PrintObject(const ObjectRecord* r)
{
    // The fields are printed within their widths: a damaged list may hold a
    // description or name without its NUL.
    std::printf("Object ID: %d (%.*s)\n", r->objectID, kDescriptionSize, r->description);
    std::printf("Radius: %f\n", double(r->radius));
    std::printf("Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: %d, %d, %d, %d, %d %d\n", r->lodCount,
                r->dofCount, r->switchCount, r->slotCount, r->animVarCount, r->dynVertexCount);
    int32_t i = 0;
    for (const LodEntry* e = r->lodEntries; e && i < r->lodCount; e = e->next, i++)
        std::printf("LOD %d (distance, flag, name): 0x%08X, 0x%08X, %.*s\n", i, unsigned(e->distance),
                    unsigned(e->flag), kLodNameSize, e->name);
    for (i = 0; i < r->slotCount; i++) {
        const SlotCenter& c = r->slotCenters[i];
        std::printf("Slot %d Center (x, y, z) : %f, %f, %f\n", i, double(c.x), double(c.y), double(c.z));
    }
    std::printf("\n");
}

}  // namespace

void PrintObjectList(ObjectList& list)
{
    std::printf("Object List:\n\n");
    while (ObjectRecord* r = TakeFirstObject(list)) {
        PrintObject(r);
        FreeObjectRecord(r);
    }
}

int ObjectListPrinterMain(int argc, char** argv)
{
    BeginStdoutProduct();
    std::printf("\nLedger Show v1.0 by Dravik\n\n");
    if (argc < 2) {
        std::printf("Usage: LedgerShow objectlist\n");
        return 1;
    }
    ObjectList list;
    int32_t idLimit = 0;
    int32_t loaded = LoadObjectList(argv[1], list, idLimit);
    // A list that could not be read is one that does not open.
    if (loaded == kListNotOpened || loaded == kListUnread)
        return EndStdoutProduct(0);
    // A damaged list is not shown in part: nothing has been printed yet.
    if (loaded == kListDamaged) {
        FreeObjectList(list);
        return 1;
    }
    PrintObjectList(list);
    return EndStdoutProduct(0);
}

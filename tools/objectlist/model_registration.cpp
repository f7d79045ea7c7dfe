// What a model's levels of detail give its object record.
#include <cstdlib>
#include <cstring>
#include <string>

#include "animscript/script_block.h"
#include "common/file_name.h"
#include "common/tool_support.h"
#include "qim/bead.h"
#include "qim/object_data.h"
#include "tools/objectlist/model_registration.h"

ObjectList RegisteredObjects;
int32_t highestID = 0;

void MakeLevelQivName(LodEntry* entry)
{
    char stem[kLodNameSize + 8];
    ReplaceExtension(entry->name, "QIV", stem);
    // The field is cleared first, so that no byte of a longer old name stays
    // behind the new one in the list.
    char name[kLodNameSize];
    CopyName(name, kLodNameSize, stem);
    std::memset(entry->name, 0, kLodNameSize);
    std::strcpy(entry->name, name);
}

void TakeLevelValues(ObjectRecord* record, const ObjectData* image)
{
    if (image->radius > record->radius)
        record->radius = image->radius;
    if (image->dofCount > record->dofCount)
        record->dofCount = image->dofCount;
    if (image->switchCount > record->switchCount)
        record->switchCount = image->switchCount;
    // The centers come from the first level with the most slots.
    if (image->slotCount > record->slotCount) {
        std::free(record->slotCenters);
        record->slotCount = image->slotCount;
        record->slotCenters = NewSlotCenters(record->slotCount);
        for (int32_t i = 0; i < record->slotCount && image->slotTable; i++) {
            const float* p = image->slotTable[i].position;
            record->slotCenters[i] = {p[0], p[1], p[2]};
        }
    }
    int32_t animVarCount = image->scriptBlock ? image->scriptBlock->animVarCount : 0;
    if (animVarCount > record->animVarCount)
        record->animVarCount = animVarCount;
    if (image->dynamicVertexCount > record->dynVertexCount)
        record->dynVertexCount = image->dynamicVertexCount;
}

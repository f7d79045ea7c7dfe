// What a model's levels of detail give its object record.
#include <cstdlib>
#include <cstring>
#include <string>

#include "animscript/script_block.h"
#include "common/file_name.h"
#include "common/tool_support.h"
#include "qim/bead.h"
#include "qim/object_data.h"
#include "qiv/qiv_file.h"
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

// The loader keeps a count whose table word is 0 as it is stored, and takes
// a table only where it lies wholly inside the file. A count without its
// table would size the slot centers, and set the counts, from a number that
// nothing in the file backs: such a level is refused before anything of it
// is taken.
void CheckLevelCounts(const char* qivName, ObjectData* image)
{
    const ScriptBlock* script = image->scriptBlock;
    const struct {
        const char* kind;
        int32_t count;
        const void* table;
    } counts[] = {
        {"slot", image->slotCount, image->slotTable},
        {"DOF", image->dofCount, image->dofBlock},
        {"switch", image->switchCount, image->switchList},
        {"dynamic vertex", image->dynamicVertexCount, image->dynamicVertexTable},
        {"animation variable", script ? script->animVarCount : 0, script ? script->animVars : nullptr},
    };
    for (const auto& c : counts)
        if (c.count != 0 && c.table == nullptr) {
            FreeQivImage(image);
            Fatal("QIV file %s is damaged: its %s count %d has no table!\n", qivName, c.kind, c.count);
        }
}

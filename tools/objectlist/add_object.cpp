// Registering one model: its levels, what their QIV files hold, and its
// place in the list.
#include <cstring>

#include "common/tool_support.h"
#include "qiv/qiv_file.h"
#include "tools/objectlist/model_registration.h"

void AddObject(const char* model, int32_t objectID, const char* description)
{
    if (FindObject(RegisteredObjects, objectID) != nullptr)
        Fatal("%s objectID (%d) already exists in the list!\n", model, objectID);
    ObjectRecord* r = NewObjectRecord();
    if (objectID > highestID)
        highestID = objectID;
    r->objectID = objectID;
    std::strncpy(r->description, description, kDescriptionSize - 1);
    r->lodCount = ReadLodList(model, &r->lodEntries);

    // One loader for the whole model; each image is given back once its
    // values are taken.
    QivFile qiv;
    for (LodEntry* e = r->lodEntries; e; e = e->next) {
        MakeLevelQivName(e);
        ObjectData* image = qiv.LoadQiv(e->name, 0);
        if (image == nullptr)
            Fatal("Can not read %s!\n", e->name);
        CheckLevelCounts(e->name, image);
        TakeLevelValues(r, image);
        FreeQivImage(image);
    }
    InsertObject(RegisteredObjects, r);
}

// Registering one model: its levels of detail from the OpenFlight file, the
// radius, counts and slot centers from each level's QIV file, and its place
// in the object list.
#pragma once
#include <cstdint>

#include "tools/objectlist/object_list.h"

class HandleFile;
struct ObjectData;

// The registrar's object list and the highest objectID met so far (0 at
// start); both live for the whole run.
extern ObjectList RegisteredObjects;
extern int32_t highestID;

// Registers model under objectID into RegisteredObjects. Every failure (a
// duplicate objectID, a model or level file that cannot be read, a name that
// does not fit its field, no memory) prints its message and exits with
// status 1.
void AddObject(const char* model, int32_t objectID, const char* description);

// The model's levels of detail from its OpenFlight file (the model name with
// the extension FLT): one entry per level-of-detail record, named by the base
// name of the external reference that follows it; a model without such
// records is one level named after the model. Prints "Processing file %s\n"
// once the file is read. Gives the number of entries (at least 1) and their
// list in *first. A file that does not open or cannot be read exits with
// status 1.
int32_t ReadLodList(const char* model, LodEntry** first);

// The level-of-detail records of an open OpenFlight file, read by the old
// layouts up to its end: the number of entries and their list in *first
// (null and 0 when there are none), or -1 with no entries when a record
// cannot be read (the record reader has said why).
int32_t ReadLodRecords(HandleFile& file, LodEntry** first);

// A switch-in distance cut toward zero to a whole number; a distance beyond
// the int32 range gives the nearest int32, one that is not a number 0.
int32_t SwitchInDistance(double distance);

// Rewrites a level's name by the stem rule with the extension QIV: the name
// of the file loaded for it and the name the list keeps. A name that does not
// fit the 32-byte field is fatal.
void MakeLevelQivName(LodEntry* entry);

// Takes one loaded level into record: the largest radius, DOF, switch,
// animation variable and dynamic vertex counts so far, and the slot centers
// of the first level with the most slots. An image without a script block
// has no animation variables.
void TakeLevelValues(ObjectRecord* record, const ObjectData* image);

// Refuses a loaded level whose slot, DOF, switch, dynamic vertex or
// animation variable count is not 0 while the file holds no table for it:
// the image is given back, "QIV file %s is damaged: its %s count %d has no
// table!" is printed and the run ends with status 1.
void CheckLevelCounts(const char* qivName, ObjectData* image);

// The object list: the index of 3D objects by number that ModelLedger writes
// and LedgerShow prints, in memory and in its file.
//
// The file (little-endian, no padding):
//   int32 idLimit                  highest objectID plus one
//   per object, ascending objectID:
//     int32 objectID               never -1
//     char  description[64]        NUL-terminated
//     float radius
//     int32 dofCount, switchCount, slotCount, animVarCount, dynVertexCount
//     slotCount x {float x, y, z}  slot 1 first
//     int32 lodCount
//     lodCount x {int32 distance, int32 flag, char name[32]}
//   int32 -1                       end mark, where the next objectID would be
// A record is 96 + 12 slotCount + 40 lodCount bytes. In memory the radius
// sits after the counts; in the file it follows the description.
#pragma once
#include <cstdint>
#include <map>

class HandleFile;

constexpr int32_t kDescriptionSize = 64;    // description field, NUL included
constexpr int32_t kLodNameSize = 32;        // level-of-detail name field, NUL included
constexpr int32_t kObjectListEnd = -1;      // end mark of the file

// The position of one object slot.
struct SlotCenter {
    float x, y, z;
};

// One level of detail: the distance at which it is switched in and the QIV
// file that holds it.
struct LodEntry {
    int32_t distance;
    int32_t flag;
    char name[kLodNameSize];
    LodEntry* next;
};

struct ObjectRecord {
    char description[kDescriptionSize];
    int32_t objectID;
    int32_t dofCount;
    int32_t switchCount;
    int32_t slotCount;
    int32_t animVarCount;
    int32_t dynVertexCount;
    SlotCenter* slotCenters;    // slotCount entries, owned; null when slotCount is 0
    int32_t lodCount;
    float radius;
    LodEntry* lodEntries;       // lodCount entries in file order, owned
    ObjectRecord* next;
};

// The records of one objectID: a run of neighbours in the list, first to
// last in the order they were inserted.
struct ObjectIdRun {
    ObjectRecord* first;
    ObjectRecord* last;
};

// The list head: records in ascending objectID order, owned by the list.
// The tail lets a list that arrives in order be built in linear time.
// Beside the list, an index from each objectID to its run, so that finding
// an ID and the place of a new record take no walk of the list; only
// InsertObject and TakeFirstObject change the list, and they keep the index.
struct ObjectList {
    ObjectRecord* head = nullptr;
    ObjectRecord* tail = nullptr;
    std::map<int32_t, ObjectIdRun> byId;
};

// A zero-filled record; prints "Fatal Error!! Can not allocate object
// memory!\n" and a newline and exits with status 1 when memory runs out.
ObjectRecord* NewObjectRecord();

// count zero-filled slot centers (count > 0); prints "Fatal Error!! Can not
// allocate slot offset memory!\n" and a newline and exits with status 1 when
// memory runs out.
SlotCenter* NewSlotCenters(int32_t count);

// Links record in after every record whose objectID is equal or smaller.
void InsertObject(ObjectList& list, ObjectRecord* record);

// The first record whose objectID is id, or null.
ObjectRecord* FindObject(const ObjectList& list, int32_t id);

// Unlinks and gives the first record (null when the list is empty).
ObjectRecord* TakeFirstObject(ObjectList& list);

// Frees a record with its slot centers and level-of-detail entries.
void FreeObjectRecord(ObjectRecord* record);
void FreeObjectList(ObjectList& list);

// Results of LoadObjectList.
enum : int32_t {
    kListLoaded = 0,
    kListNotOpened = 1,   // no message: the caller decides
    kListDamaged = 2,     // the message has been printed
    kListUnread = 3,      // opened but could not be read; no message, the list emptied
};

// Reads a whole object list file into list (InsertObject on each record) and
// gives its idLimit word. A list that ends early or inside a record, or
// whose slot or level-of-detail count is negative or larger than what the
// file still holds, is damaged: the reader says so and stops; the whole
// records read before stay in the list. A list that could not be read (a
// read error) is one that does not open, with no message; the list is
// emptied, so that nothing of it passes for the whole list. Running out of
// memory prints the allocation message and exits with status 1.
int32_t LoadObjectList(const char* fileName, ObjectList& list, int32_t& idLimit);

// Writes idLimit, every record from the head and the end mark, from the
// start of the file; the list is empty afterwards (each record is freed once
// written). 0 when every byte was written, 1 when a write failed. The caller
// closes the write handle.
int32_t WriteObjectList(HandleFile& file, int32_t idLimit, ObjectList& list);

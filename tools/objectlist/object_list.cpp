#include "tools/objectlist/object_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "common/bytes.h"
#include "common/handle_file.h"
#include "common/tool_support.h"

namespace {

constexpr int32_t kSlotCenterBytes = 12;
constexpr int32_t kLodEntryBytes = 40;

const char kNoObjectMemory[] = "Fatal Error!! Can not allocate object memory!\n";
const char kNoSlotMemory[] = "Fatal Error!! Can not allocate slot offset memory!\n";
const char kNoLodMemory[] = "Fatal Error!! Can not allocate lod memory!\n";

// The allocation texts end in "\n" and are printed with one more.
void* AllocateOrDie(size_t count, size_t size, const char* message)
{
    void* p = std::calloc(count, size);
    if (p == nullptr)
        Fatal("%s\n", message);
    return p;
}

// Reading one list file: the handle, its name for messages, and how many
// bytes it holds, so that no count can ask for more entries than are there.
struct ListReader {
    HandleFile file;
    const char* name;
    int64_t size = 0;

    int64_t Left() { return size - int64_t(file.SeekRead(0, 1)); }

    // A file that could not be read says nothing here: the caller speaks of
    // it as of one that does not open.
    bool Cut()
    {
        if (file.ReadFailed())
            return false;
        std::printf("Object list %s ends inside an object record!\n", name);
        return false;
    }

    bool BadCount(int32_t id, int32_t count, const char* what)
    {
        std::printf("Object list %s is damaged: object %d has %d %s!\n", name, id, count, what);
        return false;
    }

    // A count that is negative or whose entries would run past the end of
    // the file was never meant as one.
    bool CountFits(int32_t count, int32_t entryBytes) { return count >= 0 && int64_t(count) * entryBytes <= Left(); }
};

// Reads the rest of the record whose objectID has been read.
bool ReadObjectRecord(ListReader& in, ObjectRecord* r)
{
    HandleFile& f = in.file;
    if (f.Read(r->description, kDescriptionSize) != kDescriptionSize)
        return in.Cut();
    r->radius = f.ReadFloat();
    r->dofCount = f.ReadInt();
    r->switchCount = f.ReadInt();
    r->slotCount = f.ReadInt();
    r->animVarCount = f.ReadInt();
    r->dynVertexCount = f.ReadInt();
    if (f.ShortRead())
        return in.Cut();
    if (!in.CountFits(r->slotCount, kSlotCenterBytes))
        return in.BadCount(r->objectID, r->slotCount, "slots");
    if (r->slotCount != 0) {
        r->slotCenters = NewSlotCenters(r->slotCount);
        for (int32_t i = 0; i < r->slotCount; i++) {
            r->slotCenters[i].x = f.ReadFloat();
            r->slotCenters[i].y = f.ReadFloat();
            r->slotCenters[i].z = f.ReadFloat();
        }
    }
    int32_t lodCount = f.ReadInt();
    if (f.ShortRead())
        return in.Cut();
    if (!in.CountFits(lodCount, kLodEntryBytes))
        return in.BadCount(r->objectID, lodCount, "levels of detail");
    LodEntry** link = &r->lodEntries;
    for (int32_t i = 0; i < lodCount; i++) {
        LodEntry* e = static_cast<LodEntry*>(AllocateOrDie(1, sizeof(LodEntry), kNoLodMemory));
        *link = e;
        link = &e->next;
        r->lodCount++;
        e->distance = f.ReadInt();
        e->flag = f.ReadInt();
        f.Read(e->name, kLodNameSize);
    }
    // The counts were checked against the file's size, so only a file that
    // shrank while being read can come up short here.
    return f.ShortRead() ? in.Cut() : true;
}

void AppendRecord(std::string& out, const ObjectRecord* r)
{
    AppendLE32(out, uint32_t(r->objectID));
    out.append(r->description, kDescriptionSize);
    AppendLEFloat(out, r->radius);
    AppendLE32(out, uint32_t(r->dofCount));
    AppendLE32(out, uint32_t(r->switchCount));
    AppendLE32(out, uint32_t(r->slotCount));
    AppendLE32(out, uint32_t(r->animVarCount));
    AppendLE32(out, uint32_t(r->dynVertexCount));
    for (int32_t i = 0; i < r->slotCount; i++) {
        AppendLEFloat(out, r->slotCenters[i].x);
        AppendLEFloat(out, r->slotCenters[i].y);
        AppendLEFloat(out, r->slotCenters[i].z);
    }
    AppendLE32(out, uint32_t(r->lodCount));
    const LodEntry* e = r->lodEntries;
    for (int32_t i = 0; i < r->lodCount && e; i++, e = e->next) {
        AppendLE32(out, uint32_t(e->distance));
        AppendLE32(out, uint32_t(e->flag));
        out.append(e->name, kLodNameSize);
    }
}

bool WriteBytes(HandleFile& file, const std::string& bytes)
{
    return file.Write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
}

}  // namespace

ObjectRecord* NewObjectRecord()
{
    return static_cast<ObjectRecord*>(AllocateOrDie(1, sizeof(ObjectRecord), kNoObjectMemory));
}

SlotCenter* NewSlotCenters(int32_t count)
{
    return static_cast<SlotCenter*>(AllocateOrDie(size_t(count), sizeof(SlotCenter), kNoSlotMemory));
}

void InsertObject(ObjectList& list, ObjectRecord* record)
{
    // After the last record of the largest objectID that is equal or
    // smaller, or at the head when there is none.
    const int32_t id = record->objectID;
    auto above = list.byId.upper_bound(id);
    ObjectRecord* before = above == list.byId.begin() ? nullptr : std::prev(above)->second.last;
    try {
        if (before != nullptr && before->objectID == id)
            std::prev(above)->second.last = record;
        else
            list.byId.emplace_hint(above, id, ObjectIdRun{record, record});
    } catch (const std::bad_alloc&) {
        Fatal("%s\n", kNoObjectMemory);
    }
    ObjectRecord*& link = before != nullptr ? before->next : list.head;
    record->next = link;
    link = record;
    if (record->next == nullptr)
        list.tail = record;
}

ObjectRecord* FindObject(const ObjectList& list, int32_t id)
{
    auto found = list.byId.find(id);
    return found != list.byId.end() ? found->second.first : nullptr;
}

ObjectRecord* TakeFirstObject(ObjectList& list)
{
    ObjectRecord* r = list.head;
    if (r == nullptr)
        return nullptr;
    // The head is the first record of the smallest objectID.
    auto run = list.byId.begin();
    if (run->second.last == r)
        list.byId.erase(run);
    else
        run->second.first = r->next;
    list.head = r->next;
    if (list.head == nullptr)
        list.tail = nullptr;
    r->next = nullptr;
    return r;
}

void FreeObjectRecord(ObjectRecord* record)
{
    if (record == nullptr)
        return;
    for (LodEntry* e = record->lodEntries; e;) {
        LodEntry* next = e->next;
        std::free(e);
        e = next;
    }
    std::free(record->slotCenters);
    std::free(record);
}

void FreeObjectList(ObjectList& list)
{
    while (ObjectRecord* r = TakeFirstObject(list))
        FreeObjectRecord(r);
}

int32_t LoadObjectList(const char* fileName, ObjectList& list, int32_t& idLimit)
{
    ListReader in;
    in.name = fileName;
    if (!in.file.OpenRead(fileName))
        return kListNotOpened;
    in.size = in.file.SeekRead(0, 2);
    in.file.SeekRead(0, 0);

    idLimit = in.file.ReadInt();
    for (;;) {
        int32_t id = in.file.ReadInt();
        if (in.file.ReadFailed())
            break;
        if (in.file.ShortRead()) {
            std::printf("Object list %s ends before its end mark!\n", fileName);
            return kListDamaged;
        }
        if (id == kObjectListEnd)
            break;
        ObjectRecord* r = NewObjectRecord();
        r->objectID = id;
        if (!ReadObjectRecord(in, r)) {
            FreeObjectRecord(r);
            if (in.file.ReadFailed())
                break;
            return kListDamaged;
        }
        InsertObject(list, r);
    }
    if (in.file.ReadFailed()) {
        FreeObjectList(list);
        return kListUnread;
    }
    in.file.Close(0);
    return kListLoaded;
}

int32_t WriteObjectList(HandleFile& file, int32_t idLimit, ObjectList& list)
{
    bool ok = file.SeekWrite(0, 0) == 0;
    std::string bytes;
    AppendLE32(bytes, uint32_t(idLimit));
    ok = WriteBytes(file, bytes) && ok;
    // The handle gathers the records into large writes.
    while (ObjectRecord* r = TakeFirstObject(list)) {
        bytes.clear();
        AppendRecord(bytes, r);
        ok = WriteBytes(file, bytes) && ok;
        FreeObjectRecord(r);
    }
    bytes.clear();
    AppendLE32(bytes, uint32_t(kObjectListEnd));
    ok = WriteBytes(file, bytes) && ok;
    // A buffered block that does not go out is a failed write too.
    ok = file.FlushWrite() && ok;
    return ok ? 0 : 1;
}

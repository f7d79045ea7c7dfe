/*
 * Checks an object list in memory and on disk: loading, ordered insertion, lookup, removal and
 * writing. The load tests build the file bytes from ObjectSpec values, pass them through Load,
 * which also catches the printed messages, and inspect the linked records; several then send the
 * list through Written and compare the bytes. Other tests skip the file and use the insert, find
 * and take calls directly. Writing empties a list, so a test ends with either a write or
 * FreeObjectList, not both.
 */
#include "tools/objectlist/object_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/handle_file.h"
#include "objectlist/list_bytes.h"
#include "support/temp_dir.h"

namespace {

// What one load gave: the loader's return code, the idLimit it stored and the text it printed to
// standard output.
struct Loaded {
    int32_t result;
    int32_t idLimit;
    std::string output;
};

Loaded Load(const std::string& file, ObjectList& list)
{
    // The idLimit starts at -7, so a test that finds 1 or 43 there knows that the loader stored
    // it.
    Loaded l{-1, -7, ""};
    // The capture must be ended by GetCapturedStdout before the next one starts, since googletest
    // allows a single stdout capture at a time.
    testing::internal::CaptureStdout();
    l.result = LoadObjectList(file.c_str(), list, l.idLimit);
    l.output = testing::internal::GetCapturedStdout();
    return l;
}

// Follows the next links from the head, so the result shows list order, duplicates included, and
// is empty for an empty list.
std::vector<int32_t> Ids(const ObjectList& list)
{
    std::vector<int32_t> ids;
    for (ObjectRecord* r = list.head; r; r = r->next)
        ids.push_back(r->objectID);
    return ids;
}

// Writes list to a file of dir and gives the file's bytes.
std::string Written(const TempDir& dir, int32_t idLimit, ObjectList& list)
{
    std::string name = dir.File("written.lst");
    HandleFile out;
    // EXPECT is used because the ASSERT macros return without a value and can't stand in a
    // function that returns a string.
    EXPECT_NE(out.OpenWrite(name.c_str(), 1), 0);
    EXPECT_EQ(WriteObjectList(out, idLimit, list), 0);
    // The file is closed before ReadBytes opens it again by name.
    out.Close(1);
    // WriteObjectList uses the list up. Callers of this helper therefore don't free the list
    // afterwards, and must look at its records before they call it.
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    return ReadBytes(name);
}

// The smallest list is 8 bytes: a 4-byte idLimit and a 4-byte end mark. Loading it is a success
// with a null head and no message.
TEST(ObjectList, EmptyListIsIdLimitAndEndMark)
{
    TempDir dir;
    std::string bytes = ListBytes(1, {});
    ASSERT_EQ(bytes.size(), 8u);
    ObjectList list;
    Loaded l = Load(dir.Write("empty.lst", bytes), list);
    EXPECT_EQ(l.result, kListLoaded);
    EXPECT_EQ(l.idLimit, 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(l.output, "");
    EXPECT_EQ(Written(dir, 1, list), bytes);
}

TEST(ObjectList, RecordWithSlotsAndLevelsRoundTrips)
{
    ObjectSpec o{42, "Gun tower"};
    o.radius = 7.25f;
    o.dofCount = 2;
    o.switchCount = 5;
    o.animVarCount = 9;
    o.dynVertexCount = 1;
    o.slots = {{1.5f, -2, 3}, {4, 5, 6.75f}};
    // Bytes after a name's NUL are not significant, but they are kept.
    o.lods = {{100, 0, "tower_a.QIV"}, {900, 3, std::string("tower_b.QIV\0junk", 16)}, {0x7FFFFFFF, 0, "c"}};
    std::string record = RecordBytes(o);
    // 96 bytes for a record without tables, 2 slot centers of 12 bytes and 3 level entries of 40
    // bytes: 96 + 24 + 120 = 240.
    ASSERT_EQ(record.size(), 240u);

    TempDir dir;
    std::string bytes = ListBytes(43, {o});
    ObjectList list;
    Loaded l = Load(dir.Write("one.lst", bytes), list);
    // A failed load must end the test here, because the lines below follow pointers into the
    // record.
    ASSERT_EQ(l.result, kListLoaded);
    EXPECT_EQ(l.idLimit, 43);
    ObjectRecord* r = list.head;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(r->objectID, 42);
    EXPECT_STREQ(r->description, "Gun tower");
    EXPECT_FLOAT_EQ(r->radius, 7.25f);
    EXPECT_EQ(r->dofCount, 2);
    EXPECT_EQ(r->switchCount, 5);
    EXPECT_EQ(r->slotCount, 2);
    EXPECT_EQ(r->animVarCount, 9);
    EXPECT_EQ(r->dynVertexCount, 1);
    EXPECT_FLOAT_EQ(r->slotCenters[0].x, 1.5f);
    EXPECT_FLOAT_EQ(r->slotCenters[0].y, -2);
    EXPECT_FLOAT_EQ(r->slotCenters[1].z, 6.75f);
    ASSERT_EQ(r->lodCount, 3);
    const LodEntry* e = r->lodEntries;
    EXPECT_EQ(e->distance, 100);
    EXPECT_STREQ(e->name, "tower_a.QIV");
    e = e->next;
    EXPECT_EQ(e->distance, 900);
    EXPECT_EQ(e->flag, 3);
    // The string comparison stops at the NUL and can't see the bytes stored behind it; only the
    // byte comparison at the end of the test shows that they were kept.
    EXPECT_STREQ(e->name, "tower_b.QIV");
    e = e->next;
    EXPECT_EQ(e->distance, 0x7FFFFFFF);
    EXPECT_STREQ(e->name, "c");
    EXPECT_EQ(e->next, nullptr);

    EXPECT_EQ(Written(dir, 43, list), bytes);
}

// Loads records stored in mixed order and expects them sorted, both in memory and when written
// back. The last case holds both extremes of int32, where comparing by subtraction would overflow,
// as in 2147483647 - (-4). It also shows that an ID above the file's idLimit of 10 still loads.
TEST(ObjectList, RecordsComeOutInAscendingIdOrder)
{
    struct Case {
        std::vector<int32_t> stored;
        std::vector<int32_t> loaded;
    } cases[] = {
        {{7, 3, 5}, {3, 5, 7}},
        {{1, 2, 3}, {1, 2, 3}},
        {{9, 8, 1}, {1, 8, 9}},
        {{-4, 2147483647, 0, -2147483647 - 1}, {-2147483647 - 1, -4, 0, 2147483647}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<ObjectSpec> stored, sorted;
        // The description carries the ID, so the byte comparison also shows that each record moved
        // as a whole and not just its ID.
        for (int32_t id : c.stored)
            stored.push_back({id, "object " + std::to_string(id)});
        for (int32_t id : c.loaded)
            sorted.push_back({id, "object " + std::to_string(id)});
        ObjectList list;
        Loaded l = Load(dir.Write("l.lst", ListBytes(10, stored)), list);
        ASSERT_EQ(l.result, kListLoaded);
        EXPECT_EQ(Ids(list), c.loaded);
        EXPECT_EQ(Written(dir, 10, list), ListBytes(10, sorted));
    }
}

// The sort is stable: 4, 2, 4 loads as 2, 4, 4, and the descriptions tell which of the two equal
// records came first.
TEST(ObjectList, DuplicateIdsAreKeptInFileOrder)
{
    TempDir dir;
    std::vector<ObjectSpec> stored = {{4, "first four"}, {2, "two"}, {4, "second four"}};
    ObjectList list;
    ASSERT_EQ(Load(dir.Write("d.lst", ListBytes(5, stored)), list).result, kListLoaded);
    ASSERT_EQ(Ids(list), (std::vector<int32_t>{2, 4, 4}));
    EXPECT_STREQ(list.head->next->description, "first four");
    EXPECT_STREQ(list.head->next->next->description, "second four");
    FreeObjectList(list);
}

// With the insertion number in dofCount, the IDs 5, 3, 5, 9, 1, 9, 4 must give 1, 3, 4, 5, 5, 9, 9
// with the numbers 4, 1, 6, 0, 2, 3, 5.
TEST(ObjectList, InsertPlacesAfterEqualAndSmallerIds)
{
    ObjectList list;
    const int32_t order[] = {5, 3, 5, 9, 1, 9, 4};
    for (int32_t i = 0; i < 7; i++) {
        ObjectRecord* r = NewObjectRecord();
        r->objectID = order[i];
        r->dofCount = i;   // the insertion number, to see the order of equal IDs
        InsertObject(list, r);
    }
    std::vector<std::pair<int32_t, int32_t>> got;
    for (ObjectRecord* r = list.head; r; r = r->next)
        got.push_back({r->objectID, r->dofCount});
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {3, 1}, {4, 6}, {5, 0}, {5, 2}, {9, 3}, {9, 5}}));
    // The second 9 goes behind the first, so the tail has to move to insertion 5 although its ID
    // doesn't change.
    EXPECT_EQ(list.tail->objectID, 9);
    EXPECT_EQ(list.tail->dofCount, 5);
    EXPECT_EQ(FindObject(list, 4)->dofCount, 6);
    // Among equal IDs the lookup gives the earliest insertion, here 0 and not 2.
    EXPECT_EQ(FindObject(list, 5)->dofCount, 0);
    EXPECT_EQ(FindObject(list, 7), nullptr);
    FreeObjectList(list);
}

TEST(ObjectList, IndexFollowsInsertsAtBothEndsEqualIdsAndTakes)
{
    // Inserts at the head, at the tail, inside and among equal IDs (the
    // extremes of int32 included), with records taken from the head between
    // them; after each step the list must be the stable sort of what is in
    // it, and FindObject must give the first record of each ID.
    std::vector<std::pair<int32_t, int32_t>> model;    // (objectID, insertion number), list order
    ObjectList list;
    const int32_t ids[] = {50, 50, 10, 90, 10, 90, 50, 2147483647, -2147483647 - 1, 0, 0, 70, 10, 2147483647};
    int32_t step = 0;
    // Compares the whole list with the model. It captures by reference, so each call sees the
    // current list, model and step.
    auto check = [&](const char* what) {
        std::vector<std::pair<int32_t, int32_t>> got;
        ObjectRecord* last = nullptr;
        for (ObjectRecord* r = list.head; r; r = r->next) {
            got.push_back({r->objectID, r->dofCount});
            last = r;
        }
        EXPECT_EQ(got, model) << what << " at step " << step;
        // The tail isn't reached by the walk over next, so it is compared separately with the last
        // record found.
        EXPECT_EQ(list.tail, last) << what << " at step " << step;
        // Looks up the full set of IDs, also those not inserted yet or already taken, for which
        // the lookup must give null.
        for (int32_t id : ids) {
            auto first = std::find_if(model.begin(), model.end(), [&](auto& m) { return m.first == id; });
            ObjectRecord* found = FindObject(list, id);
            if (first == model.end()) {
                EXPECT_EQ(found, nullptr) << id << " at step " << step;
            } else {
                EXPECT_NE(found, nullptr) << id << " at step " << step;
                // EXPECT_NE lets the test go on after a failure, so the pointer is tested before
                // it is used.
                if (found) {
                    EXPECT_EQ(found->dofCount, first->second) << id << " at step " << step;
                }
            }
        }
    };
    for (int32_t round = 0; round < 3; round++) {
        for (int32_t id : ids) {
            ObjectRecord* r = NewObjectRecord();
            r->objectID = id;
            r->dofCount = step;
            InsertObject(list, r);
            // upper_bound finds the place behind the equal IDs, the same rule that InsertObject
            // must keep.
            auto at = std::upper_bound(model.begin(), model.end(), id, [](int32_t v, auto& m) { return v < m.first; });
            model.insert(at, {id, step});
            step++;
            check("insert");
        }
        // Half of the records go again from the head, runs of equal IDs
        // split on the way.
        for (size_t n = model.size() / 2; n > 0; n--) {
            // The first round takes 7 of 14 records: the smallest ID, two 0s, three 10s and the
            // first 50. The lookup of 50 must then move from insertion 0 to insertion 1. The
            // rounds leave 7, 11 and 13 records, so later inserts meet older ones.
            ObjectRecord* r = TakeFirstObject(list);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->dofCount, model.front().second);
            model.erase(model.begin());
            // Taking a record unlinks it and passes it to the caller, who frees it; the check that
            // follows must not find it through the list or the index.
            FreeObjectRecord(r);
            check("take");
        }
    }
    FreeObjectList(list);
    // Freeing the list must clear the index too, or a later lookup could return a freed record.
    EXPECT_TRUE(list.byId.empty());
    EXPECT_EQ(FindObject(list, 50), nullptr);
}

// A count of zero adds nothing to a record's 96 bytes and leaves the table pointers null.
TEST(ObjectList, EmptySlotAndLevelTablesTakeNoBytes)
{
    TempDir dir;
    ObjectSpec bare{6, "bare"};
    ObjectSpec longest{8, std::string(63, 'd')};
    ASSERT_EQ(RecordBytes(bare).size(), 96u);
    std::string bytes = ListBytes(9, {bare, longest});
    ObjectList list;
    ASSERT_EQ(Load(dir.Write("b.lst", bytes), list).result, kListLoaded);
    EXPECT_EQ(list.head->slotCenters, nullptr);
    EXPECT_EQ(list.head->lodEntries, nullptr);
    EXPECT_EQ(list.head->lodCount, 0);
    // 63 characters and the NUL fill the field.
    EXPECT_EQ(std::string(list.tail->description), std::string(63, 'd'));
    // Byte 167 is the last of the second description: 4 for the idLimit, 96 for the first record,
    // 4 for the second ID and 63 characters.
    EXPECT_EQ(bytes.substr(4 + 96 + 4 + 63, 1), std::string(1, '\0'));
    EXPECT_EQ(Written(dir, 9, list), bytes);
}

// A file that can't be opened has its own result code, prints nothing and keeps the records
// already in the list.
TEST(ObjectList, MissingFileLeavesTheListAlone)
{
    TempDir dir;
    ObjectList list;
    ObjectRecord* kept = NewObjectRecord();
    kept->objectID = 3;
    InsertObject(list, kept);
    Loaded l = Load(dir.File("absent.lst"), list);
    EXPECT_EQ(l.result, kListNotOpened);
    EXPECT_EQ(l.output, "");
    EXPECT_EQ(Ids(list), std::vector<int32_t>{3});
    FreeObjectList(list);
}

// Cuts a good list short or changes one count in it. Loading must then report damage, keep the
// complete records read so far and leave out the one that failed.
TEST(ObjectList, DamagedListsStopWithAMessage)
{
    ObjectSpec two{2, "two"};
    two.slots = {{1, 2, 3}, {4, 5, 6}};
    two.lods = {{10, 0, "a"}, {20, 0, "b"}};
    std::string whole = ListBytes(3, {{1, "one"}, two});
    std::string first = whole.substr(0, 4 + 96);       // idLimit and object 1
    std::string twoHead = whole.substr(0, 4 + 96 + 4);  // ... and object 2's ID
    // The counts of object 2: its description ends at 4 + 96 + 68.
    auto withCount = [&](size_t at, int32_t v) {
        // The change is made in a copy, since whole is needed intact for the other cases and for
        // the last load.
        std::string b = whole;
        b.replace(at, 4, Word(v));
        return b;
    };
    // Object 2 starts at byte 100. Its slot count is at 180, and its level count at 216: 92 bytes
    // into a record without slots, plus 24 for its two centers.
    size_t slotCountAt = 4 + 96 + 80, lodCountAt = 4 + 96 + 92 + 24;
    // A cut among the fixed fields gives the general message, while a cut table or an impossible
    // count names the object and the count. The huge counts must not pass through a wrapped size:
    // 0x40000000 entries of 40 bytes come to 0 in 32 bits.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
        // The number of records that must still be in the list after the failed load.
        size_t kept;
    } cases[] = {
        {"no bytes", "", "ends before its end mark", 0},
        {"half an idLimit", "\x01\x00", "ends before its end mark", 0},
        {"idLimit only", Word(3), "ends before its end mark", 0},
        {"no end mark", first, "ends before its end mark", 1},
        {"half an end mark", first + "\xFF\xFF", "ends before its end mark", 1},
        {"cut in the description", twoHead + "tw", "ends inside an object record", 1},
        {"cut in the counts", whole.substr(0, slotCountAt + 2), "ends inside an object record", 1},
        {"cut in the slot centers", whole.substr(0, slotCountAt + 4 + 8 + 12), "object 2 has 2 slots", 1},
        {"cut before the level count", whole.substr(0, lodCountAt), "ends inside an object record", 1},
        {"cut in a level entry", whole.substr(0, lodCountAt + 4 + 40 + 10), "object 2 has 2 levels of detail", 1},
        {"negative slot count", withCount(slotCountAt, -1), "object 2 has -1 slots", 1},
        {"huge slot count", withCount(slotCountAt, 0x7FFFFFFF), "object 2 has 2147483647 slots", 1},
        {"negative level count", withCount(lodCountAt, -3), "object 2 has -3 levels of detail", 1},
        {"huge level count", withCount(lodCountAt, 0x40000000), "object 2 has 1073741824 levels of detail", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string name = dir.Write("bad.lst", c.bytes);
        ObjectList list;
        Loaded l = Load(name, list);
        EXPECT_EQ(l.result, kListDamaged);
        EXPECT_NE(l.output.find("Object list " + name), std::string::npos) << l.output;
        EXPECT_NE(l.output.find(c.message), std::string::npos) << l.output;
        EXPECT_EQ(Ids(list).size(), c.kept);
        // A damaged load leaves its complete records with the caller, who has to free them.
        FreeObjectList(list);
    }
    // The intact list loads.
    TempDir dir;
    ObjectList list;
    EXPECT_EQ(Load(dir.Write("good.lst", whole), list).result, kListLoaded);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 2}));
    FreeObjectList(list);
}

TEST(ObjectList, FailedWriteIsReported)
{
    HandleFile out;
    // On Linux this device opens normally but refuses written data for lack of space, so the
    // failure appears in the write and not in the open.
    ASSERT_NE(out.OpenWrite("/dev/full", 1), 0);
    ObjectList list;
    InsertObject(list, NewObjectRecord());
    EXPECT_EQ(WriteObjectList(out, 1, list), 1);
    // The list is emptied even when the write fails, so there is nothing left to free or to write
    // again.
    EXPECT_EQ(list.head, nullptr);
}

}  // namespace

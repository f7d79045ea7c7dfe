/*
 * Loads a binary texture list into a process-wide table and answers name lookups from it. A load
 * empties the old table first, gathers the records in a local vector, reduces them to one per
 * index and only then swaps them in, so a load that fails part way leaves the table empty. Lookups
 * see only what the last successful load left.
 */
#include "qim/texture_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

std::vector<TextureEntry> TextureEntryTable;
int32_t TextureSlotCount = 0;

bool ReadTextureListCount(HandleFile& file, int32_t& count)
{
    count = file.ReadInt();
    return !file.ShortRead() && count >= 0;
}

int32_t ReadTextureListRecord(HandleFile& file, TextureListRecord& record)
{
    record.index = file.ReadInt();
    if (file.ShortRead())
        return kTextureListCut;
    if (record.index == -1)
        return kTextureListEnd;
    if (file.Read(record.name, kTextureNameSize) != kTextureNameSize)
        return kTextureListCut;
    return kTextureRecordRead;
}

void WarnTextureOutsideList(const char* listName, const TextureListRecord& record)
{
    // The precision bounds the print, since a name of 32 characters has no NUL.
    std::printf("--- Warning! Texture %.*s has index %d outside the list %s!\n", kTextureNameSize, record.name,
                record.index, listName);
}

void WarnTextureListCut(const char* listName)
{
    std::printf("--- Warning! Texture list %s ends before its -1! The textures read before its end are used.\n",
                listName);
}

void FreeTextureList()
{
    // Swapping with a temporary releases the memory too; clear() would keep the capacity.
    std::vector<TextureEntry>().swap(TextureEntryTable);
    TextureSlotCount = 0;
}

// The records in file order become one entry per slot in slot order; of
// several records for one slot the last one read stays.
static void KeepLastPerSlot(std::vector<TextureEntry>& entries)
{
    // Stability keeps records of equal index in file order, which the loop below relies on.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TextureEntry& a, const TextureEntry& b) { return a.index < b.index; });
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        // Steps back so the later record overwrites the earlier: indexes 5, 2, 5 sort to 2, 5, 5
        // and end as 2, 5 with the second 5's name.
        if (kept > 0 && entries[kept - 1].index == entries[i].index)
            kept--;
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

int32_t LoadTextureList(const char* fileName)
{
    FreeTextureList();
    HandleFile file;
    if (file.OpenRead(fileName) == 0)
        return kTextureListNotOpened;
    int32_t count;
    if (!ReadTextureListCount(file, count)) {
        if (file.ReadFailed())
            return kTextureListNotOpened;
        std::printf("--- Warning! Texture list %s is damaged! None of its textures is used.\n", fileName);
        return kTextureListDamaged;
    }
    // The table grows with the records read, never with the count word.
    std::vector<TextureEntry> entries;
    try {
        ReadTextureRecords(file, fileName, count, [&entries](const TextureListRecord& record) {
            TextureEntry entry;
            entry.index = record.index;
            std::memcpy(entry.name, record.name, kTextureNameSize);
            entries.push_back(entry);
        });
    } catch (const std::bad_alloc&) {
        return kTextureListNoMemory;
    }
    // Records taken before a read failure are dropped here, unlike those of a list that merely
    // ends early.
    if (file.ReadFailed())
        return kTextureListNotOpened;
    KeepLastPerSlot(entries);
    TextureEntryTable.swap(entries);
    TextureSlotCount = count;
    return kTextureListLoaded;
}

int32_t FindTexture(const char* name)
{
    // Entries are in index order, so of two equal names the lower number wins.
    for (const TextureEntry& e : TextureEntryTable)
        if (std::strncmp(e.name, name, kTextureNameSize) == 0)
            return e.index;
    return -1;
}

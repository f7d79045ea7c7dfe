#include "qim/texture_list.h"

#include <cstdlib>
#include <cstring>

#include "common/handle_file.h"

TextureEntry* TextureEntryTable = nullptr;
int32_t TextureEntryCount = 0;

// One past the highest slot in use: a list may state a huge count for a few
// records, and a lookup need not walk the empty tail.
static int32_t TextureEntriesUsed = 0;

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

void FreeTextureList()
{
    std::free(TextureEntryTable);
    TextureEntryTable = nullptr;
    TextureEntryCount = 0;
    TextureEntriesUsed = 0;
}

int32_t LoadTextureList(const char* fileName)
{
    FreeTextureList();
    HandleFile file;
    if (file.OpenRead(fileName) == 0)
        return kTextureListNotOpened;
    int32_t count;
    if (!ReadTextureListCount(file, count))
        return kTextureListDamaged;
    // One byte at least, so that an empty list is still a table.
    auto* table = static_cast<TextureEntry*>(std::calloc(count > 0 ? size_t(count) : 1, sizeof(TextureEntry)));
    if (table == nullptr)
        return kTextureListNoMemory;

    TextureListRecord record;
    int32_t got;
    int32_t used = 0;
    while ((got = ReadTextureListRecord(file, record)) == kTextureRecordRead) {
        // The format allows no index outside the table; such a record names
        // no slot, so it is passed over.
        if (record.index < 0 || record.index >= count)
            continue;
        std::memcpy(table[record.index].name, record.name, kTextureNameSize);
        table[record.index].inUse = 1;
        if (record.index >= used)
            used = record.index + 1;
    }
    if (got == kTextureListCut) {
        // A list without its end mark may have lost records; none of it is
        // trusted.
        std::free(table);
        return kTextureListDamaged;
    }
    TextureEntryTable = table;
    TextureEntryCount = count;
    TextureEntriesUsed = used;
    return kTextureListLoaded;
}

int32_t FindTexture(const char* name)
{
    for (int32_t i = 0; i < TextureEntriesUsed; i++) {
        const TextureEntry& e = TextureEntryTable[i];
        if (e.inUse && std::strncmp(e.name, name, kTextureNameSize) == 0)
            return i;
    }
    return -1;
}

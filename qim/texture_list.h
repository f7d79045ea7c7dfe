// The texture list (texture.lst): the binary file in which the texture
// registrar outside this tool chain gives every texture its number.
//
//   int32 count N, then records of { int32 index; char name[32] } in any
//   index order, ended by an index word of -1 (no name after it).
//
// The converter loads it into the process-wide TextureEntryTable and looks
// names up there; the palette registrar walks the records in file order.
// Both read the records with ReadTextureRecords, so they keep the same
// records of a damaged list and say the same about it.
#pragma once
#include <cstdint>
#include <vector>

#include "common/handle_file.h"

constexpr int32_t kTextureNameSize = 32;

// One record of the file, as stored.
struct TextureListRecord {
    int32_t index;
    char name[kTextureNameSize];   // NUL-padded; 32 characters fill it without a NUL
};

// One texture slot in use: the record that filled it.
struct TextureEntry {
    int32_t index;                 // the texture number, 0 to N - 1
    char name[kTextureNameSize];
};

// The slots in use, in texture number order, one entry per number: the
// count word of a list may claim far more slots than the file names, so
// only the slots that records fill take memory. Empty until a list is
// loaded and after a failed load; TextureSlotCount is then 0.
extern std::vector<TextureEntry> TextureEntryTable;
extern int32_t TextureSlotCount;   // N of the list loaded

// Reads the count word. False when the file ends before it or the count is
// negative: such a list cannot be used.
bool ReadTextureListCount(HandleFile& file, int32_t& count);

// Results of ReadTextureListRecord.
enum TextureListRead : int32_t {
    kTextureRecordRead = 1,    // record holds the next record
    kTextureListEnd = 0,       // the index word -1 was read
    kTextureListCut = -1,      // the file ends before its -1 (or inside a record)
};

// Reads the next record: its index word and, unless it is -1, its 32 name bytes.
int32_t ReadTextureListRecord(HandleFile& file, TextureListRecord& record);

// The warnings of a damaged list, each naming the list (listName):
// "--- Warning! Texture %s has index %d outside the list %s!" for a record
// whose index lies outside 0 to N - 1, and "--- Warning! Texture list %s
// ends before its -1! The textures read before its end are used." for a
// list that ends before its end mark.
void WarnTextureOutsideList(const char* listName, const TextureListRecord& record);
void WarnTextureListCut(const char* listName);

// Reads the records that follow the count word, in file order, up to the
// index -1, and gives each record whose index lies in 0 to count - 1 to
// take (a callable taking const TextureListRecord&). A record outside that
// range names no slot: it is passed over with its warning. A list that ends
// before its -1 may have lost records after the last one read whole; those
// read are kept, with the warning. False when the list was cut.
template <class Take>
bool ReadTextureRecords(HandleFile& file, const char* listName, int32_t count, Take take)
{
    TextureListRecord record;
    int32_t got;
    while ((got = ReadTextureListRecord(file, record)) == kTextureRecordRead) {
        if (record.index < 0 || record.index >= count)
            WarnTextureOutsideList(listName, record);
        else
            take(record);
    }
    // A list that could not be read is one that does not open: the caller
    // says so, not this warning.
    if (got == kTextureListCut && !file.ReadFailed())
        WarnTextureListCut(listName);
    return got != kTextureListCut;
}

// Results of LoadTextureList.
enum TextureListLoad : int32_t {
    kTextureListLoaded = 0,    // also a list cut before its -1: its records read whole are kept
    kTextureListNotOpened = 1,
    kTextureListNoMemory = 2,
    kTextureListDamaged = 3,   // the count word is cut short or negative
};

// Fills TextureEntryTable from the list file by ReadTextureRecords; a later
// record for the same index replaces the earlier one. A list whose count
// cannot be used leaves the table empty, after "--- Warning! Texture list %s
// is damaged! None of its textures is used."; a list that does not open
// leaves it empty without a word, as does one that could not be read.
int32_t LoadTextureList(const char* fileName);

// Empties TextureEntryTable.
void FreeTextureList();

// The texture number of the first in-use slot whose name equals name (compared
// case-sensitively, up to the NUL and at most 32 characters), or -1.
int32_t FindTexture(const char* name);

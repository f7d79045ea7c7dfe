// The texture list (texture.lst): the binary file in which the texture
// registrar outside this tool chain gives every texture its number.
//
//   int32 count N, then records of { int32 index; char name[32] } in any
//   index order, ended by an index word of -1 (no name after it).
//
// The converter loads it into the process-wide TextureEntryTable and looks
// names up there; the palette registrar walks the records in file order with
// the same record reader.
#pragma once
#include <cstdint>

class HandleFile;

constexpr int32_t kTextureNameSize = 32;

// One record of the file, as stored.
struct TextureListRecord {
    int32_t index;
    char name[kTextureNameSize];   // NUL-padded; 32 characters fill it without a NUL
};

// One texture slot in memory.
struct TextureEntry {
    char name[kTextureNameSize];
    int32_t inUse;                 // 1 when a record filled the slot
};

// Indexed by texture number; empty (null, 0) until a list is loaded and after
// a failed load.
extern TextureEntry* TextureEntryTable;
extern int32_t TextureEntryCount;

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

// Results of LoadTextureList.
enum TextureListLoad : int32_t {
    kTextureListLoaded = 0,
    kTextureListNotOpened = 1,
    kTextureListNoMemory = 2,
    kTextureListDamaged = 3,   // count or records cut short, or a negative count
};

// Fills TextureEntryTable from the list file. A record whose index lies
// outside 0 to N - 1 is skipped; a later record for the same index replaces
// the earlier one. On any failure the table is left empty. Prints nothing.
int32_t LoadTextureList(const char* fileName);

// Empties TextureEntryTable.
void FreeTextureList();

// The texture number of the first in-use slot whose name equals name (compared
// case-sensitively, up to the NUL and at most 32 characters), or -1.
int32_t FindTexture(const char* name);

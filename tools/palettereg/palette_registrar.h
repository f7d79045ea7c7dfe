// SwatchLedger: numbers the palettes of the textures of a texture list in the
// palette list (PALETTE.LST):
//
//   int32 N, N x int32 palette number of texture 0 .. N-1,
//   int32 P, P x 256 entries of red, green, blue, alpha (255).
//
// Equal palettes share one number; palettes are only ever appended, so a
// number once given names the same palette on every later run.
#pragma once
#include <cstdint>

constexpr int32_t kPaletteEntries = 256;
constexpr int32_t kPaletteRecordBytes = 4 * kPaletteEntries;

// One stored palette. Entry i is red | green << 8 | blue << 16 | alpha << 24,
// so written little-endian it gives the file's bytes in their order.
struct Palette {
    uint32_t entries[kPaletteEntries];
};

struct PaletteNode {
    Palette* palette;
    PaletteNode* next;
};

// The palette list in number order, and its count P.
extern PaletteNode* PaletteListHead;
extern PaletteNode* PaletteListTail;
extern int32_t PaletteCount;

// The palette number of each texture of the list; null with -s.
extern int32_t* PaletteHandle;
extern int32_t PaletteHandleCount;

int PaletteRegistrarMain(int argc, char** argv);

// Registers the palette of one image and, with a PaletteHandle table, stores
// its number at textureIndex.
void RegisterPalette(const char* path, int32_t textureIndex);

// The number of the first stored palette equal to p in all 256 entries, or -1.
int32_t FindPalette(const Palette* p);

// 1 when the first n words are equal (also when n < 1), else 0.
int32_t ComparePalettes(const uint32_t* a, const uint32_t* b, int32_t n);

// Appends node at the tail; PaletteCount grows by one. The node's palette
// must be filled in and stay as it is while listed: it is indexed by its
// entries.
void AppendPaletteNode(PaletteNode* node);

// Frees every node and its palette; the list and its index are empty
// afterwards.
void FreePaletteList();

// The ImageType of a path: the first three characters after its real dot (by
// the file name stem rule), without regard to case.
int32_t ImageTypeOf(const char* path);

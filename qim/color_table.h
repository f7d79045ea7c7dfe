// The color table through which the converter turns packed colors into their
// numbers in the color list, and the small cache in front of it.
//
// The converter's driver loads the color list into a ColorTable: one
// ColorEntry per color, sorted ascending by color compared as unsigned 32-bit
// numbers. QimObject::LookupColor answers from the cache when it can and
// searches the table otherwise; the table itself never changes.
#pragma once
#include <cstdint>

struct ColorEntry {
    int32_t index;    // the color's 0-based position in the color list file
    uint32_t color;   // the packed color
};

// A ColorTable is an array of ColorEntry sorted by unsigned color.
using ColorTable = ColorEntry*;

constexpr int32_t kColorCacheSize = 16;

// The last 16 colors found, replaced round robin: the oldest goes first, and
// a hit does not change the order of replacement. Only colors that the table
// holds enter it. Slots at and after fill hold nothing while wrapped is 0.
struct ColorCache {
    uint32_t colors[kColorCacheSize];
    int32_t indices[kColorCacheSize];
    int32_t fill;      // the slot that the next color found takes
    int32_t wrapped;   // 1 once every slot has been filled

    // The index cached for color, or -1.
    int32_t Find(uint32_t color) const;
    void Add(uint32_t color, int32_t index);
};

// The binary search of a sorted table: the color list index of color, or -1.
int32_t SearchColorTable(const ColorEntry* table, int32_t count, uint32_t color);

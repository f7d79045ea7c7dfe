#include "qim/color_table.h"

#include <cstdio>

#include "qim/qim_object.h"

int32_t ColorCache::Find(uint32_t color) const
{
    int32_t held = wrapped ? kColorCacheSize : fill;
    for (int32_t slot = 0; slot < held; slot++)
        if (colors[slot] == color)
            return indices[slot];
    return -1;
}

void ColorCache::Add(uint32_t color, int32_t index)
{
    colors[fill] = color;
    indices[fill] = index;
    if (++fill == kColorCacheSize) {
        fill = 0;
        wrapped = 1;
    }
}

// A probe greater than the color moves hi to mid rather than below it, so
// the search ends without a result when lo reaches such a probe.
int32_t SearchColorTable(const ColorEntry* table, int32_t count, uint32_t color)
{
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        uint32_t probe = table[mid].color;
        if (probe == color)
            return table[mid].index;
        if (probe < color) {
            lo = mid + 1;
        } else {
            if (lo == mid)
                return -1;
            hi = mid;
        }
    }
    return -1;
}

int32_t QimObject::LookupColor(uint32_t color)
{
    int32_t index = colorCache.Find(color);
    if (index >= 0)
        return index;
    index = SearchColorTable(colorTable, colorCount, color);
    if (index < 0) {
        std::printf("Warning!! Can not find color 0x%x in color table\n", color);
        return 0;
    }
    colorCache.Add(color, index);
    return index;
}

/*
 * Allocates polygons as single zero-filled blocks, with the n + 1 references behind the fixed
 * fields, and frees them.
 */
#include "qim/bead.h"

#include <cstdlib>

Polygon* AllocatePolygon(int32_t n)
{
    if (n < 0 || n > MaxPolygonCorners)
        return nullptr;
    size_t size = offsetof(Polygon, vertices) + (size_t(n) + 1) * sizeof(int32_t);
    return static_cast<Polygon*>(std::calloc(1, size));
}

void FreePolygon(Polygon* polygon) { std::free(polygon); }

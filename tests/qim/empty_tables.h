// Polygon beads for the tests of the process-wide geometry tables, and the
// freeing of what a test or a fuzz run left in them.
#pragma once
#include <cstddef>
#include <vector>

#include "qim/bead.h"
#include "qim/geometry_tables.h"

// A polygon bead over the given vertex indices, closing reference set; not
// entered in the polygon table.
inline Bead* NewPolygonBead(GeometryTables& tables, const std::vector<int32_t>& corners)
{
    int32_t n = int32_t(corners.size());
    Bead* bead = tables.NewBead();
    Polygon* polygon = tables.NewPolygon(n);
    polygon->cornerCount = n;
    for (int32_t k = 0; k < n; k++)
        polygon->vertices[k] = corners[std::size_t(k)];
    if (n > 2)
        polygon->vertices[n] = corners[0];
    bead->type = BeadPolygon;
    bead->data.polygon = polygon;
    return bead;
}

// Frees whatever a test left in the process-wide geometry tables: every
// vertex and coord entry and every polygon bead still in use (a bead entered
// twice is freed once), then resets the counters.
inline void EmptyGeometryTables(GeometryTables& tables)
{
    for (int32_t i = 0; i <= tables.lastVertexIndex; i++) {
        delete VertexTable[i];
        delete CoordTable[i];
        VertexTable[i] = nullptr;
        CoordTable[i] = nullptr;
    }
    for (int32_t i = 0; i < tables.polygonCount; i++) {
        if (PolygonTable[i].inUse && PolygonTable[i].bead != nullptr) {
            Bead* bead = PolygonTable[i].bead;
            FreePolygon(bead->data.polygon);
            for (int32_t j = i; j < tables.polygonCount; j++)
                if (PolygonTable[j].bead == bead)
                    PolygonTable[j].inUse = 0;
            delete bead;
        }
        PolygonTable[i] = {nullptr, 0};
    }
    tables.ResetTables();
}

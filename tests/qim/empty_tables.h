// Frees what a test or a fuzz run left in the process-wide geometry tables.
#pragma once
#include "qim/bead.h"
#include "qim/geometry_tables.h"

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

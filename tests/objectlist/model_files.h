// Model files for the registrar tests: OpenFlight models with their
// level-of-detail records and external references, and the QIV files of the
// levels.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "flt/flt_builder.h"
#include "qiv/qiv_file.h"
#include "qiv/qiv_objects.h"

// OpenFlight records of a model's levels, by the old layouts.
struct LodModel {
    FltBuilder b;
    LodModel() { b.Record(1, 260).Text(4, "db").U32(12, 1500); }
    LodModel& Lod(double switchIn)
    {
        b.Record(73, 72).Text(4, "l1").F64(16, switchIn).F64(24, 0);
        return *this;
    }
    LodModel& Ref(const std::string& path)
    {
        b.Record(63, 212).Text(4, path);
        return *this;
    }
    LodModel& Group()
    {
        b.Record(2, 32).Text(4, "g1");
        return *this;
    }
    LodModel& Push()
    {
        b.Record(10, 4);
        return *this;
    }
    LodModel& Pop()
    {
        b.Record(11, 4);
        return *this;
    }
};

// What one level's QIV file holds for the object list.
struct LevelSpec {
    float radius = 1.0f;
    int32_t dofCount = 0, switchCount = 0, animVarCount = 0, dynVertexCount = 0;
    std::vector<std::array<float, 3>> slots = {};
};

// Writes a QIV file of one triangle with the level's counts and tables.
inline bool WriteLevelQiv(const std::string& file, const LevelSpec& l)
{
    ObjectData* h = NewHeader();
    h->radius = l.radius;
    SetVertices(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    h->beadRoot = MakeBead(BeadGroup, PolygonBead({0, 1, 2}));
    h->switchCount = l.switchCount;
    if (l.switchCount > 0)
        h->switchList = NewTable<uint32_t>(l.switchCount);
    h->slotCount = int32_t(l.slots.size());
    if (h->slotCount > 0) {
        h->slotTable = NewTable<ObjectSlot>(h->slotCount);
        for (int32_t i = 0; i < h->slotCount; i++)
            for (int k = 0; k < 3; k++)
                h->slotTable[i].position[k] = l.slots[size_t(i)][size_t(k)];
    }
    h->dynamicVertexCount = l.dynVertexCount;
    if (l.dynVertexCount > 0) {
        h->dynamicVertexTable = NewTable<DynamicVertex>(l.dynVertexCount);
        for (int32_t i = 0; i < l.dynVertexCount; i++)
            h->dynamicVertexTable[i] = {-1, 0, 0, 0};
    }
    h->dofCount = l.dofCount;
    if (l.dofCount > 0) {
        h->dofBlock = MakeDofBlock(l.dofCount);
        DofRecord* records = DofBlockRecords(h->dofBlock, l.dofCount);
        for (int32_t i = 0; i <= l.dofCount; i++) {
            h->dofBlock[i].record = &records[i];
            records[i].index = i;
        }
    }
    std::vector<VariableSlot> variables(size_t(l.animVarCount), VariableSlot{0, 0});
    h->scriptBlock = MakeScriptBlock(l.dofCount, std::vector<uint32_t>(size_t(l.switchCount), 0), h->slotCount,
                                     l.dynVertexCount, variables, {}, 0);
    QivFile qiv;
    int32_t result = qiv.SaveQiv(file.c_str(), h);
    delete h;
    return result == 0;
}

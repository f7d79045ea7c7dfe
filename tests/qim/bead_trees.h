// Bead trees built in memory for the tests of the steps after the read, and
// a one-line text of a tree with every bead's name and type.
//
//   BeadTrees t;
//   Bead* root = t.List({t.Bead("A", BeadGroup, t.List({t.Polygon("P", {0, 1, 2})})),
//                        t.Bead("B", BeadBsp)});
//   EXPECT_EQ(t.Text(root), "A:1[P:4] B:3");
//
// Polygons are entered in the polygon table over vertices the test added.
// Whatever tree is left in root is freed with the fixture, and the polygon
// table is emptied.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/geometry_tables.h"
#include "empty_tables.h"

class BeadTrees {
public:
    explicit BeadTrees(GeometryTables& tablesToUse) : tables(tablesToUse)
    {
        tables.ResetTables();
        ClearBeadReaderState();
    }
    ~BeadTrees() { Reset(); }

    // Frees the tree in root, the reader's records and the tables' vertices,
    // for the next case.
    void Reset()
    {
        FreeBeadTree(root);
        root = nullptr;
        FreeBeadReaderRecords();
        for (int32_t i = 0; i < tables.polygonCount; i++)
            PolygonTable[i] = {nullptr, 0};
        EmptyGeometryTables(tables);
    }
    BeadTrees(const BeadTrees&) = delete;
    BeadTrees& operator=(const BeadTrees&) = delete;

    int32_t Vertex(float x, float y, float z, uint32_t flags = 0)
    {
        ::Vertex v{};
        v.flags = flags;
        float xyz[3] = {x, y, z};
        return tables.AddVertex(v, xyz, flags, nullptr);
    }

    ::Bead* Bead(const std::string& name, uint32_t type, ::Bead* child = nullptr)
    {
        ::Bead* b = NewRecord<::Bead>();
        b->type = type;
        b->child = child;
        names[b] = name;
        return b;
    }
    ::Bead* Indexed(const std::string& name, uint32_t type, int32_t index, ::Bead* child = nullptr)
    {
        ::Bead* b = Bead(name, type, child);
        b->data.index = index;
        return b;
    }

    // A polygon bead over the given vertices, its closing reference and its
    // plane set, entered in the polygon table.
    ::Bead* Polygon(const std::string& name, const std::vector<int32_t>& corners, ::Bead* child = nullptr)
    {
        const int32_t n = int32_t(corners.size());
        ::Polygon* p = AllocatePolygon(n);
        p->cornerCount = n;
        for (int32_t k = 0; k < n; k++)
            p->vertices[k] = corners[size_t(k)];
        if (n > 2) {
            p->vertices[n] = corners[0];
            tables.ComputePlane(p);
        }
        p->texture = -1;
        ::Bead* b = Bead(name, BeadPolygon, child);
        b->data.polygon = p;
        tables.AddPolygon(b);
        return b;
    }

    ::Bead* Bsp(const std::string& name, ::Bead* child = nullptr)
    {
        ::Bead* b = Bead(name, BeadBsp, child);
        b->data.plane = NewRecord<BspPlane>();
        return b;
    }

    // The beads linked by next; the first of them.
    static ::Bead* List(const std::vector<::Bead*>& beads)
    {
        for (size_t i = 0; i + 1 < beads.size(); i++)
            beads[i]->next = beads[i + 1];
        return beads.empty() ? nullptr : beads[0];
    }

    // name:type for each bead, its child list in brackets, siblings apart by
    // blanks.
    std::string Text(const ::Bead* bead) const
    {
        std::string text;
        for (; bead != nullptr; bead = bead->next) {
            if (!text.empty())
                text += " ";
            auto found = names.find(bead);
            text += (found != names.end() ? found->second : "?") + ":" + std::to_string(bead->type);
            if (bead->child != nullptr) {
                text += '[';
                text += Text(bead->child);
                text += ']';
            }
        }
        return text;
    }

    GeometryTables& tables;
    ::Bead* root = nullptr;
    std::map<const ::Bead*, std::string> names;
};

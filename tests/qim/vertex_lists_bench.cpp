// How fast the final vertex and coord lists are built for the largest object
// the converter takes: 5000 vertices, each with its own coord, under quads
// that share their corner positions the way a mesh does (about four vertices
// per position), all positions distinct, or all equal. The plain comparison
// of every pair of coords is timed beside it for scale.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "qim/bead.h"
#include "qim/geometry_tables.h"
#include "qim/object_data.h"
#include "empty_tables.h"

namespace {

enum class Layout { Mesh, Distinct, Equal };

// 5000 vertices and 1250 quads over them, every vertex used once.
void FillTables(GeometryTables& tables, Layout layout)
{
    tables.ResetTables();
    for (int32_t i = 0; i < MaxVertexCount; i++) {
        float xyz[3] = {0, 0, 0};
        if (layout == Layout::Distinct) {
            xyz[0] = float(i);
            xyz[1] = float(i % 7);
        } else if (layout == Layout::Mesh) {
            int32_t position = (i * 7919) % 1250;   // scattered, four vertices each
            xyz[0] = float(position % 50);
            xyz[1] = float(position / 50);
        }
        Vertex v{};
        tables.AddVertex(v, xyz, 0, nullptr);
    }
    for (int32_t q = 0; q < MaxVertexCount / 4; q++) {
        Bead* bead = tables.NewBead();
        Polygon* polygon = tables.NewPolygon(4);
        polygon->cornerCount = 4;
        for (int32_t k = 0; k < 4; k++)
            polygon->vertices[k] = 4 * q + k;
        polygon->vertices[4] = 4 * q;
        bead->type = BeadPolygon;
        bead->data.polygon = polygon;
        tables.AddPolygon(bead);
    }
}

void BuildLists(benchmark::State& state, Layout layout)
{
    GeometryTables tables;
    for (auto _ : state) {
        state.PauseTiming();
        FillTables(tables, layout);
        ObjectData header{};
        state.ResumeTiming();
        if (tables.BuildVertexLists(&header, 0, nullptr) != 0)
            state.SkipWithError("lists not built");
        state.PauseTiming();
        benchmark::DoNotOptimize(header.coordCount);
        std::free(header.vertexList);
        std::free(header.coordList);
        EmptyGeometryTables(tables);
        state.ResumeTiming();
    }
}

// The pairwise merge alone, on the same coords.
void PairwiseMerge(benchmark::State& state, Layout layout)
{
    GeometryTables tables;
    FillTables(tables, layout);
    std::vector<Coord> coords;
    for (int32_t i = 0; i <= tables.lastVertexIndex; i++)
        coords.push_back(CoordTable[i]->coord);
    EmptyGeometryTables(tables);
    for (auto _ : state) {
        std::vector<int32_t> index(coords.size());
        std::vector<char> live(coords.size(), 1);
        for (size_t i = 0; i < coords.size(); i++)
            index[i] = int32_t(i);
        for (size_t i = 0; i + 1 < coords.size(); i++) {
            if (!live[i])
                continue;
            for (size_t j = i + 1; j < coords.size(); j++)
                if (live[j] && coords[i].x == coords[j].x && coords[i].y == coords[j].y && coords[i].z == coords[j].z) {
                    live[j] = 0;
                    index[j] = index[i];
                }
        }
        benchmark::DoNotOptimize(index.data());
    }
}

BENCHMARK_CAPTURE(BuildLists, mesh_5000, Layout::Mesh)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BuildLists, distinct_5000, Layout::Distinct)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BuildLists, equal_5000, Layout::Equal)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PairwiseMerge, mesh_5000, Layout::Mesh)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PairwiseMerge, distinct_5000, Layout::Distinct)->Unit(benchmark::kMicrosecond);

} // namespace

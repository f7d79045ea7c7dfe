// Writes a large OpenFlight model for the extractor benchmark, and a name
// list for it: make_poly_model MODEL NAMES POLYGONS
//
// POLYGONS triangles named p000000, p000001, ... in groups of 1000, over a
// palette of 60000 vertices (200000 polygons make a model of 20 MB). The name list holds one name for every 20
// polygons (p0000 chooses p000000 to p000019), in a scrambled order, so that
// it chooses every polygon and a walk of the list meets a polygon's name
// anywhere in it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "polyextract/flt_model.h"

constexpr int kVertices = 60000;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::printf("Usage: make_poly_model model names polygons\n");
        return 1;
    }
    long polygons = std::atol(argv[3]);
    if (polygons < 1 || polygons > 1000000) {
        std::printf("polygons: 1 to 1000000\n");
        return 1;
    }
    FltModel m;
    m.Header().ColorTable().Palette();
    std::vector<int32_t> vertices;
    for (int i = 0; i < kVertices; i++)
        vertices.push_back(m.Vertex(i % 17, i % 29, i % 31));
    m.Push();
    char name[16];
    for (long p = 0; p < polygons; p++) {
        if (p % 1000 == 0) {
            std::snprintf(name, sizeof name, "g%ld", p / 1000);
            m.Group(name).Push();
        }
        std::snprintf(name, sizeof name, "p%06ld", p);
        size_t v = size_t(p * 7 % (kVertices - 2));
        m.Face(name, {vertices[v], vertices[v + 1], vertices[v + 2]});
        if (p % 1000 == 999 || p == polygons - 1)
            m.Pop();
    }
    m.Pop();
    std::ofstream(argv[1], std::ios::binary) << m.bytes();

    long names = (polygons + 19) / 20;
    std::ofstream list(argv[2], std::ios::binary);
    // Stepping by a number prime to the count visits every name once.
    long step = 7919;
    while (std::gcd(names, step) != 1)
        step++;
    for (long k = 0, n = 0; k < names; k++, n = (n + step) % names) {
        std::snprintf(name, sizeof name, "p%04ld", n);
        list << name << (k % 8 == 7 ? "\n" : " ");
    }
    list << "\n";
    return 0;
}

/*
 * Fills three process-wide arrays with vertices, coords and polygon beads, and computes polygon
 * planes from them. AddVertex stores a vertex and its coord at one shared index, and a polygon's
 * references are such indices, which GetVertexCoord resolves for ComputePlane. The counters bound
 * every lookup, so ResetTables must run before a new read.
 */
#include "qim/geometry_tables.h"

#include <cmath>

#include "qim/print_message.h"

VertexEntry* VertexTable[MaxVertexCount];
CoordEntry* CoordTable[MaxVertexCount];
PolygonEntry PolygonTable[MaxPolygonCount];

GeometryTables::~GeometryTables() = default;

void GeometryTables::ResetTables()
{
    // Old pointers stay in the arrays, but GetVertex and CoordAt refuse any index above
    // lastVertexIndex, so they are out of reach.
    lastVertexIndex = -1;
    polygonCount = 0;
    polygonsLeftOut = 0;
}

void GeometryTables::Finish() {}

Bead* GeometryTables::NewBead()
{
    Bead* bead = NewRecord<Bead>();
    if (bead == nullptr)
        PrintMessage("Can not allocate bead memory\n");
    return bead;
}

Polygon* GeometryTables::NewPolygon(int32_t n)
{
    Polygon* polygon = AllocatePolygon(n);
    if (polygon == nullptr)
        PrintMessage("Can not allocate memory for Polygon\n");
    return polygon;
}

void GeometryTables::AddPolygon(Bead* bead)
{
    if (polygonCount >= MaxPolygonCount) {
        PrintMessage("Total polygons exceed the maximum allowed\n");
        polygonsLeftOut++;
        return;
    }
    PolygonTable[polygonCount] = {bead, 1};
    polygonCount++;
}

int32_t GeometryTables::AddVertex(const Vertex& vertex, const float xyz[3], uint32_t coordFlags, DofRecord* dof)
{
    if (lastVertexIndex >= MaxVertexCount - 1) {
        PrintMessage("Total vertices exceed the maximum allowed\n");
        return -1;
    }
    VertexEntry* vertexEntry = NewRecord<VertexEntry>();
    if (vertexEntry == nullptr) {
        PrintMessage("Can not allocate vertex memory\n");
        return -1;
    }
    CoordEntry* coordEntry = NewRecord<CoordEntry>();
    if (coordEntry == nullptr) {
        delete vertexEntry;
        PrintMessage("Can not allocate coord memory\n");
        return -1;
    }
    // The index advances only once both records exist, so a failed allocation leaves no
    // half-filled entry.
    int32_t i = ++lastVertexIndex;
    coordEntry->coord = {xyz[0], xyz[1], xyz[2], coordFlags, dof};
    vertexEntry->vertex = vertex;
    vertexEntry->vertex.coordIndex = i;
    VertexTable[i] = vertexEntry;
    CoordTable[i] = coordEntry;
    return i;
}

VertexEntry* GeometryTables::GetVertex(int32_t i)
{
    return i >= 0 && i <= lastVertexIndex ? VertexTable[i] : nullptr;
}

CoordEntry* GeometryTables::CoordAt(int32_t i)
{
    return i >= 0 && i <= lastVertexIndex ? CoordTable[i] : nullptr;
}

CoordEntry* GeometryTables::GetVertexCoord(int32_t i)
{
    VertexEntry* entry = GetVertex(i);
    return entry == nullptr ? nullptr : CoordAt(entry->vertex.coordIndex);
}

void GeometryTables::SetCoordDof(DofRecord* record)
{
    // Replaces the dof given to AddVertex; coords added after this call keep their own.
    for (int32_t i = 0; i <= lastVertexIndex; i++)
        if (CoordTable[i] != nullptr)
            CoordTable[i]->coord.dof = record;
}

void GeometryTables::RemovePolygon(Bead* bead)
{
    for (int32_t i = 0; i < polygonCount; i++) {
        if (PolygonTable[i].bead == bead) {
            PolygonTable[i].inUse = 0;
            // The polygon goes first, because its pointer is read from the bead.
            FreePolygon(bead->data.polygon);
            delete bead;
            return;
        }
    }
}

void GeometryTables::ComputePlane(Polygon* polygon)
{
    // Zeroed up front so that each early return leaves the zero plane.
    for (float& word : polygon->plane)
        word = 0.0f;
    int32_t n = polygon->cornerCount;
    if (n < 3)
        return;
    // Checks the closing reference n too, since the sum below reads k + 1; the later loops then
    // need no null tests.
    for (int32_t k = 0; k <= n; k++)
        if (GetVertexCoord(polygon->vertices[k]) == nullptr)
            return;

    double nx = 0, ny = 0, nz = 0;
    for (int32_t k = 0; k < n; k++) {
        const Coord& p = GetVertexCoord(polygon->vertices[k])->coord;
        const Coord& q = GetVertexCoord(polygon->vertices[k + 1])->coord;
        nx += (double(p.y) - q.y) * (double(p.z) + q.z);
        ny += (double(p.z) - q.z) * (double(p.x) + q.x);
        nz += (double(p.x) - q.x) * (double(p.y) + q.y);
    }
    // Written as a negated test so that a NaN length also returns here.
    double length2 = nx * nx + ny * ny + nz * nz;
    // No normal, no plane: the corners lie on one line or on one point.
    if (!(length2 > 0.0))
        return;
    double r = 1.0 / std::sqrt(length2);
    double s = 0;
    for (int32_t k = 0; k < n; k++) {
        const Coord& p = GetVertexCoord(polygon->vertices[k])->coord;
        s += nx * p.x + ny * p.y + nz * p.z;
    }
    polygon->plane[0] = float(nx * r);
    polygon->plane[1] = float(ny * r);
    polygon->plane[2] = float(nz * r);
    // Averages the distance over the corners, which evens out a polygon that is not quite flat. A
    // unit square at z = 2, counterclockwise from above, sums to the normal 0, 0, 2, so r = 0.5, s
    // = 16 and the plane is 0, 0, 1, -2.
    polygon->plane[3] = float(-s * r / n);
}

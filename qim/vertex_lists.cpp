// The final vertex and coord lists: the last stage of a read turns the
// geometry tables into the two arrays that the QIV file carries, keeps only
// what a polygon in use refers to, shares coords at exactly the same
// position where that is allowed, renumbers every polygon's references and
// the dynamic vertex records, and empties the tables.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qim/geometry_tables.h"
#include "qim/object_data.h"
#include "qim/print_message.h"
#include "qim/side_files.h"

namespace {

// The consumer steps through its per-corner records with the reference
// itself, so a corner reference is the vertex-list index times the size of
// that record. The closing reference stays a plain index.
constexpr int32_t kCornerReferenceStride = 68;

// The polygons of the polygon table entries in use, each once: a polygon
// renumbered twice would have its references scrambled.
std::vector<Polygon*> PolygonsInUse(int32_t polygonCount)
{
    std::vector<Polygon*> polygons;
    std::unordered_set<Polygon*> seen;
    for (int32_t i = 0; i < polygonCount; i++) {
        const PolygonEntry& entry = PolygonTable[i];
        if (!entry.inUse || entry.bead == nullptr || entry.bead->data.polygon == nullptr)
            continue;
        Polygon* polygon = entry.bead->data.polygon;
        if (seen.insert(polygon).second)
            polygons.push_back(polygon);
    }
    return polygons;
}

// A position as the exact-equality merge sees it: 0 and -0 are the same
// position. A coord with a NaN component equals no coord, itself included,
// so it has no key.
struct PositionKey {
    uint32_t bits[3];
    bool operator==(const PositionKey& other) const
    {
        return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
    }
};

struct PositionHash {
    size_t operator()(const PositionKey& key) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (uint32_t word : key.bits)
            h = (h ^ word) * 0xff51afd7ed558ccdull;
        return size_t(h ^ (h >> 32));
    }
};

bool KeyOf(const Coord& coord, PositionKey& key)
{
    const float xyz[3] = {coord.x, coord.y, coord.z};
    for (int axis = 0; axis < 3; axis++) {
        float value = xyz[axis];
        if (value != value)
            return false;
        if (value == 0.0f)
            value = 0.0f;
        std::memcpy(&key.bits[axis], &value, sizeof value);
    }
    return true;
}

// Every used coord that may be shared and stands at the position of a lower
// used one is merged into it. One pass with a table of the positions seen
// gives the groups that comparing every pair would: each group ends in the
// coord with the lowest index.
void MergeEqualCoords(int32_t lastIndex)
{
    std::unordered_map<PositionKey, int32_t, PositionHash> first;
    first.reserve(size_t(lastIndex + 1));
    for (int32_t i = 0; i <= lastIndex; i++) {
        CoordEntry* coord = CoordTable[i];
        PositionKey key;
        if (!(coord->used & 1) || (coord->coord.flags & CoordNeverMerged) || !KeyOf(coord->coord, key))
            continue;
        auto found = first.emplace(key, i);
        if (!found.second) {
            coord->used &= ~1;
            coord->index = CoordTable[found.first->second]->index;
        }
    }
}

// Every corner must name a vertex the tables hold (the bead reader refuses
// others); a table that breaks this cannot be turned into lists.
bool CornersHeld(const std::vector<Polygon*>& polygons, int32_t lastIndex)
{
    for (const Polygon* polygon : polygons)
        for (int32_t k = 0; k < polygon->cornerCount; k++) {
            int32_t v = polygon->vertices[k];
            if (v < 0 || v > lastIndex || VertexTable[v] == nullptr)
                return false;
            int32_t c = VertexTable[v]->vertex.coordIndex;
            if (c < 0 || c > lastIndex || CoordTable[c] == nullptr)
                return false;
        }
    return true;
}

} // namespace

int32_t GeometryTables::BuildVertexLists(ObjectData* header, int32_t dynamicCount, DynamicVertexRecord* records)
{
    const int32_t last = lastVertexIndex;
    const std::vector<Polygon*> polygons = PolygonsInUse(polygonCount);
    if (!CornersHeld(polygons, last)) {
        PrintMessage("A polygon names a vertex that does not exist\n");
        return 1;
    }

    // Mark what the corners of the polygons in use refer to.
    for (Polygon* polygon : polygons)
        for (int32_t k = 0; k < polygon->cornerCount; k++) {
            VertexEntry* vertex = VertexTable[polygon->vertices[k]];
            vertex->used |= 1;
            CoordTable[vertex->vertex.coordIndex]->used |= 1;
        }

    int32_t vertexCount = 0;
    for (int32_t i = 0; i <= last; i++) {
        VertexTable[i]->listIndex = i;
        if (VertexTable[i]->used & 1)
            vertexCount++;
    }
    // At least one record's room, so that an empty list is still a list.
    auto* vertexList = static_cast<Vertex*>(std::calloc(size_t(vertexCount > 0 ? vertexCount : 1), sizeof(Vertex)));
    if (vertexList == nullptr) {
        PrintMessage("Can not allocate Vertex List table\n");
        return 1;
    }
    header->vertexCount = vertexCount;
    header->vertexList = vertexList;

    for (int32_t i = 0; i <= last; i++)
        CoordTable[i]->index = i;
    MergeEqualCoords(last);

    int32_t coordCount = 0;
    for (int32_t i = 0; i <= last; i++)
        if (CoordTable[i]->used & 1)
            coordCount++;
    auto* coordList = static_cast<Coord*>(std::calloc(size_t(coordCount > 0 ? coordCount : 1), sizeof(Coord)));
    if (coordList == nullptr) {
        std::free(vertexList);
        header->vertexList = nullptr;
        header->vertexCount = 0;
        PrintMessage("Can not allocate Coord List table\n");
        return 1;
    }
    header->coordCount = coordCount;
    header->coordList = coordList;

    // A merged coord comes after the one it merged into, which therefore
    // already has its place in the list.
    int32_t placed = 0;
    for (int32_t i = 0; i <= last; i++) {
        CoordEntry* coord = CoordTable[i];
        if (coord->used & 1) {
            coordList[placed] = coord->coord;
            coord->index = placed++;
        } else {
            coord->index = CoordTable[coord->index]->index;
        }
    }

    // Every vertex still names the coord it was made with. A record whose
    // vertex no polygon uses has no place in the coord list: it gets -1,
    // like a record that was never bound, so that it is never taken for a
    // coord-list index.
    for (int32_t r = 0; r < dynamicCount; r++) {
        int32_t& v = records[r].vertexIndex;
        if (v == -1)
            continue;
        v = v >= 0 && v <= last && (VertexTable[v]->used & 1) ? CoordTable[v]->index : -1;
    }

    placed = 0;
    for (int32_t i = 0; i <= last; i++) {
        VertexEntry* vertex = VertexTable[i];
        if (!(vertex->used & 1))
            continue;
        vertexList[placed] = vertex->vertex;
        vertexList[placed].coordIndex = CoordTable[vertex->vertex.coordIndex]->index;
        vertex->listIndex = placed++;
    }

    for (Polygon* polygon : polygons) {
        const int32_t n = polygon->cornerCount;
        for (int32_t k = 0; k < n; k++)
            polygon->vertices[k] = VertexTable[polygon->vertices[k]]->listIndex;
        polygon->vertices[n] = n > 2 ? polygon->vertices[0] : 0;
    }

    for (int32_t i = 0; i <= last; i++) {
        delete VertexTable[i];
        delete CoordTable[i];
        VertexTable[i] = nullptr;
        CoordTable[i] = nullptr;
    }

    for (Polygon* polygon : polygons)
        for (int32_t k = 0; k < polygon->cornerCount; k++) {
            int32_t index = polygon->vertices[k];
            if (vertexList[index].flags & VertexDynamic)
                polygon->flags |= PolygonDynamicVertex;
            polygon->vertices[k] = index * kCornerReferenceStride;
        }
    return 0;
}

// In-memory objects for the QIV writer and loader tests, allocated the way
// the writer frees them, and a description of an object's contents that
// leaves out where its records happen to lie, so that an object before
// writing and after loading can be compared as text.
#pragma once
#include <array>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "animscript/script_block.h"
#include "common/bytes.h"
#include "qim/bead.h"
#include "qim/dof_records.h"
#include "qim/geometry_tables.h"
#include "qim/object_data.h"

// Builds small objects for the tests and prints an object as text, with pointers turned into
// record numbers or offsets. A test starts from NewHeader, adds vertices with SetVertices, builds
// a bead tree from the leaves inward and hangs it on beadRoot, then hands the header to the
// writer. Tables and blocks come zeroed from calloc, so a test sets just the values it cares
// about. ObjectText reads the same header without changing it, and Describe joins its parts into
// one string that doesn't depend on addresses.
template <class T>
T* NewTable(int32_t count)
{
    // A count of zero or less still asks for one element, because calloc may return null for size
    // zero. No constructor runs, so T has to be a plain record for which zero bytes are a valid
    // start.
    return static_cast<T*>(std::calloc(size_t(count > 0 ? count : 1), sizeof(T)));
}

// A header as a read leaves it: version 100, headerSize 128, one texture set.
inline ObjectData* NewHeader()
{
    ObjectData* h = NewRecord<ObjectData>();
    h->headerSize = 128;
    // In memory the version is 100, while the exact-bytes test finds 105 in the file. That is why
    // the description leaves the version out.
    h->version = kObjectVersionRead;
    h->textureSetCount = 1;
    h->radius = 2.5f;
    // The box becomes -1, -2, -3 to 1, 2, 3. Six different values make a swapped axis or a swapped
    // end show.
    for (int i = 0; i < 3; i++) {
        h->boxMin[i] = -1.0f - float(i);
        h->boxMax[i] = 1.0f + float(i);
    }
    return h;
}

// Vertex i names coord i, at the position given; its other words are made
// from i so that a vertex out of place shows.
inline void SetVertices(ObjectData* h, const std::vector<std::array<float, 3>>& positions)
{
    const int32_t n = int32_t(positions.size());
    // Both counts start equal. A test that makes two vertices share a coord lowers coordCount
    // afterwards.
    h->vertexCount = h->coordCount = n;
    // The old lists are not freed here, so call this once for a header.
    h->vertexList = NewTable<Vertex>(n);
    h->coordList = NewTable<Coord>(n);
    for (int32_t i = 0; i < n; i++) {
        Vertex& v = h->vertexList[i];
        // For i = 2 this gives colour 12, normal 0.5, 0, 2, u 0.5 and VertexHasNormal. normal[1]
        // keeps the zero from calloc.
        v.colorIndex = 10 + i;
        v.normal[0] = 0.5f;
        v.normal[2] = float(i);
        v.u = 0.25f * float(i);
        v.v = 1.0f;
        v.flags = (i % 2 == 0) ? VertexHasNormal : VertexHasUv;
        v.coordIndex = i;
        Coord& c = h->coordList[i];
        c.x = positions[size_t(i)][0];
        c.y = positions[size_t(i)][1];
        c.z = positions[size_t(i)][2];
        // The coord repeats its vertex's flags. Its dof pointer stays null until a test points it
        // at a record.
        c.flags = v.flags;
    }
}

// Sets the type and links but no payload, so the caller fills the data member that fits the type.
// The save frees the tree, so a bead may hang in one place only.
inline Bead* MakeBead(uint32_t type, Bead* child = nullptr, Bead* next = nullptr)
{
    Bead* b = NewRecord<Bead>();
    b->type = type;
    b->child = child;
    b->next = next;
    return b;
}

// A polygon over vertex-list indices, its references encoded as the final
// vertex lists leave them.
inline Polygon* MakePolygon(const std::vector<int32_t>& vertices, uint32_t flags = 0)
{
    const int32_t n = int32_t(vertices.size());
    // There must be room for n + 1 references, since index n is written below as well. Three
    // corners therefore take 52 + 12 = 64 bytes in the file.
    Polygon* p = AllocatePolygon(n);
    p->type = PolygonTextured;
    p->flags = flags;
    p->transparency = 0.5f;
    p->colorIndex = 7;
    p->plane[0] = 0.0f;
    p->plane[2] = 1.0f;
    p->plane[3] = -2.0f;
    p->texture = 3;
    p->cornerCount = n;
    // A reference is the vertex index times 68, so vertices 0, 1, 2 become 0, 68, 136. The writer
    // test stores 70 to get a value that names no vertex.
    for (int32_t k = 0; k < n; k++)
        p->vertices[k] = vertices[size_t(k)] * 68;
    p->vertices[n] = n > 2 ? vertices[0] : 0;
    return p;
}

// There is no child argument. Subfaces belong to the polygon and are hung on data.polygon->subface
// after this call.
inline Bead* PolygonBead(const std::vector<int32_t>& vertices, uint32_t flags = 0, Bead* next = nullptr)
{
    Bead* b = MakeBead(BeadPolygon, nullptr, next);
    b->data.polygon = MakePolygon(vertices, flags);
    return b;
}

// For types whose payload is a number and not a record. The number reaches the file unchanged,
// where a pointer would have to become an offset.
inline Bead* IndexBead(uint32_t type, int32_t index, Bead* child = nullptr, Bead* next = nullptr)
{
    Bead* b = MakeBead(type, child, next);
    b->data.index = index;
    return b;
}

inline Bead* SphereBead(float radius, Bead* child = nullptr, Bead* next = nullptr)
{
    Bead* b = MakeBead(BeadSphere, child, next);
    b->data.sphere = NewRecord<SphereRecord>();
    b->data.sphere->radius = radius;
    return b;
}

inline Bead* BoxBead(Bead* child = nullptr, Bead* next = nullptr)
{
    Bead* b = MakeBead(BeadBox, child, next);
    b->data.box = NewRecord<BoxRecord>();
    for (int i = 0; i < 3; i++) {
        b->data.box->min[i] = -float(i + 1);
        b->data.box->max[i] = float(i + 1);
    }
    return b;
}

// A script block laid out as the compiler builds it: the header, then the
// DOF, switch, slot and dynamic vertex arrays, the variables and the code.
inline ScriptBlock* MakeScriptBlock(int32_t dofs, const std::vector<uint32_t>& switches, int32_t slots,
                                    int32_t dynVertices, const std::vector<VariableSlot>& variables,
                                    const std::vector<CodeEntry>& code, int32_t initLength)
{
    const int32_t s = int32_t(switches.size()), v = int32_t(variables.size()), n = int32_t(code.size());
    // Bytes behind the header: 8 for a DOF, 4 for a switch or slot, 16 for a dynamic vertex, 8 for
    // a variable or code entry. With 2 DOFs, 2 switches, 1 slot, 1 dynamic vertex, 2 variables and
    // 4 code entries that is 16 + 8 + 4 + 16 + 16 + 32 = 92.
    const int32_t arrays = 8 * dofs + 4 * s + 4 * slots + 16 * dynVertices + 8 * v + 8 * n;
    // Header and arrays share one allocation, so a single free releases them. The size uses the
    // struct in memory, whose pointers may be 8 bytes wide, while blockSize counts the 56-byte
    // header of the file.
    auto* block = static_cast<ScriptBlock*>(std::calloc(1, sizeof(ScriptBlock) + size_t(arrays)));
    block->dofCount = dofs;
    block->switchCount = s;
    block->slotCount = slots;
    block->dynVertexCount = dynVertices;
    block->animVarCount = v;
    block->blockSize = kScriptBlockHeaderSize + arrays;
    char* cursor = reinterpret_cast<char*>(block + 1);
    auto place = [&](int32_t bytes) -> char* {
        // An empty array gets a null pointer instead of the address of the array after it. The
        // exact-bytes test relies on this to find 0 in those words.
        if (bytes == 0)
            return nullptr;
        char* at = cursor;
        cursor += bytes;
        return at;
    };
    // The order of these calls fixes the layout, and their sizes must add up to arrays, or the
    // last array would run past the allocation. The DOF, slot and dynamic vertex arrays keep their
    // zeros.
    block->dofArray = reinterpret_cast<int32_t*>(place(8 * dofs));
    block->switchArray = reinterpret_cast<uint32_t*>(place(4 * s));
    block->slotArray = reinterpret_cast<int32_t*>(place(4 * slots));
    block->dynVertexArray = reinterpret_cast<int32_t*>(place(16 * dynVertices));
    block->animVars = reinterpret_cast<VariableSlot*>(place(8 * v));
    block->code = reinterpret_cast<CodeEntry*>(place(8 * n));
    // The copies are skipped for empty vectors, since both pointers may then be null and memcpy
    // doesn't allow that even for zero bytes.
    if (s > 0)
        std::memcpy(block->switchArray, switches.data(), size_t(4 * s));
    if (v > 0)
        std::memcpy(block->animVars, variables.data(), size_t(8 * v));
    if (n > 0) {
        std::memcpy(block->code, code.data(), size_t(8 * n));
        // The entry point lies initLength entries into the code, so 2 puts it 16 bytes after the
        // start. The value isn't checked and must lie between 0 and n. Without code both pointers
        // stay null.
        block->codeEntry = block->code + initLength;
    }
    return block;
}

// The block holds dofCount + 1 nodes followed by as many records, with no links set. The caller
// connects nodes to records and sets the header's dofCount to the same number, because the records
// are found from it.
inline DofNode* MakeDofBlock(int32_t dofCount)
{
    return static_cast<DofNode*>(std::calloc(1, DofBlockBytes(dofCount)));
}

// ---- Descriptions ----------------------------------------------------------

class ObjectText {
public:
    // Keeps the pointer without owning the object. Take the description before a save, which frees
    // the tables it reads.
    explicit ObjectText(const ObjectData* h) : h(h) {}

    // Every value of the header but fileSize, version, flag 0x80 and the
    // dynamic polygon words, which the writer sets.
    std::string Header() const
    {
        // Floats print with the stream's default six significant digits, so a smaller difference
        // doesn't show in the text.
        std::ostringstream o;
        o << "headerSize " << h->headerSize << " flags " << std::hex << (h->flags & ~uint32_t(ObjectWritten))
          << std::dec << " vertices " << h->vertexCount << " coords " << h->coordCount << " textures "
          << h->textureTableSize << " dofs " << h->dofCount << " switches " << h->switchCount << " slots "
          << h->slotCount << " sets " << h->textureSetCount << " perSet " << h->texturesPerSet << " box";
        for (float f : h->boxMin)
            o << " " << f;
        for (float f : h->boxMax)
            o << " " << f;
        o << " radius " << h->radius << " dynamicVertices " << h->dynamicVertexCount << " reserved "
          << h->reserved;
        return o.str();
    }

    std::string Tables() const
    {
        std::ostringstream o;
        o << "textures";
        // A null table prints just its name, whatever its count says. The vertex and coord loops
        // below have no such check and need their lists whenever the counts are above zero.
        if (h->textureTable)
            for (int32_t i = 0; i < h->textureTableSize; i++)
                o << " " << h->textureTable[i];
        o << "\nswitches";
        if (h->switchList)
            for (int32_t i = 0; i < h->switchCount; i++)
                o << " " << h->switchList[i];
        o << "\nslots";
        if (h->slotTable)
            for (int32_t i = 0; i < h->slotCount; i++) {
                for (float f : h->slotTable[i].position)
                    o << " " << f;
                for (float f : h->slotTable[i].matrix)
                    o << " " << f;
                o << " |";
            }
        o << "\ndynamic vertices";
        if (h->dynamicVertexTable)
            for (int32_t i = 0; i < h->dynamicVertexCount; i++) {
                const DynamicVertex& d = h->dynamicVertexTable[i];
                o << " " << d.coordOffset << "@" << d.x << "," << d.y << "," << d.z;
            }
        o << "\nvertices";
        for (int32_t i = 0; i < h->vertexCount; i++) {
            const Vertex& v = h->vertexList[i];
            o << " [" << v.colorIndex << " " << v.normal[0] << " " << v.normal[1] << " " << v.normal[2] << " "
              << v.u << " " << v.v << " " << v.flags << " " << v.coordIndex << "]";
        }
        o << "\ncoords";
        for (int32_t i = 0; i < h->coordCount; i++) {
            const Coord& c = h->coordList[i];
            // The record's address differs between two loads, so its number is printed instead,
            // with -1 for a coord without a record.
            o << " [" << c.x << " " << c.y << " " << c.z << " " << c.flags << " dof " << RecordNumber(c.dof)
              << "]";
        }
        return o.str();
    }

    std::string Script() const
    {
        const ScriptBlock* b = h->scriptBlock;
        if (b == nullptr)
            return "no script block";
        std::ostringstream o;
        // The block's pointers print as offsets within the block, which stay the same wherever it
        // is allocated.
        o << "dofs " << b->dofCount << " @" << ScriptBlockOffset(b, b->dofArray) << " switches "
          << b->switchCount << " @" << ScriptBlockOffset(b, b->switchArray) << " vars " << b->animVarCount
          << " @" << ScriptBlockOffset(b, b->animVars) << " slots " << b->slotCount << " @"
          << ScriptBlockOffset(b, b->slotArray) << " reserved " << b->reserved << " size " << b->blockSize
          << " code @" << ScriptBlockOffset(b, b->code) << " entry @" << ScriptBlockOffset(b, b->codeEntry)
          << " dynamic " << b->dynVertexCount << " @" << ScriptBlockOffset(b, b->dynVertexArray) << " words";
        // The arrays print as raw words, so a float variable appears as its bit pattern. A
        // blockSize of 148 gives (148 - 56) / 4 = 23 words.
        const int32_t* w = ScriptBlockWords(b);
        for (int32_t i = 0; i < (b->blockSize - kScriptBlockHeaderSize) / 4; i++)
            o << " " << w[i];
        return o.str();
    }

    std::string Dofs() const
    {
        if (h->dofBlock == nullptr)
            return "no DOF block";
        std::ostringstream o;
        const DofRecord* records = DofBlockRecords(h->dofBlock, h->dofCount);
        // The loop includes dofCount itself because the block has one node more than that: 2 DOFs
        // give nodes 0 to 2. The subtree pointer is left out, since the file stores 0 for it.
        for (int32_t i = 0; i <= h->dofCount; i++) {
            const DofNode& n = h->dofBlock[i];
            o << "node " << i << " record " << RecordNumber(n.record) << " parent " << NodeNumber(n.parent)
              << " next " << NodeNumber(n.next) << " child " << NodeNumber(n.firstChild) << "\n";
        }
        for (int32_t i = 0; i <= h->dofCount; i++) {
            const DofRecord& r = records[i];
            o << "record " << r.index << " " << std::hex << r.flags << std::dec;
            for (uint32_t x : r.reserved)
                o << " " << x;
            // The origin has 3 floats and the other three parts have 9, so the inner loop picks
            // its length by comparing the pointer.
            for (const float* part : {r.origin, r.matrixA, r.matrixB, r.frame})
                for (int k = 0; k < (part == r.origin ? 3 : 9); k++)
                    o << " " << part[k];
            for (uint32_t x : r.reserved2)
                o << " " << x;
            o << "\n";
        }
        return o.str();
    }

    // The bead tree, bead by bead in walking order (child lists indented).
    std::string Tree() const
    {
        std::ostringstream o;
        Beads(o, h->beadRoot, 0);
        return o.str();
    }

private:
    // Pointer subtraction gives the index, which holds only for a record inside this object's own
    // DOF block. A pointer to the third record gives 2.
    int64_t RecordNumber(const DofRecord* r) const
    {
        if (r == nullptr)
            return -1;
        return r - DofBlockRecords(h->dofBlock, h->dofCount);
    }
    int64_t NodeNumber(const DofNode* n) const { return n == nullptr ? -1 : n - h->dofBlock; }

    static void PolygonText(std::ostringstream& o, const Polygon* p, int depth)
    {
        if (p == nullptr) {
            o << " no polygon";
            return;
        }
        o << " polygon " << p->type << " " << p->flags << " " << p->transparency << " " << p->colorIndex;
        for (float f : p->plane)
            o << " " << f;
        o << " tex " << p->texture << " " << p->reserved << " corners";
        // Prints one reference more than there are corners, to cover the extra one stored at the
        // end.
        for (int32_t k = 0; k <= p->cornerCount; k++)
            o << " " << p->vertices[k];
        if (p->subface != nullptr) {
            o << " subfaces {\n";
            // A subface list is a chain whose polygons may have subfaces again, so PolygonText and
            // Chain call each other, one level deeper for each nesting.
            Chain(o, p->subface, depth + 1);
            o << std::string(size_t(depth) * 2, ' ') << "}";
        }
    }

    static void Chain(std::ostringstream& o, const Bead* b, int depth)
    {
        for (; b != nullptr; b = b->next) {
            o << std::string(size_t(depth) * 2, ' ') << "chain " << b->type;
            // Reads the payload as a polygon without looking at the type, so a chain or subface
            // list must hold polygon beads. Children are not printed, just as the writer leaves
            // out a subface bead's child list.
            PolygonText(o, b->data.polygon, depth);
            o << "\n";
        }
    }

    static void Items(std::ostringstream& o, const BeadLinkItem* item, int depth)
    {
        for (; item != nullptr; item = item->next) {
            o << std::string(size_t(depth) * 2, ' ') << "item {\n";
            Chain(o, item->bead, depth + 1);
            Items(o, item->sublist, depth + 1);
            o << std::string(size_t(depth) * 2, ' ') << "}\n";
        }
    }

    static void Beads(std::ostringstream& o, const Bead* b, int depth)
    {
        for (; b != nullptr; b = b->next) {
            o << std::string(size_t(depth) * 2, ' ') << "bead " << b->type;
            switch (b->type) {
            case BeadPolygon:
            case BeadBspNode:
                PolygonText(o, b->data.polygon, depth);
                break;
            case BeadPolygonChain:
                o << " {\n";
                Chain(o, b->data.chain, depth + 1);
                o << std::string(size_t(depth) * 2, ' ') << "}";
                break;
            case BeadLinkListA:
            case BeadLinkListB:
                o << " {\n";
                Items(o, b->data.items, depth + 1);
                o << std::string(size_t(depth) * 2, ' ') << "}";
                break;
            case BeadBox:
                for (float f : b->data.box->min)
                    o << " " << f;
                for (float f : b->data.box->max)
                    o << " " << f;
                break;
            case BeadSphere:
                o << " radius " << b->data.sphere->radius;
                break;
            // The writer stores 0 for these two payloads. Printing their values would make the
            // text differ after loading.
            case BeadBsp:
            case BeadMatrix:
                break;
            default:
                // Fits numbers and beads without a payload. A new type that holds a pointer needs
                // its own case, or part of an address would end up in the text.
                o << " data " << b->data.index;
            }
            o << "\n";
            // Siblings are walked by the loop and only children recurse, so the stack grows with
            // the depth of the tree and not with the length of a list.
            Beads(o, b->child, depth + 1);
        }
    }

    const ObjectData* h;
};

// The whole description of an object, for round trips.
inline std::string Describe(const ObjectData* h)
{
    ObjectText t(h);
    return t.Header() + "\n" + t.Tables() + "\n" + t.Script() + "\n" + t.Dofs() + t.Tree();
}

// A file's word at byte offset at.
inline uint32_t FileWord(const std::string& bytes, size_t at)
{
    // The offset isn't checked, so four bytes must exist from there on. Header words are read with
    // 4 times their word number.
    return GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

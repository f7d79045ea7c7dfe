#include "qiv/qiv_records.h"

#include <cstring>

#include "common/bytes.h"

namespace {

// Cursors over a record's bytes, one word at a time.
struct Out {
    uint8_t* p;
    void Int(int32_t v) { PutLE32(p, uint32_t(v)); p += 4; }
    void Word(uint32_t v) { PutLE32(p, v); p += 4; }
    void Float(float v) { PutLEFloat(p, v); p += 4; }
    void Floats(const float* v, int n) { for (int i = 0; i < n; i++) Float(v[i]); }
    void Words(const uint32_t* v, int n) { for (int i = 0; i < n; i++) Word(v[i]); }
};

struct In {
    const uint8_t* p;
    int32_t Int() { int32_t v = int32_t(GetLE32(p)); p += 4; return v; }
    uint32_t Word() { uint32_t v = GetLE32(p); p += 4; return v; }
    float Float() { float v = GetLEFloat(p); p += 4; return v; }
    void Floats(float* v, int n) { for (int i = 0; i < n; i++) v[i] = Float(); }
    void Words(uint32_t* v, int n) { for (int i = 0; i < n; i++) v[i] = Word(); }
};

}  // namespace

void StoreVertex(uint8_t* out, const Vertex& vertex)
{
    Out o{out};
    o.Int(vertex.colorIndex);
    o.Floats(vertex.normal, 3);
    o.Float(vertex.u);
    o.Float(vertex.v);
    o.Word(vertex.flags);
    o.Int(vertex.coordIndex);
    o.Words(vertex.reserved, 2);
}

void LoadVertex(const uint8_t* in, Vertex& vertex)
{
    In i{in};
    vertex.colorIndex = i.Int();
    i.Floats(vertex.normal, 3);
    vertex.u = i.Float();
    vertex.v = i.Float();
    vertex.flags = i.Word();
    vertex.coordIndex = i.Int();
    i.Words(vertex.reserved, 2);
}

void StoreCoordValues(uint8_t* out, const Coord& coord)
{
    Out o{out};
    o.Float(coord.x);
    o.Float(coord.y);
    o.Float(coord.z);
    o.Word(coord.flags);
}

void LoadCoordValues(const uint8_t* in, Coord& coord)
{
    In i{in};
    coord.x = i.Float();
    coord.y = i.Float();
    coord.z = i.Float();
    coord.flags = i.Word();
}

void StoreDofRecord(uint8_t* out, const DofRecord& record)
{
    Out o{out};
    o.Int(record.index);
    o.Word(record.flags);
    o.Words(record.reserved, 14);
    o.Floats(record.origin, 3);
    o.Floats(record.matrixA, 9);
    o.Floats(record.matrixB, 9);
    o.Floats(record.frame, 9);
    o.Words(record.reserved2, 12);
}

void LoadDofRecord(const uint8_t* in, DofRecord& record)
{
    In i{in};
    record.index = i.Int();
    record.flags = i.Word();
    i.Words(record.reserved, 14);
    i.Floats(record.origin, 3);
    i.Floats(record.matrixA, 9);
    i.Floats(record.matrixB, 9);
    i.Floats(record.frame, 9);
    i.Words(record.reserved2, 12);
}

void StoreSlot(uint8_t* out, const ObjectSlot& slot)
{
    Out o{out};
    o.Floats(slot.position, 3);
    o.Floats(slot.matrix, 9);
}

void LoadSlot(const uint8_t* in, ObjectSlot& slot)
{
    In i{in};
    i.Floats(slot.position, 3);
    i.Floats(slot.matrix, 9);
}

void StoreDynamicVertex(uint8_t* out, const DynamicVertex& entry)
{
    Out o{out};
    o.Int(entry.coordOffset);
    o.Float(entry.x);
    o.Float(entry.y);
    o.Float(entry.z);
}

void LoadDynamicVertex(const uint8_t* in, DynamicVertex& entry)
{
    In i{in};
    entry.coordOffset = i.Int();
    entry.x = i.Float();
    entry.y = i.Float();
    entry.z = i.Float();
}

void StoreBox(uint8_t* out, const BoxRecord& box)
{
    Out o{out};
    o.Floats(box.min, 3);
    o.Floats(box.max, 3);
}

void LoadBox(const uint8_t* in, BoxRecord& box)
{
    In i{in};
    i.Floats(box.min, 3);
    i.Floats(box.max, 3);
}

void StoreWords(uint8_t* out, const void* words, int64_t n)
{
    const uint8_t* from = static_cast<const uint8_t*>(words);
    for (int64_t k = 0; k < n; k++) {
        uint32_t v;
        std::memcpy(&v, from + 4 * k, 4);
        PutLE32(out + 4 * k, v);
    }
}

void LoadWords(const uint8_t* in, void* words, int64_t n)
{
    uint8_t* to = static_cast<uint8_t*>(words);
    for (int64_t k = 0; k < n; k++) {
        uint32_t v = GetLE32(in + 4 * k);
        std::memcpy(to + 4 * k, &v, 4);
    }
}

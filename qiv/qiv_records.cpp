/*
 * Turns in-memory records into little-endian 32-bit words and back. Each Store or Load function
 * builds a cursor on the caller's bytes and passes it with the record to a field list, whose calls
 * move the cursor four bytes per word. Nothing is shared between calls and no length is checked,
 * so the caller must supply room for the whole record.
 */
#include "qiv/qiv_records.h"

#include <cstddef>
#include <cstring>

#include "common/bytes.h"

namespace {

// Cursors over a record's bytes, one word at a time. Each record's fields are
// listed once, in file order, by a Fields function that runs either cursor
// over them, so that what is stored and what is read back cannot differ.
struct Out {
    uint8_t* p;
    // The cast keeps the bits: -1 is stored as FF FF FF FF, and In turns it back into -1.
    void operator()(int32_t v) { PutLE32(p, uint32_t(v)); p += 4; }
    void operator()(uint32_t v) { PutLE32(p, v); p += 4; }
    void operator()(float v) { PutLEFloat(p, v); p += 4; }
    // Recurses through nested arrays down to single words, in index order with no padding.
    template <class T, std::size_t N> void operator()(const T (&v)[N]) { for (const T& x : v) (*this)(x); }
};

struct In {
    const uint8_t* p;
    // A non-const reference binds only to its exact type, so a field of another width fails to
    // compile here.
    void operator()(int32_t& v) { v = int32_t(GetLE32(p)); p += 4; }
    void operator()(uint32_t& v) { v = GetLE32(p); p += 4; }
    void operator()(float& v) { v = GetLEFloat(p); p += 4; }
    template <class T, std::size_t N> void operator()(T (&v)[N]) { for (T& x : v) (*this)(x); }
};

// R is deduced as const for Out and non-const for In, which lets one list serve both. Reordering
// the calls changes the file layout.
template <class Cursor, class R> void VertexFields(Cursor&& c, R& vertex)
{
    c(vertex.colorIndex);
    c(vertex.normal);
    c(vertex.u);
    c(vertex.v);
    c(vertex.flags);
    c(vertex.coordIndex);
    c(vertex.reserved);
}

// The dof reference is left out: the writer puts its offset at byte 16, straight after these four
// words.
template <class Cursor, class R> void CoordFields(Cursor&& c, R& coord)
{
    c(coord.x);
    c(coord.y);
    c(coord.z);
    c(coord.flags);
}

// Reserved fields are carried too; dropping one would shift every later field.
template <class Cursor, class R> void DofFields(Cursor&& c, R& record)
{
    c(record.index);
    c(record.flags);
    c(record.reserved);
    c(record.origin);
    c(record.matrixA);
    c(record.matrixB);
    c(record.frame);
    c(record.reserved2);
}

template <class Cursor, class R> void SlotFields(Cursor&& c, R& slot)
{
    c(slot.position);
    c(slot.matrix);
}

template <class Cursor, class R> void DynamicVertexFields(Cursor&& c, R& entry)
{
    c(entry.coordOffset);
    c(entry.x);
    c(entry.y);
    c(entry.z);
}

template <class Cursor, class R> void BoxFields(Cursor&& c, R& box)
{
    c(box.min);
    c(box.max);
}

}  // namespace

// The cursor is a temporary, so its final position is lost and callers step through tables by
// record size.
void StoreVertex(uint8_t* out, const Vertex& vertex) { VertexFields(Out{out}, vertex); }
void LoadVertex(const uint8_t* in, Vertex& vertex) { VertexFields(In{in}, vertex); }
void StoreCoordValues(uint8_t* out, const Coord& coord) { CoordFields(Out{out}, coord); }
void LoadCoordValues(const uint8_t* in, Coord& coord) { CoordFields(In{in}, coord); }
void StoreDofRecord(uint8_t* out, const DofRecord& record) { DofFields(Out{out}, record); }
void LoadDofRecord(const uint8_t* in, DofRecord& record) { DofFields(In{in}, record); }
void StoreSlot(uint8_t* out, const ObjectSlot& slot) { SlotFields(Out{out}, slot); }
void LoadSlot(const uint8_t* in, ObjectSlot& slot) { SlotFields(In{in}, slot); }
void StoreDynamicVertex(uint8_t* out, const DynamicVertex& entry) { DynamicVertexFields(Out{out}, entry); }
void LoadDynamicVertex(const uint8_t* in, DynamicVertex& entry) { DynamicVertexFields(In{in}, entry); }
void StoreBox(uint8_t* out, const BoxRecord& box) { BoxFields(Out{out}, box); }
void LoadBox(const uint8_t* in, BoxRecord& box) { BoxFields(In{in}, box); }

// n counts words, not bytes; zero or less copies nothing.
void StoreWords(uint8_t* out, const void* words, int64_t n)
{
    const uint8_t* from = static_cast<const uint8_t*>(words);
    for (int64_t k = 0; k < n; k++) {
        uint32_t v;
        // memcpy takes the raw bits whatever the element type, so floats pass through unconverted.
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

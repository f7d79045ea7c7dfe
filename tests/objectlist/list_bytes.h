// Object list files for the tests, built field by field.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"

// One level as stored: two words and the name field, 40 bytes in all.
struct LodSpec {
    int32_t distance;
    int32_t flag;
    std::string name;   // padded with zeros to 32 bytes (or given whole)
};

// The defaults let a test name only the leading fields. The slot and level counts have no fields
// here, since RecordBytes takes them from the vectors.
struct ObjectSpec {
    int32_t id;
    std::string description;   // padded with zeros to 64 bytes (or given whole)
    float radius = 0;
    int32_t dofCount = 0, switchCount = 0, animVarCount = 0, dynVertexCount = 0;
    std::vector<std::array<float, 3>> slots = {};
    std::vector<LodSpec> lods = {};
};

// Cuts longer text and fills shorter text with zeros, so the result has exactly the given width:
// "ab" in a field of 4 becomes a, b and two zero bytes.
inline std::string Field(const std::string& text, size_t width)
{
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    return f;
}

// An object takes 96 bytes plus 12 for each slot and 40 for each level. The level count is written
// after the slots, not with the other counts.
inline std::string RecordBytes(const ObjectSpec& o)
{
    std::string out;
    AppendLE32(out, uint32_t(o.id));
    out += Field(o.description, 64);
    AppendLEFloat(out, o.radius);
    for (int32_t v : {o.dofCount, o.switchCount, int32_t(o.slots.size()), o.animVarCount, o.dynVertexCount})
        AppendLE32(out, uint32_t(v));
    for (const auto& s : o.slots)
        for (float v : s)
            AppendLEFloat(out, v);
    AppendLE32(out, uint32_t(o.lods.size()));
    for (const LodSpec& l : o.lods) {
        AppendLE32(out, uint32_t(l.distance));
        AppendLE32(out, uint32_t(l.flag));
        out += Field(l.name, 32);
    }
    return out;
}

// The limit is written as given and the objects in the order given, neither checked nor sorted, so
// a test can also describe a list the tools would not write.
inline std::string ListBytes(int32_t idLimit, const std::vector<ObjectSpec>& objects)
{
    std::string out;
    AppendLE32(out, uint32_t(idLimit));
    for (const ObjectSpec& o : objects)
        out += RecordBytes(o);
    AppendLE32(out, 0xFFFFFFFFu);
    return out;
}

inline std::string Word(int32_t v)
{
    std::string out;
    AppendLE32(out, uint32_t(v));
    return out;
}

// The tank of the printer's example: two levels and one slot.
inline ObjectSpec HeavyTank()
{
    ObjectSpec o{12, "Heavy tank"};
    o.radius = 15.5f;
    o.dofCount = 3;
    o.switchCount = 1;
    o.animVarCount = 4;
    o.slots = {{1, 2, 3}};
    o.lods = {{500, 0, "tank_hi.QIV"}, {2000, 0, "tank_lo.QIV"}};
    return o;
}

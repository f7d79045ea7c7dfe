// Short OpenFlight models for the polygon extractor tests, record by record:
//
//     FltModel m;
//     m.Header().Palette();
//     int32_t a = m.Vertex(1, 2, 3), b = m.Vertex(0, 0, 0), c = m.Vertex(0, 1, 0);
//     m.Push().Group("g1").Push().Face("p1", {a, b, c}).Pop().Pop();
//     std::string bytes = m.bytes();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flt/flt_builder.h"

class FltModel {
public:
    // Header record; the revision is the word at byte 12.
    FltModel& Header(int32_t revision = 1500, int32_t length = 260)
    {
        b.Record(1, length).Text(4, "db");
        if (length >= 16)
            b.U32(12, uint32_t(revision));
        return *this;
    }
    FltModel& ColorTable(int32_t length = 2180)
    {
        b.Record(32, length);
        return *this;
    }
    // Vertex palette header: the offsets of the vertices count from its start.
    FltModel& Palette(int32_t length = 8)
    {
        b.Record(67, length);
        paletteOffset = length;
        return *this;
    }
    // A vertex record (68 to 71) with position X, Y, Z; length 0 takes the
    // old layout's size of that opcode. Gives the vertex's palette offset.
    int32_t Vertex(double x, double y, double z, int32_t opcode = 68, int32_t length = 0, uint32_t flags = 0)
    {
        static const int32_t kOldSizes[] = {40, 48, 56, 48};
        if (length == 0)
            length = kOldSizes[opcode - 68];
        b.Record(opcode, length).U16(6, flags).F64(8, x).F64(16, y).F64(24, z);
        int32_t offset = paletteOffset;
        paletteOffset += length;
        return offset;
    }

    FltModel& Push() { return Bare(10); }
    FltModel& Pop() { return Bare(11); }
    FltModel& PushSubface() { return Bare(19); }
    FltModel& PopSubface() { return Bare(20); }

    FltModel& Group(const std::string& id) { return Node(2, 32, id); }
    FltModel& Object(const std::string& id) { return Node(4, 28, id); }
    FltModel& Polygon(const std::string& id, int32_t length = 64) { return Node(5, length, id); }
    FltModel& LongId(const std::string& text)
    {
        b.Record(33, int32_t(4 + text.size())).Text(4, text);
        return *this;
    }
    FltModel& VertexList(const std::vector<int32_t>& offsets)
    {
        b.Record(72, int32_t(4 + 4 * offsets.size()));
        for (size_t i = 0; i < offsets.size(); i++)
            b.U32(int32_t(4 + 4 * i), uint32_t(offsets[i]));
        return *this;
    }
    // A polygon with its vertex list below it: polygon, push, list, pop.
    FltModel& Face(const std::string& id, const std::vector<int32_t>& offsets)
    {
        return Polygon(id).Push().VertexList(offsets).Pop();
    }
    // The same under a long ID: polygon, long ID, push, list, pop.
    FltModel& LongFace(const std::string& id, const std::string& longId, const std::vector<int32_t>& offsets)
    {
        return Polygon(id).LongId(longId).Push().VertexList(offsets).Pop();
    }
    // Any record, zero-filled.
    FltModel& Record(int32_t opcode, int32_t length)
    {
        b.Record(opcode, length);
        return *this;
    }
    FltModel& Raw(const std::string& bytes)
    {
        b.Raw(bytes);
        return *this;
    }

    const std::string& bytes() const { return b.bytes; }

private:
    FltModel& Bare(int32_t opcode)
    {
        b.Record(opcode, 4);
        return *this;
    }
    FltModel& Node(int32_t opcode, int32_t length, const std::string& id)
    {
        b.Record(opcode, length).Text(4, id.substr(0, 8));
        return *this;
    }

    FltBuilder b;
    int32_t paletteOffset = 0;
};

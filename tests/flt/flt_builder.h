// Builds OpenFlight files for tests: big-endian records, field by field.
//
//     FltBuilder b;
//     b.Record(2, 32).Text(4, "g1");            // a group record
//     b.Record(68, 40).U16(6, 0x1000).F64(8, 1.5);
//     std::string bytes = b.bytes;
#pragma once
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

class FltBuilder {
public:
    // Appends a zero-filled record of `length` bytes whose head says opcode and
    // length; the setters then write into it at record offsets.
    FltBuilder& Record(int32_t opcode, int32_t length)
    {
        return RecordWithLengthField(opcode, length, length);
    }

    // The same with a length field that differs from the bytes appended, for
    // records that lie about their size or are cut short by the file's end.
    FltBuilder& RecordWithLengthField(int32_t opcode, int32_t lengthField, int32_t bytesAppended)
    {
        start = bytes.size();
        bytes.append(size_t(bytesAppended < 0 ? 0 : bytesAppended), '\0');
        uint8_t head[4] = {uint8_t(opcode >> 8), uint8_t(opcode), uint8_t(lengthField >> 8), uint8_t(lengthField)};
        for (int i = 0; i < 4 && start + i < bytes.size(); i++)
            bytes[start + i] = char(head[i]);
        return *this;
    }

    FltBuilder& U8(int32_t offset, uint32_t v) { return Put(offset, v, 1); }
    FltBuilder& U16(int32_t offset, uint32_t v) { return Put(offset, v, 2); }
    FltBuilder& U32(int32_t offset, uint32_t v) { return Put(offset, v, 4); }
    FltBuilder& F32(int32_t offset, float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return Put(offset, u, 4);
    }
    FltBuilder& F64(int32_t offset, double d)
    {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        Put(offset, uint32_t(u >> 32), 4);
        return Put(offset + 4, uint32_t(u), 4);
    }
    // Text without its zero byte (the record is zero-filled).
    FltBuilder& Text(int32_t offset, const std::string& text)
    {
        Check(offset, text.size());
        bytes.replace(start + size_t(offset), text.size(), text);
        return *this;
    }
    FltBuilder& Raw(const std::string& raw)
    {
        start = bytes.size();
        bytes += raw;
        return *this;
    }

    std::string bytes;

private:
    FltBuilder& Put(int32_t offset, uint32_t v, int width)
    {
        Check(offset, size_t(width));
        for (int i = 0; i < width; i++)
            bytes[start + size_t(offset) + size_t(i)] = char(v >> (8 * (width - 1 - i)));
        return *this;
    }
    void Check(int32_t offset, size_t width) const
    {
        if (offset < 0 || start + size_t(offset) + width > bytes.size())
            throw std::out_of_range("field outside the record");
    }
    size_t start = 0;
};

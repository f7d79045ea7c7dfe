/*
 * Reads big-endian records from a file into zero-filled heap blocks and gives bounds-checked
 * access to their fields. ReadNextFltRecord takes the head, sizes the block from the stored
 * length, the expected size and the end of the converted fields, then reads the body into it.
 * Opcode and length are stored little-endian at once, so FltOpcode and FltLength work straight
 * away, while the numeric body fields make sense only after SwapFltRecord has run.
 */
#include "flt/flt_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/bytes.h"
#include "common/handle_file.h"

namespace {

// An opcode without a row keeps the length from the file, so a matrix (49) or switch (96) record
// gets its minimum size from ConvertedRecordEnd alone.
struct ExpectedSize {
    int16_t opcode;
    const char* name;   // printed in the size warnings
    int32_t oldSize;    // revision <= 1500
    int32_t newSize;    // revision > 1500
};

// The structure sizes, head included, that the tool chain assumes per opcode.
const ExpectedSize kExpectedSizes[] = {
    {1, "OPCODE_HEADER", 260, 272},
    {2, "OPCODE_GROUP", 32, 32},
    {4, "OPCODE_OBJECT", 28, 28},
    {5, "OPCODE_POLYGON", 64, 76},
    {14, "OPCODE_DEGREE_OF_FREEDOM", 376, 380},
    {32, "OPCODE_COLOR_TABLE", 2180, 4232},
    {55, "OPCODE_BINARY_SEPARATING_PLANE", 48, 48},
    {63, "OPCODE_EXTERNAL_REFERENCE", 212, 212},
    {64, "OPCODE_TEXTURE_REFERENCE_RECORD", 216, 216},
    {66, "OPCODE_MATERIAL_TABLE", 11780, 11780},
    {67, "OPCODE_SHARED_VERTEX_TABLE", 8, 8},
    {68, "OPCODE_VERTEX_COORDINATE", 40, 40},
    {69, "OPCODE_VERTEX_WITH_NORMAL", 48, 52},
    {70, "OPCODE_VERTEX_WITH_NORMAL_AND_UV", 56, 60},
    {71, "OPCODE_VERTEX_WITH_UV", 48, 48},
    {73, "OPCODE_LOD", 72, 72},
    {74, "OPCODE_BOUNDING_BOX", 56, 56},
    {78, "OPCODE_TRANSLATE_TRANSFORM", 56, 56},
    {80, "OPCODE_ROTATE_ABOUT_POINT_TRANSFORM", 48, 48},
    {82, "OPCODE_PUT_TRANSFORM", 152, 152},
    {105, "OPCODE_BOUNDING_SPHERE", 16, 16},
    {113, "OPCODE_MATERIAL_PALETTE", 84, 84},
};

constexpr int16_t kOpcodeLongId = 33;

const ExpectedSize* FindExpectedSize(int32_t opcode)
{
    for (const ExpectedSize& e : kExpectedSizes)
        if (e.opcode == opcode)
            return &e;
    return nullptr;
}

// Reads the four-byte head: opcode and length, big-endian, signed. False when
// the file ends inside it.
bool ReadHead(HandleFile& file, int16_t& opcode, int16_t& length)
{
    uint8_t head[4];
    if (file.Read(head, 4) != 4)
        return false;
    opcode = int16_t(GetBE16(head));
    length = int16_t(GetBE16(head + 2));
    return true;
}

bool FieldInside(const FltRecord* record, int32_t offset, int32_t width)
{
    // Comparing with size - width instead of adding offset + width avoids overflow for a large
    // offset, and the width test before it keeps the difference from going negative. With size 28
    // and width 4, offset 24 passes and 25 fails.
    return offset >= 0 && width <= record->size && offset <= record->size - width;
}

}  // namespace

int16_t FltOpcode(const FltRecord* record) { return int16_t(GetLE16(FltBytes(record))); }
int16_t FltLength(const FltRecord* record) { return int16_t(GetLE16(FltBytes(record) + 2)); }

int8_t FltInt8(const FltRecord* record, int32_t offset)
{
    return FieldInside(record, offset, 1) ? int8_t(FltBytes(record)[offset]) : 0;
}

int16_t FltInt16(const FltRecord* record, int32_t offset)
{
    return FieldInside(record, offset, 2) ? int16_t(GetLE16(FltBytes(record) + offset)) : 0;
}

uint16_t FltUInt16(const FltRecord* record, int32_t offset) { return uint16_t(FltInt16(record, offset)); }

int32_t FltInt32(const FltRecord* record, int32_t offset)
{
    return FieldInside(record, offset, 4) ? int32_t(GetLE32(FltBytes(record) + offset)) : 0;
}

float FltFloat(const FltRecord* record, int32_t offset) { return BitsFloat(uint32_t(FltInt32(record, offset))); }

double FltDouble(const FltRecord* record, int32_t offset)
{
    if (!FieldInside(record, offset, 8))
        return 0.0;
    const uint8_t* p = FltBytes(record) + offset;
    // The conversion leaves the low word first, so the second word goes into the upper half.
    uint64_t bits = uint64_t(GetLE32(p)) | (uint64_t(GetLE32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

std::string FltText(const FltRecord* record, int32_t offset, int32_t width)
{
    if (offset < 0 || width <= 0 || offset >= record->size)
        return std::string();
    // Clips the field to the block: with size 12, offset 4 and width 200, room is 8. strnlen then
    // stops at room when no zero byte comes earlier.
    int32_t room = record->size - offset < width ? record->size - offset : width;
    const char* p = reinterpret_cast<const char*>(FltBytes(record) + offset);
    return std::string(p, strnlen(p, size_t(room)));
}

// Pairs with the calloc in ReadNextFltRecord, so a record must not be freed with delete.
void FreeFltRecord(FltRecord* record) { std::free(record); }

int32_t ExpectedRecordSize(int32_t opcode, int32_t length, int32_t formatRevision, int32_t warn)
{
    const ExpectedSize* e = FindExpectedSize(opcode);
    if (e == nullptr)
        return length;
    // A polygon of length 64 at revision 1600 expects 76, so 76 is returned; one of length 80
    // returns 80.
    int32_t expected = formatRevision <= kLastOldFormatRevision ? e->oldSize : e->newSize;
    // Both warnings print expected - length, so the smaller one shows a
    // negative difference that matches the subtraction in parentheses.
    if (expected > length) {
        if (warn)
            std::printf("Warning! Structure %s is %d bytes bigger (%d-%d)\n", e->name, expected - length,
                        expected, length);
        return expected;
    }
    if (expected < length) {
        if (warn)
            std::printf("Warning! Structure %s is %d bytes smaller (%d-%d)\n", e->name, expected - length,
                        expected, length);
        return length;
    }
    return expected;
}

FltRecord* ReadNextFltRecord(HandleFile& file, int32_t formatRevision, int32_t warn)
{
    int16_t opcode, length;
    if (!ReadHead(file, opcode, length)) {
        if (!file.ReadFailed())
            std::printf("\nThe file ends inside the head of a record\n");
        return nullptr;
    }
    // The length is a signed 16-bit count: 32768 and more read negative and
    // cannot be sized or skipped reliably.
    if (length < 0) {
        std::printf("\nRecord %d is too long (%d bytes, at most 32767)\n", opcode, int(uint16_t(length)));
        return nullptr;
    }
    int32_t size = ExpectedRecordSize(opcode, length, formatRevision, warn);
    // A switch record of length 20 has no expected size, but its converted fields end at 28, so
    // the block grows to 28.
    int32_t converted = ConvertedRecordEnd(opcode, formatRevision);
    if (size < converted)
        size = converted;
    // The four head bytes are written below even when the stored length is under 4.
    if (size < 4)
        size = 4;
    // calloc leaves this extra byte zero, so an ID that fills the whole record is still
    // terminated.
    if (opcode == kOpcodeLongId)
        size += 1;

    void* block = std::calloc(1, sizeof(FltRecord) + size_t(size));
    if (block == nullptr) {
        std::printf("\nCan not allocate memory for record %d len = %d\n", opcode, length);
        return nullptr;
    }
    FltRecord* record = new (block) FltRecord{size};
    uint8_t* bytes = FltBytes(record);
    PutLE16(bytes, uint16_t(opcode));
    PutLE16(bytes + 2, uint16_t(length));
    // A body cut short by the end of the file leaves the rest zero; the
    // caller's next end-of-file test ends its loop.
    if (length > 4)
        file.Read(bytes + 4, length - 4);
    if (file.ReadFailed()) {
        FreeFltRecord(record);
        return nullptr;
    }
    return record;
}

int32_t SkipFltRecord(HandleFile& file)
{
    int16_t opcode = 0, length = 0;
    if (!ReadHead(file, opcode, length))
        return 0;
    // The length includes the head, which is already read, so only length - 4 bytes are left to
    // pass.
    if (length > 4)
        file.SeekRead(length - 4, 1);
    return opcode;
}

int32_t BaseNameOffset(const char* path)
{
    int32_t offset = 0;
    for (int32_t i = 0; path[i] != '\0'; i++)
        if (path[i] == '/')
            offset = i + 1;
    return offset;
}

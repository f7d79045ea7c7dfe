/*
 * Checks the in-place conversion of records from file byte order, using blocks built in memory
 * instead of read from a file. PatternRecord makes a block, Bytes copies it before and after
 * SwapFltRecord, and WordsReversed and Unchanged compare the two copies over a byte range.
 * Revisions 1500 and 1600 stand for the old and the new layouts; the test of the converted ends
 * uses 1501 to pin the threshold. The last test calls SwapByList and SwapByTable directly, to see
 * them stop at the end of their room.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "flt/flt_record.h"

namespace {

// The block comes from calloc and placement new, so unique_ptr's plain delete would not match it.
struct RecordDeleter {
    void operator()(FltRecord* r) const { FreeFltRecord(r); }
};
using RecordPtr = std::unique_ptr<FltRecord, RecordDeleter>;

// A record block as the reader makes it, body filled with a pattern in which
// no two neighbouring bytes are equal, so every reversed field shows.
RecordPtr PatternRecord(int32_t opcode, int32_t length, int32_t size)
{
    // One allocation holds the FltRecord and, behind it, `size` record bytes. `size` must be at
    // least 4 for the head and no less than `length`; bytes past `length` stay zero.
    void* block = std::calloc(1, sizeof(FltRecord) + size_t(size));
    FltRecord* r = new (block) FltRecord{size};
    uint8_t* b = FltBytes(r);
    // The head goes in low byte first, as it stands after reading: opcode 5 becomes 05 00.
    // SwapFltRecord is expected to leave it alone.
    b[0] = uint8_t(opcode);
    b[1] = uint8_t(opcode >> 8);
    b[2] = uint8_t(length);
    b[3] = uint8_t(length >> 8);
    // Neighbours differ by 7 modulo 256. Bytes 4 to 7 are 31, 38, 45, 52, and a reversed word
    // reads 52, 45, 38, 31.
    for (int32_t i = 4; i < length; i++)
        b[i] = uint8_t(i * 7 + 3);
    return RecordPtr(r);
}

// Returns a copy, which a later conversion of the record in place cannot change.
std::vector<uint8_t> Bytes(const FltRecord* r) { return {FltBytes(r), FltBytes(r) + r->size}; }

// True when bytes [from, to) of after are before's 4-byte words reversed.
bool WordsReversed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int32_t from, int32_t to)
{
    // Words are counted from `from`. One to three bytes left over before `to` are not looked at,
    // and an empty range passes.
    for (int32_t i = from; i + 4 <= to; i += 4)
        for (int k = 0; k < 4; k++)
            if (after[size_t(i + k)] != before[size_t(i + 3 - k)])
                return false;
    return true;
}

bool Unchanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int32_t from, int32_t to)
{
    // Both copies must reach `to`, since std::equal does no bounds check.
    return std::equal(before.begin() + from, before.begin() + to, after.begin() + from);
}

// Opcodes whose conversion changes something. Long IDs, pushes and unknown records are left out
// because the round trip test demands a difference after the first pass.
const int32_t kKnownOpcodes[] = {1, 2, 4, 5, 14, 32, 49, 55, 63, 64, 66, 67, 68,
                                 69, 70, 71, 72, 73, 74, 78, 80, 82, 96, 105, 113};

}  // namespace

// Where the converted area of every description ends, under each revision.
TEST(SwapFltRecord, EveryDescriptionEndsWhereItsLayoutDoes)
{
    // An end of 0 means there is no fixed area: opcode 72 is converted by its length, and 33, 10
    // and 200 not at all. Opcode 66 ends inside its last entry: 4 + 184 * 63 + 60 = 11656.
    struct Case { int32_t opcode, oldEnd, newEnd; };
    const Case cases[] = {
        {1, 260, 272}, {2, 32, 32}, {4, 28, 28}, {5, 64, 76}, {14, 376, 380}, {32, 2180, 4232},
        {49, 68, 68}, {55, 48, 48}, {63, 212, 212}, {64, 216, 216}, {66, 11656, 11656}, {67, 8, 8},
        {68, 40, 40}, {69, 48, 52}, {70, 56, 60}, {71, 48, 48}, {72, 0, 0}, {73, 72, 72},
        {74, 56, 56}, {78, 56, 56}, {80, 48, 48}, {82, 152, 152}, {96, 28, 28}, {105, 16, 16},
        {113, 84, 84}, {33, 0, 0}, {10, 0, 0}, {200, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertedRecordEnd(c.opcode, 1500), c.oldEnd) << "opcode " << c.opcode;
        EXPECT_EQ(ConvertedRecordEnd(c.opcode, 1501), c.newEnd) << "opcode " << c.opcode;
    }
}

TEST(SwapFltRecord, ConvertingTwiceGivesTheFileOrderBack)
{
    for (int32_t revision : {1500, 1600}) {
        for (int32_t opcode : kKnownOpcodes) {
            int32_t end = ConvertedRecordEnd(opcode, revision);
            // Opcode 72 has no fixed end, so it gets 40 bytes: the head and nine words.
            int32_t length = end > 0 ? end : 40;
            RecordPtr r = PatternRecord(opcode, length, length);
            std::vector<uint8_t> before = Bytes(r.get());
            SwapFltRecord(r.get(), revision);
            // Without this check a conversion that does nothing would pass the round trip as well.
            EXPECT_NE(Bytes(r.get()), before) << "opcode " << opcode << " revision " << revision;
            // Reversing the same bytes again restores them, provided the second pass picks the
            // same fields. None of them may therefore be chosen by a value that the first pass has
            // changed.
            SwapFltRecord(r.get(), revision);
            EXPECT_EQ(Bytes(r.get()), before) << "opcode " << opcode << " revision " << revision;
        }
    }
}

TEST(SwapFltRecord, TextAndUnknownRecordsStayAsTheyAre)
{
    // The 8-character IDs at bytes 4-11, the long ID's text and records
    // without a description are never touched.
    for (int32_t revision : {1500, 1600}) {
        // These records carry an ID in bytes 4 to 11, so the first 12 bytes, head included, must
        // not change.
        for (int32_t opcode : {1, 2, 4, 5, 14, 55, 73, 96}) {
            int32_t end = ConvertedRecordEnd(opcode, revision);
            RecordPtr r = PatternRecord(opcode, end, end);
            std::vector<uint8_t> before = Bytes(r.get());
            SwapFltRecord(r.get(), revision);
            EXPECT_TRUE(Unchanged(before, Bytes(r.get()), 0, 12)) << "opcode " << opcode;
        }
        for (int32_t opcode : {33, 10, 11, 19, 20, 200}) {
            // A long ID's block is one byte longer than its length, as the reader makes it.
            RecordPtr r = PatternRecord(opcode, 20, opcode == 33 ? 21 : 20);
            std::vector<uint8_t> before = Bytes(r.get());
            SwapFltRecord(r.get(), revision);
            EXPECT_EQ(Bytes(r.get()), before) << "opcode " << opcode;
        }
    }
}

TEST(SwapFltRecord, FieldValuesAfterConversion)
{
    // A polygon: old layout runs and the new layout's list from byte 12.
    for (int32_t revision : {1500, 1600}) {
        int32_t size = revision <= 1500 ? 64 : 76;
        RecordPtr r = PatternRecord(5, size, size);
        uint8_t* b = FltBytes(r.get());
        // High byte first, as in the file. The 16-bit fields take just the first two bytes and
        // must read 0x1234.
        const uint8_t be[] = {0x12, 0x34, 0x56, 0x78};
        std::memcpy(b + 12, be, 4);   // int32
        std::memcpy(b + 20, be, 2);   // uint16 primary color
        std::memcpy(b + 28, be, 2);   // int16 texture
        b[19] = 0x7F;                 // int8 stays
        SwapFltRecord(r.get(), revision);
        EXPECT_EQ(FltInt32(r.get(), 12), 0x12345678);
        EXPECT_EQ(FltUInt16(r.get(), 20), 0x1234);
        EXPECT_EQ(FltInt16(r.get(), 28), 0x1234);
        EXPECT_EQ(FltInt8(r.get(), 19), 0x7F);
    }
    // A vertex: doubles, then floats that differ in number between layouts.
    const uint8_t one[] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};   // 1.5
    const uint8_t half[] = {0x3F, 0, 0, 0};                 // 0.5
    for (int32_t revision : {1500, 1600}) {
        // 52 bytes under both revisions, although the old layout's conversion ends at 48. Bytes 48
        // to 51 thus show whether it goes too far.
        RecordPtr r = PatternRecord(69, 52, 52);
        uint8_t* b = FltBytes(r.get());
        std::memcpy(b + 16, one, 8);
        std::memcpy(b + 44, half, 4);   // the fourth float: only the old layout stops before it
        std::memcpy(b + 48, half, 4);   // the fifth: only in the new layout
        SwapFltRecord(r.get(), revision);
        EXPECT_EQ(FltDouble(r.get(), 16), 1.5);
        EXPECT_EQ(FltFloat(r.get(), 44), 0.5f);
        if (revision > 1500) {
            EXPECT_EQ(FltFloat(r.get(), 48), 0.5f);
        } else {
            // Past the old layout's end the bytes must keep their file order.
            EXPECT_EQ(std::memcmp(b + 48, half, 4), 0);
        }
    }
}

TEST(SwapFltRecord, VertexListIsConvertedByCount)
{
    struct Case { int32_t length; int32_t words; };
    // The count is the whole words after the head: (16 - 4) / 4 = 3. Length 10 gives one word and
    // leaves bytes 8 and 9 alone; lengths of 4 or less give none.
    const Case cases[] = {{16, 3}, {10, 1}, {4, 0}, {2, 0}, {0, 0}};
    for (const Case& c : cases) {
        // PatternRecord writes a 4-byte head whatever the length says, so the block may not be
        // smaller.
        int32_t size = c.length < 4 ? 4 : c.length;
        RecordPtr r = PatternRecord(72, c.length, size);
        std::vector<uint8_t> before = Bytes(r.get());
        SwapFltRecord(r.get(), 1500);
        std::vector<uint8_t> after = Bytes(r.get());
        EXPECT_TRUE(WordsReversed(before, after, 4, 4 + 4 * c.words)) << "length " << c.length;
        EXPECT_TRUE(Unchanged(before, after, 4 + 4 * c.words, size)) << "length " << c.length;
    }
}

TEST(SwapFltRecord, SwitchMaskWarning)
{
    struct Case { int32_t masks; const char* printed; };
    // The mask count is a signed word at byte 16. Only a count above 1 prints; 0 and -1 stay
    // silent.
    const Case cases[] = {{2, "Switch can only have 1 mask\n"}, {1, ""}, {0, ""}, {-1, ""}};
    for (int32_t revision : {1500, 1600}) {
        for (const Case& c : cases) {
            RecordPtr r = PatternRecord(96, 28, 28);
            uint8_t* b = FltBytes(r.get());
            const uint8_t be[] = {uint8_t(c.masks >> 24), uint8_t(c.masks >> 16), uint8_t(c.masks >> 8),
                                  uint8_t(c.masks)};
            std::memcpy(b + 16, be, 4);
            // Taken after the mask count is in place, so that the comparison below covers that
            // word too.
            std::vector<uint8_t> before = Bytes(r.get());
            testing::internal::CaptureStdout();
            SwapFltRecord(r.get(), revision);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << "masks " << c.masks;
            // The four words from 12 to 27 are converted whether or not the warning was printed.
            EXPECT_TRUE(WordsReversed(before, Bytes(r.get()), 12, 28));
            EXPECT_EQ(FltInt32(r.get(), 16), c.masks);
        }
    }
}

TEST(SwapFltRecord, MaterialTableEntries)
{
    for (int32_t revision : {1500, 1600}) {
        // 11780 is the 4-byte head plus 64 entries of 184 bytes.
        RecordPtr r = PatternRecord(66, 11780, 11780);
        std::vector<uint8_t> before = Bytes(r.get());
        SwapFltRecord(r.get(), revision);
        std::vector<uint8_t> after = Bytes(r.get());
        for (int32_t k = 0; k < 64; k++) {
            int32_t entry = 4 + 184 * k;
            // Each entry starts with 15 words that are converted; its other 124 bytes stay as they
            // are.
            EXPECT_TRUE(WordsReversed(before, after, entry, entry + 60)) << "entry " << k;
            EXPECT_TRUE(Unchanged(before, after, entry + 60, entry + 184)) << "entry " << k;
        }
        EXPECT_TRUE(Unchanged(before, after, 4 + 184 * 64, 11780));
    }
}

TEST(SwapFltRecord, ColorTableUnderBothRevisions)
{
    struct Case { int32_t revision, size, wordsEnd; };
    const Case cases[] = {{1500, 2180, 2180}, {1600, 4232, 4232}};
    for (const Case& c : cases) {
        RecordPtr r = PatternRecord(32, c.size, c.size);
        std::vector<uint8_t> before = Bytes(r.get());
        SwapFltRecord(r.get(), c.revision);
        std::vector<uint8_t> after = Bytes(r.get());
        // Conversion starts at byte 132 in both layouts. The old one then has 512 words up to
        // 2180, the new one 1025 up to 4232.
        EXPECT_TRUE(Unchanged(before, after, 0, 132)) << "revision " << c.revision;
        EXPECT_TRUE(WordsReversed(before, after, 132, c.wordsEnd)) << "revision " << c.revision;
    }
}

TEST(SwapByList, StopsAtTheRoomItIsGiven)
{
    // Field widths in order, ended by -1: a word at 0, a single byte at 4, two bytes at 5, then
    // eight at 7. The last would end at 15, beyond the room of 10, so it stays unconverted.
    const int32_t list[] = {4, 1, 2, 8, -1};
    uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SwapByList(bytes, list, 10);   // the 8-byte field at 7 does not fit
    const uint8_t want[16] = {4, 3, 2, 1, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(bytes, want, 16), 0);
    // Two groups, each a count, an offset and a width: two words from 0, then one 8-byte field at
    // 8. The words end at 8, within the room of 12; the double would end at 16. The input is what
    // SwapByList left, so the first word returns to 1, 2, 3, 4.
    const int32_t table[] = {2, 2, 0, 4, 1, 8, 8};
    SwapByTable(bytes, table, 12);   // the second word fits, the double does not
    const uint8_t want2[16] = {1, 2, 3, 4, 8, 6, 7, 5, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(bytes, want2, 16), 0);
}

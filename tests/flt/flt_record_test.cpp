/*
 * Writes small OpenFlight byte strings to a temporary file and checks what the reader, the skipper
 * and the field accessors make of them. ReadAll runs the loop of end-of-file test and read, keeps
 * the records and captures the printed text; ReadOne hands on just the first record. Apart from
 * the long ID test, bodies are examined without SwapFltRecord, so they are still in file order.
 * Messages are compared as whole strings, so a change of wording fails here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/handle_file.h"
#include "flt/flt_builder.h"
#include "flt/flt_record.h"
#include "support/temp_dir.h"

namespace {

// Lets unique_ptr release a record through FreeFltRecord, also when an ASSERT leaves a test early.
struct RecordDeleter {
    void operator()(FltRecord* r) const { FreeFltRecord(r); }
};
using RecordPtr = std::unique_ptr<FltRecord, RecordDeleter>;

// Reads every record of the bytes, as a tool does, and keeps what was printed.
struct ReadResult {
    std::vector<RecordPtr> records;
    // Tells a failed read from a plain end of file. Records read before the failure stay in the
    // list.
    bool failed = false;   // a null record
    std::string printed;
};

ReadResult ReadAll(const std::string& bytes, int32_t revision, int32_t warn)
{
    TempDir dir;
    std::string f = dir.Write("m.flt", bytes);
    HandleFile file;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_NE(file.OpenRead(f.c_str()), 0);
    ReadResult out;
    testing::internal::CaptureStdout();
    while (file.Eof(0) == 0) {
        FltRecord* r = ReadNextFltRecord(file, revision, warn);
        // The break still reaches GetCapturedStdout below. A capture left open would make the next
        // CaptureStdout fail.
        if (r == nullptr) {
            out.failed = true;
            break;
        }
        out.records.emplace_back(r);
    }
    out.printed = testing::internal::GetCapturedStdout();
    return out;
}

RecordPtr ReadOne(const std::string& bytes, int32_t revision, int32_t warn, std::string* printed = nullptr)
{
    ReadResult r = ReadAll(bytes, revision, warn);
    if (printed)
        *printed = r.printed;
    // Null means that not even the first record could be read. Records after the first are freed
    // with the local result.
    if (r.records.empty())
        return nullptr;
    return std::move(r.records[0]);
}

// An empty range counts as zero, so a block without a tail passes. The caller keeps `to` within
// the block's size.
bool AllZero(const FltRecord* r, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; i++)
        if (FltBytes(r)[i] != 0)
            return false;
    return true;
}

}  // namespace

// --- sizes and warnings -------------------------------------------------------------

TEST(ExpectedRecordSize, SizesAndWarningsPerRevision)
{
    struct Case { int32_t opcode, length, revision, warn, want; const char* printed; };
    // The result is the larger of the given length and the layout's size. A 76-byte polygon under
    // revision 1500 stays 76 and reports 64 - 76 = -12; a 260-byte header under 1501 grows to 272
    // and reports 272 - 260 = 12. Turning warn off drops the text but not the growth.
    const Case cases[] = {
        {2, 32, 1500, 1, 32, ""},
        {2, 32, 1600, 1, 32, ""},
        {5, 76, 1500, 1, 76, "Warning! Structure OPCODE_POLYGON is -12 bytes smaller (64-76)\n"},
        {5, 76, 1500, 0, 76, ""},
        {1, 260, 1501, 1, 272, "Warning! Structure OPCODE_HEADER is 12 bytes bigger (272-260)\n"},
        {1, 260, 1501, 0, 272, ""},
        // The threshold: 1500 and anything below it select the old sizes.
        {5, 64, 1500, 1, 64, ""},
        {5, 64, 1501, 1, 76, "Warning! Structure OPCODE_POLYGON is 12 bytes bigger (76-64)\n"},
        {5, 64, 0, 1, 64, ""},
        {5, 64, -7, 1, 64, ""},
        {69, 56, 1570, 1, 56, "Warning! Structure OPCODE_VERTEX_WITH_NORMAL is -4 bytes smaller (52-56)\n"},
        {32, 4228, 1600, 1, 4232, "Warning! Structure OPCODE_COLOR_TABLE is 4 bytes bigger (4232-4228)\n"},
        {67, 8, 1570, 1, 8, ""},
        {200, 20, 1500, 1, 20, ""},
        {200, 20, 1600, 1, 20, ""},
        {49, 68, 1500, 1, 68, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        int32_t got = ExpectedRecordSize(c.opcode, c.length, c.revision, c.warn);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.want) << "opcode " << c.opcode << " revision " << c.revision;
        EXPECT_EQ(printed, c.printed) << "opcode " << c.opcode << " revision " << c.revision;
    }
}

// --- reading --------------------------------------------------------------------------

TEST(ReadNextFltRecord, BlockSizesAndZeroTail)
{
    // `length` is what the head says, `size` the block that must come back; it is larger where the
    // reader adds a zero tail.
    struct Case { int32_t opcode, length, revision; int32_t size; };
    const Case cases[] = {
        {2, 32, 1500, 32},
        {2, 32, 1600, 32},
        {1, 260, 1600, 272},   // grown to the new header size, tail zero
        {5, 76, 1500, 76},     // longer than expected: the whole record
        {33, 12, 1500, 13},    // long ID: one zero byte more
        {10, 4, 1500, 4},      // push: no body
        {200, 20, 1600, 20},   // no expected size: its own length
        {49, 20, 1500, 68},    // short matrix: room for its 16 floats
        {96, 16, 1600, 28},    // short switch: room for its four words
        {72, 8, 1500, 8},
    };
    for (const Case& c : cases) {
        FltBuilder b;
        b.Record(c.opcode, c.length);
        // The body bytes are never zero, so file content can be told from padding. The low four
        // bits follow the offset: byte 19 holds 0xA3.
        for (int32_t i = 4; i < c.length; i++)
            b.U8(i, 0xA0 | (i & 0x0F));
        RecordPtr r = ReadOne(b.bytes, c.revision, 0);
        ASSERT_TRUE(r) << "opcode " << c.opcode;
        EXPECT_EQ(r->size, c.size) << "opcode " << c.opcode;
        EXPECT_EQ(FltOpcode(r.get()), c.opcode);
        // The length stays the one from the file even when the block has grown: 260 in a block of
        // 272.
        EXPECT_EQ(FltLength(r.get()), c.length);
        // A push record ends with its head, so it has no body byte to compare.
        if (c.length > 4) {
            EXPECT_EQ(FltBytes(r.get())[c.length - 1], 0xA0 | ((c.length - 1) & 0x0F)) << "opcode " << c.opcode;
        }
        EXPECT_TRUE(AllZero(r.get(), c.length, r->size)) << "opcode " << c.opcode;
    }
}

TEST(ReadNextFltRecord, LongIdTextIsTerminated)
{
    // The eight characters fill bytes 4 to 11 completely. The string can only end at byte 12, the
    // zero byte the reader adds to a long ID.
    FltBuilder b;
    b.Record(33, 12).Text(4, "TANK_BOD");
    RecordPtr r = ReadOne(b.bytes, 1500, 0);
    ASSERT_TRUE(r);
    SwapFltRecord(r.get(), 1500);
    EXPECT_STREQ(reinterpret_cast<const char*>(FltBytes(r.get()) + 4), "TANK_BOD");
}

TEST(ReadNextFltRecord, ReadsRecordAfterRecord)
{
    FltBuilder b;
    // 260 is the header size of the old layout, so reading with warnings on must still print
    // nothing.
    b.Record(1, 260).U32(12, 1500);
    b.Record(10, 4);
    b.Record(2, 32).Text(4, "g1");
    b.Record(11, 4);
    ReadResult r = ReadAll(b.bytes, 1500, 1);
    EXPECT_FALSE(r.failed);
    ASSERT_EQ(r.records.size(), 4u);
    const int opcodes[] = {1, 10, 2, 11};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(FltOpcode(r.records[size_t(i)].get()), opcodes[i]);
    EXPECT_EQ(FltText(r.records[2].get(), 4, 8), "g1");
    EXPECT_EQ(r.printed, "");
}

TEST(ReadNextFltRecord, TruncatedAndOversizedRecords)
{
    struct Case { const char* what; std::string bytes; size_t records; bool failed; const char* printed; };
    FltBuilder cutBody;
    // The head promises 32 bytes but the file stops after 20. That still gives a record.
    cutBody.RecordWithLengthField(2, 32, 20).Text(4, "cut");
    FltBuilder cutHead;
    // The explicit count is needed because the literal starts with a zero byte and would otherwise
    // become an empty string.
    cutHead.Record(10, 4).Raw(std::string("\x00\x02\x00", 3));
    FltBuilder tooLong;
    // 0x8000 is 32768, one more than the largest length accepted.
    tooLong.RecordWithLengthField(5, 0x8000, 64);
    FltBuilder tiny;   // lengths below 4 still advance by the head
    tiny.RecordWithLengthField(10, 0, 4).RecordWithLengthField(11, 2, 4).Record(10, 4);
    const Case cases[] = {
        {"body cut short", cutBody.bytes, 1, false, ""},
        {"head cut short", cutHead.bytes, 1, true, "\nThe file ends inside the head of a record\n"},
        {"length 32768", tooLong.bytes, 0, true, "\nRecord 5 is too long (32768 bytes, at most 32767)\n"},
        {"lengths 0 and 2", tiny.bytes, 3, false, ""},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadAll(c.bytes, 1500, 1);
        EXPECT_EQ(r.records.size(), c.records) << c.what;
        EXPECT_EQ(r.failed, c.failed) << c.what;
        EXPECT_EQ(r.printed, c.printed) << c.what;
    }
    ReadResult cut = ReadAll(cutBody.bytes, 1500, 0);
    ASSERT_EQ(cut.records.size(), 1u);
    // The block has the size the head states; bytes 20 to 31, which the file lacks, read as zero.
    EXPECT_EQ(cut.records[0]->size, 32);
    EXPECT_EQ(FltText(cut.records[0].get(), 4, 8), "cut");
    EXPECT_TRUE(AllZero(cut.records[0].get(), 20, 32));
}

TEST(SkipFltRecord, MovesPastTheBody)
{
    FltBuilder b;
    b.Record(10, 4).Record(2, 32).RecordWithLengthField(5, 0, 4).Record(200, 20);
    TempDir dir;
    std::string f = dir.Write("m.flt", b.bytes);
    HandleFile file;
    ASSERT_NE(file.OpenRead(f.c_str()), 0);
    struct Step { int32_t opcode, position; };
    // Positions add up the lengths: 4, then 4 + 32 = 36. The polygon's length field is 0, yet its
    // 4-byte head is passed, giving 40; the last 20 bytes give 60.
    const Step steps[] = {{10, 4}, {2, 36}, {5, 40}, {200, 60}};
    for (const Step& s : steps) {
        EXPECT_EQ(SkipFltRecord(file), s.opcode);
        // Moving by 0 from the current position just reports where the reader stands.
        EXPECT_EQ(file.SeekRead(0, 1), s.position);
    }
    EXPECT_EQ(file.Eof(0), 1);
}

TEST(BaseNameOffset, FindsTheBaseName)
{
    struct Case { const char* path; int32_t want; };
    // Only a forward slash separates directories, so the backslash path gives 0. A path ending in
    // a slash gives its own length, which is the offset of an empty name.
    const Case cases[] = {
        {"models/tank/tank1.flt", 12}, {"tank.flt", 0}, {"models\\tank\\tank1.flt", 0},
        {"dir/", 4}, {"", 0}, {"../shared/a.flt", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseNameOffset(c.path), c.want) << "'" << c.path << "'";
}

TEST(FltFields, ReadZeroOutsideTheBlock)
{
    FltBuilder b;
    // The block is 12 bytes long. An int32 at 8 just fits, while one at 9, an int16 at 11 or a
    // double at 8 would need byte 12 or more and reads as 0.
    b.Record(200, 12).U32(4, 0x01020304).U32(8, 0x05060708);
    RecordPtr r = ReadOne(b.bytes, 1500, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(FltInt32(r.get(), 8), int32_t(0x08070605));   // unconverted: file order
    EXPECT_EQ(FltInt32(r.get(), 9), 0);
    EXPECT_EQ(FltInt16(r.get(), 11), 0);
    EXPECT_EQ(FltDouble(r.get(), 8), 0.0);
    EXPECT_EQ(FltInt8(r.get(), -1), 0);
    EXPECT_EQ(FltInt8(r.get(), 11), 8);
    // Text stops at the field's width or the block's end, whichever is first.
    EXPECT_EQ(FltText(r.get(), 4, 3), "\x01\x02\x03");
    EXPECT_EQ(FltText(r.get(), 8, 200), "\x05\x06\x07\x08");
    // Offset 12 is the block's end, so the text is empty whatever the width.
    EXPECT_EQ(FltText(r.get(), 12, 8), "");
}

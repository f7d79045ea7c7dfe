// OpenFlight records: read one at a time through a HandleFile, each into a
// zero-filled block large enough for the layout the tool chain assumes, then
// converted from the file's big-endian order to host order in place.
//
// Usage: test HandleFile::Eof(0) before each read, then
//     FltRecord* r = ReadNextFltRecord(file, revision, warn);   // null: exit 1
//     SwapFltRecord(r, revision);                                // exactly once
//     ... FltInt32(r, 12), FltText(r, 4, 8) ...
//     FreeFltRecord(r);
#pragma once
#include <cstdint>
#include <string>

class HandleFile;

// Revisions up to this one use the old record layouts, every later one the new.
constexpr int32_t kLastOldFormatRevision = 1500;

// One record in memory, one heap block: this head, then `size` bytes that
// mirror the file record at the same offsets (byte 0 is the opcode's first
// byte). Bytes 0-1 hold the opcode and 2-3 the length in host order; the body
// is in file order until SwapFltRecord converts it. Every byte the file did
// not supply is zero. `size` is at least the record's length, the expected
// size of its opcode (one more for a long ID, so its text always ends in a
// zero byte) and the end of the fields that its conversion names.
struct FltRecord {
    int32_t size;
};

inline uint8_t* FltBytes(FltRecord* record) { return reinterpret_cast<uint8_t*>(record + 1); }
inline const uint8_t* FltBytes(const FltRecord* record)
{
    return reinterpret_cast<const uint8_t*>(record + 1);
}

// Opcode and length exactly as read (signed 16-bit).
int16_t FltOpcode(const FltRecord* record);
int16_t FltLength(const FltRecord* record);

// Host-order field readers for a converted record. A field that does not lie
// wholly inside the block reads as 0, so a short record yields zeros for the
// fields it lacks and nothing is ever read past the block.
int8_t FltInt8(const FltRecord* record, int32_t offset);
int16_t FltInt16(const FltRecord* record, int32_t offset);
uint16_t FltUInt16(const FltRecord* record, int32_t offset);
int32_t FltInt32(const FltRecord* record, int32_t offset);
float FltFloat(const FltRecord* record, int32_t offset);
double FltDouble(const FltRecord* record, int32_t offset);

// A text field of `width` bytes at `offset`: up to its first zero byte, and
// never more than the field's width or what the block holds.
std::string FltText(const FltRecord* record, int32_t offset, int32_t width);

// Gives the block back to the heap; null is allowed.
void FreeFltRecord(FltRecord* record);

// --- reading --------------------------------------------------------------------

// Reads the record at the read position of file. Null after a message when
// the block cannot be allocated ("\nCan not allocate memory for record %d len
// = %d\n"), when the length field is 32768 or more (it reads negative) or when
// the file ends inside the record's four-byte head; every caller then ends
// with status 1. A file that ends inside the body gives the record with the
// missing bytes zero. A file that could not be read (HandleFile::ReadFailed)
// gives null without a message: the caller reports it as a file that does
// not open. warn non-zero prints the size warnings.
FltRecord* ReadNextFltRecord(HandleFile& file, int32_t formatRevision, int32_t warn);

// Bytes to allocate for a record: the larger of length and the expected size
// of opcode under formatRevision; prints "Warning! Structure %s is %d bytes
// bigger (%d-%d)\n" or "... smaller ..." when warn is set and they differ.
int32_t ExpectedRecordSize(int32_t opcode, int32_t length, int32_t formatRevision, int32_t warn);

// Reads opcode and length and moves the read position past the body; gives
// the opcode. A length below 4 moves nothing past the head; so does a length
// of 32768 or more (which reads negative), and a head the file cuts short
// reads as opcode 0.
int32_t SkipFltRecord(HandleFile& file);

// Index just past the last '/' of path (0 when there is none); a backslash
// is an ordinary character.
int32_t BaseNameOffset(const char* path);

// --- byte order conversion --------------------------------------------------------

// Converts the numeric fields of the 25 known record types in place, by the
// old layouts for formatRevision <= 1500 and the new ones above. Prints
// "Switch can only have 1 mask\n" for a switch record whose value at byte 16
// is greater than 1. Other opcodes are left as they are.
void SwapFltRecord(FltRecord* record, int32_t formatRevision);

// SwapTable: number of runs, then per run {count, offset from the record's
// first byte, field size}. Converts every 2, 4 or 8 byte field of the runs
// that lies wholly inside the first `size` bytes of record.
void SwapByTable(void* record, const int32_t* table, int32_t size);

// SwapList: field sizes closed by -1, walked from start. Entries of 2, 4 and
// 8 convert that field, any other entry passes over that many bytes. Only
// fields wholly inside the first `room` bytes from start are converted.
void SwapByList(void* start, const int32_t* list, int32_t room);

// The byte at which the fields that SwapFltRecord converts for opcode end
// under formatRevision; 0 for opcodes without a description and for the
// vertex list, which is converted by count. The reader sizes every block to
// hold at least this much, so a short matrix or switch record is converted
// and read as zeros past its end instead of past its block.
int32_t ConvertedRecordEnd(int32_t opcode, int32_t formatRevision);

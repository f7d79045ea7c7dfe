// RecordHex: dumps the records of an OpenFlight model as hexadecimal bytes,
// all of them or those of one opcode. It has its own reader, which converts
// only each record's opcode and length.
#pragma once
#include <cstdint>

// A read-only file with a read buffer of its own, so that a model of many
// small records costs few read calls.
class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool Open(const char* name);
    void Close();
    // Up to n bytes; fewer only at the end of the file or on a read error.
    int32_t Read(void* out, int32_t n);
    // True when no byte is left (or the file can no longer be read).
    bool AtEnd();
    bool Failed() const { return failed; }

private:
    bool Fill();
    int fd = -1;
    bool failed = false;
    int32_t pos = 0, end = 0;
    uint8_t buffer[1 << 16];
};

// One raw record, one heap block: this head, then `count` bytes as they stand
// in the file, except that bytes 0-1 (opcode) and 2-3 (length) are in host
// order. count is 4 plus the body bytes that the file supplied.
struct RawRecord {
    int32_t count;
};

inline uint8_t* RawBytes(RawRecord* record) { return reinterpret_cast<uint8_t*>(record + 1); }

int RecordDumperMain(int argc, char** argv);

// Null after a message when the block cannot be allocated (a length of 32768
// or more, which reads negative, included) or the file ends inside the head.
RawRecord* ReadRawRecord(RawFile& file);

// Prints the record's name (or the unknown-record line) and its first count
// bytes: its length, or fewer when the file ended inside its body.
void DumpRecord(const uint8_t* bytes, uint16_t opcode, uint16_t length, int32_t count);

// The name line, the bytes 16 to a line, then a line of 47 dashes and an
// empty line.
void HexDump(const char* name, const uint8_t* bytes, uint32_t count);

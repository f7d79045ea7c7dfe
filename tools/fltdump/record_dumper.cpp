/*
 * Reads an OpenFlight model record by record and prints each one, or those of one chosen opcode,
 * as a name line and rows of hexadecimal bytes. RecordDumperMain loops until RawFile::AtEnd:
 * ReadRawRecord builds a heap block from the buffered bytes, DumpRecord picks the heading and
 * HexDump formats the bytes. Opcode and length are in host order inside the block, so the loop
 * puts them back into file order before dumping. The loop owns each block and frees it before
 * reading the next.
 */
#include "tools/fltdump/record_dumper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

#include "common/file_name.h"
#include "common/tool_support.h"

namespace {

struct RecordName {
    int16_t opcode;
    const char* name;
};

// The names printed above each record; every other opcode is unknown.
const RecordName kRecordNameTable[] = {
    {1, "Header"}, {2, "Group"}, {4, "Object"}, {5, "Polygon"}, {10, "Push"}, {11, "Pop"},
    {14, "Degree of Freedom"}, {19, "Push Subface"}, {20, "Pop Subface"}, {31, "Text Comment"},
    {32, "Color Table"}, {33, "Long Identifier"}, {49, "Transformation Matrix"}, {50, "Vector"},
    {55, "Binary Separating Plane"}, {60, "Replicate Code"}, {61, "Local Instance"},
    {62, "Local Instance Library"}, {63, "External Reference"}, {64, "Texture Reference"},
    {66, "Material Table"}, {67, "Shared Vertex or Vertex Palette"}, {68, "Vertex Coordinate"},
    {69, "Vertex with Normal"}, {70, "Vertex with Normal and UV"}, {71, "Vertex with UV"},
    {72, "Vertex List"}, {73, "Level Of Detail"}, {74, "Bounding Box"},
    {76, "Rotate about Edge Transform"}, {77, "Scale Transform"}, {78, "Translate Transform"},
    {79, "Scale with independent XYZ"}, {80, "Rotate about Point Transform"},
    {81, "Rotate and/or Scale Transform"}, {82, "Put Transform"},
    {83, "Eyepoint and Trackplane Position"}, {87, "Road Segment"}, {88, "Road Zone"},
    {89, "Morphing Vertex List"}, {90, "Linkage Record"}, {91, "Sound Bead"}, {92, "Road Path Bead"},
    {93, "Sound Palette"}, {94, "General Matrix Transform"}, {95, "Text Bead"}, {96, "Switch Bead"},
    {97, "Line Style Record"}, {98, "Clipping Quadrilateral Bead"}, {101, "Light Source Record"},
    {102, "Light Source Palette"}, {103, "Delaunay Header"}, {104, "Delaunay Points"},
    {105, "Bounding Sphere"}, {106, "Bounding Cylinder"}, {108, "Bounding Volume Center"},
    {109, "Bounding Volume Orientation"}, {112, "Texture Mapping Palette"}, {113, "Material Palette"},
    {114, "Color Name Palette"}, {115, "Continuously Adaptive Terrain"}, {116, "CAT Data"},
    {122, "Push Attribute"}, {123, "Pop Attribute"},
};

const char* FindRecordName(uint16_t opcode)
{
    // Compared as unsigned, so an opcode of 32768 or more stays positive and matches nothing here.
    for (const RecordName& n : kRecordNameTable)
        if (uint16_t(n.opcode) == opcode)
            return n.name;
    // Null makes DumpRecord print its unknown-record line with the opcode and length.
    return nullptr;
}

const char* const kUsage[] = {
    "RecordHex - Tool to dump the content of flt file",
    "Usage: RecordHex fltfile [fltopcode]",
    "where fltfile is the flt file to be dumped",
    "      fltopcode is the flt opcode to be dumped (Default to dump all)\n",
    nullptr,
};

// The leading newline ends the last row of bytes, which HexDump leaves open.
const char kSeparator[] = "\n-----------------------------------------------\n\n";

}  // namespace

// --- the file -------------------------------------------------------------------------

RawFile::~RawFile() { Close(); }

bool RawFile::Open(const char* name)
{
    fd = OpenInputFile(name);
    // An empty buffer makes the first Read or AtEnd call Fill.
    pos = end = 0;
    failed = false;
    return fd >= 0;
}

void RawFile::Close()
{
    if (fd >= 0)
        ::close(fd);
    // Marks the file closed, so the destructor's Close after an explicit one does nothing, and
    // Fill reports no data.
    fd = -1;
}

// Replaces the whole buffer, so it may be called only when pos has reached end, as both callers
// check. False means end of file, a closed file or a read error; only the error sets failed.
bool RawFile::Fill()
{
    pos = end = 0;
    if (fd < 0)
        return false;
    ssize_t got;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    // A read interrupted by a signal was retried above and does not count as a failure.
    if (got < 0)
        failed = true;
    // An error returns -1, which must not become a buffer end.
    end = got > 0 ? int32_t(got) : 0;
    return end > 0;
}

// Copies from the buffer in pieces and refills it in between. With 10 bytes buffered and n = 24,
// the first pass copies 10, Fill loads more, and the second pass copies 14. With n of 0 or less it
// returns 0 without touching the file.
int32_t RawFile::Read(void* out, int32_t n)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    int32_t got = 0;
    while (got < n) {
        if (pos == end && !Fill())
            break;
        int32_t take = end - pos < n - got ? end - pos : n - got;
        std::memcpy(p + got, buffer + pos, size_t(take));
        pos += take;
        got += take;
    }
    return got;
}

// May read ahead into the buffer but consumes nothing, so the next Read still gets the first of
// those bytes. It is also true after a read error, so the caller has to ask Failed() once its loop
// ends.
bool RawFile::AtEnd() { return pos == end && !Fill(); }

// --- records ----------------------------------------------------------------------------

RawRecord* ReadRawRecord(RawFile& file)
{
    uint8_t head[4];
    // The main loop calls this only when at least one byte is left, so a short head here means one
    // to three stray bytes or a failed read.
    if (file.Read(head, 4) != 4) {
        std::printf("\nThe file ends inside the head of a record\n");
        return nullptr;
    }
    // The file is big-endian: head bytes 00 05 00 40 give opcode 5 and length 64.
    int16_t opcode = int16_t((head[0] << 8) | head[1]);
    int16_t length = int16_t((head[2] << 8) | head[3]);
    // A negative length (32768 or more) cannot be allocated.
    void* block = length < 0 ? nullptr : std::malloc(sizeof(RawRecord) + size_t(length < 4 ? 4 : length));
    if (block == nullptr) {
        std::printf("\nCan not allocate memory for record %d len = %d\n", opcode, length);
        return nullptr;
    }
    // count starts at 4 for the head. The block has room for these four bytes even when the length
    // claims fewer.
    RawRecord* record = new (block) RawRecord{4};
    uint8_t* bytes = RawBytes(record);
    std::memcpy(bytes, &opcode, 2);
    std::memcpy(bytes + 2, &length, 2);
    // A body cut short by the end of the file is dumped as far as it goes.
    if (length > 4)
        record->count += file.Read(bytes + 4, length - 4);
    // The caller releases the block with std::free. A length below 4 reads no body, so the next
    // record starts right after this head.
    return record;
}

void HexDump(const char* name, const uint8_t* bytes, uint32_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Three characters a byte; a record is at most 32767 bytes.
    static char text[3 * 32768];
    std::fputs(name, stdout);
    std::fputc('\n', stdout);
    size_t n = 0;
    for (uint32_t i = 0; i < count; i++) {
        // The largest record needs 3 * 32767 - 1 = 98300 characters and fits in the 98304 of text;
        // a larger count goes out in several writes.
        if (n + 3 > sizeof text) {
            std::fwrite(text, 1, n, stdout);
            n = 0;
        }
        text[n++] = kDigits[bytes[i] >> 4];
        text[n++] = kDigits[bytes[i] & 15];
        // The separator stands between bytes, not after the last: a newline after bytes 16, 32 and
        // so on, otherwise a space.
        if (i + 1 < count)
            text[n++] = (i + 1) % 16 == 0 ? '\n' : ' ';
    }
    std::fwrite(text, 1, n, stdout);
    std::fputs(kSeparator, stdout);
}

void DumpRecord(const uint8_t* bytes, uint16_t opcode, uint16_t length, int32_t count)
{
    if (const char* name = FindRecordName(opcode)) {
        HexDump(name, bytes, uint32_t(count));
        return;
    }
    std::printf("Record type is unknown (%d), length is %d\n", opcode, length);
    HexDump("Unsupported Type", bytes, uint32_t(count));
}

int RecordDumperMain(int argc, char** argv)
{
    // The dump is many times the model's size: one large buffer for it.
    static char outBuffer[1 << 20];
    // setvbuf has to come before the first output on stdout. The buffer is static because stdout
    // still uses it when it is flushed after this function returns.
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    BeginStdoutProduct();

    std::printf("RecordHex v1.0 by Dravik\n\n");
    if (argc < 2) {
        PrintLines(kUsage);
        return 1;
    }
    // The name is opened as given, whatever its length.
    const char* name = argv[1];
    RawFile file;
    if (!file.Open(name)) {
        std::printf("Can not open input file %s\n", name);
        return 1;
    }
    // -1 selects all records and cannot collide with an opcode, which is 0 to 65535 here. atoi
    // turns text that is not a number into 0, which selects opcode 0.
    int32_t filter = argc > 2 ? std::atoi(argv[2]) : -1;

    while (!file.AtEnd()) {
        RawRecord* record = ReadRawRecord(file);
        // ReadRawRecord has already printed the reason.
        if (record == nullptr)
            return 1;
        uint8_t* bytes = RawBytes(record);
        uint16_t opcode, length;
        std::memcpy(&opcode, bytes, 2);
        std::memcpy(&length, bytes + 2, 2);
        if (filter == -1 || filter == opcode) {
            // Back to file order, so the dump shows the bytes as they stand.
            bytes[0] = uint8_t(opcode >> 8);
            bytes[1] = uint8_t(opcode);
            bytes[2] = uint8_t(length >> 8);
            bytes[3] = uint8_t(length);
            // A record is dumped to its own length, even one that claims
            // fewer than its four head bytes; a body that the file cut short
            // shows only what the file supplied.
            int32_t shown = record->count < length ? record->count : length;
            // With a length of 100 and a file that ends after 60 body bytes, count is 64 and 64
            // bytes are shown; with a length of 2, count is 4 and 2 bytes are shown.
            DumpRecord(bytes, opcode, length, shown);
        }
        // Skipped records are freed here too.
        std::free(record);
    }
    // AtEnd ends the loop on a read error as well as at the real end. failed stays set until the
    // next Open, so an error inside a record's body is also caught here.
    if (file.Failed()) {
        std::printf("Can not read input file %s\n", name);
        return 1;
    }
    file.Close();
    return EndStdoutProduct(0);
}

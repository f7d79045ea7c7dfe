/*
 * Pins the exact text RecordHex prints for small models built in memory: record names, rows of 16
 * bytes, the opcode filter and the messages for files it can not finish. Hex writes the bytes to a
 * scratch folder and runs the tool; Dump adds the checks for status 0 and the banner, and hands
 * back the rest. Tests of failing runs therefore call Hex or RunTool and compare the banner
 * themselves. Expected dumps are joined from a name, the bytes and kSeparator.
 */
#include <gtest/gtest.h>

#include "flt/flt_builder.h"
#include "fltdump/tool_run.h"

namespace {

const char kBanner[] = "RecordHex v1.0 by Dravik\n\n";
// The first newline ends the last row of bytes, since the rows themselves are compared without
// one.
const char kSeparator[] = "\n-----------------------------------------------\n\n";

// args is joined straight to the file name, so it has to begin with a space.
ToolRun Hex(const std::string& bytes, const std::string& args = "")
{
    TempDir dir;
    dir.Write("m.flt", bytes);
    return RunTool(dir, "RecordHex", "m.flt" + args);
}

// For runs that should succeed. The "- 1" leaves the array's closing NUL out of the banner's
// length.
std::string Dump(const std::string& bytes, const std::string& args = "")
{
    ToolRun r = Hex(bytes, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.compare(0, sizeof kBanner - 1, kBanner), 0) << r.output;
    return r.output.substr(sizeof kBanner - 1);
}

}  // namespace

TEST(RecordHex, LayoutOfTheDump)
{
    FltBuilder push;
    push.Record(10, 4);
    EXPECT_EQ(Dump(push.bytes), std::string("Push\n00 0A 00 04") + kSeparator);

    // Sixteen bytes just fill a row, and no empty second row may follow. Bytes 8 to 11 are never
    // set and are expected as zeros.
    FltBuilder sixteen;
    sixteen.Record(72, 16).U32(4, 0xDEADBEEF).U32(12, 0x0102ABCD);
    EXPECT_EQ(Dump(sixteen.bytes), std::string("Vertex List\n00 48 00 10 DE AD BE EF 00 00 00 00 01 02 AB CD") +
                                       kSeparator);

    // Four head bytes and 13 letters make 17, so the last letter, M (4D), wraps to a row of its
    // own.
    FltBuilder seventeen;
    seventeen.Record(33, 17).Text(4, "ABCDEFGHIJKLM");
    EXPECT_EQ(Dump(seventeen.bytes),
              std::string("Long Identifier\n00 21 00 11 41 42 43 44 45 46 47 48 49 4A 4B 4C\n4D") + kSeparator);
}

TEST(RecordHex, NamesAndUnknownOpcodes)
{
    struct Case { int opcode, length; const char* head; };
    // Opcode -1 is stored as FFFF and shown as 65535: this tool reads opcodes as unsigned.
    const Case cases[] = {
        {96, 4, "Switch Bead\n"},
        {67, 4, "Shared Vertex or Vertex Palette\n"},
        {81, 4, "Rotate and/or Scale Transform\n"},
        {9, 4, "Record type is unknown (9), length is 4\nUnsupported Type\n"},
        {300, 8, "Record type is unknown (300), length is 8\nUnsupported Type\n"},
        {-1, 4, "Record type is unknown (65535), length is 4\nUnsupported Type\n"},
    };
    for (const Case& c : cases) {
        FltBuilder b;
        b.Record(c.opcode, c.length);
        std::string got = Dump(b.bytes);
        // Only the start is compared, as the bytes that follow differ with opcode and length. The
        // full text of an unknown record is checked once, below.
        EXPECT_EQ(got.substr(0, std::string(c.head).size()), c.head) << c.opcode;
    }
    FltBuilder b;
    b.Record(300, 8).U32(4, 0x01020304);
    EXPECT_EQ(Dump(b.bytes), std::string("Record type is unknown (300), length is 8\nUnsupported Type\n"
                                         "01 2C 00 08 01 02 03 04") + kSeparator);
}

TEST(RecordHex, OpcodeFilter)
{
    FltBuilder b;
    // The last byte tells the two polygons apart, so a filter that lost, repeated or swapped one
    // would show.
    b.Record(10, 4).Record(5, 8).Record(0, 4).Record(11, 4).Record(5, 8).U8(7, 1);
    const std::string all = std::string("Push\n00 0A 00 04") + kSeparator + "Polygon\n00 05 00 08 00 00 00 00" +
                            kSeparator + "Record type is unknown (0), length is 4\nUnsupported Type\n00 00 00 04" +
                            kSeparator + "Pop\n00 0B 00 04" + kSeparator + "Polygon\n00 05 00 08 00 00 00 01" +
                            kSeparator;
    struct Case { const char* args; std::string want; };
    // 0 selects records of opcode 0, while -1 means all, like no argument. "5x" counts as 5 and
    // the word after it is ignored; an opcode the file lacks leaves just the banner.
    const Case cases[] = {
        {"", all},
        {" 5", std::string("Polygon\n00 05 00 08 00 00 00 00") + kSeparator + "Polygon\n00 05 00 08 00 00 00 01" +
                   kSeparator},
        {" 0", std::string("Record type is unknown (0), length is 4\nUnsupported Type\n00 00 00 04") + kSeparator},
        {" -1", all},
        {" 5x extra", std::string("Polygon\n00 05 00 08 00 00 00 00") + kSeparator +
                          "Polygon\n00 05 00 08 00 00 00 01" + kSeparator},
        {" 99", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dump(b.bytes, c.args), c.want) << "args '" << c.args << "'";
}

TEST(RecordHex, FailuresAndCutFiles)
{
    TempDir dir;
    ToolRun usage = RunTool(dir, "RecordHex", "");
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.output, std::string(kBanner) +
                                "RecordHex - Tool to dump the content of flt file\n"
                                "Usage: RecordHex fltfile [fltopcode]\n"
                                "where fltfile is the flt file to be dumped\n"
                                "      fltopcode is the flt opcode to be dumped (Default to dump all)\n\n");
    ToolRun missing = RunTool(dir, "RecordHex", "nothere.flt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, std::string(kBanner) + "Can not open input file nothere.flt\n");

    // A body cut short dumps the bytes the file holds; a cut head and a
    // length of 32768 or more end the run with status 1.
    FltBuilder body;
    // The head promises 32 bytes but only 6 are there. The two after the head are 67 31, the
    // letters "g1".
    body.Record(10, 4).RecordWithLengthField(2, 32, 6).U16(4, 0x6731);
    ToolRun cutBody = Hex(body.bytes);
    EXPECT_EQ(cutBody.status, 0);
    EXPECT_EQ(cutBody.output, std::string(kBanner) + "Push\n00 0A 00 04" + kSeparator + "Group\n00 02 00 20 67 31" +
                                  kSeparator);
    FltBuilder head;
    // The count of 3 is needed: without it the string would end at the first NUL and be empty.
    head.Record(10, 4).Raw(std::string("\x00\x0B\x00", 3));
    ToolRun cutHead = Hex(head.bytes);
    EXPECT_EQ(cutHead.status, 1);
    EXPECT_EQ(cutHead.output, std::string(kBanner) + "Push\n00 0A 00 04" + kSeparator +
                                  "\nThe file ends inside the head of a record\n");
    FltBuilder big;
    // 0x8000 is the first length that turns negative in a signed 16-bit value, hence the -32768 in
    // the message.
    big.RecordWithLengthField(5, 0x8000, 64);
    ToolRun tooBig = Hex(big.bytes);
    EXPECT_EQ(tooBig.status, 1);
    EXPECT_EQ(tooBig.output, std::string(kBanner) + "\nCan not allocate memory for record 5 len = -32768\n");

    // Lengths below 4 still take the head, but the dump shows only as many
    // bytes as the record's length says.
    FltBuilder tiny;
    // Lengths 2 and 0 show two bytes and none, yet each record takes four bytes of the file, so
    // the third is found at byte 8.
    tiny.RecordWithLengthField(10, 2, 4).RecordWithLengthField(11, 0, 4).Record(10, 4);
    EXPECT_EQ(Dump(tiny.bytes), std::string("Push\n00 0A") + kSeparator + "Pop\n" + kSeparator + "Push\n00 0A 00 04" +
                                    kSeparator);
}

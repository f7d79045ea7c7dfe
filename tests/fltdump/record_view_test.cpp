/*
 * Pins the text RecordView prints for each kind of record, and its messages and status when a file
 * can not be read to the end. View writes a built model to a scratch folder, runs the tool, checks
 * the banner and returns what follows it. The tool keeps counters from record to record (push and
 * subface level, polygon and vertex number, palette offset), so the order of records in a model is
 * part of what a test checks. The last test calls RunTool itself, because it needs the prompt, odd
 * file names or a failing status.
 */
#include <gtest/gtest.h>

#include "flt/flt_builder.h"
#include "fltdump/tool_run.h"

namespace {

const char kBanner[] = "\nRecordView v1.0 by Dravik\n\n";

// RecordView's output for a model, banner taken off.
std::string View(const FltBuilder& model, int* status = nullptr)
{
    // Without a status pointer the run must end with 0; with one, the caller judges the status.
    TempDir dir;
    dir.Write("m.flt", model.bytes);
    ToolRun r = RunTool(dir, "RecordView", "m.flt");
    if (status)
        *status = r.status;
    else
        EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.compare(0, sizeof kBanner - 1, kBanner), 0) << r.output;
    // Output shorter than the banner is returned whole: substr would throw on a start past the
    // end, and the check above has already recorded the failure.
    return r.output.substr(r.output.size() < sizeof kBanner - 1 ? 0 : sizeof kBanner - 1);
}

// Returns the builder so that a test can chain its own records on. The byte at 62 is what prints
// as "Unit used".
FltBuilder& Header(FltBuilder& b)
{
    return b.Record(1, 260).Text(4, "db").U32(12, 1500).Text(20, "Mon Jan 08 12:45:39 2001").U8(62, 4);
}

}  // namespace

TEST(RecordView, LevelsAndCounters)
{
    FltBuilder b;
    // Levels are printed after they change: the push shows 1 and the pop that closes it shows 0.
    Header(b).Record(10, 4).Record(2, 32).Text(4, "g1").Record(11, 4);
    EXPECT_EQ(View(b), "-----Header db  is created on Mon Jan 08 12:45:39 2001Unit used = 4\n"
                       "-----Push 1\n-----Group g1\n-----Pop 0\n");

    // A second header resets the push level and the polygon number, not the
    // subface level.
    FltBuilder two;
    // Leaves the push level and the subface level at 1, and one polygon counted, for the second
    // header to act on.
    Header(two).Record(10, 4).Record(19, 4).Record(5, 64).Text(4, "p1");
    // The polygon is number 0 again and the push is level 1 again. The subface level carries on
    // from 1, so the two pops print 0 and -1; it does not stop at zero.
    Header(two).Record(5, 64).Record(10, 4).Record(20, 4).Record(20, 4);
    // Serves for both polygons although just the first has a name, as the name is not printed.
    const char* poly0 =
        "-----Polygon 0 PrimaryColor 0 SecondaryColor 0 TextureNo 0\n"
        "DetailTextureNo 0 TexWhite 0 TemplateTransparency 0\n"
        "PackedPrimaryColor 0 PackedSecondaryColor 0\n";
    std::string header = "-----Header db  is created on Mon Jan 08 12:45:39 2001Unit used = 4\n";
    EXPECT_EQ(View(two), header + "-----Push 1\n-----Push SubFace 1\n" + poly0 + header + poly0 +
                             "-----Push 1\n-----Pop SubFace 0\n-----Pop SubFace -1\n");
}

TEST(RecordView, VertexPaletteAndVertexList)
{
    FltBuilder b;
    // The 104 is printed as stored and plays no part in the offsets. Those start at 8, behind this
    // record, and grow by each vertex's length: 8 + 40 = 48, + 56 = 104, + 48 = 152.
    b.Record(67, 8).U32(4, 104);
    b.Record(68, 40).F64(8, 1.5).F64(16, -2).F64(24, 3);
    b.Record(70, 56).F64(8, 1).F32(32, 0.5f).F32(36, 0.25f).F32(40, 1).F32(44, 0.75f).F32(48, 2);
    b.Record(69, 48).F32(40, -1);
    b.Record(71, 48).F64(24, 9).F32(32, 0.5f).F32(36, 1);
    // Length 12 leaves 8 bytes after the head, which is two offsets of 4 bytes.
    b.Record(72, 12).U32(4, 8).U32(8, 48);
    // A second palette record starts the vertex number at 0 and the offset at 8 again.
    b.Record(67, 8).U32(4, 8);
    b.Record(68, 40);
    EXPECT_EQ(View(b),
              "-----Shared_Vertex 104\n"
              "-----Vertex_Coordinate 0 Offset 8\n"
              "x = 1.500000 y = -2.000000 z = 3.000000\n"
              "-----Vertex_Texture_Normal 1 Offset 48\n"
              "x = 1.000000 y = 0.000000 z = 0.000000v = 0.750000 v = 2.000000\n"
              "nx = 0.500000 ny = 0.250000 nz = 1.000000\n"
              "-----Vertex_Normal 2 Offset 104\n"
              "x = 0.000000 y = 0.000000 z = 0.000000\n"
              "nx = 0.000000 ny = 0.000000 nz = -1.000000\n"
              "-----Vertex_Texture 3 Offset 152\n"
              "x = 0.000000 y = 0.000000 z = 9.000000 u = 0.500000 v = 1.000000\n"
              "-----VertexList TotalVertices 2  Vertex Offset 8 48\n"
              "-----Shared_Vertex 8\n"
              "-----Vertex_Coordinate 0 Offset 8\n"
              "x = 0.000000 y = 0.000000 z = 0.000000\n");
}

TEST(RecordView, UnsupportedRecords)
{
    struct Case { int opcode, length; const char* name; };
    // Some opcodes have a name but no layout of their own, others not even a name. -2 is printed
    // with its sign, so opcodes are read as signed here.
    const Case cases[] = {
        {14, 376, "OPCODE_UNKNOWN (14)"},
        {96, 28, "OPCODE_UNKNOWN (96)"},
        {101, 20, "OPCODE_LIGHT_SOURCE_RECORD (101)"},
        {50, 8, "OPCODE_VECTOR (50)"},
        {123, 4, "OPCODE_POP_ATTRIBUTE (123)"},
        {124, 4, "OPCODE_UNKNOWN (124)"},
        {73, 72, "OPCODE_UNKNOWN (73)"},
        {-2, 4, "OPCODE_UNKNOWN (-2)"},
    };
    for (const Case& c : cases) {
        FltBuilder b;
        b.Record(c.opcode, c.length);
        EXPECT_EQ(View(b), std::string("\n-----Unsupported Record Type!!!\nRecord type is ") + c.name +
                               " Record len is " + std::to_string(c.length) + "\n");
    }
}

TEST(RecordView, PolygonLongIdAndTexts)
{
    FltBuilder b;
    // The two color numbers print in hex, 0xFFFF as ffff, while the detail texture at byte 26 is a
    // signed decimal: 0xFFFE gives -2.
    b.Record(5, 64).Text(4, "p1").U8(19, 1).U16(20, 0xABC).U16(22, 0xFFFF).U8(25, 2).U16(26, 0xFFFE).U16(28, 7);
    b.U32(56, 0xFF8040C0u).U32(60, 0x12);
    // Eight letters fill the record to its end at byte 12, so only the length can stop the print.
    b.Record(33, 12).Text(4, "TANK_BOD");
    // Texts that fill their fields: no more than the field is printed.
    b.Record(2, 32).Text(4, "ABCDEFGH").U16(12, 0x4142);
    // The name fills bytes 4 to 11 and four letters A follow at once, so a print that ran past the
    // field would show them.
    b.Record(55, 48).Text(4, "PLANE_01").U32(12, 0x41414141).F64(40, -1);
    // The path fills its 200 bytes, 4 to 203, with TAIL right behind it. The expected line also
    // lacks "dir/": the folder is dropped.
    b.Record(63, 212).Text(4, "dir/" + std::string(196, 'x')).Text(204, "TAIL");
    b.Record(64, 216).Text(4, "tex/wall.rgb").U32(204, 0xA).U32(208, 3).U32(212, 4);
    // The material prints just its length. Entry 511 lies at 132 + 4 * 511 = 2176, the last 4
    // bytes of the color table.
    b.Record(66, 11780).Record(32, 2180).U32(132, 0xFF0000FF).U32(132 + 4 * 511, 7);
    std::string colors = "-----Color_Table 2180\nff0000ff 0 0 0 0 0 0 0\n";
    // The 512 colors make 64 rows of 8. Row 0 and row 63 hold the two set entries, so rows 1 to 62
    // are all zeros.
    for (int i = 1; i < 63; i++)
        colors += "0 0 0 0 0 0 0 0\n";
    colors += "0 0 0 0 0 0 0 7\n";
    EXPECT_EQ(View(b),
              "-----Polygon 0 PrimaryColor abc SecondaryColor ffff TextureNo 7\n"
              "DetailTextureNo -2 TexWhite 1 TemplateTransparency 2\n"
              "PackedPrimaryColor ff8040c0 PackedSecondaryColor 12\n"
              "-----LongID TANK_BOD\n"
              "-----Group ABCDEFGH\n"
              "-----BSP PLANE_01\n"
              "a = 0.000000 b = 0.000000 c = 0.000000 d = -1.000000\n"
              "Ext filename " + std::string(196, 'x') + "\n"
              "-----TextureReference tex/wall.rgb a 3 4\n"
              "-----Material 11780\n" + colors);
}

TEST(RecordView, TransformsAndMatrix)
{
    FltBuilder b;
    b.Record(49, 68);
    // Each entry holds its own index, so a swapped row or column would show in the output.
    for (int i = 0; i < 16; i++)
        b.F32(4 + 4 * i, float(i));
    b.Record(49, 20).F32(4, 1).F32(8, 2).F32(12, 3).F32(16, 4);   // short: the rest reads 0
    // Setting just the first and last double of the two points, at bytes 8 and 48, pins both ends
    // of the layout.
    b.Record(74, 56).F64(8, -1).F64(48, 1);
    b.Record(78, 56).F64(8, 1).F64(48, 6);
    // The word at byte 4 is signed and printed twice, as a float and as an integer; uint32_t(-3)
    // must come back as -3.
    b.Record(80, 48).U32(4, uint32_t(-3)).F64(24, 2).F32(44, 45);
    // A different value starts each of the five points, 24 bytes apart from byte 8 to byte 104.
    // The temp line shows three doubles from byte 128, then the word at byte 4, so its two fives
    // come from different places.
    b.Record(82, 152).U32(4, 5).F64(8, 1).F64(56, 2).F64(80, 3).F64(104, 4).F64(144, 5);
    EXPECT_EQ(View(b),
              "Transformation Matrix\n"
              "0.000000 1.000000 2.000000 3.000000\n4.000000 5.000000 6.000000 7.000000\n"
              "8.000000 9.000000 10.000000 11.000000\n12.000000 13.000000 14.000000 15.000000\n"
              "Transformation Matrix\n"
              "1.000000 2.000000 3.000000 4.000000\n0.000000 0.000000 0.000000 0.000000\n"
              "0.000000 0.000000 0.000000 0.000000\n0.000000 0.000000 0.000000 0.000000\n"
              "-----Bounding Box\nMinimum -1.000000 0.000000 0.000000\nMaximum 0.000000 0.000000 1.000000\n"
              "-----Translate Transform\nReference From Point 1.000000 0.000000 0.000000\n"
              "Delta 0.000000 0.000000 6.000000\n"
              "-----Rotate About Point Transform\nCenter 0.000000 0.000000 2.000000\n"
              "Axis 0.000000 0.000000 0.000000 Angle 45.000000\ntemp -3.000000 -3\n"
              "-----Put Transform\nFromOrigin 1.000000 0.000000 0.000000\n"
              "FromAlign 0.000000 0.000000 0.000000\nFromTrack 2.000000 0.000000 0.000000\n"
              "ToAlign 3.000000 0.000000 0.000000\nToTrack 4.000000 0.000000 0.000000\n"
              "temp 0.000000 0.000000 5.000000 5\n");
}

TEST(RecordView, FileNamesAndFailures)
{
    TempDir dir;
    FltBuilder b;
    b.Record(10, 4);
    dir.Write("asked.flt", b.bytes);

    // With no argument the tool asks for the name and reads it from standard input. Piped input is
    // not echoed, so the records follow the prompt on the same line.
    ToolRun asked = RunTool(dir, "RecordView", "", "asked.flt\n");
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.output, std::string(kBanner) + "Please enter flt file --> -----Push 1\n");

    ToolRun missing = RunTool(dir, "RecordView", "", "nothere.flt\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, std::string(kBanner) + "Please enter flt file --> Can not open input file nothere.flt\n");

    ToolRun noFile = RunTool(dir, "RecordView", "nothere.flt");
    EXPECT_EQ(noFile.status, 1);
    EXPECT_EQ(noFile.output, std::string(kBanner) + "Can not open input file nothere.flt\n");

    // One character more than the 79 allowed, the smallest name that is refused.
    std::string longName(80, 'n');
    ToolRun tooLong = RunTool(dir, "RecordView", longName);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.output, std::string(kBanner) + "File name " + longName + " is too long (at most 79 characters)\n");

    // A file that ends inside a record's head, or a record of 32768 bytes or more.
    struct Case { std::string bytes; const char* tail; };
    FltBuilder cut;
    // Just two of the head's four bytes; the count keeps the NUL in the string.
    cut.Record(10, 4).Raw(std::string("\x00\x0B", 2));
    FltBuilder big;
    // 0x9000 is 36864, above the limit of 32767. The length is refused whatever the file holds,
    // here 100 bytes.
    big.Record(10, 4).RecordWithLengthField(5, 0x9000, 100);
    const Case cases[] = {
        {cut.bytes, "-----Push 1\n\nThe file ends inside the head of a record\n"},
        {big.bytes, "-----Push 1\n\nRecord 5 is too long (36864 bytes, at most 32767)\n"},
    };
    for (const Case& c : cases) {
        dir.Write("bad.flt", c.bytes);
        ToolRun r = RunTool(dir, "RecordView", "bad.flt");
        EXPECT_EQ(r.status, 1);
        // The records before the bad one are still printed, and the message comes last.
        EXPECT_EQ(r.output, std::string(kBanner) + c.tail);
    }

    // A body cut short is printed with zeros for what is missing.
    FltBuilder body;
    // The 16 bytes present end just after x, so y and z read as zero. With no palette record
    // before it, the vertex is at offset 0.
    body.RecordWithLengthField(68, 40, 16).F64(8, 2);
    // Starts at a value the test would reject, so the check below proves that View stored the
    // tool's status.
    int status = -1;
    EXPECT_EQ(View(body, &status), "-----Vertex_Coordinate 0 Offset 0\nx = 2.000000 y = 0.000000 z = 0.000000\n");
    EXPECT_EQ(status, 0);
}

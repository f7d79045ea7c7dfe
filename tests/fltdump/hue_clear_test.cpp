#include <gtest/gtest.h>

#include <filesystem>

#include "flt/flt_builder.h"
#include "fltdump/tool_run.h"

namespace {

const char kDone[] = "Stripping vertex color...\nDone.\n";

// Files of a folder, by name.
std::vector<std::string> Listing(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(HueClear, SetsTheNoColorBitOfVertexRecords)
{
    FltBuilder in, want;
    // Vertex records of each kind: bit 0x2000 of the flags word is set,
    // already set bits and every other byte stay.
    in.Record(68, 40).U16(4, 0x0102).U16(6, 0x1000).F64(8, 1);
    want.Record(68, 40).U16(4, 0x0102).U16(6, 0x3000).F64(8, 1);
    in.Record(69, 56).U16(6, 0x2000).U16(52, 0xABCD);
    want.Record(69, 56).U16(6, 0x2000).U16(52, 0xABCD);
    in.Record(70, 64).U16(6, 0x07C4);
    want.Record(70, 64).U16(6, 0x27C4);
    in.Record(71, 48).U16(6, 0x0001);
    want.Record(71, 48).U16(6, 0x2001);
    // Other records are copied byte for byte, polygons and vertex lists too.
    in.Record(5, 64).U16(6, 0x1000).Text(4, "p1");
    want.Record(5, 64).U16(6, 0x1000).Text(4, "p1");
    in.Record(72, 12).U32(4, 8).U32(8, 48);
    want.Record(72, 12).U32(4, 8).U32(8, 48);
    // A push of length 4 and a vertex of length 8: head (and flags) only.
    in.Record(10, 4).Record(68, 8).U16(6, 0x0004);
    want.Record(10, 4).Record(68, 8).U16(6, 0x2004);
    // A vertex record too short for its flags word is not patched; the
    // bytes after it are the next record's.
    in.Record(69, 6).U16(4, 0x0102).Record(11, 4);
    want.Record(69, 6).U16(4, 0x0102).Record(11, 4);

    TempDir dir;
    dir.Write("tank.FLT", in.bytes);
    ToolRun r = RunTool(dir, "HueClear", "tank tank_nc");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kDone);
    EXPECT_TRUE(ReadBytes(dir.File("tank_nc.FLT")) == want.bytes);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"tank.FLT", "tank_nc.FLT"}));
}

TEST(HueClear, NamesAndRefusals)
{
    TempDir dir;
    FltBuilder b;
    b.Record(68, 40).U16(6, 0x1000);
    std::string model = dir.Write("model.FLT", b.bytes);

    ToolRun usage = RunTool(dir, "HueClear", "model");
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.output, "\nHueClear v1.0 by Dravik\n\nUsage: HueClear inputfile outputfile\n");

    ToolRun missing = RunTool(dir, "HueClear", "other.flt out.flt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "Can not open input file other.FLT\n");

    ToolRun noFolder = RunTool(dir, "HueClear", "model.flt nodir/out");
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.output, "Can not open output file nodir/out.FLT\n");

    // The same file as input and output would be truncated before it is read.
    ToolRun same = RunTool(dir, "HueClear", "model.flt model.old");
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.output, "Can not open output file model.FLT: it is the input file\n");
    EXPECT_TRUE(ReadBytes(model) == b.bytes);

    std::string longName(76, 'n');   // 80 characters with ".FLT"
    ToolRun tooLong = RunTool(dir, "HueClear", longName + " out");
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.output, "File name " + longName + ".FLT is too long (at most 79 characters)\n");

    // An existing output is replaced only once the copy is complete.
    dir.Write("kept.FLT", "old model");
    FltBuilder bad;
    bad.Record(10, 4).Raw(std::string("\x00\x0B", 2));
    dir.Write("bad.FLT", bad.bytes);
    ToolRun cut = RunTool(dir, "HueClear", "bad kept");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, "Stripping vertex color...\nThe file ends inside the head of a record\n");
    EXPECT_EQ(ReadBytes(dir.File("kept.FLT")), "old model");

    FltBuilder big;
    big.Record(10, 4).RecordWithLengthField(68, 0xFFFF, 40);
    dir.Write("big.FLT", big.bytes);
    ToolRun tooBig = RunTool(dir, "HueClear", "big kept");
    EXPECT_EQ(tooBig.status, 1);
    EXPECT_EQ(tooBig.output, "Stripping vertex color...\nRecord 68 is too long (65535 bytes, at most 32767)\n");
    EXPECT_EQ(ReadBytes(dir.File("kept.FLT")), "old model");
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"bad.FLT", "big.FLT", "kept.FLT", "model.FLT"}));
}

TEST(HueClear, CutBodyIsCopiedAsFarAsItGoes)
{
    FltBuilder in, want;
    in.Record(10, 4).RecordWithLengthField(70, 64, 20).U16(6, 0x1000).U32(16, 0x01020304);
    want.Record(10, 4).RecordWithLengthField(70, 64, 20).U16(6, 0x3000).U32(16, 0x01020304);
    FltBuilder flags;   // ends inside the color index and flags
    flags.RecordWithLengthField(68, 40, 7).U16(4, 0x1011).U8(6, 0x10);
    struct Case { std::string in, want; };
    const Case cases[] = {{in.bytes, want.bytes}, {flags.bytes, flags.bytes}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("in.flt", c.in);
        ToolRun r = RunTool(dir, "HueClear", "in.flt out.flt");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, kDone);
        EXPECT_TRUE(ReadBytes(dir.File("out.FLT")) == c.want);
    }
}

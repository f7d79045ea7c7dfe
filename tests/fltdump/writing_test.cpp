// The record tools' products: RecordView and RecordHex write to standard
// output, which may fail; HueClear replaces its output file, which may be
// write-protected or reached through a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "flt/flt_builder.h"
#include "fltdump/tool_run.h"
#include "support/as_user.h"

namespace fs = std::filesystem;

namespace {


std::string Model()
{
    FltBuilder b;
    b.Record(10, 4).Record(68, 40).U16(6, 0x1000).Record(11, 4);
    return b.bytes;
}

// A model whose dump is many times 512 bytes.
std::string LargeModel()
{
    FltBuilder b;
    for (int i = 0; i < 100; i++)
        b.Record(10, 4).Record(68, 40).Record(11, 4);
    return b.bytes;
}

}  // namespace

// Standard output that cannot be written (a full disk, a file size limit of
// 512 bytes, which the short message on standard error still fits):
// status 1 and a message on standard error, the rest of the dump not
// pretended to be there.
TEST(StdoutProducts, OutputThatCannotBeWrittenFails)
{
    TempDir dir;
    dir.Write("model.flt", LargeModel());
    struct Case {
        const char* what;
        std::string tool, shell;
    };
    const Case cases[] = {
        {"RecordHex to a full disk", "RecordHex", "> /dev/full"},
        {"RecordView to a full disk", "RecordView", "> /dev/full"},
        {"RecordHex under a file size limit", "RecordHex", "> dump.txt"},
        {"RecordView under a file size limit", "RecordView", "> dump.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool limited = c.shell == "> dump.txt";
        std::string cmd = "cd '" + dir.path + "' && { " + (limited ? "ulimit -f 1; " : "") + "'" GF_BINARY_DIR "/bin/" +
                          c.tool + "' model.flt " + c.shell + "; }";
        std::string err = dir.File("err.txt");
        EXPECT_EQ(RunCommand(cmd, err), 1);
        EXPECT_EQ(ReadBytes(err), "Can not write standard output\n");
        std::remove(err.c_str());
        std::remove(dir.File("dump.txt").c_str());
    }
}

// RecordHex opens its file as given, however long the path.
TEST(RecordHexNames, APathOfAnyLength)
{
    TempDir dir;
    std::string folder = std::string(60, 'f') + "/" + std::string(60, 'g');
    fs::create_directories(dir.File(folder));
    std::string rel = folder + "/" + std::string(100, 'm') + ".flt";
    FltBuilder b;
    b.Record(10, 4);
    dir.Write(rel, b.bytes);
    ToolRun r = RunTool(dir, "RecordHex", rel);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "RecordHex v1.0 by Dravik\n\nPush\n00 0A 00 04\n-----------------------------------------------\n\n");
}

// HueClear's output: refused when write-protected (run as an ordinary user),
// written through a link, refused when it is the input behind a link.
TEST(HueClearWriting, OutputChecks)
{
    TempDir dir;
    std::string model = Model();
    FltBuilder want;
    want.Record(10, 4).Record(68, 40).U16(6, 0x3000).Record(11, 4);
    dir.Write("model.FLT", model);

    fs::create_directories(dir.File("shared"));
    dir.Write("shared/out.FLT", "old");
    fs::create_symlink("shared/out.FLT", dir.File("out.FLT"));
    ToolRun linked = RunTool(dir, "HueClear", "model out");
    EXPECT_EQ(linked.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.File("out.FLT")));
    EXPECT_TRUE(ReadBytes(dir.File("shared/out.FLT")) == want.bytes);
    EXPECT_EQ(FolderNames(dir.File("shared")), std::vector<std::string>{"out.FLT"});

    fs::create_symlink("model.FLT", dir.File("same.FLT"));
    ToolRun same = RunTool(dir, "HueClear", "model same");
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.output, "Can not open output file same.FLT: it is the input file\n");
    EXPECT_TRUE(ReadBytes(dir.File("model.FLT")) == model);
    EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"model.FLT", "out.FLT", "same.FLT", "shared"}));

    std::optional<std::string> ordinary = AsOrdinaryUser(dir);
    if (!ordinary)
        GTEST_SKIP() << "running as root without setpriv: file permissions do not stop a write";
    const std::string asUser = *ordinary;
    dir.Write("ro.FLT", "old");
    ::chmod(dir.File("ro.FLT").c_str(), 0444);
    std::string cmd = "cd '" + dir.path + "' && " + asUser + "'" GF_BINARY_DIR "/bin/HueClear' model ro";
    std::string out = dir.File("run.txt");
    EXPECT_EQ(RunCommand(cmd, out), 1);
    EXPECT_EQ(ReadBytes(out), "Can not open output file ro.FLT\n");
    std::remove(out.c_str());
    EXPECT_EQ(ReadBytes(dir.File("ro.FLT")), "old");
    EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"model.FLT", "out.FLT", "ro.FLT", "same.FLT", "shared"}));
}

// PolySpot and PolyPoints replacing their output: never a file the run reads
// (the model or the name file, under any name), and through links.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "polyextract/flt_model.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Model()
{
    FltModel m;
    m.Header(1500).ColorTable(2180).Palette();
    m.Vertex(1, 2, 3);
    m.Vertex(4, 5, 6);
    m.Vertex(7, 8, 9);
    m.Push().Face("A", {8, 48, 88}).Pop();
    return m.bytes();
}

}  // namespace

TEST(PolyToolsWriting, OutputsThatAreInputsAndLinks)
{
    struct Case {
        const char* what;
        std::string tool, args, output;
        int status;
        std::string changed;   // the file that gets the new output, "" when none changes
    };
    const std::string refused = ": it is the input file\n";
    const Case cases[] = {
        {"the output is the model through a link", "PolySpot", "same", "Can not open output file same.LOC" + refused, 1,
         ""},
        {"the name file is the output", "PolyPoints", "m -fm.C", "Can not open output file m.C" + refused, 1, ""},
        {"the output through a link to another folder", "PolySpot", "m", "", 0, "shared/m.LOC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("m.flt", Model());
        fs::create_symlink("m.flt", dir.File("same.FLT"));
        fs::create_symlink("m.flt", dir.File("same.LOC"));
        dir.Write("m.C", "A\n");
        fs::create_directories(dir.File("shared"));
        dir.Write("shared/m.LOC", "old");
        fs::create_symlink("shared/m.LOC", dir.File("m.LOC"));
        std::vector<std::string> before = FolderNames(dir.path);
        std::map<std::string, std::string> bytes;
        for (const char* f : {"m.flt", "m.C", "shared/m.LOC"})
            bytes[f] = ReadBytes(dir.File(f));

        std::string log = dir.path + "/../" + fs::path(dir.path).filename().string() + ".log";
        int status = RunCommand("cd '" + dir.path + "' && " GF_BINARY_DIR "/bin/" + c.tool + " " + c.args, log);
        std::string console = ReadBytes(log);
        std::remove(log.c_str());
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(console, c.output);
        }
        for (const auto& [f, b] : bytes) {
            std::string want = f == c.changed ? "A = 1.000000, -3.000000, 2.000000\r\n" : b;
            EXPECT_EQ(ReadBytes(dir.File(f)), want) << f;
        }
        EXPECT_EQ(FolderNames(dir.path), before);
        EXPECT_EQ(FolderNames(dir.File("shared")), std::vector<std::string>{"m.LOC"});
        EXPECT_TRUE(fs::is_symlink(dir.File("m.LOC")));
    }
}

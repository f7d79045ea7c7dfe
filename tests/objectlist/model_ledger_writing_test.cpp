// ModelLedger replacing its object list as users meet it: an output that is
// one of the files the run reads, a list typed in another case or reached
// through a link, an empty name, two runs at once, a run stopped at the
// console prompt, console lines ending in CR LF. And LedgerShow, whose
// product is its standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fltdump/tool_run.h"
#include "objectlist/list_bytes.h"
#include "objectlist/model_files.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner = "\nModelLedger v1.0 by Dravik\n\n";


// jeep: a model without level records, its one level jeep.QIV.
class ModelLedgerWriting : public testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("jeep.FLT", LodModel().Group().b.bytes);
        ASSERT_TRUE(WriteLevelQiv(dir.File("jeep.QIV"), LevelSpec{4.25f, 0, 0, 0, 2}));
        dir.Write("models.txt", "3 jeep\n");
    }
    static ObjectSpec Jeep(int32_t id, const std::string& description)
    {
        ObjectSpec o{id, description, 4.25f};
        o.dynVertexCount = 2;
        o.lods = {{2147483647, 0, "jeep.QIV"}};
        return o;
    }
    ToolRun Run(const std::string& args, const std::string& input = "") { return RunTool(dir, "ModelLedger", args, input); }
    TempDir dir;
};

}  // namespace

// Every file the run reads is refused as its output, before it is read;
// the file stays byte for byte and nothing is left beside it.
TEST_F(ModelLedgerWriting, AFileTheRunReadsIsNeverItsOutput)
{
    fs::create_symlink("models.txt", dir.File("models.lnk"));
    struct Case {
        const char* what;
        std::string args, typed, output, file;
    };
    const std::string refused = ": it is the input file\n";
    const Case cases[] = {
        {"the model list", "models.txt -omodels.txt", "", kBanner + "Can not open output file models.txt" + refused,
         "models.txt"},
        {"the model list, inserting", "models.txt -i -omodels.txt", "",
         kBanner + "Can not open output file models.txt" + refused, "models.txt"},
        {"the model list through a link", "models.txt -omodels.lnk", "",
         kBanner + "Can not open output file models.lnk" + refused, "models.txt"},
        {"a level's QIV file", "models.txt -ojeep.QIV", "",
         kBanner + "Processing file jeep.FLT\nCan not open output file jeep.QIV" + refused, "jeep.QIV"},
        {"the model of -s, before the prompt", "jeep -s -ojeep.FLT", "5 x\n",
         kBanner + "Can not open output file jeep.FLT" + refused, "jeep.FLT"},
        {"the model of -s, inserting", "jeep -s -i -ojeep.flt", "5 x\n",
         kBanner + "Can not open output file jeep.flt" + refused, "jeep.FLT"},
        {"an empty output name", "models.txt -o", "", kBanner + "Can not open output file \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before = FolderNames(dir.path);
        std::string old = c.file.empty() ? "" : ReadBytes(dir.File(c.file));
        ToolRun r = Run(c.args, c.typed);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.status, 1);
        if (!c.file.empty()) {
            EXPECT_EQ(ReadBytes(dir.File(c.file)), old);
        }
        EXPECT_EQ(FolderNames(dir.path), before);
    }
}

// With -i the list is read and replaced under the name it was read from,
// through its links; the new list is whole.
TEST_F(ModelLedgerWriting, TheListReadIsTheListReplaced)
{
    const std::string old = ListBytes(31, {Jeep(30, "old jeep")});
    const std::string both = ListBytes(31, {Jeep(3, "No Description"), Jeep(30, "old jeep")});
    struct Case {
        const char* what;
        std::string args;
        bool throughLink;
    };
    const Case cases[] = {
        {"typed in another case", "models.txt -i -oObjects.LST", false},
        {"through a link into another folder", "models.txt -i -olink.lst", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.File("objects.lst"));
        fs::remove(dir.File("link.lst"));
        fs::remove_all(dir.File("shared"));
        std::string real = dir.File("objects.lst");
        if (c.throughLink) {
            fs::create_directories(dir.File("shared"));
            real = dir.File("shared/objects.lst");
            fs::create_symlink("shared/objects.lst", dir.File("link.lst"));
        }
        std::vector<std::string> before = FolderNames(dir.path);
        std::ofstream(real, std::ios::binary) << old;
        ToolRun r = Run(c.args);
        EXPECT_EQ(r.output, kBanner + "Processing file jeep.FLT\nDone\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ReadBytes(real), both);
        if (c.throughLink) {
            EXPECT_TRUE(fs::is_symlink(dir.File("link.lst")));
            EXPECT_EQ(FolderNames(dir.File("shared")), std::vector<std::string>{"objects.lst"});
        } else {
            before.push_back("objects.lst");
            std::sort(before.begin(), before.end());
        }
        EXPECT_EQ(FolderNames(dir.path), before);
    }
}

// A file size limit fails the write with the tool's message, not a signal;
// the old list stays and nothing is left beside it.
TEST_F(ModelLedgerWriting, AFileSizeLimitFailsTheWrite)
{
    std::string models;
    for (int id = 1; id <= 10; id++)
        models += std::to_string(id) + " jeep\n";
    dir.Write("models.txt", models);
    dir.Write("objects.lst", "old list");
    std::vector<std::string> before = FolderNames(dir.path);
    std::string cmd = "cd '" + dir.path + "' && ulimit -f 1 && '" GF_BINARY_DIR "/bin/ModelLedger' models.txt";
    std::string out = dir.path + "/../" + fs::path(dir.path).filename().string() + ".out";
    EXPECT_EQ(RunCommand(cmd, out), 1);
    std::string console = ReadBytes(out);
    std::remove(out.c_str());
    const std::string failed = "Can not write output file objects.lst\n";
    ASSERT_GE(console.size(), failed.size());
    EXPECT_EQ(console.substr(console.size() - failed.size()), failed);
    EXPECT_EQ(ReadBytes(dir.File("objects.lst")), "old list");
    EXPECT_EQ(FolderNames(dir.path), before);
}

// Two -i runs at once on one list: both objects are in it.
TEST_F(ModelLedgerWriting, TwoInsertingRunsAtOnceLoseNothing)
{
    dir.Write("a.txt", "3 jeep first\n");
    dir.Write("b.txt", "4 jeep second\n");
    std::string exe = "'" GF_BINARY_DIR "/bin/ModelLedger'";
    for (int pair = 0; pair < 10; pair++) {
        SCOPED_TRACE(pair);
        dir.Write("objects.lst", ListBytes(31, {Jeep(30, "old jeep")}));
        std::string cmd = "cd '" + dir.path + "' && { " + exe + " a.txt -i > a.out & " + exe + " b.txt -i > b.out & wait; }";
        EXPECT_EQ(RunCommand(cmd, dir.File("all.out")), 0);
        EXPECT_EQ(ReadBytes(dir.File("objects.lst")),
                  ListBytes(31, {Jeep(3, "first"), Jeep(4, "second"), Jeep(30, "old jeep")}));
    }
}

// A run waiting at the -s prompt has made no file beside the list; console
// lines may end in CR LF.
TEST_F(ModelLedgerWriting, TheConsoleRun)
{
    std::string exe = "'" GF_BINARY_DIR "/bin/ModelLedger'";
    std::string cmd = "cd '" + dir.path + "' && { { sleep 0.3; ls -a > listing.txt; printf '7\\r\\nTurret\\r\\n'; } | " +
                      exe + " jeep -s; }";
    EXPECT_EQ(RunCommand(cmd, dir.File("run.out")), 0);
    std::string listing = ReadBytes(dir.File("listing.txt"));
    EXPECT_EQ(listing.find("objects.lst"), std::string::npos) << listing;
    EXPECT_EQ(ReadBytes(dir.File("objects.lst")), ListBytes(8, {Jeep(7, "Turret")}));

    // The description on the ID's line, and a lone CR kept as text.
    struct Case {
        std::string typed, description;
    };
    const Case cases[] = {{"7 Turret\r\n", "Turret"}, {"7\r\n\r\n", "No Description"}, {"7\r\nA\rB\r\n", "A\rB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ToolRun r = Run("jeep -s", c.typed);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(ReadBytes(dir.File("objects.lst")), ListBytes(8, {Jeep(7, c.description)}));
    }
}

// LedgerShow's product is its standard output: when that cannot be written
// the run fails, with its message on standard error.
TEST(LedgerShowWriting, OutputThatCannotBeWrittenFails)
{
    TempDir dir;
    dir.Write("objects.lst", ListBytes(13, {HeavyTank()}));
    std::string exe = "'" GF_BINARY_DIR "/bin/LedgerShow'";
    std::string cmd = "cd '" + dir.path + "' && { " + exe + " objects.lst > /dev/full; }";
    std::string out = dir.File("err.txt");
    EXPECT_EQ(RunCommand(cmd, out), 1);
    EXPECT_EQ(ReadBytes(out), "Can not write standard output\n");
}

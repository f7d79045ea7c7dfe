/*
 * The tests here feed text to the registrar's own readers and compare what comes back, first from
 * a model list on disk and then from standard input. The last two run the whole ModelLedger entry
 * point in a child process while reads of one chosen file fail from a given offset. They then
 * check the console text, the exit status, the bytes of the old list and the names in the folder.
 * Bad input ends the process, so those cases run in a child too.
 */
#include "tools/objectlist/object_registrar.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

#include "common/stream_file.h"
#include "fltdump/tool_run.h"
#include "objectlist/list_bytes.h"
#include "objectlist/model_files.h"
#include "support/failing_read.h"
#include "support/temp_dir.h"

namespace {

struct Entry {
    int32_t id;
    std::string model;
    std::string description;
    bool operator==(const Entry&) const = default;
};

// gtest prints a failed comparison through this. The quotes around the description make blanks at
// its end visible.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{" << e.id << ", " << e.model << ", '" << e.description << "'}";
}

// Every entry of a model list, as the registrar reads them.
std::vector<Entry> ReadAll(const std::string& text)
{
    TempDir dir;
    std::string name = dir.Write("models.txt", text);
    StreamFile in;
    EXPECT_NE(in.Open(name.c_str(), 0), nullptr);
    std::vector<Entry> out;
    int32_t id;
    // The sizes set the limits tested below: 79 characters of model name and 63 of description,
    // each with a closing null.
    char model[80];
    char description[64];
    // The description is what remains of the line after the model name, so it must be read
    // straight after each entry. A nonzero result ends the list without adding anything: "9" with
    // no model after it leaves only the entries before it.
    while (!in.Eof() && ReadModelEntry(in, id, model) == 0) {
        ReadListDescription(description, in);
        out.push_back({id, model, description});
    }
    return out;
}

TEST(ModelList, EntriesAndTheirDescriptions)
{
    const std::string d70(70, 'x');
    struct Case {
        const char* what;
        std::string text;
        // The end of a line right after the name gives "No Description", while the end of the file
        // there gives an empty string, even with blanks in between.
        std::vector<Entry> entries;
    } cases[] = {
        {"line end after the name", "12 tank Heavy tank\n3 jeep\n",
         {{12, "tank", "Heavy tank"}, {3, "jeep", "No Description"}}},
        {"file end after the name", "12 tank Heavy tank\n5 truck", {{12, "tank", "Heavy tank"}, {5, "truck", ""}}},
        {"file end after blanks", "5 truck \t ", {{5, "truck", ""}}},
        {"blanks kept inside and at the end", "1 a \t  two  words \t\n", {{1, "a", "two  words \t"}}},
        {"70 characters keep 63", "1 a " + d70 + "\n2 b next\n", {{1, "a", d70.substr(0, 63)}, {2, "b", "next"}}},
        {"63 characters exactly", "1 a " + d70.substr(0, 63) + "\n2 b", {{1, "a", d70.substr(0, 63)}, {2, "b", ""}}},
        {"blank lines, CR LF and signs", "\r\n\r\n  -4\r\n\tmodels/x.flt  Far one\r\n\r\n+7 y\r\n",
         {{-4, "models/x.flt", "Far one"}, {7, "y", "No Description"}}},
        {"empty list", "", {}},
        {"only white space", " \n\n\t\n", {}},
        {"a number without a model", "1 a desc\n9\n", {{1, "a", "desc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAll(c.text), c.entries);
    }
}

// EXPECT_EXIT matches only standard error, so descriptor 1 is pointed at it to catch a message
// printed on standard output. The message is a regular expression, hence the escaped parentheses
// in its callers. The exit happens in a child, and the test goes on.
#define EXPECT_FATAL(statement, message) \
    EXPECT_EXIT({ dup2(2, 1); statement; }, testing::ExitedWithCode(1), message)

TEST(ModelList, IdThatIsNotANumberAndNamesTooLongAreFatal)
{
    // The first line is a good entry, so the failure comes from the second one, where the words
    // are swapped.
    EXPECT_FATAL(ReadAll("1 a ok\ntank 12 wrong order\n"), "Object ID tank is not a number!\n");
    EXPECT_FATAL(ReadAll("- a\n"), "Object ID - is not a number!\n");
    EXPECT_FATAL(ReadAll("1 " + std::string(85, 'm') + " desc\n"),
                 "File name " + std::string(85, 'm') + " is too long \\(at most 79 characters\\)");
    // 79 characters fit.
    EXPECT_EQ(ReadAll("1 " + std::string(79, 'm') + " d\n"), (std::vector<Entry>{{1, std::string(79, 'm'), "d"}}));
}

// The console is standard input; each case feeds it from a file.
std::string ConsoleDescription(const TempDir& dir, const std::string& typed)
{
    std::string name = dir.Write("console.txt", typed);
    // Reopening puts standard input at the start of the new text, so nothing left over from an
    // earlier case is read.
    EXPECT_NE(std::freopen(name.c_str(), "r", stdin), nullptr);
    char description[64];
    ReadConsoleDescription(description);
    return description;
}

TEST(ConsoleDescription, FromTheIdLineOrTheNextLine)
{
    // Blanks alone after the ID count as nothing typed, and the next line is then taken. If that
    // is blank or missing as well, the result is "No Description", also at the end of input,
    // unlike in a model list.
    struct Case {
        std::string typed;   // what follows the typed ID
        std::string description;
    } cases[] = {
        {" Turret\n", "Turret"},
        {"\nTurret\n", "Turret"},
        {"\n \t Turret  two \n", "Turret  two "},
        {"  \t\n\n", "No Description"},
        {"\n  \t\n", "No Description"},
        {"\n", "No Description"},
        {"", "No Description"},
        {"\nlast line without its end", "last line without its end"},
        {" " + std::string(70, 'y') + "\n", std::string(63, 'y')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ConsoleDescription(dir, c.typed), c.description);
    }
    // What is left of a long line is passed over.
    std::string name = dir.Write("console.txt", " " + std::string(70, 'y') + "\nnext\n");
    // ConsoleDescription returns only the text, and this check goes on to read the same stream. Of
    // the 70 characters 63 are kept, and the other 7 must be gone before "next".
    ASSERT_NE(std::freopen(name.c_str(), "r", stdin), nullptr);
    char description[64];
    ReadConsoleDescription(description);
    char rest[16] = "";
    ASSERT_NE(std::fgets(rest, sizeof rest, stdin), nullptr);
    EXPECT_STREQ(rest, "next\n");
    // Later reads of standard input in this process meet its end, not the rest of console.txt.
    std::freopen("/dev/null", "r", stdin);
}

// A model list whose disk fails past its first 64 KB is one that could not
// be read: the message of a list that does not open, status 1, the old list
// as it was, and no model from an entry that the failure cut.
TEST(ModelList, ListThatCanNotBeReadLeavesTheOldList)
{
    TempDir dir;
    dir.Write("jeep.FLT", LodModel().Group().b.bytes);
    ASSERT_TRUE(WriteLevelQiv(dir.File("jeep.QIV"), LevelSpec{4.25f, 0, 0, 0, 2}));
    // The first argument is one past the highest ID, 13 for ID 12.
    const std::string old = ListBytes(13, {ObjectSpec{12, "registered before", 1.5f}});
    // The fault is set at 65536 + 1000 = 66536, and the padding makes every list longer than that.
    // In the second case the first 65536 bytes end in "12 je", in the third they end in "-", so
    // the entry is cut at that border. In the first case "3 jeep a" lies well before it, so
    // jeep.FLT is still processed.
    const size_t window = 1 << 16;
    struct Case {
        const char* what;
        std::string models;
        std::string message;
    } cases[] = {
        {"failure after the entries", "3 jeep a\n" + std::string(2 * window, '\n'),
         "Processing file jeep.FLT\nCan not open input file models.txt\n"},
        {"failure inside an entry", std::string(window - 5, '\n') + "12 jeep Light\n" + std::string(window, ' '),
         "Can not open input file models.txt\n"},
        {"failure inside a signed ID", std::string(window - 1, '\n') + "-4 jeep\n" + std::string(window, ' '),
         "Can not open input file models.txt\n"},
    };
    // A set makes the comparison independent of the order in which the directory is listed.
    auto files = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            names.insert(e.path().filename().string());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = dir.Write("objects.lst", old);
        const std::string models = dir.Write("models.txt", c.models);
        const std::set<std::string> before = files();
        ToolRun r = RunInChild(dir, [&] {
            // The fault lasts as long as this object, so it must be declared before the tool is
            // called. Being in the child, it does not touch the reads of the checks below.
            FailingRead failing(models, int64_t(window + 1000));
            char tool[] = "ModelLedger", name[] = "models.txt";
            char* argv[] = {tool, name, nullptr};
            return ObjectRegistrarMain(2, argv);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "\nModelLedger v1.0 by Dravik\n\n" + c.message);
        EXPECT_EQ(ReadBytes(list), old);
        EXPECT_EQ(files(), before);   // no pending list left
    }
}

}  // namespace

namespace {

// The files ModelLedger -i reads through its binary reader on a disk that
// fails, early or past the first 64 KB: the old list, a model and a level.
// Each is a file that does not open: its message, status 1, and the old
// list as it was (one that could not be read would lose its objects if it
// were written over).
TEST(ModelLedger, BinaryFilesThatCanNotBeRead)
{
    TempDir dir;
    LodModel model;
    // The 2500 groups, the level's 6000 and the 1000 objects serve only to make each file larger
    // than 70000 bytes.
    for (int i = 0; i < 2500; i++)
        model.Group();
    const std::string flt = dir.Write("jeep.FLT", model.b.bytes);
    const std::string qiv = dir.File("jeep.QIV");
    ASSERT_TRUE(WriteLevelQiv(qiv, LevelSpec{4.25f, 0, 0, 0, 6000}));
    std::vector<ObjectSpec> objects;
    for (int32_t id = 1; id <= 1000; id++)
        objects.push_back(ObjectSpec{id, "registered before", 1.5f});
    const std::string old = ListBytes(1001, objects);
    const std::string list = dir.Write("objects.lst", old);
    dir.Write("models.txt", "3000 jeep a\n");
    // A fault at 70000 in a shorter file would never be met, and its case would test nothing.
    for (const std::string& file : {flt, qiv, list})
        ASSERT_GT(ReadBytes(file).size(), 70000u) << file;
    // The messages show the order of the run: the old list is read first, then the model is
    // opened, and "Processing file" appears before its level is read.
    struct Case {
        std::string file;   // the one that fails
        int64_t from;
        std::string message;
    } cases[] = {
        {list, 2, "Can not open output file objects.lst\n"},
        {list, 70000, "Can not open output file objects.lst\n"},
        {flt, 2, "Can not open input file jeep.FLT\n"},
        {flt, 70000, "Can not open input file jeep.FLT\n"},
        {qiv, 70000, "Processing file jeep.FLT\nCan not read jeep.QIV!\n"},
    };
    // Taken once, since no case rewrites the files: each relies on the one before having left the
    // list alone.
    const std::vector<std::string> names = FolderNames(dir.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.from));
        ToolRun r = RunInChild(dir, [&] {
            FailingRead failing(c.file, c.from);
            char tool[] = "ModelLedger", name[] = "models.txt", out[] = "-oobjects.lst", insert[] = "-i";
            // It is -i that makes the old list an input, so a fault in it can stop the run.
            char* argv[] = {tool, name, out, insert, nullptr};
            return ObjectRegistrarMain(4, argv);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "\nModelLedger v1.0 by Dravik\n\n" + c.message);
        EXPECT_EQ(ReadBytes(list), old);
        EXPECT_EQ(FolderNames(dir.path), names);   // no pending list left
    }
}

}  // namespace

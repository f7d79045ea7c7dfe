// LedgerShow runs on list files of a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fltdump/tool_run.h"
#include "objectlist/list_bytes.h"
#include "support/failing_read.h"
#include "tools/objectlist/object_list_printer.h"

namespace {

// The tool prints this before it looks at its arguments or the list, so every expected output
// below starts with it, the usage message included.
const char kBanner[] = "\nLedger Show v1.0 by Dravik\n\n";

// The expected text shows the order of the totals line: the level count comes first and the slot
// count fourth, although in the file the slot count is third of five counts and the level count
// follows the slots. Distances are printed as eight hex digits, so 500 appears as 0x000001F4 and
// 2000 as 0x000007D0.
TEST(LedgerShow, PrintsEveryField)
{
    TempDir dir;
    dir.Write("objects.lst", ListBytes(13, {HeavyTank()}));
    ToolRun r = RunTool(dir, "LedgerShow", "objects.lst");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "Object List:\n\n"
                            "Object ID: 12 (Heavy tank)\n"
                            "Radius: 15.500000\n"
                            "Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: 2, 3, 1, 1, 4 0\n"
                            "LOD 0 (distance, flag, name): 0x000001F4, 0x00000000, tank_hi.QIV\n"
                            "LOD 1 (distance, flag, name): 0x000007D0, 0x00000000, tank_lo.QIV\n"
                            "Slot 0 Center (x, y, z) : 1.000000, 2.000000, 3.000000\n"
                            "\n");
}

// The objects are written as 30, 4, -2 and expected back as -2, 4, 30, which shows that the
// printer sorts by signed id and does not follow the file.
TEST(LedgerShow, PrintsObjectsInIdOrderWithTheirLevelsAndSlots)
{
    ObjectSpec jeep{30, "No Description", 2.0f};
    jeep.lods = {{0x7FFFFFFF, 0, "jeep.QIV"}};
    // Negative numbers check the hex output: a distance of -3 is printed as its 32-bit pattern
    // 0xFFFFFFFD, and a flag of -1 as 0xFFFFFFFF.
    ObjectSpec odd{4, "odd values", -0.5f};
    odd.slots = {{0, 0, 0}, {-1.25f, 0.5f, 100}};
    odd.lods = {{-3, 7, "near.QIV"}, {0, -1, "far.QIV"}};
    // An id of -2 is an ordinary object. Only -1 could not be stored, since its bytes equal the
    // end mark.
    ObjectSpec empty{-2, ""};
    TempDir dir;
    dir.Write("mixed.lst", ListBytes(31, {jeep, odd, empty}));
    // The second argument must change nothing: the tool reads the first name and passes over the
    // rest.
    ToolRun r = RunTool(dir, "LedgerShow", "mixed.lst ignored");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "Object List:\n\n"
                            "Object ID: -2 ()\n"
                            "Radius: 0.000000\n"
                            "Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: 0, 0, 0, 0, 0 0\n"
                            "\n"
                            "Object ID: 4 (odd values)\n"
                            "Radius: -0.500000\n"
                            "Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: 2, 0, 0, 2, 0 0\n"
                            "LOD 0 (distance, flag, name): 0xFFFFFFFD, 0x00000007, near.QIV\n"
                            "LOD 1 (distance, flag, name): 0x00000000, 0xFFFFFFFF, far.QIV\n"
                            "Slot 0 Center (x, y, z) : 0.000000, 0.000000, 0.000000\n"
                            "Slot 1 Center (x, y, z) : -1.250000, 0.500000, 100.000000\n"
                            "\n"
                            "Object ID: 30 (No Description)\n"
                            "Radius: 2.000000\n"
                            "Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: 1, 0, 0, 0, 0 0\n"
                            "LOD 0 (distance, flag, name): 0x7FFFFFFF, 0x00000000, jeep.QIV\n"
                            "\n");
}

// Three outcomes are kept apart. An empty list prints the heading and ends with 0, a list that
// does not open prints the banner alone and still ends with 0, and a missing argument or a damaged
// list ends with 1.
TEST(LedgerShow, EmptyMissingAndDamagedLists)
{
    TempDir dir;
    dir.Write("empty.lst", ListBytes(1, {}));
    std::string cut = ListBytes(13, {HeavyTank()});
    // The whole list is 196 bytes: 4 for the limit, 188 for the tank and 4 for the end mark.
    // Without the last 30 the file stops 14 bytes into the second level, after its distance, its
    // flag and six characters of its name.
    dir.Write("cut.lst", cut.substr(0, cut.size() - 30));
    ASSERT_EQ(::mkdir(dir.File("adir").c_str(), 0777), 0);
    // A pipe without a writer would block a plain open for reading, so this case also shows that
    // the tool does not wait.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
    struct Case {
        const char* args;
        int status;
        std::string output;
    } cases[] = {
        {"empty.lst", 0, std::string(kBanner) + "Object List:\n\n"},
        {"absent.lst", 0, kBanner},
        // A list that is not a file is one that does not open.
        {"adir", 0, kBanner},
        {"fifo", 0, kBanner},
        {"/dev/zero", 0, kBanner},
        {"", 1, std::string(kBanner) + "Usage: LedgerShow objectlist\n"},
        {"cut.lst", 1, std::string(kBanner) + "Object list cut.lst is damaged: object 12 has 2 levels of detail!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ToolRun r = RunTool(dir, "LedgerShow", c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.output, c.output);
    }
}

// Text as long as its field leaves no room for a zero byte, so the reader has to stop at the
// field's width, 64 for the description and 32 for a level's name. The closing bracket and the
// line end in the searched text prove that nothing follows the last character.
TEST(LedgerShow, TextWithoutItsNulStaysInItsField)
{
    ObjectSpec o{1, std::string(64, 'D')};
    o.lods = {{1, 0, std::string(32, 'N')}};
    TempDir dir;
    dir.Write("full.lst", ListBytes(2, {o}));
    ToolRun r = RunTool(dir, "LedgerShow", "full.lst");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Object ID: 1 (" + std::string(64, 'D') + ")\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(", " + std::string(32, 'N') + "\n"), std::string::npos) << r.output;
}

// A list on a disk that fails, early, in the middle of a record or past the
// first 64 KB, is a list that does not open: the banner alone, status 0,
// and nothing of the objects read before the failure.
TEST(LedgerShow, AListThatCanNotBeReadIsOneThatDoesNotOpen)
{
    TempDir dir;
    std::vector<ObjectSpec> objects;
    // An object without slots or levels takes 96 bytes, so the list has 4 + 1000 * 96 + 4 = 96008
    // bytes, enough to reach past 64 KB.
    for (int32_t id = 1; id <= 1000; id++)
        objects.push_back(ObjectSpec{id, "object", 1.5f});
    const std::string list = dir.Write("objects.lst", ListBytes(1001, objects));
    ASSERT_GT(ReadBytes(list).size(), 70000u);
    // The offsets fall into the limit word, at its start and its middle, into the first object's
    // description, beyond the first 64 KB, and into the end mark, when all the objects have been
    // read.
    for (int64_t from : {int64_t(0), int64_t(2), int64_t(50), int64_t(70000), int64_t(ReadBytes(list).size() - 2)}) {
        SCOPED_TRACE(from);
        ToolRun r = RunInChild(dir, [&] {
            FailingRead failing(list, from);
            // Arrays rather than string literals, because argv holds pointers to writable
            // characters.
            char tool[] = "LedgerShow", name[] = "objects.lst";
            char* argv[] = {tool, name, nullptr};
            return ObjectListPrinterMain(2, argv);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, kBanner);
        EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"objects.lst"});
    }
}

}  // namespace

// HueLedger from end to end in a scratch folder: the command line, the old
// list kept first, one file or every QIM file of the folder, and a list that
// stays as it was whenever a run fails or is cut short.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "qim_fixture.h"
#include "support/as_user.h"

using namespace colorreg;
namespace fs = std::filesystem;

namespace {

// An object with one vertex color per entry of vertexColors ("r g b a" as
// floats) and one polygon per entry of polygonColors ("r g b a" as integers).
std::string Object(const std::vector<std::string>& vertexColors, const std::vector<std::string>& polygonColors)
{
    // Vertex colors are floats and polygon colors integers, so "1 0 0 1" and "255 0 0 255" name
    // the same red. The polygons are named P0, P1 and so on, and the top list names them in the
    // order given, which is the order of registration. With no vertex colors the vertex section
    // holds nothing but its ZZZZ.
    std::string verts;
    for (size_t i = 0; i < vertexColors.size(); i++)
        verts += "VertexNum " + std::to_string(i) + " Coor 0 0 0 Colo " + vertexColors[i] + "\n";
    Sections sections = {{"HeaderBead", "Vert V Bead TOP ZZZZ"}, {"V", verts + "ZZZZ"}};
    std::string top;
    for (size_t i = 0; i < polygonColors.size(); i++) {
        std::string name = "P" + std::to_string(i);
        top += "Bead " + name + " Chil 0\n";
        sections.push_back({name, "Name " + name + " x Poly x 3 0 0 0 Colo " + polygonColors[i] + " ZZZZ"});
    }
    sections.push_back({"TOP", top + "ZZZZ"});
    return Qim(sections);
}

// The leftovers of a run beside the list: none may stay.
std::vector<std::string> FilesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    // The entry .hue_output is passed over, so the expected lists name just the files that matter
    // to a test.
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename() != ".hue_output")
            names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kUsage = "\nHueLedger v1.0 by Dravik\n\n"
                           "Usage: HueLedger colorlist [qimfile]\n"
                           "where: colorlist is the color list file\n"
                           "       qimfile is qim file to be registered\n"
                           "If qimfile is not specified, all qim files will be registered\n";

TEST(HueLedger, UsageWithoutArguments)
{
    TempDir dir;
    ToolRun run = HueLedger(dir, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kUsage);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{});
}

TEST(HueLedger, FirstRunThenASecondRunChangesNothing)
{
    TempDir dir;
    // Two vertices and one polygon of the same red must give a list of one color.
    dir.Write("wall.qim", Object({"1 0 0 1", "1 0 0 1"}, {"255 0 0 255"}));
    ToolRun first = HueLedger(dir, "color.lst wall");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, "Registering wall.qim color\n");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({0xFF0000FF}));
    // The second run takes the list of the first as its old list and meets a color that is already
    // there, so the bytes may not change.
    ToolRun second = HueLedger(dir, "color.lst wall");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({0xFF0000FF}));
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"color.lst", "wall.qim"}));
}

TEST(HueLedger, OldColorsKeepTheirNumbers)
{
    TempDir dir;
    dir.Write("color.lst", ColorList({0x10, 0x20}));
    // The polygons are 0x30, which is new, and 0x10, which is already number 0 in the list.
    // Although 0x30 comes first in the file, it is added at the end: a color's number is its place
    // in the list, and the old places must stay.
    dir.Write("a.qim", Object({}, {"48 0 0 0", "16 0 0 0"}));
    ToolRun run = HueLedger(dir, "color.lst a.qim");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({0x10, 0x20, 0x30}));
}

TEST(HueLedger, NameByTheStemRuleLowerCasedWhenPrinted)
{
    TempDir dir;
    dir.Write("wall.qim", Object({}, {"1 2 3 4"}));
    // The ending .Obj is replaced by that of a QIM file, and the name is found although its case
    // differs from the one on disk.
    ToolRun run = HueLedger(dir, "color.lst Wall.Obj");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Registering wall.qim color\n");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({0x04030201}));

    // A name in another case on disk is found; the folder part is kept as typed.
    fs::create_directory(dir.File("Models"));
    dir.Write("Models/ROOF.QIM", Object({}, {"5 6 7 8"}));
    run = HueLedger(dir, "color.lst Models/roof.x");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Registering models/roof.qim color\n");
    // The color of the first run keeps the first place, because the second run started from the
    // list that the first one wrote.
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({0x04030201, 0x08070605}));
}

TEST(HueLedger, AFileThatDoesNotOpenIsSkippedQuietly)
{
    TempDir dir;
    dir.Write("color.lst", ColorList({7}));
    // The printed line shows that the name was tried. A file that does not open is no failure of
    // the run, so the status is 0 and the list keeps its content.
    ToolRun run = HueLedger(dir, "color.lst nothing");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Registering nothing.qim color\n");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({7}));
}

TEST(HueLedger, EveryQimFileOfTheFolderInNameOrder)
{
    TempDir dir;
    // Each file has a color of its own, so the list at the end tells which files were read: 5 or 6
    // in it would mean that e.txt or the file inside the folder x.QIM was taken.
    dir.Write("b.qim", Object({}, {"2 0 0 0"}));
    dir.Write("A.QIM", Object({}, {"1 0 0 0"}));
    dir.Write("c.Qim", "no header here");
    dir.Write("d.qim", Object({}, {"4 0 0 0"}));
    dir.Write("e.txt", Object({}, {"5 0 0 0"}));
    fs::create_directory(dir.File("x.QIM"));
    dir.Write("x.QIM/inner.qim", Object({}, {"6 0 0 0"}));
    ::mkfifo(dir.File("f.qim").c_str(), 0600);   // would block a reader for ever
    ToolRun run = HueLedger(dir, "color.lst");
    EXPECT_EQ(run.status, 0);
    // The bad c.Qim prints its messages, but the run goes on to d.qim and ends with 0. The pipe
    // f.qim is named and then passed over without a message.
    EXPECT_EQ(run.output, "Registering a.qim color\n"
                          "Registering b.qim color\n"
                          "Registering c.qim color\n"
                          "Unexpected end of file! Can not find 'HeaderBead'!\n"
                          "Problem reading header file!\n"
                          "Registering d.qim color\n"
                          "Registering f.qim color\n");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({1, 2, 4}));
}

TEST(HueLedger, AFolderWithoutQimFilesWritesTheOldColorsBack)
{
    TempDir dir;
    // The two colors are not in rising order, so a run that sorted them would be noticed.
    dir.Write("color.lst", ColorList({0x30, 0x10}));
    ToolRun run = HueLedger(dir, "color.lst");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({0x30, 0x10}));

    // From no list at all: a list of no colors.
    run = HueLedger(dir, "new.lst");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadBytes(dir.File("new.lst")), ColorList({}));
}

// Runs that must end with status 1 and leave the list as it was.
TEST(HueLedger, RefusedRunsLeaveTheListAsItWas)
{
    // The list starts with a 4-byte count and has 4 bytes for each color. Three colors take 16
    // bytes, and the first 12 of them hold the count and two colors. The 76 letters of the last
    // case grow to 80 characters with ".QIM", one more than allowed. No expected output has a
    // "Registering" line, so these checks come before any QIM file is scanned.
    struct Case {
        const char* what;
        std::string list;      // the old list's bytes
        std::string args;
        std::string output;    // the whole output
    } cases[] = {
        {"a list shorter than its count", ColorList({3, 1, 2}).substr(0, 12), "color.lst a",
         "Color list color.lst is truncated: it holds 2 of its 3 colors!\n"},
        {"a list with a negative count", ColorList({}).replace(0, 4, "\xff\xff\xff\xff"), "color.lst a",
         "Color list color.lst has a negative color count (-1)!\n"},
        {"a list too short for its count", "\x01\x00", "color.lst a",
         "Color list color.lst is too short to hold its color count!\n"},
        {"a list name of 80 characters", ColorList({5}), std::string(80, 'n') + " a",
         "File name " + std::string(80, 'n') + " is too long (at most 79 characters)\n"},
        {"a QIM name of 80 characters after the stem rule", ColorList({5}), "color.lst " + std::string(76, 'q'),
         "File name " + std::string(76, 'q') + ".QIM is too long (at most 79 characters)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("color.lst", c.list);
        // A valid object with a color that is in none of the lists: a run that went on after the
        // error would change the list.
        dir.Write("a.qim", Object({}, {"9 9 9 9"}));
        ToolRun run = HueLedger(dir, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(ReadBytes(dir.File("color.lst")), c.list);
        EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"a.qim", "color.lst"}));
    }
}

TEST(HueLedger, AListThatCannotBeWritten)
{
    TempDir dir;
    dir.Write("a.qim", Object({}, {"9 9 9 9"}));
    // A folder that bears the name of the list can not be opened as a file. The message is the
    // whole output, so the run ends before it scans a.qim.
    fs::create_directory(dir.File("folder.lst"));
    ToolRun run = HueLedger(dir, "folder.lst a");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Can not open color output file folder.lst\n");

    run = HueLedger(dir, "nofolder/color.lst a");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Can not open color output file nofolder/color.lst\n");

    // Root may write to a file whatever its mode says, so the checks below need a run as another
    // user. The checks that do not depend on permissions stand above, so they are made even when
    // the rest is skipped.
    std::optional<std::string> ordinary = AsOrdinaryUser(dir);
    if (!ordinary)
        GTEST_SKIP() << "running as root without setpriv: file permissions do not stop a write";
    const std::string asUser = *ordinary;
    dir.Write("color.lst", ColorList({1}));
    ::chmod(dir.File("color.lst").c_str(), 0444);
    run = HueLedger(dir, "color.lst a", "", asUser);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Can not open color output file color.lst\n");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({1}));

    // A list that exists but cannot be read is not written over.
    ::chmod(dir.File("color.lst").c_str(), 0200);
    // With mode 0200 the list could be written but not read. Its old colors would be lost if the
    // run took it for a missing list and started from nothing.
    run = HueLedger(dir, "color.lst a", "", asUser);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Can not read color list color.lst\n");
    ::chmod(dir.File("color.lst").c_str(), 0600);
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({1}));
}

// Writing the new list fails (files of at most 512 bytes may be written):
// the old list stays and no temporary file is left beside it.
TEST(HueLedger, AFailedWriteLeavesTheOldList)
{
    TempDir dir;
    std::vector<std::string> many;
    // Red and green together count from 0 to 999, so the colors are distinct. The new list needs 4
    // + 1000 * 4 = 4004 bytes, well above the limit of 512.
    for (int i = 0; i < 1000; i++)
        many.push_back(std::to_string(i % 256) + " " + std::to_string(i / 256) + " 0 0");
    dir.Write("a.qim", Object({}, many));
    dir.Write("color.lst", ColorList({1, 2}));
    // A write past the file size limit raises SIGXFSZ, which would end the process. The shell
    // ignores the signal and the tool inherits that, so the write returns an error and the tool
    // has to deal with it. The "Registering" line shows that the scan was done before the write
    // failed.
    ToolRun run = HueLedger(dir, "color.lst a", "", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Registering a.qim color\nCan not write color output file color.lst\n");
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({1, 2}));
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"a.qim", "color.lst"}));
}

// A run killed while it scans (a large object takes a while) leaves the old
// list whole: nothing is written until the scan is done.
TEST(HueLedger, AnInterruptedRunLeavesTheOldList)
{
    TempDir dir;
    std::string top;
    Sections beads = {{"HeaderBead", "Vert V Bead TOP ZZZZ"}, {"V", "ZZZZ"}};
    for (uint32_t i = 0; i < 100000; i++) {
        std::string name = "P" + std::to_string(i);
        top += "Bead " + name + " Chil 0\n";
        // The factor is odd, so multiplying by it modulo 2^32 gives no value twice.
        uint32_t c = i * 2654435761u;   // distinct colors in no order
        beads.push_back({name, "Name " + name + " x Poly x 0 Colo " + std::to_string(c & 255) + " " +
                                   std::to_string(c >> 8 & 255) + " " + std::to_string(c >> 16 & 255) + " " +
                                   std::to_string(c >> 24) + " ZZZZ"});
    }
    beads.push_back({"TOP", top + "ZZZZ"});
    dir.Write("big.qim", Qim(beads));
    dir.Write("color.lst", ColorList({1, 2}));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through exec or _exit, so it does not run on into the remaining tests or
    // the cleanup of the parent.
    if (pid == 0) {
        if (::chdir(dir.path.c_str()) != 0)
            ::_exit(2);
        ::freopen("/dev/null", "w", stdout);
        ::execl(GF_BINARY_DIR "/bin/HueLedger", "HueLedger", "color.lst", "big", static_cast<char*>(nullptr));
        ::_exit(2);
    }
    // The pause lets the tool start and get into its scan. It has to be shorter than the whole
    // run, which the check on the status below makes sure of.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGKILL);
    // Waiting for the process makes sure that it is gone before its files are looked at.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A run that ended by itself would have written its list, and the checks below would then say
    // nothing about an interrupted one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({1, 2}));
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"big.qim", "color.lst"}));
}

TEST(HueLedger, TheNewListKeepsTheOldOnesMode)
{
    TempDir dir;
    dir.Write("color.lst", ColorList({1}));
    ::chmod(dir.File("color.lst").c_str(), 0640);
    dir.Write("a.qim", Object({}, {"9 9 9 9"}));
    ASSERT_EQ(HueLedger(dir, "color.lst a").status, 0);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("color.lst").c_str(), &st), 0);
    // The mask leaves out the file type and keeps the permission bits. 0640 differs from the usual
    // modes of a new file, 0644 or 0600, so it must come from the old list.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The added color proves that the list was really written anew, and not that the mode stayed
    // because nothing happened.
    EXPECT_EQ(ReadBytes(dir.File("color.lst")), ColorList({1, 0x09090909}));
}

} // namespace

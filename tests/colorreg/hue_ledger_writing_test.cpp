// HueLedger replacing its color list as users meet it: two runs at once, a
// name typed in another case, a list shared through a link, a list that is
// also read as a QIM file, an empty name, a file size limit, a fifo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "qim_fixture.h"

using namespace colorreg;
namespace fs = std::filesystem;

namespace {

// An object whose polygons have the given colors ("r g b a" as integers).
std::string Polygons(const std::vector<std::string>& colors)
{
    Sections sections = {{"HeaderBead", "Vert V Bead TOP ZZZZ"}, {"V", "VertexNum 0 Coor 0 0 0\nZZZZ"}};
    std::string top;
    for (size_t i = 0; i < colors.size(); i++) {
        std::string name = "P" + std::to_string(i);
        top += "Bead " + name + " Chil 0\n";
        sections.push_back({name, "Name " + name + " x Poly x 3 0 0 0 Colo " + colors[i] + " ZZZZ"});
    }
    sections.push_back({"TOP", top + "ZZZZ"});
    return Qim(sections);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != ".hue_output")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::set<uint32_t> ListColors(const std::string& bytes)
{
    std::set<uint32_t> colors;
    for (size_t at = 4; at + 4 <= bytes.size(); at += 4)
        colors.insert(GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
    return colors;
}

}  // namespace

// Each case: the files before, the command, the message and status, and the
// files after (every other file byte-identical, nothing left beside them).
TEST(HueLedgerWriting, ListsAreReplacedWhereTheyWereRead)
{
    struct Case {
        const char* what;
        std::string args;
        std::string output;
        int status;
        bool changed;   // color.lst (or the file behind the link) got the new color
    };
    const std::string red = "Registering a.qim color\n";
    const Case cases[] = {
        {"list typed in another case: the one found is replaced", "COLOR.LST a", red, 0, true},
        {"list reached through a link: the target is replaced", "link.lst a", red, 0, true},
        {"an empty list name fails the early check", "'' a", "Can not open color output file \n", 1, false},
        {"the QIM file is the list, through a link", "color.lst same",
         "Can not open color output file color.lst: it is the input file\n", 1, false},
        {"a file size limit fails the write, with no signal", "color.lst big",
         "Registering big.qim color\nCan not write color output file color.lst\n", 1, false},
        {"a fifo as the list is refused at once, with no wait for a writer", "fifo.lst a",
         "Can not read color list fifo.lst\n", 1, false},
    };
    std::vector<std::string> many;
    for (int i = 0; i < 1000; i++)
        many.push_back(std::to_string(i % 256) + " " + std::to_string(i / 256) + " 0 0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string old = ColorList({1, 2});
        fs::create_directories(dir.File("shared"));
        fs::create_directories(dir.File("work"));
        dir.Write("shared/color.lst", old);
        fs::create_symlink("../shared/color.lst", dir.File("work/color.lst"));
        fs::create_symlink("color.lst", dir.File("work/link.lst"));
        fs::create_symlink("color.lst", dir.File("work/same.qim"));
        dir.Write("work/a.qim", Polygons({"255 0 0 255"}));
        dir.Write("work/big.qim", Polygons(many));
        ASSERT_EQ(::mkfifo(dir.File("work/fifo.lst").c_str(), 0644), 0);
        std::string what = c.what;
        std::string shellPrefix = what.find("size limit") != std::string::npos ? "ulimit -f 1; "
                                  : what.find("fifo") != std::string::npos     ? "timeout 20 "
                                                                               : "";
        ToolRun run = HueLedger(dir, c.args, "work", shellPrefix);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        std::string now = ReadBytes(dir.File("shared/color.lst"));
        if (c.changed)
            EXPECT_EQ(now, ColorList({1, 2, 0xFF0000FF}));
        else
            EXPECT_EQ(now, old);
        EXPECT_TRUE(fs::is_symlink(dir.File("work/color.lst")));
        EXPECT_TRUE(fs::is_symlink(dir.File("work/link.lst")));
        EXPECT_EQ(Names(dir.File("work")),
                  (std::vector<std::string>{"a.qim", "big.qim", "color.lst", "fifo.lst", "link.lst", "same.qim"}));
        EXPECT_EQ(Names(dir.File("shared")), std::vector<std::string>{"color.lst"});
    }
}

// Two HueLedger runs on one list at once, as a parallel build starts them,
// the second typing the name in another case: the second waits for the
// first and builds on its list, so no color is lost and there is one list,
// whether the list exists first or not (without one, the first run names it).
TEST(HueLedgerWriting, TwoRunsAtOnceLoseNoColor)
{
    for (bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst ? "list there" : "no list yet");
        for (int pair = 0; pair < 10; pair++) {
            TempDir dir;
            std::vector<std::string> a, b;
            for (int i = 0; i < 300; i++) {
                a.push_back(std::to_string(i % 250) + " " + std::to_string(i / 250) + " 1 255");
                b.push_back(std::to_string(i % 250) + " " + std::to_string(i / 250) + " 2 255");
            }
            dir.Write("a.qim", Polygons(a));
            dir.Write("b.qim", Polygons(b));
            if (listFirst)
                dir.Write("color.lst", ColorList({7}));
            std::string exe = "'" GF_BINARY_DIR "/bin/HueLedger'";
            std::string cmd = "cd '" + dir.path + "' && { " + exe + " color.lst a > a.out & " + exe +
                              " COLOR.LST b > b.out & wait; }";
            EXPECT_EQ(RunCommand(cmd, dir.File("a.out.all")), 0);
            std::remove(dir.File("a.out.all").c_str());
            EXPECT_EQ(ReadBytes(dir.File("a.out")), "Registering a.qim color\n");
            EXPECT_EQ(ReadBytes(dir.File("b.out")), "Registering b.qim color\n");
            std::string list = fs::exists(dir.File("color.lst")) ? "color.lst" : "COLOR.LST";
            std::set<uint32_t> colors = ListColors(ReadBytes(dir.File(list)));
            EXPECT_EQ(colors.size(), 600u + (listFirst ? 1 : 0)) << "pair " << pair;
            std::vector<std::string> names = {list, "a.out", "a.qim", "b.out", "b.qim"};
            std::sort(names.begin(), names.end());
            EXPECT_EQ(Names(dir.path), names) << "pair " << pair;
            if (listFirst) {
                EXPECT_EQ(list, "color.lst");
            }
        }
    }
}

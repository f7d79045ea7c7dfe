// QIMtoQIV with inputs that are not regular files: the QIM file, its side
// files, its animation script and both lists as a folder, a pipe with no
// writer or a device that never ends. Each does not open, with the message
// and the ending of a file that is missing; none blocks or reads for ever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "converter_fixture.h"
#include "fltdump/tool_run.h"
#include "support/failing_read.h"
#include "tools/qimtoqiv/converter.h"

namespace {

std::string Converting(const std::string& stem)
{
    return "Converting file " + stem + ".QIM to " + stem + ".QIV\n";
}

// The triangle object with one more header entry.
std::string TriangleWith(const std::string& entry)
{
    return QimSections({"HeaderBead Vert VERTS Bead TOP " + entry + " ZZZZ",
                        "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ",
                        "TOP Bead TRI Chil 0 ZZZZ", "TRI Name TRI x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ"});
}

// t.QIV after a run: the triangle when the conversion went through, else the
// file "earlier" as it was.
void ExpectQiv(const ConverterFolder& folder, int status)
{
    if (status != 0) {
        EXPECT_EQ(folder.Read("t.QIV"), "earlier");
        return;
    }
    LoadedQiv qiv(folder.Path("t.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    EXPECT_EQ(qiv.Polygons().size(), 1u);
}

const std::vector<std::string> kNotFiles = {"/dev/zero", "fifo", "adir"};

TEST(QIMtoQIV, InputsThatAreNotFilesDoNotOpen)
{
    struct Case {
        std::string entry;       // header entry; the file named is each of kNotFiles
        std::string arguments;   // after the stem; "%" stands for the file
        std::string messages;    // after the "Converting" line
        int status;
    };
    const std::string header = "Problem reading header file!\nCan not create QIM object\n";
    const Case cases[] = {
        {"Dyna %", "", "Can not open Dynamic Vertex file!\n" + header, 1},
        {"Patc %", "", "Can not open Vertex Color Patch file!\n" + header, 1},
        {"Anim %", "", "", 0},            // a script that does not open: no script, no message
        {"", "-t%", "", 0},                // no texture list: the conversion goes on
        {"", "-c%", "Can not open %\n", 1},
    };
    for (const Case& c : cases) {
        for (const std::string& file : kNotFiles) {
            auto put = [&](std::string text) {
                size_t at = text.find('%');
                return at == std::string::npos ? text : text.replace(at, 1, file);
            };
            SCOPED_TRACE(put(c.entry + " " + c.arguments));
            ConverterFolder folder;
            ASSERT_EQ(::mkdir(folder.Path("adir").c_str(), 0777), 0);
            ASSERT_EQ(::mkfifo(folder.Path("fifo").c_str(), 0666), 0);
            folder.Write("t.QIM", TriangleWith(put(c.entry)));
            folder.Write("color.lst", ColorList({kRed}));
            folder.Write("t.QIV", "earlier");
            ConverterRun run = folder.Run("t " + put(c.arguments), "timeout 20 ");
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.output, Converting("t") + put(c.messages));
            ExpectQiv(folder, c.status);
            EXPECT_EQ(folder.Names(), (std::vector<std::string>{"adir", "color.lst", "fifo", "t.QIM", "t.QIV"}));
        }
    }
}

// A QIM file that is a folder or a pipe: the reader says nothing, the
// converter only that it has no object.
TEST(QIMtoQIV, QimThatIsNotAFile)
{
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        ConverterFolder folder;
        // Found by its name in another case, as any QIM file is.
        std::string qim = folder.Path("sub.qim");
        ASSERT_EQ(pipe ? ::mkfifo(qim.c_str(), 0666) : ::mkdir(qim.c_str(), 0777), 0);
        folder.Write("color.lst", ColorList({kRed}));
        folder.Write("sub.QIV", "earlier");
        ConverterRun run = folder.Run("sub", "timeout 20 ");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, Converting("sub") + "Can not create QIM object\n");
        EXPECT_EQ(folder.Read("sub.QIV"), "earlier");
    }
}

// The QIM file, a side file or the script on a disk that fails past the
// file's first 64 KB: each ends as when it does not open, the QIV file kept
// where that fails the conversion.
TEST(QIMtoQIV, FilesThatCanNotBeReadToTheirEnd)
{
    const std::string pad(100000, ' ');
    struct Case {
        const char* what;
        std::string entry;      // header entry
        std::string side;       // side.txt, the file that fails; "": the QIM file fails
        std::string messages;   // after the "Converting" line
        int status;
    };
    const std::string header = "Problem reading header file!\nCan not create QIM object\n";
    const Case cases[] = {
        {"QIM file", "Disa 0" + pad, "", "Can not create QIM object\n", 1},
        {"dynamic vertex file", "Dyna side.txt", "0 TRI" + pad + "-1", "Can not open Dynamic Vertex file!\n" + header, 1},
        {"vertex color patch file", "Patc side.txt", "0 TRI 1 0 0 1" + pad + "-1",
         "Can not open Vertex Color Patch file!\n" + header, 1},
        {"script", "Anim side.txt", "ANSVAR { LONG a;" + pad + "}\nANSINIT { }\nANSCODE { }\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConverterFolder folder;
        std::string qim = folder.Write("t.QIM", TriangleWith(c.entry));
        std::string bad = c.side.empty() ? qim : folder.Write("side.txt", c.side);
        folder.Write("color.lst", ColorList({kRed}));
        folder.Write("t.QIV", "earlier");
        ToolRun run = RunInChild(folder.dir, [&] {
            FailingRead failing(bad, 70000);
            char tool[] = "QIMtoQIV", stem[] = "t";
            char* argv[] = {tool, stem, nullptr};
            return ConverterMain(2, argv);
        });
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, Converting("t") + c.messages);
        ExpectQiv(folder, c.status);
        std::vector<std::string> names{"color.lst", "t.QIM", "t.QIV"};
        if (!c.side.empty())
            names.insert(names.begin() + 1, "side.txt");
        EXPECT_EQ(folder.Names(), names);   // no pending file left
    }
}

}  // namespace

// The texture list or the color list on a disk that fails: each is a list
// that does not open, early (in its count word) or past its first 64 KB. A
// texture list that does not open leaves the object without textures and
// says nothing; a color list that does not open ends the run.
TEST(QIMtoQIV, ListsThatCanNotBeReadToTheirEnd)
{
    std::vector<std::pair<int32_t, std::string>> textures;
    for (int32_t i = 0; i < 2500; i++)
        textures.emplace_back(i, "tex" + std::to_string(i) + ".gif");
    const std::string textureList = TextureList(2500, textures);
    const std::string colorList = ColorList(std::vector<uint32_t>(25000, kRed));
    ASSERT_GT(textureList.size(), 70000u);
    ASSERT_GT(colorList.size(), 70000u);
    struct Case {
        const char* list;   // the file that fails
        int64_t from;
        std::string messages;
        int status;
    };
    const Case cases[] = {
        {"t.lst", 2, "", 0},
        {"t.lst", 70000, "", 0},
        {"color.lst", 2, "Can not open color.lst\n", 1},
        {"color.lst", 70000, "Can not open color.lst\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.from));
        ConverterFolder folder;
        folder.Write("t.QIM", TriangleWith(""));
        folder.Write("t.lst", textureList);
        folder.Write("color.lst", colorList);
        folder.Write("t.QIV", "earlier");
        std::string bad = folder.Path(c.list);
        ToolRun run = RunInChild(folder.dir, [&] {
            FailingRead failing(bad, c.from);
            char tool[] = "QIMtoQIV", stem[] = "t", list[] = "-tt.lst";
            char* argv[] = {tool, stem, list, nullptr};
            return ConverterMain(3, argv);
        });
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, Converting("t") + c.messages);
        ExpectQiv(folder, c.status);
        EXPECT_EQ(folder.Read("color.lst"), colorList);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"color.lst", "t.QIM", "t.QIV", "t.lst"}));
    }
}

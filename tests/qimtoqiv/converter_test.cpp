// QIMtoQIV run as a process: its names and options, the color and texture
// lists, every failure with its message and status, the QIV file replaced
// only when a new one is complete, and the sample object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "animscript/script_block.h"
#include "qim/color_table.h"
#include "tools/qimtoqiv/converter.h"
#include "converter_fixture.h"

namespace {

const char* const kUsage =
    "\nQItoQIV v1.05 by Dravik\n"
    "Usage: QIMtoQIV qimfile [options]\n"
    "options:\n"
    "-oqivfile   --> where qivfile is output file\n"
    "-ttexfile   --> where texfile is the texture list file (Default is texture.lst)\n"
    "-ccolfile   --> where colfile is the color list file (Default is color.lst)\n";

std::string Converting(const std::string& input, const std::string& output)
{
    return "Converting file " + input + " to " + output + "\n";
}

TEST(QIMtoQIV, NoArgumentsPrintsUsage)
{
    ConverterFolder folder;
    ConverterRun run = folder.Run("");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kUsage);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(QIMtoQIV, ConvertsTheStemOfItsArgument)
{
    ConverterFolder folder;
    folder.Write("tank.QIM", TriangleQim());
    folder.Write("color.lst", ColorList({0x11223344, kRed}));
    ConverterRun run = folder.Run("tank");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, Converting("tank.QIM", "tank.QIV"));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"color.lst", "tank.QIM", "tank.QIV"}));

    LoadedQiv qiv(folder.Path("tank.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    EXPECT_EQ(qiv.object->fileSize, int32_t(folder.Read("tank.QIV").size()));
    EXPECT_EQ(qiv.object->version, kQivVersion);
    EXPECT_EQ(qiv.object->vertexCount, 3);
    std::vector<const Polygon*> polygons = qiv.Polygons();
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0]->colorIndex, 1);
}

// Input and output names: the stem rule on the first argument and on -o,
// lower-case letters only, the last option of a letter counting.
TEST(QIMtoQIV, NamesAndOptions)
{
    struct Case {
        std::string qimFile, arguments, line, written, notWritten;
    };
    const Case cases[] = {
        {"tank.qim", "tank.qim", Converting("tank.QIM", "tank.QIV"), "tank.QIV", ""},
        {"models/tank.QIM", "models/tank.qim -oout/plane.bin", Converting("models/tank.QIM", "out/plane.QIV"),
         "out/plane.QIV", "models/tank.QIV"},
        {"tank.QIM", "tank -Oother.bin -xjunk", Converting("tank.QIM", "tank.QIV"), "tank.QIV", "other.QIV"},
        {"tank.QIM", "tank -oa.bin -ob", Converting("tank.QIM", "b.QIV"), "b.QIV", "a.QIV"},
        {"tank.QIM", "tank other -c", Converting("tank.QIM", "tank.QIV"), "", "tank.QIV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ConverterFolder folder;
        folder.Write(c.qimFile, TriangleQim());
        folder.Write("color.lst", ColorList({kRed}));
        std::filesystem::create_directory(folder.Path("out"));
        ConverterRun run = folder.Run(c.arguments);
        EXPECT_EQ(run.output.substr(0, c.line.size()), c.line);
        if (!c.notWritten.empty()) {
            EXPECT_FALSE(folder.Exists(c.notWritten));
        }
        if (c.written.empty()) {
            // "-c" alone names a color list "" that does not open.
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, c.line + "Can not open \n");
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, c.line);
        LoadedQiv qiv(folder.Path(c.written));
        EXPECT_NE(qiv.object, nullptr);
    }
}

// tex.QIM, whose pattern ids 1 and 0 name the textures roof and wall, and
// its color list "colors".
void WriteTexturedObject(ConverterFolder& folder)
{
    folder.Write("tex.QIM", QimSections({"HeaderBead Vert VERTS Text TEX Bead TOP ZZZZ",
                                         "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 ZZZZ",
                                         "TEX NAME roof PATTERNID 1 NAME wall PATTERNID 0 ZZZZ",
                                         "TOP Bead L Chil 0 ZZZZ", "L Name l x Poly x 2 0 1 Colo 255 0 0 255 ZZZZ"}));
    folder.Write("colors", ColorList({kRed}));
}

// -c and -t take their names as they stand; a missing texture list leaves
// the object without textures and is no failure.
TEST(QIMtoQIV, ListNamesAsGiven)
{
    ConverterFolder folder;
    WriteTexturedObject(folder);
    folder.Write("tex.dat", TextureList(6, {{5, "wall"}, {2, "roof"}}));

    ConverterRun run = folder.Run("tex -ccolors -ttex.dat");
    ASSERT_EQ(run.status, 0) << run.output;
    {
        LoadedQiv qiv(folder.Path("tex.QIV"));
        ASSERT_NE(qiv.object, nullptr);
        ASSERT_EQ(qiv.object->textureTableSize, 2);
        EXPECT_EQ(qiv.object->textureTable[0], 5);
        EXPECT_EQ(qiv.object->textureTable[1], 2);
    }

    run = folder.Run("tex -ccolors");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, Converting("tex.QIM", "tex.QIV"));
    LoadedQiv qiv(folder.Path("tex.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    ASSERT_EQ(qiv.object->textureTableSize, 2);
    EXPECT_EQ(qiv.object->textureTable[0], -1);
    EXPECT_EQ(qiv.object->textureTable[1], -1);
}

// A damaged texture list keeps the records read whole, with a warning that
// names the list; only an unusable count leaves the object without textures.
TEST(QIMtoQIV, DamagedTextureListKeepsTheRecordsReadWhole)
{
    ConverterFolder folder;
    WriteTexturedObject(folder);
    const std::string whole = TextureList(6, {{5, "wall"}, {9, "roof"}, {2, "roof"}});
    const std::string cut = "--- Warning! Texture list tex.dat ends before its -1! The textures read before its end are used.\n";
    const std::string outside = "--- Warning! Texture roof has index 9 outside the list tex.dat!\n";
    struct Case {
        const char* name;
        std::string list;
        int32_t wall, roof;   // texture table entries 0 and 1
        std::string warnings;
    } cases[] = {
        {"whole list", whole, 5, 2, outside},
        {"no end mark", whole.substr(0, whole.size() - 4), 5, 2, outside + cut},
        {"cut inside the last record", whole.substr(0, whole.size() - 20), 5, -1, outside + cut},
        {"a count that claims every slot", [] { std::string l = TextureList(0x7FFFFFFF, {{5, "wall"}}); return l.substr(0, l.size() - 4); }(), 5, -1, cut},
        {"negative count", TextureList(-6, {{5, "wall"}}), -1, -1,
         "--- Warning! Texture list tex.dat is damaged! None of its textures is used.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("tex.dat", c.list);
        ConverterRun run = folder.Run("tex -ccolors -ttex.dat");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.warnings), std::string::npos) << run.output;
        LoadedQiv qiv(folder.Path("tex.QIV"));
        ASSERT_NE(qiv.object, nullptr);
        ASSERT_EQ(qiv.object->textureTableSize, 2);
        EXPECT_EQ(qiv.object->textureTable[0], c.wall);
        EXPECT_EQ(qiv.object->textureTable[1], c.roof);
    }
}

TEST(QIMtoQIV, CompareColorEntriesOrdersUnsigned)
{
    ColorEntry table[] = {{0, 0xFF000000}, {1, 0x00000001}, {2, 0x80000000}, {3, 0x7FFFFFFF}};
    std::qsort(table, 4, sizeof(ColorEntry), CompareColorEntries);
    EXPECT_EQ(table[0].index, 1);
    EXPECT_EQ(table[1].index, 3);
    EXPECT_EQ(table[2].index, 2);
    EXPECT_EQ(table[3].index, 0);
    EXPECT_EQ(CompareColorEntries(&table[0], &table[0]), 0);
    EXPECT_EQ(CompareColorEntries(&table[3], &table[0]), 1);
}

// The colors 0xFF000000, 0x00000001 and 0x80000000 keep their places in the
// list as their numbers, and every one is found: the table is searched in
// unsigned order.
TEST(QIMtoQIV, ColorsNumberedByListPosition)
{
    ConverterFolder folder;
    folder.Write("c.QIM", QimSections({"HeaderBead Vert VERTS Bead TOP ZZZZ",
                                       "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 ZZZZ",
                                       "TOP Bead A Chil 0 Bead B Chil 0 Bead C Chil 0 ZZZZ",
                                       "A Name a x Poly x 2 0 1 Colo 0 0 0 128 ZZZZ",
                                       "B Name b x Poly x 2 0 1 Colo 1 0 0 0 ZZZZ",
                                       "C Name c x Poly x 2 0 1 Colo 0 0 0 255 ZZZZ"}));
    folder.Write("color.lst", ColorList({0xFF000000, 0x00000001, 0x80000000}));
    ConverterRun run = folder.Run("c");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output, Converting("c.QIM", "c.QIV"));
    LoadedQiv qiv(folder.Path("c.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    std::vector<int32_t> indices;
    for (const Polygon* p : qiv.Polygons())
        indices.push_back(p->colorIndex);
    EXPECT_EQ(indices, (std::vector<int32_t>{2, 1, 0}));
}

TEST(QIMtoQIV, EmptyColorListReportsEveryColor)
{
    ConverterFolder folder;
    folder.Write("tank.QIM", TriangleQim());
    folder.Write("color.lst", ColorList({}));
    ConverterRun run = folder.Run("tank");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              Converting("tank.QIM", "tank.QIV") + "Warning!! Can not find color 0xff0000ff in color table\n");
    LoadedQiv qiv(folder.Path("tank.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    ASSERT_EQ(qiv.Polygons().size(), 1u);
    EXPECT_EQ(qiv.Polygons()[0]->colorIndex, 0);
}

// A color list that cannot be used ends the run before the QIM file is read:
// missing, without its count, with a negative count, or holding fewer
// colors than its count. An earlier QIV file stays.
TEST(QIMtoQIV, UnusableColorListsEndTheRun)
{
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"missing", false, "", "Can not open color.lst\n"},
        {"no count", true, "", "too short"},
        {"count cut", true, "\x02\x00", "too short"},
        {"negative count", true, ColorList({kRed}, -1), "negative color count (-1)"},
        {"fewer colors", true, ColorList({kRed, kRed}, 3), "holds 2 of its 3 colors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConverterFolder folder;
        folder.Write("tank.QIM", TriangleQim());
        folder.Write("tank.QIV", "earlier");
        if (c.present)
            folder.Write("color.lst", c.bytes);
        ConverterRun run = folder.Run("tank");
        EXPECT_EQ(run.status, 1);
        const std::string line = Converting("tank.QIM", "tank.QIV");
        EXPECT_EQ(run.output.substr(0, line.size()), line);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("QIM object"), std::string::npos) << run.output;
        EXPECT_EQ(folder.Read("tank.QIV"), "earlier");
    }
}

TEST(QIMtoQIV, QimThatCannotBeRead)
{
    ConverterFolder folder;
    folder.Write("color.lst", ColorList({kRed}));
    // A missing file: no line from the reader.
    ConverterRun run = folder.Run("nofile");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Converting("nofile.QIM", "nofile.QIV") + "Can not create QIM object\n");
    EXPECT_FALSE(folder.Exists("nofile.QIV"));

    // The reader's own message comes first; the earlier QIV file stays.
    folder.Write("nobead.QIM", QimSections({"HeaderBead Vert VERTS ZZZZ", "VERTS VertexNum 0 Coor 0 0 0 ZZZZ"}));
    folder.Write("nobead.QIV", "earlier");
    run = folder.Run("nobead");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              Converting("nobead.QIM", "nobead.QIV") + "Problem reading data file!\nCan not create QIM object\n");
    EXPECT_EQ(folder.Read("nobead.QIV"), "earlier");

    // A subface list that holds a bead which is not a polygon (here a box):
    // no QIV file would keep its format, so none is written.
    folder.Write("boxface.QIM", QimSections({"HeaderBead Vert VERTS Bead TOP ZZZZ",
                                             "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 ZZZZ",
                                             "TOP Bead P Chil 0 ZZZZ", "P Name p x Poly x 2 0 1 Subf F ZZZZ",
                                             "F Bead B Chil 0 ZZZZ", "B Name box x Box x 0 0 0 x 1 1 1"}));
    run = folder.Run("boxface");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Converting("boxface.QIM", "boxface.QIV") +
                              "Bead BOX in a subface list is not a polygon! (A subface list holds polygon beads only)\n"
                              "Problem reading data file!\nCan not create QIM object\n");
    EXPECT_FALSE(folder.Exists("boxface.QIV"));
}

// Every file name lives in an 80-byte buffer: 79 characters fit (after the
// stem rule for the QIM and QIV names), 80 end the run with status 1 before
// anything is read. A long -o that a later -o replaces does no harm.
TEST(QIMtoQIV, NamesOver79Characters)
{
    const std::string stem75(75, 'q'), stem76(76, 'q');
    const std::string list79(79, 'c'), list80(80, 'c');
    struct Case {
        std::string arguments;
        std::string tooLong;   // the name reported; empty when the names fit
    };
    const Case cases[] = {
        {stem75, ""},
        {stem76, stem76 + ".QIM"},
        {"tank -o" + stem75, ""},
        {"tank -o" + stem76, stem76 + ".QIV"},
        {"tank -o" + stem76 + " -oshort", ""},
        {"tank -t" + list79, ""},
        {"tank -t" + list80, list80},
        {"tank -c" + list79, ""},
        {"tank -c" + list80, list80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ConverterFolder folder;
        ConverterRun run = folder.Run(c.arguments);
        EXPECT_EQ(run.status, 1);
        if (c.tooLong.empty()) {
            // The names fit; the run then stops at the missing files.
            EXPECT_EQ(run.output.find("Converting file "), 0u) << run.output;
            EXPECT_EQ(run.output.find("too long"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output, "File name " + c.tooLong + " is too long (at most 79 characters)\n");
        }
        EXPECT_TRUE(folder.Names().empty());
    }
}

// A write that comes up short (here: past the file size limit, as on a
// full disk) fails the save; the earlier QIV file stays as it was and no
// unfinished file is left behind.
TEST(QIMtoQIV, ShortWriteKeepsTheEarlierFile)
{
    ConverterFolder folder;
    folder.Write("tank.QIM", TrianglesQim(40));
    folder.Write("color.lst", ColorList({kRed}));
    folder.Write("tank.QIV", "earlier");
    ConverterRun run = folder.Run("tank", "trap '' XFSZ; ulimit -f 4; ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Converting("tank.QIM", "tank.QIV") + "Can not create QIV file\n");
    EXPECT_EQ(folder.Read("tank.QIV"), "earlier");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"color.lst", "tank.QIM", "tank.QIV"}));

    // Without the limit the same run replaces it.
    run = folder.Run("tank");
    ASSERT_EQ(run.status, 0) << run.output;
    LoadedQiv qiv(folder.Path("tank.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    EXPECT_GT(qiv.object->fileSize, 4 * 1024);
    EXPECT_EQ(qiv.Polygons().size(), 40u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"color.lst", "tank.QIM", "tank.QIV"}));
}

TEST(QIMtoQIV, OutputThatCannotBeCreated)
{
    ConverterFolder folder;
    folder.Write("tank.QIM", TriangleQim());
    folder.Write("color.lst", ColorList({kRed}));
    ConverterRun run = folder.Run("tank -onowhere/tank");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Converting("tank.QIM", "nowhere/tank.QIV") + "Can not create QIV file\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"color.lst", "tank.QIM"}));
}

// The project's sample object converts with its own lists, without a
// warning, and comes back with what it was written for: a DOF, a switch,
// three textures, a script and its colors.
TEST(QIMtoQIV, SampleObject)
{
    ConverterFolder folder;
    const std::string samples = std::string(GF_SOURCE_DIR) + "/samples/qim";
    for (const char* name : {"gate.qim", "gate.ans", "color.lst", "texture.lst"})
        folder.Write(name, ReadBytes(samples + "/" + name));
    ConverterRun run = folder.Run("gate");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, Converting("gate.QIM", "gate.QIV"));

    LoadedQiv qiv(folder.Path("gate.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    const ObjectData& o = *qiv.object;
    EXPECT_EQ(o.dofCount, 1);
    EXPECT_NE(o.dofBlock, nullptr);
    ASSERT_EQ(o.switchCount, 1);
    EXPECT_TRUE(o.flags & ObjectHasSwitchList);
    EXPECT_EQ(o.switchList[0], 1u);
    // Pattern ids 0, 1, 2 name wall.gif, door.pcx and floor.lbm: texture
    // numbers 0, 2 and 1 of the list.
    ASSERT_EQ(o.textureTableSize, 3);
    EXPECT_EQ(o.textureTable[0], 0);
    EXPECT_EQ(o.textureTable[1], 2);
    EXPECT_EQ(o.textureTable[2], 1);
    ASSERT_NE(o.scriptBlock, nullptr);
    EXPECT_EQ(o.scriptBlock->animVarCount, 3);
    EXPECT_NE(o.scriptBlock->code, nullptr);

    // Slab, then the post, the unlit and the lit lamp and the door, each of
    // the last four with its reversed copy.
    std::vector<int32_t> colors;
    for (const Polygon* p : qiv.Polygons())
        colors.push_back(p->colorIndex);
    EXPECT_EQ(colors, (std::vector<int32_t>{1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

}  // namespace

// The QIV file is never one of the files the conversion reads (the QIM file,
// the color or texture list, under any name), and a file size limit fails
// the write instead of killing the run; an output reached through a link is
// written at its target.
TEST(QIMtoQIV, OutputsThatAreInputsLimitsAndLinks)
{
    const std::string refused = "Can not create QIV file: it is the input file\n";
    struct Case {
        const char* what;
        std::string arguments, before, output;
        int status;
    };
    const Case cases[] = {
        {"the QIM file through a link", "same", "", Converting("same.QIM", "same.QIV") + refused, 1},
        {"the color list", "tank -olist -clist.QIV", "", Converting("tank.QIM", "list.QIV") + refused, 1},
        {"a file size limit, the signal not ignored", "tank", "ulimit -f 4; ",
         Converting("tank.QIM", "tank.QIV") + "Can not create QIV file\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConverterFolder folder;
        folder.Write("tank.QIM", TrianglesQim(40));
        folder.Write("color.lst", ColorList({kRed}));
        folder.Write("list.QIV", ColorList({kRed}));
        folder.Write("tank.QIV", "earlier");
        std::filesystem::create_symlink("tank.QIM", folder.Path("same.QIM"));
        std::filesystem::create_symlink("tank.QIM", folder.Path("same.QIV"));
        std::vector<std::string> before = folder.Names();
        ConverterRun run = folder.Run(c.arguments, c.before);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(folder.Read("tank.QIM"), TrianglesQim(40));
        EXPECT_EQ(folder.Read("list.QIV"), ColorList({kRed}));
        EXPECT_EQ(folder.Read("tank.QIV"), "earlier");
        EXPECT_EQ(folder.Names(), before);
    }

    ConverterFolder folder;
    folder.Write("tank.QIM", TrianglesQim(40));
    folder.Write("color.lst", ColorList({kRed}));
    folder.Write("out/tank.QIV", "earlier");
    std::filesystem::create_symlink("out/tank.QIV", folder.Path("tank.QIV"));
    ConverterRun run = folder.Run("tank");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("tank.QIV")));
    LoadedQiv qiv(folder.Path("out/tank.QIV"));
    ASSERT_NE(qiv.object, nullptr);
    EXPECT_EQ(qiv.Polygons().size(), 40u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("out")), {}), 1);
}

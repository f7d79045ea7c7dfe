// SwatchLedger runs from end to end on small images in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "image_builders.h"
#include "qim/texture_list.h"
#include "support/as_user.h"
#include "support/memory_limit.h"
#include "support/temp_dir.h"

using namespace img;

namespace {

// Printed first in every run here, so expected outputs begin with it.
const char kBanner[] = "\nSwatchLedger v1.0 by Dravik\n\n";

struct ToolRun {
    int status;
    std::string output;
};

// Runs the tool in the scratch folder, or in its subfolder sub, so that file names in args are
// relative to it. The folder is quoted but args is not: the shell splits it into arguments.
ToolRun Swatch(const TempDir& dir, const std::string& args, const std::string& sub = "")
{
    std::string out = dir.File("swatch_output.txt");
    std::string cmd = "cd '" + dir.path + "/" + sub + "' && '" GF_BINARY_DIR "/bin/SwatchLedger' " + args;
    // Braces evaluate from left to right, so the command has finished before its output is read.
    ToolRun r{RunCommand(cmd, out), ReadBytes(out)};
    // The output file lies in the scratch folder and would otherwise turn up in Files.
    std::remove(out.c_str());
    return r;
}

// The tables have different sizes, and a shorter one is filled up with black to 256 entries. A
// helper below that ends in A, B or C makes an image with that table.
const Table kA = Colors(16, 1), kB = Colors(256, 2), kC = Colors(100, 3);

// GifA and LbmA differ in format, size and pixels but not in colors, so they have to end up with
// the same palette number.
std::string GifA() { return SimpleGif(8, 8, kA, Pattern(8, 8, 16), 4); }
std::string LbmA() { return Iff(IffPicture(10, 3, kA, false, true)); }
std::string PcxB() { return Pcx(PcxPicture(9, 4, kB)); }
std::string BmpC() { return Bmp(Bmp8Picture(5, 2, kC)); }
// A 24-bit picture, which decodes well but gives no palette.
std::string TgaNone() { return Tga(Tga24Picture(2, 2)); }

// No file of the folder but the named ones: the temporary list is gone.
std::vector<std::string> Files(const TempDir& dir)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    // A folder is listed in no fixed order. Sorting goes by byte value, so PALETTE.LST comes
    // before the lower-case names in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SwatchLedger, WithoutArgumentsPrintsTheUsage)
{
    TempDir dir;
    ToolRun r = Swatch(dir, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "Usage: SwatchLedger texlistfile [option]\n"
                            "where:\n"
                            "texlistfile   --> Texture list file (output from ImageLedger) or image file\n"
                            "options:\n"
                            "-s            --> Input is an image file (LBM,PCX,GIF) not texture list file\n"
                            "-dtexdir      --> Location of texture files (Default is current directory)\n"
                            "-opallistfile --> pallistfile is output file (Default is palette.lst)\n");
}

TEST(SwatchLedger, EqualPalettesShareOneNumber)
{
    TempDir dir;
    dir.Write("a.gif", GifA());
    dir.Write("b.lbm", LbmA());
    dir.Write("c.pcx", PcxB());
    dir.Write("d.bmp", BmpC());
    // Records in any index order; numbers follow the order of the file.
    dir.Write("texture.lst", TextureList(6, {{0, "a.gif"}, {3, "c.pcx"}, {1, "b.lbm"}, {2, "d.bmp"}, {5, "a.gif"}}));
    ToolRun r = Swatch(dir, "texture.lst");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "Processing File a.gif -- Palette Used #0\n"
                            "Processing File c.pcx -- Palette Used #1\n"
                            "Processing File b.lbm -- Palette Used #0\n"
                            "Processing File d.bmp -- Palette Used #2\n"
                            "Processing File a.gif -- Palette Used #0\n");
    // The numbers stand by texture index, not by record: index 3 is c.pcx with palette 1 and index
    // 2 is d.bmp with palette 2. Index 4 has no record and keeps 0.
    EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), PaletteList({0, 0, 2, 1, 0, 0}, {kA, kB, kC}));
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"PALETTE.LST", "a.gif", "b.lbm", "c.pcx", "d.bmp", "texture.lst"}));
}

TEST(SwatchLedger, AnEarlierListKeepsItsPalettesAndNumbers)
{
    TempDir dir;
    dir.Write("a.gif", GifA());
    dir.Write("c.pcx", PcxB());
    dir.Write("d.bmp", BmpC());
    dir.Write("first.lst", TextureList(1, {{0, "c.pcx"}}));
    // Texture 2 of this list uses the palette that the first run stored, while the other two bring
    // new ones.
    dir.Write("second.lst", TextureList(3, {{0, "a.gif"}, {1, "d.bmp"}, {2, "c.pcx"}}));
    ASSERT_EQ(Swatch(dir, "first.lst -opal.lst").status, 0);
    EXPECT_EQ(ReadBytes(dir.File("pal.lst")), PaletteList({0}, {kB}));
    // The second run numbers its own textures; the earlier palette keeps 0.
    ASSERT_EQ(Swatch(dir, "second.lst -opal.lst").status, 0);
    // The numbers are replaced and the palettes are only added to: kB stays at 0, then a.gif adds
    // kA as 1 and d.bmp adds kC as 2.
    EXPECT_EQ(ReadBytes(dir.File("pal.lst")), PaletteList({1, 2, 0}, {kB, kA, kC}));
    // With -s one image is registered and no texture is numbered.
    ToolRun s = Swatch(dir, "a.gif -s -opal.lst");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.output, kBanner);
    // The numbers of the second run are gone, and kA is not added again because the list already
    // holds it.
    EXPECT_EQ(ReadBytes(dir.File("pal.lst")), PaletteList({}, {kB, kA, kC}));
}

TEST(SwatchLedger, TheFirstEqualPaletteOfTheListIsUsed)
{
    // Palettes that differ only in their last entry are different ones; a
    // palette an earlier list holds twice keeps the number of its first place.
    TempDir dir;
    Table lastDiffers = kB;
    // Changes one bit of the last color. kB has 256 colors, so this is a real entry and not black
    // filling; a comparison that stopped early would take the two tables for equal.
    lastDiffers.back().b ^= 1;
    dir.Write("c.pcx", PcxB());
    dir.Write("e.pcx", Pcx(PcxPicture(9, 4, lastDiffers)));
    // The old numbers 2 point at the second copy of kB. They are not carried over: c.pcx is looked
    // up afresh from the front and gets 1.
    dir.Write("pal.lst", PaletteList({2, 2}, {lastDiffers, kB, kB}));
    dir.Write("texture.lst", TextureList(3, {{0, "c.pcx"}, {1, "e.pcx"}, {2, "c.pcx"}}));
    ToolRun r = Swatch(dir, "texture.lst -opal.lst");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "Processing File c.pcx -- Palette Used #1\n"
                            "Processing File e.pcx -- Palette Used #0\n"
                            "Processing File c.pcx -- Palette Used #1\n");
    // Both copies of kB stay, since removing one would shift the numbers of the palettes after it.
    EXPECT_EQ(ReadBytes(dir.File("pal.lst")), PaletteList({1, 0, 1}, {lastDiffers, kB, kB}));
}

TEST(SwatchLedger, SingleImageModeWritesNoTextureNumbers)
{
    TempDir dir;
    dir.Write("c.pcx", PcxB());
    dir.Write("d.bmp", BmpC());
    // The option letter is accepted in either case. Both runs use the default list, so the second
    // adds its palette behind the first one's.
    ASSERT_EQ(Swatch(dir, "c.pcx -S").status, 0);
    ASSERT_EQ(Swatch(dir, "d.bmp -s").status, 0);
    EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), PaletteList({}, {kB, kC}));
}

TEST(SwatchLedger, TheDirectoryPrefixIsUsedAsWritten)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("img"));
    std::filesystem::create_directories(dir.File("run"));
    std::filesystem::create_directories(dir.File("my.dir"));
    // The prefix is joined to the name without a separator: tex and wall.gif give texwall.gif.
    dir.Write("texwall.gif", GifA());
    dir.Write("img/wall.lbm", LbmA());
    dir.Write("my.dir/wall.gif", GifA());
    dir.Write("texture.lst", TextureList(1, {{0, "wall.gif"}}));
    dir.Write("lbm.lst", TextureList(1, {{0, "wall.lbm"}}));
    // The prefix applies to images and not to the texture list, so a run inside run/ needs a list
    // there.
    dir.Write("run/lbm.lst", TextureList(1, {{0, "wall.lbm"}}));

    ToolRun r = Swatch(dir, "texture.lst -dtex");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Processing File texwall.gif -- Palette Used #0\n"), std::string::npos) << r.output;
    // The dots of a ".." component do not start the extension.
    r = Swatch(dir, "lbm.lst -D../img/ -opal.lst", "run");
    EXPECT_NE(r.output.find("Processing File ../img/wall.lbm -- Palette Used #0\n"), std::string::npos) << r.output;
    // A prefix with a dot of its own makes the extension begin there.
    r = Swatch(dir, "texture.lst -dmy.dir/ -omy.lst");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("--- Warning! Image (my.dir/wall.gif) type is not supported!\n"), std::string::npos)
        << r.output;
    // An image of an unsupported type is only a warning: the list is still written, with number 0
    // for the texture and no palettes.
    EXPECT_EQ(ReadBytes(dir.File("my.lst")), PaletteList({0}, {}));
}

TEST(SwatchLedger, ImagesThatCannotBeUsedKeepNumberZero)
{
    TempDir dir;
    dir.Write("c.pcx", PcxB());
    dir.Write("d.bmp", BmpC());
    dir.Write("photo.jpg", "not an image this tool reads");
    dir.Write("noext", "no extension");
    dir.Write("flat.tga", TgaNone());
    // This GIF has neither a color table nor an image.
    dir.Write("plain.gif", img::Gif(2, 2, {}, {}));
    // The list asks for upper.bmp. The file is found despite the case, and the message shows the
    // name as the list has it.
    dir.Write("UPPER.BMP", BmpC());
    // The count is 9, so indexes 0 to 8 are valid and 12 and -2 are not. Each unusable image has
    // its own reason: type, missing file, no extension or no palette.
    dir.Write("texture.lst", TextureList(9, {{0, "c.pcx"}, {1, "photo.jpg"}, {2, "missing.gif"}, {3, "noext"},
                                             {4, "flat.tga"}, {5, "plain.gif"}, {6, "d.bmp"}, {7, "upper.bmp"},
                                             {12, "c.pcx"}, {-2, "d.bmp"}}));
    ToolRun r = Swatch(dir, "texture.lst");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "Processing File c.pcx -- Palette Used #0\n"
                            "--- Warning! Image (photo.jpg) type is not supported!\n"
                            "---- Warning! Can not open file missing.gif!\n"
                            "--- Warning! Image (noext) type is not supported!\n"
                            "--- Warning! Image (flat.tga) has no palette!\n"
                            "--- Warning! Image (plain.gif) has no palette!\n"
                            "Processing File d.bmp -- Palette Used #1\n"
                            "Processing File upper.bmp -- Palette Used #1\n"
                            "--- Warning! Texture c.pcx has index 12 outside the list texture.lst!\n"
                            "--- Warning! Texture d.bmp has index -2 outside the list texture.lst!\n");
    // Number 0 has two meanings here: index 0 really uses palette 0, while 1 to 5 could not be
    // used and 8 has no record. Both BMP files get 1.
    EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), PaletteList({0, 0, 0, 0, 0, 0, 1, 1, 0}, {kB, kC}));
}

TEST(SwatchLedger, FatalErrorsLeaveTheListAsItWas)
{
    TempDir dir;
    dir.Write("c.pcx", PcxB());
    std::string bad = PcxB();
    // Byte 1 of a PCX header is the version, and the decoder refuses 3.
    bad[1] = 3;   // version 3
    dir.Write("bad.pcx", bad);
    // Holds kA, which no image of this test uses, so a list written by mistake would differ from
    // it.
    std::string earlier = PaletteList({0, 0}, {kA});
    // In the first case c.pcx is registered before bad.pcx fails, so the check covers palettes
    // already taken in. The damaged old lists lack their last byte or give a count of -1.
    struct Case {
        const char* name;
        std::string list;   // texture list; empty: not written
        std::string args;
        std::string message;
        std::string oldList = "";   // palette list before the run, when not the earlier one
    } cases[] = {
        {"decoder error", TextureList(2, {{0, "c.pcx"}, {1, "bad.pcx"}}), "texture.lst",
         "Error reading file bad.pcx!\n"},
        {"decoder error with -s", "", "bad.pcx -s", "Error reading file bad.pcx!\n"},
        {"texture list cut inside its count", std::string("\x02\x00", 2), "texture.lst",
         "Texture list texture.lst is damaged!\n"},
        {"negative count", TextureList(-3, {}), "texture.lst", "Texture list texture.lst is damaged!\n"},
        {"input not opened", "", "nothing.lst", "Can not open nothing.lst!\n"},
        {"earlier list cut short", TextureList(1, {{0, "c.pcx"}}), "texture.lst",
         "Palette list PALETTE.LST is damaged!\n", earlier.substr(0, earlier.size() - 1)},
        {"earlier list with a negative count", TextureList(1, {{0, "c.pcx"}}), "texture.lst",
         "Palette list PALETTE.LST is damaged!\n", LE32(0xFFFFFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string old = c.oldList.empty() ? earlier : c.oldList;
        dir.Write("PALETTE.LST", old);
        // Removes the list of the case before, so that a case without a list really runs without
        // one.
        std::remove(dir.File("texture.lst").c_str());
        if (!c.list.empty())
            dir.Write("texture.lst", c.list);
        ToolRun r = Swatch(dir, c.args);
        EXPECT_EQ(r.status, 1);
        // Only the end is compared, because lines about textures handled before the failure may
        // come first.
        EXPECT_EQ(r.output.substr(r.output.size() - c.message.size()), c.message) << r.output;
        EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), old);
        // A name that continues after PALETTE.LST. would be a temporary list left behind.
        for (const std::string& f : Files(dir))
            EXPECT_EQ(f.find("PALETTE.LST."), std::string::npos) << f;
    }
}

// A palette list that exists but does not open is not a missing one: written
// over, it would lose its palettes.
TEST(SwatchLedger, AnEarlierListThatDoesNotOpenIsNotReplaced)
{
    TempDir dir;
    std::optional<std::string> asUser = AsOrdinaryUser(dir);
    // The permissions do not hold back root, so without another user to run as, the read would
    // succeed and the test would prove nothing.
    if (!asUser)
        GTEST_SKIP() << "running as root without setpriv: file permissions do not stop a read";
    dir.Write("c.pcx", PcxB());
    dir.Write("texture.lst", TextureList(1, {{0, "c.pcx"}}));
    const std::string earlier = PaletteList({0}, {kA});
    dir.Write("PALETTE.LST", earlier);
    // Its owner may write it but not read it.
    GiveToOrdinaryUser(dir.File("PALETTE.LST"));
    ::chmod(dir.File("PALETTE.LST").c_str(), 0200);
    std::string out = dir.File("swatch_output.txt");
    // Swatch can not be used here: the text that changes the user has to stand directly before the
    // program, after the cd.
    std::string cmd = "cd '" + dir.path + "' && " + *asUser + "'" GF_BINARY_DIR "/bin/SwatchLedger' texture.lst";
    ToolRun r{RunCommand(cmd, out), ReadBytes(out)};
    std::remove(out.c_str());
    EXPECT_EQ(r.status, 1);
    const std::string message = "Can not open PALETTE.LST!\n";
    ASSERT_GE(r.output.size(), message.size()) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - message.size()), message) << r.output;
    ::chmod(dir.File("PALETTE.LST").c_str(), 0600);
    // The mode was set back just before, since a list its owner may not read could not be
    // compared.
    EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), earlier);
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"PALETTE.LST", "c.pcx", "texture.lst"}));
}

// A list cut before its -1 registers the records read whole, and the
// registrar says about a damaged list exactly what the converter says.
TEST(SwatchLedger, CutTextureListKeepsItsRecordsAsTheConverterDoes)
{
    TempDir dir;
    dir.Write("c.pcx", PcxB());
    dir.Write("d.bmp", BmpC());
    // Index 7 is outside the count of 3. That texture is not registered at all, so kC enters the
    // list only through the third record.
    const std::string whole = TextureList(3, {{2, "c.pcx"}, {7, "d.bmp"}, {0, "d.bmp"}});
    // Cutting 4 bytes removes just the -1 at the end, so all three records count: index 2 gets 0
    // and index 0 gets 1. Cutting 10 also takes 6 bytes of the last record, which is then dropped
    // whole, and kC with it.
    struct Case {
        const char* name;
        std::string list;
        std::string output;   // after the banner
        std::vector<int32_t> numbers;
        std::vector<Table> palettes;
    } cases[] = {
        {"no end mark", whole.substr(0, whole.size() - 4),
         "Processing File c.pcx -- Palette Used #0\n"
         "--- Warning! Texture d.bmp has index 7 outside the list texture.lst!\n"
         "Processing File d.bmp -- Palette Used #1\n"
         "--- Warning! Texture list texture.lst ends before its -1! The textures read before its end are used.\n",
         {1, 0, 0}, {kB, kC}},
        {"cut inside the last record", whole.substr(0, whole.size() - 10),
         "Processing File c.pcx -- Palette Used #0\n"
         "--- Warning! Texture d.bmp has index 7 outside the list texture.lst!\n"
         "--- Warning! Texture list texture.lst ends before its -1! The textures read before its end are used.\n",
         {0, 0, 0}, {kB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would start from the palettes of the first.
        std::remove(dir.File("PALETTE.LST").c_str());
        std::string list = dir.Write("texture.lst", c.list);
        ToolRun r = Swatch(dir, "texture.lst");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, kBanner + c.output);
        EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), PaletteList(c.numbers, c.palettes));
        // The converter's loader, given the same list by the same name, prints
        // the same warnings (the processing lines are the registrar's own).
        std::string cwd = std::filesystem::current_path().string();
        // The loader runs inside the test process, so the process itself has to change folder for
        // the bare name to work; a full path would appear in the messages and they would no longer
        // match. The old folder is restored before anything is compared.
        std::filesystem::current_path(dir.path);
        testing::internal::CaptureStdout();
        LoadTextureList("texture.lst");
        std::string converter = testing::internal::GetCapturedStdout();
        std::filesystem::current_path(cwd);
        // LoadTextureList keeps its result outside this test, so it is released before the next
        // case loads again.
        FreeTextureList();
        std::string warnings;
        // Takes the expected output line by line, each with its line break. Each output must end
        // in one: otherwise find gives npos, and end + 1 would start again at 0.
        for (size_t at = 0, end; at < c.output.size(); at = end + 1) {
            end = c.output.find('\n', at);
            std::string line = c.output.substr(at, end - at + 1);
            // True only for a line that begins with this text, which leaves out the processing
            // lines.
            if (line.rfind("--- Warning! Texture", 0) == 0)
                warnings += line;
        }
        EXPECT_EQ(converter, warnings);
    }
}

TEST(SwatchLedger, AnOutputThatCannotBeCreatedIsFatal)
{
    TempDir dir;
    dir.Write("c.pcx", PcxB());
    // The image is valid and the folder nowhere does not exist, so the failure comes from the
    // output alone.
    ToolRun r = Swatch(dir, "c.pcx -s -onowhere/PALETTE.LST");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string(kBanner) + "Can not open nowhere/PALETTE.LST!\n");
    // A name of 80 characters is refused with a message of its own, not cut to fit.
    r = Swatch(dir, "c.pcx -s -o" + std::string(80, 'x'));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("is too long"), std::string::npos);
}

// A texture list or an image that is a folder, a pipe or a device does not
// open (none of them blocks or reads for ever); the earlier list stays.
TEST(SwatchLedger, InputsThatAreNotFilesDoNotOpen)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("adir").c_str(), 0777), 0);
    // Nothing ever writes to this pipe, so a plain blocking open for reading would wait for ever
    // and the test with it.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
    dir.Write("c.pcx", PcxB());
    std::string earlier = PaletteList({0}, {kA});
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"/dev/zero", 1, "Can not open /dev/zero!\n"},
        {"adir", 1, "Can not open adir!\n"},
        {"fifo", 1, "Can not open fifo!\n"},
        {"fifo -s", 1, "Can not open fifo!\n"},
        {"texture.lst", 0,
         "Processing File c.pcx -- Palette Used #1\n---- Warning! Can not open file adir!\n"
         "---- Warning! Can not open file fifo!\n---- Warning! Can not open file /dev/zero!\n"},
    };
    // The folder and the pipe have no extension, yet the message is about opening and not about
    // the type: opening is tried first.
    dir.Write("texture.lst", TextureList(4, {{0, "c.pcx"}, {1, "adir"}, {2, "fifo"}, {3, "/dev/zero"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        dir.Write("PALETTE.LST", earlier);
        ToolRun r = Swatch(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.output, kBanner + c.message);
        // A failed run must leave the list alone. The run that succeeds adds kB behind kA, so
        // c.pcx gets 1 and the three inputs that did not open keep 0.
        EXPECT_TRUE(ReadBytes(dir.File("PALETTE.LST")) == (c.status ? earlier : PaletteList({1, 0, 0, 0}, {kA, kB})));
        EXPECT_EQ(Files(dir), (std::vector<std::string>{"PALETTE.LST", "adir", "c.pcx", "fifo", "texture.lst"}));
    }
}

// A list claiming a huge count: the table is made from the count alone.
// When memory runs out that is the table's message; a list too large to be
// written (over 2 GB) is refused before anything is created. Either way the
// earlier list stays and nothing is left pending.
TEST(SwatchLedger, ListsTooLargeForMemoryOrFile)
{
    TempDir dir;
    std::string earlier = PaletteList({0}, {kA});
    // A number takes 4 bytes. 300000000 of them are 1.2 * 10^9 bytes, which a file may have but
    // the memory limit does not allow; 600000000 are 2.4 * 10^9, above the 2147483647 of a signed
    // 32-bit size.
    struct Case {
        int32_t count;
        bool limited;
        std::string message;
    } cases[] = {
        {300000000, true, "Can not allocate palette handle memory!\n"},
        {600000000, false, "Can not open PALETTE.LST!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Without a working limit the first case could get its memory and succeed, so it is left
        // out and the reason printed.
        if (c.limited && !kAddressSpaceLimitWorks) {
            std::printf("skipped the case under a memory limit: %s\n", kNoAddressSpaceLimit);
            continue;
        }
        dir.Write("PALETTE.LST", earlier);
        // The file is 8 bytes: the count and the -1 that ends the records. No image is needed.
        dir.Write("big.lst", LE32(uint32_t(c.count)) + LE32(0xFFFFFFFF));
        std::string limit = c.limited ? AddressSpaceLimit(256) : "";
        std::string out = dir.File("swatch_output.txt");
        // The limit stands before the cd, so it holds for the shell and for the tool that the
        // shell starts.
        int status = RunCommand(limit + "cd '" + dir.path + "' && '" GF_BINARY_DIR "/bin/SwatchLedger' big.lst", out);
        std::string output = ReadBytes(out);
        std::remove(out.c_str());
        EXPECT_EQ(status, 1);
        EXPECT_EQ(output, kBanner + c.message);
        EXPECT_EQ(ReadBytes(dir.File("PALETTE.LST")), earlier);
        EXPECT_EQ(Files(dir), (std::vector<std::string>{"PALETTE.LST", "big.lst"}));
    }
}

// SwatchLedger replacing its palette list as users meet it: an output that
// is a file the run reads, a list typed in another case or reached through a
// link, an output name that is empty or a folder, two runs at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "image_builders.h"
#include "support/temp_dir.h"

using namespace img;
namespace fs = std::filesystem;

namespace {

const std::string kBanner = "\nSwatchLedger v1.0 by Dravik\n\n";

struct SwatchRun {
    int status;
    std::string output;
};

SwatchRun Swatch(const TempDir& dir, const std::string& args, const std::string& shellPrefix = "")
{
    std::string out = dir.path + "/../" + fs::path(dir.path).filename().string() + ".out";
    std::string cmd = "cd '" + dir.path + "' && " + shellPrefix + "'" GF_BINARY_DIR "/bin/SwatchLedger' " + args;
    SwatchRun r{RunCommand(cmd, out), ReadBytes(out)};
    std::remove(out.c_str());
    return r;
}


const Table kA = Colors(16, 1), kB = Colors(256, 2);

std::string PcxB() { return Pcx(PcxPicture(9, 4, kB)); }

}  // namespace

// Each case: the command, the message and status, and the files after: the
// list replaced whole where it was read, or every file as it was.
TEST(SwatchLedgerWriting, OutputChecksAndWhereTheListGoes)
{
    const std::string earlier = PaletteList({0}, {kA});
    const std::string added = PaletteList({1}, {kA, kB});
    struct Case {
        const char* what;
        std::string args, output;
        int status;
        std::string changed;   // the file that gets `added`, "" when none changes
    };
    const std::string refused = ": it is the input file!\n";
    const Case cases[] = {
        {"the texture list as output", "texture.lst -otexture.lst", "Can not open texture.lst" + refused, 1, ""},
        {"the texture list through a link", "texture.lst -otex.lnk", "Can not open tex.lnk" + refused, 1, ""},
        {"an image the list names", "image.lst -opal.lst", "Can not open pal.lst" + refused, 1, ""},
        {"an empty output name", "texture.lst -o", "Can not open !\n", 1, ""},
        {"a folder as output", "texture.lst -oadir", "Can not open adir!\n", 1, ""},
        {"the list typed in another case", "texture.lst -oPAL.LST", "Processing File c.pcx -- Palette Used #1\n", 0,
         "pal.lst"},
        {"the list through a link", "texture.lst -olink.lst", "Processing File c.pcx -- Palette Used #1\n", 0,
         "shared/pal.lst"},
        {"a file size limit", "texture.lst -opal.lst",
         "Processing File c.pcx -- Palette Used #1\nCan not write pal.lst!\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("c.pcx", PcxB());
        dir.Write("texture.lst", TextureList(1, {{0, "c.pcx"}}));
        dir.Write("image.lst", TextureList(1, {{0, "pal.lst"}}));
        fs::create_symlink("texture.lst", dir.File("tex.lnk"));
        fs::create_directories(dir.File("adir"));
        fs::create_directories(dir.File("shared"));
        dir.Write("pal.lst", earlier);
        dir.Write("shared/pal.lst", earlier);
        fs::create_symlink("shared/pal.lst", dir.File("link.lst"));
        std::vector<std::string> before = FolderNames(dir.path);
        std::map<std::string, std::string> bytes;
        for (const char* f : {"c.pcx", "texture.lst", "image.lst", "pal.lst", "shared/pal.lst"})
            bytes[f] = ReadBytes(dir.File(f));

        bool limited = std::string(c.what) == "a file size limit";
        SwatchRun r = Swatch(dir, c.args, limited ? "ulimit -f 1 && " : "");
        EXPECT_EQ(r.output, kBanner + c.output);
        EXPECT_EQ(r.status, c.status);
        for (const auto& [f, b] : bytes)
            EXPECT_EQ(ReadBytes(dir.File(f)), f == c.changed ? added : b) << f;
        EXPECT_EQ(FolderNames(dir.path), before);
        EXPECT_EQ(FolderNames(dir.File("shared")), std::vector<std::string>{"pal.lst"});
        EXPECT_TRUE(fs::is_symlink(dir.File("link.lst")));
    }
}

// Two runs at once on one palette list: each palette is in it once.
TEST(SwatchLedgerWriting, TwoRunsAtOnceLoseNoPalette)
{
    TempDir dir;
    dir.Write("a.gif", SimpleGif(8, 8, kA, Pattern(8, 8, 16), 4));
    dir.Write("c.pcx", PcxB());
    std::string exe = "'" GF_BINARY_DIR "/bin/SwatchLedger'";
    for (int pair = 0; pair < 10; pair++) {
        SCOPED_TRACE(pair);
        std::remove(dir.File("pal.lst").c_str());
        std::string cmd = "cd '" + dir.path + "' && { " + exe + " a.gif -s -opal.lst > a.out & " + exe +
                          " c.pcx -s -opal.lst > c.out & wait; }";
        EXPECT_EQ(RunCommand(cmd, dir.File("all.out")), 0);
        std::string list = ReadBytes(dir.File("pal.lst"));
        EXPECT_TRUE(list == PaletteList({}, {kA, kB}) || list == PaletteList({}, {kB, kA}));
    }
}

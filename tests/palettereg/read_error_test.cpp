// SwatchLedger with its texture list or its old palette list on a disk that
// fails, early or past the first 64 KB: each is a list that does not open,
// status 1, and the palette list stays as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fltdump/tool_run.h"
#include "image_builders.h"
#include "support/failing_read.h"
#include "tools/palettereg/palette_registrar.h"

using namespace img;

namespace {

TEST(SwatchLedger, ListsThatCanNotBeRead)
{
    const Table kA = Colors(16, 1);
    std::vector<std::pair<int, std::string>> records;
    for (int i = 0; i < 2000; i++)
        records.emplace_back(i, "a.gif");
    const std::string textures = TextureList(2000, records);
    const std::string palettes = PaletteList({0}, std::vector<Table>(100, kA));
    ASSERT_GT(textures.size(), 70000u);
    ASSERT_GT(palettes.size(), 70000u);
    struct Case {
        const char* file;   // the one that fails
        int64_t from;
        const char* message;
    } cases[] = {
        {"t.lst", 2, "Can not open t.lst!\n"},
        {"t.lst", 70000, "Can not open t.lst!\n"},
        {"PALETTE.LST", 2, "Can not open PALETTE.LST!\n"},
        {"PALETTE.LST", 70000, "Can not open PALETTE.LST!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.from));
        TempDir dir;
        dir.Write("a.gif", SimpleGif(8, 8, kA, Pattern(8, 8, 16), 4));
        dir.Write("t.lst", textures);
        const std::string list = dir.Write("PALETTE.LST", palettes);
        const std::string bad = dir.File(c.file);
        ToolRun r = RunInChild(dir, [&] {
            FailingRead failing(bad, c.from);
            char tool[] = "SwatchLedger", name[] = "t.lst";
            char* argv[] = {tool, name, nullptr};
            return PaletteRegistrarMain(2, argv);
        });
        EXPECT_EQ(r.status, 1);
        // The textures registered before the failure are named; the list's
        // end is not spoken of.
        ASSERT_GE(r.output.size(), std::strlen(c.message));
        EXPECT_EQ(r.output.substr(r.output.size() - std::strlen(c.message)), c.message);
        EXPECT_EQ(r.output.find("Warning"), std::string::npos);
        EXPECT_EQ(ReadBytes(list), palettes);
        EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"PALETTE.LST", "a.gif", "t.lst"}));
    }
}

}  // namespace

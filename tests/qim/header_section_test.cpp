// The header section: entries, repeats, where it ends, the animation script
// and the two side files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qim/color_list.h"
#include "qim/qim_object.h"
#include "qim_fixture.h"

namespace {

// The sections that header entries name in these tests.
const std::vector<std::string> kNamed = {"V VertexNum 0 ZZZZ", "W VertexNum 0 ZZZZ", "T ZZZZ", "B ZZZZ"};

std::vector<std::string> WithHeader(const std::string& header)
{
    std::vector<std::string> sections = {"HeaderBead " + header};
    sections.insert(sections.end(), kNamed.begin(), kNamed.end());
    return sections;
}

std::string Missing(const std::string& name)
{
    return "Unexpected end of file! Can not find '" + name + "'!\n";
}

TEST(HeaderSectionTest, EntriesSetPositionsScaleFlagsAndSetCount)
{
    struct Case {
        const char* header;
        const char* vert;      // the section each position names, "" for -1
        const char* text;
        const char* bead;
        float scale;
        int32_t sets;
        uint32_t flags;
    } cases[] = {
        {"Vert V Text T Bead B ZZZZ", "V", "T", "B", 1.0f, 1, 0},
        {"ZZZZ", "", "", "", 1.0f, 1, 0},
        // Later entries replace earlier ones; Disa values accumulate.
        {"Vert V Vert W Scal 2 Scal 0.5 TSet 2 TSet 4 Disa 0x10 Disa 3 ZZZZ", "W", "", "", 0.5f, 4, 0x13},
        {"Disa 0x10 ZZZZ", "", "", "", 1.0f, 1, 0x10},
        {"Disa 16 ZZZZ", "", "", "", 1.0f, 1, 0x10},
        {"Disa 0XFFFFFFFF ZZZZ", "", "", "", 1.0f, 1, 0xffffffffu},
        // Four characters make the keyword; anything else is skipped alone.
        {"Vertices V Textures T Beads B ZZZZZ", "V", "T", "B", 1.0f, 1, 0},
        {"Foo 12 Vert V Ver W Bar ZZZZ", "V", "", "", 1.0f, 1, 0},
        // A value that is no number stays, and its text is the next entry.
        {"Scal Vert V ZZZZ", "V", "", "", 1.0f, 1, 0},
        {"TSet x Text T ZZZZ", "", "T", "", 1.0f, 1, 0},
    };
    for (const Case& c : cases) {
        QimReader r(WithHeader(c.header));
        int32_t result = -1;
        std::string out = r.Capture([&] { result = r.object.ReadHeaderBead(); });
        EXPECT_EQ(result, 0) << c.header;
        EXPECT_EQ(out, "") << c.header;
        auto position = [&](const char* name) { return *name ? r.SectionAt(name) : -1; };
        EXPECT_EQ(r.object.vertexSection, position(c.vert)) << c.header;
        EXPECT_EQ(r.object.textureSection, position(c.text)) << c.header;
        EXPECT_EQ(r.object.beadSection, position(c.bead)) << c.header;
        EXPECT_EQ(r.object.scale, c.scale) << c.header;
        EXPECT_EQ(r.object.header->textureSetCount, c.sets) << c.header;
        EXPECT_EQ(r.object.header->flags, c.flags) << c.header;
    }
}

TEST(HeaderSectionTest, MissingSectionsAndHeaders)
{
    // A section that is not found: the finder's message, the position -1
    // (also when an earlier entry had found one), and the header goes on.
    {
        QimReader r(WithHeader("Vert V Vert NOPE Bead B ZZZZ"));
        int32_t result = -1;
        std::string out = r.Capture([&] { result = r.object.ReadHeaderBead(); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, Missing("NOPE"));
        EXPECT_EQ(r.object.vertexSection, -1);
        EXPECT_EQ(r.object.beadSection, r.SectionAt("B"));
    }
    // No HeaderBead section (names are case-sensitive).
    {
        QimReader r({"headerbead Vert V ZZZZ", "V ZZZZ"});
        int32_t result = -1;
        std::string out = r.Capture([&] { result = r.object.ReadHeaderBead(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, Missing("HeaderBead"));
    }
    // The file ends inside the header, also right after a keyword.
    for (const char* header : {"Vert V", "Vert", "Dyna", "Scal"}) {
        QimReader r({"V ZZZZ", std::string("HeaderBead ") + header});
        int32_t result = -1;
        std::string out = r.Capture([&] { result = r.object.ReadHeaderBead(); });
        EXPECT_EQ(result, 1) << header;
        EXPECT_EQ(out, "Unexpected end of file inside a list!\n") << header;
        EXPECT_NE(QimTextError, 0) << header;
    }
}

TEST(HeaderSectionTest, AnimCompilesTheScript)
{
    struct Case {
        const char* script;    // null: no such file
        int32_t result;
        bool message;
    } cases[] = {
        {"ANSVAR { LONG a; }\nANSINIT { a = 1; }\nANSCODE { a = a + 1; }\n", 1, false},
        {"ANSVAR { LONG a; }\nANSINIT { b = 1; }\nANSCODE { }\n", 0, true},
        {nullptr, 0, false},
    };
    for (const Case& c : cases) {
        QimReader r(WithHeader("Anim @a.ans Vert V ZZZZ"));
        if (c.script)
            r.Write("a.ans", c.script);
        int32_t result = -1;
        std::string out = r.Capture([&] { result = r.object.ReadHeaderBead(); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(r.object.animationResult, c.result);
        EXPECT_EQ(!out.empty(), c.message) << out;
        EXPECT_EQ(r.object.vertexSection, r.SectionAt("V"));   // the header goes on
    }
}

// A reader over a header that names a side file written with the given text.
struct SideFileRun {
    SideFileRun(const std::string& keyword, const char* text, const std::vector<PackedColor>& colors = {},
                const std::string& after = " Vert V ZZZZ")
        : r(WithHeader(keyword + " @side.txt" + after), colors)
    {
        if (text)
            r.Write("side.txt", text);
        out = r.Capture([&] { result = r.object.ReadHeaderBead(); });
    }
    QimReader r;
    int32_t result = -1;
    std::string out;
};

TEST(HeaderSectionTest, DynamicVertexFile)
{
    {
        SideFileRun run("Dyna", "3 wall 0 roof -1");
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.r.object.dynamicRecordCount, 2);
        const DynamicVertexRecord* records = run.r.object.dynamicRecords;
        EXPECT_EQ(records[0].id, 3);
        EXPECT_STREQ(records[0].name, "WALL");
        EXPECT_EQ(records[0].vertexIndex, -1);
        EXPECT_EQ(records[1].id, 0);
        EXPECT_STREQ(records[1].name, "ROOF");
        EXPECT_EQ(records[1].vertexIndex, -1);
        // The side file entry ended the header: the Vert entry after it is not read.
        EXPECT_EQ(run.r.object.vertexSection, -1);
    }
    {
        // Only the end mark: no records, but the object has the (empty) array.
        SideFileRun run("Dyna", "-1\n");
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.r.object.dynamicRecordCount, 0);
        EXPECT_NE(run.r.object.dynamicRecords, nullptr);
    }
    {
        // Text where an id belongs: the id keeps its value and the text is the name.
        SideFileRun run("Dynamic", "2 a x\n\n y -1 7 late -1");
        EXPECT_EQ(run.result, 0);
        ASSERT_EQ(run.r.object.dynamicRecordCount, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(run.r.object.dynamicRecords[i].id, 2);
        EXPECT_STREQ(run.r.object.dynamicRecords[2].name, "Y");
    }
}

TEST(HeaderSectionTest, VertexColorPatchFile)
{
    const PackedColor red = PackFloatColor(1, 0, 0, 1);
    const PackedColor gray = PackFloatColor(0.5f, 0.5f, 0.5f, 1);
    SideFileRun run("Patc", "0 roof 1 0 0 1\n2 Wall.Obj 0.5 0.5 0.5 1.0\n1 x 0 0 1 1\n-1\n", {gray, 0, red});
    EXPECT_EQ(run.result, 0);
    // The blue of the third record is not in the color list.
    EXPECT_EQ(run.out, "Warning!! Can not find color 0xffff0000 in color table\n");
    ASSERT_EQ(run.r.object.patchCount, 3);
    const VertexColorPatchRecord* records = run.r.object.patchRecords;
    EXPECT_EQ(records[0].id, 0);
    EXPECT_STREQ(records[0].name, "ROOF");
    EXPECT_EQ(records[0].colorIndex, 2);
    EXPECT_EQ(records[1].id, 2);
    EXPECT_STREQ(records[1].name, "WALL.OBJ");
    EXPECT_EQ(records[1].colorIndex, 0);
    EXPECT_EQ(records[2].colorIndex, 0);
    EXPECT_EQ(run.r.object.vertexSection, -1);
}

// A side file that cannot be used fails the header with one message and
// leaves the object without records of it.
TEST(HeaderSectionTest, SideFilesThatCannotBeUsed)
{
    std::string longName(256, 'n');
    struct Case {
        const char* keyword;
        const char* text;    // null: the file does not exist
        std::string message;
    } cases[] = {
        {"Dyna", nullptr, "Can not open Dynamic Vertex file!\n"},
        {"Patc", nullptr, "Can not open Vertex Color Patch file!\n"},
        {"Dyna", "3 wall 0 roof", "Dynamic Vertex file ends before its -1!\n"},
        {"Dyna", "3 wall 0", "Dynamic Vertex file ends before its -1!\n"},
        {"Dyna", "", "Dynamic Vertex file ends before its -1!\n"},
        {"Patc", "0 roof 1 0 0 1", "Vertex Color Patch file ends before its -1!\n"},
        {"Patc", "0 roof 1 0 -1", "Vertex Color Patch file ends before its -1!\n"},
        {"Dyna", nullptr, "Dynamic Vertex file holds a name longer than 255 characters!\n"},
    };
    std::string tooLong = "1 " + longName + " -1";
    cases[7].text = tooLong.c_str();
    for (const Case& c : cases) {
        SideFileRun run(c.keyword, c.text);
        EXPECT_EQ(run.result, 1) << c.keyword << " " << (c.text ? c.text : "(none)");
        EXPECT_EQ(run.out, c.message);
        EXPECT_EQ(run.r.object.dynamicRecords, nullptr);
        EXPECT_EQ(run.r.object.patchRecords, nullptr);
        EXPECT_EQ(run.r.object.dynamicRecordCount + run.r.object.patchCount, 0);
    }
    // A name of exactly 255 characters fits.
    SideFileRun run("Dyna", ("1 " + longName.substr(1) + " -1").c_str());
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.r.object.dynamicRecordCount, 1);
    EXPECT_EQ(std::string(run.r.object.dynamicRecords[0].name), std::string(255, 'N'));
}

// An entry before Vert that ends the header: the vertex section is never
// named, so the vertex stage has no section to read.
TEST(HeaderSectionTest, PatchEntryBeforeVertLeavesNoVertexSection)
{
    SideFileRun run("Patc", "-1", {}, " Vert V Bead B ZZZZ");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.r.object.vertexSection, -1);
    EXPECT_EQ(run.r.object.beadSection, -1);
    EXPECT_EQ(run.r.object.ReadVertexSection(), kNoVertexSection);
}

} // namespace

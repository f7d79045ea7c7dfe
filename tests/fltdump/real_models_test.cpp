// All three tools over the OpenFlight models that other programs made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "fltdump/tool_run.h"

namespace {

struct RecordHead {
    size_t offset;
    int opcode;
    // The length field as stored, which may be below 4 even though the head itself takes 4 bytes.
    int length;
};

// The file's records, walked here independently of the tools.
std::vector<RecordHead> WalkRecords(const std::string& bytes)
{
    std::vector<RecordHead> heads;
    size_t at = 0;
    // Fewer than 4 bytes at the end are no head and end the walk.
    while (at + 4 <= bytes.size()) {
        auto byte = [&](size_t i) { return int(uint8_t(bytes[at + i])); };
        // Both fields are big-endian: 00 48 00 10 gives opcode 72 and length 16.
        RecordHead h{at, (byte(0) << 8) | byte(1), (byte(2) << 8) | byte(3)};
        heads.push_back(h);
        // A length below 4 still steps over the head; with a length of 0 the walk would otherwise
        // never move on.
        at += size_t(h.length < 4 ? 4 : h.length);
    }
    return heads;
}

// Gives an empty list when the shared folder is not there, which makes the test skip instead of
// fail.
std::vector<std::string> Models()
{
    std::vector<std::string> models;
    std::string root = SharedFile("anchors/flt");
    if (root.empty())
        return models;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        // Lower case lets .FLT match too. The cast is needed because tolower is undefined for
        // negative char values.
        for (char& c : ext)
            c = char(std::tolower((unsigned char)c));
        if (e.is_regular_file() && ext == ".flt")
            models.push_back(e.path().string());
    }
    // Directory iteration has no set order; sorting makes the runs repeatable.
    std::sort(models.begin(), models.end());
    return models;
}

// The bytes that RecordHex printed, put back together.
std::string Reassemble(const std::string& dump)
{
    std::string bytes;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        // A row of bytes starts with two hex digits, followed by a space or the line's end. A name
        // such as "Bead" starts with two as well, but its third character rules it out.
        if (line.size() < 2 || !std::isxdigit((unsigned char)line[0]) || !std::isxdigit((unsigned char)line[1]) ||
            (line.size() > 2 && line[2] != ' '))
            continue;   // a name, the dashes or an empty line
        // Each byte takes three columns, two digits and a space, so "00 0A" is read at 0 and 3.
        for (size_t i = 0; i + 1 < line.size(); i += 3)
            bytes.push_back(char(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Counts the lines that open an entry. Matrices and external references print no dashes, so they
// are matched by their own first words.
size_t CountEntries(const std::string& view)
{
    size_t n = 0;
    std::istringstream in(view);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("-----", 0) == 0 || line == "Transformation Matrix" || line.rfind("Ext filename ", 0) == 0)
            n++;
    return n;
}

}  // namespace

TEST(RealModels, AllThreeToolsRunClean)
{
    std::vector<std::string> models = Models();
    if (models.empty())
        GTEST_SKIP() << "no OpenFlight models under " GF_SHARED_DIR "/anchors/flt";
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        TempDir dir;
        std::string bytes = ReadBytes(model);
        dir.Write("model.flt", bytes);
        std::vector<RecordHead> heads = WalkRecords(bytes);
        ASSERT_FALSE(heads.empty());

        ToolRun view = RunTool(dir, "RecordView", "model.flt");
        EXPECT_EQ(view.status, 0);
        // One entry for each head shows that the tool and the walk above split the file at the
        // same number of records.
        EXPECT_EQ(CountEntries(view.output), heads.size());

        ToolRun hex = RunTool(dir, "RecordHex", "model.flt");
        EXPECT_EQ(hex.status, 0);
        EXPECT_TRUE(Reassemble(hex.output) == bytes) << "the dump does not give the file back";

        ToolRun clear = RunTool(dir, "HueClear", "model.flt clear.flt");
        EXPECT_EQ(clear.status, 0);
        EXPECT_EQ(clear.output, "Stripping vertex color...\nDone.\n");
        std::string copy = ReadBytes(dir.File("clear.FLT"));
        ASSERT_EQ(copy.size(), bytes.size());
        std::string want = bytes;
        // The flags word is big-endian at bytes 6 and 7, so its bit 0x2000 is 0x20 of byte 6:
        // flags 0x1000 become 0x3000 as byte 0x10 becomes 0x30.
        for (const RecordHead& h : heads)
            if (h.opcode >= 68 && h.opcode <= 71)
                want[h.offset + 6] = char(want[h.offset + 6] | 0x20);
        EXPECT_TRUE(copy == want) << "the copy differs in more than the vertex color bits";
    }
}

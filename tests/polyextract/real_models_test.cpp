// Both extractors over every third-party OpenFlight model of the shared data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "support/temp_dir.h"

namespace {

// Runs PolySpot and PolyPoints over the models found in the shared data and compares how much they
// write with a count taken straight from each model's records. Each model is copied as m.flt into
// a temporary folder of its own, where the two tools run one after the other. The counts are
// compared only when both runs end with status 0, so a refusal by either tool skips that step for
// the model.
struct PolygonCounts {
    int atLeastOne = 0;     // polygons whose vertex list names a vertex or more
    int atLeastThree = 0;
};

// Counted from the records themselves, apart from the tools: each polygon
// record and the first vertex list record after it.
PolygonCounts CountPolygons(const std::string& bytes)
{
    PolygonCounts counts;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t pos = 0;
    bool polygon = false;
    while (pos + 4 <= bytes.size()) {
        int opcode = GetBE16(p + pos);
        int length = GetBE16(p + pos + 2);
        // A length below 4 cannot even cover the record's own header, and a length of 0 would
        // leave pos where it is and loop forever.
        if (length < 4)
            break;
        if (opcode == 5) {
            polygon = true;
        } else if (opcode == 72 && polygon) {
            // After the 4-byte header each vertex takes 4 bytes: length 16 gives 3 and counts in
            // both totals, length 8 gives 1 and counts only in the first.
            int n = (length - 4) / 4;
            counts.atLeastOne += n >= 1;
            counts.atLeastThree += n >= 3;
            // A further vertex list before the next polygon record must not count the same polygon
            // twice.
            polygon = false;
        }
        pos += size_t(length);
    }
    return counts;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::vector<std::string> Models()
{
    std::vector<std::string> models;
    std::string root = SharedFile("anchors/flt");
    // An empty list makes the test skip itself rather than fail where the shared data is absent.
    if (root.empty())
        return models;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".flt" || ext == ".FLT"))
            models.push_back(e.path().string());
    }
    return models;
}

TEST(PolyToolsOnRealModels, WriteEveryPolygonWithEnoughVertices)
{
    std::vector<std::string> models = Models();
    if (models.empty())
        GTEST_SKIP() << "no OpenFlight models under " GF_SHARED_DIR "/anchors/flt";
    for (const std::string& model : models) {
        TempDir dir;
        std::string bytes = ReadBytes(model);
        dir.Write("m.flt", bytes);
        PolygonCounts expected = CountPolygons(bytes);
        bool complete = true;
        for (const char* tool : {"PolySpot", "PolyPoints"}) {
            std::string log = dir.File("console.txt");
            int status = RunCommand("cd '" + dir.path + "' && " GF_BINARY_DIR "/bin/" + tool + " m.flt", log);
            std::string console = ReadBytes(log);
            // Status 0, or 1 after a message of the tool's own; anything else
            // is a crash.
            ASSERT_TRUE(status == 0 || status == 1) << tool << " " << model << " status " << status;
            if (status == 1) {
                EXPECT_EQ(console.find("Done\n"), std::string::npos) << model;
                // Searching from size - 2 steps over the final newline, so the text compared is
                // the last line: "a\nb\n" gives "b\n". With a single line rfind finds nothing, and
                // npos + 1 wraps to 0, the start of the text.
                EXPECT_NE(console.substr(console.rfind('\n', console.size() - 2) + 1), "Processing data\n")
                    << tool << " " << model << " ended without saying why";
                complete = false;
            }
        }
        if (!complete)
            continue;
        EXPECT_EQ(Count(ReadBytes(dir.File("m.LOC")), "\r\n"), expected.atLeastOne) << model;
        EXPECT_EQ(Count(ReadBytes(dir.File("m.C")), "GLvertex "), expected.atLeastThree) << model;
    }
}

}  // namespace

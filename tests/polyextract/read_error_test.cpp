// PolySpot and PolyPoints on a model whose disk fails, early or past the
// first 64 KB: the model is one that does not open, status 1, and the
// output stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fltdump/tool_run.h"
#include "polyextract/flt_model.h"
#include "support/failing_read.h"
#include "tools/polyextract/poly_extractor.h"

namespace {

TEST(PolyExtractors, ModelsThatCanNotBeRead)
{
    FltModel m;
    m.Header().ColorTable();
    for (int i = 0; i < 2500; i++)
        m.Group("g" + std::to_string(i));
    const std::string bytes = m.bytes();
    ASSERT_GT(bytes.size(), 70000u);
    struct Case {
        bool spot;   // PolySpot, else PolyPoints
        int64_t from;
    } cases[] = {{true, 2}, {true, 70000}, {false, 2}, {false, 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spot ? "PolySpot " : "PolyPoints ") + std::to_string(c.from));
        TempDir dir;
        const std::string model = dir.Write("m.flt", bytes);
        const char* output = c.spot ? "m.LOC" : "m.C";
        dir.Write(output, "earlier");
        ToolRun r = RunInChild(dir, [&]() -> int {
            FailingRead failing(model, c.from);
            char spot[] = "PolySpot", points[] = "PolyPoints", name[] = "m.flt";
            char* spotArgs[] = {spot, name, nullptr};
            char* pointsArgs[] = {points, name, nullptr};
            if (c.spot)
                LocationExtractorMain(2, spotArgs);
            CoordExtractorMain(2, pointsArgs);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "Reading data\nProcessing data\nCan not open input file m.FLT\n");
        EXPECT_EQ(ReadBytes(dir.File(output)), "earlier");
        EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{output, "m.flt"}));
    }
}

}  // namespace

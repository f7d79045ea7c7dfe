// RecordView and HueClear on a model whose disk fails, early or past the
// first 64 KB: the model is one that does not open, with its message and
// status 1, and HueClear leaves its output as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flt/flt_builder.h"
#include "fltdump/tool_run.h"
#include "support/failing_read.h"
#include "tools/fltdump/color_stripper.h"
#include "tools/fltdump/record_printer.h"

namespace {

TEST(RecordTools, ModelsThatCanNotBeRead)
{
    FltBuilder b;
    b.Record(1, 260).Text(4, "db").U32(12, 1500);
    for (int i = 0; i < 2500; i++)
        b.Record(2, 32).Text(4, "g" + std::to_string(i));
    ASSERT_GT(b.bytes.size(), 70000u);
    struct Case {
        bool view;   // RecordView, else HueClear
        int64_t from;
    } cases[] = {{true, 2}, {true, 300}, {true, 70000}, {false, 2}, {false, 300}, {false, 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view ? "RecordView " : "HueClear ") + std::to_string(c.from));
        TempDir dir;
        const std::string model = dir.Write("m.FLT", b.bytes);
        dir.Write("out.FLT", "earlier");
        ToolRun r = RunInChild(dir, [&] {
            FailingRead failing(model, c.from);
            char view[] = "RecordView", clear[] = "HueClear", name[] = "m.FLT", out[] = "out";
            char* viewArgs[] = {view, name, nullptr};
            char* clearArgs[] = {clear, name, out, nullptr};
            return c.view ? RecordPrinterMain(2, viewArgs) : ColorStripperMain(3, clearArgs);
        });
        EXPECT_EQ(r.status, 1);
        const std::string message = "Can not open input file m.FLT\n";
        if (c.view) {
            // The records read before the failure have been printed.
            ASSERT_GE(r.output.size(), message.size());
            EXPECT_EQ(r.output.substr(r.output.size() - message.size()), message);
            EXPECT_EQ(r.output.find("ends inside"), std::string::npos);
        } else {
            EXPECT_EQ(r.output, "Stripping vertex color..." + message);
        }
        EXPECT_EQ(ReadBytes(dir.File("out.FLT")), "earlier");
        EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"m.FLT", "out.FLT"}));
    }
}

}  // namespace

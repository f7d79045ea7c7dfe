// HueLedger with an old color list on a disk that fails: the list could not
// be read, so the run ends with status 1 and the list stays as it was, as
// for a list that is there and does not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "fltdump/tool_run.h"
#include "support/failing_read.h"
#include "tools/colorreg/color_registrar.h"

namespace {

TEST(HueLedger, AnOldListThatCanNotBeReadStays)
{
    std::string list;
    AppendLE32(list, 30000);
    for (uint32_t i = 0; i < 30000; i++)
        AppendLE32(list, i * 2654435761u);
    const int64_t froms[] = {0, 2, 70000};
    for (int64_t from : froms) {
        SCOPED_TRACE(from);
        TempDir dir;
        std::string file = dir.Write("color.lst", list);
        dir.Write("a.qim", "HeaderBead\nZZZZ\n");
        ToolRun run = RunInChild(dir, [&] {
            FailingRead failing(file, from);
            char tool[] = "HueLedger", name[] = "color.lst", qim[] = "a";
            char* argv[] = {tool, name, qim, nullptr};
            return ColorRegistrarMain(3, argv);
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Can not read color list color.lst\n");
        EXPECT_EQ(ReadBytes(file), list);
        EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"a.qim", "color.lst"}));
    }
}

}  // namespace

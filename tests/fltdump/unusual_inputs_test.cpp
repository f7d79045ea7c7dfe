// The record tools on inputs that are not regular files: a folder, a pipe
// without a writer and a device that never ends do not open, with the
// message of a missing file, status 1 and no output left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fltdump/tool_run.h"

namespace {

TEST(RecordTools, InputsThatAreNotFilesDoNotOpen)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("adir.FLT").c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo.FLT").c_str(), 0666), 0);
    struct Case {
        const char* tool;
        std::string args;
        std::string input;     // console input
        std::string output;
    } cases[] = {
        {"RecordHex", "/dev/zero", "", "RecordHex v1.0 by Dravik\n\nCan not open input file /dev/zero\n"},
        {"RecordHex", "adir.FLT", "", "RecordHex v1.0 by Dravik\n\nCan not open input file adir.FLT\n"},
        {"RecordHex", "fifo.FLT", "", "RecordHex v1.0 by Dravik\n\nCan not open input file fifo.FLT\n"},
        {"RecordView", "/dev/zero", "", "\nRecordView v1.0 by Dravik\n\nCan not open input file /dev/zero\n"},
        {"RecordView", "adir.FLT", "", "\nRecordView v1.0 by Dravik\n\nCan not open input file adir.FLT\n"},
        {"RecordView", "", "fifo.FLT\n",
         "\nRecordView v1.0 by Dravik\n\nPlease enter flt file --> Can not open input file fifo.FLT\n"},
        {"HueClear", "adir out", "", "Can not open input file adir.FLT\n"},
        {"HueClear", "fifo out", "", "Can not open input file fifo.FLT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        // Under a time limit: a tool that blocks or reads for ever fails.
        std::string out = dir.path + ".out";
        std::string command = "cd '" + dir.path + "' && (printf '" + c.input + "' | timeout 20 '" GF_BINARY_DIR "/bin/" +
                              c.tool + "' " + c.args + ")";
        EXPECT_EQ(RunCommand(command, out), 1);
        EXPECT_EQ(ReadBytes(out), c.output);
        std::remove(out.c_str());
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"adir.FLT", "fifo.FLT"}));
    }
}

}  // namespace

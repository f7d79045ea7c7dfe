// Small QIM texts for the color registrar's tests, written from a few
// sections, and the ways to run the registrar on them: in the process
// through its scan of one file, or as the HueLedger tool in a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "qim/color_list.h"
#include "support/temp_dir.h"
#include "tools/colorreg/color_registrar.h"

namespace colorreg {

using Sections = std::vector<std::pair<std::string, std::string>>;

// Each section as a marker line, then its name and content.
inline std::string Qim(const Sections& sections)
{
    std::string text;
    for (const auto& [name, content] : sections)
        text += "====\n" + name + "\n" + content + "\n";
    return text;
}

// The color list file for the given colors.
inline std::string ColorList(const std::vector<uint32_t>& colors)
{
    std::string bytes;
    AppendLE32(bytes, uint32_t(colors.size()));
    for (uint32_t c : colors)
        AppendLE32(bytes, c);
    return bytes;
}

// The registry's colors in registration order.
inline std::vector<uint32_t> RegisteredList()
{
    std::vector<uint32_t> colors;
    for (ColorListNode* n = RegisteredColors.head; n != nullptr; n = n->next)
        colors.push_back(n->color);
    return colors;
}

struct ScanRun {
    int32_t result;
    std::vector<uint32_t> colors;   // registered, in order
    std::string output;
};

// Scans qim (written to dir as file) from an empty registry.
inline ScanRun ScanQim(const TempDir& dir, const std::string& qim, const std::string& file = "object.qim")
{
    EmptyColorRegistry();
    std::string name = dir.Write(file, qim);
    testing::internal::CaptureStdout();
    ScanRun run;
    run.result = RegisterQimColors(name.c_str());
    std::fflush(stdout);
    run.output = testing::internal::GetCapturedStdout();
    run.colors = RegisteredList();
    EmptyColorRegistry();
    return run;
}

struct ToolRun {
    int status;
    std::string output;
};

// HueLedger with args, run from the folder dir.path + "/" + sub.
inline ToolRun HueLedger(const TempDir& dir, const std::string& args, const std::string& sub = "",
                         const std::string& shellPrefix = "")
{
    std::string out = dir.path + "/.hue_output";
    std::string cmd = "cd '" + dir.path + "/" + sub + "' && " + shellPrefix + "'" GF_BINARY_DIR "/bin/HueLedger' " + args;
    ToolRun run{RunCommand(cmd, out), ReadBytes(out)};
    std::remove(out.c_str());
    return run;
}

} // namespace colorreg

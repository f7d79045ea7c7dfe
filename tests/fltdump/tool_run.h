// Runs a built tool on files of a scratch folder and keeps its output.
#pragma once
#include <string>

#include "support/temp_dir.h"

struct ToolRun {
    int status;
    std::string output;
};

// cmd is run from dir; the tool's name is its first word.
inline ToolRun RunTool(const TempDir& dir, const std::string& tool, const std::string& args,
                       const std::string& input = "")
{
    std::string out = dir.File("tool_output.txt");
    std::string exe = std::string(GF_BINARY_DIR "/bin/") + tool;
    std::string cmd = "cd '" + dir.path + "' && ";
    if (input.empty())
        cmd += "'" + exe + "' " + args;
    else
        cmd += "(printf '%s' '" + input + "' | '" + exe + "' " + args + ")";
    ToolRun r;
    r.status = RunCommand(cmd, out);
    r.output = ReadBytes(out);
    std::remove(out.c_str());
    return r;
}

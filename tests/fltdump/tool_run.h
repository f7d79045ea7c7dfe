// Runs a built tool on files of a scratch folder and keeps its output.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

struct ToolRun {
    int status;
    std::string output;
};

// cmd is run from dir; the tool's name is its first word. prefix goes before
// the tool's path (a command that runs it as another user, say).
inline ToolRun RunTool(const TempDir& dir, const std::string& tool, const std::string& args,
                       const std::string& input = "", const std::string& prefix = "")
{
    std::string out = dir.File("tool_output.txt");
    std::string exe = prefix + "'" + std::string(GF_BINARY_DIR "/bin/") + tool + "'";
    std::string cmd = "cd '" + dir.path + "' && ";
    if (input.empty())
        cmd += exe + " " + args;
    else
        cmd += "(printf '%s' '" + input + "' | " + exe + " " + args + ")";
    ToolRun r;
    r.status = RunCommand(cmd, out);
    r.output = ReadBytes(out);
    std::remove(out.c_str());
    return r;
}

// Runs body, a tool's main called in this program (with a test's seam in
// place, say), in a child process from dir, with the child's standard output
// and error kept. body gives the exit status, or ends the child through
// exit() as a fatal error does; either way the exit handlers run.
template <class Body>
ToolRun RunInChild(const TempDir& dir, Body body)
{
    std::string out = dir.File("tool_output.txt");
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::chdir(dir.path.c_str()) != 0)
            ::_exit(127);
        ::close(fd);
        std::exit(body());
    }
    ToolRun r{-1, ""};
    int ws = 0;
    if (pid > 0 && ::waitpid(pid, &ws, 0) == pid && WIFEXITED(ws))
        r.status = WEXITSTATUS(ws);
    r.output = ReadBytes(out);
    std::remove(out.c_str());
    return r;
}

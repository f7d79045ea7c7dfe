// A scratch folder for one test, removed with everything in it afterwards.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/gf_test_XXXXXX";
        char* p = mkdtemp(tmpl);
        path = p ? p : "/tmp";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string f = File(name);
        std::ofstream(f, std::ios::binary) << bytes;
        return f;
    }
    std::string path;
};

// The names in a folder, sorted: what a run left there.
inline std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Path of a file of the shared sample data, or "" when it is absent.
inline std::string SharedFile(const std::string& rel)
{
    std::string p = std::string(GF_SHARED_DIR) + "/" + rel;
    return std::filesystem::exists(p) ? p : "";
}

// Runs a command line, stdout to outFile; gives the exit status.
inline int RunCommand(const std::string& cmd, const std::string& outFile)
{
    int rc = std::system((cmd + " > '" + outFile + "' 2>&1 < /dev/null").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

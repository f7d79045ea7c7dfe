// For fuzz targets whose reader takes a file name: the input bytes as a
// temporary file, removed again when the object goes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size, const char* suffix = "")
    {
        std::string tmpl = std::string("/tmp/gf_fuzz_XXXXXX") + suffix;
        std::string buf = tmpl;
        int fd = mkstemps(buf.data(), int(std::string(suffix).size()));
        if (fd < 0)
            return;
        bool ok = write(fd, data, size) == ssize_t(size);
        close(fd);
        if (ok)
            path = buf;
        else
            unlink(buf.c_str());
    }
    ~FuzzFile()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    bool ok() const { return !path.empty(); }
    const char* name() const { return path.c_str(); }
    std::string path;
};

// The readers print a line for every warning; a fuzz run only needs their
// outcome, so standard output goes nowhere.
inline void SilenceStdout()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return;
}

// A fuzz target whose only set-up is a silent standard output.
#define GF_FUZZ_SILENT_STDOUT                                  \
    extern "C" int LLVMFuzzerInitialize(int*, char***)         \
    {                                                          \
        SilenceStdout();                                       \
        return 0;                                              \
    }

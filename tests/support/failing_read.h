// A failing disk under one file: while a FailingRead lives, StreamFile's reads
// of that file give its bytes before a chosen offset and fail with EIO from
// there to its end (a read at the end still gives 0). Reads of every other
// file go through.
#pragma once
#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/stream_file.h"

class FailingRead {
public:
    FailingRead(const std::string& file, int64_t from)
    {
        struct stat st;
        if (::stat(file.c_str(), &st) == 0) {
            Target().device = st.st_dev;
            Target().inode = st.st_ino;
        }
        Target().from = from;
        Target().failures = 0;
        saved = StreamFileReadAt;
        StreamFileReadAt = Read;
    }
    ~FailingRead() { StreamFileReadAt = saved; }
    FailingRead(const FailingRead&) = delete;
    FailingRead& operator=(const FailingRead&) = delete;

    // How many reads failed so far (a case whose read never reached the bad
    // bytes would show nothing).
    static int& Failures() { return Target().failures; }

private:
    struct Place {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t from = 0;
        int failures = 0;
    };
    static Place& Target()
    {
        static Place place;
        return place;
    }
    static ssize_t Read(int fd, void* buffer, size_t count, off_t offset)
    {
        struct stat st;
        const Place& t = Target();
        if (::fstat(fd, &st) == 0 && st.st_dev == t.device && st.st_ino == t.inode) {
            if (offset >= t.from && offset < st.st_size) {
                Target().failures++;
                errno = EIO;
                return -1;
            }
            if (int64_t(offset) + int64_t(count) > t.from)
                count = size_t(t.from - offset);
        }
        return ::pread(fd, buffer, count, offset);
    }

    ssize_t (*saved)(int, void*, size_t, off_t);
};

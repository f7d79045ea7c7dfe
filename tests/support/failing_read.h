// A failing disk under one file: while a FailingRead lives, StreamFile's and
// HandleFile's reads of that file give its bytes before a chosen offset and
// fail with EIO from there to its end (a read at the end still gives 0).
// Reads of every other file go through.
#pragma once
#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/handle_file.h"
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
        savedHandle = HandleFileRead;
        StreamFileReadAt = Read;
        HandleFileRead = ReadHere;
    }
    ~FailingRead()
    {
        StreamFileReadAt = saved;
        HandleFileRead = savedHandle;
    }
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
    // False when a read of fd at offset fails; count is cut to stop short
    // of the bad bytes.
    static bool Readable(int fd, size_t& count, off_t offset)
    {
        struct stat st;
        const Place& t = Target();
        if (::fstat(fd, &st) == 0 && st.st_dev == t.device && st.st_ino == t.inode) {
            if (offset >= t.from && offset < st.st_size) {
                Target().failures++;
                errno = EIO;
                return false;
            }
            if (int64_t(offset) + int64_t(count) > t.from)
                count = size_t(t.from - offset);
        }
        return true;
    }
    static ssize_t Read(int fd, void* buffer, size_t count, off_t offset)
    {
        return Readable(fd, count, offset) ? ::pread(fd, buffer, count, offset) : -1;
    }
    // At the descriptor's own position.
    static ssize_t ReadHere(int fd, void* buffer, size_t count)
    {
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        return at >= 0 && !Readable(fd, count, at) ? -1 : ::read(fd, buffer, count);
    }

    ssize_t (*saved)(int, void*, size_t, off_t);
    ssize_t (*savedHandle)(int, void*, size_t);
};

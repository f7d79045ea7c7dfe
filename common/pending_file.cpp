#include "common/pending_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/handle_file.h"

namespace {

// The files created and neither committed nor discarded. A tool's fatal
// paths end with exit(), which does not unwind the stack: the exit handler
// removes what they leave.
PendingFile* pendingFiles = nullptr;

// A temporary file beside target, its name in name; the descriptor, or -1.
int MakeTemp(const char* target, std::string& name)
{
    name = std::string(target) + ".XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        name.clear();
    return fd;
}

mode_t NewFileMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void RemovePendingFilesAtExit()
{
    // Discard takes each file off the list.
    while (pendingFiles)
        pendingFiles->Discard();
}

}  // namespace

bool CanReplace(const char* target, bool probeFolder)
{
    struct stat st;
    if (::stat(target, &st) == 0 && (S_ISDIR(st.st_mode) || ::access(target, W_OK) != 0))
        return false;
    if (!probeFolder)
        return true;
    std::string probe;
    int fd = MakeTemp(target, probe);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Create(const char* name, PendingMode mode)
{
    std::string wanted = name;   // name may be our own Name(), which Discard clears
    Discard();
    int fd = MakeTemp(wanted.c_str(), temp);
    if (fd < 0)
        return false;
    target = wanted;
    Track();
    // mkstemp makes a private file; the new file gets the mode chosen.
    struct stat st;
    if (mode == PendingMode::KeepTarget && ::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else
        ::fchmod(fd, NewFileMode());
    ::close(fd);
    return true;
}

bool PendingFile::Open(HandleFile& file, int32_t binary)
{
    return Pending() && file.OpenWrite(temp.c_str(), binary) != 0;
}

bool PendingFile::Commit(HandleFile& file, bool written, PendingSync sync)
{
    if (written && sync == PendingSync::Fsync)
        written = ::fsync(file.writeHandle) == 0;
    file.Close(1);
    return Rename(written);
}

bool PendingFile::CommitClosed(bool written, PendingSync sync)
{
    if (written && sync == PendingSync::Fsync && Pending()) {
        int fd = ::open(temp.c_str(), O_RDONLY);
        written = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    return Rename(written);
}

bool PendingFile::Rename(bool written)
{
    if (!Pending())
        return false;
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        Discard();
        return false;
    }
    temp.clear();
    Untrack();
    return true;
}

void PendingFile::Discard(HandleFile& file)
{
    file.Close(1);
    Discard();
}

void PendingFile::Discard()
{
    if (!temp.empty())
        ::unlink(temp.c_str());
    temp.clear();
    Untrack();
}

void PendingFile::Track()
{
    static bool handlerSet = false;
    if (!handlerSet)
        handlerSet = std::atexit(RemovePendingFilesAtExit) == 0;
    next = pendingFiles;
    pendingFiles = this;
}

void PendingFile::Untrack()
{
    for (PendingFile** p = &pendingFiles; *p; p = &(*p)->next)
        if (*p == this) {
            *p = next;
            break;
        }
    next = nullptr;
}

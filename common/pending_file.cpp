#include "common/pending_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/tool_support.h"

namespace {

// The files created and neither committed nor discarded. A tool's fatal
// paths end with exit(), which does not unwind the stack: the exit handler
// removes what they leave.
PendingFile* pendingFiles = nullptr;

// The same names for the signal handler, which may only unlink names made
// before the signal came: fixed slots, each filled before it is marked used
// and marked unused before it is cleared.
constexpr int kSignalSlots = 16;
char signalNames[kSignalSlots][PATH_MAX];
volatile sig_atomic_t signalSlotUsed[kSignalSlots];

const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void RemovePendingFilesAtExit()
{
    // Discard takes each file off the list.
    while (pendingFiles)
        pendingFiles->Discard();
}

// Removes every pending file, then ends the program as the signal would have
// without the handler: the default action, raised again.
extern "C" void RemovePendingFilesOnSignal(int sig)
{
    for (int i = 0; i < kSignalSlots; i++)
        if (signalSlotUsed[i])
            ::unlink(signalNames[i]);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

// The handlers and the exit handler, set once, before the first file is made.
void InstallHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(RemovePendingFilesAtExit);
    for (int sig : kEndingSignals) {
        struct sigaction old {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = RemovePendingFilesOnSignal;
        ::sigemptyset(&sa.sa_mask);
        for (int other : kEndingSignals)
            ::sigaddset(&sa.sa_mask, other);
        ::sigaction(sig, &sa, nullptr);
    }
}

// Holds off SIGTERM, SIGINT and SIGHUP; before gets the mask to restore.
void BlockEndingSignals(sigset_t& before)
{
    sigset_t ending;
    ::sigemptyset(&ending);
    for (int sig : kEndingSignals)
        ::sigaddset(&ending, sig);
    ::sigprocmask(SIG_BLOCK, &ending, &before);
}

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

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Links that lead round in a loop (or further than the system follows)
// name no file: a rename there would put a plain file in place of a link.
bool LinksLoop(const std::string& target)
{
    struct stat st;
    return ::stat(target.c_str(), &st) != 0 && errno == ELOOP;
}

struct ProtectedOutput {
    dev_t device;
    ino_t inode;
    std::string name, refusal;
};
std::vector<ProtectedOutput> protectedOutputs;


}  // namespace

std::string LinkTarget(const char* name)
{
    std::string path = name;
    // As many links as the system follows in one path.
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
        if (n < 0)
            break;
        std::string link(text.data(), size_t(n));
        // A relative link is relative to the folder holding it.
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

bool CanReplace(const char* name, bool probeFolder)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    std::string target = LinkTarget(name);
    struct stat st;
    if (LinksLoop(target))
        return false;
    if (::stat(target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return false;
    if (!probeFolder)
        return true;
    // The probe is on no list the signal handler knows: an ending signal
    // waits until it is gone, so a run stopped here leaves nothing beside
    // the target.
    sigset_t before;
    BlockEndingSignals(before);
    std::string probe;
    int fd = MakeTemp(target.c_str(), probe);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return fd >= 0;
}

void ProtectOutput(const char* output, const char* refusal, const char* shown)
{
    struct stat st;
    if (output != nullptr && ::stat(output, &st) == 0)
        protectedOutputs.push_back({st.st_dev, st.st_ino, shown ? shown : output, refusal});
}

void RefuseOutputAsInput(int fd)
{
    struct stat st;
    if (protectedOutputs.empty() || fd < 0 || ::fstat(fd, &st) != 0)
        return;
    for (const ProtectedOutput& o : protectedOutputs)
        if (o.device == st.st_dev && o.inode == st.st_ino)
            Fatal(o.refusal.c_str(), o.name.c_str());
}

bool SameFile(const char* input, const char* output)
{
    struct stat in, out;
    return ::stat(ResolveReadName(input).c_str(), &in) == 0 && ::stat(output, &out) == 0 &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

ListLock::~ListLock()
{
    if (fd >= 0)
        ::close(fd);   // closing the descriptor releases the lock
}

bool ListLock::Lock(const char* name, std::string& found)
{
    for (;;) {
        if (fd >= 0)
            ::close(fd);
        // Looked up again on every try: a run that waited may find a list
        // that the other run has just made under another spelling.
        found = ResolveReadName(name);
        std::string list = LinkTarget(found.c_str());
        bool missing = false;
        // Without O_NONBLOCK the open of a fifo waits for a writer, and the
        // run would hang before it could say that no list is there. Only a
        // file is locked: anything else is no list, refused where it is read.
        fd = ::open(list.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat opened;
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
            ::close(fd);
            fd = -1;
            return false;
        }
        if (fd < 0 && errno == ENOENT) {
            // Whoever creates the list holds its folder's lock until the
            // rename, so a run that finds no list waits there.
            missing = true;
            fd = ::open(FolderOf(list).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0)
            return false;
        int r;
        while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            ::close(fd);
            fd = -1;
            return false;
        }
        // The other run may have renamed its new list over the name while
        // this one waited: then the lock is on the wrong file.
        struct stat held, now;
        bool exists = ::stat(list.c_str(), &now) == 0;
        if (missing ? !exists && ResolveReadName(name) == found
                    : exists && ::fstat(fd, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return true;
    }
}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Create(const char* name, PendingMode mode)
{
    std::string wanted = LinkTarget(name);   // name may be our own Name(), which Discard clears
    Discard();
    // Only a file is replaced: a rename over a device (a name such as
    // /dev/stdout leads to one) or a fifo would put a file in its place.
    struct stat st;
    if (LinksLoop(wanted) || (::stat(wanted.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        return false;
    // A signal between making the file and noting it would leave it behind.
    InstallHandlers();
    sigset_t before;
    BlockEndingSignals(before);
    int fd = MakeTemp(wanted.c_str(), temp);
    if (fd >= 0) {
        target = wanted;
        Track();
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0)
        return false;
    // mkstemp makes a private file; the new file gets the mode chosen.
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
    // Every byte goes out before the fsync; a write that fails there or a
    // close() that reports a delayed write error is a failed write.
    written = file.FlushWrite() && written;
    if (written && sync == PendingSync::Fsync)
        written = ::fsync(file.writeHandle) == 0;
    written = file.Close(1) == 0 && written;
    return Rename(written);
}

bool PendingFile::CommitClosed(bool written, PendingSync sync)
{
    if (written && sync == PendingSync::Fsync && Pending()) {
        int fd = ::open(temp.c_str(), O_RDONLY);
        written = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            written = ::close(fd) == 0 && written;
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
    Untrack();
    temp.clear();
    return true;
}

void PendingFile::Discard(HandleFile& file)
{
    file.Close(1);
    Discard();
}

void PendingFile::Discard()
{
    // Removed before it is taken off the lists: a signal in between still
    // finds the name (and removes nothing more).
    if (!temp.empty())
        ::unlink(temp.c_str());
    Untrack();
    temp.clear();
}

void PendingFile::Track()
{
    next = pendingFiles;
    pendingFiles = this;
    for (int i = 0; i < kSignalSlots && temp.size() < sizeof signalNames[0]; i++)
        if (!signalSlotUsed[i]) {
            std::memcpy(signalNames[i], temp.c_str(), temp.size() + 1);
            signalSlotUsed[i] = 1;
            signalSlot = i;
            break;
        }
}

void PendingFile::Untrack()
{
    if (signalSlot >= 0) {
        signalSlotUsed[signalSlot] = 0;
        signalSlot = -1;
    }
    for (PendingFile** p = &pendingFiles; *p; p = &(*p)->next)
        if (*p == this) {
            *p = next;
            break;
        }
    next = nullptr;
}

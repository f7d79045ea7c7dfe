// PendingFile: a new version of a file is written to a temporary file beside
// it and renamed over it only once it is complete, so a failed run, a crash or
// a full disk leaves the old file as it was.
//
//     PendingFile pending;
//     HandleFile out;
//     if (!CanReplace(name) || !pending.Create(name) || !pending.Open(out, 1))
//         Fatal("Can not open output file %s\n", name);
//     bool written = out.Write(bytes, n) == n;
//     if (!pending.Commit(out, written))
//         Fatal("Can not write output file %s\n", name);
//
// A fatal error between Create and Commit may end the program with exit():
// the temporary file is then removed too, and so it is when SIGTERM, SIGINT
// or SIGHUP end the program.
//
// A target reached through symbolic links is replaced where the links lead:
// the temporary file is made beside the file behind them and renamed over it,
// so the links stay links and every name of the file sees the new content.
#pragma once
#include <cstdint>
#include <string>

class HandleFile;

// The file a name leads to: name itself unless it is a symbolic link, else
// the path its links end at (which need not exist yet).
std::string LinkTarget(const char* name);

// Whether target may be replaced: a name at all, and an existing target must
// be a regular file (not a folder, a device or a fifo) that may be written.
// With probeFolder, also whether a file can be made beside it (one is created
// and removed at once): for a tool that checks at the start and writes only
// at the end of a long run.
bool CanReplace(const char* target, bool probeFolder = false);

// A run must never replace a file it reads. Once a tool has named its output
// here, every file opened for reading (HandleFile, StreamFile, the image
// loader) is compared with it by device and inode, which also catches the
// same file under another name or through links; reading it ends the run with
// refusal, printed with the output's name as the user typed it (shown, one
// %s; output when null), and status 1. A tool that reads its own old list
// first names the output after that read.
void ProtectOutput(const char* output, const char* refusal, const char* shown = nullptr);
// Called by the readers with the descriptor just opened.
void RefuseOutputAsInput(int fd);
// For a tool that reads its old list before it names the output: whether
// input (found ignoring case) and output are one file, by device and inode.
bool SameFile(const char* input, const char* output);

// An exclusive lock for a run that reads a list, changes it and replaces it,
// held from before the read to after the rename: a second run on the same
// list waits, then reads the list the first one wrote. No lock file is made:
// the lock is on the list itself (on its folder while the list does not
// exist), and after locking the name is checked to still name the locked
// file, since a rename by the other run puts a new file under the name.
class ListLock {
public:
    ListLock() = default;
    ~ListLock();   // unlocks
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    // Waits for the lock on the list that name leads to, found in its folder
    // ignoring case (ResolveReadName) as the lock is taken; found gets that
    // name, under which the list is read and replaced. False when there is
    // nothing that can be locked (no file there: a fifo, a device, a folder;
    // or a folder that cannot be opened); the run then goes on without the
    // lock and finds the error where it reads or checks its output.
    bool Lock(const char* name, std::string& found);

private:
    int fd = -1;
};

// The mode the new file gets.
enum class PendingMode {
    KeepTarget,   // the target's when it exists, else that of a new file
    NewFile,      // that of a new file (0666 less the umask), always
};

// Whether the bytes are forced to the disk before the rename.
enum class PendingSync { Fsync, NoFsync };

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();   // a file still pending is removed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file "<target>.XXXXXX" with the mode chosen. A
    // file still pending from an earlier Create is removed first. False when
    // no file could be made.
    bool Create(const char* target, PendingMode mode = PendingMode::KeepTarget);

    // Opens the temporary file as file's write handle; binary as for
    // HandleFile::OpenWrite (0: text mode, "\n" goes out as CR LF).
    bool Open(HandleFile& file, int32_t binary);

    // Puts the file written through Open in place of the target: fsync (as
    // chosen), close file's write handle, rename. When written is false (a
    // write failed), nothing is pending or a step fails, the handle is closed,
    // the temporary file removed and the target left as it was. True when the
    // target holds the new file.
    bool Commit(HandleFile& file, bool written = true, PendingSync sync = PendingSync::Fsync);

    // The same for a file that its writer opened under Name() and has closed;
    // the fsync goes through a descriptor of its own.
    bool CommitClosed(bool written = true, PendingSync sync = PendingSync::Fsync);

    // Removes the temporary file; the first form also closes file's write
    // handle.
    void Discard(HandleFile& file);
    void Discard();

    bool Pending() const { return !temp.empty(); }
    const char* Name() const { return temp.c_str(); }   // "" when nothing is pending

private:
    bool Rename(bool written);
    void Track();
    void Untrack();

    std::string target, temp;   // target: where the links of the name lead
    int signalSlot = -1;        // its copy of temp for the signal handler
    // Every pending file is on one list, walked when the program exits.
    PendingFile* next = nullptr;
};

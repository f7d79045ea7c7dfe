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
// the temporary file is then removed too.
#pragma once
#include <cstdint>
#include <string>

class HandleFile;

// Whether target may be replaced: an existing target must be a file, not a
// folder, that may be written. With probeFolder, also whether a file can be
// made beside it (one is created and removed at once): for a tool that checks
// at the start and writes only at the end of a long run.
bool CanReplace(const char* target, bool probeFolder = false);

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

    std::string target, temp;
    // Every pending file is on one list, walked when the program exits.
    PendingFile* next = nullptr;
};

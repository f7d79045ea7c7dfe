// What the shared writing pieces promise every tool: buffered writes with the
// same bytes and every failure reported, pending files that go when a signal
// ends the run, targets replaced through their links, one run at a time on a
// list, and no run replacing a file it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/handle_file.h"
#include "common/pending_file.h"
#include "common/stream_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {


// Writes pieces through a pending file over target; true when committed.
bool Replace(const std::string& target, const std::vector<std::string>& pieces, int32_t binary = 1)
{
    PendingFile pending;
    HandleFile out;
    if (!pending.Create(target.c_str()) || !pending.Open(out, binary))
        return false;
    bool written = true;
    for (const std::string& p : pieces)
        written = out.Write(p.data(), int32_t(p.size())) == int32_t(p.size()) && written;
    return pending.Commit(out, written);
}

}  // namespace

// The buffer changes how often write() is called, never the bytes: pieces
// that meet the buffer's edge, CR LF made of a "\n" at the edge, blocks
// larger than the buffer, a seek back over bytes still buffered.
TEST(BufferedWrites, SameBytesAsOneWritePerCall)
{
    TempDir dir;
    std::string big(200000, 'x');
    for (size_t i = 0; i < big.size(); i += 97)
        big[i] = '\n';
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        int32_t binary;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; i++)
        lines.push_back("line " + std::to_string(i) + "\n");
    const Case cases[] = {
        {"many small lines, binary", lines, 1},
        {"many small lines, text", lines, 0},
        {"one block larger than the buffer, text", {big}, 0},
        {"small, large, small", {"a\n", big, "b\n"}, 1},
        {"a newline on the buffer's edge", {std::string(65535, 'y') + "\n", "z"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string want;
        for (const std::string& p : c.pieces)
            for (char ch : p)
                want += c.binary == 0 && ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        std::string file = dir.File("out");
        HandleFile out;
        ASSERT_NE(out.OpenWrite(file.c_str(), c.binary), 0);
        for (const std::string& p : c.pieces)
            ASSERT_EQ(out.Write(p.data(), int32_t(p.size())), int32_t(p.size()));
        EXPECT_EQ(out.Close(1), 0);
        EXPECT_EQ(ReadBytes(file), want);
    }

    // A seek goes after the buffered bytes: the header written over them
    // stays in place.
    HandleFile out;
    std::string file = dir.File("seek");
    ASSERT_NE(out.OpenWrite(file.c_str(), 1), 0);
    EXPECT_EQ(out.Write("0000body", 8), 8);
    EXPECT_EQ(out.SeekWrite(0, 0), 0);
    EXPECT_EQ(out.Write("head", 4), 4);
    EXPECT_EQ(out.Eof(1), 0);
    EXPECT_EQ(out.Close(1), 0);
    EXPECT_EQ(ReadBytes(file), "headbody");
}

// A write that fails after it was buffered is still a failed write: Close
// says so, later writes fail, and a pending file is not renamed.
TEST(BufferedWrites, DelayedFailuresAreReported)
{
    HandleFile full;
    ASSERT_NE(full.OpenWrite("/dev/full", 1), 0);
    EXPECT_EQ(full.Write("abc", 3), 3);   // buffered
    EXPECT_FALSE(full.FlushWrite());
    EXPECT_EQ(full.Write("abc", 3), -1);
    EXPECT_EQ(full.Close(1), -1);

    ASSERT_NE(full.OpenWrite("/dev/full", 1), 0);
    EXPECT_EQ(full.Write("abc", 3), 3);
    EXPECT_EQ(full.Close(1), -1);
    EXPECT_EQ(full.Close(1), 0);   // nothing open any more

    // Under a file size limit of 1 KB (SIGXFSZ ignored by the writer, so the
    // process lives on): every piece fits the buffer, the flush at the commit
    // fails, and the old file stays with nothing beside it.
    TempDir dir;
    std::string list = dir.Write("list.lst", "old list");
    pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit = {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool committed = Replace(list, {std::string(800, 'a'), std::string(800, 'b')});
        ::_exit(committed ? 2 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadBytes(list), "old list");
    EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"list.lst"});
}

// A read of the file being written sees what was written.
TEST(BufferedWrites, ReadsOfTheSameFileSeeTheWrites)
{
    TempDir dir;
    std::string file = dir.Write("same", "0123456789");
    HandleFile f;
    ASSERT_NE(f.OpenRead(file.c_str()), 0);
    ASSERT_NE(f.OpenWrite(file.c_str(), 1), 0);   // truncates
    EXPECT_EQ(f.Write("abcd", 4), 4);
    char got[8] = {};
    EXPECT_EQ(f.Read(got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "abcd");
}

namespace {

// Makes a pending file beside target, then ends by sig.
[[noreturn]] void PendThenSignal(const std::string& target, int sig)
{
    PendingFile pending;
    HandleFile out;
    if (!pending.Create(target.c_str()) || !pending.Open(out, 1) || out.Write("half", 4) != 4)
        ::_exit(9);
    ::raise(sig);
    ::_exit(8);
}

}  // namespace

// SIGTERM, SIGINT and SIGHUP remove what is pending, then end the program as
// the signal does; the old file stays.
TEST(PendingSignals, EndingSignalsRemoveThePendingFile)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        std::string list = dir.Write("list.lst", "old list");
        EXPECT_EXIT(PendThenSignal(list, sig), ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(ReadBytes(list), "old list");
        EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"list.lst"});
    }
}

// The early check makes a file beside the target and removes it at once: a
// signal that comes in between still leaves nothing behind. A loop of checks
// is ended at a different moment in each trial.
TEST(PendingSignals, ASignalDuringTheEarlyCheckLeavesNothing)
{
    TempDir dir;
    std::string list = dir.Write("list.lst", "old list");
    for (int trial = 0; trial < 20; trial++) {
        pid_t child = ::fork();
        if (child == 0)
            for (;;)
                CanReplace(list.c_str(), true);
        ::usleep(useconds_t(2000 + 500 * trial));
        ::kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    }
    EXPECT_EQ(ReadBytes(list), "old list");
    EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"list.lst"});
}

// A target reached through links is replaced where they lead; the links stay.
TEST(PendingLinks, TheFileBehindTheLinksIsReplaced)
{
    struct Case {
        const char* what;
        const char* link;       // under folder a
        std::string target;     // what the (last) link names
        const char* behind;     // the file replaced, under the scratch folder
    };
    const Case cases[] = {
        {"relative link into another folder", "list.lst", "../b/shared.lst", "b/shared.lst"},
        {"two links", "list.lst", "hop.lst", "b/shared.lst"},
        {"link to a file not made yet", "list.lst", "../b/new.lst", "b/new.lst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.File("a"));
        fs::create_directories(dir.File("b"));
        dir.Write("b/shared.lst", "old");
        ::chmod(dir.File("b/shared.lst").c_str(), 0640);
        if (std::string(c.what) == "two links")
            fs::create_symlink("../b/shared.lst", dir.File("a/hop.lst"));
        fs::create_symlink(c.target, dir.File(std::string("a/") + c.link));
        std::string link = dir.File(std::string("a/") + c.link);
        EXPECT_EQ(LinkTarget(link.c_str()), dir.File("a/../b/") + fs::path(c.behind).filename().string());
        ASSERT_TRUE(CanReplace(link.c_str(), true));
        ASSERT_TRUE(Replace(link, {"new content"}));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadBytes(dir.File(c.behind)), "new content");
        if (std::string(c.behind) == "b/shared.lst") {
            struct stat st;
            ASSERT_EQ(::stat(dir.File(c.behind).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);   // the target's mode is kept
        }
        // Nothing left in either folder.
        for (const std::string& name : FolderNames(dir.File("b")))
            EXPECT_EQ(name.find(".lst."), std::string::npos) << name;
        for (const std::string& name : FolderNames(dir.File("a")))
            EXPECT_EQ(name.find(".lst."), std::string::npos) << name;
    }
}

// Only a regular file is replaced: no empty name, and no device or fifo,
// also when a link leads there (a rename would put a file in its place), and
// no links that lead round in a loop. Nor is anything but a file locked, and
// the lock does not wait for a fifo's writer.
TEST(PendingChecks, OnlyFilesAreReplaced)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir.File("null.lst"));
    fs::create_symlink("loop2.lst", dir.File("loop.lst"));
    fs::create_symlink("loop.lst", dir.File("loop2.lst"));
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    for (const char* name : {"", "fifo", "null.lst", "loop.lst"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CanReplace(name));
        EXPECT_FALSE(CanReplace(name, true));
        if (name[0] != '\0') {
            PendingFile pending;
            EXPECT_FALSE(pending.Create(name));
        }
    }
    ::alarm(10);   // a lock that waits for a writer ends the test here
    for (const char* name : {"fifo", "null.lst"}) {
        SCOPED_TRACE(name);
        ListLock lock;
        std::string found;
        EXPECT_FALSE(lock.Lock(name, found));
    }
    ::alarm(0);
    EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"fifo", "loop.lst", "loop2.lst", "null.lst"}));
    EXPECT_TRUE(fs::is_symlink("loop.lst"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    ASSERT_EQ(::chdir("/"), 0);
}

namespace {

// One run of a counter: lock, read the count, write count + 1 in its place.
void CountOnce(const std::string& file)
{
    ListLock lock;
    std::string found;
    lock.Lock(file.c_str(), found);
    HandleFile in;
    int32_t n = 0;
    if (in.OpenRead(file.c_str()) != 0)
        n = in.ReadInt();
    in.Close(0);
    int32_t next = n + 1;
    std::string bytes(reinterpret_cast<const char*>(&next), 4);
    if (!Replace(file, {bytes}))
        ::_exit(5);
}

}  // namespace

// Two processes each read, change and replace one file 200 times: under the
// lock no run is lost, whether the file exists at the start or not, and no
// lock file is left.
TEST(ListLocks, TwoProcessesLoseNoRun)
{
    for (bool existsFirst : {true, false}) {
        SCOPED_TRACE(existsFirst ? "file there at the start" : "no file at the start");
        TempDir dir;
        std::string file = dir.File("count.lst");
        if (existsFirst)
            dir.Write("count.lst", std::string(4, '\0'));
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            if (child == 0) {
                for (int i = 0; i < 200; i++)
                    CountOnce(file);
                ::_exit(0);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::string bytes = ReadBytes(file);
        ASSERT_EQ(bytes.size(), 4u);
        int32_t n;
        std::memcpy(&n, bytes.data(), 4);
        EXPECT_EQ(n, 400);
        EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"count.lst"});
    }
}

// A run that waits while another makes the list under another spelling
// locks and names the list that was made, not a second one of its own.
TEST(ListLocks, AListMadeWhileWaitingIsFoundInAnyCase)
{
    TempDir dir;
    std::string made = dir.File("count.lst");
    // The child says when it holds the folder's lock: on a busy machine a
    // fixed wait could let this process lock first, and then each would
    // wait for the other.
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ListLock lock;
        std::string found;
        lock.Lock(made.c_str(), found);
        if (::write(locked[1], "L", 1) != 1)
            ::_exit(6);
        ::usleep(300000);
        ::_exit(Replace(found, {"made"}) ? 0 : 5);
    }
    ::close(locked[1]);
    char held = 0;
    ASSERT_EQ(::read(locked[0], &held, 1), 1);
    ::close(locked[0]);
    ListLock lock;
    std::string found;
    ASSERT_TRUE(lock.Lock(dir.File("COUNT.LST").c_str(), found));
    EXPECT_EQ(found, made);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"count.lst"});
}

namespace {

[[noreturn]] void ReadProtected(const std::string& output, const std::string& input, bool stream)
{
    ProtectOutput(output.c_str(), "Can not open output file %s: it is the input file\n", "out.lst");
    bool opened;
    if (stream) {
        StreamFile s;
        opened = s.Open(input.c_str(), 0) != nullptr;
    } else {
        HandleFile h;
        opened = h.OpenRead(input.c_str()) != 0;
    }
    std::fflush(stdout);
    ::_exit(opened ? 0 : 2);
}

}  // namespace

// Once the output is named, reading it under any name ends the run; other
// files read as before.
TEST(ProtectedOutputs, ReadingTheOutputEndsTheRun)
{
    TempDir dir;
    std::string out = dir.Write("out.lst", "list");
    std::string other = dir.Write("other.lst", "other");
    fs::create_symlink("out.lst", dir.File("link.lst"));
    fs::create_hard_link(out, dir.File("hard.lst"));
    const std::string refusal = "Can not open output file out.lst: it is the input file\n";
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "StreamFile" : "HandleFile");
        for (const char* same : {"out.lst", "OUT.LST", "link.lst", "hard.lst"}) {
            SCOPED_TRACE(same);
            EXPECT_EXIT(ReadProtected(out, dir.File(same), stream), ::testing::ExitedWithCode(1), "");
        }
        EXPECT_EXIT(ReadProtected(out, other, stream), ::testing::ExitedWithCode(0), "");
    }
    // The message, seen on standard output.
    testing::internal::CaptureStdout();
    EXPECT_EXIT(ReadProtected(out, dir.File("link.lst"), false), ::testing::ExitedWithCode(1), "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadBytes(out), "list");
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/handle_file.h"
#include "common/pending_file.h"
#include "support/temp_dir.h"

namespace {

// The names in a folder, sorted: what a run leaves behind.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Every test here runs with a known umask, so "the mode of a new file" is 0644.
class PendingFileTest : public ::testing::Test {
protected:
    void SetUp() override { oldMask = ::umask(022); }
    void TearDown() override { ::umask(oldMask); }
    mode_t oldMask = 0;
    TempDir dir;
};

const std::vector<std::string> kJustTheList = {"list.lst"};

}  // namespace

TEST_F(PendingFileTest, CommitPutsTheNewFileInPlace)
{
    struct Case {
        const char* what;
        mode_t oldMode;   // 0: no file there yet
        PendingMode mode;
        int32_t binary;
        PendingSync sync;
        std::string want;
        mode_t wantMode;
    };
    const Case cases[] = {
        {"new target", 0, PendingMode::KeepTarget, 1, PendingSync::Fsync, "a\nb", 0644},
        {"old mode kept", 0640, PendingMode::KeepTarget, 1, PendingSync::Fsync, "a\nb", 0640},
        {"new-file mode asked for", 0640, PendingMode::NewFile, 1, PendingSync::Fsync, "a\nb", 0644},
        {"text mode", 0, PendingMode::KeepTarget, 0, PendingSync::Fsync, "a\r\nb", 0644},
        {"no fsync", 0600, PendingMode::KeepTarget, 1, PendingSync::NoFsync, "a\nb", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list = dir.File("list.lst");
        std::filesystem::remove(list);
        if (c.oldMode != 0) {
            dir.Write("list.lst", "old list, longer than the new one");
            ::chmod(list.c_str(), c.oldMode);
        }
        ASSERT_TRUE(CanReplace(list.c_str()));
        ASSERT_TRUE(CanReplace(list.c_str(), true));
        PendingFile pending;
        HandleFile out;
        ASSERT_TRUE(pending.Create(list.c_str(), c.mode));
        EXPECT_EQ(std::string(pending.Name()).rfind(list + ".", 0), 0u) << pending.Name();
        ASSERT_TRUE(pending.Open(out, c.binary));
        // Until the commit, the old list is what a reader finds.
        ASSERT_EQ(out.Write("a\nb", 0), 3);
        EXPECT_EQ(std::filesystem::exists(list), c.oldMode != 0);
        ASSERT_TRUE(pending.Commit(out, true, c.sync));
        EXPECT_FALSE(pending.Pending());
        EXPECT_EQ(out.writeHandle, -1);
        EXPECT_EQ(ReadBytes(list), c.want);
        EXPECT_EQ(ModeOf(list), c.wantMode);
        EXPECT_EQ(Names(dir.path), kJustTheList);
    }
}

// Targets that cannot be replaced: the early check says so, or the file is
// never made, or the commit fails; nothing is left beside the target.
TEST_F(PendingFileTest, TargetsThatCannotBeWritten)
{
    dir.Write("plain", "a regular file");
    std::filesystem::create_directory(dir.File("folder"));
    struct Case {
        const char* target;
        bool canReplace, canReplaceProbed, created;
    };
    const Case cases[] = {
        // A folder is no file: refused early; one made beside it cannot
        // take its place.
        {"folder", false, false, true},
        // A path under a regular file, which even root cannot create.
        {"plain/list.lst", true, false, false},
        {"missing/list.lst", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string target = dir.File(c.target);
        EXPECT_EQ(CanReplace(target.c_str()), c.canReplace);
        EXPECT_EQ(CanReplace(target.c_str(), true), c.canReplaceProbed);
        PendingFile pending;
        HandleFile out;
        EXPECT_EQ(pending.Create(target.c_str()), c.created);
        EXPECT_EQ(pending.Pending(), c.created);
        EXPECT_EQ(pending.Open(out, 1), c.created);
        EXPECT_FALSE(pending.Commit(out));
        EXPECT_FALSE(pending.Pending());
        EXPECT_EQ(out.writeHandle, -1);
        EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"folder", "plain"}));
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
        EXPECT_EQ(ReadBytes(dir.File("plain")), "a regular file");
    }
}

// Every way a run can give up after the new file was begun: the old file
// stays, byte for byte and with its mode, and the temporary file is gone.
TEST_F(PendingFileTest, AFailedRunLeavesTheOldFile)
{
    struct Case {
        const char* what;
        std::function<void(PendingFile&, HandleFile&)> giveUp;
    };
    const Case cases[] = {
        {"commit after a failed write",
         [](PendingFile& p, HandleFile& f) { EXPECT_FALSE(p.Commit(f, false)); }},
        {"commit with the handle gone (the fsync fails)",
         [](PendingFile& p, HandleFile& f) {
             f.Close(1);
             EXPECT_FALSE(p.Commit(f));
         }},
        {"discard with the handle", [](PendingFile& p, HandleFile& f) { p.Discard(f); }},
        {"discard of a closed file",
         [](PendingFile& p, HandleFile& f) {
             f.Close(1);
             p.Discard();
         }},
        {"commit of a closed file after a failed write",
         [](PendingFile& p, HandleFile& f) {
             f.Close(1);
             EXPECT_FALSE(p.CommitClosed(false));
         }},
        {"created again, then discarded",
         [this](PendingFile& p, HandleFile& f) {
             f.Close(1);
             ASSERT_TRUE(p.Create(dir.File("list.lst").c_str()));
             p.Discard();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list = dir.Write("list.lst", "old list");
        ::chmod(list.c_str(), 0640);
        {
            PendingFile pending;
            HandleFile out;
            ASSERT_TRUE(pending.Create(list.c_str()));
            ASSERT_TRUE(pending.Open(out, 1));
            ASSERT_EQ(out.Write("half a new", 0), 10);
            c.giveUp(pending, out);
            EXPECT_FALSE(pending.Pending());
            EXPECT_STREQ(pending.Name(), "");
            EXPECT_EQ(out.writeHandle, -1);
        }
        EXPECT_EQ(ReadBytes(list), "old list");
        EXPECT_EQ(ModeOf(list), 0640u);
        EXPECT_EQ(Names(dir.path), kJustTheList);
    }
}

TEST_F(PendingFileTest, LeftPendingIsRemovedWithTheObject)
{
    std::string list = dir.Write("list.lst", "old list");
    {
        PendingFile pending;
        HandleFile out;
        ASSERT_TRUE(pending.Create(list.c_str()));
        ASSERT_TRUE(pending.Open(out, 1));
        out.Write("new", 0);
    }
    EXPECT_EQ(ReadBytes(list), "old list");
    EXPECT_EQ(Names(dir.path), kJustTheList);
}

// A writer that opens the file by its own name and closes it.
TEST_F(PendingFileTest, CommitOfAFileItsWriterClosed)
{
    std::string list = dir.Write("list.lst", "old list");
    ::chmod(list.c_str(), 0640);
    for (PendingSync sync : {PendingSync::Fsync, PendingSync::NoFsync}) {
        PendingFile pending;
        ASSERT_TRUE(pending.Create(list.c_str()));
        HandleFile writer;
        ASSERT_NE(writer.OpenWrite(pending.Name(), 1), 0);
        writer.Write("new list", 0);
        writer.Close(1);
        ASSERT_TRUE(pending.CommitClosed(true, sync));
        EXPECT_EQ(ReadBytes(list), "new list");
        EXPECT_EQ(ModeOf(list), 0640u);
        EXPECT_EQ(Names(dir.path), kJustTheList);
        dir.Write("list.lst", "old list");
    }
}

// A run that commits one file, begins a second and meets a fatal error.
[[noreturn]] void CommitOneThenExit(const std::string& done, const std::string& list)
{
    PendingFile first, second;
    HandleFile out;
    if (!first.Create(done.c_str()) || !first.Open(out, 1) || out.Write("new done", 0) != 8 || !first.Commit(out))
        std::exit(2);
    if (!second.Create(list.c_str()) || !second.Open(out, 1) || out.Write("half", 0) != 4)
        std::exit(2);
    std::exit(1);
}

// Fatal errors end a tool with exit(1) from deep inside a run: the pending
// file goes, and a file committed before stays in place.
TEST_F(PendingFileTest, ExitRemovesWhatIsStillPending)
{
    std::string list = dir.Write("list.lst", "old list");
    std::string done = dir.Write("done.lst", "old done");
    EXPECT_EXIT(CommitOneThenExit(done, list), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadBytes(list), "old list");
    EXPECT_EQ(ReadBytes(done), "new done");
    EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"done.lst", "list.lst"}));
}

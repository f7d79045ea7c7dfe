/*
 * Checks option lookup, the limit on file names and how a tool's main ends when an allocation
 * fails. Cases that end the process run in the child that EXPECT_EXIT makes, and the parent then
 * reads from disk what the child left. The small mains take only argc and argv, so the target's
 * name reaches them through gTarget, which must be set first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "common/pending_file.h"
#include "common/tool_support.h"
#include "support/temp_dir.h"

TEST(ToolSupport, FindOptionTakesTheValueAfterTheLetter)
{
    const char* args[] = {"tool", "in.qim", "-oout.qiv", "-T", "x", "-Cpal.lst"};
    char** argv = const_cast<char**>(args);
    struct Case { char letter; bool anyCase; const char* want; };
    const Case cases[] = {
        {'o', false, "out.qiv"},
        {'O', false, nullptr},     // lower case only
        {'O', true, "out.qiv"},
        {'t', true, ""},           // the letter alone: an empty value
        {'c', false, nullptr},
        {'c', true, "pal.lst"},
        {'x', true, nullptr},      // "x" is not an option
    };
    for (const Case& c : cases) {
        // The search starts at index 2, past the tool's name and its input; 't' meets "-T" at
        // index 3 and gives "", not the "x" after it.
        const char* got = FindOption(6, argv, 2, c.letter, c.anyCase);
        if (c.want == nullptr)
            EXPECT_EQ(got, nullptr) << c.letter;
        else
            EXPECT_STREQ(got, c.want) << c.letter;
    }
    // The first argument is the input, never an option.
    const char* dash[] = {"tool", "-oname"};
    EXPECT_EQ(FindOption(2, const_cast<char**>(dash), 2, 'o', false), nullptr);
}

TEST(ToolSupport, FileNamesHaveAtMost79Characters)
{
    char buf[kFileNameSize];
    std::string ok(79, 'a');
    CopyName(buf, sizeof buf, ok.c_str());
    EXPECT_EQ(std::string(buf), ok);
    std::string tooLong(80, 'a');
    EXPECT_EXIT(CopyName(buf, sizeof buf, tooLong.c_str()), testing::ExitedWithCode(1),
                "") ;
}

// --- a tool's main under RunToolMain -------------------------------------------

namespace {

std::string gTarget;

// A tool that has a new version of gTarget pending when an allocation fails.
int ThrowsWhilePending(int, char**)
{
    // Static, so unwinding from the throw does not destroy it: the file is still pending when the
    // exception is caught.
    static PendingFile pending;
    if (!pending.Create(gTarget.c_str()))
        return 2;
    // No newline here: the output expected below shows the message starting on a line of its own.
    std::printf("Working");
    throw std::bad_alloc();
}

int Throws(int, char**) { throw std::length_error("vector"); }
int Returns(int argc, char**) { return argc; }

}  // namespace

TEST(ToolSupport, RunToolMainEndsAFailedAllocationWithStatus1)
{
    TempDir dir;
    gTarget = dir.Write("list.lst", "old");
    std::string out = dir.File("out.txt");
    // The freopen redirects only the child's stdout; the parent keeps its own.
    EXPECT_EXIT(
        {
            std::freopen(out.c_str(), "w", stdout);
            RunToolMain(ThrowsWhilePending, 1, nullptr);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadBytes(out), "Working\nCan not allocate memory\n");
    // The old file stays and nothing is left pending beside it.
    EXPECT_EQ(ReadBytes(gTarget), "old");
    size_t names = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names += e.path().filename() != "out.txt";
    EXPECT_EQ(names, 1u);

    // Nothing was printed before this throw, so no newline comes ahead of the message.
    EXPECT_EXIT(
        {
            std::freopen(out.c_str(), "w", stdout);
            RunToolMain(Throws, 1, nullptr, "Can not allocate color table\n");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadBytes(out), "Can not allocate color table\n");
    EXPECT_EQ(RunToolMain(Returns, 3, nullptr), 3);
}

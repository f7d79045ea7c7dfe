// PolySpot and PolyPoints replacing their output: never a file the run reads
// (the model or the name file, under any name), and through links.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <map>

#include "polyextract/flt_model.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the two tools on small built models and checks what they leave on disk, not only what they
// print. The first test lays out a fresh folder of links and old outputs for each case, runs one
// tool in it and compares the files' bytes before and after. The second starts PolySpot directly
// as a child process, so that it can signal it while its output is still pending. Both compare
// folder listings too, so a leftover temporary file makes them fail.
std::string Model()
{
    FltModel m;
    m.Header(1500).ColorTable(2180).Palette();
    m.Vertex(1, 2, 3);
    m.Vertex(4, 5, 6);
    m.Vertex(7, 8, 9);
    m.Push().Face("A", {8, 48, 88}).Pop();
    return m.bytes();
}

}  // namespace

TEST(PolyToolsWriting, OutputsThatAreInputsAndLinks)
{
    struct Case {
        const char* what;
        std::string tool, args, output;
        int status;
        std::string changed;   // the file that gets the new output, "" when none changes
    };
    const std::string refused = ": it is the input file\n";
    const Case cases[] = {
        {"the output is the model through a link", "PolySpot", "same", "Can not open output file same.LOC" + refused, 1,
         ""},
        {"the name file is the output", "PolyPoints", "m -fm.C", "Can not open output file m.C" + refused, 1, ""},
        {"the output through a link to another folder", "PolySpot", "m", "", 0, "shared/m.LOC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("m.flt", Model());
        // Link targets are relative, so they resolve from the link's own folder. Both same.FLT and
        // same.LOC lead to m.flt, which makes the model and the output one file under two names.
        fs::create_symlink("m.flt", dir.File("same.FLT"));
        fs::create_symlink("m.flt", dir.File("same.LOC"));
        dir.Write("m.C", "A\n");
        fs::create_directories(dir.File("shared"));
        dir.Write("shared/m.LOC", "old");
        fs::create_symlink("shared/m.LOC", dir.File("m.LOC"));
        std::vector<std::string> before = FolderNames(dir.path);
        std::map<std::string, std::string> bytes;
        for (const char* f : {"m.flt", "m.C", "shared/m.LOC"})
            bytes[f] = ReadBytes(dir.File(f));

        // The log lies beside the folder, not in it: inside, it would show up as a new name when
        // the listings are compared.
        std::string log = dir.path + "/../" + fs::path(dir.path).filename().string() + ".log";
        int status = RunCommand("cd '" + dir.path + "' && " GF_BINARY_DIR "/bin/" + c.tool + " " + c.args, log);
        std::string console = ReadBytes(log);
        std::remove(log.c_str());
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(console, c.output);
        }
        for (const auto& [f, b] : bytes) {
            // No file is named "", so a refused case expects the old bytes everywhere. The new
            // line is the face's first vertex (1, 2, 3) written as x, -z, y: 1, -3, 2.
            std::string want = f == c.changed ? "A = 1.000000, -3.000000, 2.000000\r\n" : b;
            EXPECT_EQ(ReadBytes(dir.File(f)), want) << f;
        }
        EXPECT_EQ(FolderNames(dir.path), before);
        EXPECT_EQ(FolderNames(dir.File("shared")), std::vector<std::string>{"m.LOC"});
        // The new output went into the link's target; the link itself must not have been replaced
        // by a plain file.
        EXPECT_TRUE(fs::is_symlink(dir.File("m.LOC")));
    }
}

// A run ended by SIGTERM, SIGINT or SIGHUP while its output is pending ends
// as the signal ends it, with no temporary file left and the old output as
// it was.
TEST(PolyToolsWriting, ASignalLeavesNothingBehind)
{
    TempDir dir;
    FltModel m;
    m.Header(1500).ColorTable(2180).Palette();
    m.Vertex(1, 2, 3);
    m.Vertex(4, 5, 6);
    m.Vertex(7, 8, 9);
    m.Push();
    // The sheer number of faces keeps the run busy long enough for the signal to arrive before it
    // ends.
    for (int i = 0; i < 200000; i++)
        m.Face("P" + std::to_string(i), {8, 48, 88});
    m.Pop();
    dir.Write("m.flt", m.bytes());
    dir.Write("m.LOC", "old");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        pid_t child = ::fork();
        if (child == 0) {
            // The child leaves through _exit on failure, so it never returns into the test program
            // or flushes its copied buffers. Codes 126 and 127 are not 0, so a failed start is not
            // mistaken below for a finished run.
            if (::chdir(dir.path.c_str()) != 0)
                ::_exit(126);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(GF_BINARY_DIR "/bin/PolySpot", "PolySpot", "m", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The signal goes once the pending file is there.
        bool pending = false;
        // Polls for about two seconds at least. The old m.LOC does not match, since the prefix
        // ends in a dot.
        for (int i = 0; i < 2000 && !pending; i++) {
            for (const std::string& name : FolderNames(dir.path))
                pending = pending || name.rfind("m.LOC.", 0) == 0;
            if (!pending)
                ::usleep(1000);
        }
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A run that finished has already replaced m.LOC, so neither this signal nor the remaining
        // ones can be checked.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            GTEST_SKIP() << "the run ended before the signal came";
        EXPECT_TRUE(pending);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole file, which could
        // hold a line for each face.
        EXPECT_TRUE(ReadBytes(dir.File("m.LOC")) == "old");
        EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"m.LOC", "m.flt"}));
    }
}

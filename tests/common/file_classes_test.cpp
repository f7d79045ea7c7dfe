#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <new>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/stream_file.h"
#include "support/failing_read.h"
#include "support/memory_limit.h"
#include "support/temp_dir.h"

// --- the stem rule ------------------------------------------------------------

TEST(ReplaceExtension, CutsAtTheRealDot)
{
    struct Case { const char* name; const char* ext; const char* want; };
    const Case cases[] = {
        {"tank", "QIV", "tank.QIV"},
        {"tank.qim", "QIV", "tank.QIV"},
        {"tank.old.qim", "QIV", "tank.QIV"},
        {"..\\models\\tank.qim", "QIV", "..\\models\\tank.QIV"},
        {".\\tank.qim", "QIV", ".\\tank.QIV"},
        {"a\\..\\b.qim", "QIV", "a\\..\\b.QIV"},
        {"models.old\\tank.qim", "QIV", "models.QIV"},
        {".hidden", "QIV", ".QIV"},
        {"", "QIV", ".QIV"},
        {"TANK.FLT", "QIV", "TANK.QIV"},
        // '/' separates path components exactly like '\'.
        {"../tank.qim", "QIV", "../tank.QIV"},
        {"./tank.qim", "QIV", "./tank.QIV"},
        {"models.old/tank.qim", "QIV", "models.QIV"},
        {"a/../b.qim", "QIV", "a/../b.QIV"},
        {"../../x/y.flt", "LOC", "../../x/y.LOC"},
    };
    for (const Case& c : cases) {
        char out[128];
        ReplaceExtension(c.name, c.ext, out);
        EXPECT_STREQ(out, c.want) << "name '" << c.name << "'";
    }
}

TEST(ReplaceExtension, RewritesInPlace)
{
    char name[64] = "lod0.flt";
    ReplaceExtension(name, "QIV", name);
    EXPECT_STREQ(name, "lod0.QIV");
    char rel[64] = "../x/lod0";
    ReplaceExtension(rel, "QIV", rel);
    EXPECT_STREQ(rel, "../x/lod0.QIV");
}

TEST(TypeNameOffset, FindsTheImageType)
{
    const char* names[] = {"wall.gif", "..\\tex\\wall.Pcx", "../tex/wall.bmp", "wall"};
    const char* want[] = {"gif", "Pcx", "bmp", nullptr};
    for (int i = 0; i < 4; i++) {
        int off = TypeNameOffset(names[i]);
        if (want[i] == nullptr)
            EXPECT_EQ(off, -1);
        else
            EXPECT_STREQ(names[i] + off, want[i]);
    }
}

// --- HandleFile -----------------------------------------------------------------

TEST(HandleFile, TextAndBinaryWrites)
{
    TempDir dir;
    struct Case { int32_t binary; const char* text; int32_t len; std::string bytes; };
    const Case cases[] = {
        {0, "a\n", 0, std::string("a\r\n")},
        {1, "a\n", 0, std::string("a\n")},
        {1, "abc", 0, std::string("abc")},
        {1, "ab\0c", 4, std::string("ab\0c", 4)},
    };
    for (const Case& c : cases) {
        std::string f = dir.Write("w.bin", "old contents that must go");
        HandleFile h;
        ASSERT_NE(h.OpenWrite(f.c_str(), c.binary), 0);
        EXPECT_EQ(h.Write(c.text, c.len), c.len ? c.len : int32_t(std::strlen(c.text)));
        h.Close(1);
        EXPECT_EQ(ReadBytes(f), c.bytes);
    }
}

TEST(HandleFile, OpenRules)
{
    TempDir dir;
    std::string a = dir.Write("a.bin", std::string("\x01\x00\x00\x00", 4));
    std::string b = dir.Write("b.bin", std::string("\x02\x00\x00\x00", 4));
    HandleFile h;
    EXPECT_EQ(h.OpenRead(dir.File("missing").c_str()), 0);
    EXPECT_EQ(h.readHandle, -1);
    ASSERT_NE(h.OpenRead(a.c_str()), 0);
    EXPECT_EQ(h.OpenRead(b.c_str()), 0);   // already open: the first file stays
    EXPECT_EQ(h.ReadInt(), 1);
    // Operations on a closed handle fail; close on it does nothing.
    EXPECT_EQ(h.SeekWrite(0, 0), -1);
    EXPECT_EQ(h.Eof(1), -1);
    EXPECT_EQ(h.Write("x", 0), -1);
    h.Close(1);
    EXPECT_NE(h.readHandle, -1);
    h.Close(0);
    EXPECT_EQ(h.readHandle, -1);
    EXPECT_EQ(h.Read(nullptr, 4), -1);
    ASSERT_NE(h.OpenRead(b.c_str()), 0);   // a closed handle can be opened again
    EXPECT_EQ(h.ReadInt(), 2);
}

TEST(HandleFile, DestructorClosesBothHandles)
{
    TempDir dir;
    std::string a = dir.Write("a.bin", "data");
    int r, w;
    {
        HandleFile h;
        r = h.OpenRead(a.c_str());
        w = h.OpenWrite(dir.File("out").c_str(), 1);
        ASSERT_GT(r, 0);
        ASSERT_GT(w, 0);
    }
    EXPECT_EQ(fcntl(r, F_GETFD), -1);
    EXPECT_EQ(fcntl(w, F_GETFD), -1);
}

TEST(HandleFile, ValueReadersAndEof)
{
    TempDir dir;
    std::string f = dir.Write("v.bin", std::string("\xff\xff\x01\x00\x00\x00\x00\x00\x80\x3f", 10));
    HandleFile h;
    ASSERT_NE(h.OpenRead(f.c_str()), 0);
    EXPECT_EQ(h.Eof(0), 0);
    EXPECT_EQ(h.ReadShort(), -1);
    EXPECT_EQ(h.ReadInt(), 1);
    EXPECT_EQ(h.ReadFloat(), 1.0f);
    EXPECT_EQ(h.Eof(0), 1);
    EXPECT_FALSE(h.ShortRead());

    std::string e = dir.Write("empty.bin", "");
    HandleFile g;
    ASSERT_NE(g.OpenRead(e.c_str()), 0);
    EXPECT_EQ(g.Eof(0), 1);
}

TEST(HandleFile, ShortValueReadGivesZeroAndMarks)
{
    TempDir dir;
    // A list of -1-terminated words cut after two bytes of its second word.
    std::string f = dir.Write("cut.bin", std::string("\x07\x00\x00\x00\xff\xff", 6));
    HandleFile h;
    ASSERT_NE(h.OpenRead(f.c_str()), 0);
    EXPECT_EQ(h.ReadInt(), 7);
    EXPECT_FALSE(h.ShortRead());
    EXPECT_EQ(h.ReadInt(), 0);
    EXPECT_TRUE(h.ShortRead());
    EXPECT_EQ(h.ReadShort(), 0);
    EXPECT_EQ(h.ReadFloat(), 0.0f);
    EXPECT_TRUE(h.ShortRead());
    h.Close(0);
    ASSERT_NE(h.OpenRead(f.c_str()), 0);   // reopening clears the mark
    EXPECT_FALSE(h.ShortRead());
}

TEST(HandleFile, SeekAndEofOnWriteHandle)
{
    TempDir dir;
    HandleFile h;
    ASSERT_NE(h.OpenWrite(dir.File("s.bin").c_str(), 1), 0);
    EXPECT_EQ(h.Eof(1), 1);
    h.Write("12345678", 0);
    EXPECT_EQ(h.SeekWrite(2, 0), 2);
    EXPECT_EQ(h.Eof(1), 0);
    h.Write("ab", 0);
    EXPECT_EQ(h.SeekWrite(0, 2), 8);
    h.Close(1);
    EXPECT_EQ(ReadBytes(dir.File("s.bin")), "12ab5678");
}

TEST(FileLookup, OpensTheOneCaseInsensitiveMatch)
{
    TempDir dir;
    dir.Write("tank.qim", "lower");
    EXPECT_EQ(ResolveReadName(dir.File("tank.QIM").c_str()), dir.File("tank.qim"));
    HandleFile h;
    ASSERT_NE(h.OpenRead(dir.File("TANK.QIM").c_str()), 0);
    char buf[8] = {};
    EXPECT_EQ(h.Read(buf, 5), 5);
    EXPECT_STREQ(buf, "lower");
    StreamFile s;
    ASSERT_NE(s.Open(dir.File("Tank.Qim").c_str(), 0), nullptr);

    // Two entries that match ignoring case: only the exact name opens.
    dir.Write("Tank.qim", "upper");
    HandleFile g;
    EXPECT_EQ(g.OpenRead(dir.File("TANK.QIM").c_str()), 0);
    ASSERT_NE(g.OpenRead(dir.File("Tank.qim").c_str()), 0);
    EXPECT_EQ(g.Read(buf, 5), 5);
    EXPECT_STREQ(buf, "upper");
}

// --- StreamFile -----------------------------------------------------------------

TEST(StreamFile, LinesInTextAndBinaryMode)
{
    TempDir dir;
    std::string f = dir.Write("l.txt", "one\r\ntwo\r\nlast");
    StreamFile s;
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    char buf[64];
    EXPECT_STREQ(s.GetLine(buf, 64), "one\n");
    EXPECT_STREQ(s.GetLine(buf, 64), "two\n");
    EXPECT_STREQ(s.GetLine(buf, 64), "last");
    EXPECT_EQ(s.GetLine(buf, 64), nullptr);
    EXPECT_NE(s.Eof(), 0);

    StreamFile b;
    ASSERT_NE(b.Open(f.c_str(), 1), nullptr);
    EXPECT_STREQ(b.GetLine(buf, 64), "one\r\n");
}

TEST(StreamFile, LongLineComesInPieces)
{
    TempDir dir;
    std::string line(300, 'x');
    std::string f = dir.Write("long.txt", line + "\n");
    StreamFile s;
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    char buf[255];
    ASSERT_NE(s.GetLine(buf, 255), nullptr);
    EXPECT_EQ(std::strlen(buf), 254u);
    ASSERT_NE(s.GetLine(buf, 255), nullptr);
    EXPECT_EQ(std::string(buf), std::string(46, 'x') + "\n");
}

TEST(StreamFile, EofOnlyAfterReadingPastTheEnd)
{
    TempDir dir;
    StreamFile s;
    ASSERT_NE(s.Open(dir.Write("e.txt", "").c_str(), 0), nullptr);
    EXPECT_EQ(s.Eof(), 0);
    char buf[8];
    EXPECT_EQ(s.GetLine(buf, 8), nullptr);
    EXPECT_NE(s.Eof(), 0);
    EXPECT_EQ(s.Seek(0, 0), 0);
    EXPECT_EQ(s.Eof(), 0);
    EXPECT_EQ(s.Close(1), 0);   // the second stream: nothing to close
    EXPECT_NE(s.input, nullptr);
    EXPECT_EQ(s.Open(dir.File("e.txt").c_str(), 0), nullptr);   // already open
}

TEST(StreamFile, ScanConversions)
{
    TempDir dir;
    std::string f = dir.Write("s.txt", "  \r\n\tCoor 1.5 -2 3e2 12abc x7 -\r\nlast");
    StreamFile s;
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    char tok[256];
    float v;
    int32_t n;
    EXPECT_EQ(s.Scan("%s", tok), 1);
    EXPECT_STREQ(tok, "Coor");
    EXPECT_EQ(s.Scan("%f", &v), 1);
    EXPECT_EQ(v, 1.5f);
    EXPECT_EQ(s.Scan("%d", &n), 1);
    EXPECT_EQ(n, -2);
    EXPECT_EQ(s.Scan("%f", &v), 1);
    EXPECT_EQ(v, 300.0f);
    EXPECT_EQ(s.Scan("%d", &n), 1);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(s.Scan("%d", &n), 0);      // "abc" is not a number and stays
    EXPECT_EQ(s.Scan("%s", tok), 1);
    EXPECT_STREQ(tok, "abc");
    EXPECT_EQ(s.Scan("%f", &v), 0);      // nor is "x7"
    EXPECT_EQ(s.Scan("%3s", tok), 1);
    EXPECT_STREQ(tok, "x7");
    EXPECT_EQ(s.Scan("%d", &n), 0);      // a lone sign stays too
    EXPECT_EQ(s.Scan("%s", tok), 1);
    EXPECT_STREQ(tok, "-");
    EXPECT_EQ(s.Scan("%2s", tok), 1);    // the width cuts a token
    EXPECT_STREQ(tok, "la");
    EXPECT_EQ(s.Scan("%s", tok), 1);
    EXPECT_STREQ(tok, "st");
    EXPECT_EQ(s.Scan("%s", tok), -1);
    EXPECT_EQ(s.Scan("%d", &n), -1);
}

TEST(StreamFile, TellAndSeekAreBytePositions)
{
    TempDir dir;
    std::string f = dir.Write("t.txt", "====\r\nHeaderBead\r\nVert 1\r\n");
    StreamFile s;
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    char tok[256], again[256];
    ASSERT_EQ(s.Scan("%s", tok), 1);
    int32_t at = s.Tell();
    EXPECT_EQ(at, 4);
    ASSERT_EQ(s.Scan("%s", tok), 1);
    EXPECT_STREQ(tok, "HeaderBead");
    int32_t after = s.Tell();
    EXPECT_EQ(after, 16);
    ASSERT_EQ(s.Scan("%s", tok), 1);
    ASSERT_EQ(s.Seek(after, 0), 0);
    ASSERT_EQ(s.Scan("%s", again), 1);
    EXPECT_STREQ(again, tok);
    ASSERT_EQ(s.Seek(at, 0), 0);
    char line[64];
    EXPECT_STREQ(s.GetLine(line, 64), "\n");
    EXPECT_STREQ(s.GetLine(line, 64), "HeaderBead\n");
}

// --- inputs that are not regular files ---------------------------------------

// A folder, a pipe with no writer and a device: none opens in either file
// class, and none blocks. A socket cannot be opened by name at all.
TEST(InputFiles, OnlyRegularFilesOpen)
{
    TempDir dir;
    std::string folder = dir.File("sub");
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::string regular = dir.Write("ok.txt", "ok");
    for (const std::string& name : {folder, fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenInputFile(name.c_str()), -1);
        StreamFile s;
        EXPECT_EQ(s.Open(name.c_str(), 0), nullptr);
        EXPECT_EQ(s.input, nullptr);
        HandleFile h;
        EXPECT_EQ(h.OpenRead(name.c_str()), 0);
        EXPECT_EQ(h.readHandle, -1);
    }
    // The name is looked up without regard to case before its kind is asked.
    StreamFile s;
    EXPECT_NE(s.Open(dir.File("OK.TXT").c_str(), 0), nullptr);
    HandleFile h;
    EXPECT_NE(h.OpenRead(regular.c_str()), 0);
    EXPECT_EQ(OpenInputFile(nullptr), -1);
}

// Memory that runs out for a stream (its read window, or the stream of a
// reused object) is an allocation failure, which the tool's main turns into
// its message and status 1, not a file that does not open: the address space
// is limited to what is in use and filled, then a regular file is opened.
TEST(InputFiles, NoMemoryForAStreamIsNoMissingFile)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << kNoAddressSpaceLimit;
    TempDir dir;
    dir.Write("a.txt", "abc");
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "reused object" : "new object");
        EXPECT_EXIT(
            {
                // A short name, so that looking it up takes no memory.
                if (::chdir(dir.path.c_str()) != 0)
                    ::_exit(2);
                StreamFile s;
                if (reused) {
                    if (s.Open("a.txt", 0) == nullptr)
                        ::_exit(5);
                    s.Close(0);
                }
                long pages = 0;
                if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                    if (std::fscanf(statm, "%ld", &pages) != 1)
                        pages = 0;
                    std::fclose(statm);
                }
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (1 << 20);
                if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
                    ::_exit(2);
                // Blocks of every size down to the smallest, so that no freed
                // block is left for the stream either; kept in a volatile, so
                // the compiler cannot drop the calls.
                for (size_t size = 4096; size >= 16; size -= 16) {
                    void* volatile block = std::malloc(size);
                    while (block != nullptr) {
                        static_cast<char*>(block)[0] = 1;
                        block = std::malloc(size);
                    }
                }
                try {
                    s.Open("a.txt", 0);
                } catch (const std::bad_alloc&) {
                    ::_exit(3);
                }
                ::_exit(4);
            },
            testing::ExitedWithCode(3), "");
    }
}

// The descriptor of an input file is never 0, which callers take for
// "nothing opened", even when 0 is the lowest free one.
TEST(InputFiles, NeverDescriptorZero)
{
    TempDir dir;
    std::string f = dir.Write("a.bin", "abcd");
    int saved = ::dup(0);
    ::close(0);
    int fd = OpenInputFile(f.c_str());
    EXPECT_GT(fd, 0);
    char c = 0;
    EXPECT_EQ(::read(fd, &c, 1), 1);
    EXPECT_EQ(c, 'a');
    ::close(fd);
    ::dup2(saved, 0);
    ::close(saved);
}

// StreamFile reads through a window of 64 KB: reads, Unget, CR LF pairs and
// positions across the window's edges give what a whole-file copy gives.
TEST(StreamFile, ReadsAcrossItsWindow)
{
    TempDir dir;
    const size_t window = 1 << 16;
    // A CR LF pair split by the edge, one just after it, a long token over
    // the next edge and a number at the end of the file.
    std::string text(window - 1, 'a');
    text += "\r\nb\r\n";
    text += std::string(window, 'c');
    text += " 12345";
    std::string f = dir.Write("w.txt", text);
    StreamFile s;
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    ASSERT_EQ(s.Seek(int32_t(window - 2), 0), 0);
    EXPECT_EQ(s.Get(), 'a');
    EXPECT_EQ(s.Get(), '\n');   // CR at window - 1, LF at window
    EXPECT_EQ(s.Tell(), int32_t(window + 1));
    s.Unget('\n');              // both bytes go back
    EXPECT_EQ(s.Tell(), int32_t(window - 1));
    EXPECT_EQ(s.Peek(), '\n');
    EXPECT_EQ(s.Get(), '\n');
    EXPECT_EQ(s.Get(), 'b');
    EXPECT_EQ(s.Get(), '\n');
    static char token[2 * (1 << 16)];
    ASSERT_EQ(s.Scan("%s", token), 1);
    EXPECT_EQ(std::strlen(token), window);
    int32_t n = 0;
    ASSERT_EQ(s.Scan("%d", &n), 1);
    EXPECT_EQ(n, 12345);
    EXPECT_EQ(s.Get(), EOF);
    EXPECT_NE(s.Eof(), 0);
    // Back to the start from the end, and a line that spans the first edge.
    ASSERT_EQ(s.Seek(-6, 2), 0);
    EXPECT_EQ(s.Tell(), int32_t(text.size() - 6));
    ASSERT_EQ(s.Seek(0, 0), 0);
    static char line[1 << 17];
    ASSERT_NE(s.GetLine(line, sizeof line), nullptr);
    EXPECT_EQ(std::string(line), std::string(window - 1, 'a') + "\n");
    // In binary mode the CR stays a byte of its own.
    StreamFile b;
    ASSERT_NE(b.Open(f.c_str(), 1), nullptr);
    ASSERT_EQ(b.Seek(int32_t(window - 1), 0), 0);
    EXPECT_EQ(b.Get(), '\r');
    EXPECT_EQ(b.Get(), '\n');
    b.Unget('\n');
    EXPECT_EQ(b.Get(), '\n');
    // A position past the end reads as the end, and Seek brings it back.
    ASSERT_EQ(b.Seek(10, 2), 0);
    EXPECT_EQ(b.Get(), EOF);
    ASSERT_EQ(b.Seek(0, 0), 0);
    EXPECT_EQ(b.Get(), 'a');
}

// A read that fails is not the end of the file: from the failure on every
// read gives the end (so a reader winds down), and ReadFailed says why. A
// failure inside the first window is a file that does not open.
TEST(StreamFile, ReadErrorIsNotTheEnd)
{
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 3 * (1 << 16); i++)
        text += std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    std::string f = dir.Write("words.txt", text);
    const int64_t size = int64_t(text.size());
    struct Case {
        int64_t from;    // first byte that cannot be read
        bool opens;
        bool whole;      // every token read, no failure
    } cases[] = {
        {0, false, false},
        {1000, false, false},          // inside the first window
        {(1 << 16) - 1, false, false},
        {100000, true, false},         // in the second window
        {size - 1, true, false},       // the last byte
        {size, true, true},            // nothing of the file is bad
    };
    int32_t all = 0;
    {
        StreamFile s;
        ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
        char token[32];
        while (s.Scan("%31s", token) == 1)
            all++;
        EXPECT_FALSE(s.ReadFailed());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        FailingRead failing(f, c.from);
        StreamFile s;
        if (!c.opens) {
            EXPECT_EQ(s.Open(f.c_str(), 0), nullptr);
            EXPECT_EQ(s.input, nullptr);
            EXPECT_TRUE(s.ReadFailed());
            continue;
        }
        ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
        int32_t n = 0;
        char token[32];
        while (s.Scan("%31s", token) == 1)
            n++;
        EXPECT_EQ(s.ReadFailed(), !c.whole);
        EXPECT_NE(s.Eof(), 0);
        if (c.whole) {
            EXPECT_EQ(n, all);
            continue;
        }
        EXPECT_LT(n, all);
        // Nothing brings the file back: a seek to the start still meets
        // the end, and the mark outlives the close.
        ASSERT_EQ(s.Seek(0, 0), 0);
        char line[64];
        EXPECT_EQ(s.GetLine(line, sizeof line), nullptr);
        EXPECT_EQ(s.Get(), EOF);
        EXPECT_EQ(s.Peek(), EOF);
        s.Close(0);
        EXPECT_TRUE(s.ReadFailed());
    }
    // Opened again on a sound disk, the file reads whole.
    StreamFile s;
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    s.Close(0);
    ASSERT_NE(s.Open(f.c_str(), 0), nullptr);
    EXPECT_FALSE(s.ReadFailed());
}

// An interrupted read is tried again, not taken for a failure.
// A reader that goes back and forth between distant parts of a file gets
// every byte right and reads each part once while a few parts are in use;
// with more parts than windows, the one used longest ago is read anew.
TEST(StreamFile, DistantPartsReadInTurnAreReadOnce)
{
    TempDir dir;
    std::string bytes(10 * (1 << 16), '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char('a' + (i * 7 + i / 65536) % 26);
    std::string f = dir.Write("parts.bin", bytes);
    static int reads;
    auto saved = StreamFileReadAt;
    StreamFileReadAt = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        reads++;
        return ::pread(fd, buffer, count, offset);
    };
    struct Case {
        std::vector<int32_t> parts;   // offsets visited in turn
        int maxReads;                 // reads for 100 rounds, the opening one included
    } cases[] = {
        {{0, 300000}, 2},
        {{10, 200000, 400000, 600000}, 4},
        {{0, 130000, 260000, 390000, 520000}, 500},   // one part more than the windows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts.size());
        reads = 0;
        StreamFile s;
        ASSERT_NE(s.Open(f.c_str(), 1), nullptr);
        bool right = true;
        for (int round = 0; round < 100; round++)
            for (int32_t at : c.parts) {
                s.Seek(at + round, 0);
                right = right && s.Get() == (unsigned char)bytes[size_t(at + round)];
            }
        EXPECT_TRUE(right);
        EXPECT_LE(reads, c.maxReads);
    }
    StreamFileReadAt = saved;
}

TEST(StreamFile, InterruptedReadIsRetried)
{
    TempDir dir;
    std::string f = dir.Write("a.txt", "alpha beta");
    static int interruptions;
    interruptions = 2;
    auto saved = StreamFileReadAt;
    StreamFileReadAt = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        if (interruptions > 0) {
            interruptions--;
            errno = EINTR;
            return -1;
        }
        return ::pread(fd, buffer, count, offset);
    };
    StreamFile s;
    char token[16];
    EXPECT_NE(s.Open(f.c_str(), 0), nullptr);
    StreamFileReadAt = saved;
    EXPECT_EQ(interruptions, 0);
    EXPECT_EQ(s.Scan("%15s", token), 1);
    EXPECT_EQ(s.Scan("%15s", token), 1);
    EXPECT_STREQ(token, "beta");
    EXPECT_FALSE(s.ReadFailed());
}

// A read that fails is not the end of the file: the value readers stop at
// the bytes before the failure, with ReadFailed set, whether the failure
// meets the read-ahead buffer or a large read straight to the caller; every
// later read gives nothing, and opening the file again clears the mark.
TEST(HandleFile, ReadErrorIsNotTheEnd)
{
    TempDir dir;
    std::string bytes(3 * (1 << 16) + 6, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char(i * 7 + 1);
    std::string f = dir.Write("words.bin", bytes);
    const int64_t size = int64_t(bytes.size());
    const int64_t froms[] = {0, 3, 1000, (1 << 16) - 1, 100000, size - 1, size};
    for (int64_t from : froms) {
        SCOPED_TRACE(from);
        FailingRead failing(f, from);
        HandleFile h;
        ASSERT_NE(h.OpenRead(f.c_str()), 0);
        int64_t words = 0;
        for (h.ReadInt(); !h.ShortRead(); h.ReadInt())
            words++;
        EXPECT_EQ(words, std::min(from, size) / 4);
        EXPECT_EQ(h.ReadFailed(), from < size);
        char c;
        if (from < size) {
            EXPECT_EQ(h.Read(&c, 1), -1);
        }

        // One read larger than the buffer gives the bytes before the failure.
        std::string big(size_t(size), '\0');
        ASSERT_EQ(h.SeekRead(0, 0), 0);
        int32_t got = h.Read(big.data(), int32_t(size));
        if (from == size) {
            EXPECT_EQ(got, size);
        } else {
            EXPECT_EQ(got, -1);   // the mark stays: nothing more is read
        }
        h.Close(0);
        HandleFile g;
        ASSERT_NE(g.OpenRead(f.c_str()), 0);
        got = g.Read(big.data(), int32_t(size));
        EXPECT_EQ(got, from == 0 ? -1 : int32_t(from));
        EXPECT_EQ(big.compare(0, size_t(std::max<int32_t>(got, 0)), bytes, 0, size_t(std::max<int32_t>(got, 0))), 0);
        EXPECT_EQ(g.ReadFailed(), from < size);
        g.Close(0);
        ASSERT_NE(g.OpenRead(f.c_str()), 0);
        EXPECT_FALSE(g.ReadFailed());
    }
}

// An interrupted read is tried again, not taken for a failure.
TEST(HandleFile, InterruptedReadIsRetried)
{
    TempDir dir;
    std::string f = dir.Write("a.bin", std::string("\x05\x00\x00\x00", 4));
    static int interruptions;
    interruptions = 2;
    auto saved = HandleFileRead;
    HandleFileRead = [](int fd, void* buffer, size_t count) -> ssize_t {
        if (interruptions > 0) {
            interruptions--;
            errno = EINTR;
            return -1;
        }
        return ::read(fd, buffer, count);
    };
    HandleFile h;
    ASSERT_NE(h.OpenRead(f.c_str()), 0);
    EXPECT_EQ(h.ReadInt(), 5);
    HandleFileRead = saved;
    EXPECT_EQ(interruptions, 0);
    EXPECT_FALSE(h.ShortRead());
    EXPECT_FALSE(h.ReadFailed());
}

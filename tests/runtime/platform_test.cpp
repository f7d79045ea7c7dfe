// The platform layer on its own: the registry file, the search path, the
// folder search and path splitting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/platform.h"
#include "support/temp_dir.h"

namespace {

// Exercises the POSIX side of the platform layer directly, without loading the library under test.
// The registry tests write .reg text into a temporary folder, point the environment variable at
// it, and compare both the answers and the text left in the file. The search tests build small
// folder trees and look in them for names whose case differs. The registry variable, PATH and the
// current folder belong to the whole process, so the fixtures clear or restore them in TearDown.
const char* kKey = "SOFTWARE\\Veltrane\\Glimmerfall\\ZEL";
// The file spells the key with its root, while FileRegOpenKey takes the path below the root, as in
// kKey.
const std::string kHeader = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]";

class ZelRegistryFile : public ::testing::Test {
protected:
    void SetUp() override { setenv(kRegistryFileVariable, file.c_str(), 1); }
    void TearDown() override
    {
        // Tests that open keys through a pointer of their own leave this one null and close theirs
        // themselves.
        if (key)
            FileRegCloseKey(key);
        unsetenv(kRegistryFileVariable);
    }
    // Meant for one call in a test: a second would replace key without closing the first. The text
    // is written before the key is opened because a missing file answers kRegNotFound.
    void Open(const std::string& text)
    {
        dir.Write("hklm.reg", text);
        ASSERT_EQ(FileRegOpenKey(kKey, &key), kRegOk);
    }
    std::string Text() const { return ReadBytes(file); }

    TempDir dir;
    // Declared after dir, since members are initialised in order and this one uses it.
    std::string file = dir.File("hklm.reg");
    RegKey* key = nullptr;
};

TEST_F(ZelRegistryFile, KeyOpensOnlyWhenFileAndKeyExist)
{
    RegKey* k = nullptr;
    EXPECT_EQ(FileRegOpenKey(kKey, &k), kRegNotFound) << "no file";
    EXPECT_EQ(k, nullptr);
    dir.Write("hklm.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane]\n");
    EXPECT_EQ(FileRegOpenKey(kKey, &k), kRegNotFound) << "only a parent key";
    dir.Write("hklm.reg", "REGEDIT4\n\n[hkey_local_machine\\software\\veltrane\\glimmerfall\\zel]\n");
    EXPECT_EQ(FileRegOpenKey(kKey, &k), kRegOk) << "key names compare without regard to case";
    FileRegCloseKey(k);
}

TEST_F(ZelRegistryFile, DefaultPathIsUsedWithoutTheVariable)
{
    unsetenv(kRegistryFileVariable);
    RegKey* k = nullptr;
    // The default path lies outside the temporary folder, so the answer can be foretold only where
    // no such file exists.
    if (std::filesystem::exists(kRegistryFileDefault))
        GTEST_SKIP() << kRegistryFileDefault << " exists on this machine";
    EXPECT_EQ(FileRegOpenKey(kKey, &k), kRegNotFound);
}

TEST_F(ZelRegistryFile, ValuesEnumerateInFileOrderWithTheirTypes)
{
    // The comment, the removal line for Gone and the value under the other key must not take up an
    // index, which leaves five values. Raw runs over two lines, joined by the backslash.
    Open("REGEDIT4\n\n" + kHeader +
         "\n\"Text\"=\"a \\\"quoted\\\" \\\\ path\"\n"
         "\"Number\"=dword:0000000c\n"
         "@=\"default\"\n"
         "\"Raw\"=hex:de,ad,\\\n  be,ef\n"
         "\"Multi\"=hex(7):41,00,00,00\n"
         "; a comment\n"
         "\"Gone\"=-\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"Foreign\"=\"x\"\n");
    struct Expect {
        const char* name;
        uint32_t type;
        std::string data;
    };
    // Lengths are given where the data holds NULs, because a string built from a plain literal
    // would stop at the first one. Text data counts its closing NUL, and the dword 0x0c is stored
    // low byte first.
    const Expect expected[] = {
        {"Text", kRegSz, std::string("a \"quoted\" \\ path\0", 18)},
        {"Number", kRegDword, std::string("\x0c\0\0\0", 4)},
        {"", kRegSz, std::string("default\0", 8)},
        {"Raw", kRegBinary, "\xde\xad\xbe\xef"},
        {"Multi", 7, std::string("A\0\0\0", 4)},
    };
    uint32_t index = 0;
    for (const Expect& e : expected) {
        char name[260];
        uint8_t data[260];
        // The sizes go in as room and come out as lengths, so they are set afresh for each value.
        // The name's length leaves out the NUL.
        uint32_t nameSize = sizeof name, dataSize = sizeof data, type = 0;
        ASSERT_EQ(FileRegEnumValue(key, index++, name, &nameSize, &type, data, &dataSize), kRegOk) << e.name;
        EXPECT_STREQ(name, e.name);
        EXPECT_EQ(nameSize, strlen(e.name));
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), e.data) << e.name;
    }
    char name[260];
    uint32_t nameSize = sizeof name, dataSize = 0;
    // The index is now 5, one past the last value; Foreign comes later in the file but belongs to
    // another key.
    EXPECT_EQ(FileRegEnumValue(key, index, name, &nameSize, nullptr, nullptr, &dataSize), kRegNoMoreItems);
}

// A walk by index goes on from the value found last; any index, in any
// order, and indices after a value was added or removed still name the
// value the key holds there.
TEST_F(ZelRegistryFile, IndicesInAnyOrderAndAfterChanges)
{
    Open("REGEDIT4\n\n" + kHeader + "\n\"A\"=\"1\"\n; a comment\n\"B\"=\"2\"\n\"C\"=\"3\"\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"X\"=\"x\"\n");
    // Asks for the name alone: with a null data pointer, a data size of 0 does not count as a
    // buffer too small.
    auto nameAt = [this](uint32_t index) {
        char name[260];
        uint32_t nameSize = sizeof name, dataSize = 0;
        int32_t r = FileRegEnumValue(key, index, name, &nameSize, nullptr, nullptr, &dataSize);
        return r == kRegOk ? std::string(name) : r == kRegNoMoreItems ? std::string("(end)") : std::string("(error)");
    };
    std::string walk;
    // Runs past the end, then goes back and jumps about, so a position remembered from the
    // previous call is often the wrong place to go on from.
    for (uint32_t index : {0u, 1u, 2u, 3u, 2u, 1u, 0u, 2u, 0u, 3u})
        walk += nameAt(index) + " ";
    EXPECT_EQ(walk, "A B C (end) C B A C A (end) ");
    EXPECT_EQ(nameAt(2), "C");
    const uint8_t text[] = "4";
    ASSERT_EQ(FileRegSetValue(key, "D", kRegSz, text, sizeof text), kRegOk);
    EXPECT_EQ(nameAt(3), "D");
    // The name matches A despite its case. The values behind it move down by one: B to 0, C to 1
    // and D to 2.
    ASSERT_EQ(FileRegDeleteValue(key, "a"), kRegOk);
    EXPECT_EQ(nameAt(2), "D");
    EXPECT_EQ(nameAt(3), "(end)");
    // A replaced value keeps its place, so the order stays B, C, D.
    ASSERT_EQ(FileRegSetValue(key, "B", kRegSz, text, sizeof text), kRegOk);
    EXPECT_EQ(nameAt(0), "B");
    EXPECT_EQ(nameAt(1), "C");
}

TEST_F(ZelRegistryFile, BuffersTooSmallForNameOrDataReportMoreData)
{
    Open("REGEDIT4\n\n" + kHeader + "\n\"Name\"=\"12345\"\n");
    char name[8];
    uint8_t data[8];
    uint32_t nameSize = 4, dataSize = sizeof data;   // "Name" needs 5 with its NUL
    EXPECT_EQ(FileRegEnumValue(key, 0, name, &nameSize, nullptr, data, &dataSize), kRegMoreData);
    // Both sizes are set again because the calls write to them.
    nameSize = sizeof name;
    dataSize = 5;                                    // "12345" needs 6
    EXPECT_EQ(FileRegEnumValue(key, 0, name, &nameSize, nullptr, data, &dataSize), kRegMoreData);
    // When the data does not fit, the size needed comes back: five digits and the NUL.
    EXPECT_EQ(dataSize, 6u);
    dataSize = 5;
    EXPECT_EQ(FileRegQueryValue(key, "name", nullptr, data, &dataSize), kRegMoreData);
    dataSize = 6;
    EXPECT_EQ(FileRegQueryValue(key, "NAME", nullptr, data, &dataSize), kRegOk);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "12345");
    EXPECT_EQ(FileRegQueryValue(key, "Other", nullptr, data, &dataSize), kRegNotFound);
}

TEST_F(ZelRegistryFile, SetReplacesInPlaceOrAppendsAfterTheKeysLastValue)
{
    // The other key also has a value named One, which must stay as it is, and the blank line
    // before that key must stay behind the appended values.
    std::string before = "REGEDIT4\n\n" + kHeader + "\n\"One\"=\"1\"\n\"Two\"=dword:00000002\n\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"One\"=\"other\"\n";
    Open(before);
    const uint8_t text[] = "new";
    // The value is found without regard to case, and the file keeps its own spelling, One. The
    // size 4 counts the NUL.
    EXPECT_EQ(FileRegSetValue(key, "one", kRegSz, text, 4), kRegOk);
    EXPECT_EQ(FileRegSetValue(key, "Three", kRegSz, text, 4), kRegOk);
    // Low byte first, so the file shows dword:12345678.
    const uint8_t number[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(FileRegSetValue(key, "Four", kRegDword, number, 4), kRegOk);
    // A line break cannot stand inside a quoted value, so this text is written as hex bytes with
    // its type, 1, in brackets.
    const uint8_t odd[] = {'a', '\n', 'b', 0};
    EXPECT_EQ(FileRegSetValue(key, "Five", kRegSz, odd, 4), kRegOk);
    EXPECT_EQ(Text(), "REGEDIT4\n\n" + kHeader +
                          "\n\"One\"=\"new\"\n\"Two\"=dword:00000002\n\"Three\"=\"new\"\n"
                          "\"Four\"=dword:12345678\n\"Five\"=hex(1):61,0a,62,00\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"One\"=\"other\"\n");
    // What was written reads back the same.
    RegKey* again = nullptr;
    // A second key reads the file anew, so the check does not rest on what the first key holds in
    // memory.
    ASSERT_EQ(FileRegOpenKey(kKey, &again), kRegOk);
    uint8_t data[16];
    uint32_t size = sizeof data, type = 0;
    EXPECT_EQ(FileRegQueryValue(again, "Five", &type, data, &size), kRegOk);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("a\nb\0", 4));
    FileRegCloseKey(again);
}

TEST_F(ZelRegistryFile, DeleteRemovesTheWholeValueAndOnlyIt)
{
    // Raw takes two lines; a delete that removed only the first would leave the 02 behind.
    Open("REGEDIT4\n\n" + kHeader + "\n\"Raw\"=hex:01,\\\n  02\n\"Keep\"=\"k\"\n");
    EXPECT_EQ(FileRegDeleteValue(key, "RAW"), kRegOk);
    EXPECT_EQ(FileRegDeleteValue(key, "Raw"), kRegNotFound);
    EXPECT_EQ(Text(), "REGEDIT4\n\n" + kHeader + "\n\"Keep\"=\"k\"\n");
}

TEST_F(ZelRegistryFile, WritesLeaveNoTemporaryFileAndKeepTheFileMode)
{
    Open("REGEDIT4\n\n" + kHeader + "\n");
    // Set after Open, which creates the file. Under the common umask of 022 a new file would not
    // get 0640 by itself, so the mode has to be carried over.
    chmod(file.c_str(), 0640);
    const uint8_t text[] = "x";
    EXPECT_EQ(FileRegSetValue(key, "A", kRegSz, text, 2), kRegOk);
    int files = 0;
    // The registry file is the only one the test made, so a second entry would be a leftover of
    // the write.
    for (auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ZelRegistryFile, MalformedLinesAreKeptButNotValues)
{
    // After their closing quotes, the first two lines lack an equals sign. The others have digits
    // that are not hex, nine digits where a dword holds eight, and a lone hex digit. None of them
    // takes an index, so Fine is value 0.
    std::string text = "REGEDIT4\n\n" + kHeader +
                       "\n\"Open=\"x\n\"NoValue\"\n\"BadDword\"=dword:xyz\n\"Long\"=dword:123456789\n"
                       "\"Hex\"=hex:1\n\"Fine\"=\"ok\"\n";
    Open(text);
    char name[260];
    uint32_t nameSize = sizeof name, dataSize = 0;
    ASSERT_EQ(FileRegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, &dataSize), kRegOk);
    EXPECT_STREQ(name, "Fine");
    const uint8_t v[] = "y";
    EXPECT_EQ(FileRegSetValue(key, "Fine", kRegSz, v, 2), kRegOk);
    std::string expected = text;
    // 11 is the length of the old text of Fine with its quotes; the rest of the file must come
    // back byte for byte.
    expected.replace(expected.find("\"Fine\"=\"ok\""), 11, "\"Fine\"=\"y\"");
    EXPECT_EQ(Text(), expected);
}

TEST(ZelWildcard, MatchesWithoutRegardToCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The pattern has to cover the whole name, so gen.zel.cfg fails at its extra ending. A star
    // also matches nothing, while a question mark needs one character. In "ab a" the b is not
    // last, so "*a*b" finds no match.
    const Case cases[] = {
        {"*.ZEL", "gen.zel", true},     {"*.ZEL", "GEN.ZEL", true},   {"*.ZEL", "gen.zel.cfg", false},
        {"*.ZEL", ".zel", true},        {"*.ZEL", "genzel", false},   {"g?n.*", "GEN.x", true},
        {"*a*b*", "xxaxxbxx", true},    {"*a*b", "ab a", false},      {"", "", true},
        {"*", "", true},                {"?", "", false},             {"**.zel", "a.zel", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ZelFolderSearch, ListsMatchesInNameOrder)
{
    TempDir dir;
    for (const char* n : {"zeld3d.zel", "GEN.ZEL", "b.Zel", "notes.txt", "gen.zel.cfg"})
        dir.Write(n, "");
    // A folder whose name fits is listed too, and told apart by the directory flag.
    std::filesystem::create_directory(dir.File("folder.zel"));
    FindData d;
    FindHandle* h = PosixFindFirstFile((dir.path + "/*.ZEL").c_str(), &d);
    ASSERT_NE(h, nullptr);
    std::vector<std::string> names;
    std::vector<uint32_t> folders;
    // The first call has already filled d, so the entry is taken before the next one is asked for.
    do {
        names.push_back(d.fileName);
        folders.push_back(d.directory);
    } while (PosixFindNextFile(h, &d));
    PosixFindClose(h);
    // Order goes by character code, which puts the capital G before the small b.
    EXPECT_EQ(names, (std::vector<std::string>{"GEN.ZEL", "b.Zel", "folder.zel", "zeld3d.zel"}));
    EXPECT_EQ(folders, (std::vector<uint32_t>{0, 0, 1, 0}));
    // No match and a missing folder both answer null, so there is no handle to close.
    EXPECT_EQ(PosixFindFirstFile((dir.path + "/*.QIM").c_str(), &d), nullptr);
    EXPECT_EQ(PosixFindFirstFile((dir.path + "/missing/*.ZEL").c_str(), &d), nullptr);
}

TEST(ZelSplitPath, GivesFolderBaseNameAndExtension)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The folder keeps its last slash and the extension its dot. Only the last dot of the file
    // name splits it, so a.b.zel gives a.b and .zel, and the dot in /x.y/ starts no extension.
    const Case cases[] = {
        {"/opt/zel/GEN.ZEL", "/opt/zel/", "GEN", ".ZEL"},
        {"gen.zel", "", "gen", ".zel"},
        {"a.b.zel", "", "a.b", ".zel"},
        {"/x.y/noext", "/x.y/", "noext", ""},
        {"/", "/", "", ""},
    };
    for (const Case& c : cases) {
        // The question mark shows that drive is written as an empty string, not left as it was.
        char drive[3] = "?", dir[256], fname[256], ext[256];
        PosixSplitPath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char fname[256];
    std::string longName = "/" + std::string(300, 'n') + ".zel";
    // Parts passed as null are skipped. Of the 300 letters, 255 fit beside the NUL.
    PosixSplitPath(longName.c_str(), nullptr, nullptr, fname, nullptr);
    EXPECT_EQ(strlen(fname), 255u) << "parts are cut to their buffers";
}

class ZelSearchPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* p = getenv("PATH");
        // Copied before setenv changes PATH, and checked because a string cannot be built from
        // null.
        oldPath = p ? p : "";
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        std::filesystem::create_directory(dir.File("first"));
        std::filesystem::create_directory(dir.File("second"));
        std::filesystem::create_directory(dir.File("cwd"));
        setenv("PATH", (dir.File("first") + ":" + dir.File("second")).c_str(), 1);
        ASSERT_EQ(chdir(dir.File("cwd").c_str()), 0);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        // Leaves the temporary folder before dir is destroyed, which happens after TearDown.
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    std::string Found(const char* name)
    {
        char buf[kMaxPath];
        uint32_t n = PosixSearchPath(name, sizeof buf, buf);
        // 0 means not found, and a number of at least the buffer's size means the path did not
        // fit; both become an empty string here.
        return n && n < sizeof buf ? std::string(buf, n) : std::string();
    }
    TempDir dir;
    std::string oldPath, oldCwd;
};

TEST_F(ZelSearchPath, CurrentFolderComesBeforePathAndPathInOrder)
{
    // Files are added in the places searched last to first, so each new one has to win over those
    // already there.
    dir.Write("second/gen.zel", "");
    EXPECT_EQ(Found("GEN.ZEL"), dir.File("second/gen.zel"));
    dir.Write("first/Gen.Zel", "");
    EXPECT_EQ(Found("GEN.ZEL"), dir.File("first/Gen.Zel"));
    dir.Write("cwd/GEN.zel", "");
    EXPECT_EQ(Found("gen.zel"), dir.File("cwd/GEN.zel"));
    EXPECT_EQ(Found("none.zel"), "");
}

TEST_F(ZelSearchPath, ExactSpellingWinsThenNameOrder)
{
    // Neither name is spelled as asked, so order decides: the capital G comes before the small g,
    // although Gen.zel was written second.
    dir.Write("first/gEN.zel", "");
    dir.Write("first/Gen.zel", "");
    EXPECT_EQ(Found("GEN.ZEL"), dir.File("first/Gen.zel"));
    dir.Write("first/GEN.ZEL", "");
    EXPECT_EQ(Found("GEN.ZEL"), dir.File("first/GEN.ZEL"));
}

TEST_F(ZelSearchPath, FoldersAreNotFilesAndSizesFollowSearchPath)
{
    // This folder comes earlier in PATH than the file, so it has to be passed over for the search
    // to go on.
    std::filesystem::create_directory(dir.File("first/gen.zel"));
    dir.Write("second/gen.zel", "");
    std::string expect = dir.File("second/gen.zel");
    EXPECT_EQ(Found("gen.zel"), expect);
    EXPECT_EQ(PosixSearchPath("gen.zel", 0, nullptr), expect.size() + 1) << "no buffer: the size needed";
    char small[4] = "abc";
    // A short buffer stays untouched, and the answer is the size with the NUL, one more than the
    // length given on success.
    EXPECT_EQ(PosixSearchPath("gen.zel", sizeof small, small), expect.size() + 1);
    EXPECT_STREQ(small, "abc");
}

TEST_F(ZelSearchPath, LoadLibraryUsesTheSameOrderAndGetsEntryPoints)
{
    // The copy is named in capitals and asked for in small letters, so the load succeeds only if
    // it searches as PosixSearchPath does.
    std::filesystem::copy_file(std::string(ZEL_TEST_MODULES) + "/gen.zel", dir.File("second/GEN.ZEL"));
    void* m = PosixLoadLibrary("gen.zel");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(PosixGetProcAddress(m, "DevGetDriverName"), nullptr);
    EXPECT_EQ(PosixGetProcAddress(m, "NoSuchEntry"), nullptr);
    PosixFreeLibrary(m);
    EXPECT_EQ(PosixLoadLibrary("missing.zel"), nullptr);
    // This name is found by the search but cannot be loaded, which answers null just as a missing
    // file does.
    dir.Write("first/junk.zel", "not a library");
    EXPECT_EQ(PosixLoadLibrary("junk.zel"), nullptr);
    EXPECT_EQ(PosixGetProcAddress(nullptr, "DevGetDriverName"), nullptr);
}

}  // namespace

namespace {

// A registry file that is a device, a pipe or a folder is one that cannot be
// read: not found, at once (a device would never end, a pipe would wait).
TEST_F(ZelRegistryFile, OnlyARegularFileIsRead)
{
    std::string folder = dir.File("folder.reg"), fifo = dir.File("fifo.reg");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string& name : {std::string("/dev/zero"), fifo, folder}) {
        // Replaces the path given by SetUp; TearDown removes the variable whatever it names.
        setenv(kRegistryFileVariable, name.c_str(), 1);
        RegKey* k = nullptr;
        EXPECT_EQ(FileRegOpenKey(kKey, &k), kRegNotFound) << name;
        EXPECT_EQ(k, nullptr);
    }
}

}  // namespace

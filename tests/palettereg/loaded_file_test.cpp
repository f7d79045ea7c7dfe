/*
 * Tests how LoadedFile loads, reads and seeks, and which sizes MakePixels accepts. Load opens the
 * file, ReadAll fetches its content, and GetByte, Read and Seek then move through it, with
 * remaining as the count of bytes still ahead. Reading at the end gives 0.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tools/palettereg/loaded_file.h"

namespace {

// Byte i holds i modulo 256, so a value read back tells its offset: byte 299 is 43.
std::string Numbers(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s.push_back(char(i & 255));
    return s;
}

}  // namespace

TEST(LoadedFile, LoadsTheWholeFileIntoOneBuffer)
{
    TempDir dir;
    LoadedFile f;
    ASSERT_EQ(f.Load(dir.Write("a.bin", Numbers(300)).c_str()), 1);
    EXPECT_NE(f.fd, 0);
    EXPECT_EQ(f.remaining, 300);
    EXPECT_EQ(f.ReadAll(), 300);
    EXPECT_EQ(f.GetByte(), 0);
    EXPECT_EQ(f.GetByte(), 1);
    // GetByte took two bytes and the first Read takes three, so 300 - 5 = 295 are left for the
    // second. ReadAll itself uses up nothing.
    uint8_t buf[400];
    EXPECT_EQ(f.Read(buf, 3), 3);
    EXPECT_EQ(buf[2], 4);
    // More than is left: what is left, and nothing after it.
    EXPECT_EQ(f.Read(buf, 400), 295);
    EXPECT_EQ(f.remaining, 0);
    EXPECT_EQ(buf[294], 299 & 255);
    EXPECT_EQ(f.Read(buf, 1), 0);
    f.Close();
    EXPECT_EQ(f.fd, 0);
    EXPECT_EQ(f.buffer, nullptr);
}

TEST(LoadedFile, OpeningFailsCleanlyAndFindsNamesInAnyCase)
{
    TempDir dir;
    LoadedFile f;
    EXPECT_EQ(f.Load(dir.File("missing.gif").c_str()), 0);
    EXPECT_EQ(f.fd, 0);
    dir.Write("WALL.GIF", "GIF");
    EXPECT_EQ(f.Load(dir.File("wall.gif").c_str()), 1);
    EXPECT_EQ(f.remaining, 3);
}

TEST(LoadedFile, AnEmptyFileLoadsAndReadsNothing)
{
    TempDir dir;
    LoadedFile f;
    ASSERT_EQ(f.Load(dir.Write("empty", "").c_str()), 1);
    EXPECT_EQ(f.remaining, 0);
    EXPECT_EQ(f.ReadAll(), 0);
    uint8_t b;
    EXPECT_EQ(f.Read(&b, 1), 0);
    // A stored zero byte also reads as 0, so only remaining tells the end apart.
    EXPECT_EQ(f.GetByte(), 0);
}

TEST(LoadedFile, SeekResultsAndWhatIsLeft)
{
    // Seek returns 0 when it lands on a byte, 1 at the end or past it, and -1 before the start, as
    // with 500 - 769 = -269.
    struct Case {
        const char* name;
        int size, offset, origin;
        int result, remaining;
    } cases[] = {
        {"769 before the end of 1000 bytes", 1000, -769, 2, 0, 769},
        {"769 before the end of 500 bytes", 500, -769, 2, -1, 0},
        {"to the start", 1000, 0, 0, 0, 1000},
        {"to the last byte", 1000, 999, 0, 0, 1},
        {"to the end", 1000, 0, 2, 1, 0},
        {"past the end", 1000, 5000, 0, 1, 0},
        {"before the start", 1000, -1, 0, -1, 0},
        {"forward from the current byte (10)", 1000, 90, 1, 0, 900},
        {"unknown origin leaves the position", 1000, 5, 7, 0, 990},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedFile f;
        ASSERT_EQ(f.Load(dir.Write("s.bin", Numbers(c.size)).c_str()), 1);
        f.ReadAll();
        // Gives the relative cases a known base: 10 + 90 = 100 leaves 900, and an unknown origin
        // keeps 1000 - 10 = 990.
        f.Seek(10, 0);
        EXPECT_EQ(f.Seek(c.offset, c.origin), c.result);
        EXPECT_EQ(f.remaining, c.remaining);
        // Outside the data every read gives nothing and stays in the buffer.
        if (c.result != 0) {
            EXPECT_EQ(f.GetByte(), 0);
            EXPECT_EQ(f.remaining, 0);
        }
    }
}

TEST(ImageData, PixelBlocksAreRefusedBeyondTheLimit)
{
    // The sizes are 64-bit because their products pass 32 bits: 65535 x 65535 x 3 is about 12.9 *
    // 10^9. A picture of no pixels still gets a block, so null does not stand for an empty one.
    struct Case {
        int64_t w, h, bpp;
        bool made;
    } cases[] = {
        {0, 0, 1, true},
        {4096, 4096, 3, true},
        {-1, 5, 1, false},
        {65535, 65535, 3, false},
        {3000000, 2000000, 3, false},
        {int64_t(1) << 31, int64_t(1) << 31, 1, false},
    };
    for (const Case& c : cases) {
        uint8_t* p = MakePixels(c.w, c.h, c.bpp);
        EXPECT_EQ(p != nullptr, c.made) << c.w << " x " << c.h << " x " << c.bpp;
        std::free(p);
    }
}

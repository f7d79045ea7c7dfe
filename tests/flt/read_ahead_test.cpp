// HandleFile reads ahead so that the record readers cost few system calls.
// Every position, end-of-file test and result must stay those of one
// unbuffered read per value: this checks them against a model of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/handle_file.h"
#include "support/temp_dir.h"

TEST(HandleFileReadAhead, BehavesLikeUnbufferedReads)
{
    TempDir dir;
    // A fixed seed makes a run repeatable, so the step number in a failure message leads back to
    // the same operation.
    std::mt19937 rng(12345);
    std::string bytes(200000, '\0');
    for (char& c : bytes)
        c = char(rng());
    std::string f = dir.Write("data.bin", bytes);
    const int64_t size = int64_t(bytes.size());

    HandleFile h;
    ASSERT_NE(h.OpenRead(f.c_str()), 0);
    int64_t pos = 0;   // where an unbuffered reader would stand
    std::vector<char> buf(140000);
    for (int step = 0; step < 20000; step++) {
        // Values 4 to 6 all seek. Without frequent seeks the reads would soon reach the end and
        // stay there.
        int op = int(rng() % 7);
        if (op == 0) {
            // About one read in nine may be large, up to 139999 bytes; the others stay below 300.
            int32_t n = int32_t(rng() % 9 == 0 ? rng() % 140000 : rng() % 300);
            int32_t got = h.Read(buf.data(), n);
            // After a seek past the end, size - pos is negative, so the count is clamped to 0.
            int64_t want = std::max<int64_t>(0, std::min<int64_t>(n, size - pos));
            ASSERT_EQ(got, want) << "step " << step;
            // substr throws for a start beyond the string, hence the limit on pos.
            ASSERT_EQ(std::string(buf.data(), size_t(got)), bytes.substr(size_t(std::min(pos, size)), size_t(got)));
            pos += got;
        } else if (op == 1) {
            int32_t v = h.ReadInt();
            if (pos + 4 <= size) {
                int32_t want;
                std::memcpy(&want, bytes.data() + pos, 4);
                ASSERT_EQ(v, want) << "step " << step;
            } else {
                ASSERT_EQ(v, 0);
            }
            // A read cut short uses up what is left: from 199998 the position goes to 200000. A
            // position already past the end stays put.
            pos = std::min(pos + 4, std::max(pos, size));
        } else if (op == 2) {
            int16_t v = h.ReadShort();
            if (pos + 2 <= size) {
                int16_t want;
                std::memcpy(&want, bytes.data() + pos, 2);
                ASSERT_EQ(v, want) << "step " << step;
            }
            pos = std::min(pos + 2, std::max(pos, size));
        } else if (op == 3) {
            ASSERT_EQ(h.Eof(0), pos >= size ? 1 : 0) << "step " << step;
        } else {
            int32_t origin = int32_t(rng() % 3);
            int32_t offset = int32_t(rng() % 2000) - 1000;
            // Reaches up to 99 bytes past the end, which is a valid place to seek to.
            if (origin == 0)
                offset = int32_t(rng() % (size + 100));
            int64_t target = origin == 0 ? offset : origin == 1 ? pos + offset : size + offset;
            int32_t got = h.SeekRead(offset, origin);
            // A target before the start returns -1 and leaves the position where it was.
            ASSERT_EQ(got, target < 0 ? -1 : target) << "step " << step << " origin " << origin;
            if (target >= 0)
                pos = target;
        }
    }
}

TEST(HandleFileReadAhead, SeesWritesToTheSameFile)
{
    TempDir dir;
    std::string f = dir.Write("same.bin", std::string(100, 'a'));
    HandleFile h;
    ASSERT_NE(h.OpenRead(f.c_str()), 0);
    char c[2] = {};
    ASSERT_EQ(h.Read(c, 1), 1);   // the rest of the file is read ahead now
    ASSERT_NE(h.OpenWrite(f.c_str(), 1), 0);   // truncates it
    h.Write("bcd", 3);
    // The read position is still 1, so the new second byte must come back, not an 'a' read ahead
    // earlier.
    EXPECT_EQ(h.Read(c, 1), 1);
    EXPECT_EQ(c[0], 'c');
    // Two bytes are asked for, but only the 'd' is left in the shortened file.
    EXPECT_EQ(h.Read(c, 2), 1);
    EXPECT_EQ(h.Eof(0), 1);
}

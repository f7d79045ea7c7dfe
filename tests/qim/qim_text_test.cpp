// The shared QIM grammar: keyword compares, list ends, number reads that
// leave text in place, ParseNumber, and what stops a read.
#include <gtest/gtest.h>

#include <string>

#include "common/stream_file.h"
#include "qim/qim_text.h"
#include "support/temp_dir.h"

namespace {

// Keywords can be switched on.
static_assert(KeyWord("Box") == 0x00786F42u);
// The first letter is the lowest byte: V is 0x56, e 0x65, r 0x72, t 0x74. A three-letter keyword
// such as Box fills the fourth byte with its terminating zero.
static_assert(KeyWord("Vert") == 0x74726556u);

// QimTextError outlives a single stream, and once it is set later reads end at once. Clearing it
// before and after each test keeps a stop provoked in one test from reaching the next.
class QimTextTest : public testing::Test {
protected:
    void SetUp() override { ClearQimTextError(); }
    void TearDown() override { ClearQimTextError(); }
    // A failed ASSERT leaves only this helper, so the calling test would run on with a stream that
    // is not open.
    void Open(const std::string& text)
    {
        ASSERT_NE(stream.Open(dir.Write("t.qim", text).c_str(), 0), nullptr);
    }
    // Declared before the stream so that it is destroyed after it: the stream goes while the
    // scratch folder still exists.
    TempDir dir;
    StreamFile stream;
};

// Four-letter keywords match as prefixes, so Vertices passes for Vert. With three letters the
// terminating zero is compared too, so Boxes is not Box. Tokens shorter than the keyword fail,
// down to the empty one.
TEST(QimKeywords, FourByteCompareTable)
{
    struct Case {
        const char* token;
        const char* keyword;
        bool match;
    } cases[] = {
        {"Vert", "Vert", true},       {"Vertices", "Vert", true}, {"VertexNum", "Vert", true},
        {"Colors", "Colo", true},     {"Col", "Colo", false},     {"vert", "Vert", false},
        {"Polygon", "Poly", true},    {"Box", "Box", true},       {"Boxes", "Box", false},
        {"BSP", "BSP", true},         {"BSPx", "BSP", false},     {"Bo", "Box", false},
        {"B", "Bead", false},         {"Be", "Bead", false},      {"Bead", "Bead", true},
        {"ZZZZ", "ZZZZ", true},       {"Chil", "Chil", true},     {"", "Grou", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsKeyword(c.token, c.keyword), c.match) << c.token << " / " << c.keyword;
}

// A list end is decided by its first four characters and is case-sensitive. IsWholeToken compares
// the full length, which is what separates VertexNum from VertexNumber; the four-byte compare can
// not.
TEST(QimKeywords, ListEndsAndWholeTokens)
{
    EXPECT_TRUE(IsListEnd("ZZZZ"));
    EXPECT_TRUE(IsListEnd("ZZZZZ"));
    EXPECT_TRUE(IsListEnd("ZZZZ_end"));
    EXPECT_FALSE(IsListEnd("ZZZ"));
    EXPECT_FALSE(IsListEnd("zzzz"));
    EXPECT_TRUE(IsWholeToken("VertexNum", "VertexNum"));
    EXPECT_FALSE(IsWholeToken("VertexNumber", "VertexNum"));
    EXPECT_FALSE(IsWholeToken("headerbead", "HeaderBead"));
}

// Decimal text is clamped to the int32_t range, while hex keeps the low 32 bits: 0x100000000 gives
// 0 and 0xFFFFFFFF gives -1. In 0x1G the G takes up a digit place worth zero, so the result is 1 *
// 16 + 0 = 16.
TEST(QimParseNumber, Table)
{
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x1f", 31},         {"0X1F", 31},        {"0x1G", 16},          {"0x", 0},
        {"0x100000000", 0},   {"0xFFFFFFFF", -1},  {"0x7fffffff", INT32_MAX}, {"12abc", 12},
        {"-5", -5},           {"abc", 0},          {"", 0},               {"  42", 42},
        {"+7", 7},            {"007", 7},          {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN}, {"x10", 0},   {"0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

TEST_F(QimTextTest, NumbersLeaveTextThatIsNoNumberInPlace)
{
    Open("Coor 1.5 abc 2 12abc -3e2 ZZZZ");
    char token[QimTokenSize];
    float f = 7.0f;
    int32_t i = 9;
    ASSERT_EQ(ReadToken(stream, token), 1);
    EXPECT_STREQ(token, "Coor");
    EXPECT_EQ(ReadFloat(stream, f), 1);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(ReadFloat(stream, f), 0);   // "abc": value and text stay
    EXPECT_EQ(f, 1.5f);
    // Tried on the same "abc" as the float read before it; the token read that follows shows that
    // neither attempt consumed a character.
    EXPECT_EQ(ReadInt(stream, i), 0);
    EXPECT_EQ(i, 9);
    ASSERT_EQ(ReadToken(stream, token), 1);
    EXPECT_STREQ(token, "abc");
    EXPECT_EQ(ReadInt(stream, i), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(ReadInt(stream, i), 1);     // "12abc": 12, then "abc" is the next token
    EXPECT_EQ(i, 12);
    ASSERT_EQ(ReadToken(stream, token), 1);
    EXPECT_STREQ(token, "abc");
    EXPECT_EQ(ReadFloat(stream, f), 1);
    EXPECT_EQ(f, -300.0f);
    EXPECT_EQ(ReadListToken(stream, token), 0);   // the list end, not a stop
    EXPECT_EQ(QimTextError, 0);
}

TEST_F(QimTextTest, ListTokensUpperCasedForTheTextureSection)
{
    Open("name wall.gif zzzz");
    char token[QimTokenSize];
    ASSERT_EQ(ReadListToken(stream, token, 1), 1);
    EXPECT_STREQ(token, "NAME");
    ASSERT_EQ(ReadListToken(stream, token, 1), 1);
    EXPECT_STREQ(token, "WALL.GIF");
    // Upper-casing comes before the list-end test, so the lower-case zzzz ends this list, although
    // IsListEnd alone refuses it.
    EXPECT_EQ(ReadListToken(stream, token, 1), 0);
    EXPECT_EQ(QimTextError, 0);
}

TEST_F(QimTextTest, TokenOf255CharactersFitsAndALongerOneStopsTheRead)
{
    std::string fits(255, 'a');
    std::string tooLong(256, 'b');
    // The second token has 257 characters, 256 times b and a c. If only the part that fits were
    // consumed, the rest would turn up as a token of its own.
    Open(fits + " " + tooLong + "c next Colo 1 ZZZZ");
    char token[QimTokenSize];
    ASSERT_EQ(ReadToken(stream, token), 1);
    EXPECT_EQ(std::string(token), fits);

    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadListToken(stream, token), 0);
    EXPECT_STREQ(token, "");
    // Reading has stopped: every later read reports the end at once.
    int32_t value = 5;
    EXPECT_EQ(ReadToken(stream, token), 0);
    // -1 means that reading has ended, unlike the 0 for text that is no number; in both cases the
    // variable keeps its value.
    EXPECT_EQ(ReadInt(stream, value), -1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Token longer than 255 characters! Reading stops.\n");
    EXPECT_EQ(QimTextError, QimTokenTooLong);

    // The long token was consumed whole: the stream stands after it.
    bool cut;
    // ScanToken still reads while the error is set, so it can show where the stream stands. It
    // takes "next", which is why the list read after the clearing gives "Colo".
    ASSERT_EQ(ScanToken(stream, token, &cut), 1);
    EXPECT_STREQ(token, "next");
    EXPECT_FALSE(cut);

    ClearQimTextError();
    EXPECT_EQ(ReadListToken(stream, token), 1);
    EXPECT_STREQ(token, "Colo");
}

TEST_F(QimTextTest, FileEndingInsideAListStopsWithOneMessage)
{
    Open("Colo 1 2");
    char token[QimTokenSize];
    int32_t value = 0;
    int tokens = 0;
    testing::internal::CaptureStdout();
    // A typical list loop: it must end although no ZZZZ comes.
    while (ReadListToken(stream, token) == 1) {
        tokens++;
        // Asks for more numbers than the file has: 1 and 2 are read, the last two calls find the
        // end and leave value at 2. The next ReadListToken then ends the loop.
        for (int k = 0; k < 4; k++)
            ReadInt(stream, value);
    }
    EXPECT_EQ(ReadToken(stream, token), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unexpected end of file inside a list!\n");
    EXPECT_EQ(tokens, 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(QimTextError, QimEndInList);
}

TEST_F(QimTextTest, ScanTokenReportsNothing)
{
    Open("  \n\t one");
    char token[QimTokenSize];
    // Starts as true so that the check below proves ScanToken writes the flag even when nothing
    // was cut.
    bool cut = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ScanToken(stream, token, &cut), 1);
    EXPECT_STREQ(token, "one");
    EXPECT_FALSE(cut);
    // The end of the file is a plain 0 here, with no message and no error set, whereas
    // ReadListToken treats it as a stop.
    EXPECT_EQ(ScanToken(stream, token, &cut), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(QimTextError, 0);
}

} // namespace

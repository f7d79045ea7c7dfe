// The section finder: the results of its search, and the indexed search of a
// QimStream giving exactly those results from every start position.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/stream_file.h"
#include "qim/find_section.h"
#include "section_text.h"
#include "support/temp_dir.h"

namespace {

const char* const SmallQim =
    "==== the header\n"
    "HeaderBead Vert VERTS Bead TOP ZZZZ\n"
    "====\n"
    "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ\n"
    "====\n"
    "TOP Bead TRI Chil 0 ZZZZ\n"
    "====\n"
    "TRI Name TRI x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ\n";

struct Found {
    int32_t result;
    int32_t positionAfter;
};

// One search on a stream of either kind, from a given position.
Found Search(StreamFile& stream, int32_t from, const char* name)
{
    stream.Seek(from, 0);
    int32_t result = FindSection(stream, name);
    return {result, stream.Tell()};
}

class FindSectionTest : public testing::TestWithParam<bool> {
protected:
    // Opens the text as a QimStream (indexed) or as a plain StreamFile (scan).
    StreamFile& Open(const std::string& text)
    {
        std::string name = dir.Write("s" + std::to_string(files++) + ".qim", text);
        StreamFile& s = GetParam() ? static_cast<StreamFile&>(indexed) : plain;
        if (GetParam())
            indexed.Close(0);
        else
            plain.Close(0);
        EXPECT_NE(GetParam() ? indexed.Open(name.c_str(), 0) : plain.Open(name.c_str(), 0), nullptr);
        return s;
    }
    TempDir dir;
    int files = 0;
    QimStream indexed;
    StreamFile plain;
};

TEST_P(FindSectionTest, FoundAfterAndBeforeTheCurrentPositionWithThePositionKept)
{
    StreamFile& s = Open(SmallQim);
    std::string text = SmallQim;
    int32_t afterTop = int32_t(text.find("TOP Bead") + 3);
    int32_t afterTri = int32_t(text.find("TRI Name") + 3);
    int32_t afterVerts = int32_t(text.find("VERTS VertexNum") + 5);

    int32_t from = int32_t(text.find("VertexNum 1"));
    EXPECT_EQ(Search(s, from, "TRI").result, afterTri);        // ahead: no wrap
    EXPECT_EQ(Search(s, from, "TRI").positionAfter, from);
    EXPECT_EQ(Search(s, afterTri, "TOP").result, afterTop);    // behind: after the wrap
    EXPECT_EQ(Search(s, afterTri, "TOP").positionAfter, afterTri);
    EXPECT_EQ(Search(s, from, "VERTS").result, afterVerts);    // its own section, behind
    EXPECT_EQ(Search(s, 0, "HeaderBead").result, int32_t(text.find("HeaderBead") + 10));
}

TEST_P(FindSectionTest, NamesAreWholeCaseSensitiveTokensAfterTheMarkerLine)
{
    std::string text = "==== HeaderBead\nheaderbead x\n=== \nHeaderBead y\n====\nHeaderBeads\n";
    StreamFile& s = Open(text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Search(s, 0, "HeaderBead").result, -1);
    EXPECT_EQ(Search(s, 0, "headerbead").result, int32_t(text.find("headerbead") + 10));
    EXPECT_EQ(Search(s, 0, "HeaderBeads").result, int32_t(text.find("HeaderBeads") + 11));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unexpected end of file! Can not find 'HeaderBead'!\n");
}

TEST_P(FindSectionTest, DuplicateNamesGiveTheFirstAtOrAfterThePositionElseTheFirstOfTheFile)
{
    std::string text = "====\nA 1\n====\nB 2\n====\nA 3\n====\nC 4\n";
    StreamFile& s = Open(text);
    int32_t first = int32_t(text.find("A 1") + 1);
    int32_t second = int32_t(text.find("A 3") + 1);
    EXPECT_EQ(Search(s, 0, "A").result, first);
    EXPECT_EQ(Search(s, first, "A").result, second);
    EXPECT_EQ(Search(s, second, "A").result, first);            // none after it: wrap
    EXPECT_EQ(Search(s, int32_t(text.find("C 4")), "A").result, first);
}

TEST_P(FindSectionTest, MissingSectionPrintsItsMessageAndKeepsThePosition)
{
    for (const char* text : {"", "no marker lines at all\nFOO\n", "====\nFOO\n"}) {
        StreamFile& s = Open(text);
        testing::internal::CaptureStdout();
        Found f = Search(s, 0, "BAR");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unexpected end of file! Can not find 'BAR'!\n") << text;
        EXPECT_EQ(f.result, -1);
        EXPECT_EQ(f.positionAfter, 0);
        EXPECT_EQ(s.Eof(), 0);
    }
}

TEST_P(FindSectionTest, LinesAreTestedInPiecesOf254Characters)
{
    // A marker line of 254 + characters: its name candidate is the first
    // token after the first piece, within the same line.
    std::string longMarker = "====" + std::string(250, 'x') + " INLINE NEXT\nAFTER\n";
    // Marker text at character 254 of a line starts a piece read from the
    // line's start, but not one read from elsewhere in the line.
    std::string inner = std::string(254, 'a') + "====\nINNER\n";
    StreamFile& s = Open(longMarker + inner);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Search(s, 0, "INLINE").result, int32_t(longMarker.find(" NEXT")));
    EXPECT_EQ(Search(s, 0, "AFTER").result, -1);
    int32_t innerStart = int32_t(longMarker.size());
    int32_t innerFound = innerStart + int32_t(inner.find("INNER") + 5);
    EXPECT_EQ(Search(s, 0, "INNER").result, innerFound);
    EXPECT_EQ(Search(s, innerStart, "INNER").result, innerFound);
    // From 10 characters into that line the pieces start elsewhere; the wrap
    // then reads the line from its start.
    EXPECT_EQ(Search(s, innerStart + 10, "INNER").result, innerFound);
    testing::internal::GetCapturedStdout();
}

TEST_P(FindSectionTest, CandidateTokenMaySkipLinesAndAMarkerAtTheEndIsNotTested)
{
    // The candidate after the first marker is the token "====" of the next
    // line, so NAME is no section; the last marker ends the file unread.
    std::string text = "====\n\n====\nNAME\nx\n====";
    StreamFile& s = Open(text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Search(s, 0, "====").result, 10);
    EXPECT_EQ(Search(s, 0, "NAME").result, -1);
    testing::internal::GetCapturedStdout();
    StreamFile& t = Open("====\nLAST");   // the name may end the file
    EXPECT_EQ(Search(t, 0, "LAST").result, 9);
}

TEST_P(FindSectionTest, OverlongCandidateMatchesNoName)
{
    std::string name(255, 'n');
    StreamFile& s = Open("====\n" + name + "n\n====\n" + name + "\n");
    EXPECT_EQ(Search(s, 0, name.c_str()).result, int32_t(5 + 257 + 5 + 255));
}

TEST_P(FindSectionTest, CrLfLines)
{
    std::string text = "====\r\nA\r\n====\r\nB 1\r\n";
    StreamFile& s = Open(text);
    EXPECT_EQ(Search(s, 0, "B").result, int32_t(text.find("B 1") + 1));
    EXPECT_EQ(Search(s, 12, "A").result, 7);
}

INSTANTIATE_TEST_SUITE_P(ScanAndIndex, FindSectionTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Indexed" : "Scan"; });

// --- the index against the scan --------------------------------------------------

// Every start position and every name: the indexed search must give the
// scan's result and leave the same position.
void ExpectSameAsScan(const std::string& text, const std::vector<std::string>& names,
                      const std::vector<int32_t>& positions)
{
    TempDir dir;
    std::string file = dir.Write("e.qim", text);
    QimStream indexed;
    StreamFile plain;
    ASSERT_NE(indexed.Open(file.c_str(), 0), nullptr);
    ASSERT_NE(plain.Open(file.c_str(), 0), nullptr);
    testing::internal::CaptureStdout();
    int mismatches = 0;
    for (int32_t from : positions) {
        for (const std::string& name : names) {
            Found a = Search(plain, from, name.c_str());
            Found b = Search(indexed, from, name.c_str());
            if (a.result != b.result || a.positionAfter != b.positionAfter) {
                if (mismatches++ < 10)
                    ADD_FAILURE() << "from " << from << " name '" << name << "': scan " << a.result << ", index "
                                  << b.result;
            }
        }
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mismatches, 0);
}

std::vector<int32_t> EveryPosition(const std::string& text)
{
    std::vector<int32_t> all;
    for (int32_t i = 0; i <= int32_t(text.size()); i++)
        all.push_back(i);
    return all;
}

TEST(FindSectionIndex, SameAsTheScanOnTheEdgeCasesFromEveryPosition)
{
    std::vector<std::string> texts = {
        SmallQim,
        "==== HeaderBead\nheaderbead x\n=== \nHeaderBead y\n====\nHeaderBeads\n",
        "====\nA 1\n====\nB 2\n====\nA 3\n====\nC 4\n",
        "====" + std::string(250, 'x') + " INLINE NEXT\nAFTER\n" + std::string(254, 'a') + "====\nINNER\n",
        "====\n\n====\nNAME\nx\n====",
        "====\r\nA\r\n====\r\nB 1\r\n\r\n====\r\n\r\n\r\nA\r\n",
        std::string(600, '=') + "\nA\n" + std::string(300, 'y') + "====" + std::string(250, 'z') + "====\nB\n",
        "====\n" + std::string(260, ' ') + "A B\n====\n====A\nB\n====\n\n\n\nC",
        std::string("====\nAB\0CD A\n====\nAB\n", 21),
        // Long lines that a search from inside them reads in pieces of its
        // own: marker runs of four and more, one just before a CR LF, and a
        // last line without a line end that some of its pieces reach.
        "====\nTOP\n" + std::string(300, 'b') + "====== A " + std::string(220, 'c') + "==== B" +
            std::string(200, 'd') + "====\r\n====\nA\nx\n====\nB\n" + std::string(300, 'e') + "==== A " +
            std::string(260, 'f'),
        std::string(270, 'g') + "=====\r\n" + std::string(250, 'h') + "=====A B\r\n====\r\nC\r\n",
        "", "====", "====\n", "\n====\nA",
    };
    for (int len : {253, 254, 255, 256, 508, 509}) {
        std::string line = std::string(size_t(len - 4), 'q') + "====";
        texts.push_back(line + "\nA\n" + line + " B\n====\n" + line + "\nA\n");
    }
    std::vector<std::string> names = {"A", "B", "C", "AB", "NAME", "====", "INNER", "INLINE", "AFTER",
                                      "HeaderBead", "headerbead", "HeaderBeads", "TRI", "TOP", "VERTS",
                                      "MISSING", ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        ExpectSameAsScan(text, names, EveryPosition(text));
    }
}

TEST(FindSectionIndex, SameAsTheScanOnAGeneratedFileWithManySectionsAndRepeatedNames)
{
    SectionText generated = GenerateSectionText(150, 7, true);
    std::vector<std::string> names(generated.names.begin(), generated.names.begin() + 40);
    names.push_back("SECT99999");
    std::vector<int32_t> positions = generated.readPositions;
    std::mt19937 random(11);
    for (int i = 0; i < 100; i++)
        positions.push_back(int32_t(random() % (generated.text.size() + 1)));
    ExpectSameAsScan(generated.text, names, positions);
}

TEST(FindSectionIndex, ReopeningTheStreamDropsTheIndex)
{
    TempDir dir;
    std::string a = dir.Write("a.qim", "====\nONE\n====\nTWO\n");
    std::string b = dir.Write("b.qim", "====\nTWO\n====\nONE\n");
    QimStream s;
    ASSERT_NE(s.Open(a.c_str(), 0), nullptr);
    EXPECT_EQ(FindSection(s, "TWO"), 17);
    s.Close(0);
    ASSERT_NE(s.Open(b.c_str(), 0), nullptr);
    EXPECT_EQ(FindSection(s, "TWO"), 8);
    // Reopened through the StreamFile interface: noticed by the file's length.
    StreamFile& base = s;
    base.Close(0);
    std::string c = dir.Write("c.qim", "====\nX\n====\nTWO\n");
    ASSERT_NE(base.Open(c.c_str(), 0), nullptr);
    EXPECT_EQ(FindSection(s, "TWO"), 15);
}

TEST(FindSectionIndex, ClosedStreamIsNotFound)
{
    QimStream closed;
    StreamFile plain;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindSection(closed, "A"), -1);
    EXPECT_EQ(FindSection(plain, "A"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unexpected end of file! Can not find 'A'!\nUnexpected end of file! Can not find 'A'!\n");
}

} // namespace

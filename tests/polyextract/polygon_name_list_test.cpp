#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/failing_read.h"
#include "support/temp_dir.h"
#include "tools/polyextract/polygon_name_list.h"

namespace {

std::vector<std::string> Names(const PolygonNameList& list)
{
    std::vector<std::string> out;
    for (const PolygonName* p = list.head; p != nullptr; p = p->next) {
        EXPECT_EQ(p->length, int32_t(std::string(p->name).size()));
        out.push_back(p->name);
    }
    return out;
}

TEST(PolygonNameList, MatchesNamesThatBeginWithAListedName)
{
    TempDir dir;
    PolygonNameList list;
    list.Load(dir.Write("names.txt", "TANK\nBODY_\n").c_str());
    struct Case {
        const char* name;
        int32_t matches;
    } cases[] = {
        {"TANK01", 1}, {"TANK", 1}, {"BODY_2", 1}, {"BODY_", 1},
        {"TAN", 0},    // shorter than the listed name
        {"TAN_K", 0}, {"tank01", 0}, {"", 0}, {"XTANK", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.Matches(c.name), c.matches) << c.name;
}

// The plain rule: some listed name is the first characters of name.
int32_t BeginsWithAListedName(const PolygonNameList& list, const std::string& name)
{
    for (const PolygonName* p = list.head; p != nullptr; p = p->next)
        if (name.compare(0, size_t(p->length), p->name) == 0 && name.size() >= size_t(p->length))
            return 1;
    return 0;
}

// Every name of up to four characters over a small alphabet (a byte above
// 0x7F among them) against lists with repeated names, names that begin other
// names and names that only share a start; then the list grows behind the
// matcher's back.
TEST(PolygonNameList, SortedMatchAnswersAsTheListDoes)
{
    TempDir dir;
    const std::string alphabet = "AB\xE9";
    std::vector<std::string> queries = {""};
    for (size_t from = 0; from < queries.size() && queries[from].size() < 4; from++)
        for (char c : alphabet)
            queries.push_back(queries[from] + c);
    const char* lists[] = {
        "A", "B A B A", "AB ABA ABAB", "ABA AB\xE9 A\xE9", "\xE9 \xE9\xE9" "A BB", "BAB BA\xE9" "A BBB AAB AAB",
    };
    for (const char* text : lists) {
        PolygonNameList list;
        list.Load(dir.Write("names.txt", text).c_str());
        for (const std::string& q : queries)
            EXPECT_EQ(list.Matches(q.c_str()), BeginsWithAListedName(list, q)) << text << " / " << q;
    }
    PolygonNameList list;
    list.Load(dir.Write("names.txt", "BB").c_str());
    EXPECT_EQ(list.Matches("AB"), 0);
    PolygonName* added = new PolygonName{"A", 1, nullptr};
    list.tail->next = added;
    list.tail = added;
    EXPECT_EQ(list.Matches("AB"), 1);
}

TEST(PolygonNameList, ReadsEveryTokenInFileOrder)
{
    TempDir dir;
    struct Case {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"A B\tC\n\n\nD\r\n  E  F\n", {"A", "B", "C", "D", "E", "F"}},
        {"first\nlast", {"first", "last"}},   // no line end after the last name
        {"", {}},
        {"\n \t\r\n", {}},
        {std::string(79, 'x'), {std::string(79, 'x')}},
    };
    for (const Case& c : cases) {
        PolygonNameList list;
        list.Load(dir.Write("names.txt", c.text).c_str());
        EXPECT_EQ(Names(list), c.names) << c.text;
        if (c.names.empty()) {
            EXPECT_EQ(list.Matches("anything"), 0);
        }
    }
}

TEST(PolygonNameList, EmptyPathOpensNothing)
{
    PolygonNameList list;
    list.Load("");
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.Matches("A"), 0);
}

TEST(PolygonNameList, ReloadAndClearLeaveNoOldNames)
{
    TempDir dir;
    PolygonNameList list;
    list.Load(dir.Write("a.txt", "A1 A2").c_str());
    list.Load(dir.Write("b.txt", "B1").c_str());
    EXPECT_EQ(Names(list), std::vector<std::string>{"B1"});
    list.Clear();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

// The tool's messages go to standard output; the death tests look at stderr.
void LoadWithOutputOnStderr(const std::string& path)
{
    dup2(2, 1);
    PolygonNameList list;
    list.Load(path.c_str());
}

TEST(PolygonNameListDeathTest, UnusableFilesEndTheTool)
{
    TempDir dir;
    EXPECT_EXIT(LoadWithOutputOnStderr(dir.File("missing.txt")), testing::ExitedWithCode(1),
                "Can not open input file .*missing.txt");
    std::string longName(80, 'n');
    EXPECT_EXIT(LoadWithOutputOnStderr(dir.Write("long.txt", "OK " + longName + "\n")), testing::ExitedWithCode(1),
                "Polygon name n{79}\\.\\.\\. in .*long.txt is longer than 79 characters");
    // A name file whose disk fails past its first 64 KB is one that could
    // not be read, not a shorter list of names.
    std::string names;
    while (names.size() < 200000)
        names += "NAME" + std::to_string(names.size()) + "\n";
    std::string failing = dir.Write("names.txt", names);
    EXPECT_EXIT(
        {
            FailingRead bad(failing, 150000);
            LoadWithOutputOnStderr(failing);
        },
        testing::ExitedWithCode(1), "Can not open input file .*names.txt");
}

}  // namespace

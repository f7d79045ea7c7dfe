#include <gtest/gtest.h>

#include <string>

#include "common/tool_support.h"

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

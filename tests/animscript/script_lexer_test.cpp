// The lexer on its own: text in, token codes (with the values of numbers
// and names) out, read up to the end of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animscript/script_compiler.h"
#include "support/temp_dir.h"

namespace {

const char* const kNames[] = {"A", "B", "C", "D", "SPEED", "A1", "G", "E3", "INTX", "LONG2"};

// Tokens as "code" or "code:value" for numbers and names, up to the end of
// the text, which the lexer reports as "Bad file!". Names are read in
// declaration mode, so each new one takes the next index.
std::string Tokens(const std::string& text, std::string* output = nullptr)
{
    TempDir dir;
    std::string file = dir.Write("lex.ans", text);
    ScriptCompiler c;
    std::memset(ScriptSymbolTable, 0, sizeof ScriptSymbolTable);
    for (const char* name : kNames)
        std::strcpy(ScriptSymbolTable[c.symbolCount++].name, name);
    EXPECT_NE(c.scriptFile.Open(file.c_str(), 0), nullptr);
    std::string tokens;
    testing::internal::CaptureStdout();
    for (int guard = 0; guard < 1000; guard++) {
        int32_t t = c.NextToken();
        if (c.errorFlag)
            break;
        if (!tokens.empty())
            tokens += ' ';
        tokens += std::to_string(t);
        if (t == 5 || t == 6 || t == 10003)
            tokens += ':' + std::to_string(c.tokenValue);
    }
    std::string printed = testing::internal::GetCapturedStdout();
    if (output)
        *output = printed;
    return tokens;
}

int32_t Bits(float f)
{
    int32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

struct LexCase {
    std::string text;  // may hold NUL bytes
    std::string tokens;
};

TEST(ScriptLexer, TokenTable)
{
    const LexCase cases[] = {
        // operators: the longest one wins
        {"!= ! = !", "13 10013 36 10013"},
        {">>>= >>> >>= >> >= > > >", "35 24 34 23 11 10 10 10"},
        {"<<= << <= <", "33 22 9 8"},
        {"== = ++ += + -- -= -", "12 36 46 25 14 47 26 15"},
        {"* *= / /= % %= & &= | |= ^ ^= ~", "16 27 17 28 18 29 19 30 20 31 21 32 49"},
        {"+++", "46 14"},
        {">>>>", "24 10"},
        {"( ) , ; [ ] { }", "40 41 44 59 91 93 123 125"},
        // keywords, in any case
        {"ANSVAR ANSINIT ANSCODE INT LONG FLOAT TIME EXIT DISABLESCRIPT IF ELSE",
         "10000 10001 10002 0 0 1 7 10006 50 10004 10005"},
        {"SWITCHARRAY DOFROTATE DOFTRANSLATE RESETVERTEX GETX GETY GETZ",
         "2 3 4 51 52 53 54"},
        {"SETX SETY SETZ ROTL ROTR GETCODE", "55 56 57 44 45 37"},
        {"if Else exiT getcode", "10004 10005 10006 37"},
        // names: one variable whatever the case; underscore and point separate
        {"speed SPEED SpEeD", "10003:4 10003:4 10003:4"},
        {"a_b a.b a1", "10003:0 10003:1 10003:0 10003:1 10003:5"},
        {"INTx LONG2", "10003:8 10003:9"},
        // every other character is passed over
        {"\"'#$:?@\\`\x7f\x80\xff\t\r\n\x01 7", "5:7"},
        // numbers
        {"0 42 2147483647 2147483648 4294967295 4294967296",
         "5:0 5:42 5:2147483647 5:-2147483648 5:-1 5:0"},
        {"0x1F 0X1f 7x1F 0x 0xABCDEF12 0x123456789", "5:31 5:31 5:31 5:0 5:-1412567278 5:591751049"},
        {"0x1G", "5:1 10003:6"},
        // a NUL byte is a control character: it ends an operator like a blank
        {std::string("!\0= >\0>\0> +\0b", 13), "10013 36 10 10 10 14 10003:1"},
        {"1.5 5. .5", "6:" + std::to_string(Bits(1.5f)) + " 6:" + std::to_string(Bits(5.0f)) + " 5:5"},
        {"1.5e3", "6:" + std::to_string(Bits(1.5f)) + " 10003:7"},
        {"0.1", "6:" + std::to_string(Bits(0.1f))},
        // comments run to the end of their line
        {"a // b c\nd", "10003:0 10003:3"},
        {"a/b//c\n/=", "10003:0 17 10003:1 28"},
    };
    for (const LexCase& k : cases)
        EXPECT_EQ(Tokens(k.text), k.tokens) << "text: " << k.text;
}

TEST(ScriptLexer, EndOfFileIsABadFile)
{
    for (const char* text : {"", "a", "a // comment without line end", "//"}) {
        std::string output;
        Tokens(text, &output);
        EXPECT_EQ(output, "Bad file!\n") << "text: " << text;
    }
}

TEST(ScriptLexer, OnlyNumbersAndNamesSetTheValue)
{
    EXPECT_EQ(Tokens("12 ] ; ) IF 7"), "5:12 93 59 41 10004 5:7");
    TempDir dir;
    std::string file = dir.Write("lex.ans", "12 ] ROTL");
    ScriptCompiler c;
    ASSERT_NE(c.scriptFile.Open(file.c_str(), 0), nullptr);
    c.NextToken();
    c.NextToken();
    c.NextToken();
    EXPECT_EQ(c.tokenValue, 12);
}

TEST(ScriptLexer, LongestWordAndNumberFitTheirBuffers)
{
    std::string output;
    Tokens(std::string(79, 'q'), &output);
    EXPECT_EQ(output, "Unknown variable!\n");  // read whole as a word
    uint32_t wrapped = 0;  // 79 nines, modulo 2^32
    for (int i = 0; i < 79; i++)
        wrapped = wrapped * 10u + 9u;
    EXPECT_EQ(Tokens(std::string(79, '9')), "5:" + std::to_string(int32_t(wrapped)));

    Tokens(std::string(80, 'q'), &output);
    EXPECT_EQ(output, "Word too long!\n");
    Tokens(std::string(80, '9'), &output);
    EXPECT_EQ(output, "Number too long!\n");
    Tokens(std::string(70, '1') + "." + std::string(20, '1'), &output);
    EXPECT_EQ(output, "Number too long!\n");
    // hexadecimal digits are not kept as text
    EXPECT_EQ(Tokens("0x" + std::string(200, 'f')), "5:-1");
}

}  // namespace

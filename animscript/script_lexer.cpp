// The AnimScript lexer: reads the script one character at a time with one
// character of look-ahead, which goes back into the stream when it does not
// belong to the token.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animscript/script_compiler.h"
#include "animscript/script_tokens.h"

using namespace animscript;

namespace {

struct Keyword {
    const char* word;
    int32_t token;
};

// Compared in this order.
const Keyword kKeywords[] = {
    {"ANSVAR", TokAnsVar},
    {"ANSINIT", TokAnsInit},
    {"ANSCODE", TokAnsCode},
    {"INT", TokLong},
    {"LONG", TokLong},
    {"FLOAT", TokFloat},
    {"TIME", TokTime},
    {"EXIT", TokExit},
    {"DISABLESCRIPT", TokDisableScript},
    {"IF", TokIf},
    {"ELSE", TokElse},
    {"SWITCHARRAY", TokSwitchArray},
    {"DOFROTATE", TokDofRotate},
    {"DOFTRANSLATE", TokDofTranslate},
    {"RESETVERTEX", TokResetVertex},
    {"GETX", TokGetX},
    {"GETY", TokGetY},
    {"GETZ", TokGetZ},
    {"SETX", TokSetX},
    {"SETY", TokSetY},
    {"SETZ", TokSetZ},
    {"ROTL", TokRotl},
    {"ROTR", TokRotr},
    {"GETCODE", TokGetCode},
};

// Character classes of the C locale, whatever locale the process runs in;
// bytes from 128 up are neither.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexDigit(int c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The operators; every prefix of an operator is one too, so the longest
// match is found by extending one character at a time.
struct Operator {
    const char* text;
    int32_t token;
};

const Operator kOperators[] = {
    {"!", TokNot}, {"!=", TokNotEqual}, {"%", TokModulo}, {"%=", TokModuloAssign},
    {"&", TokAnd}, {"&=", TokAndAssign}, {"*", TokTimes}, {"*=", TokTimesAssign},
    {"+", TokPlus}, {"++", TokIncrement}, {"+=", TokPlusAssign},
    {"-", TokMinus}, {"--", TokDecrement}, {"-=", TokMinusAssign},
    {"/", TokDivide}, {"/=", TokDivideAssign},
    {"<", TokLess}, {"<=", 9}, {"<<", TokShiftLeft}, {"<<=", TokShiftLeftAssign},
    {"=", TokAssign}, {"==", 12},
    {">", 10}, {">=", 11}, {">>", TokShiftRight}, {">>=", TokShiftRightAssign},
    {">>>", TokShiftRightUnsigned}, {">>>=", TokShiftRightUnsignedAssign},
    {"^", TokXor}, {"^=", TokXorAssign}, {"|", TokOr}, {"|=", TokOrAssign},
};

const Operator* FindOperator(const char* text)
{
    for (const Operator& op : kOperators)
        if (std::strcmp(op.text, text) == 0)
            return &op;
    return nullptr;
}

}  // namespace

int32_t ScriptCompiler::NextToken()
{
    for (;;) {
        if (errorFlag)
            return 0;
        int c = scriptFile.Get();
        if (c == EOF) {
            Fail("Bad file!");
            return 0;
        }
        if (IsDigit(c)) {
            scriptFile.Unget(c);
            return ReadNumber();
        }
        if (IsLetter(c)) {
            scriptFile.Unget(c);
            return ReadWord();
        }
        switch (c) {
        case '(': case ')': case ',': case ';': case '[': case ']': case '{': case '}':
            return c == ',' ? TokRotl : c;
        case '~':
            return TokComplement;
        default:
            break;
        }
        if (c == '/' && scriptFile.Peek() == '/') {
            // A comment runs to the end of its line; the end of the file
            // inside it ends the script too early.
            int next;
            do
                next = scriptFile.Get();
            while (next != '\n' && next != EOF);
            if (next == EOF) {
                Fail("Bad file!");
                return 0;
            }
            continue;
        }
        char text[5] = {char(c), 0, 0, 0, 0};
        if (const Operator* op = FindOperator(text)) {
            for (size_t length = 1; length < 4; length++) {
                int next = scriptFile.Get();
                text[length] = char(next);
                // A NUL byte would end the text early and match the shorter
                // operator again; like EOF it belongs to no operator.
                const Operator* longer =
                    next == EOF || next == '\0' ? nullptr : FindOperator(text);
                if (longer == nullptr) {
                    scriptFile.Unget(next);
                    break;
                }
                op = longer;
            }
            return op->token;
        }
        // White space, control characters and every other character
        // (underscore, point, quotes, bytes from 127 up) separate tokens.
    }
}

int32_t ScriptCompiler::ReadNumber()
{
    char text[kScriptNameSize];
    int32_t length = 0;
    uint32_t value = 0;  // decimal value, wrapping modulo 2^32
    int c = scriptFile.Get();
    auto take = [&](int ch) {
        if (length == kScriptNameSize - 1) {
            Fail("Number too long!");
            return false;
        }
        text[length++] = char(ch);
        return true;
    };
    while (IsDigit(c)) {
        if (!take(c))
            return 0;
        value = value * 10u + uint32_t(c - '0');
        c = scriptFile.Get();
    }
    if (c == 'x' || c == 'X') {
        // The digits before the "x" do not count; the hexadecimal digits are
        // not kept as text, so only their value limits them: higher digits
        // shift out of the 32 bits.
        value = 0;
        int d;
        while ((d = HexDigit(c = scriptFile.Get())) >= 0)
            value = (value << 4) | uint32_t(d);
        scriptFile.Unget(c);
        tokenValue = int32_t(value);
        return TokInteger;
    }
    if (c == '.') {
        if (!take(c))
            return 0;
        while (IsDigit(c = scriptFile.Get()))
            if (!take(c))
                return 0;
        scriptFile.Unget(c);
        text[length] = '\0';
        float f = std::strtof(text, nullptr);
        std::memcpy(&tokenValue, &f, sizeof f);
        return TokReal;
    }
    scriptFile.Unget(c);
    tokenValue = int32_t(value);
    return TokInteger;
}

int32_t ScriptCompiler::ReadWord()
{
    char word[kScriptNameSize];
    int32_t length = 0;
    int c;
    while (IsLetter(c = scriptFile.Get()) || IsDigit(c)) {
        if (length == kScriptNameSize - 1) {
            Fail("Word too long!");
            return 0;
        }
        word[length++] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    scriptFile.Unget(c);
    word[length] = '\0';

    for (const Keyword& k : kKeywords)
        if (std::strcmp(word, k.word) == 0)
            return k.token;

    for (int32_t i = 0; i < symbolCount; i++) {
        if (std::strcmp(ScriptSymbolTable[i].name, word) == 0) {
            tokenValue = i;
            if (declarationMode)
                Fail("Duplicate variable!");
            return TokName;
        }
    }
    if (!declarationMode) {
        Fail("Unknown variable!");
        return TokName;
    }
    if (symbolCount >= kScriptSymbolLimit) {
        Fail("Too many variables!");
        return TokName;
    }
    std::memcpy(ScriptSymbolTable[symbolCount].name, word, size_t(length) + 1);
    tokenValue = symbolCount++;
    return TokName;
}

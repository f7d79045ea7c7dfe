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
    int32_t length;
    int32_t token;
};

// Every word is tested against these, so the length and the first letter
// are compared before the text: most words then cost no string compare.
// The words are distinct, so the order does not change which one matches.
const Keyword kKeywords[] = {
    {"ANSVAR", 6, TokAnsVar},
    {"ANSINIT", 7, TokAnsInit},
    {"ANSCODE", 7, TokAnsCode},
    {"INT", 3, TokLong},
    {"LONG", 4, TokLong},
    {"FLOAT", 5, TokFloat},
    {"TIME", 4, TokTime},
    {"EXIT", 4, TokExit},
    {"DISABLESCRIPT", 13, TokDisableScript},
    {"IF", 2, TokIf},
    {"ELSE", 4, TokElse},
    {"SWITCHARRAY", 11, TokSwitchArray},
    {"DOFROTATE", 9, TokDofRotate},
    {"DOFTRANSLATE", 12, TokDofTranslate},
    {"RESETVERTEX", 11, TokResetVertex},
    {"GETX", 4, TokGetX},
    {"GETY", 4, TokGetY},
    {"GETZ", 4, TokGetZ},
    {"SETX", 4, TokSetX},
    {"SETY", 4, TokSetY},
    {"SETZ", 4, TokSetZ},
    {"ROTL", 4, TokRotl},
    {"ROTR", 4, TokRotr},
    {"GETCODE", 7, TokGetCode},
};

const Keyword* FindKeyword(const char* word, int32_t length)
{
    for (const Keyword& k : kKeywords)
        if (k.length == length && k.word[0] == word[0] && std::memcmp(word, k.word, size_t(length)) == 0)
            return &k;
    return nullptr;
}

// FNV-1a over a name; the symbol index is keyed by it.
uint32_t NameHash(const char* name)
{
    uint32_t h = 2166136261u;
    for (; *name; name++)
        h = (h ^ uint8_t(*name)) * 16777619u;
    return h;
}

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

// The first characters of the operators: every other character (white
// space above all) is turned away without a search.
bool IsOperatorStart(int c)
{
    switch (c) {
    case '!': case '%': case '&': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '^': case '|':
        return true;
    default:
        return false;
    }
}

const Operator* FindOperator(const char* text)
{
    if (!IsOperatorStart((unsigned char)text[0]))
        return nullptr;
    for (const Operator& op : kOperators)
        if (op.text[0] == text[0] && std::strcmp(op.text, text) == 0)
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

    if (const Keyword* k = FindKeyword(word, length))
        return k->token;

    int32_t found = FindSymbol(word);
    if (found >= 0) {
        tokenValue = found;
        if (declarationMode)
            Fail("Duplicate variable!");
        return TokName;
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

// The table entry that a search in table order finds first: entries are
// indexed in table order with linear probing, so of equal names the lower
// index sits earlier on the shared probe path. Entries added since the last
// lookup (by ReadWord, or by a caller filling the table) are indexed first;
// a table that shrank is indexed anew.
int32_t ScriptCompiler::FindSymbol(const char* word)
{
    constexpr uint32_t mask = kSymbolIndexSize - 1;
    if (indexedCount > symbolCount || indexedCount == 0) {
        for (int16_t& slot : symbolIndex)
            slot = -1;
        indexedCount = 0;
    }
    for (; indexedCount < symbolCount; indexedCount++) {
        const char* name = ScriptSymbolTable[indexedCount].name;
        if (name[0] == '\0')
            continue;  // the further elements of an array: never found
        uint32_t h = NameHash(name) & mask;
        while (symbolIndex[h] >= 0)
            h = (h + 1) & mask;
        symbolIndex[h] = int16_t(indexedCount);
    }
    for (uint32_t h = NameHash(word) & mask; symbolIndex[h] >= 0; h = (h + 1) & mask)
        if (std::strcmp(ScriptSymbolTable[symbolIndex[h]].name, word) == 0)
            return symbolIndex[h];
    return -1;
}

// The compile: script text in, code (opcode/operand, an operand of 0 left
// out) or one message out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_test_support.h"

namespace {

// a 0, b 1, c 2, v[4] 3-6, i 7, x 8, y 9 (LONG); f 10, w[2] 11-12 (FLOAT)
const char* const kVars = "LONG a, b, c, v[4], i, x, y; FLOAT f, w[2];";

// Script texts go through CompileText, and the tests compare either the emitted code, as text, or
// the one message printed on failure. Code is in postfix order: operands come first, then the
// operator. Opcode 0 names a LONG variable and 1 a FLOAT one, with the index from kVars as
// operand, so b is 0/1 and f is 1/10; 5 carries an integer constant and 6 the bits of a float.
// Inserting a variable into kVars shifts the expected operands of those after it.
struct CodeCase {
    const char* statements;  // the ANSCODE section
    const char* code;        // its code, without the end markers
};

// ANSINIT stays empty, so the first 58 is its end marker and initLength is 1; the last 58 closes
// ANSCODE. The message is compared before the code, so a script that fails shows its reason first.
void ExpectCode(const CodeCase* cases, size_t count)
{
    for (size_t k = 0; k < count; k++) {
        ScriptCompiler compiler;
        Compiled c = CompileText(compiler, Script(kVars, "", cases[k].statements));
        EXPECT_EQ(c.output, "") << cases[k].statements;
        EXPECT_EQ(c.result, 1) << cases[k].statements;
        EXPECT_EQ(c.code, std::string("58 ") + cases[k].code + " 58") << cases[k].statements;
        EXPECT_EQ(compiler.initLength, 1);
    }
}

TEST(ScriptParser, SmallestScript)
{
    ScriptCompiler compiler;
    Compiled c = CompileText(compiler, "ANSVAR{}ANSINIT{}ANSCODE{}");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.output, "");
    // A section without statements still emits its end marker, so even this script has two
    // entries.
    EXPECT_EQ(c.code, "58 58");
    EXPECT_EQ(compiler.emitCount, 2);
    EXPECT_EQ(compiler.initLength, 1);
    EXPECT_EQ(compiler.variableCount, 0);
}

// The script language does not rank operators as C does, so the expected order must be read from
// these cases and not from C habits.
TEST(ScriptParser, PrecedenceAndGrouping)
{
    // Multiplication, bit operators, shifts and compound assignments share one level, taken left
    // to right, above + and -. So a+b&c does the & (19) first, and a+=b+c does a+=b (25) before it
    // adds c. Plain = ranks below + and groups to the right, which is why a=b=c ends in 36 36. The
    // ! applies to the whole expression after it: !a+b adds first (14), then negates (39). Unary -
    // and ~ bind to their operand alone.
    const CodeCase cases[] = {
        {"a+b*c;", "0 0/1 0/2 16 14"},
        {"a*b+c;", "0 0/1 16 0/2 14"},
        {"a+b&c;", "0 0/1 0/2 19 14"},
        {"a&b+c;", "0 0/1 19 0/2 14"},
        {"a-b-c;", "0 0/1 15 0/2 15"},
        {"a=b=c;", "0 0/1 0/2 36 36"},
        {"a+b=c;", "0 0/1 14 0/2 36"},
        {"a=b+c;", "0 0/1 0/2 14 36"},
        {"!a+b;", "0 0/1 14 39"},
        {"(a+b)*c;", "0 0/1 14 0/2 16"},
        {"a%b/c;", "0 0/1 18 0/2 17"},
        {"a<<b|c>>>x^y>>a;", "0 0/1 22 0/2 20 0/8 24 0/9 21 0 23"},
        {"-5;", "5/5 48"},
        {"-a*b;", "0 48 0/1 16"},
        {"~a&b;", "0 49 0/1 19"},
        {"- -a;", "0 48 48"},
        {"a+=b+c;", "0 0/1 25 0/2 14"},
        {"a*=b+c;", "0 0/1 27 0/2 14"},
        {"a-=b;", "0 0/1 26"},
        {"a/=b%=c;", "0 0/1 28 0/2 29"},
        {"a&=b|=c^=x<<=y>>=a>>>=b;", "0 0/1 30 0/2 31 0/8 32 0/9 33 0 34 0/1 35"},
        {"f=1.5;", "1/10 6/1069547520 36"},
        {"a=TIME;", "0 7 36"},
        {"a=b_;", "0 0/1 36"},           // the underscore separates like a blank
        {"A = B + C;", "0 0/1 0/2 14 36"},  // names in any case
        {"a=1; // note\nb=2;", "0 5/1 36 0/1 5/2 36"},
    };
    ExpectCode(cases, std::size(cases));
}

// A literal index is added to the array's base while compiling: v starts at 3, so v[2] becomes
// 0/5. Any other index is emitted as code, followed by 42/base for a LONG array or 43/base for a
// FLOAT one.
TEST(ScriptParser, ArraysAndIncrements)
{
    // Even v[-1] takes the run-time form, because the minus sign is an operator and not part of
    // the literal. Prefix and postfix ++ emit the same code, the operand and then 46, so b++ + 1
    // has its 46 ahead of the addition.
    const CodeCase cases[] = {
        {"v[2];", "0/5"},
        {"v[1.9];", "0/4"},  // a float index is cut toward zero
        {"v[0x3];", "0/6"},
        {"v[i];", "0/7 42/3"},
        {"v[7];", "1/10"},   // not checked against the size: index 10 is the FLOAT f
        {"v[20];", "0/23"},  // no declaration reached index 23: LONG
        {"v[-1];", "5/1 48 42/3"},
        {"v[v[1]];", "0/4 42/3"},
        {"v[(i+1)];", "0/7 5/1 14 42/3"},
        {"w[1];", "1/12"},
        {"w[i];", "0/7 43/11"},
        {"a++;", "0 46"},
        {"++a;", "0 46"},
        {"a--;", "0 47"},
        {"--v[2];", "0/5 47"},
        {"v[2]++;", "0/5 46"},
        {"++;", "46"},
        {"--5;", "5/5 47"},
        {"++SWITCHARRAY[1];", "2/1 46"},
        {"a=b++ + 1;", "0 0/1 46 5/1 14 36"},
    };
    ExpectCode(cases, std::size(cases));
}

// Arguments are emitted before the opcode of the function. A comma between two arguments adds no
// code, although it is the same token as ROTL.
TEST(ScriptParser, BuiltIns)
{
    // For the built-in arrays a literal index is the operand of the array's own opcode, as in 2/3;
    // any other index is emitted first and 41 then names the array, as in 41/2 for SWITCHARRAY.
    // RESETVERTEX without an argument supplies -1. GETX needs inner parentheses around a sum,
    // since GETX(a+1) is a syntax error.
    const CodeCase cases[] = {
        {"SWITCHARRAY[3];", "2/3"},
        {"DOFROTATE[1.5];", "3/1"},
        {"DOFTRANSLATE[i];", "0/7 41/4"},
        {"SWITCHARRAY[-1];", "5/1 48 41/2"},
        {"GETCODE(a);", "0 37"},
        {"ROTL(a, b);", "0 0/1 44"},
        {"ROTR(a, b);", "0 0/1 45"},
        {",(a, b);", "0 0/1 44"},  // "," and ROTL are one token
        {"ROTL(a ROTL b);", "0 0/1 44"},
        {"SETX(a ROTL b);", "0 0/1 55"},
        {"SETY(a, 2);", "0 5/2 56"},
        {"SETZ(f, -f);", "1/10 1/10 48 57"},
        {"GETX((a+1));", "0 5/1 14 52"},
        {"GETY(a);", "0 53"},
        {"GETZ(v[i]);", "0/7 42/3 54"},
        {"RESETVERTEX();", "5/-1 51"},
        {"RESETVERTEX(a);", "0 51"},
        {"DISABLESCRIPT;", "50"},
        {"a=GETX(b)+1;", "0 0/1 52 5/1 14 36"},
    };
    ExpectCode(cases, std::size(cases));
}

// Integer constants keep their low 32 bits and are shown signed: 0x123456789 becomes 0x23456789,
// which is 591751049, and 4294967295 becomes -1. A float is shown by its bits, so 5. is
// 1084227584.
TEST(ScriptParser, Literals)
{
    // An x after the first digit turns the number hexadecimal and drops that digit, so 7x1f is 31.
    // Without digits it is 0, which shows as a bare 5. A leading point is only a separator, so .5
    // is the integer 5.
    const CodeCase cases[] = {
        {"a=0x1F;", "0 5/31 36"},
        {"a=7x1f;", "0 5/31 36"},
        {"a=0x;", "0 5 36"},
        {"a=0XaBc;", "0 5/2748 36"},
        {"a=0x123456789;", "0 5/591751049 36"},
        {"a=4294967295;", "0 5/-1 36"},
        {"a=2147483648;", "0 5/-2147483648 36"},
        {"f=5.;", "1/10 6/1084227584 36"},
        {"a=.5;", "0 5/5 36"},
    };
    ExpectCode(cases, std::size(cases));
}

// A condition ends in a comparison (8 to 13), in 39 for !, or in an added 38 when it is a plain
// value. The 40 that follows holds the distance from itself to the first entry past the statement,
// or to the ELSE part.
TEST(ScriptParser, IfAndElse)
{
    // In the third case the jump at entry 2 holds 5 and lands on 7, where the ELSE part begins.
    // The 40/4 at entry 6 closes the first branch and leads to 10, past the ELSE part. In !x the
    // 39 already makes the condition, but -!x ends in a minus and so needs the 38 again.
    const CodeCase cases[] = {
        {"IF (x) y=1;", "0/8 38 40/4 0/9 5/1 36"},
        {"if (x) y=1;", "0/8 38 40/4 0/9 5/1 36"},
        {"IF (x) y=1; ELSE y=2;", "0/8 38 40/5 0/9 5/1 36 40/4 0/9 5/2 36"},
        {"IF (!x) y=1;", "0/8 39 40/4 0/9 5/1 36"},
        {"IF (-!x) y=1;", "0/8 39 48 38 40/4 0/9 5/1 36"},
        {"IF (a<b) c=1;", "0 0/1 8 40/4 0/2 5/1 36"},
        {"IF (a!=b+1) c=1;", "0 0/1 5/1 14 13 40/4 0/2 5/1 36"},
        {"IF (a<=b) c=1; IF (a>b) c=1; IF (a>=b) c=1; IF (a==b) c=1;",
         "0 0/1 9 40/4 0/2 5/1 36 0 0/1 10 40/4 0/2 5/1 36 "
         "0 0/1 11 40/4 0/2 5/1 36 0 0/1 12 40/4 0/2 5/1 36"},
        // the ELSE belongs to the inner IF
        {"IF (a) IF (b) x=1; ELSE x=2;", "0 38 40/11 0/1 38 40/5 0/8 5/1 36 40/4 0/8 5/2 36"},
        {"IF (a) { x=1; y=2; } ELSE { IF (b) x=3; }",
         "0 38 40/8 0/8 5/1 36 0/9 5/2 36 40/7 0/1 38 40/4 0/8 5/3 36"},
        {"IF (a) x=1; ELSE IF (b) x=2; ELSE x=3;",
         "0 38 40/5 0/8 5/1 36 40/11 0/1 38 40/5 0/8 5/2 36 40/4 0/8 5/3 36"},
        {"IF (a) {} x=1;", "0 38 40/1 0/8 5/1 36"},
        // an operator after an IF statement continues it
        {"IF (x) y=1; -a", "0/8 38 40/4 0/9 5/1 36 0 15"},
        {"IF (a) EXIT; x=1;", "0 38 40/2 40/4 0/8 5/1 36"},
    };
    ExpectCode(cases, std::size(cases));
}

// EXIT compiles to a jump to the end marker of its own section, so an EXIT in ANSINIT does not
// reach past the start of ANSCODE.
TEST(ScriptParser, ExitAndSections)
{
    // initLength counts the end marker of ANSINIT: EXIT; a=1; gives four entries and the 58, hence
    // 5, and its 40/4 at entry 0 lands on that 58 at entry 4.
    struct SectionCase {
        const char* init;
        const char* code;
        const char* expected;
        int32_t initLength;
    } cases[] = {
        {"", "", "58 58", 1},
        {"EXIT;", "", "40/1 58 58", 2},
        {"", "EXIT;", "58 40/1 58", 1},
        {"EXIT; a=1;", "EXIT;", "40/4 0 5/1 36 58 40/1 58", 5},
        // the labels of ANSINIT are gone before its length is taken
        {"IF (a) x=1; ELSE x=2;", "EXIT;", "0 38 40/5 0/8 5/1 36 40/4 0/8 5/2 36 58 40/1 58", 11},
        {"IF (a) EXIT;", "IF (a) { EXIT; } a=1;", "0 38 40/2 40/1 58 0 38 40/2 40/4 0 5/1 36 58", 5},
    };
    for (const SectionCase& k : cases) {
        ScriptCompiler compiler;
        Compiled c = CompileText(compiler, Script(kVars, k.init, k.code));
        EXPECT_EQ(c.result, 1) << k.init << " | " << k.code;
        EXPECT_EQ(c.code, k.expected) << k.init << " | " << k.code;
        EXPECT_EQ(compiler.initLength, k.initLength) << k.init << " | " << k.code;
    }
}

// An array takes one index for each element, and only the first carries the name; the rest have
// empty names. A size of 0 still takes one index, so p sits at 5 and q at 6.
TEST(ScriptParser, Declarations)
{
    ScriptCompiler compiler;
    Compiled c = CompileText(compiler, Script("LONG a, b[3], c; INT p[0], q[1]; FLOAT r[0x2];", "", ""));
    ASSERT_EQ(c.result, 1) << c.output;
    EXPECT_EQ(compiler.variableCount, 9);
    const char* names[] = {"A", "B", "", "", "C", "P", "Q", "R", ""};
    const int32_t types[] = {0, 0, 0, 0, 0, 0, 0, 1, 1};
    for (int k = 0; k < 9; k++) {
        EXPECT_STREQ(ScriptSymbolTable[k].name, names[k]) << k;
        EXPECT_EQ(ScriptSymbolTable[k].type, types[k]) << k;
        EXPECT_EQ(ScriptVariableStorage[k].type, types[k]) << k;
        EXPECT_EQ(ScriptVariableStorage[k].value, 0) << k;
    }
    // The entry past the last variable must still be clear, which shows that the two-element r
    // stops at index 8.
    EXPECT_EQ(ScriptVariableStorage[9].type, 0);
    EXPECT_EQ(ScriptSymbolTable[9].name[0], '\0');

    // the next compile starts from empty tables
    c = CompileText(compiler, Script("FLOAT c;", "", "c = 1;"));
    // The same compiler is used again on purpose. C moves from index 4 to 0 and becomes FLOAT,
    // while index 7, FLOAT in the first script, must be back to type 0.
    ASSERT_EQ(c.result, 1) << c.output;
    EXPECT_EQ(compiler.variableCount, 1);
    EXPECT_EQ(c.code, "58 1 5/1 36 58");
    EXPECT_EQ(ScriptSymbolTable[1].name[0], '\0');
    EXPECT_EQ(ScriptVariableStorage[7].type, 0);
}

// The closing brace of ANSCODE ends the reading, so text that would otherwise fail, even a comment
// that meets the end of the file, causes no message.
TEST(ScriptParser, TextAfterTheScriptIsNeverRead)
{
    ScriptCompiler compiler;
    for (const char* tail : {"garbage (((", "// an open comment", "}}}", "\x80\xff"}) {
        Compiled c = CompileText(compiler, std::string("ANSVAR{}ANSINIT{}ANSCODE{}") + tail);
        EXPECT_EQ(c.result, 1) << tail;
        EXPECT_EQ(c.output, "") << tail;
    }
}

TEST(ScriptParser, MissingFileFailsQuietly)
{
    ScriptCompiler compiler;
    // This fills the tables first, so the check below can show that a failed open leaves them as
    // they were.
    ASSERT_EQ(CompileText(compiler, Script("LONG kept;", "", "")).result, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(compiler.CompileScript("/nonexistent/script.ans"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(ScriptSymbolTable[0].name, "KEPT");  // tables untouched
    // and the stream is free for the next compile
    EXPECT_EQ(CompileText(compiler, Script("", "", "")).result, 1);
}

// The message is given without its line end, which the comparison adds.
struct ErrorCase {
    std::string script;
    const char* message;
};

// The two helpers aim an error at one section: Code places it among the statements with kVars
// declared, Vars among the declarations with no statements at all.
std::string Code(const std::string& statements) { return Script(kVars, "", statements); }
std::string Vars(const std::string& declarations) { return Script(declarations, "", ""); }

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int k = 0; k < n; k++)
        out += s;
    return out;
}

// Output is compared whole, so a second message after the first would fail the case just as a
// wrong one would.
TEST(ScriptParser, ErrorsPrintOneMessage)
{
    // Several cases mark the edges of what compiles elsewhere. A comparison is accepted only in an
    // IF condition, and only one of them. ++ takes v[2] but not v[i]. a_b reads as two names in a
    // row, and 1.5e3 as 1.5 followed by the unknown name E3.
    const ErrorCase cases[] = {
        {Code(";"), "Syntax error!"},
        {Code("a<b;"), "Syntax error!"},
        {Code("IF (a<b<c) x=1;"), "Syntax error!"},
        {Code("IF a x=1;"), "Syntax error!"},
        {Code("IF (a; x=1;"), "Syntax error!"},
        {Code("IF (x) y=1; -a;"), "Syntax error!"},
        {Code("GETX(a+1);"), "Syntax error!"},
        {Code("ROTL(a);"), "Syntax error!"},
        {Code("v[i]++;"), "Syntax error!"},
        {Code("v[1+1];"), "Syntax error!"},
        {Code("++(a);"), "Syntax error!"},
        {Code("a * * b;"), "Syntax error!"},
        {Code("a + * b;"), "Syntax error!"},
        {Code("+a;"), "Syntax error!"},
        {Code("{ { a = ; } }"), "Syntax error!"},
        {Code("a = (b;"), "Syntax error!"},
        {Code("ELSE a;"), "Syntax error!"},
        {Code("LONG;"), "Syntax error!"},
        {Code("a_b;"), "Syntax error!"},
        {Code("a = b c;"), "Syntax error!"},
        {Code("z = 1;"), "Unknown variable!"},
        {Code("a = 1.5e3;"), "Unknown variable!"},
        {Vars("FLOAT g[2.0];"), "Syntax error!"},
        {Vars("LONG k[n];"), "Syntax error!"},
        {Vars("LONG IF;"), "Syntax error!"},
        {Vars("LONG k"), "Syntax error!"},
        {Vars("LONG a, a;"), "Duplicate variable!"},
        {Vars("LONG a; FLOAT A;"), "Duplicate variable!"},
        {Vars("SHORT s;"), "Unknown declaration!"},
        {Vars("a;"), "Unknown declaration!"},
        {"", "Bad file!"},
        {"ANSVAR { }", "Bad file!"},
        {"ANSVAR {} ANSINIT {} ANSCODE { TIME; ", "Bad file!"},
        {"ANSVAR {} ANSINIT {} ANSCODE { // the end", "Bad file!"},
        {"ANSINIT {} ANSCODE {}", "Syntax error!"},
        {"ANSVAR {} ANSCODE {}", "Syntax error!"},
        {"ANSVAR {} ANSINIT {} ANSINIT {}", "Syntax error!"},
    };
    for (const ErrorCase& k : cases) {
        ScriptCompiler compiler;
        Compiled c = CompileText(compiler, k.script);
        EXPECT_EQ(c.result, 0) << k.script;
        EXPECT_EQ(c.output, std::string(k.message) + "\n") << k.script;
    }
}

// The table limits: each is refused with one message, and nothing is
// written past a table.
TEST(ScriptParser, LimitsAreRefused)
{
    std::string names500, names501;
    // names500 declares n0 to n499. names501 receives just the tail ", n500", so joining the two
    // gives one variable more than the table takes.
    for (int k = 0; k < 501; k++)
        (k < 500 ? names500 : names501) += (k ? ", n" : "LONG n") + std::to_string(k);
    // The 9998 entries fit. Three more single-entry statements make 10001 and do not.
    std::string assignments = Repeat("a=b;", 3332);  // 3 entries each: 9996 + 2 end markers

    // The array index limit applies to base plus index: v starts at 3, so v[496] reaches 499, the
    // last variable, and v[497] would be 500. 0xFFFFFFFC is -4 as a signed value and would reach
    // -1, so the lower end is checked too.
    const ErrorCase cases[] = {
        {Code("a = " + std::string(80, 'q') + ";"), "Word too long!"},
        {Code("a = " + std::string(80, '1') + ";"), "Number too long!"},
        {Vars("LONG big[501];"), "Too many variables!"},
        {Vars("LONG big[500], one;"), "Too many variables!"},
        {Vars("LONG big[0x7FFFFFFF];"), "Too many variables!"},
        {Vars(names500 + names501 + ";"), "Too many variables!"},
        {Code(assignments + "a;" + "a;" + "a;"), "Script too long!"},
        {Code("IF (a) x=1;" + assignments), "Script too long!"},  // labels count too
        {Code("v[497];"), "Index out of range!"},
        {Code("v[0xFFFFFFFC];"), "Index out of range!"},
        {Code("v[99999999999.0];"), "Index out of range!"},
        {Code("SWITCHARRAY[99999999999.0];"), "Index out of range!"},
        {Code("a = " + Repeat("(", 5000) + "a" + Repeat(")", 5000) + ";"), "Nesting too deep!"},
        {Code("a = " + Repeat("- ", 100000) + "a;"), "Nesting too deep!"},
        {Code(Repeat("IF (a) ", 5000) + "a;"), "Nesting too deep!"},
        {Code(Repeat("!", 5000) + "a;"), "Nesting too deep!"},
    };
    for (const ErrorCase& k : cases) {
        ScriptCompiler compiler;
        Compiled c = CompileText(compiler, k.script);
        // Some scripts run to many thousands of characters, so a failure shows only the first 200.
        EXPECT_EQ(c.result, 0) << k.script.substr(0, 200);
        EXPECT_EQ(c.output, std::string(k.message) + "\n") << k.script.substr(0, 200);
    }

    // right at each limit the script compiles
    const std::string fits[] = {
        Code("a = " + std::string(79, '1') + ";"),
        Script("LONG " + std::string(79, 'q') + ";", "", std::string(79, 'Q') + ";"),
        Vars("LONG big[500];"),
        Vars(names500 + ";"),
        Code(assignments),
        Code("v[496];"),
        Code("a = " + Repeat("(", 150) + "a" + Repeat(")", 150) + ";"),
        Code(Repeat("IF (a) ", 90) + "a;"),
        // a long ELSE IF chain, as hand-written scripts have
        Code("IF (a) x=0;" + Repeat(" ELSE IF (a) x=1;", 300)),
        // blocks emit nothing, so nothing but memory bounds their nesting
        Code(Repeat("{", 100000) + Repeat("}", 100000)),
    };
    // These scripts stop just inside a limit or stay well below it, so a bound that is too strict
    // fails here as one that is too loose fails above.
    for (const std::string& script : fits) {
        ScriptCompiler compiler;
        Compiled c = CompileText(compiler, script);
        EXPECT_EQ(c.result, 1) << script.substr(0, 200);
        EXPECT_EQ(c.output, "") << script.substr(0, 200);
    }
}

// An ELSE IF chain compiles to the code of its nested form, written here
// with braces around each ELSE statement (braces emit nothing), whatever its
// length, also when the last link continues as an expression or the chain is
// an operand.
TEST(ScriptParser, ElseIfChainsCompileAsTheirNestedForm)
{
    // last goes inside the innermost brace of the nested form and after goes behind the closing
    // braces. Text that continues the last link belongs in last; text that uses the whole chain as
    // an operand belongs in after.
    struct ChainCase {
        const char* before;  // ahead of the first IF
        int links;           // ELSE IF links
        const char* last;    // after the last link's statement
        const char* after;   // after the whole chain
    } cases[] = {
        {"", 1, "", ""},
        {"", 2, " ELSE x=9;", ""},
        {"", 600, "", ""},
        {"", 600, " ELSE x=9;", ""},
        {"", 600, " - a", ""},          // an operator continues the last link
        {"", 600, " = b", ""},
        {"", 990, " ELSE { y=1; x=2; }", ""},
        {"y = ", 600, "", ";"},          // the chain as an operand
        {"IF (", 300, "", ") y=1;"},    // ... and as a condition
    };
    // Both texts grow in step and differ only in braces. A link costs 8 entries: one jump to leave
    // the branch before it and seven for its own IF, so the 990 links take 7920 and stay within
    // the code table.
    for (const ChainCase& k : cases) {
        std::string chain = std::string(k.before) + "IF (a<0) x=0;";
        std::string nested = chain;
        for (int i = 1; i <= k.links; i++) {
            std::string link = " IF (a<" + std::to_string(i) + ") x=" + std::to_string(i) + ";";
            chain += " ELSE" + link;
            nested += " ELSE {" + link;
        }
        chain += std::string(k.last) + k.after;
        // One brace was opened for each link, so exactly that many are closed, after the last
        // link's text and ahead of whatever follows the chain.
        nested += std::string(k.last) + Repeat(" }", k.links) + k.after;
        ScriptCompiler first, second;
        Compiled c = CompileText(first, Code(chain));
        Compiled n = CompileText(second, Code(nested));
        EXPECT_EQ(c.result, 1) << chain.substr(0, 200);
        EXPECT_EQ(c.output, "") << chain.substr(0, 200);
        EXPECT_EQ(n.result, 1) << nested.substr(0, 200);
        EXPECT_EQ(c.code, n.code) << chain.substr(0, 200);
    }
}

// Statement nesting is refused only where the script could not fit the code
// table anyway; nesting that costs no code has a bound of its own (or, for
// blocks, none); hostile nesting of any kind ends in one message, never in a
// stack overflow.
TEST(ScriptParser, NestingUpToTheCodeTable)
{
    // The cases come in pairs around a bound where one exists. An IF costs 4 entries while
    // compiling, though only 3 remain in the finished code, because its label takes up an entry
    // until it is removed.
    struct NestingCase {
        std::string statements;
        const char* message;  // empty: compiles
    } cases[] = {
        // 6 entries a link, 4 for the first IF, 2 end markers: 9996
        {"IF (a) {}" + Repeat(" ELSE IF (a) {}", 1665), ""},
        {"IF (a) {}" + Repeat(" ELSE IF (a) {}", 1666), "Script too long!"},
        // 4 entries an IF: 9998, the deepest nesting that fits
        {Repeat("IF (a) ", 2499) + "{}", ""},
        {Repeat("IF (a) { ", 2499) + Repeat("}", 2499), ""},
        {Repeat("IF (a) {} ELSE { ", 1600) + Repeat("}", 1600), ""},
        {Repeat("IF (a) ", 2500) + "{}", "Nesting too deep!"},  // would need 10002
        {Repeat("a = ", 4998) + "a;", ""},
        // 1000 operands open at once, the innermost a among them
        {"a = " + Repeat("(", 999) + "a" + Repeat(")", 999) + ";", ""},
        {"a = " + Repeat("(", 1000) + "a" + Repeat(")", 1000) + ";", "Nesting too deep!"},
        {"a = " + Repeat("(", 100000), "Nesting too deep!"},
        {Repeat("IF (", 100000), "Nesting too deep!"},
        {Repeat("IF (a) x = (", 100000), "Nesting too deep!"},
        {Repeat("IF (a) ", 100000), "Nesting too deep!"},
    };
    // The 4998 chained assignments give 2 entries each, a variable and a 36; with the last a and
    // the two end markers that makes 9999, so nesting to the right through = is bounded by the
    // table alone. The cases with 100000 repeats must stop at a depth check, long before the text
    // ends.
    for (const NestingCase& k : cases) {
        ScriptCompiler compiler;
        Compiled c = CompileText(compiler, Code(k.statements));
        bool fits = *k.message == 0;
        EXPECT_EQ(c.result, fits ? 1 : 0) << k.statements.substr(0, 200);
        EXPECT_EQ(c.output, fits ? "" : std::string(k.message) + "\n") << k.statements.substr(0, 200);
    }
}

TEST(ScriptParser, LongScriptCompiles)
{
    // 2000 statements of every kind; the benchmark times the same script.
    const char* kinds[] = {"x = y;", "a += 2;", "IF (a < b) c = 1; ELSE c = 2;", "SETX(a, b);", "i++;"};
    std::string code;
    for (int k = 0; k < 2000; k++)
        code += std::string(kinds[k % 5]) + "\n";
    ScriptCompiler compiler;
    Compiled c = CompileText(compiler, Script(kVars, "", code));
    EXPECT_EQ(c.result, 1) << c.output;
    // The sum lists the finished entries by kind, 400 statements of each: x = y 3, a += 2 3, the
    // IF with ELSE 11, SETX 3 and i++ 2. With the two end markers that is 8802.
    EXPECT_EQ(compiler.emitCount, 2 + 400 * (3 + 3 + 11 + 3 + 2));
}

}  // namespace

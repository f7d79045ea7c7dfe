// The AnimScript parser: one pass of recursive descent that emits postfix
// code as it goes (an operator's entry after its operands' code). The first
// error prints its message and stops everything: the lexer reads nothing
// more, Emit writes nothing, and every parse function and loop returns.
#include <cmath>
#include <cstring>

#include "animscript/script_compiler.h"
#include "animscript/script_tokens.h"
#include "qim/print_message.h"

using namespace animscript;

namespace {

bool IsRelational(int32_t t) { return t >= TokLess && t <= TokNotEqual; }

bool IsAdditive(int32_t t)
{
    return t == TokPlus || t == TokMinus || t == TokPlusAssign || t == TokMinusAssign;
}

bool IsBitwise(int32_t t)
{
    return (t >= TokAnd && t <= TokShiftRightUnsigned) ||
           (t >= TokAndAssign && t <= TokShiftRightUnsignedAssign);
}

bool IsMultiplicative(int32_t t)
{
    return (t >= TokTimes && t <= TokModulo) || (t >= TokTimesAssign && t <= TokModuloAssign);
}

bool IsBuiltinArray(int32_t t) { return t >= TokSwitchArray && t <= TokDofTranslate; }

bool IsLiteral(int32_t t) { return t == TokInteger || t == TokReal; }

// A literal's value as an integer: a float is cut toward zero. False for a
// float beyond the 32-bit range.
bool LiteralValue(int32_t token, int32_t bits, int64_t& value)
{
    if (token == TokInteger) {
        value = bits;
        return true;
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!(std::fabs(f) < 2147483648.0f))
        return false;
    value = int64_t(f);
    return true;
}

// Keeps a parse level open for the lifetime of a parse function.
class Level {
public:
    Level(int32_t& depth) : depth(depth) { ++depth; }
    ~Level() { --depth; }

private:
    int32_t& depth;
};

}  // namespace

ScriptCompiler::~ScriptCompiler() = default;

void ScriptCompiler::Fail(const char* message)
{
    if (errorFlag)
        return;
    // After a read error the script is one that could not be read, which,
    // like one that does not open, fails without a message.
    if (!scriptFile.ReadFailed())
        PrintMessage(message);
    errorFlag = 1;
}

// Consumes the current token (nothing while an error is pending).
void ScriptCompiler::Advance()
{
    if (!errorFlag)
        currentToken = NextToken();
}

void ScriptCompiler::Expect(int32_t token)
{
    if (errorFlag)
        return;
    if (currentToken == token)
        currentToken = NextToken();
    else
        Fail("Syntax error!");
}

// Nesting is bounded so that a hostile script cannot exhaust the stack.
bool ScriptCompiler::EnterLevel(int32_t depth, int32_t limit)
{
    if (depth > limit) {
        Fail("Nesting too deep!");
        return false;
    }
    return !errorFlag;
}

int32_t ScriptCompiler::CompileScript(const char* fileName)
{
    // script: ANSVAR "{" {declaration} "}" ANSINIT "{" {statement} "}"
    //         ANSCODE "{" {statement} "}"
    FILE* opened = scriptFile.Open(fileName, 0);
    errorFlag = 0;
    emitCount = 0;
    if (opened == nullptr)
        return 0;

    std::memset(ScriptSymbolTable, 0, sizeof ScriptSymbolTable);
    std::memset(ScriptVariableStorage, 0, sizeof ScriptVariableStorage);
    std::memset(ScriptCodeBuffer, 0, sizeof ScriptCodeBuffer);
    emitPointer = ScriptVariableStorage;
    symbolCount = 0;
    indexedCount = 0;
    elseDepth = 0;
    ifDepth = 0;
    lastOpcode = 0;
    statementDepth = 0;
    expressionDepth = 0;
    declarationMode = 1;

    currentToken = NextToken();
    Expect(TokAnsVar);
    Expect('{');
    while (currentToken != '}' && !errorFlag)
        ParseDeclaration();
    Expect('}');

    variableCount = symbolCount;
    declarationMode = 0;
    emitPointer = ScriptCodeBuffer;
    emitCount = 0;

    Expect(TokAnsInit);
    Expect('{');
    while (currentToken != '}' && !errorFlag)
        ParseStatement();
    Expect('}');
    Emit(OpEnd, 0);
    initLength = emitCount;

    // The closing brace of ANSCODE is the last token read: whatever follows
    // it in the file is never looked at.
    Expect(TokAnsCode);
    Expect('{');
    while (currentToken != '}' && !errorFlag)
        ParseStatement();
    Emit(OpEnd, 0);
    scriptFile.Close(0);

    if (errorFlag || scriptFile.ReadFailed())
        return 0;
    ResolveJumps();
    return 1;
}

void ScriptCompiler::ParseDeclaration()
{
    // declaration: (INT | LONG | FLOAT) declarator {"," declarator} ";"
    // declarator: name ["[" integer "]"]
    if (currentToken != TokLong && currentToken != TokFloat) {
        Fail("Unknown declaration!");
        return;
    }
    int32_t type = currentToken;
    Advance();
    for (;;) {
        if (errorFlag)
            return;
        // The lexer has entered a new name in the symbol table already.
        bool named = currentToken == TokName;
        int32_t index = tokenValue;
        Expect(TokName);
        if (errorFlag || !named)
            return;
        ScriptSymbolTable[index].type = type;
        Emit(type, 0);
        if (currentToken == '[') {
            Expect('[');
            int32_t size = currentToken == TokInteger ? tokenValue : 0;
            Expect(TokInteger);
            Expect(']');
            if (errorFlag)
                return;
            if (size > 1) {
                if (int64_t(symbolCount) + size - 1 > kScriptSymbolLimit) {
                    Fail("Too many variables!");
                    return;
                }
                for (int32_t i = 1; i < size; i++) {
                    ScriptSymbolTable[symbolCount++].type = type;
                    Emit(type, 0);
                }
            }
        }
        if (currentToken != TokRotl)
            break;
        Expect(TokRotl);
    }
    Expect(';');
}

void ScriptCompiler::ParseStatement()
{
    // statement: "{" {statement} "}" | IF-expression | expression ";"
    // Blocks emit no code, so nothing else would bound their nesting: the
    // braces are counted in this one call instead of opening a call each.
    Level level(statementDepth);
    if (!EnterLevel(statementDepth, kScriptStatementNestingLimit))
        return;
    int64_t openBlocks = 0;
    do {
        if (currentToken == '{') {
            Advance();
            openBlocks++;
        } else if (currentToken == '}' && openBlocks > 0) {
            Advance();
            openBlocks--;
        } else if (currentToken == TokIf) {
            // An IF statement takes no ";"; an operator after it continues it.
            ParseIf();
            ContinueExpression();
        } else {
            ParseExpression();
            Expect(';');
        }
    } while (openBlocks > 0 && !errorFlag);
}

void ScriptCompiler::ParseExpression()
{
    // expression: bitexpr {("+" | "-" | "+=" | "-=") bitexpr} ["=" expression]
    ParseOperators(IsAdditive, &ScriptCompiler::ParseBitExpression);
    ParseAssignments();
}

// What follows an expression's first operand when that operand, an IF-form,
// has been parsed already: the same code as ParseExpression would emit.
void ScriptCompiler::ContinueExpression()
{
    // rest: {mulop unary} {bitop term} {addop bitexpr} ["=" expression]
    ContinueOperators(IsMultiplicative, &ScriptCompiler::ParseUnary);
    ContinueOperators(IsBitwise, &ScriptCompiler::ParseTerm);
    ContinueOperators(IsAdditive, &ScriptCompiler::ParseBitExpression);
    ParseAssignments();
}

// "=" groups to the right, so every "=" entry comes after the last operand's
// code; counted in a loop, a long a = b = c = ... chain costs no stack.
void ScriptCompiler::ParseAssignments()
{
    // assignments: {"=" bitexpr {("+" | "-" | "+=" | "-=") bitexpr}}
    int32_t assignments = 0;
    while (currentToken == TokAssign && !errorFlag) {
        Advance();
        ParseOperators(IsAdditive, &ScriptCompiler::ParseBitExpression);
        assignments++;
    }
    while (assignments-- > 0)
        Emit(TokAssign, 0);
}

void ScriptCompiler::ParseBitExpression()
{
    // bitexpr: term {("&" | "|" | "^" | "<<" | ">>" | ">>>" | their "=" forms) term}
    ParseOperators(IsBitwise, &ScriptCompiler::ParseTerm);
}

void ScriptCompiler::ParseTerm()
{
    // term: unary {("*" | "/" | "%" | "*=" | "/=" | "%=") unary}
    ParseOperators(IsMultiplicative, &ScriptCompiler::ParseUnary);
}

// One level of left-grouping binary operators: operand {operator operand},
// each operator's entry after its right operand's code.
void ScriptCompiler::ParseOperators(bool (*isOperator)(int32_t), void (ScriptCompiler::*operand)())
{
    if (errorFlag)
        return;
    (this->*operand)();
    ContinueOperators(isOperator, operand);
}

// One level after its first operand.
void ScriptCompiler::ContinueOperators(bool (*isOperator)(int32_t), void (ScriptCompiler::*operand)())
{
    // rest of a level: {operator operand}
    while (isOperator(currentToken) && !errorFlag) {
        int32_t op = currentToken;
        Advance();
        (this->*operand)();
        Emit(op, 0);
    }
}

void ScriptCompiler::ParseUnary()
{
    // unary: integer | float | TIME | variable | element
    //      | "(" expression ")" | "-" unary | "~" unary | "!" expression
    //      | ("++" | "--") [unary] | GETCODE "(" unary ")"
    //      | (ROTL | "," | ROTR | SETX | SETY | SETZ) "(" unary "," unary ")"
    //      | (GETX | GETY | GETZ) "(" unary ")" | RESETVERTEX "(" [unary] ")"
    //      | DISABLESCRIPT | EXIT | IF-form
    Level level(expressionDepth);
    if (!EnterLevel(expressionDepth, kScriptExpressionNestingLimit))
        return;
    int32_t token = currentToken;
    switch (token) {
    case TokInteger:
    case TokReal:
    case TokTime:
    case TokDisableScript:
    case TokExit:
        Emit(token == TokExit ? int32_t(PlaceExit) : token, 0);
        Advance();
        return;
    case TokName:
        ParseVariable();
        return;
    case TokSwitchArray:
    case TokDofRotate:
    case TokDofTranslate:
        ParseElement();
        return;
    case '(':
        Advance();
        ParseExpression();
        Expect(')');
        return;
    case TokMinus:
    case TokComplement:
        Advance();
        ParseUnary();
        Emit(token == TokMinus ? int32_t(OpNegate) : token, 0);
        return;
    case TokNot:
        Advance();
        ParseExpression();
        Emit(OpNot, 0);
        return;
    case TokIncrement:
    case TokDecrement:
        // Before an operand it applies to that operand; before anything
        // else it stands alone and leaves the token for what follows.
        Advance();
        if (currentToken == TokName || IsLiteral(currentToken) || IsBuiltinArray(currentToken))
            ParseUnary();
        Emit(token, 0);
        return;
    case TokGetCode:
    case TokGetX:
    case TokGetY:
    case TokGetZ:
        ParseCall(token, 1);
        return;
    case TokRotl:
    case TokRotr:
    case TokSetX:
    case TokSetY:
    case TokSetZ:
        ParseCall(token, 2);
        return;
    case TokResetVertex:
        Advance();
        Expect('(');
        if (currentToken == ')' && !errorFlag) {
            tokenValue = -1;  // no vertex named: all of them
            Emit(TokInteger, 0);
        } else {
            ParseUnary();
        }
        Expect(')');
        Emit(TokResetVertex, 0);
        return;
    case TokIf:
        ParseIf();
        return;
    default:
        Fail("Syntax error!");
        return;
    }
}

// A built-in with one or two single-operand arguments in parentheses; its
// own code follows the arguments' code.
void ScriptCompiler::ParseCall(int32_t builtin, int32_t arguments)
{
    // call: builtin "(" unary ["," unary] ")"
    Advance();
    Expect('(');
    ParseUnary();
    if (arguments == 2) {
        Expect(TokRotl);
        ParseUnary();
    }
    Expect(')');
    Emit(builtin, 0);
}

// The index of a constant element: the base plus the literal, which must
// stay inside the symbol table, where its type is looked up.
bool ScriptCompiler::LiteralIndex(int32_t& index)
{
    int64_t value;
    if (!LiteralValue(currentToken, tokenValue, value) || index + value < 0 ||
        index + value >= kScriptSymbolLimit) {
        Fail("Index out of range!");
        return false;
    }
    index = int32_t(index + value);
    return true;
}

void ScriptCompiler::ParseVariable()
{
    // variable: name ["[" literal "]"] ["++" | "--"]
    // element:  name "[" unary "]"
    int32_t base = tokenValue;
    Advance();
    int32_t index = base;
    if (currentToken == '[' && !errorFlag) {
        Advance();
        if (!IsLiteral(currentToken)) {
            ParseUnary();
            Expect(']');
            tokenValue = base;
            Emit(EmitComputedElement, 0);
            return;
        }
        if (!LiteralIndex(index))
            return;
        Advance();
        Expect(']');
    }
    tokenValue = index;
    Emit(TokName, 0);
    if ((currentToken == TokIncrement || currentToken == TokDecrement) && !errorFlag) {
        Emit(currentToken, 0);
        Advance();
    }
}

void ScriptCompiler::ParseElement()
{
    // element: (SWITCHARRAY | DOFROTATE | DOFTRANSLATE) "[" (literal | unary) "]"
    int32_t builtin = currentToken;
    Advance();
    Expect('[');
    if (errorFlag)
        return;
    if (IsLiteral(currentToken)) {
        int64_t value;
        if (!LiteralValue(currentToken, tokenValue, value)) {
            Fail("Index out of range!");
            return;
        }
        tokenValue = int32_t(value);
        Emit(builtin, 0);
        Advance();
        Expect(']');
        return;
    }
    ParseUnary();
    Expect(']');
    Emit(OpComputedBuiltin, builtin);
}

// An ELSE IF link is the IF-form as its ELSE statement. The links are
// parsed in this loop, not one call deeper each, so a chain of any length
// opens one parse level; the code is the nested form's: the last link's
// IF-form continues as an expression statement would, and then each link's
// ELSE label follows, innermost first.
void ScriptCompiler::ParseIf()
{
    // IF-form: IF condition statement {ELSE IF condition statement} [ELSE statement]
    int32_t links = 0;
    for (;;) {
        Advance();
        ParseCondition();
        Emit(PlaceIfJump, 0);
        ParseStatement();
        if (currentToken != TokElse || errorFlag) {
            Emit(LabelIf, 0);
            break;
        }
        Emit(PlaceElseJump, 0);
        Emit(LabelIf, 0);
        Advance();
        if (currentToken != TokIf) {
            ParseStatement();
            Emit(LabelElse, 0);
            break;
        }
        links++;
    }
    if (links > 0)
        ContinueExpression();
    for (; links > 0; links--)
        Emit(LabelElse, 0);
}

void ScriptCompiler::ParseCondition()
{
    // condition: "(" expression [relop expression] ")"
    Expect('(');
    ParseExpression();
    if (errorFlag)
        return;
    if (currentToken == ')') {
        Advance();
        // "!" already ends the condition with a truth value.
        if (lastOpcode != OpNot)
            Emit(OpTruth, 0);
    } else if (IsRelational(currentToken)) {
        int32_t op = currentToken;
        Advance();
        ParseExpression();
        Emit(op, 0);
        Expect(')');
    } else {
        Fail("Syntax error!");
    }
}

// The AnimScript compiler: turns an animation script (sections ANSVAR,
// ANSINIT and ANSCODE) into postfix code and packages it in a script block.
//
//   ScriptCompiler c;                      // or the converter object built on it
//   int32_t ok = c.CompileScript("tank.ans");   // 1 compiled, 0 failed
//   ScriptBlock counts = {};
//   counts.dofCount = ...; counts.switchCount = ...; counts.switchArray = ...;
//   counts.slotCount = ...; counts.dynVertexCount = ...; counts.reserved = ok;
//   ScriptBlock* block = c.BuildScriptBlock(counts);   // null: out of memory
//
// A failed compile prints one message through PrintMessage. The compiler's
// tables are process-wide, and a compile starts by emptying them.
#pragma once
#include <cstdint>

#include "animscript/script_block.h"
#include "common/stream_file.h"

// Fixed sizes of the compiler's tables.
constexpr int32_t kScriptSymbolLimit = 500;   // variable indices
constexpr int32_t kScriptCodeLimit = 10000;   // code entries, jump placeholders and labels counted
constexpr int32_t kScriptNameSize = 80;       // a word or a number's text: at most 79 characters
// Nesting guards, so that no script can exhaust the stack. Statements nest
// only as IF bodies, and each such IF costs at least four code entries (a
// condition of two, its jump and its label), so no script that fits the code
// table nests its statements deeper than this.
constexpr int32_t kScriptStatementNestingLimit = kScriptCodeLimit / 4;
// Operands open at once (parentheses, unary operators, IF-forms, call and
// index arguments). Their nesting can cost no code at all, so it has a fixed
// bound of its own. Both limits reached at once take about 1.5 MB of stack
// under AddressSanitizer (0.2 KB a statement, 0.9 KB an operand; 0.4 MB in
// an optimized build), well inside the usual 8 MB.
constexpr int32_t kScriptExpressionNestingLimit = 1000;

// One declared variable index. Elements after the first of an array have an
// empty name, so no lookup finds them.
struct ScriptSymbol {
    char name[kScriptNameSize];  // upper case, NUL-terminated
    int32_t type;                // 0 LONG, 1 FLOAT
};

extern ScriptSymbol ScriptSymbolTable[kScriptSymbolLimit];
extern VariableSlot ScriptVariableStorage[kScriptSymbolLimit];
extern CodeEntry ScriptCodeBuffer[kScriptCodeLimit];

class ScriptCompiler {
public:
    ScriptCompiler() = default;
    virtual ~ScriptCompiler();
    ScriptCompiler(const ScriptCompiler&) = delete;
    ScriptCompiler& operator=(const ScriptCompiler&) = delete;

    // 1 when the script compiled: ScriptCodeBuffer then holds emitCount
    // entries, the ANSCODE part from index initLength, and
    // ScriptVariableStorage holds variableCount entries. 0 when it failed
    // (after one message) or the file did not open (no message).
    int32_t CompileScript(const char* fileName);

    // A new block of the object's counts and, when counts.reserved is not
    // 0, the code of the last compile; null when memory is short.
    ScriptBlock* BuildScriptBlock(const ScriptBlock& counts);

    // Appends one entry at emitPointer (nothing while an error is pending).
    void Emit(int32_t code, int32_t operand);

    // The lexer: the next token of scriptFile (0 while an error is pending).
    int32_t NextToken();
    int32_t ReadNumber();
    int32_t ReadWord();

    // The parser; each starts at currentToken and leaves the token after
    // its construct there.
    void ParseStatement();
    void ParseExpression();
    void ParseBitExpression();
    void ParseTerm();
    void ParseUnary();
    void ParseCondition();
    void Expect(int32_t token);

    StreamFile scriptFile;
    void* emitPointer = nullptr;  // next 8-byte entry: a VariableSlot while ANSVAR
                                  // is read (declarationMode 1), else a CodeEntry
    int32_t emitCount = 0;        // entries since emitPointer was set
    int32_t initLength = 0;       // ANSINIT entries, end marker included
    int32_t variableCount = 0;    // variable indices that ANSVAR declared
    int32_t elseDepth = 0;        // numbers ELSE jumps and their labels
    int32_t ifDepth = 0;          // numbers IF jumps and their labels
    int32_t symbolCount = 0;      // ScriptSymbolTable entries in use
    int32_t declarationMode = 0;  // 1 while ANSVAR is read
    int32_t lastOpcode = 0;       // code of the last emit made without an error pending
    int32_t currentToken = 0;
    int32_t errorFlag = 0;        // 1 once an error has been reported
    int32_t tokenValue = 0;       // last number's value (a float's bits) or name's index
    int32_t statementDepth = 0;   // statements open now (nesting guard)
    int32_t expressionDepth = 0;  // operands open now (nesting guard)

private:
    // Open addressing over the names of ScriptSymbolTable[0, indexedCount),
    // at most half full; -1 marks a free slot.
    static constexpr uint32_t kSymbolIndexSize = 1024;
    static_assert(kScriptSymbolLimit * 2 <= int32_t(kSymbolIndexSize));
    int16_t symbolIndex[kSymbolIndexSize];
    int32_t indexedCount = 0;
    int32_t FindSymbol(const char* word);

    void Fail(const char* message);
    void Advance();
    bool EnterLevel(int32_t depth, int32_t limit);
    void ParseOperators(bool (*isOperator)(int32_t), void (ScriptCompiler::*operand)());
    void ContinueOperators(bool (*isOperator)(int32_t), void (ScriptCompiler::*operand)());
    void ContinueExpression();
    void ParseAssignments();
    void ParseDeclaration();
    void ParseIf();
    void ParseVariable();
    void ParseElement();
    void ParseCall(int32_t builtin, int32_t arguments);
    bool LiteralIndex(int32_t& index);
    void ResolveJumps();
};

// The compiler's tables, the one operation that writes entries into them,
// and the pass that turns the IF, ELSE and EXIT placeholders into forward
// jumps once a compile has succeeded.
#include <algorithm>

#include "animscript/script_compiler.h"
#include "animscript/script_tokens.h"

using namespace animscript;

ScriptSymbol ScriptSymbolTable[kScriptSymbolLimit];
VariableSlot ScriptVariableStorage[kScriptSymbolLimit];
CodeEntry ScriptCodeBuffer[kScriptCodeLimit];

namespace {

// Working lists of the resolution pass, kept beside the code buffer so that
// a compile allocates nothing: the kept index of the open jump with each id,
// one list per kind, and the EXITs waiting for their end marker.
int32_t OpenIfJump[kScriptCodeLimit];
int32_t OpenElseJump[kScriptCodeLimit];
int32_t OpenExit[kScriptCodeLimit];

}  // namespace

void ScriptCompiler::Emit(int32_t code, int32_t operand)
{
    if (errorFlag)
        return;
    lastOpcode = code;

    int32_t opcode = code;
    int32_t value = 0;
    if (code == TokLong || code == TokFloat) {
        // a declared variable's storage entry (type and value 0) or a
        // variable of that type
    } else if (code >= TokSwitchArray && code <= TokReal) {
        value = tokenValue;
    } else if ((code >= TokTime && code <= OpNot) || (code >= TokRotl && code <= OpEnd)) {
        // no operand
    } else if (code == OpComputedBuiltin) {
        value = operand;
    } else if (code == TokName || code == EmitComputedElement) {
        // The parser hands over only indices inside the table; the check
        // keeps a lookup from ever reading past it.
        if (tokenValue < 0 || tokenValue >= kScriptSymbolLimit) {
            Fail("Index out of range!");
            return;
        }
        bool isFloat = ScriptSymbolTable[tokenValue].type == 1;
        if (code == TokName)
            opcode = isFloat ? TokFloat : TokLong;
        else
            opcode = isFloat ? OpFloatElement : OpLongElement;
        value = tokenValue;
    } else if (code == PlaceExit) {
        // resolved to the section's end marker
    } else if (code == PlaceElseJump) {
        value = elseDepth++;
    } else if (code == PlaceIfJump) {
        value = ifDepth++;
    } else if (code == LabelElse) {
        value = --elseDepth;
    } else if (code == LabelIf) {
        value = --ifDepth;
    } else {
        return;
    }

    // During ANSVAR the entries are the variables' storage, afterwards code.
    int32_t limit = declarationMode ? kScriptSymbolLimit : kScriptCodeLimit;
    if (emitCount >= limit) {
        Fail(declarationMode ? "Too many variables!" : "Script too long!");
        return;
    }
    if (declarationMode) {
        VariableSlot* slot = static_cast<VariableSlot*>(emitPointer);
        *slot = {opcode, value};
        emitPointer = slot + 1;
    } else {
        CodeEntry* entry = static_cast<CodeEntry*>(emitPointer);
        *entry = {opcode, value};
        emitPointer = entry + 1;
    }
    emitCount++;
}

// One pass in order over the code: labels are dropped and the kept entries
// move down, so a label's target is the kept index of the entry after it.
// Jumps and their labels nest, and an id stands for one open jump of its
// kind at a time, so a label completes the open jump of its kind and id;
// an EXIT is completed by the next end marker.
void ScriptCompiler::ResolveJumps()
{
    int32_t kept = 0;
    int32_t exits = 0;
    bool initDone = false;
    std::fill(OpenIfJump, OpenIfJump + kScriptCodeLimit, -1);
    std::fill(OpenElseJump, OpenElseJump + kScriptCodeLimit, -1);
    auto complete = [&](int32_t jump) {
        ScriptCodeBuffer[jump] = {OpJump, kept - jump};
    };
    for (int32_t i = 0; i < emitCount; i++) {
        CodeEntry e = ScriptCodeBuffer[i];
        bool validId = e.operand >= 0 && e.operand < kScriptCodeLimit;
        if (e.opcode == LabelIf || e.opcode == LabelElse) {
            int32_t* open = e.opcode == LabelIf ? OpenIfJump : OpenElseJump;
            if (validId && open[e.operand] >= 0)
                complete(open[e.operand]);
            if (validId)
                open[e.operand] = -1;
            continue;
        }
        if (e.opcode == OpEnd) {
            while (exits > 0)
                complete(OpenExit[--exits]);
        }
        ScriptCodeBuffer[kept] = e;
        if (e.opcode == PlaceIfJump && validId)
            OpenIfJump[e.operand] = kept;
        else if (e.opcode == PlaceElseJump && validId)
            OpenElseJump[e.operand] = kept;
        else if (e.opcode == PlaceExit)
            OpenExit[exits++] = kept;
        kept++;
        if (e.opcode == OpEnd && !initDone) {
            initLength = kept;
            initDone = true;
        }
    }
    emitCount = kept;
}

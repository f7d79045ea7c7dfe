// Compiles arbitrary bytes as an animation script and packages the result;
// a successful compile must leave only finished code whose jumps stay in
// their section.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "animscript/script_compiler.h"
#include "support/fuzz_file.h"

namespace {

// Finished code is two runs of entries, ANSINIT at 0 to init - 1 and ANSCODE at init to n - 1, and
// each run must close with its own end marker, opcode 58. That takes at least two entries.
bool CodeIsSound(const ScriptCompiler& c)
{
    int32_t n = c.emitCount, init = c.initLength;
    if (n < 2 || init < 1 || init >= n || ScriptCodeBuffer[init - 1].opcode != 58 ||
        ScriptCodeBuffer[n - 1].opcode != 58)
        return false;
    for (int32_t j = 0; j < n; j++) {
        const CodeEntry& e = ScriptCodeBuffer[j];
        if (e.opcode < 0 || e.opcode > 58)
            return false;
        // A jump operand is the forward distance from the jump's own entry, and the farthest legal
        // target is the section's marker: in 58 40/1 58 the jump at 1 has end 2, so only 1 is
        // accepted.
        int32_t end = j < init ? init - 1 : n - 1;
        if (e.opcode == 40 && (e.operand < 1 || e.operand > end - j))
            return false;
    }
    return true;
}

}  // namespace

GF_FUZZ_SILENT_STDOUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    if (!file.ok())
        return 0;
    static uint32_t switches[] = {1, 2, 3};
    ScriptCompiler compiler;
    int32_t result = compiler.CompileScript(file.name());
    if (result == 1 && !CodeIsSound(compiler))
        std::abort();
    ScriptBlock counts = {};
    counts.dofCount = 2;
    counts.switchCount = 3;
    counts.switchArray = switches;
    counts.slotCount = 1;
    counts.dynVertexCount = 1;
    counts.reserved = result;
    ScriptBlock* block = compiler.BuildScriptBlock(counts);
    // A null block is accepted. Otherwise the tables add 2 * 8, 3 * 4, 1 * 4 and 1 * 16 bytes to
    // the 56-byte header.
    if (block != nullptr && result == 1 &&
        block->blockSize != 56 + 16 + 12 + 4 + 16 + 8 * compiler.variableCount + 8 * compiler.emitCount)
        std::abort();
    std::free(block);
    return 0;
}

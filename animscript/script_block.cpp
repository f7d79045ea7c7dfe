// Packages the object's counts, its switch values and the last compile's
// variables and code into one script block.
#include <cstdlib>
#include <cstring>

#include "animscript/script_compiler.h"

// Sizes every array in 64-bit arithmetic, then makes one zeroed allocation and hands out
// consecutive pieces of it. Negative counts, counts beyond the compiler's tables, an oversized
// block and a failed allocation all return null. Variables and code are copied from process-wide
// tables, so a script must be packaged before another compile empties them.
ScriptBlock* ScriptCompiler::BuildScriptBlock(const ScriptBlock& counts)
{
    const int64_t dofs = counts.dofCount, switches = counts.switchCount,
                  slots = counts.slotCount, dynVertices = counts.dynVertexCount;
    // Without a script both counts become 0, so leftovers of an earlier compile are neither sized
    // nor copied.
    const bool withScript = counts.reserved != 0;
    const int64_t variables = withScript ? variableCount : 0;
    const int64_t instructions = withScript ? emitCount : 0;
    if (dofs < 0 || switches < 0 || slots < 0 || dynVertices < 0 || variables < 0 ||
        instructions < 0 || variables > kScriptSymbolLimit || instructions > kScriptCodeLimit)
        return nullptr;

    // Sizes of the arrays in the order in which they follow the header.
    const int64_t dofBytes = 8 * dofs, switchBytes = 4 * switches, slotBytes = 4 * slots,
                  dynVertexBytes = 16 * dynVertices, variableBytes = 8 * variables,
                  codeBytes = 8 * instructions;
    const int64_t arrayBytes =
        dofBytes + switchBytes + slotBytes + dynVertexBytes + variableBytes + codeBytes;
    // blockSize has 32 bits and includes the stored header: 1 DOF and 2 switches without a script
    // give 56 + 8 + 8 = 72.
    if (kScriptBlockHeaderSize + arrayBytes > INT32_MAX)
        return nullptr;

    void* memory = std::calloc(1, sizeof(ScriptBlock) + size_t(arrayBytes));
    if (memory == nullptr)
        return nullptr;
    ScriptBlock* block = static_cast<ScriptBlock*>(memory);
    block->dofCount = counts.dofCount;
    block->switchCount = counts.switchCount;
    block->slotCount = counts.slotCount;
    block->dynVertexCount = counts.dynVertexCount;
    block->animVarCount = int32_t(variables);
    block->reserved = 0;
    block->blockSize = int32_t(kScriptBlockHeaderSize + arrayBytes);

    char* cursor = reinterpret_cast<char*>(block + 1);
    // Calls must follow the stored array order, since ScriptBlockOffset derives file offsets from
    // these addresses. An empty array gets null and takes no space.
    auto place = [&cursor](int64_t bytes) -> void* {
        if (bytes == 0)
            return nullptr;
        void* at = cursor;
        cursor += bytes;
        return at;
    };
    block->dofArray = static_cast<int32_t*>(place(dofBytes));
    block->switchArray = static_cast<uint32_t*>(place(switchBytes));
    block->slotArray = static_cast<int32_t*>(place(slotBytes));
    block->dynVertexArray = static_cast<int32_t*>(place(dynVertexBytes));
    block->animVars = static_cast<VariableSlot*>(place(variableBytes));
    // With a null source the switch values stay zero from calloc.
    if (block->switchArray != nullptr && counts.switchArray != nullptr)
        std::memcpy(block->switchArray, counts.switchArray, size_t(switchBytes));
    if (block->animVars != nullptr)
        std::memcpy(block->animVars, ScriptVariableStorage, size_t(variableBytes));
    if (withScript) {
        block->code = static_cast<CodeEntry*>(place(codeBytes));
        if (block->code != nullptr) {
            std::memcpy(block->code, ScriptCodeBuffer, size_t(codeBytes));
            // An initLength outside the copied code falls back to 0; with 5 instructions and
            // initLength 2, codeEntry is code + 2.
            int32_t entry = initLength < 0 || initLength > instructions ? 0 : initLength;
            block->codeEntry = block->code + entry;
        }
    }
    return block;
}

// The script block: the animation record that every QIV object carries, with
// the compiled AnimScript code and variables, a copy of the object's switch
// values and zero-filled per-DOF, per-slot and per-dynamic-vertex arrays for
// the program that animates the object.
//
// In memory the block is one heap allocation (release it with std::free):
// the ScriptBlock header below, then the arrays, each right after the one
// before it, in file order. The header's pointer words are real addresses
// inside that allocation, or null. Because addresses are wider than the 32-bit
// words of the stored block, the in-memory header is larger than the stored
// one; `blockSize` is always the size of the stored block.
//
// The stored block (little-endian 32-bit words, offsets from its start):
//   0 dofCount        4 dofArray       8 switchCount    12 switchArray
//  16 animVarCount   20 animVars      24 slotCount      28 slotArray
//  32 reserved       36 blockSize     40 code           44 codeEntry
//  48 dynVertexCount 52 dynVertexArray
//  56 the arrays, each present only when its size is not 0: DOF array
//     (8 bytes per DOF), switch array (4 per switch), slot array (4 per
//     slot), dynamic vertex array (16 per vertex), variables (8 each), code
//     (8 per instruction).
// blockSize = 56 + 8A + 4S + 4C + 16D, plus 8V + 8N when the block carries a
// script (V variables, N instructions).
//
// How a writer stores a block that goes to file offset X:
//   1. the 14 header words in field order; a pointer word is 0 when null and
//      X + ScriptBlockOffset(block, pointer) otherwise;
//   2. the (blockSize - 56) / 4 words of ScriptBlockWords(block), in order.
// A reader of a stored block finds the variable count in the word at byte 16.
#pragma once
#include <cstdint>

// One instruction of the compiled code.
struct CodeEntry {
    int32_t opcode;
    int32_t operand;  // a value, an index or a float's bits, by opcode
};

// A script variable's initial state: type 0 LONG or 1 FLOAT, and its value
// (an int32, or a float's bits).
struct VariableSlot {
    int32_t type;
    int32_t value;
};

struct ScriptBlock {
    int32_t dofCount;
    int32_t* dofArray;            // dofCount entries of two words, zero
    int32_t switchCount;
    uint32_t* switchArray;        // switchCount switch values
    int32_t animVarCount;
    VariableSlot* animVars;       // animVarCount variables
    int32_t slotCount;
    int32_t* slotArray;           // slotCount words, zero
    int32_t reserved;             // 0 in a built block; in the counts handed to
                                  // BuildScriptBlock: not 0 to package the code
    int32_t blockSize;            // size of the stored block in bytes
    CodeEntry* code;              // the ANSINIT code, then ANSCODE
    CodeEntry* codeEntry;         // the first ANSCODE instruction
    int32_t dynVertexCount;
    int32_t* dynVertexArray;      // dynVertexCount entries of four words, zero
};

constexpr int32_t kScriptBlockHeaderSize = 56;

// The first array word of a block (the word stored at byte 56).
inline const int32_t* ScriptBlockWords(const ScriptBlock* block)
{
    return reinterpret_cast<const int32_t*>(block + 1);
}

// Byte offset, within the stored block, of the array that pointer (one of
// the block's pointer words) addresses; 0 for null.
inline int32_t ScriptBlockOffset(const ScriptBlock* block, const void* pointer)
{
    if (pointer == nullptr)
        return 0;
    const char* arrays = reinterpret_cast<const char*>(ScriptBlockWords(block));
    return kScriptBlockHeaderSize + int32_t(static_cast<const char*>(pointer) - arrays);
}

// The script block: sizes, contents and the stored layout that a writer
// makes by walking it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "script_test_support.h"

namespace {

// The tests pack a compile's result and some table counts into one block and check its sizes and
// offsets against layouts worked out by hand. The compile comes first, on the same compiler, and
// its result goes in through counts.reserved, which decides whether code is packaged. Header and
// arrays share one allocation, released with free and not with delete.
struct BlockFree {
    void operator()(ScriptBlock* b) const { std::free(b); }
};
using BlockPtr = std::unique_ptr<ScriptBlock, BlockFree>;

// The stored block as the header documents it: 14 header words, pointers
// as file offsets from X, then the array words.
std::vector<int32_t> Stored(const ScriptBlock* b, int32_t x)
{
    // A null pointer is stored as 0, not as x, so an absent array stays distinct from an offset.
    auto ptr = [&](const void* p) { return p ? x + ScriptBlockOffset(b, p) : 0; };
    std::vector<int32_t> w = {b->dofCount,       ptr(b->dofArray),   b->switchCount,
                              ptr(b->switchArray), b->animVarCount,  ptr(b->animVars),
                              b->slotCount,      ptr(b->slotArray),  b->reserved,
                              b->blockSize,      ptr(b->code),       ptr(b->codeEntry),
                              b->dynVertexCount, ptr(b->dynVertexArray)};
    const int32_t* words = ScriptBlockWords(b);
    // blockSize is in bytes and includes the header: the smallest script's 72 bytes leave (72 -
    // 56) / 4 = 4 words, two code entries of two words.
    for (int32_t k = 0; k < (b->blockSize - kScriptBlockHeaderSize) / 4; k++)
        w.push_back(words[k]);
    return w;
}

TEST(ScriptBlock, WithoutScriptOrTables)
{
    ScriptCompiler compiler;
    ScriptBlock counts = {};
    BlockPtr b(compiler.BuildScriptBlock(counts));
    ASSERT_TRUE(b);
    std::vector<int32_t> expected(14, 0);
    expected[9] = 56;  // blockSize alone
    EXPECT_EQ(Stored(b.get(), 128), expected);
}

TEST(ScriptBlock, SmallestScript)
{
    ScriptCompiler compiler;
    ScriptBlock counts = {};
    counts.reserved = CompileText(compiler, "ANSVAR{}ANSINIT{}ANSCODE{}").result;
    ASSERT_EQ(counts.reserved, 1);
    BlockPtr b(compiler.BuildScriptBlock(counts));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->blockSize, 72);
    EXPECT_EQ(b->animVarCount, 0);
    EXPECT_EQ(b->animVars, nullptr);
    EXPECT_EQ(ScriptBlockOffset(b.get(), b->code), 56);
    // codeEntry skips ANSINIT, which here is only its end marker: 56 + 8 = 64.
    EXPECT_EQ(ScriptBlockOffset(b.get(), b->codeEntry), 64);
    EXPECT_EQ(CodeText(b->code, 2), "58 58");
    std::vector<int32_t> stored = Stored(b.get(), 0);
    EXPECT_EQ(stored.size(), 72u / 4);
    EXPECT_EQ(stored[10], 56);  // code
    EXPECT_EQ(stored[11], 64);  // codeEntry
}

TEST(ScriptBlock, AllArrays)
{
    ScriptCompiler compiler;
    Compiled c = CompileText(compiler, Script("LONG a; FLOAT f[2];", "a = 1;", "f = 2.5; EXIT;"));
    ASSERT_EQ(c.result, 1) << c.output;
    // 1075838976 is the bit pattern of 2.5f. The bare name f stands for its first element, index
    // 1, and EXIT jumps one entry ahead to the end marker.
    ASSERT_EQ(c.code, "0 5/1 36 58 1/1 6/1075838976 36 40/1 58");
    uint32_t switches[] = {3, 5};
    ScriptBlock counts = {};
    counts.dofCount = 2;
    counts.switchCount = 2;
    counts.switchArray = switches;
    counts.slotCount = 1;
    counts.dynVertexCount = 1;
    counts.reserved = c.result;
    BlockPtr b(compiler.BuildScriptBlock(counts));
    ASSERT_TRUE(b);
    const int32_t V = 3, N = 9, I = 4;
    EXPECT_EQ(b->blockSize, 56 + 16 + 8 + 4 + 16 + 8 * V + 8 * N);
    // The 1 passed in does not survive into the block.
    EXPECT_EQ(b->reserved, 0);

    const int32_t X = 1000;  // the block's file offset
    std::vector<int32_t> w = Stored(b.get(), X);
    ASSERT_EQ(w.size(), size_t(b->blockSize / 4));
    // The arrays lie back to back from byte 56: DOF 16 bytes, switches 8, slots 4, dynamic
    // vertices 16 and variables 24, which puts the code at 124.
    const std::vector<int32_t> head = {2, X + 56, 2, X + 72, V, X + 100, 1, X + 80,
                                       0, b->blockSize, X + 124, X + 124 + 8 * I, 1, X + 84};
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 14), head);
    // DOF array zero, switch values, slot zero, dynamic vertex zero
    const std::vector<int32_t> tables = {0, 0, 0, 0, 3, 5, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int32_t>(w.begin() + 14, w.begin() + 25), tables);
    // variables: LONG a, FLOAT f[2], all 0
    const std::vector<int32_t> vars = {0, 0, 1, 0, 1, 0};
    // A variable is two words, type then value, so the two FLOAT elements give 1, 0 twice.
    EXPECT_EQ(std::vector<int32_t>(w.begin() + 25, w.begin() + 31), vars);
    EXPECT_EQ(CodeText(reinterpret_cast<const CodeEntry*>(w.data() + 31), N), c.code);
    EXPECT_EQ(b->codeEntry->opcode, 1);  // the first ANSCODE instruction
}

TEST(ScriptBlock, ScriptWithoutVariables)
{
    ScriptCompiler compiler;
    ScriptBlock counts = {};
    counts.dynVertexCount = 2;
    counts.reserved = CompileText(compiler, Script("", "", "TIME;")).result;
    BlockPtr b(compiler.BuildScriptBlock(counts));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->animVars, nullptr);
    // An array with a count of 0 takes no space, so the first one present follows the header
    // directly.
    EXPECT_EQ(ScriptBlockOffset(b.get(), b->dynVertexArray), 56);
    EXPECT_EQ(ScriptBlockOffset(b.get(), b->code), 56 + 32);
    // The three entries are 58 for the empty ANSINIT, then 7 and 58.
    EXPECT_EQ(b->blockSize, 56 + 32 + 8 * 3);
}

TEST(ScriptBlock, FailedCompilePackagesNoCode)
{
    ScriptCompiler compiler;
    ScriptBlock counts = {};
    counts.slotCount = 3;
    // The declaration of a is read before the error, yet the result 0 keeps variables as well as
    // code out of the block.
    counts.reserved = CompileText(compiler, Script("LONG a;", "a = ;", "")).result;
    ASSERT_EQ(counts.reserved, 0);
    BlockPtr b(compiler.BuildScriptBlock(counts));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->blockSize, 56 + 12);
    EXPECT_EQ(b->animVarCount, 0);
    EXPECT_EQ(b->animVars, nullptr);
    EXPECT_EQ(b->code, nullptr);
    EXPECT_EQ(b->codeEntry, nullptr);
    EXPECT_EQ(ScriptBlockOffset(b.get(), b->slotArray), 56);
}

TEST(ScriptBlock, UnusableCountsGiveNoBlock)
{
    ScriptCompiler compiler;
    ScriptBlock counts = {};
    counts.dofCount = -1;
    EXPECT_EQ(compiler.BuildScriptBlock(counts), nullptr);
    // At 8 bytes a DOF this would need about 16 GiB, which the signed 32-bit blockSize cannot
    // hold.
    counts.dofCount = 0x7FFFFFFF;  // past what a stored block can say
    EXPECT_EQ(compiler.BuildScriptBlock(counts), nullptr);
}

}  // namespace

// Surface calls through the operations the engine handed back at the open.
#include "engine_host.h"

namespace {

// Checks which engine operation each exported surface call reaches, with what arguments, and what
// comes back. SetUp opens a device whose operations land in entry 2; a created surface carries
// that number at 0x1C, and later calls find their operations through it. Tests set answers in the
// shared engine record before a call and read what arrived afterwards.
class ZelSurfaces : public ZelEngineHost {
protected:
    void SetUp() override
    {
        ZelEngineHost::SetUp();
        engine = Engine("zel565.dll");
        Start();
        engine->openIndex = 2;
        ASSERT_EQ(Open(kCard, 0), 2);
    }
    // Valid only after a first surface call and up to the 64th: the engine keeps counting past the
    // calls it stores.
    const SurfaceCall& LastOp() const { return engine->surfaceCalls[engine->surfaceCallCount - 1]; }
    uint32_t Counter() const { return FieldAt(engine->swapBlock, 0x424EC, 4); }
    TestEngine* engine = nullptr;
};

TEST_F(ZelSurfaces, CreateMarksTheSurfaceAndItsBackBufferWithTheEntry)
{
    engine->withBackBuffer = true;
    void* s = zel.ZELCreateSurface(2, 3, 4, 5, 6, 7, 8, 9);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(LastOp().slot, 0u);
    // The entry number 2 does not travel on: the engine's device object and engine value take its
    // place, so eight arguments become nine.
    EXPECT_EQ(std::vector<uint32_t>(LastOp().args, LastOp().args + 9),
              (std::vector<uint32_t>{0xD0D0D0D0, 0xE0E0E0E0, 3, 4, 5, 6, 7, 8, 9}));
    void* back = zel.ZELGetBackbuffer(s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, engine->surfaces[1]);
    // The test engine never writes 0x1C, so both marks come from ZELCreateSurface; without the
    // second one, the lock of the back buffer below could not find its entry.
    EXPECT_EQ(FieldAt(static_cast<uint8_t*>(s), 0x1C, 4), 2u);
    EXPECT_EQ(FieldAt(static_cast<uint8_t*>(back), 0x1C, 4), 2u);
    EXPECT_EQ(zel.ZELLockSurface(back), 2003);
    EXPECT_EQ(LastOp().slot, 3u);
    EXPECT_EQ(LastOp().args[0], Address(back));
}

TEST_F(ZelSurfaces, EachCallReachesItsSlotWithItsArguments)
{
    void* s = zel.ZELCreateSurface(2, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    void* ctx = engine->contextObject;
    const uint32_t S = Address(s);
    const uint32_t dev = 0xD0D0D0D0;
    struct Case {
        const char* call;
        std::function<int32_t()> run;
        uint32_t slot;
        std::vector<uint32_t> args;
        int32_t answer;
    };
    // Answers are 2000 plus the slot, except that ZELSetWindowRect returns 0 and not the engine's
    // 2009. Both swap calls share slot 8. Release can stand first because the test engine only
    // records it and leaves the surface's memory in place.
    const Case cases[] = {
        {"Release", [&] { return zel.ZELReleaseSurface(s); }, 1, {S}, 2001},
        {"Describe", [&] { return zel.ZELGetSurfaceDescription(s, 0x22); }, 2, {S, 0x22}, 2002},
        {"Lock", [&] { return zel.ZELLockSurface(s); }, 3, {S}, 2003},
        {"Unlock", [&] { return zel.ZELUnlockSurface(s); }, 4, {S}, 2004},
        {"Blt", [&] { return zel.ZELBlt(s, 1, 2, 3); }, 5, {S, 1, 2, 3}, 2005},
        {"BltTransparent", [&] { return zel.ZELBltTransparent(s, 4, 5, 6); }, 6, {S, 4, 5, 6}, 2006},
        {"SetChromaKey", [&] { return zel.ZELSetChromaKey(s, 7, 8); }, 7, {S, 7, 8}, 2007},
        {"SwapBuffers", [&] { return zel.ZELSwapBuffers(ctx, s); }, 8, {Address(ctx), S}, 2008},
        {"SwapSurface", [&] { return zel.ZELSwapSurface(ctx, s); }, 8, {Address(ctx), S}, 2008},
        {"SetWindowRect", [&] { return zel.ZELSetWindowRect(s, 9); }, 9, {S, 9}, 0},
        {"RestoreSurface", [&] { return zel.ZELRestoreSurface(s); }, 10, {dev, S}, 2010},
        {"RestoreDisplayMode", [&] { return zel.ZELRestoreDisplayMode(s); }, 11, {dev, S}, 2011},
        {"BltFill", [&] { return zel.ZELBltFill(s, 10, 11, 12); }, 12, {S, 10, 11, 12}, 2012},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.answer) << c.call;
        EXPECT_EQ(LastOp().slot, c.slot) << c.call;
        EXPECT_EQ(std::vector<uint32_t>(LastOp().args, LastOp().args + LastOp().argCount), c.args) << c.call;
    }
}

TEST_F(ZelSurfaces, SwapBuffersCountsOnlyForFlaggedSurfaces)
{
    void* s = zel.ZELCreateSurface(2, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    void* ctx = engine->contextObject;
    // Bit 0 of this byte turns the counting on: 0xFE sets the other seven bits and the counter
    // stays 0, then 0x01 makes three swaps count as 3.
    auto* flags = static_cast<uint8_t*>(s) + 0x3C;
    *flags = 0xFE;
    zel.ZELSwapBuffers(ctx, s);
    EXPECT_EQ(Counter(), 0u);
    *flags = 0x01;
    for (int i = 0; i < 3; i++)
        zel.ZELSwapBuffers(ctx, s);
    EXPECT_EQ(Counter(), 3u);
    zel.ZELSwapSurface(ctx, s);
    EXPECT_EQ(Counter(), 3u) << "ZELSwapSurface never counts";
    // One create, then one unflagged swap, three flagged ones and one ZELSwapSurface: the flag
    // governs the counter, not whether the engine is called.
    EXPECT_EQ(engine->surfaceCallCount, 1 + 5);
}

TEST_F(ZelSurfaces, NullCreateAnswerIsHandedBack)
{
    engine->createNull = true;
    EXPECT_EQ(zel.ZELCreateSurface(2, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(engine->surfaceCallCount, 1);
}

TEST_F(ZelSurfaces, EntryOutOfRangeOrClosedReachesNoOperation)
{
    void* s = zel.ZELCreateSurface(2, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    int calls = engine->surfaceCallCount;
    EXPECT_EQ(zel.ZELCreateSurface(0, 0, 0, 0, 0, 0, 0, 0), nullptr) << "entry 0 was never opened";
    EXPECT_EQ(zel.ZELCreateSurface(8, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(zel.ZELCreateSurface(-1, 0, 0, 0, 0, 0, 0, 0), nullptr);
    auto* index = static_cast<uint8_t*>(s) + 0x1C;
    index[0] = 9;
    EXPECT_EQ(zel.ZELLockSurface(s), 0);
    EXPECT_EQ(zel.ZELSwapBuffers(engine->contextObject, s), 0);
    // Puts the valid entry back, so that the lock after the close is refused because the device is
    // closed and not for a bad number.
    index[0] = 2;
    EXPECT_EQ(zel.ZELLockSurface(nullptr), 0);
    EXPECT_EQ(zel.ZELGetBackbuffer(nullptr), nullptr);
    EXPECT_EQ(engine->surfaceCallCount, calls);

    // 1018 is the test engine's default answer, 1000 plus the type, so the close did reach it as
    // message 18.
    EXPECT_EQ(zel.ZELCloseDevice(2), 1018);
    EXPECT_EQ(zel.ZELLockSurface(s), 0) << "closed: the engine may be gone";
    EXPECT_EQ(zel.ZELCreateSurface(2, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(engine->surfaceCallCount, calls);
}

TEST_F(ZelSurfaces, OperationsStayAfterTheLastContextGoes)
{
    int32_t h = zel.ZELCreateRC(2);
    ASSERT_NE(h, 0);
    void* s = zel.ZELCreateSurface(2, 0, 0, 0, 0, 0, 0, 0);
    zel.ZELDeleteRC(h);
    EXPECT_EQ(zel.ZELGetNumContexts(2), 0);
    EXPECT_EQ(zel.ZELLockSurface(s), 2003) << "the open's reference keeps the engine";
}

TEST_F(ZelSurfaces, EmptySlotsAreNotCalled)
{
    TestEngine* other = Engine("zelbgr.dll");
    other->leaveOpsEmpty = true;
    other->openIndex = 4;
    Driver("zeld3d.zel", "device hal 1\nmode 512 384 0xFF0000 0xFF00 0xFF 24\n");
    Unload();
    Start();
    // This second engine has openIndex 4 and the first has 2, so the answer shows that the 24-bit
    // mode with red in 0xFF0000 led to zelbgr.dll.
    ASSERT_EQ(Open(0, 0, 1, "Direct3D"), 4);
    EXPECT_EQ(zel.ZELCreateSurface(4, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

}  // namespace

// Rendering contexts and the dispatcher through a loaded copy of the library.
#include "engine_host.h"

namespace {

// Every test here begins with entry 0 already open on zel565.dll, so the engine has one recorded
// call before the test body runs.
class ZelContexts : public ZelEngineHost {
protected:
    void SetUp() override
    {
        // The base setup comes first because the engine, the driver files and the loaded library
        // all build on it. A failed assertion in this method keeps the test body from running.
        ZelEngineHost::SetUp();
        engine = Engine("zel565.dll");
        Start();
        ASSERT_EQ(Open(kCard, 0), 0);
    }
    TestEngine* engine = nullptr;
};

// The handle is the engine's own answer, not a number the library makes up: the test engine counts
// up from 0x100 with each create it accepts.
TEST_F(ZelContexts, CreateSendsTheLibrarysOwnMessageAndCounts)
{
    EXPECT_EQ(zel.ZELCreateRC(0), 0x100);
    const EngineCall& c = Last(engine);
    EXPECT_EQ(c.handle, 0u);
    EXPECT_EQ(c.size, 32u);
    EXPECT_EQ(c.extraSize, 0u);
    EXPECT_EQ(c.extra, nullptr);
    // Each triple is offset, width in bytes and expected value, so {0x1C, 2, 640} wants 640 in the
    // two bytes at 0x1C, the width of the mode opened in SetUp.
    ExpectMessage(c, 1, 32, 0, {{0x14, 4, 0}, {0x18, 2, 0}, {0x1A, 2, 0}, {0x1C, 2, 640}, {0x1E, 2, 480}},
                  "create");
    EXPECT_EQ(zel.ZELGetNumContexts(0), 1);
    EXPECT_EQ(zel.ZELCreateRC(0), 0x101);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 2);
}

// Each further open answers the entry that already exists and sends nothing, yet it still replaces
// the mode that ZELCreateRC judges by. Thus 8 and 15 bits refuse a context and going back to the
// 16-bit mode allows it.
TEST_F(ZelContexts, OnlyTheLatestOpenCountsForTheBitsPerPixel)
{
    Engine("zel.dll");
    ASSERT_EQ(Open(kCard, 3), 0) << "8 bits, same driver file: the first entry";
    EXPECT_EQ(zel.ZELCreateRC(0), 0);
    ASSERT_EQ(Open(kCard, 2), 0);
    EXPECT_EQ(zel.ZELCreateRC(0), 0) << "15 bits";
    ASSERT_EQ(Open(kCard, 0), 0);
    EXPECT_EQ(zel.ZELCreateRC(0), 0x100);
    EXPECT_EQ(engine->callCount, 2) << "the open and one create";
}

// The limit is on live contexts, not on how many were ever created, so deleting one makes room for
// another.
TEST_F(ZelContexts, AtMost32ContextsLive)
{
    std::vector<int32_t> handles;
    for (int i = 0; i < 32; i++)
        handles.push_back(zel.ZELCreateRC(0));
    EXPECT_EQ(handles.back(), 0x100 + 31);
    int calls = engine->callCount;
    EXPECT_EQ(zel.ZELCreateRC(0), 0);
    EXPECT_EQ(engine->callCount, calls) << "the 33rd is not sent";
    EXPECT_EQ(zel.ZELDeleteRC(handles[7]), 0);
    // The refused 33rd create never reached the engine and used up no handle. The next one is
    // therefore 0x120, not 0x121, and the freed 0x107 is not given out again.
    EXPECT_EQ(zel.ZELCreateRC(0), 0x100 + 32);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 32);
    // Handle 7 is already dead, so this loop deletes 31 contexts and the line after it the 32nd,
    // which brings the count to zero.
    for (int i = 0; i < 32; i++)
        if (i != 7)
            zel.ZELDeleteRC(handles[i]);
    zel.ZELDeleteRC(0x100 + 32);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 0);
}

TEST_F(ZelContexts, DeleteSendsTheHandleAndDeadHandlesReachNothing)
{
    int32_t h = zel.ZELCreateRC(0);
    ASSERT_EQ(h, 0x100);
    // 1003 is the engine's answer to a type 3 message, as 1018 is to a type 18 close, so seeing it
    // proves that the call got through.
    EXPECT_EQ(zel.ZELGetState(h, 1), 1003);
    EXPECT_EQ(zel.ZELDeleteRC(h), 0);
    const EngineCall& c = Last(engine);
    EXPECT_EQ(c.handle, 0u);
    EXPECT_EQ(c.size, 28u);
    ExpectMessage(c, 2, 28, 0x100, {}, "delete");
    int calls = engine->callCount;
    // The three values are a handle just deleted, zero, and a number never handed out. For each
    // the library must answer by itself, without the engine.
    for (uint32_t dead : {0x100u, 0u, 0x555u}) {
        EXPECT_EQ(zel.ZELDeleteRC(dead), 0);
        EXPECT_EQ(zel.ZELGetState(dead, 1), 0);
        EXPECT_EQ(zel.ZELStartFrame(dead), 0);
        EXPECT_EQ(zel.ZELAttachSurface(dead, nullptr, 0), 0);
        // Unlike its neighbours, this call answers 1 for a dead handle, not 0.
        EXPECT_EQ(zel.ZELLoadTexture(dead, 16, 0, 1, 1, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(engine->callCount, calls);
}

TEST_F(ZelContexts, LastContextDeletedEmptiesTheEntryAndTheNextOpenLoadsAgain)
{
    int32_t a = zel.ZELCreateRC(0);
    int32_t b = zel.ZELCreateRC(0);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 2);
    zel.ZELDeleteRC(a);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 1);
    zel.ZELDeleteRC(b);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 0);
    // The first four bytes of a message are its type and 17 is an open, so this counts the opens
    // sent so far: the one from SetUp.
    int opens = 0;
    for (int i = 0; i < engine->callCount; i++)
        opens += FieldAt(engine->calls[i].bytes, 0, 4) == 17;
    EXPECT_EQ(opens, 1);
    engine->openIndex = 0;
    EXPECT_EQ(Open(kCard, 0), 0);
    ExpectMessage(Last(engine), 17, 164, 0, {}, "a new open message");
    EXPECT_EQ(zel.ZELCreateRC(0), 0x102) << "the entry works again";
}

// Two engines are open at once, and the context handle alone must decide which of them gets a
// message.
TEST_F(ZelContexts, MessagesReachTheRightContextWithTheCallersSizes)
{
    Engine("zelbgr.dll");
    TestEngine* other = installed["zelbgr.dll"];
    Driver("zeld3d.zel", "device hal 1\nmode 512 384 0xFF0000 0xFF00 0xFF 24\n");
    // The driver list is built at initialization, so the library has to be loaded again before it
    // can see the driver file just added.
    Unload();
    Start();
    // The engine's answer to an open becomes the entry number. The two engines need different
    // answers to occupy entries 0 and 1 side by side.
    engine->openIndex = 0;
    other->openIndex = 1;
    ASSERT_EQ(Open(kCard, 0), 0);
    ASSERT_EQ(Open(0, 0, 1, "Direct3D"), 1);
    int32_t first = zel.ZELCreateRC(0);
    // Both engines hand out handles from their own counters, so this one is moved to 0x900 to keep
    // its handles apart from the other's 0x100.
    other->nextHandle = 0x900;
    int32_t second = zel.ZELCreateRC(1);
    ASSERT_EQ(second, 0x900);
    // Alternating twice would expose a dispatcher that stayed with the engine it used last.
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(zel.ZELGetState(first, 0), 1003);
        EXPECT_EQ(Last(engine).handle, static_cast<uint32_t>(first));
        EXPECT_EQ(zel.ZELGetState(second, 0), 1003);
        EXPECT_EQ(Last(other).handle, static_cast<uint32_t>(second));
    }
    // A message built by the host: size and extra pass unchanged.
    uint8_t message[28] = {};
    // Type 3 goes at offset 0, the size 28 at 4 and the context handle at 8. Routing follows that
    // inner handle: the call arrives although its first argument, 0xDEAD, names no context.
    message[0] = 3;
    message[4] = 28;
    memcpy(message + 8, &second, 4);
    uint8_t extra[4];
    other->answerSet[3] = true;
    other->answers[3] = -42;
    EXPECT_EQ(zel.ZELMessage(0xDEAD, 999, message, 77, extra), -42);
    EXPECT_EQ(Last(other).size, 999u);
    EXPECT_EQ(Last(other).extraSize, 77u);
    EXPECT_EQ(Last(other).extra, extra);
}

// The types lie just below and just above the known range, where 18 is the close message, and at
// the far end. A live handle is used so that the type alone can be the reason for refusal.
TEST_F(ZelContexts, UnknownTypesAnswerZero)
{
    int32_t h = zel.ZELCreateRC(0);
    int calls = engine->callCount;
    for (uint32_t type : {0u, 19u, 0xFFFFFFFFu}) {
        uint32_t message[8] = {type, 28, static_cast<uint32_t>(h)};
        EXPECT_EQ(zel.ZELMessage(0, 28, message, 0, nullptr), 0) << type;
    }
    EXPECT_EQ(zel.ZELMessage(0, 28, nullptr, 0, nullptr), 0);
    EXPECT_EQ(engine->callCount, calls);
}

// An engine answer of 0 to a create means failure, and the library must then keep no count for it.
// The later success shows that the entry itself stays usable.
TEST_F(ZelContexts, RefusedCreateLeavesNoContext)
{
    engine->answerSet[1] = true;
    engine->answers[1] = 0;
    EXPECT_EQ(zel.ZELCreateRC(0), 0);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 0);
    engine->answerSet[1] = false;
    EXPECT_EQ(zel.ZELCreateRC(0), 0x100);
}

// Entry 3 is within the table but was never opened, which is reported aloud, unlike an index
// outside the table.
TEST_F(ZelContexts, CreateOnAnEntryThatIsNotOpenShowsTheBox)
{
    StderrCapture err(dir.File("stderr.txt"));
    EXPECT_EQ(zel.ZELCreateRC(3), 0);
    EXPECT_EQ(err.Text(), "ZEL: ZEL: Failed to load ZEL driver, Error zel565.dll\n")
        << "the box names the latest open's engine";
    EXPECT_EQ(zel.ZELGetNumContexts(3), 0);
}

// The table holds entries 0 to 7, so 8 is the first index past it.
TEST_F(ZelContexts, IndicesOutsideTheTableAreRefusedQuietly)
{
    StderrCapture err(dir.File("stderr.txt"));
    int calls = engine->callCount;
    for (int32_t index : {-1, 8, 0x7FFFFFFF}) {
        EXPECT_EQ(zel.ZELCreateRC(index), 0) << index;
        EXPECT_EQ(zel.ZELGetNumContexts(index), 0) << index;
    }
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(engine->callCount, calls);
}

// Closing the device does not end its contexts: the entry's count stays at 1 until the context is
// deleted.
TEST_F(ZelContexts, ContextOutlivesTheClose)
{
    int32_t h = zel.ZELCreateRC(0);
    EXPECT_EQ(zel.ZELCloseDevice(0), 1018);
    EXPECT_EQ(zel.ZELGetState(h, 0), 1003) << "the context keeps its own reference";
    EXPECT_EQ(zel.ZELGetNumContexts(0), 1);
    EXPECT_EQ(zel.ZELDeleteRC(h), 0);
    EXPECT_EQ(zel.ZELGetNumContexts(0), 0);
}

}  // namespace

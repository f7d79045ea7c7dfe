// Every exported rendering call's message, byte for byte, as the engine
// receives it.
#include <functional>

#include "engine_host.h"

namespace {

// Calls the rendering exports on a live context and compares the bytes the test engine recorded
// with the expected layout. SetUp installs the engine before the library starts, opens the card in
// its 565 mode and creates the context that the tests address. Many arguments are wider than their
// fields or easy to recognise, so a value that is misplaced or not cut shows up. The engine's
// callCount tells whether a message was sent at all, which is how refused calls are told from
// delivered ones.
class ZelMessages : public ZelEngineHost {
protected:
    void SetUp() override
    {
        ZelEngineHost::SetUp();
        engine = Engine("zel565.dll");
        Start();
        ASSERT_EQ(Open(kCard, 0), 0);
        context = static_cast<uint32_t>(zel.ZELCreateRC(0));
        // The tests expect this handle in the message header, so a failed create has to stop them
        // here.
        ASSERT_EQ(context, 0x100u);
    }
    TestEngine* engine = nullptr;
    uint32_t context = 0;
};

TEST_F(ZelMessages, EachCallBuildsItsLayout)
{
    struct Case {
        const char* call;
        std::function<int32_t()> send;
        // Apart from LoadTexture, which answers 1, the answer is 1000 plus the message type, which
        // shows that the engine's result is handed back to the caller.
        int32_t answer;
        // Some sizes depend on the arguments. LoadTexture is 36 bytes plus the pixels: 64 by 32 at
        // 16 bits gives 36 + 4096 = 4132. LoadTexturePalette is 32 bytes plus 4 for an entry: 256
        // entries give 1056, and 0x10002, cut to 2, gives 40.
        uint32_t type, size;
        // Offsets count from the start of the message; type, size and context fill the first 12
        // bytes, so these begin at 0x0C.
        std::vector<Field> fields;
    };
    const uint32_t h = context;
    // Arguments bound for 16-bit fields keep their low half, so 0x11111 arrives as 0x1111. Bitmap
    // also moves its address by the product of two arguments taken as signed 16-bit numbers: 640
    // times 2 adds 1280, while 0x1FFFF is -1 and 0x20003 is 3, so address 100 becomes 97.
    const Case cases[] = {
        {"GetState", [&] { return zel.ZELGetState(h, 0xA1B2C3D4); }, 1003, 3, 28, {{0x0C, 4, 0xA1B2C3D4}}},
        {"NewTexture", [&] { return zel.ZELNewTexture(h, 0x10001, 0x20002, 0x3FFFF, 4); }, 1004, 4, 20,
         {{0x0C, 2, 1}, {0x0E, 2, 2}, {0x10, 2, 0xFFFF}, {0x12, 2, 4}}},
        {"LoadTexture", [&] { return zel.ZELLoadTexture(h, 16, 0x11111, 64, 32, 0x55555, 0x77777777, 0x88888888, 0x99999999); },
         1, 5, 4132,
         {{0x0C, 2, 16}, {0x0E, 2, 0x1111}, {0x10, 2, 64}, {0x12, 2, 32}, {0x14, 2, 0x5555},
          {0x18, 4, 0x77777777}, {0x1C, 4, 0x88888888}, {0x20, 4, 0x99999999}}},
        {"LoadTexture low 16 bits", [&] { return zel.ZELLoadTexture(h, 0x10018, 0, 0x20010, 0x30008, 0, 0, 0, 0); },
         1, 5, 36 + 3 * 16 * 8, {{0x0C, 2, 0x18}, {0x10, 2, 0x10}, {0x12, 2, 8}}},
        {"FreeTexture", [&] { return zel.ZELFreeTexture(h, 0xCAFE); }, 1006, 6, 28, {{0x10, 4, 0xCAFE}}},
        {"SetState", [&] { return zel.ZELSetState(h, 7, 0x99); }, 1007, 7, 32,
         {{0x0C, 4, 1}, {0x10, 4, 7}, {0x14, 4, 0x99}, {0x18, 4, 0}, {0x1C, 4, 0}}},
        {"RestoreStateID", [&] { return zel.ZELRestoreStateID(h, 0x42); }, 1007, 7, 32,
         {{0x0C, 4, 2}, {0x14, 4, 0x42}, {0x18, 4, 0}, {0x1C, 4, 0}}},
        {"StartFrame", [&] { return zel.ZELStartFrame(h); }, 1007, 7, 28, {{0x0C, 4, 3}, {0x14, 4, 0}, {0x18, 4, 0}}},
        {"FinishFrame", [&] { return zel.ZELFinishFrame(h, 0x12345678); }, 1007, 7, 28,
         {{0x0C, 4, 4}, {0x10, 4, 0x12345678}, {0x14, 4, 0}, {0x18, 4, 0}}},
        {"ClearBuffers", [&] { return zel.ZELClearBuffers(h, 0x12345); }, 1007, 7, 28,
         {{0x0C, 4, 5}, {0x10, 4, 0x2345}, {0x18, 4, 0}}},
        {"Bitmap a7 0", [&] { return zel.ZELBitmap(h, 1, 2, 3, 640, 5, 0, 8, 9, 0x10000); }, 1008, 8, 32,
         {{0x0C, 2, 1}, {0x0E, 2, 2}, {0x10, 2, 3}, {0x12, 2, 640}, {0x14, 2, 5}, {0x16, 2, 0},
          {0x18, 2, 8}, {0x1A, 2, 9}, {0x1C, 4, 0x10000}}},
        {"Bitmap a7 2", [&] { return zel.ZELBitmap(h, 1, 2, 3, 640, 5, 2, 8, 9, 0x10000); }, 1008, 8, 32,
         {{0x12, 2, 640}, {0x1C, 4, 0x10000 + 1280}}},
        {"Bitmap signed 16-bit", [&] { return zel.ZELBitmap(h, 0x10001, 0, 0, 0x1FFFF, 0, 0x20003, 0, 0, 100); },
         1008, 8, 32, {{0x0C, 2, 1}, {0x12, 2, 0xFFFF}, {0x1C, 4, 97}}},
        {"NewTexturePalette", [&] { return zel.ZELNewTexturePalette(h, 0x10005, 7); }, 1009, 9, 32,
         {{0x0C, 2, 0}, {0x0E, 2, 5}, {0x10, 2, 0}, {0x12, 2, 7}, {0x14, 4, 0}, {0x18, 4, 0}}},
        {"LoadTexturePalette", [&] { return zel.ZELLoadTexturePalette(h, 0xA2, 0x10003, 4, 5, 256, 0xA7); }, 1010, 10,
         1056, {{0x0C, 2, 3}, {0x0E, 2, 4}, {0x10, 2, 5}, {0x12, 2, 256}, {0x14, 4, 0xA2}, {0x18, 4, 0}, {0x1C, 4, 0xA7}}},
        {"LoadTexturePalette low 16", [&] { return zel.ZELLoadTexturePalette(h, 0, 0, 0, 0, 0x10002, 0); }, 1010, 10, 40,
         {{0x12, 2, 2}}},
        {"FreeTexturePalette", [&] { return zel.ZELFreeTexturePalette(h, 0xB2); }, 1011, 11, 28, {{0x10, 4, 0xB2}}},
        {"AttachTexturePalette", [&] { return zel.ZELAttachTexturePalette(h, 0xC2, 0xC3); }, 1012, 12, 32,
         {{0x0C, 4, 0}, {0x10, 4, 0}, {0x14, 4, 0xC3}, {0x18, 4, 0xC2}}},
        {"StoreStateID", [&] { return zel.ZELStoreStateID(h); }, 1013, 13, 28, {}},
        {"GetStateID", [&] { return zel.ZELGetStateID(h); }, 1014, 14, 28, {}},
        {"FreeStateID", [&] { return zel.ZELFreeStateID(h, 0xD2); }, 1015, 15, 28, {{0x10, 4, 0xD2}}},
        {"AttachSurface", [&] { return zel.ZELAttachSurface(h, reinterpret_cast<void*>(0x12345678), 0xABCDE); },
         1016, 16, 28, {{0x0C, 4, 0xBCDE}, {0x10, 4, 0x12345678}}},
    };
    for (const Case& c : cases) {
        int calls = engine->callCount;
        EXPECT_EQ(c.send(), c.answer) << c.call;
        // This has to stop the test, because without a new call Last would hand back the record of
        // an earlier case.
        ASSERT_EQ(engine->callCount, calls + 1) << c.call;
        const EngineCall& got = Last(engine);
        EXPECT_EQ(got.handle, h) << c.call;
        EXPECT_EQ(got.size, c.size) << c.call << ": the size word is the size passed";
        EXPECT_EQ(got.extraSize, 0u) << c.call;
        EXPECT_EQ(got.extra, nullptr) << c.call;
        // Only the listed fields are compared; a byte that a case does not name can hold anything.
        ExpectMessage(got, c.type, c.size, h, c.fields, c.call);
    }
}

TEST_F(ZelMessages, PrimitiveCarriesItsDataAndAZeroTail)
{
    uint8_t data[96];
    // No byte of the data is zero, so the zero tail checked below cannot be data that ran on.
    for (int i = 0; i < 96; i++)
        data[i] = static_cast<uint8_t>(i + 1);
    // 3 times 32 is 96 bytes of data, between a head of 28 bytes and a tail of 8, which makes 132.
    // The data begins at 0x1C and the tail at 0x7C.
    EXPECT_EQ(zel.ZELPrimitive(context, 9, 0xA3, 3, 32, data), 1007);
    const EngineCall& c = Last(engine);
    EXPECT_EQ(c.size, 132u);
    ExpectMessage(c, 7, 132, context, {{0x0C, 4, 9}, {0x10, 4, 3}, {0x14, 4, 0xA3}, {0x18, 4, 32}}, "primitive");
    EXPECT_EQ(memcmp(c.bytes + 0x1C, data, 96), 0);
    for (uint32_t i = 0x7C; i <= 0x83; i++)
        EXPECT_EQ(c.bytes[i], 0) << i;
}

TEST_F(ZelMessages, PrimitiveDataMustFitItsBuffer)
{
    // One byte more than the 8176 that fit.
    std::vector<uint8_t> data(8177, 0xAB);
    int calls = engine->callCount;
    EXPECT_EQ(zel.ZELPrimitive(context, 1, 0, 8177, 1, data.data()), 0);
    // The product is 2 to the power 32, which in 32 bits would be 0 and pass for a primitive
    // without data.
    EXPECT_EQ(zel.ZELPrimitive(context, 1, 0, 0x10000, 0x10000, data.data()), 0)
        << "a product past 32 bits does not wrap to a small length";
    EXPECT_EQ(zel.ZELPrimitive(context, 1, 0, 4, 1, nullptr), 0) << "data without an address";
    EXPECT_EQ(engine->callCount, calls);
    EXPECT_EQ(zel.ZELPrimitive(context, 1, 0, 8176, 1, data.data()), 1007);
    const EngineCall& c = Last(engine);
    EXPECT_EQ(c.size, 8212u);
    EXPECT_EQ(c.bytes[0x1C + 8175], 0xAB);
    EXPECT_EQ(FieldAt(c.bytes, 8204, 4) | FieldAt(c.bytes, 8208, 4), 0u);
    // With a count of 0 there is nothing to copy, so the null address is accepted and only head
    // and tail are sent: 28 + 8 = 36.
    EXPECT_EQ(zel.ZELPrimitive(context, 2, 0, 0, 5, nullptr), 1007) << "no data at all";
    EXPECT_EQ(Last(engine).size, 36u);
}

TEST_F(ZelMessages, MessagesToADeadContextAreNotSent)
{
    zel.ZELDeleteRC(context);
    int calls = engine->callCount;
    EXPECT_EQ(zel.ZELPrimitive(context, 1, 0, 1, 1, "x"), 0);
    EXPECT_EQ(zel.ZELSetState(context, 1, 1), 0);
    EXPECT_EQ(zel.ZELBitmap(context, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // LoadTexture answers 1 here as it does for a live context, so only the call count shows that
    // nothing was sent.
    EXPECT_EQ(zel.ZELLoadTexture(context, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(engine->callCount, calls);
}

}  // namespace

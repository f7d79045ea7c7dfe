// Device open and close through a loaded copy of the library, with test
// engines recording the open and close messages.
#include <cpuid.h>

#include "engine_host.h"
#include "runtime/messages.h"

namespace {

// Nothing is loaded in advance, so each test installs its engines, drivers and settings first and
// then calls Start or Load itself.
class ZelDevices : public ZelEngineHost {};

TEST_F(ZelDevices, OpenSendsTheDescriptorAndTheCpuBlockAndFillsAnEntry)
{
    TestEngine* e = Engine("zel565.dll");
    Start();
    // The engine picks the entry: whatever it answers to the open message is the index the caller
    // gets back.
    e->openIndex = 3;
    ASSERT_EQ(Open(kCard, 0), 3);
    ASSERT_EQ(e->callCount, 1);
    const EngineCall& c = e->calls[0];
    EXPECT_EQ(c.handle, 0u);
    // The 164 bytes are a 24-byte front part (0x18) followed by a copy of the 140-byte descriptor,
    // whose original is passed as the extra data.
    EXPECT_EQ(c.size, 164u);
    EXPECT_EQ(c.extraSize, 140u);
    ASSERT_NE(c.extra, nullptr);
    // Besides the raw masks, the descriptor carries each mask shifted down to bit 0: 0xF800 gives
    // 31, 0x7E0 gives 63 and 0x1F gives 31. The 2 at 0x1E is the bytes per pixel of a 16-bit mode.
    ExpectMessage(c, 17, 164, 0,
                  {{0x10, 4, 1},
                   // the descriptor copy from 0x18
                   {0x18, 2, 640}, {0x1A, 2, 480}, {0x1C, 2, 16}, {0x1E, 2, 2}, {0x20, 4, 0},
                   {0x24, 4, 0xF800}, {0x28, 4, 0x7E0}, {0x2C, 4, 0x1F}, {0x30, 4, 0},
                   {0x34, 4, 31}, {0x38, 4, 63}, {0x3C, 4, 31}, {0x40, 4, 0}},
                  "open");
    EXPECT_STREQ(reinterpret_cast<const char*>(c.bytes + 0x18 + 0x2E), "gen.zel");
    // The CPU block: detection is off without settings.
    const auto* cpu = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(FieldAt(c.bytes, 0x0C, 4)));
    ASSERT_NE(cpu, nullptr);
    // Pointers travel as four-byte fields, so the first word of the block is itself an address and
    // has to be widened before use.
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(cpu[0])), "MakerUnknown");
    EXPECT_EQ(cpu[2], 5u);
    EXPECT_EQ(cpu[5], 0u);
    // The engine wrote into the descriptor the library handed it, not the copy.
    const auto* d = static_cast<const uint8_t*>(c.extra);
    // The test engine leaves 0xD0 bytes at offset 0x50 of the descriptor. Reading them here, after
    // the open has returned, also relies on the library keeping that descriptor alive.
    EXPECT_EQ(FieldAt(d, 0x50, 4), 0xD0D0D0D0u);
    EXPECT_EQ(FieldAt(c.bytes, 0x18 + 0x50, 4), 0u);
}

// Each case opens one mode and names the single engine file expected to answer. Only that file
// gets installed for the case, so a wrong choice shows up in the answer or in the call count.
TEST_F(ZelDevices, EngineLibraryFollowsThePixelFormat)
{
    struct Case {
        const char* settings;
        int device, mode, flag;
        const char* engine;
    };
    // The fields are settings, device, mode, flag and engine. The two ZELRGBModel cases reuse
    // modes from the cases above them and get the other engine, so the setting outranks the mode's
    // own green mask.
    const Case cases[] = {
        {nullptr, kCard, 0, 1, "zel565.dll"},
        {nullptr, kDisplay, 1, 1, "zel555.dll"},                     // green mask 0x3E0
        {"\"ZELRGBModel\"=\"565\"", kDisplay, 1, 1, "zel565.dll"},
        {"\"ZELRGBModel\"=\"555\"", kCard, 0, 1, "zel555.dll"},
        {nullptr, kCard, 1, 1, "zelbgr.dll"},
        {nullptr, kCard, 2, 1, "zel.dll"},                           // 15 bits: one byte per pixel
        {nullptr, kCard, 3, 1, "zel.dll"},
        {nullptr, kDisplay, 0, 0, "zelargb.dll"},                    // the desktop's format
    };
    for (const Case& c : cases) {
        // A case without settings must remove the registry file, or it would run with those of the
        // case before it.
        if (c.settings)
            Settings({c.settings});
        else
            std::filesystem::remove(registry);
        TestEngine* e = Engine(c.engine);
        // Engine names recur among the cases, so the count is compared with its value before the
        // open and not with a fixed 1.
        int before = e->callCount;
        Start();
        EXPECT_EQ(Open(c.device, c.mode, c.flag), 0) << c.engine;
        EXPECT_EQ(e->callCount, before + 1) << c.engine;
        // Settings are read when the library is loaded, so the next case needs a new load to see
        // its own.
        Unload();
    }
}

TEST_F(ZelDevices, DetectedProcessorAddsItsSuffixes)
{
    uint32_t a, b, c, d;
    // The expected name depends on the machine running the test. Leaf 1 holds the processor family
    // in bits 8 to 11 of the first register: family 6 gives zel565pm.dll, family 5 gives
    // zel565m.dll.
    __cpuid(1, a, b, c, d);
    std::string expect = std::string("zel565") + (((a >> 8) & 0xF) > 5 ? "p" : "") + "m.dll";
    Settings({"\"ZELDetectCPU\"=dword:00000001", "\"ZELDetectMMX\"=dword:00000002"});
    TestEngine* e = Engine(expect);
    Start();
    EXPECT_EQ(Open(kCard, 0), 0) << expect;
    EXPECT_EQ(e->callCount, 1);
}

// Flag 0 mixes two sources: width and height come from the mode asked for, 800x600, while depth
// and masks come from the desktop, 32 bits or 4 bytes per pixel.
TEST_F(ZelDevices, DisplayWithFlagZeroTakesTheDesktopFormatAndTheModeSize)
{
    TestEngine* e = Engine("zelargb.dll");
    Start();
    ASSERT_EQ(Open(kDisplay, 1, 0), 0);
    ExpectMessage(Last(e), 17, 164, 0,
                  {{0x18, 2, 800}, {0x1A, 2, 600}, {0x1C, 2, 32}, {0x1E, 2, 4}, {0x24, 4, 0xFF0000},
                   {0x28, 4, 0xFF00}, {0x2C, 4, 0xFF}, {0x34, 4, 0xFF}, {0x38, 4, 0xFF}, {0x3C, 4, 0xFF}},
                  "display, flag 0");
}

TEST_F(ZelDevices, DisplayWithFlagZeroNeedsADesktopAnswer)
{
    // This driver file has no desktop line, so no desktop format is known and a flag 0 open has
    // nothing to take its format from.
    Driver("gen.zel", "device display 256\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    TestEngine* e = Engine("zel565.dll");
    Start();
    EXPECT_EQ(Open(kDisplay, 0, 0), -1);
    EXPECT_EQ(Open(kDisplay, 0, 1), 0) << "with flag 1 the mode's own format";
    // The refused open was stopped inside the library; the one call belongs to the open with flag
    // 1.
    EXPECT_EQ(e->callCount, 1);
}

// Entries are found by driver file, not by device or mode. While gen.zel is open, any valid open
// of it answers entry 5 and loads no second engine.
TEST_F(ZelDevices, SecondDeviceOfAnOpenDriverFileAnswersTheFirstEntry)
{
    TestEngine* e = Engine("zel565.dll");
    Engine("zelbgr.dll");
    Start();
    e->openIndex = 5;
    ASSERT_EQ(Open(kCard, 0), 5);
    EXPECT_EQ(Open(kDisplay, 0), 5) << "another device";
    EXPECT_EQ(Open(kCard, 1), 5) << "another mode and engine";
    EXPECT_EQ(e->callCount, 1) << "nothing sent";
    // The latest open still describes the descriptor: a 24-bit mode allows a context.
    EXPECT_EQ(zel.ZELCreateRC(5), 0x100);
    EXPECT_EQ(zel.ZELGetNumContexts(5), 1);
}

// Name, device and mode are each checked before an engine is involved, hence the zero calls at the
// end. A null name is refused like an unknown one.
TEST_F(ZelDevices, OpenFailuresAnswerMinusOne)
{
    TestEngine* e = Engine("zel565.dll");
    Start();
    EXPECT_EQ(zel.ZELOpenDevice("NoSuchDriver", 0, 0, 1), -1);
    EXPECT_EQ(zel.ZELOpenDevice(nullptr, 0, 0, 1), -1);
    EXPECT_EQ(Open(2, 0), -1) << "no such device";
    EXPECT_EQ(Open(kCard, 9), -1) << "no such mode";
    EXPECT_EQ(Open(-1, 0), -1);
    EXPECT_EQ(e->callCount, 0);
}

// The lookup ignores letter case, so "twin" fits both drivers, and alpha.zel wins because it comes
// first in folder order.
TEST_F(ZelDevices, DriversSharingANameOpenTheFirstOfThem)
{
    TestEngine* e = Engine("zel565.dll");
    Driver("alpha.zel", "name Twin\ndevice card 256\nmode 800 600 0xF800 0x7E0 0x1F 16\n");
    Driver("beta.zel", "name TWIN\ndevice card 256\nmode 1024 768 0xF800 0x7E0 0x1F 16\n");
    Start();
    ASSERT_GE(zel.ZELOpenDevice("twin", 0, 0, 1), 0);
    ASSERT_EQ(e->callCount, 1);
    EXPECT_EQ(FieldAt(e->calls[0].bytes, 0x18, 2), 800u) << "the mode of the first driver of the name";
    // The later driver's own file name, sent straight: its name leads to the
    // earlier driver's file, so no driver index has this file.
    MsgOpenDevice m = {};
    // The head is type, size and context handle; an open has no context yet, so the handle is 0.
    m.head = {kMsgOpenDevice, 28, 0};
    strcpy(m.driverFileName, "beta.zel");
    EXPECT_EQ(zel.ZELMessage(0, 28, &m, 0, nullptr), -1);
    EXPECT_EQ(e->callCount, 1);
}

// Load alone leaves the driver list empty, so an open that would succeed after Start finds no
// driver by that name.
TEST_F(ZelDevices, OpenBeforeInitializeFindsNoDriver)
{
    TestEngine* e = Engine("zel565.dll");
    Load();
    EXPECT_EQ(Open(kCard, 0), -1);
    EXPECT_EQ(e->callCount, 0);
}

TEST_F(ZelDevices, EngineThatCannotBeLoadedShowsTheBox)
{
    // Installs a library without the message entry point under the engine's name. It can be found
    // but not used, and must fail just like the engine that is absent.
    Engine("zel565.dll", "zelnoentry.dll");
    Start();
    StderrCapture err(dir.File("stderr.txt"));
    EXPECT_EQ(Open(kCard, 0), -1) << "no engMessage";
    EXPECT_EQ(Open(kCard, 1), -1) << "no zelbgr.dll at all";
    EXPECT_EQ(err.Text(), "ZEL: ZEL: Failed to load ZEL driver, Error zel565.dll\n"
                          "ZEL: ZEL: Failed to load ZEL driver, Error zelbgr.dll\n");
}

TEST_F(ZelDevices, OpenAnswerOutsideTheTableIsAFailure)
{
    TestEngine* e = Engine("zel565.dll");
    Start();
    // The table ends at entry 7, so 8 is the nearest wrong answer, and -1 must not pass as an
    // index either.
    for (int32_t answer : {8, -1, 1000}) {
        e->openIndex = answer;
        EXPECT_EQ(Open(kCard, 0), -1) << answer;
    }
    // An entry left behind by a failed open would have answered the next one without a message, so
    // three calls prove that none was.
    EXPECT_EQ(e->callCount, 3) << "each open was sent again: no entry kept it";
    e->openIndex = 7;
    EXPECT_EQ(Open(kCard, 0), 7);
}

TEST_F(ZelDevices, CloseSendsTheIndexAndFreesTheEntry)
{
    TestEngine* e = Engine("zel565.dll");
    Start();
    e->openIndex = 4;
    ASSERT_EQ(Open(kCard, 0), 4);
    e->answerSet[18] = true;
    // A value other than the usual 1018 shows that ZELCloseDevice hands back the engine's answer
    // itself.
    e->answers[18] = 77;
    EXPECT_EQ(zel.ZELCloseDevice(4), 77);
    ASSERT_EQ(e->callCount, 2);
    const EngineCall& c = e->calls[1];
    EXPECT_EQ(c.handle, 0u);
    EXPECT_EQ(c.size, 28u);
    EXPECT_EQ(c.extraSize, 0u);
    EXPECT_EQ(c.extra, nullptr);
    // The entry number travels at offset 0x10, and the context handle in the head stays 0.
    ExpectMessage(c, 18, 28, 0, {{0x10, 4, 4}}, "close");
    // The entry is free: a new open loads and sends again.
    EXPECT_EQ(Open(kCard, 0), 4);
    EXPECT_EQ(e->callCount, 3);
}

TEST_F(ZelDevices, ClosingWhatIsNotOpenSendsNothing)
{
    TestEngine* e = Engine("zel565.dll");
    Start();
    ASSERT_EQ(Open(kCard, 0), 0);
    // 1 and 7 are in the table but not open, the others lie outside it. 0x10000 would hit the open
    // entry 0 if the index were cut to 16 bits.
    for (int32_t index : {1, 7, 8, -1, 0x10000})
        EXPECT_EQ(zel.ZELCloseDevice(index), 0) << index;
    EXPECT_EQ(zel.ZELCloseDevice(0), 1018);
    EXPECT_EQ(zel.ZELCloseDevice(0), 0) << "already closed";
    // The two calls are the open and the one close that found something to close.
    EXPECT_EQ(e->callCount, 2);
}

TEST_F(ZelDevices, DriverFileNameLongerThanTheEntryHoldsIsNotOpened)
{
    // With the extension the names are 31 and 32 characters long. The first takes 32 bytes with
    // its NUL, the second would need 33.
    std::string name31 = std::string(27, 'a') + ".zel";
    std::string name32 = std::string(28, 'b') + ".zel";
    Driver(name31, "name Fits\ndevice card 1\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    Driver(name32, "name TooLong\ndevice card 1\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    TestEngine* e = Engine("zel565.dll");
    Start();
    e->openIndex = 1;
    EXPECT_EQ(zel.ZELOpenDevice("Fits", 0, 0, 1), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(Last(e).bytes + 0x18 + 0x2E), name31.c_str());
    // A different answer is set so that an open wrongly sent would return 2 and not repeat the
    // earlier 1.
    e->openIndex = 2;
    EXPECT_EQ(zel.ZELOpenDevice("TooLong", 0, 0, 1), -1);
    EXPECT_EQ(e->callCount, 1);
}

}  // namespace

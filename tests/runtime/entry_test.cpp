// The load and unload notifications and the platform check, on the inner
// operations with a version and a runtime start the test chooses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>

#include "fake_platform.h"
#include "runtime/contexts.h"
#include "runtime/drivers.h"
#include "runtime/entry.h"
#include "runtime/messages.h"
#include "runtime/zelcore.h"
#include "support/temp_dir.h"

namespace {

// Sends attach and detach notifications to LibraryEntry on the fake platform, with a registry file
// in a temporary folder supplying the settings. A test writes its settings and adjusts gFake
// first, then makes the call and reads the globals it leaves behind. Those globals outlive a test,
// so the fixture zeroes gAttachCount on both sides, and a slot of gRcTable marked as used is free
// again by the end of the test that marked it. The last test swaps in a platform whose allocating
// entries throw, and checks the answers that come out instead of the exception.
class ZelEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This resets gFake as well as gPlatform, so a test changes gFake only after it has run.
        InstallFakePlatform();
        setenv(kRegistryFileVariable, dir.File("hklm.reg").c_str(), 1);
        // InstallFakePlatform leaves the count alone, and an attach that finds it above zero skips
        // the set-up the tests look for.
        gAttachCount = 0;
    }
    void TearDown() override
    {
        RemoveFakePlatform();
        unsetenv(kRegistryFileVariable);
        gAttachCount = 0;
    }
    void Settings(const std::string& values)
    {
        dir.Write("hklm.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]\n" + values);
    }
    TempDir dir;
};

TEST_F(ZelEntry, PlatformCodeFromTheVersion)
{
    struct Case {
        uint32_t version;
        uint16_t code;
    };
    // The low byte is the major version, the next byte the minor one, and a set top bit means not
    // NT. So 0x80000A04 is 4.10 and gives 9, 0x80005F03 is 3.95 and gives 0, and 0x00000003 gives
    // 10 although its major version is only 3.
    const Case cases[] = {
        {0x0A280105, 10}, {0x00000003, 10}, {0x80000004, 9}, {0x80000A04, 9},
        {0x80005F03, 0},  {0x80000003, 0},  {0x80000000, 0}, {0xC0000005, 9},
    };
    for (const Case& c : cases) {
        gFake.version = c.version;
        EXPECT_EQ(GetPlatformCode(), c.code) << std::hex << c.version;
        EXPECT_EQ(CheckPlatform(), c.code != 0);
        EXPECT_EQ(gPlatformCode, c.code);
    }
}

TEST_F(ZelEntry, FirstAttachReadsSettingsAndClearsTheTables)
{
    Settings("\"ZELRGBModel\"=\"565\"\n\"ZELDetectCPU\"=dword:00000000\n");
    // Values that a cleared table cannot hold, so an attach that skipped the clearing would show
    // below.
    gRcTable[3].freeFlag = 0;
    gRcTable[3].handle = 99;
    gDeviceTable[2].driverFileName[0] = 'x';
    gDeviceTable[2].contextCount = 4;
    gContextCache = &gRcTable[3];
    EXPECT_EQ(LibraryEntry(nullptr, kProcessAttach, nullptr), 1);
    EXPECT_EQ(gAttachCount, 1);
    EXPECT_EQ(gRgbModel, 565);
    // ZELDetectCPU is 0, so the family is not taken from the fake processor, whose signature
    // 0x00000F43 has 15 in its family bits.
    EXPECT_EQ(gCpuInfo.family, 5u);
    EXPECT_EQ(gPlatformCode, 10);
    for (const RcSlot& s : gRcTable) {
        EXPECT_EQ(s.freeFlag, 1u);
        EXPECT_EQ(s.handle, 0u);
    }
    EXPECT_EQ(gLiveContexts, 0);
    EXPECT_EQ(gDeviceTable[2].driverFileName[0], '\0');
    EXPECT_EQ(gDeviceTable[2].contextCount, 0);
    EXPECT_EQ(gContextCache, nullptr);
    EXPECT_TRUE(gFake.boxes.empty());
}

TEST_F(ZelEntry, SecondAttachOnlyCountsAndDetachesReleaseNothing)
{
    Settings("\"ZELRGBModel\"=\"565\"\n");
    ASSERT_EQ(LibraryEntry(nullptr, kProcessAttach, nullptr), 1);
    // Read again, this file would turn the model into 555 and ask for detection, which would
    // overwrite the 42.
    Settings("\"ZELRGBModel\"=\"555\"\n\"ZELDetectCPU\"=dword:00000001\n");
    gCpuInfo.family = 42;
    gRcTable[0].freeFlag = 0;
    EXPECT_EQ(LibraryEntry(nullptr, kProcessAttach, nullptr), 1);
    EXPECT_EQ(gAttachCount, 2);
    EXPECT_EQ(gRgbModel, 565) << "the registry is not read again";
    EXPECT_EQ(gCpuInfo.family, 42u) << "nor the processor detected again";
    EXPECT_EQ(gRcTable[0].freeFlag, 0u) << "nor the tables cleared";

    DriverRecord* list = gDriverList;
    EXPECT_EQ(LibraryEntry(nullptr, kProcessDetach, nullptr), 1);
    EXPECT_EQ(LibraryEntry(nullptr, kProcessDetach, nullptr), 1);
    EXPECT_EQ(gAttachCount, 0);
    EXPECT_EQ(gDriverList, list);
    EXPECT_EQ(gRcTable[0].freeFlag, 0u);
    // The last detach leaves the slot in use, and later tests share the table.
    gRcTable[0].freeFlag = 1;
}

TEST_F(ZelEntry, OldPlatformRefusesTheLoadWithoutAMessage)
{
    gFake.version = 0x80005F03;   // 3.95, not of the NT family
    gRcTable[5].freeFlag = 0;
    EXPECT_EQ(LibraryEntry(nullptr, kProcessAttach, nullptr), 0);
    EXPECT_EQ(gPlatformCode, 0);
    EXPECT_TRUE(gFake.boxes.empty());
    EXPECT_EQ(gRcTable[5].freeFlag, 0u) << "the tables are not set up";
    EXPECT_EQ(gAttachCount, 1) << "the loader's detach after a refusal brings it back";
    EXPECT_EQ(LibraryEntry(nullptr, kProcessDetach, nullptr), 1);
    EXPECT_EQ(gAttachCount, 0);
    gRcTable[5].freeFlag = 1;
}

TEST_F(ZelEntry, RuntimeThatCannotStartShowsTheFatalBox)
{
    Settings("\"ZELRGBModel\"=\"565\"\n");
    gFake.runtimeStarts = 0;
    EXPECT_EQ(LibraryEntry(nullptr, kProcessAttach, nullptr), 0);
    EXPECT_EQ(gFake.boxes, std::vector<std::string>{"FATAL ERROR|ZEL: Can't initialize CRT library"});
    // Unlike the refusal of an old platform, this one leaves the count at 0 without a detach.
    EXPECT_EQ(gAttachCount, 0);
    EXPECT_EQ(gRgbModel, 0) << "settings are not read";
    EXPECT_EQ(ReadBytes(dir.File("hklm.reg")).find("ZELGlideDll"), std::string::npos);
}

TEST_F(ZelEntry, OtherReasonsAnswerZeroAndChangeNothing)
{
    Settings("\"ZELRGBModel\"=\"565\"\n");
    // 2 and 3 are the thread notifications of Windows; 99 is no reason at all.
    for (uint32_t reason : {2u, 3u, 99u}) {
        EXPECT_EQ(LibraryEntry(nullptr, reason, nullptr), 0);
        EXPECT_EQ(gAttachCount, 0);
    }
    EXPECT_EQ(gRgbModel, 0);
}

}  // namespace

namespace {

int32_t ThrowingRegOpenKey(const char*, RegKey**) { throw std::bad_alloc(); }
uint32_t ThrowingSearchPath(const char*, uint32_t, char*) { throw std::bad_alloc(); }
void* ThrowingLoadLibrary(const char*) { throw std::bad_alloc(); }

// The fake platform with the entries that allocate made to throw, as they
// do when memory runs out.
ZelPlatform ThrowingPlatform()
{
    // Starting from the fake table keeps the good version and runtime start, so the attach gets as
    // far as the entries that throw.
    ZelPlatform p = gFakePlatform;
    p.RegOpenKey = ThrowingRegOpenKey;
    p.SearchPath = ThrowingSearchPath;
    p.LoadLibrary = ThrowingLoadLibrary;
    return p;
}

// No exception leaves the library: the load notification refuses the load,
// an export answers its failure answer.
TEST_F(ZelEntry, ExceptionsBecomeFailureAnswers)
{
    static const ZelPlatform throwing = ThrowingPlatform();
    gPlatform = &throwing;
    EXPECT_EQ(LibraryEntry(nullptr, kProcessAttach, nullptr), 0);
    EXPECT_EQ(gAttachCount, 0);
    // This call and ZELTerminate give no answer to compare; they pass when no exception comes out
    // of them.
    ZELInitialize(0);
    char name[16];
    EXPECT_EQ(ZELGetDriverName(0, name, sizeof name), nullptr);
    ZELTerminate();
    MsgOpenDevice m = {};
    m.head = {kMsgOpenDevice, 28, 0};
    std::strcpy(m.driverFileName, "GEN.ZEL");
    EXPECT_EQ(ZELMessage(0, 28, &m, 0, nullptr), -1) << "0 would name the first device";
    gPlatform = &gFakePlatform;
}

}  // namespace

// Driver enumeration and the queries, through a loaded copy of the library.
#include <cstring>

#include "zel_host.h"

namespace {

// Resumes one character after the start of each match, so overlapping matches are counted too.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

// The fields are width, height, the red, green and blue masks, and bits per pixel, in the same
// order as on a mode line.
const char* kDesktop565 = "desktop 1024 768 0xF800 0x7E0 0x1F 16\n";

// No engine is needed here, since these tests list and query drivers but never open a device.
class ZelDrivers : public ZelHost {};

// Driver files without a name line show the preset names of gen.zel, zeld3d.zel and zelp2.zel.
// Direct3D moves ahead of Alpha although its file sorts later, and the generic file is recognised
// in capitals as well.
TEST_F(ZelDrivers, OrderIsGenericDirect3DThenTheOthersInFolderOrder)
{
    // Folder order is byte order: "GEN.ZEL" < "alpha.zel" < "zeld3d.zel" < ...
    Driver("GEN.ZEL");
    Driver("alpha.zel", "name Alpha\n");
    Driver("zeld3d.zel");
    Driver("zelp2.zel");
    Driver("zz.zel", "name Zed\n");
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Direct3D", "Alpha", "Permedia2", "Zed"}));
}

// The Glide driver has a fixed place after Direct3D, ahead of aaa.zel, which sorts before it.
// Without the Glide library it keeps that place so that the indices after it do not shift, but it
// has no devices.
TEST_F(ZelDrivers, GlideDriverWithoutTheGlideLibraryStaysEmptyInThirdPlace)
{
    Driver("gen.zel", "device display 256\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    Driver("aaa.zel", "name First\n");
    Driver("gr3dfx.zel", "device voodoo 256\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    Driver("zeld3d.zel");
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Direct3D", "Glide", "First"}));
    char buf[64] = "x";
    // The driver file does describe a device, so a null answer here means the library did not ask
    // for it.
    EXPECT_EQ(zel.ZELGetDeviceName(2, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(DriverLog("gr3dfx.zel"), "") << "the Glide driver file is not even loaded";
}

TEST_F(ZelDrivers, NoGlideDriverFileIsLoadedWithoutTheGlideLibrary)
{
    // Names that differ only in letter case are two files here: each is a
    // Glide driver file, and neither may be loaded without the Glide library.
    Driver("gen.zel");
    Driver("GR3DFX.ZEL", "device voodoo 256\n");
    Driver("gr3dfx.zel", "device voodoo 256\n");
    Load();
    zel.ZELInitialize(0);
    // Both files get the preset name, although neither was loaded to ask for one.
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Glide", "Glide"}));
    char buf[64];
    EXPECT_EQ(zel.ZELGetDeviceName(1, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(zel.ZELGetDeviceName(2, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(DriverLog("GR3DFX.ZEL"), "");
    EXPECT_EQ(DriverLog("gr3dfx.zel"), "");
}

// Being asked first and being listed first are different things: the Glide driver keeps its third
// place, yet its desktop answer is taken before any other driver's.
TEST_F(ZelDrivers, GlideDriverIsAskedFirstWhenTheGlideLibraryIsThere)
{
    Install("gen.zel", "glide2x.dll");   // any file of that name will do
    Driver("aaa.zel", "name First\n" + std::string(kDesktop565));
    Driver("gen.zel");
    // Its desktop differs from the one in aaa.zel in both width and red mask, 800 and 0x7C00
    // against 1024 and 0xF800, so the answer tells which driver gave it.
    Driver("gr3dfx.zel", "device voodoo 256\nmode 640 480 0xF800 0x7E0 0x1F 16\n"
                         "desktop 800 600 0x7C00 0x3E0 0x1F 16\n");
    Driver("zeld3d.zel");
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Direct3D", "Glide", "First"}));
    char buf[64];
    ASSERT_NE(zel.ZELGetDeviceName(2, 0, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "voodoo");
    // The Glide driver was asked first, so its desktop answer is the one kept
    // and the driver after it was never asked for the desktop.
    int32_t w = 0;
    uint32_t red = 0;
    // The caller may pass null for any value it does not want; here only width and red mask are
    // fetched.
    EXPECT_EQ(zel.ZELGetDeviceResolution(0, 0xFFFF, 0xFFFF, &w, nullptr, &red, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(red, 0x7C00u);
    EXPECT_EQ(Count(DriverLog("aaa.zel"), "device=65535 mode=65535"), 0);
}

TEST_F(ZelDrivers, GlideLibraryNameComesFromTheSettings)
{
    Settings({"\"ZELGlideDll\"=\"myglide.dll\""});
    // The file is installed in capitals while the setting is in small letters, so the search for
    // it has to ignore letter case.
    Install("gen.zel", "MYGLIDE.DLL");
    Driver("gen.zel");
    Driver("gr3dfx.zel", "device voodoo 256\n");
    Load();
    zel.ZELInitialize(0);
    char buf[64];
    // The Glide driver is at index 1 here because there is no Direct3D driver to go before it.
    // That it has a device at all shows that the renamed library was found.
    EXPECT_NE(zel.ZELGetDeviceName(1, 0, buf, sizeof buf), nullptr);
}

TEST_F(ZelDrivers, DevicesModesAndTextureWidthsInDriverOrder)
{
    // A mode line belongs to the device line above it, and the number after a device's name is its
    // largest texture width. So the first device has two modes and the second has one.
    Driver("gen.zel", "device Display 2048\n"
                      "mode 640 480 0xF800 0x7E0 0x1F 16\n"
                      "mode 1024 768 0xFF0000 0xFF00 0xFF 32\n"
                      "device second 512\n"
                      "mode 320 200 0 0 0 8\n");
    Load();
    zel.ZELInitialize(0);
    char buf[64];
    ASSERT_NE(zel.ZELGetDeviceName(0, 0, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "Display");
    ASSERT_NE(zel.ZELGetDeviceName(0, 1, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "second");
    EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(0, 0), 2048);
    EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(0, 1), 512);
    EXPECT_EQ(zel.ZELIsDisplay(0, 0), 1) << "letter case ignored";
    EXPECT_EQ(zel.ZELIsDisplay(0, 1), 0);

    int32_t w, h, bpp;
    uint32_t r, g, b;
    // All six values are checked together, each with a different expected number, so that swapped
    // outputs would be noticed.
    ASSERT_EQ(zel.ZELGetDeviceResolution(0, 0, 1, &w, &h, &r, &g, &b, &bpp), 1);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(r, 0xFF0000u);
    EXPECT_EQ(g, 0xFF00u);
    EXPECT_EQ(b, 0xFFu);
    EXPECT_EQ(bpp, 32);
    ASSERT_EQ(zel.ZELGetDeviceResolution(0, 1, 0, &w, nullptr, nullptr, nullptr, nullptr, &bpp), 1);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(bpp, 8);
}

// Each query must treat an index that is negative or one past the end as not found, at every
// level: driver, device and mode.
TEST_F(ZelDrivers, IndicesPastTheEndOrNegativeFindNothing)
{
    Driver("gen.zel", "device display 256\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    Load();
    zel.ZELInitialize(0);
    struct Case {
        int driver, device, mode;
    };
    // The last two cases have 0xFFFF in just one of the two places. The desktop is meant only when
    // both hold it, so these are ordinary numbers out of range.
    const Case cases[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                          {0, 0xFFFF, 3}, {0, 3, 0xFFFF}};
    for (const Case& c : cases) {
        // 77 is a marker: if it is still there after the call, the refused query wrote nothing.
        int32_t w = 77;
        EXPECT_EQ(zel.ZELGetDeviceResolution(c.driver, c.device, c.mode, &w, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
            << c.driver << " " << c.device << " " << c.mode;
        EXPECT_EQ(w, 77);
    }
    EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(0, 1), 0);
    EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(1, 0), 0);
    EXPECT_EQ(zel.ZELIsDisplay(0, 1), 0);
    EXPECT_EQ(zel.ZELIsDisplay(-1, 0), 0);
    char buf[8] = "keep";
    // The two name queries differ on failure: this one leaves the text as it was, while the device
    // query below empties it.
    EXPECT_EQ(zel.ZELGetDriverName(1, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "keep") << "a driver that is not found leaves the buffer alone";
    EXPECT_EQ(zel.ZELGetDeviceName(0, 1, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "") << "a device that is not found leaves an empty string";
}

TEST_F(ZelDrivers, NamesAreCutToTheBufferSizeMinusOne)
{
    Driver("gen.zel", "device displayname 256\n");
    Load();
    zel.ZELInitialize(0);
    struct Case {
        int32_t size;
        const char* driver;
        const char* device;
    };
    // A size of 8 holds seven letters and the NUL, hence "Softwar"; 9 is the smallest that fits
    // the whole of "Software". A size of 1 still succeeds, with an empty string.
    const Case cases[] = {{1, "", ""}, {2, "S", "d"}, {8, "Softwar", "display"}, {9, "Software", "displayn"},
                          {64, "Software", "displayname"}};
    for (const Case& c : cases) {
        char buf[64];
        // Filling the buffer first means the NUL that ends the string must have come from the
        // library.
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(zel.ZELGetDriverName(0, buf, c.size), buf);
        EXPECT_STREQ(buf, c.driver) << c.size;
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(zel.ZELGetDeviceName(0, 0, buf, c.size), buf);
        EXPECT_STREQ(buf, c.device) << c.size;
    }
    // A size below 1 has no room even for the NUL: null, buffer untouched.
    for (int32_t size : {0, -5}) {
        char buf[4] = "abc";
        EXPECT_EQ(zel.ZELGetDriverName(0, buf, size), nullptr);
        EXPECT_EQ(zel.ZELGetDeviceName(0, 0, buf, size), nullptr);
        EXPECT_STREQ(buf, "abc");
    }
}

// Folder order puts loud.zel before quiet.zel. The quiet driver has neither a name nor a preset
// and is listed with an empty name, so an empty name does not mark the end of the list.
TEST_F(ZelDrivers, DriverThatWritesNoNameKeepsItsPresetOrNone)
{
    Driver("gen.zel");
    Driver("zelp2.zel");
    Driver("quiet.zel");
    Driver("loud.zel", "name Loud Renderer\n");
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Loud Renderer", "", "Permedia2"}));
}

// The log fixes the order of the first questions: name, desktop mode, then device 0, whose refusal
// ends the driver's turn.
TEST_F(ZelDrivers, DriverWithoutDevicesWasStillAskedForNameAndDesktop)
{
    Driver("gen.zel");
    Load();
    // The argument of ZELInitialize is passed on to the driver with each name question, which is
    // why the log shows it as the host value.
    zel.ZELInitialize(0x1234ABCD);
    char buf[8];
    EXPECT_EQ(zel.ZELGetDeviceName(0, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(DriverLog("gen.zel"),
              "DevGetDriverName size=50 host=0x1234abcd\n"
              "DevGetDeviceResolution device=65535 mode=65535\n"
              "DevGetDeviceName device=0 size=49 host=0x1234abcd\n");
}

TEST_F(ZelDrivers, EachDeviceIsAskedForItsWidthThenItsModes)
{
    Driver("gen.zel", std::string(kDesktop565) + "device display 256\nmode 1 2 3 4 5 6\n");
    Load();
    zel.ZELInitialize(7);
    // Both lists end at the first refusal: mode 1 closes the modes of device 0 and device 1 closes
    // the devices. The texture width is asked once per device that answered, so device 1 gets no
    // such question.
    EXPECT_EQ(DriverLog("gen.zel"),
              "DevGetDriverName size=50 host=0x7\n"
              "DevGetDeviceResolution device=65535 mode=65535\n"
              "DevGetDeviceName device=0 size=49 host=0x7\n"
              "DevGetMaxTextureWidth\n"
              "DevGetDeviceResolution device=0 mode=0\n"
              "DevGetDeviceResolution device=0 mode=1\n"
              "DevGetDeviceName device=1 size=49 host=0x7\n");
}

TEST_F(ZelDrivers, DriverLackingAnEntryPointStaysWithoutDevices)
{
    Driver("gen.zel");
    // The third argument picks a driver build that lacks an entry point. Its text would name it
    // "Other", so the preset "Direct3D" in the list shows that the name was never asked.
    Driver("zeld3d.zel", "name Other\ndevice display 256\n", "nodevice.zel");
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Direct3D"}));
    char buf[8];
    EXPECT_EQ(zel.ZELGetDeviceName(1, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(DriverLog("zeld3d.zel"), "") << "nothing is called on an incomplete driver";
}

// An answer with red mask 0 does not count as a desktop format, so the search goes on to mid.zel.
// Its mask 0xF800 ends the search, and zlast.zel is not asked.
TEST_F(ZelDrivers, DesktopModeIsAskedUntilARedMaskComes)
{
    Driver("gen.zel", "desktop 1 1 0 0 0 8\n");       // answers, but red mask 0
    Driver("mid.zel", kDesktop565);
    Driver("zlast.zel", "desktop 2 2 0xFF 0 0 32\n");
    Load();
    zel.ZELInitialize(0);
    // Even the driver with the unusable answer is asked once and not tried again.
    EXPECT_EQ(Count(DriverLog("gen.zel"), "device=65535"), 1);
    EXPECT_EQ(Count(DriverLog("mid.zel"), "device=65535"), 1);
    EXPECT_EQ(Count(DriverLog("zlast.zel"), "device=65535"), 0);
    int32_t w, h, bpp;
    uint32_t r, g, b;
    ASSERT_EQ(zel.ZELGetDeviceResolution(5, 0xFFFF, 0xFFFF, &w, &h, &r, &g, &b, &bpp), 1)
        << "the driver index is not looked at";
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(r, 0xF800u);
    EXPECT_EQ(g, 0x7E0u);
    EXPECT_EQ(b, 0x1Fu);
    EXPECT_EQ(bpp, 16);
}

// After initialization a desktop request succeeds even when no driver gave an answer, so a caller
// cannot take the 1 as proof that the format is known.
TEST_F(ZelDrivers, DesktopBeforeAnyAnswerIsSixZeros)
{
    Driver("gen.zel", "device display 256\n");
    Load();
    zel.ZELInitialize(0);
    // Starting from 9 makes sure the zeros were written by the call.
    int32_t w = 9, h = 9, bpp = 9;
    uint32_t r = 9, g = 9, b = 9;
    EXPECT_EQ(zel.ZELGetDeviceResolution(3, 0xFFFF, 0xFFFF, &w, &h, &r, &g, &b, &bpp), 1);
    EXPECT_EQ(w | h | bpp, 0);
    EXPECT_EQ(r | g | b, 0u);
    // With every output null the call has nothing to store and must still answer 1.
    EXPECT_EQ(zel.ZELGetDeviceResolution(0, 0xFFFF, 0xFFFF, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

// Before ZELInitialize and after ZELTerminate the library has no list, and both states must look
// alike to a caller.
TEST_F(ZelDrivers, EveryQueryAnswersNothingBeforeInitializeAndAfterTerminate)
{
    Driver("gen.zel", std::string(kDesktop565) + "device display 256\nmode 640 480 0xF800 0x7E0 0x1F 16\n");
    Load();
    auto expectNothing = [&](const char* when) {
        char buf[8] = "keep";
        int32_t w = 77;
        EXPECT_EQ(zel.ZELGetDriverName(0, buf, sizeof buf), nullptr) << when;
        EXPECT_EQ(zel.ZELGetDeviceName(0, 0, buf, sizeof buf), nullptr) << when;
        // With no list the device query leaves the buffer alone, whereas with a list it empties
        // the buffer when a device is missing.
        EXPECT_STREQ(buf, "keep") << when;
        EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(0, 0), 0) << when;
        EXPECT_EQ(zel.ZELGetDeviceResolution(0, 0, 0, &w, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << when;
        // The desktop request is refused as well, unlike after initialization, where it answers 1
        // even without a known format.
        EXPECT_EQ(zel.ZELGetDeviceResolution(0, 0xFFFF, 0xFFFF, &w, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << when;
        EXPECT_EQ(w, 77) << when;
        EXPECT_EQ(zel.ZELIsDisplay(0, 0), 0) << when;
    };
    expectNothing("before ZELInitialize");
    zel.ZELInitialize(0);
    // One good answer in between shows that the driver does have something to lose when
    // ZELTerminate is called.
    EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(0, 0), 256);
    zel.ZELTerminate();
    expectNothing("after ZELTerminate");
}

TEST_F(ZelDrivers, SecondInitializeKeepsTheListAndAsksNoDriver)
{
    Driver("gen.zel", "device display 256\n");
    Load();
    zel.ZELInitialize(0);
    std::string log = DriverLog("gen.zel");
    // No ZELTerminate comes first, so this call has to find the list in place. Asking the driver
    // again would lengthen its log, which is compared with the copy taken before.
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverLog("gen.zel"), log);
    EXPECT_EQ(DriverNames(), std::vector<std::string>{"Software"});
}

// Two kinds of state live for different times: the driver list goes with ZELTerminate, while the
// desktop mode lasts as long as the library stays loaded.
TEST_F(ZelDrivers, ListIsBuiltAgainAfterTerminateButTheDesktopStays)
{
    Driver("gen.zel", std::string(kDesktop565) + "device display 256\n");
    Load();
    zel.ZELInitialize(0);
    zel.ZELTerminate();
    // Rewriting the driver file while no list exists shows that the second build really asks
    // again: name and texture width come out new.
    Driver("gen.zel", "name Changed\ndesktop 5 5 0xFF 0xFF00 0xFF0000 32\ndevice other 64\n");
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), std::vector<std::string>{"Changed"});
    EXPECT_EQ(zel.ZELGetDeviceMaxTextureWidth(0, 0), 64);
    int32_t w = 0;
    // Had the desktop been asked again, the width would be 5.
    zel.ZELGetDeviceResolution(0, 0xFFFF, 0xFFFF, &w, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 1024) << "the desktop mode of the first build is kept";
}

// The generic driver is a condition for the whole list: without it the Direct3D driver is neither
// listed nor called, though its file is there and has a device.
TEST_F(ZelDrivers, NoGenericDriverOnTheSearchPathGivesAnEmptyList)
{
    Driver("zeld3d.zel", "device display 256\n");
    Load();
    zel.ZELInitialize(0);
    EXPECT_TRUE(DriverNames().empty());
    EXPECT_EQ(DriverLog("zeld3d.zel"), "");
}

TEST_F(ZelDrivers, FileWithTooLongABaseNameIsSkipped)
{
    // These names sit on either side of the limit: with the extension and the NUL, 45 letters take
    // 50 bytes and 46 take 51. Being listed does not mean it can be opened, as an open entry holds
    // file names of at most 31 characters.
    std::string name45(45, 'a');
    std::string name46(46, 'b');
    Driver("gen.zel");
    Driver(name45 + ".zel", "name Longest\n");
    Driver(name46 + ".zel", "name TooLong\n");
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(DriverNames(), (std::vector<std::string>{"Software", "Longest"}));
    // The empty log shows that the file was passed over before any question was put to it, not
    // dropped from the list afterwards.
    EXPECT_EQ(DriverLog(name46 + ".zel"), "");
}

}  // namespace

// The settings read at load and the processor detection, on the inner
// operations with a processor the test describes.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_platform.h"
#include "support/temp_dir.h"

namespace {

// The section line of the library's key; value lines count for that key only when they stand below
// it.
const std::string kHeader = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]";

// Bits of EDX as CPUID reports them: the first four come from leaf 1, while 3DNow is bit 31 of
// extended leaf 0x80000001. That is why the cases pass k3DNow apart from the other features.
constexpr uint32_t kFpu = 1u << 0;
constexpr uint32_t kCmov = 1u << 15;
constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t k3DNow = 1u << 31;

// Gives each test a fake platform and a temporary directory that serves both as the place of the
// registry file and as the whole PATH, so a library search finds only what the test wrote. The
// registry file itself does not exist until Settings is called.
class ZelSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakePlatform();
        setenv(kRegistryFileVariable, registry.c_str(), 1);
        const char* p = getenv("PATH");
        // Copied before setenv, which may invalidate the pointer getenv returned.
        oldPath = p ? p : "";
        setenv("PATH", dir.path.c_str(), 1);
    }
    void TearDown() override
    {
        RemoveFakePlatform();
        unsetenv(kRegistryFileVariable);
        setenv("PATH", oldPath.c_str(), 1);
    }
    // Replaces the whole file, including defaults an earlier load added. The values must be
    // complete lines in registry file syntax.
    void Settings(const std::string& values) { dir.Write("hklm.reg", "REGEDIT4\n\n" + kHeader + "\n" + values); }
    // The order matters: reading puts the switches into gCpuInfo, and detection then turns those
    // same fields into results.
    void Load()
    {
        ReadRegistrySettings();
        DetectCpu();
    }

    TempDir dir;
    // Has to stay below dir, since members are initialised in the order of declaration and this
    // one uses it.
    std::string registry = dir.File("hklm.reg");
    std::string oldPath;
};

TEST_F(ZelSettings, NoKeyGivesTheDefaults)
{
    gFake.cpu.features = kFpu | kCmov | kMmx | kSse;
    Load();
    EXPECT_STREQ(gCpuInfo.vendor, "MakerUnknown");
    EXPECT_EQ(gCpuInfo.vendor, gVendorString);
    EXPECT_EQ(gCpuInfo.family, 5u);
    // The OR is zero only if every one of the six fields is.
    EXPECT_EQ(gCpuInfo.reserved | gCpuInfo.fpu | gCpuInfo.cmov | gCpuInfo.mmx | gCpuInfo.amd3DNow | gCpuInfo.sse, 0u);
    EXPECT_EQ(gRgbModel, 0);
    EXPECT_STREQ(gGlideLibraryName, "glide2x.dll");
    EXPECT_TRUE(gFake.cpu.leaves.empty()) << "detection off asks the processor nothing";
    EXPECT_EQ(gGlidePresent, 0u);
    EXPECT_FALSE(std::filesystem::exists(registry));
}

TEST_F(ZelSettings, GlideLibraryIsLookedForEvenWithoutTheKey)
{
    dir.Write("GLIDE2X.DLL", "");
    Load();
    // The file is found although its name differs in case from the default glide2x.dll. The answer
    // is a length that counts the NUL: a path of 20 characters gives 21.
    EXPECT_EQ(gGlidePresent, dir.File("GLIDE2X.DLL").size() + 1) << "what SearchPath answered";
}

// One row: the switches written to the registry, the processor they meet, and the outcome. The
// leaves are the exact sequence of CPUID queries, so one query too many fails the row even when
// the results are right.
struct CpuCase {
    const char* what;
    uint32_t family, mmx, amd3DNow, sse;     // switches from the registry
    FakeCpu cpu;
    CpuInfo expect;                          // vendor checked apart
    const char* vendor;
    std::vector<uint32_t> leaves;
};

// The defaults describe a processor with CPUID, leaf 1 and extended leaves up to 0x80000001.
// extEdx0 is what the query of 0x80000000 itself leaves in EDX.
FakeCpu Cpu(const char* vendor, uint32_t features, uint32_t extEdx1 = 0, bool has = true,
            uint32_t maxLeaf = 1, uint32_t extMax = 0x80000001, uint32_t extEdx0 = 0)
{
    FakeCpu c;
    strcpy(c.vendor, vendor);
    c.features = features;
    c.extEdx1 = extEdx1;
    c.hasCpuid = has;
    c.maxLeaf = maxLeaf;
    c.extMax = extMax;
    c.extEdx0 = extEdx0;
    return c;
}

TEST_F(ZelSettings, DetectionFollowsTheSwitches)
{
    const uint32_t all = kFpu | kCmov | kMmx | kSse;
    // The expected block reads vendor, reserved, family, fpu, cmov, mmx, amd3DNow, sse. A CPU
    // switch of 0 ends as family 5 with the rest zero, whatever the other switches say. With 1, a
    // feature switch of 1 is replaced by what the processor reports, and another value stands: mmx
    // 7 stays 7 with no feature bit set. 3DNow is asked for only when mmx is on and the vendor is
    // not Intel. Without leaf 1 every field ends as zero, switches included.
    const CpuCase cases[] = {
        {"off", 0, 2, 1, 1, Cpu("AuthenticAMD", all, k3DNow), {nullptr, 0, 5, 0, 0, 0, 0, 0}, "MakerUnknown", {}},
        {"mmx 2 counts as present", 1, 2, 0, 0, Cpu("GenuineIntel", 0), {nullptr, 0, 15, 0, 0, 2, 0, 0},
         "GenuineIntel", {0, 1}},
        {"mmx 1 detects", 1, 1, 0, 1, Cpu("GenuineIntel", all), {nullptr, 0, 15, 1, 1, 1, 0, 1}, "GenuineIntel", {0, 1}},
        {"mmx 1, bit clear", 1, 1, 0, 1, Cpu("GenuineIntel", kFpu), {nullptr, 0, 15, 1, 0, 0, 0, 0}, "GenuineIntel", {0, 1}},
        {"3DNow on Intel: no extended query", 1, 1, 1, 0, Cpu("GenuineIntel", all, k3DNow),
         {nullptr, 0, 15, 1, 1, 1, 0, 0}, "GenuineIntel", {0, 1}},
        {"3DNow elsewhere", 1, 1, 1, 0, Cpu("AuthenticAMD", all, k3DNow), {nullptr, 0, 15, 1, 1, 1, 1, 0},
         "AuthenticAMD", {0, 1, 0x80000000u, 0x80000001u}},
        {"3DNow with mmx 0", 1, 0, 1, 0, Cpu("AuthenticAMD", all, k3DNow), {nullptr, 0, 15, 1, 1, 0, 0, 0},
         "AuthenticAMD", {0, 1}},
        {"no extended leaves: the first query's EDX", 1, 1, 1, 0,
         Cpu("AuthenticAMD", all, k3DNow, true, 1, 0, k3DNow), {nullptr, 0, 15, 1, 1, 1, 1, 0}, "AuthenticAMD",
         {0, 1, 0x80000000u}},
        {"values other than 1 are results", 1, 7, 3, 9, Cpu("AuthenticAMD", 0), {nullptr, 0, 15, 0, 0, 7, 3, 9},
         "AuthenticAMD", {0, 1}},
        {"no CPUID", 1, 1, 1, 1, Cpu("AuthenticAMD", all, k3DNow, false), {nullptr, 0, 0, 0, 0, 0, 0, 0},
         "MakerUnknown", {}},
        {"only leaf 0", 1, 1, 0, 1, Cpu("CyrixInstead", all, 0, true, 0), {nullptr, 0, 0, 0, 0, 0, 0, 0},
         "CyrixInstead", {0}},
    };
    for (const CpuCase& c : cases) {
        // Each row starts afresh: the row without CPUID expects MakerUnknown right after one that
        // found AuthenticAMD.
        InstallFakePlatform();
        // Also replaces the record of queried leaves, so the comparison below sees this row's
        // queries alone.
        gFake.cpu = c.cpu;
        char values[256];
        // Registry DWORDs are written as eight hex digits. The four lines come to 120 characters,
        // well within the buffer.
        snprintf(values, sizeof values,
                 "\"ZELDetectCPU\"=dword:%08x\n\"ZELDetectMMX\"=dword:%08x\n"
                 "\"ZELDetect3Dx\"=dword:%08x\n\"ZELDetectXMM\"=dword:%08x\n",
                 c.family, c.mmx, c.amd3DNow, c.sse);
        Settings(values);
        Load();
        EXPECT_STREQ(gCpuInfo.vendor, c.vendor) << c.what;
        EXPECT_EQ(gCpuInfo.family, c.expect.family) << c.what;
        EXPECT_EQ(gCpuInfo.fpu, c.expect.fpu) << c.what;
        EXPECT_EQ(gCpuInfo.cmov, c.expect.cmov) << c.what;
        EXPECT_EQ(gCpuInfo.mmx, c.expect.mmx) << c.what;
        EXPECT_EQ(gCpuInfo.amd3DNow, c.expect.amd3DNow) << c.what;
        EXPECT_EQ(gCpuInfo.sse, c.expect.sse) << c.what;
        EXPECT_EQ(gFake.cpu.leaves, c.leaves) << c.what;
    }
}

TEST_F(ZelSettings, RgbModelTextPicksTheLayout)
{
    struct Case {
        const char* value;
        int32_t model;
    };
    // The whole text has to match, so a trailing space is enough to give 0, and a number is not
    // accepted in place of text.
    const Case cases[] = {{"\"565\"", 565}, {"\"555\"", 555}, {"\"555 \"", 0}, {"\"detect\"", 0},
                          {"\"\"", 0},       {"dword:00000229", 0}};
    for (const Case& c : cases) {
        InstallFakePlatform();
        Settings(std::string("\"ZELRGBModel\"=") + c.value + "\n");
        Load();
        EXPECT_EQ(gRgbModel, c.model) << c.value;
    }
}

TEST_F(ZelSettings, SwitchNamesCountLetterCaseAndType)
{
    Settings("\"zeldetectcpu\"=dword:00000001\n\"ZELDetectMMX\"=\"1\"\n\"ZELDetectXMM\"=dword:00000004\n");
    gFake.cpu = Cpu("GenuineIntel", kMmx);
    // Load would not do here: with the CPU switch at 0, detection clears the stored 4 before it
    // could be seen.
    ReadRegistrySettings();
    EXPECT_EQ(gCpuInfo.family, 0u) << "another spelling is not the switch";
    EXPECT_EQ(gCpuInfo.mmx, 0u) << "a text is not a DWORD";
    EXPECT_EQ(gCpuInfo.sse, 4u) << "stored straight into the block before detection";
}

TEST_F(ZelSettings, GlideNameIsTakenWholeAndNothingWrittenWhenBothArePresent)
{
    std::string name(259, 'g');    // with its NUL just fills the 260-byte buffer
    Settings("\"ZELGlideDll\"=\"" + name + "\"\n\"ZELAllD3DDevices\"=\"FALSE\"\n");
    std::string before = ReadBytes(registry);
    Load();
    EXPECT_EQ(std::string(gGlideLibraryName), name);
    EXPECT_EQ(ReadBytes(registry), before);

    // The second part starts over with a short name, to show that the configured name, not just
    // the default, is searched for without regard to case.
    InstallFakePlatform();
    dir.Write("MyGlide.dll", "");
    Settings("\"ZELGlideDll\"=\"myglide.dll\"\n");
    Load();
    EXPECT_EQ(gGlidePresent, dir.File("MyGlide.dll").size() + 1);
}

TEST_F(ZelSettings, ValueTooLongEndsTheScanAndTheRestIsStillWritten)
{
    // 260 characters and the NUL need 261 bytes, one more than the value buffer holds.
    Settings("\"Big\"=\"" + std::string(260, 'x') + "\"\n\"ZELRGBModel\"=\"565\"\n"
             "\"ZELGlideDll\"=\"mine.dll\"\n\"ZELAllD3DDevices\"=\"TRUE\"\n");
    Load();
    EXPECT_EQ(gRgbModel, 0) << "values after the long one are not reached";
    EXPECT_STREQ(gGlideLibraryName, "glide2x.dll");
    std::string text = ReadBytes(registry);
    // The scan never reached mine.dll, so the value counted as absent and the default was written
    // over it; TRUE becomes FALSE in the same way. The long value that stopped the scan stays in
    // the file.
    EXPECT_NE(text.find("\"ZELGlideDll\"=\"glide2x.dll\""), std::string::npos);
    EXPECT_NE(text.find("\"ZELAllD3DDevices\"=\"FALSE\""), std::string::npos);
    EXPECT_NE(text.find("\"Big\"=\"xxxx"), std::string::npos);
}

}  // namespace

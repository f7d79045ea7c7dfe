// The engine library name rule and the context table's slot choice, on the
// inner operations.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_platform.h"
#include "runtime/contexts.h"
#include "runtime/devices.h"
#include "runtime/zelcore.h"
#include "support/temp_dir.h"

namespace {

// Checks two rules directly on the library's process-wide variables. The first test fills the
// descriptor, CPU record and RGB model, then reads the name BuildEngineLibraryName leaves in
// gEngineLibraryName. The second fills a device table entry by hand, without an open, and follows
// the context slots through create and delete.
TEST(ZelEngineName, FormatPartAndProcessorSuffixes)
{
    struct Case {
        int32_t rgbModel;
        uint16_t bits;
        uint32_t red, green;
        uint32_t family, mmx;
        const char* name;
    };
    // At 16 bits red 0x7C00 gives 555 and 0xF800 gives 565, unless the model itself says 555 or
    // 565. At 15 or 8 bits the format part stays empty. Families 6 and 15 add p, then a nonzero
    // mmx adds m: family 15 with mmx 2 at 8 bits gives zelpm.dll.
    const Case cases[] = {
        {0, 16, 0x7C00, 0x3E0, 5, 0, "zel555.dll"},
        {0, 16, 0xF800, 0x7E0, 5, 0, "zel565.dll"},
        {565, 16, 0x7C00, 0x3E0, 5, 0, "zel565.dll"},
        {555, 16, 0xF800, 0x7E0, 5, 0, "zel555.dll"},
        {0, 24, 0xFF, 0xFF00, 5, 0, "zelrgb.dll"},
        {0, 24, 0xFF0000, 0xFF00, 5, 0, "zelbgr.dll"},
        {0, 32, 0xFF, 0xFF00, 5, 0, "zelabgr.dll"},
        {0, 32, 0xFF0000, 0xFF00, 5, 0, "zelargb.dll"},
        {0, 32, 0xFF00, 0xFF0000, 5, 0, "zelbgra.dll"},
        {0, 32, 0xFF000000, 0xFF0000, 5, 0, "zelrgba.dll"},
        {0, 15, 0x7C00, 0x3E0, 5, 0, "zel.dll"},
        {0, 8, 0, 0, 5, 0, "zel.dll"},
        {0, 16, 0xF800, 0x7E0, 6, 1, "zel565pm.dll"},
        {0, 16, 0xF800, 0x7E0, 6, 0, "zel565p.dll"},
        {0, 8, 0, 0, 15, 2, "zelpm.dll"},
        {0, 32, 0xFF, 0xFF00, 4, 1, "zelabgrm.dll"},
    };
    CpuInfo savedCpu = gCpuInfo;
    int32_t savedModel = gRgbModel;
    for (const Case& c : cases) {
        gRgbModel = c.rgbModel;
        gCpuInfo.family = c.family;
        gCpuInfo.mmx = c.mmx;
        gDeviceDescriptor.bitsPerPixel = c.bits;
        gDeviceDescriptor.bytesPerPixel = static_cast<uint16_t>(c.bits >> 3);
        gDeviceDescriptor.redMask = c.red;
        gDeviceDescriptor.greenMask = c.green;
        BuildEngineLibraryName();
        EXPECT_STREQ(gEngineLibraryName, c.name);
    }
    gCpuInfo = savedCpu;
    gRgbModel = savedModel;
}

TEST(ZelContextTable, CreateTakesTheLowestFreeSlot)
{
    TempDir dir;
    std::filesystem::copy_file(std::string(ZEL_TEST_MODULES) + "/zel565.dll", dir.File("zel565.dll"));
    const char* p = getenv("PATH");
    std::string oldPath = p ? p : "";
    // The temporary folder becomes the whole search path, so the zel565.dll found there is the
    // copy made above.
    setenv("PATH", dir.path.c_str(), 1);
    InitTables();
    gContextCache = nullptr;
    strcpy(gDeviceTable[1].engineLibraryName, "zel565.dll");
    strcpy(gDeviceTable[1].driverFileName, "gen.zel");
    gDeviceDescriptor.bitsPerPixel = 16;

    std::vector<int32_t> handles;
    for (int i = 0; i < 3; i++)
        handles.push_back(ZELCreateRC(1));
    EXPECT_EQ(gRcTable[1].handle, static_cast<uint32_t>(handles[1]));
    // With slot 1 free again, the next create must reuse it and not go on to slot 3; the live
    // count goes from 3 to 2 and back to 3.
    ZELDeleteRC(handles[1]);
    EXPECT_EQ(gRcTable[1].freeFlag, 1u);
    int32_t again = ZELCreateRC(1);
    EXPECT_EQ(gRcTable[1].handle, static_cast<uint32_t>(again));
    EXPECT_EQ(gRcTable[1].deviceIndex, 1);
    EXPECT_EQ(gLiveContexts, 3);
    for (int32_t h : {handles[0], again, handles[2]})
        ZELDeleteRC(h);
    EXPECT_EQ(gLiveContexts, 0);
    EXPECT_EQ(gDeviceTable[1].driverFileName[0], '\0') << "the last delete empties the entry";
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace

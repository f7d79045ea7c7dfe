// The driver list when memory for a record cannot be had: the driver being
// listed stops there, every record already made stays whole and linked, and
// the next driver file is listed as usual; without memory for the lists'
// index the queries walk the lists to the same answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_platform.h"
#include "runtime/drivers.h"
#include "runtime/zelcore.h"
#include "support/temp_dir.h"

namespace {

class ZelRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakePlatform();
        const char* p = getenv("PATH");
        oldPath = p ? p : "";
        setenv("PATH", dir.path.c_str(), 1);
        for (const char* name : {"gen.zel", "zeld3d.zel"})
            std::filesystem::copy_file(std::string(ZEL_TEST_MODULES) + "/" + name, dir.File(name));
        // Allocation order: gen's record, then zeld3d's record, then gen's
        // devices and modes: 3 dev0, 4 mode, 5 mode, 6 dev1, 7 mode, then
        // zeld3d's device (8) and the lists' index (9).
        dir.Write("gen.zel.cfg", "device first 1\nmode 1 1 0 0 0 8\nmode 2 2 0 0 0 8\n"
                                 "device second 2\nmode 3 3 0 0 0 8\n");
        dir.Write("zeld3d.zel.cfg", "name Other\ndevice only 3\n");
    }
    void TearDown() override
    {
        ZELTerminate();
        RemoveFakePlatform();
        setenv("PATH", oldPath.c_str(), 1);
    }
    // "device:modes" for every device of a driver.
    std::string Listing(int driver)
    {
        std::string out;
        char name[64];
        for (int d = 0; ZELGetDeviceName(driver, d, name, sizeof name); d++) {
            int modes = 0;
            while (ZELGetDeviceResolution(driver, d, modes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
                modes++;
            out += std::string(out.empty() ? "" : " ") + name + ":" + std::to_string(modes);
        }
        return out;
    }
    TempDir dir;
    std::string oldPath;
};

TEST_F(ZelRecords, RecordThatCannotBeHadStopsItsDriverOnly)
{
    struct Case {
        int fail;
        std::vector<std::string> drivers;
        std::string gen;
    };
    const Case cases[] = {
        {1, {"Other"}, ""},
        {3, {"Software", "Other"}, ""},
        {4, {"Software", "Other"}, "first:0"},
        {5, {"Software", "Other"}, "first:1"},
        {6, {"Software", "Other"}, "first:2"},
        {7, {"Software", "Other"}, "first:2 second:0"},
        {9, {"Software", "Other"}, "first:2 second:1"},   // the lists are walked instead
        {0, {"Software", "Other"}, "first:2 second:1"},
    };
    for (const Case& c : cases) {
        ZELTerminate();
        gFake.allocations = 0;
        gFake.failAllocation = c.fail;
        ZELInitialize(0);
        std::vector<std::string> names;
        char buf[64];
        for (int i = 0; ZELGetDriverName(i, buf, sizeof buf); i++)
            names.push_back(buf);
        EXPECT_EQ(names, c.drivers) << "failing allocation " << c.fail;
        if (c.drivers.size() == 2) {
            EXPECT_EQ(Listing(0), c.gen) << "failing allocation " << c.fail;
            EXPECT_EQ(Listing(1), "only:0") << "failing allocation " << c.fail;
        }
        EXPECT_EQ(ZELGetDriverName(-1, buf, sizeof buf), nullptr) << "failing allocation " << c.fail;
        EXPECT_EQ(ZELGetDeviceName(0, -1, buf, sizeof buf), nullptr) << "failing allocation " << c.fail;
        EXPECT_EQ(ZELGetDeviceResolution(0, 0, -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
            << "failing allocation " << c.fail;
    }
}

}  // namespace

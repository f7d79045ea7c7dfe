// What the library reads from and writes to the registry file, through a
// loaded copy: the defaults at load, the running flag at initialize and
// terminate, and everything else left exactly as it was.
#include <sys/stat.h>

#include "zel_host.h"

namespace {

class ZelRegistry : public ZelHost {};

TEST_F(ZelRegistry, MissingFileIsNeverCreated)
{
    Driver("gen.zel");
    Load();
    zel.ZELInitialize(0);
    zel.ZELTerminate();
    EXPECT_FALSE(std::filesystem::exists(registry));
}

TEST_F(ZelRegistry, FileWithoutTheKeyIsLeftAlone)
{
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Other]\n\"A\"=\"b\"\n";
    dir.Write("registry.reg", text);
    Load();
    zel.ZELInitialize(0);
    zel.ZELTerminate();
    EXPECT_EQ(RegistryText(), text);
}

TEST_F(ZelRegistry, DefaultsAreWrittenAtLoadAndTheFlagLivesFromInitializeToTerminate)
{
    Settings({});
    Load();
    EXPECT_EQ(RegistryText(), SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\""}));
    zel.ZELInitialize(0);
    EXPECT_EQ(RegistryText(), SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\"",
                                            "\"ZELHarrowRunning\"=\"Running\""}));
    zel.ZELTerminate();
    EXPECT_EQ(RegistryText(), SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\""}));
}

TEST_F(ZelRegistry, ValuesThatArePresentAreNotWrittenAgain)
{
    std::vector<std::string> values = {"\"ZELAllD3DDevices\"=\"TRUE\"", "\"ZELGlideDll\"=\"voodoo.dll\"",
                                       "\"ZELRGBModel\"=\"555\"", "\"ZELDetectCPU\"=dword:00000001"};
    Settings(values);
    Load();
    EXPECT_EQ(RegistryText(), SettingsFile(values));
}

TEST_F(ZelRegistry, GlideNameInAnotherCaseOrTypeIsReplacedByTheDefault)
{
    struct Case {
        const char* stored;
        const char* after;
    };
    // The library's compare counts letter case, the registry's does not: the
    // stored value (under its stored spelling) gets the default name.
    const Case cases[] = {
        {"\"zelglidedll\"=\"myglide.dll\"", "\"zelglidedll\"=\"glide2x.dll\""},
        {"\"ZELGlideDll\"=dword:00000001", "\"ZELGlideDll\"=\"glide2x.dll\""},
        {"\"ZELGlideDll\"=hex:41,00", "\"ZELGlideDll\"=\"glide2x.dll\""},
    };
    for (const Case& c : cases) {
        Settings({c.stored, "\"ZELAllD3DDevices\"=\"FALSE\""});
        Load();
        EXPECT_EQ(RegistryText(), SettingsFile({c.after, "\"ZELAllD3DDevices\"=\"FALSE\""})) << c.stored;
        Unload();
    }
}

TEST_F(ZelRegistry, SecondInitializeDeletesTheVoodooValuesAndKeepsTheFlag)
{
    Settings({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\"",
              "\"ZELVoodooDevice\"=dword:00000002", "\"ZELVoodooMaxResolution\"=\"800x600\"",
              "\"ZELGlideInit\"=\"1\"", "\"Other\"=\"kept\""});
    Load();
    zel.ZELInitialize(0);
    std::string afterFirst = RegistryText();
    EXPECT_NE(afterFirst.find("ZELVoodooDevice"), std::string::npos) << "first call only sets the flag";
    zel.ZELInitialize(0);
    EXPECT_EQ(RegistryText(), SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\"",
                                            "\"Other\"=\"kept\"", "\"ZELHarrowRunning\"=\"Running\""}));
}

TEST_F(ZelRegistry, FlagLeftByAnEarlierRunCountsAsStillRunning)
{
    Settings({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\"",
              "\"ZELHarrowRunning\"=\"Running\"", "\"ZELGlideInit\"=dword:00000001"});
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(RegistryText(), SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\"",
                                            "\"ZELHarrowRunning\"=\"Running\""}));
}

TEST_F(ZelRegistry, TerminateDeletesTheGlideInitValueEvenUninitialised)
{
    Settings({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\"", "\"ZELGlideInit\"=\"x\""});
    Load();
    zel.ZELTerminate();
    EXPECT_EQ(RegistryText(), SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\""}));
}

TEST_F(ZelRegistry, OtherKeysCommentsAndLineEndsSurviveEveryWrite)
{
    std::string text =
        "REGEDIT4\r\n\r\n; kept as it is\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]\r\n"
        "\"Bytes\"=hex:01,02,\\\r\n  03\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\Other]\r\n"
        "\"ZELGlideDll\"=\"not this one\"\r\n";
    dir.Write("registry.reg", text);
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(RegistryText(),
              "REGEDIT4\r\n\r\n; kept as it is\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]\r\n"
              "\"Bytes\"=hex:01,02,\\\r\n  03\r\n"
              "\"ZELGlideDll\"=\"glide2x.dll\"\r\n"
              "\"ZELAllD3DDevices\"=\"FALSE\"\r\n"
              "\"ZELHarrowRunning\"=\"Running\"\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\Other]\r\n"
              "\"ZELGlideDll\"=\"not this one\"\r\n");
}

// A managed registry file that the configured name links to stays in use: it
// gets the new text, the link stays a link, and nothing is left beside either.
TEST_F(ZelRegistry, ALinkedFileIsWrittenThroughTheLink)
{
    std::filesystem::create_directories(dir.File("managed"));
    dir.Write("managed/zel.reg", SettingsFile({}));
    std::filesystem::create_symlink("managed/zel.reg", registry);
    Load();
    std::string want = SettingsFile({"\"ZELGlideDll\"=\"glide2x.dll\"", "\"ZELAllD3DDevices\"=\"FALSE\""});
    EXPECT_EQ(ReadBytes(dir.File("managed/zel.reg")), want);
    EXPECT_TRUE(std::filesystem::is_symlink(registry));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("managed")))
        entries += e.path().filename() == "zel.reg" ? 1 : 100;
    EXPECT_EQ(entries, 1u);
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find("registry.reg."), std::string::npos) << e.path();
}

// A link that leads back to itself names no file to replace: it is left as
// it is, and nothing is made beside it.
TEST_F(ZelRegistry, ALinkLoopIsNotReplaced)
{
    std::filesystem::remove(registry);
    std::filesystem::create_symlink(std::filesystem::path(registry).filename(), registry);
    Load();
    zel.ZELInitialize(0);
    EXPECT_TRUE(std::filesystem::is_symlink(registry));
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find("registry.reg."), std::string::npos) << e.path();
}

TEST_F(ZelRegistry, KeyWithoutFullAccessIsNotWritten)
{
    Settings({});
    chmod(registry.c_str(), 0444);
    if (access(registry.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore file permissions";
    Load();
    zel.ZELInitialize(0);
    EXPECT_EQ(RegistryText(), SettingsFile({}));
}

}  // namespace

namespace {

// A registry file the library cannot read (here a device that never ends)
// leaves the load as if there were none: the host's dlopen succeeds.
TEST_F(ZelRegistry, DeviceAsRegistryFileLoadsWithTheDefaults)
{
    setenv("ZEL_REGISTRY_FILE", "/dev/zero", 1);
    Driver("gen.zel");
    Load();
    zel.ZELInitialize(0);
    char name[32];
    EXPECT_NE(zel.ZELGetDriverName(0, name, sizeof name), nullptr);
    zel.ZELTerminate();
}

}  // namespace

// Loads ZELCORE the way a host program does: a fresh copy of the library,
// opened with dlopen, its exports found with dlsym. Each test gets its own
// copy (and so its own process-wide state), its own registry file and its own
// folder of driver files on the search path.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/zelcore.h"
#include "support/temp_dir.h"

#define ZEL_EXPORT_LIST(X)                                                                      \
    X(ZELInitialize) X(ZELTerminate) X(ZELGetDriverName) X(ZELGetDeviceName)                   \
    X(ZELGetDeviceMaxTextureWidth) X(ZELGetDeviceResolution) X(ZELIsDisplay) X(ZELMessage)     \
    X(ZELGetNumContexts) X(ZELCreateRC) X(ZELDeleteRC) X(ZELOpenDevice) X(ZELCloseDevice)      \
    X(ZELGetState) X(ZELSetState) X(ZELStoreStateID) X(ZELGetStateID) X(ZELFreeStateID)        \
    X(ZELRestoreStateID) X(ZELStartFrame) X(ZELFinishFrame) X(ZELClearBuffers) X(ZELPrimitive) \
    X(ZELAttachSurface) X(ZELNewTexture) X(ZELLoadTexture) X(ZELFreeTexture)                   \
    X(ZELNewTexturePalette) X(ZELLoadTexturePalette) X(ZELFreeTexturePalette)                  \
    X(ZELAttachTexturePalette) X(ZELBitmap) X(ZELCreateSurface) X(ZELGetBackbuffer)            \
    X(ZELReleaseSurface) X(ZELGetSurfaceDescription) X(ZELLockSurface) X(ZELUnlockSurface)     \
    X(ZELBlt) X(ZELBltTransparent) X(ZELBltFill) X(ZELSetChromaKey) X(ZELSwapBuffers)          \
    X(ZELSwapSurface) X(ZELSetWindowRect) X(ZELRestoreSurface) X(ZELRestoreDisplayMode)

struct ZelApi {
#define ZEL_DECLARE(name) decltype(&::name) name = nullptr;
    ZEL_EXPORT_LIST(ZEL_DECLARE)
#undef ZEL_DECLARE
};

inline const std::string kSettingsHeader = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]";

// The registry file text with the settings key and the given value lines.
inline std::string SettingsFile(const std::vector<std::string>& values)
{
    std::string text = "REGEDIT4\n\n" + kSettingsHeader + "\n";
    for (const std::string& v : values)
        text += v + "\n";
    return text;
}

inline std::string ModulePath(const std::string& name)
{
    return std::string(ZEL_TEST_MODULES) + "/" + name;
}

class ZelHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(drivers);
        registry = dir.File("registry.reg");
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", (drivers + ":" + oldPath).c_str(), 1);
        setenv("ZEL_REGISTRY_FILE", registry.c_str(), 1);
    }

    void TearDown() override
    {
        Unload();
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("ZEL_REGISTRY_FILE");
    }

    // Copies a built test module into the driver folder under the given name.
    std::string Install(const std::string& module, const std::string& name)
    {
        std::string target = drivers + "/" + name;
        std::filesystem::copy_file(ModulePath(module), target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // A driver file with its answers (see test_driver.cpp).
    void Driver(const std::string& name, const std::string& config = "",
                const std::string& module = "gen.zel")
    {
        Install(module, name);
        dir.Write("drivers/" + name + ".cfg", config);
    }

    std::string DriverLog(const std::string& name) const
    {
        return ReadBytes(drivers + "/" + name + ".log");
    }

    void Settings(const std::vector<std::string>& values)
    {
        dir.Write("registry.reg", SettingsFile(values));
    }

    std::string RegistryText() const { return ReadBytes(registry); }

    // Loads a fresh copy of the library: its load notification reads the
    // registry file as it is now.
    void Load()
    {
        Unload();
        std::string copy = dir.File("ZELCORE-" + std::to_string(++loads) + ".so");
        std::filesystem::copy_file(std::string(GF_BINARY_DIR) + "/lib/ZELCORE.so", copy);
        library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
#define ZEL_RESOLVE(name)                                                                       \
    zel.name = reinterpret_cast<decltype(zel.name)>(dlsym(library, #name));                     \
    ASSERT_NE(zel.name, nullptr) << #name;
        ZEL_EXPORT_LIST(ZEL_RESOLVE)
#undef ZEL_RESOLVE
    }

    void Unload()
    {
        if (!library)
            return;
        zel.ZELTerminate();   // frees the driver list before the library goes
        dlclose(library);
        library = nullptr;
        zel = ZelApi{};
    }

    // Every driver name of the list, in list order.
    std::vector<std::string> DriverNames()
    {
        std::vector<std::string> names;
        char buf[64];
        for (int i = 0; zel.ZELGetDriverName(i, buf, sizeof buf); i++)
            names.push_back(buf);
        return names;
    }

    TempDir dir;
    std::string drivers = dir.File("drivers");
    std::string registry;
    std::string oldPath;
    void* library = nullptr;
    int loads = 0;
    ZelApi zel;
};

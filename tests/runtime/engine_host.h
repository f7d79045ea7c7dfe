// A host with test engines beside the drivers. The test opens each engine
// itself first, so the library's loads find the same copy, and reads what
// the engine recorded.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "test_engine.h"
#include "zel_host.h"

// The generic driver's devices and modes used by the engine tests.
inline const char* kEngineDriver =
    "desktop 1024 768 0xFF0000 0xFF00 0xFF 32\n"
    "device display 256\n"
    "mode 640 480 0xF800 0x7E0 0x1F 16\n"      // display 0: 565
    "mode 800 600 0x7C00 0x3E0 0x1F 16\n"      // display 1: 555
    "mode 320 200 0 0 0 8\n"                   // display 2: 8-bit
    "device card 512\n"
    "mode 640 480 0xF800 0x7E0 0x1F 16\n"      // card 0: 565
    "mode 512 384 0xFF0000 0xFF00 0xFF 24\n"   // card 1: bgr
    "mode 640 480 0x7C00 0x3E0 0x1F 15\n"      // card 2: 15-bit
    "mode 320 200 0 0 0 8\n";                  // card 3: 8-bit

constexpr int kDisplay = 0;
constexpr int kCard = 1;

struct Field {
    uint32_t offset;
    uint32_t width;     // 1, 2 or 4 bytes
    uint32_t value;
};

inline uint32_t FieldAt(const uint8_t* bytes, uint32_t offset, uint32_t width)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; i++)
        v |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return v;
}

inline uint32_t Address(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Standard error of the calls made while it lives (the message boxes).
class StderrCapture {
public:
    explicit StderrCapture(const std::string& file) : path(file)
    {
        fflush(stderr);
        saved = dup(2);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    std::string Text()
    {
        Restore();
        return ReadBytes(path);
    }
    ~StderrCapture() { Restore(); }

private:
    void Restore()
    {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    std::string path;
    int saved = -1;
};

class ZelEngineHost : public ZelHost {
protected:
    void SetUp() override
    {
        ZelHost::SetUp();
        Driver("gen.zel", kEngineDriver);
    }

    void TearDown() override
    {
        ZelHost::TearDown();
        for (void* h : engines)
            dlclose(h);
    }

    // Installs an engine under file (from the module of that name unless
    // another is given) and answers its record.
    TestEngine* Engine(const std::string& file, const std::string& module = "")
    {
        // A loaded library must not be written over: each file is installed once.
        if (installed.count(file))
            return installed[file];
        std::string path = Install(module.empty() ? file : module, file);
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(h, nullptr) << dlerror();
        if (!h)
            return nullptr;
        engines.push_back(h);
        auto state = reinterpret_cast<TestEngineStateFn>(dlsym(h, "TestEngineState"));
        return installed[file] = state ? state() : nullptr;
    }

    void Start()
    {
        Load();
        zel.ZELInitialize(0);
    }

    int32_t Open(int device, int mode, int flag = 1, const char* driver = "Software")
    {
        return zel.ZELOpenDevice(driver, device, mode, flag);
    }

    static const EngineCall& Last(const TestEngine* e) { return e->calls[e->callCount - 1]; }

    static void ExpectMessage(const EngineCall& c, uint32_t type, uint32_t size, uint32_t context,
                              const std::vector<Field>& fields, const std::string& what)
    {
        EXPECT_EQ(FieldAt(c.bytes, 0, 4), type) << what;
        EXPECT_EQ(FieldAt(c.bytes, 4, 4), size) << what << ": size word";
        EXPECT_EQ(FieldAt(c.bytes, 8, 4), context) << what << ": context";
        for (const Field& f : fields)
            EXPECT_EQ(FieldAt(c.bytes, f.offset, f.width), f.value) << what << " at 0x" << std::hex << f.offset;
    }

    std::vector<void*> engines;
    std::map<std::string, TestEngine*> installed;
};

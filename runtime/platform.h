// The operating system services the graphics interface library takes, in one
// table. The library was written against the Windows registry, loader, file
// search and CPUID; on this platform each concern lives in its own file and is
// reached through gPlatform, so a port or a test replaces one entry without
// touching the library:
//
//   platform_registry.cpp  the local machine registry, kept in a REGEDIT4 text
//                          file whose path comes from ZEL_REGISTRY_FILE
//                          (default "/etc/veltrane/registry.reg")
//   platform_library.cpp   search path, library load / resolve / free
//   platform_files.cpp     folder search by wildcard, path splitting
//   platform_system.cpp    operating system version, message box, memory
//   platform_cpu.cpp       CPUID and the EFLAGS ID-bit test
#pragma once
#include <cstddef>
#include <cstdint>

// Registry answers, with the values Windows gives them.
constexpr int32_t kRegOk = 0;
constexpr int32_t kRegNotFound = 2;
constexpr int32_t kRegAccessDenied = 5;
constexpr int32_t kRegMoreData = 234;
constexpr int32_t kRegNoMoreItems = 259;

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

constexpr const char* kRegistryFileVariable = "ZEL_REGISTRY_FILE";
constexpr const char* kRegistryFileDefault = "/etc/veltrane/registry.reg";

// Longest path the library's buffers hold, NUL included.
constexpr uint32_t kMaxPath = 260;

struct RegKey;        // an open key of the local machine hive
struct FindHandle;    // an open folder search

// One entry of a folder search.
struct FindData {
    uint32_t directory;               // 1 for a folder, 0 for a file
    char fileName[kMaxPath];          // name only, without the folder
};

struct ZelPlatform {
    // Registry, local machine hive. OpenKey answers kRegNotFound when the file
    // or the key is missing: keys are never created. Value names compare
    // without regard to case. Sizes follow RegEnumValueA / RegQueryValueExA:
    // *nameSize counts characters (the buffer's on entry, the name's without
    // its NUL on return), *dataSize bytes; either too small gives kRegMoreData.
    int32_t (*RegOpenKey)(const char* subKey, RegKey** key);
    int32_t (*RegEnumValue)(RegKey* key, uint32_t index, char* name, uint32_t* nameSize,
                            uint32_t* type, uint8_t* data, uint32_t* dataSize);
    int32_t (*RegQueryValue)(RegKey* key, const char* name, uint32_t* type, uint8_t* data,
                             uint32_t* dataSize);
    int32_t (*RegSetValue)(RegKey* key, const char* name, uint32_t type, const uint8_t* data,
                           uint32_t size);
    int32_t (*RegDeleteValue)(RegKey* key, const char* name);
    void (*RegCloseKey)(RegKey* key);

    // Search path: the host program's folder, the current folder, then each
    // folder of PATH; names match without regard to case. Answers like
    // SearchPathA: the path's length when it fits the buffer, the size needed
    // (NUL included) when it does not, 0 when the file is not found.
    uint32_t (*SearchPath)(const char* name, uint32_t size, char* buffer);
    void* (*LoadLibrary)(const char* name);     // bare name: by SearchPath
    void* (*GetProcAddress)(void* module, const char* name);
    void (*FreeLibrary)(void* module);

    // Folder search: pattern is a folder part and a name with '*' and '?',
    // matched without regard to case; entries come in name order.
    FindHandle* (*FindFirstFile)(const char* pattern, FindData* data);
    int32_t (*FindNextFile)(FindHandle* handle, FindData* data);   // 1, or 0 at the end
    void (*FindClose)(FindHandle* handle);
    // _splitpath: any output may be null; sizes of 3, 256, 256 and 256 bytes.
    void (*SplitPath)(const char* path, char* drive, char* dir, char* fname, char* ext);

    int32_t (*StartRuntime)();                  // the runtime support: 1 when started
    uint32_t (*GetVersion)();                   // GetVersion's layout
    void (*MessageBox)(const char* text, const char* caption);

    void* (*Allocate)(size_t size);             // zero-filled, null when refused
    void (*Release)(void* block);

    int32_t (*HasCpuid)();                      // EFLAGS bit 21 can be toggled
    void (*Cpuid)(uint32_t leaf, uint32_t regs[4]);   // EAX, EBX, ECX, EDX
};

extern const ZelPlatform gDefaultPlatform;
extern const ZelPlatform* gPlatform;

// The default entries, one group per file.
int32_t FileRegOpenKey(const char* subKey, RegKey** key);
int32_t FileRegEnumValue(RegKey* key, uint32_t index, char* name, uint32_t* nameSize,
                         uint32_t* type, uint8_t* data, uint32_t* dataSize);
int32_t FileRegQueryValue(RegKey* key, const char* name, uint32_t* type, uint8_t* data,
                          uint32_t* dataSize);
int32_t FileRegSetValue(RegKey* key, const char* name, uint32_t type, const uint8_t* data,
                        uint32_t size);
int32_t FileRegDeleteValue(RegKey* key, const char* name);
void FileRegCloseKey(RegKey* key);

uint32_t PosixSearchPath(const char* name, uint32_t size, char* buffer);
void* PosixLoadLibrary(const char* name);
void* PosixGetProcAddress(void* module, const char* name);
void PosixFreeLibrary(void* module);

FindHandle* PosixFindFirstFile(const char* pattern, FindData* data);
int32_t PosixFindNextFile(FindHandle* handle, FindData* data);
void PosixFindClose(FindHandle* handle);
void PosixSplitPath(const char* path, char* drive, char* dir, char* fname, char* ext);
bool WildcardMatch(const char* pattern, const char* name);   // '*', '?', any case

int32_t PosixStartRuntime();
uint32_t PosixGetVersion();
void StderrMessageBox(const char* text, const char* caption);
void* HeapAllocate(size_t size);
void HeapRelease(void* block);

int32_t X86HasCpuid();
void X86Cpuid(uint32_t leaf, uint32_t regs[4]);

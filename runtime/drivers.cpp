// Driver enumeration and the driver and device queries.
#include "runtime/drivers.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/platform.h"
#include "runtime/settings.h"
#include "runtime/zelcore.h"

int32_t gInitialised;
DriverRecord* gDriverList;
DisplayMode DesktopMode;

namespace {

// A driver whose device or mode answers never end would otherwise be listed
// until memory runs out; no display card has near this many of either.
constexpr int32_t kMaxDevicesPerDriver = 256;
constexpr int32_t kMaxModesPerDevice = 4096;

// "*.ZEL" plus the base name must fit the 50-byte file name field.
constexpr size_t kMaxDriverBaseName = 45;

enum PresetRole { kOther, kGeneric, kDirect3D, kGlide };

struct PresetDriver {
    const char* fileName;
    const char* driverName;
    PresetRole role;
};

const PresetDriver kPresetDrivers[] = {
    {"GEN.ZEL", "Software", kGeneric},
    {"ZELD3D.ZEL", "Direct3D", kDirect3D},
    {"GR3DFX.ZEL", "Glide", kGlide},
    {"ZELP2.ZEL", "Permedia2", kOther},
};

struct PresetRecords {
    DriverRecord* generic = nullptr;
    DriverRecord* direct3D = nullptr;
    DriverRecord* glide = nullptr;
};

void CopyCut(char* target, size_t size, const char* text)
{
    size_t n = strlen(text);
    if (n > size - 1)
        n = size - 1;
    memcpy(target, text, n);
    target[n] = '\0';
}

// The link that ends a list: its head when it is empty, else the next field
// of its last record.
template <typename Record>
Record** TailOf(Record** head)
{
    while (*head)
        head = &(*head)->next;
    return head;
}

void AppendDriverRecord(DriverRecord* record)
{
    *TailOf(&gDriverList) = record;
}

DeviceRecord* NewDeviceRecord(const char* name)
{
    auto* record = static_cast<DeviceRecord*>(gPlatform->Allocate(sizeof(DeviceRecord)));
    if (record)
        CopyCut(record->name, sizeof record->name, name);
    return record;
}

ModeRecord* NewModeRecord(const DisplayMode& mode)
{
    auto* record = static_cast<ModeRecord*>(gPlatform->Allocate(sizeof(ModeRecord)));
    if (record)
        *record = {mode, nullptr};
    return record;
}

// Step 4 of the initialisation: one record per file of the pattern, in the
// order of the folder search.
void ListDriverFiles(const char* pattern, PresetRecords& presets)
{
    FindData found;
    FindHandle* search = gPlatform->FindFirstFile(pattern, &found);
    if (!search)
        return;
    do {
        char base[256];
        gPlatform->SplitPath(found.fileName, nullptr, nullptr, base, nullptr);
        if (strlen(base) > kMaxDriverBaseName)
            continue;
        auto* record = static_cast<DriverRecord*>(gPlatform->Allocate(sizeof(DriverRecord)));
        if (!record)
            continue;
        snprintf(record->fileName, sizeof record->fileName, "%.45s.ZEL", base);
        for (char* c = record->fileName; *c; c++)
            *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        for (const PresetDriver& preset : kPresetDrivers) {
            if (strcasecmp(record->fileName, preset.fileName) != 0)
                continue;
            CopyCut(record->driverName, sizeof record->driverName, preset.driverName);
            if (preset.role == kGeneric)
                presets.generic = record;
            else if (preset.role == kDirect3D)
                presets.direct3D = record;
            else if (preset.role == kGlide)
                presets.glide = record;
        }
        AppendDriverRecord(record);
    } while (gPlatform->FindNextFile(search, &found));
    gPlatform->FindClose(search);
}

// One display mode of a driver's device (or the desktop's), as the driver
// reports it; 0 when it has none.
int32_t AskResolution(DevGetDeviceResolutionFn getResolution, int32_t device, int32_t mode, DisplayMode& m)
{
    return getResolution(device, mode, &m.width, &m.height, &m.redMask, &m.greenMask, &m.blueMask,
                         &m.bitsPerPixel);
}

// Step 6: loads one driver file, asks it for its name, the desktop mode while
// that is unknown, its devices and their modes, and frees it again.
void AskDriver(DriverRecord* record, uint32_t hostValue)
{
    // Every Glide driver file, not only the one remembered for the order: a
    // folder here may hold two whose names differ only in letter case.
    if (!gGlidePresent && !strcasecmp(record->fileName, "GR3DFX.ZEL"))
        return;
    void* module = gPlatform->LoadLibrary(record->fileName);
    if (!module)
        return;
    auto getDeviceName = reinterpret_cast<DevGetDeviceNameFn>(
        gPlatform->GetProcAddress(module, "DevGetDeviceName"));
    auto getResolution = reinterpret_cast<DevGetDeviceResolutionFn>(
        gPlatform->GetProcAddress(module, "DevGetDeviceResolution"));
    auto getMaxTextureWidth = reinterpret_cast<DevGetMaxTextureWidthFn>(
        gPlatform->GetProcAddress(module, "DevGetMaxTextureWidth"));
    auto getDriverName = reinterpret_cast<DevGetDriverNameFn>(
        gPlatform->GetProcAddress(module, "DevGetDriverName"));
    if (!getDeviceName || !getResolution || !getMaxTextureWidth || !getDriverName) {
        gPlatform->FreeLibrary(module);
        return;
    }
    getDriverName(record->driverName, sizeof record->driverName, hostValue);
    record->driverName[sizeof record->driverName - 1] = '\0';
    if (DesktopMode.redMask == 0)
        AskResolution(getResolution, kDesktopIndex, kDesktopIndex, DesktopMode);
    // The records are linked at tails kept here: walking from the list head
    // for each of a million modes made listing quadratic.
    DeviceRecord** deviceTail = TailOf(&record->devices);
    bool full = false;
    for (int32_t i = 0; i < kMaxDevicesPerDriver && !full; i++) {
        char name[52] = {};
        if (!getDeviceName(i, name, 49, hostValue))
            break;
        name[49] = '\0';
        DeviceRecord* device = NewDeviceRecord(name);
        if (!device)
            break;
        *deviceTail = device;
        deviceTail = &device->next;
        device->maxTextureWidth = getMaxTextureWidth();
        ModeRecord** modeTail = &device->modes;
        for (int32_t j = 0; j < kMaxModesPerDevice; j++) {
            DisplayMode m = {};
            if (!AskResolution(getResolution, i, j, m))
                break;
            ModeRecord* mode = NewModeRecord(m);
            if (!mode) {
                full = true;
                break;
            }
            *modeTail = mode;
            modeTail = &mode->next;
        }
    }
    gPlatform->FreeLibrary(module);
}

void FreeDriverList()
{
    while (DriverRecord* driver = gDriverList) {
        gDriverList = driver->next;
        while (DeviceRecord* device = driver->devices) {
            driver->devices = device->next;
            while (ModeRecord* mode = device->modes) {
                device->modes = mode->next;
                gPlatform->Release(mode);
            }
            gPlatform->Release(device);
        }
        gPlatform->Release(driver);
    }
}

// The lists' records by number, built once ZELInitialize has finished the
// lists and dropped when they change or go: a host asking for each of a
// million modes by its number walked from the list heads every time. The
// devices of all drivers lie in one array, those of driver d from
// firstDevice[d] to firstDevice[d + 1], and the modes likewise by device.
struct ListIndex {
    int32_t driverCount;
    DriverRecord** drivers;
    DeviceRecord** devices;
    ModeRecord** modes;
    int32_t* firstDevice;
    int32_t* firstMode;
};

ListIndex* gIndex;

void DropIndex()
{
    if (gIndex)
        gPlatform->Release(gIndex);
    gIndex = nullptr;
}

// One block for the index and its arrays; null when the counts or the block
// are too large, and the queries then walk the lists as before.
ListIndex* NewIndex(uint64_t drivers, uint64_t devices, uint64_t modes)
{
    if (drivers + devices + modes >= INT32_MAX)
        return nullptr;
    uint64_t size = sizeof(ListIndex) + drivers * sizeof(DriverRecord*) + devices * sizeof(DeviceRecord*)
                    + modes * sizeof(ModeRecord*) + (drivers + 1 + devices + 1) * sizeof(int32_t);
    if (size > SIZE_MAX)
        return nullptr;
    auto* index = static_cast<ListIndex*>(gPlatform->Allocate(static_cast<size_t>(size)));
    if (!index)
        return nullptr;
    index->driverCount = static_cast<int32_t>(drivers);
    index->drivers = reinterpret_cast<DriverRecord**>(index + 1);
    index->devices = reinterpret_cast<DeviceRecord**>(index->drivers + drivers);
    index->modes = reinterpret_cast<ModeRecord**>(index->devices + devices);
    index->firstDevice = reinterpret_cast<int32_t*>(index->modes + modes);
    index->firstMode = index->firstDevice + drivers + 1;
    return index;
}

void BuildIndex()
{
    DropIndex();
    uint64_t drivers = 0, devices = 0, modes = 0;
    for (DriverRecord* d = gDriverList; d; d = d->next, drivers++)
        for (DeviceRecord* v = d->devices; v; v = v->next, devices++)
            for (ModeRecord* m = v->modes; m; m = m->next)
                modes++;
    ListIndex* index = NewIndex(drivers, devices, modes);
    if (!index)
        return;
    int32_t driver = 0, device = 0, mode = 0;
    for (DriverRecord* d = gDriverList; d; d = d->next) {
        index->firstDevice[driver] = device;
        index->drivers[driver++] = d;
        for (DeviceRecord* v = d->devices; v; v = v->next) {
            index->firstMode[device] = mode;
            index->devices[device++] = v;
            for (ModeRecord* m = v->modes; m; m = m->next)
                index->modes[mode++] = m;
        }
    }
    index->firstDevice[driver] = device;
    index->firstMode[device] = mode;
    gIndex = index;
}

// The position in the index's device array of device `index` of a driver,
// or -1 when there is none.
int32_t IndexedDevice(int32_t driver, int32_t index)
{
    if (driver < 0 || driver >= gIndex->driverCount || index < 0)
        return -1;
    int32_t first = gIndex->firstDevice[driver];
    return index < gIndex->firstDevice[driver + 1] - first ? first + index : -1;
}

DriverRecord* FindDriver(int32_t index)
{
    if (gIndex)
        return index >= 0 && index < gIndex->driverCount ? gIndex->drivers[index] : nullptr;
    DriverRecord* d = gDriverList;
    for (int32_t i = 0; d && i != index; i++)
        d = d->next;
    return index < 0 ? nullptr : d;
}

DeviceRecord* FindDevice(int32_t driver, int32_t index)
{
    if (gIndex) {
        int32_t at = IndexedDevice(driver, index);
        return at < 0 ? nullptr : gIndex->devices[at];
    }
    DriverRecord* d = FindDriver(driver);
    if (!d || index < 0)
        return nullptr;
    DeviceRecord* v = d->devices;
    for (int32_t i = 0; v && i != index; i++)
        v = v->next;
    return v;
}

ModeRecord* FindMode(int32_t driver, int32_t device, int32_t index)
{
    if (gIndex) {
        int32_t at = IndexedDevice(driver, device);
        if (at < 0 || index < 0)
            return nullptr;
        int32_t first = gIndex->firstMode[at];
        return index < gIndex->firstMode[at + 1] - first ? gIndex->modes[first + index] : nullptr;
    }
    DeviceRecord* v = FindDevice(driver, device);
    if (!v || index < 0)
        return nullptr;
    ModeRecord* m = v->modes;
    for (int32_t i = 0; m && i != index; i++)
        m = m->next;
    return m;
}

char* HandOutName(const char* name, char* buffer, int32_t size)
{
    CopyCut(buffer, static_cast<size_t>(size), name);
    return buffer;
}

template <typename T>
void Put(T* out, T value)
{
    if (out)
        *out = value;
}

}  // namespace

char* FindDriverFileName(const char* driverName, char* buffer, int32_t size)
{
    if (!driverName || !buffer || size < 1)
        return nullptr;
    for (DriverRecord* d = gDriverList; d; d = d->next)
        if (!strcasecmp(d->driverName, driverName))
            return HandOutName(d->fileName, buffer, size);
    return nullptr;
}

void MoveDriverToFront(DriverRecord** list, DriverRecord* record)
{
    if (!record || *list == record)
        return;
    DropIndex();
    for (DriverRecord* prev = *list; prev; prev = prev->next) {
        if (prev->next == record) {
            prev->next = record->next;
            record->next = *list;
            *list = record;
            return;
        }
    }
}

DeviceRecord* AppendDeviceRecord(DriverRecord* driver, const char* name)
{
    DeviceRecord* record = NewDeviceRecord(name);
    if (record) {
        DropIndex();
        *TailOf(&driver->devices) = record;
    }
    return record;
}

ModeRecord* AppendModeRecord(DeviceRecord* device, int32_t width, int32_t height, uint32_t red,
                             uint32_t green, uint32_t blue, int32_t bitsPerPixel)
{
    ModeRecord* record = NewModeRecord({width, height, red, green, blue, bitsPerPixel});
    if (record) {
        DropIndex();
        *TailOf(&device->modes) = record;
    }
    return record;
}

void ZELInitialize(uint32_t hostValue)
try {
    UpdateRunningFlag(1);
    if (gInitialised)
        return;
    gInitialised = 1;
    char path[kMaxPath];
    uint32_t length = gPlatform->SearchPath("GEN.ZEL", sizeof path, path);
    if (length == 0 || length >= sizeof path)
        return;
    char drive[3];
    char folder[256];
    gPlatform->SplitPath(path, drive, folder, nullptr, nullptr);
    char pattern[sizeof drive + sizeof folder + 8];
    snprintf(pattern, sizeof pattern, "%s%s*.ZEL", drive, folder);
    PresetRecords presets;
    ListDriverFiles(pattern, presets);
    MoveDriverToFront(&gDriverList, presets.glide);
    for (DriverRecord* d = gDriverList; d; d = d->next)
        AskDriver(d, hostValue);
    MoveDriverToFront(&gDriverList, presets.glide);
    MoveDriverToFront(&gDriverList, presets.direct3D);
    MoveDriverToFront(&gDriverList, presets.generic);
    BuildIndex();
} catch (...) {
}

void ZELTerminate()
try {
    UpdateRunningFlag(0);
    if (!gInitialised)
        return;
    gInitialised = 0;
    DropIndex();
    FreeDriverList();
} catch (...) {
}

char* ZELGetDriverName(int32_t driver, char* buffer, int32_t size)
{
    if (!gInitialised || !buffer || size < 1)
        return nullptr;
    DriverRecord* d = FindDriver(driver);
    return d ? HandOutName(d->driverName, buffer, size) : nullptr;
}

char* ZELGetDeviceName(int32_t driver, int32_t device, char* buffer, int32_t size)
{
    if (!gInitialised || !buffer || size < 1)
        return nullptr;
    buffer[0] = '\0';
    DeviceRecord* v = FindDevice(driver, device);
    return v ? HandOutName(v->name, buffer, size) : nullptr;
}

int32_t ZELGetDeviceMaxTextureWidth(int32_t driver, int32_t device)
{
    if (!gInitialised)
        return 0;
    DeviceRecord* v = FindDevice(driver, device);
    return v ? v->maxTextureWidth : 0;
}

int32_t ZELGetDeviceResolution(int32_t driver, int32_t device, int32_t mode, int32_t* width,
                               int32_t* height, uint32_t* redMask, uint32_t* greenMask,
                               uint32_t* blueMask, int32_t* bitsPerPixel)
{
    if (!gInitialised)
        return 0;
    DisplayMode m;
    if (device == kDesktopIndex && mode == kDesktopIndex) {
        m = DesktopMode;
    } else {
        ModeRecord* r = FindMode(driver, device, mode);
        if (!r)
            return 0;
        m = *r;
    }
    Put(width, m.width);
    Put(height, m.height);
    Put(redMask, m.redMask);
    Put(greenMask, m.greenMask);
    Put(blueMask, m.blueMask);
    Put(bitsPerPixel, m.bitsPerPixel);
    return 1;
}

int32_t ZELIsDisplay(int32_t driver, int32_t device)
{
    if (!gInitialised)
        return 0;
    DeviceRecord* v = FindDevice(driver, device);
    return v && !strcasecmp(v->name, "display") ? 1 : 0;
}

// The default platform table; a port or a test points gPlatform elsewhere.
#include "runtime/platform.h"

// The initialisers must keep the order of the fields in ZelPlatform, and an entry left out would
// be null.
const ZelPlatform gDefaultPlatform = {
    .RegOpenKey = FileRegOpenKey,
    .RegEnumValue = FileRegEnumValue,
    .RegQueryValue = FileRegQueryValue,
    .RegSetValue = FileRegSetValue,
    .RegDeleteValue = FileRegDeleteValue,
    .RegCloseKey = FileRegCloseKey,
    .SearchPath = PosixSearchPath,
    .LoadLibrary = PosixLoadLibrary,
    .GetProcAddress = PosixGetProcAddress,
    .FreeLibrary = PosixFreeLibrary,
    .FindFirstFile = PosixFindFirstFile,
    .FindNextFile = PosixFindNextFile,
    .FindClose = PosixFindClose,
    .SplitPath = PosixSplitPath,
    .StartRuntime = PosixStartRuntime,
    .GetVersion = PosixGetVersion,
    .MessageBox = StderrMessageBox,
    .Allocate = HeapAllocate,
    .Release = HeapRelease,
    .HasCpuid = X86HasCpuid,
    .Cpuid = X86Cpuid,
};

// Initialised with a constant address, so it is already valid when the library's load-time
// constructor calls StartRuntime through it.
const ZelPlatform* gPlatform = &gDefaultPlatform;

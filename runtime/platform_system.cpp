// Operating system version, the message box and heap memory.
#include <cstdio>
#include <cstdlib>

#include "runtime/platform.h"

int32_t PosixStartRuntime()
{
    // The loader has started the C and C++ runtime before it runs the
    // library's constructor.
    return 1;
}

uint32_t PosixGetVersion()
{
    // The library only asks which Windows family it runs on. This platform
    // answers as the NT family (top bit clear), version 5.1.
    return 0x0A280105u;
}

void StderrMessageBox(const char* text, const char* caption)
{
    // A message box becomes one line on standard error; the host keeps its
    // standard output for itself.
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
}

void* HeapAllocate(size_t size)
{
    return calloc(1, size);
}

void HeapRelease(void* block)
{
    free(block);
}

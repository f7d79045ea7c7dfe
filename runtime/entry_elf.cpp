// The loader's notifications. The library is an ELF shared object here: its
// constructor is the process attach and its destructor the process detach.
// An ELF constructor cannot make dlopen fail, so an attach that refuses the
// load leaves the library loaded with its tables not set up.
#include "runtime/entry.h"

namespace {

int32_t gAttachAnswer;

__attribute__((constructor)) void ProcessAttach()
{
    gAttachAnswer = LibraryEntry(nullptr, kProcessAttach, nullptr);
}

__attribute__((destructor)) void ProcessDetach()
{
    LibraryEntry(nullptr, kProcessDetach, nullptr);
}

}  // namespace

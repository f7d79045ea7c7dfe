// What runs when the host loads and unloads the library.
#pragma once
#include <cstdint>

constexpr uint32_t kProcessDetach = 0;
constexpr uint32_t kProcessAttach = 1;

extern int32_t gAttachCount;
extern uint16_t gPlatformCode;

int32_t LibraryEntry(void* module, uint32_t reason, void* reserved);
int32_t InitLibrary();
int32_t TermLibrary();
uint16_t GetPlatformCode();
int32_t CheckPlatform();

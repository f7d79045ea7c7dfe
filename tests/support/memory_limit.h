// Runs under a limit of the address space (ulimit -v), for the cases where
// memory runs out. A build with AddressSanitizer reserves far more address
// space than any such limit, so there those cases cannot run.
#pragma once
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define GF_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GF_UNDER_ASAN 1
#endif
#endif

#ifdef GF_UNDER_ASAN
inline constexpr bool kAddressSpaceLimitWorks = false;
#else
inline constexpr bool kAddressSpaceLimitWorks = true;
#endif

inline constexpr const char* kNoAddressSpaceLimit =
    "AddressSanitizer reserves more address space than the limit allows";

// Shell text to put before a command: at most megabytes of address space.
inline std::string AddressSpaceLimit(int megabytes)
{
    return "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
}

// The processor's CPUID. A processor has it when bit 21 (ID) of EFLAGS can be
// toggled; every 64-bit x86 processor has it.
#include "runtime/platform.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int32_t X86HasCpuid()
{
#if defined(__i386__)
    uint32_t before, after;
    __asm__ volatile(
        "pushfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl $0x200000, %0\n\t"
        "pushl %0\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "popfl"
        : "=&r"(after), "=&r"(before)
        :
        : "cc");
    return ((before ^ after) & 0x200000u) != 0;
#elif defined(__x86_64__)
    return 1;
#else
    return 0;
#endif
}

void X86Cpuid(uint32_t leaf, uint32_t regs[4])
{
#if defined(__i386__) || defined(__x86_64__)
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
#else
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
}

#pragma once
// Faults of crash tests' programs, past the sanitizers' checks: each raises its signal at a known instruction.
#include "KwPlatformCrash.h"

// A write to address 16. Kept out of line, and not a leaf (which may go without a frame), so that the fault has a
// caller's frame above it.
__attribute__((noinline)) inline void KwTestWriteNull()
{
    if (KwPlatformCrashInFilter())
        return;
    asm volatile("movl $1, (%0)" : : "r"(static_cast<long>(16)) : "memory");
}

// Recurses until the stack ends.
__attribute__((noinline)) inline int KwTestRecurse(int aDepth)
{
    volatile char pad[512];
    pad[0] = static_cast<char>(aDepth);
    return aDepth < (1 << 30) ? KwTestRecurse(aDepth + 1) + pad[0] : pad[0];
}

// An integer division by zero.
__attribute__((noinline)) inline int KwTestDivideByZero()
{
    int result = 0;
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" : "=a"(result) : : "ecx", "edx");
    return result;
}

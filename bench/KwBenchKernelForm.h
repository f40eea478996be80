#pragma once
// The pixel benchmarks' --kernel-form=N: every converter and row filter made in the run takes kernel form N
// (ZrPxKernels.h: 4 is the AVX2 32-byte form, which processors without AVX-512 take), through the tests' hook; the
// processor's own choice without it. Taken out of argv before the benchmark library reads it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZrPxKernels.h"

inline bool KwBenchTakeKernelForm(int& aArgc, char** aArgv)
{
    constexpr const char* kFlag = "--kernel-form=";
    for (int i = 1; i < aArgc; ++i) {
        if (std::strncmp(aArgv[i], kFlag, std::strlen(kFlag)) != 0) {
            continue;
        }
        const int form = std::atoi(aArgv[i] + std::strlen(kFlag));
        if (ZrPx_GetKernelForm(form) == nullptr) {
            std::fprintf(stderr, "kernel form %d does not run on this processor\n", form);
            return false;
        }
        ZrPx_SelectKernelForm(form);
        std::fprintf(stderr, "kernel form: %s\n", ZrPx_GetKernelForm(form)->name);
        for (int j = i; j + 1 < aArgc; ++j) {
            aArgv[j] = aArgv[j + 1];
        }
        --aArgc;
        --i;
    }
    return true;
}

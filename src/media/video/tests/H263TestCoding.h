/*
 * Gives the encoder tests one call that codes a frame and returns its payloads as copies, and a
 * list of the kernel forms to run against.
 */
#pragma once
// Shared pieces of the H.263 encoder tests: every kernel form this build has, and one coded picture's payloads.
#include <vector>

#include "Encodec.h"

inline std::vector<const H263Kernels*> H263TestForms()
{
    std::vector<const H263Kernels*> forms;
    // H263_GetKernels gives null for a form this build lacks, and such forms are left out.
    for (int f = 0; f < H263_KERNELS_FORMS; ++f)
        if (const H263Kernels* k = H263_GetKernels(f))
            forms.push_back(k);
    return forms;
}

struct H263TestPicture
{
    bool intra = false;
    std::vector<std::vector<uint8_t>> payloads;
};

inline H263TestPicture H263TestCode(Encodec& aCore, const uint8_t* aFrame)
{
    std::vector<uint8_t*> pointers(H263_MAX_PAYLOADS, nullptr);
    std::vector<int32_t> sizes(H263_MAX_PAYLOADS, 0);
    H263TestPicture out;
    out.intra = aCore.EncodeFrame(aFrame, pointers.data(), sizes.data());
    // The sizes start at 0, so the first zero marks the end of the payloads.
    for (int i = 0; i < H263_MAX_PAYLOADS && sizes[i] > 0; ++i)
        out.payloads.emplace_back(pointers[i], pointers[i] + sizes[i]);
    return out;
}

// The frame must hold a full picture, as its size is not passed on.
inline H263TestPicture H263TestCode(Encodec& aCore, const std::vector<uint8_t>& aFrame)
{
    return H263TestCode(aCore, aFrame.data());
}

#pragma once
// The kernel forms this processor can run, plain first, for tests that run every form.
#include <vector>

#include "ZrPxKernels.h"

inline std::vector<int> ZrTestKernelForms()
{
    std::vector<int> forms;
    for (int f = 0; f < ZR_PX_FORM_COUNT; ++f) {
        if (ZrPx_GetKernelForm(f) != nullptr) {
            forms.push_back(f);
        }
    }
    return forms;
}

// The base library's copy kernels, in a unit of their own: its header and the runtime's declare the same names.
#include <string>
#include <utility>
#include <vector>

#include "ZrCpuKernels.h"

std::vector<std::pair<std::string, uint32_t (*)(void*, const void*, uint32_t)>> ZrbaseCopyKernels()
{
    std::vector<std::pair<std::string, uint32_t (*)(void*, const void*, uint32_t)>> kernels;
    for (int f = 0; f < ZR_COPY_FORM_COUNT; ++f) {
        const ZrCopyKernelForm* form = Zr_GetCopyKernelForm(f);
        kernels.emplace_back(form->name, form->pfnCopy);
    }
    return kernels;
}

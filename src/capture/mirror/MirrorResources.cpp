#include "MirrorResources.h"

#include <dlfcn.h>

#include <mutex>

#include "KwPlatformModules.h"
#include "KwUserResources.h"

namespace {

struct CKwMirrorResources
{
    HMODULE m_Module = nullptr;
    ~CKwMirrorResources()
    {
        if (m_Module != nullptr)
            FreeLibrary(m_Module);
    }
};

CKwMirrorResources g_Resources;
std::once_flag g_Once;

void LoadResources()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KwMirrorString), &info) == 0 || info.dli_fname == nullptr)
        return;
    std::string path(info.dli_fname);
    const size_t cut = path.find_last_of("/\\");
    path = (cut == std::string::npos ? std::string(".") : path.substr(0, cut)) + "/VTLComptRes.dll";
    g_Resources.m_Module = LoadLibraryA(path.c_str());
}

} // namespace

std::string KwMirrorString(UINT aId)
{
    std::call_once(g_Once, LoadResources);
    if (g_Resources.m_Module == nullptr)
        return std::string();
    char text[512] = {};
    const int n = LoadStringA(g_Resources.m_Module, aId, text, sizeof(text));
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

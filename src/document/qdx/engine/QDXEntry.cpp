// The library's two entry points and its process-wide state.
#include <algorithm>
#include <string>
#include <vector>

#include "KwPlatformCrash.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "QDXProvider.h"
#include "engine/QDXApp.h"
#include "engine/QDXEngines.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"

namespace {
// Engines between Instance and Destroy. Its size decides which engine is the first, which sets up
// the shared state, and when the last one has gone and that state is released.
std::vector<CQDXApp*> g_engines;
HMODULE g_resources = nullptr;
// Kept open while engines live, so that another process starting up finds the name taken and
// leaves the temp files alone.
HANDLE g_startMutex = nullptr;
CQDXApp* g_current = nullptr;

// The resource library beside this library's own file, never from the current folder.
HMODULE LoadResources()
{
    // Asks for the module that contains this function, which gives the library's own path even
    // when the program sits in another folder.
    char name[1024] = {};
    if (!KwPlatformModuleOfAddress(reinterpret_cast<ULONG_PTR>(&LoadResources), name, sizeof(name), nullptr, nullptr,
                                   nullptr))
        return nullptr;
    std::string path = KwPlatformFromNativePath(name);
    size_t sep = path.find_last_of('\\');
    if (sep == std::string::npos)
        return nullptr;
    path = path.substr(0, sep + 1) + "qdxres.dll";
    return LoadLibraryA(path.c_str());
}
} // namespace

CQDXApp* QDXEngines::CurrentEngine()
{
    return g_current;
}

void QDXEngines::SetCurrentEngine(CQDXApp* aEngine)
{
    g_current = aEngine;
}

int QDXEngines::Count()
{
    return int(g_engines.size());
}

HMODULE QDXEngines::ResourceModule()
{
    return g_resources;
}

IQDXProvider* Instance(HWND aParent, int aMode)
{
    CQDXApp* engine = new CQDXApp(aParent, aMode);
    g_engines.push_back(engine);
    if (g_engines.size() > 1)
        return engine;
    g_resources = LoadResources();
    if (g_resources == nullptr) {
        QDXTrace("Instance. The resource library qdxres cannot be loaded");
        // Taken out of the list again, so that the next Instance call counts as the first and
        // tries the load once more.
        g_engines.pop_back();
        delete engine;
        return nullptr;
    }
    // The first engine of this user clears what earlier runs left behind.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "_QDX_Mutex_Name");
    // CreateMutexA returns a valid handle for an existing mutex too; only the last error tells the
    // cases apart, so it must be read before another call changes it.
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        mutex = nullptr;
    } else if (mutex != nullptr) {
        QDXPptZlibUtil::RemoveQDXTempPath(0);
        if (g_current != nullptr)
            QDXPptZlibUtil::CreateQDXTempPath(1);
    }
    g_startMutex = mutex;
    return engine;
}

int Destroy(IQDXProvider* aProvider)
{
    auto it = std::find(g_engines.begin(), g_engines.end(), static_cast<CQDXApp*>(aProvider));
    // A pointer that is not in the list is not deleted, which covers a second Destroy of the same
    // engine.
    if (it != g_engines.end()) {
        CQDXApp* engine = *it;
        // Erased before the delete, so Count no longer includes the engine while its destructor
        // runs.
        g_engines.erase(it);
        delete engine;
    }
    if (g_engines.empty()) {
        if (g_resources != nullptr) {
            FreeLibrary(g_resources);
            g_resources = nullptr;
        }
        if (g_startMutex != nullptr) {
            CloseHandle(g_startMutex);
            g_startMutex = nullptr;
        }
    }
    return int(GetLastError());
}

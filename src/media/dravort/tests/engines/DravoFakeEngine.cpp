// A stand-in for the audio or the video engine (DRAVO_FAKE_TYPE 0 or 1), loaded by the runtime by file name: it
// registers from its constructor, hands out counted objects, records what reaches its notify callback, and (the
// audio one) unregisters from its destructor.
#include "DravoFakeEngine.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "DravoToolkit.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"

// Builds one of two engines from the same source: the compile-time type picks the name and the
// lifetime rules. Loading the library runs the attach function, which registers the callbacks and
// keeps the window read back from the descriptor. The callbacks create objects and store notices,
// while the exported C functions let a test steer and inspect the engine. Both sides share
// file-level state, with g_lock guarding the object pointers, reference counts and notice list.
#define DRAVO_FAKE_EXPORT __attribute__((visibility("default")))

namespace {

#if DRAVO_FAKE_TYPE == 0
#define DRAVO_FAKE_NAME "DravoAudio"
#else
#define DRAVO_FAKE_NAME "DravoVideo"
#endif

constexpr int32_t kType = DRAVO_FAKE_TYPE;
const char kLibrary[] = DRAVO_FAKE_NAME;

// The identification record ends with the library's file name.
struct FakeModuleRecord
{
    uint32_t m_magic;
    char m_file[16];
};
// Either name with its extension takes 14 characters, 15 with the terminator, so it fits the 16
// bytes of m_file.
const FakeModuleRecord kRecord = {0x4F564152, DRAVO_FAKE_NAME ".dll"};

struct FakeObject
{
    int m_references;
    uint32_t m_kind; // 0 the engine, else the tool id
};

std::mutex g_lock;
std::vector<DravoFakeNotice> g_notices;
HWND g_window = nullptr;
FakeObject* g_engine = nullptr;
FakeObject* g_camera = nullptr;
uint32_t g_lastTool = 0;
int g_throws = 0;
int g_refused = 0;

// Callers hold g_lock. EngineAddRef counts objects, not references: a video engine fetched three
// times has m_references 3 but was counted once.
FakeObject* Make(uint32_t aKind)
{
    FakeObject* object = new FakeObject{1, aKind};
    EngineAddRef(1, kType);
    return object;
}

// The audio engine stays at one reference however often it is fetched, so a single release
// destroys it and the next call makes a new one.
void* GetEngineCallback()
{
    if (g_throws)
        throw std::runtime_error("engine fault");
    if (g_refused)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_engine)
        g_engine = Make(0);
    else if (kType == DRAVO_ENGINE_VIDEO)
        ++g_engine->m_references; // the video engine counts its own users; the audio engine hands out the same one
    return g_engine;
}

void* CreateSubToolCallback(uint32_t aToolId)
{
    // Recorded before the checks below, so the id can be read even when the call throws or is
    // refused.
    g_lastTool = aToolId;
    if (g_throws)
        throw std::runtime_error("tool fault");
    if (g_refused)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    if (kType == DRAVO_ENGINE_AUDIO)
        return Make(aToolId);
    if (aToolId == DRAVO_TOOL_VIDEO_VIEW)
        return Make(aToolId);
    // The camera control is shared: repeated requests return the same object without adding a
    // reference.
    if (aToolId == DRAVO_TOOL_VIDEO_CAMERA_CONTROL) {
        if (!g_camera)
            g_camera = Make(aToolId);
        return g_camera;
    }
    return nullptr;
}

LRESULT NotifyCallback(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_notices.push_back({aMessage, aWParam, aLParam, GetCurrentThreadId()});
    return 0;
}

// The strings and the record have static storage, so these pointers outlive the local descriptor.
DravoEngineDescriptor Describe(HMODULE aSelf)
{
    DravoEngineDescriptor d{};
    d.pfnGetEngine = GetEngineCallback;
    d.pfnCreateSubTool = CreateSubToolCallback;
    d.pfnNotify = NotifyCallback;
    d.pszVersion = "1.0.0.1";
    d.pszBuildDate = "Mar  7 2026";
    d.pszTitle = kLibrary;
    d.pszProduct = "Fake media engine";
    d.pModuleRecord = &kRecord;
    d.hModuleOrWindow = aSelf;
    return d;
}

__attribute__((constructor)) void FakeEngineAttach()
{
    const char* silent = std::getenv(DRAVO_FAKE_NO_REGISTER_ENV);
    if (silent && std::strcmp(silent, kLibrary) == 0)
        return;
    DravoEngineDescriptor d = Describe(KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&FakeEngineAttach)));
    RegisterEngine(&d, sizeof(d), kType);
    // The field went in as this library's module and is read as a window only after RegisterEngine
    // has run.
    g_window = static_cast<HWND>(d.hModuleOrWindow);
    if (kType == DRAVO_ENGINE_AUDIO && !IsWindow(g_window)) {
        // The audio engine works only with the runtime's window: without one it takes its registration back.
        DravoEngineDescriptor zeros{};
        RegisterEngine(&zeros, sizeof(zeros), kType);
        g_refused = 1;
    }
}

__attribute__((destructor)) void FakeEngineDetach()
{
    // A refused audio engine already withdrew its registration during attach, so it is not
    // withdrawn again.
    if (kType == DRAVO_ENGINE_AUDIO && !g_refused) {
        DravoEngineDescriptor zeros{};
        RegisterEngine(&zeros, sizeof(zeros), kType);
    }
}

} // namespace

extern "C" {

DRAVO_FAKE_EXPORT int DravoFake_Notices(DravoFakeNotice* aOut, int aRoom)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The full count is returned even when fewer fit: with 5 notices and room for 3, three are
    // copied and 5 is returned.
    int count = static_cast<int>(g_notices.size());
    for (int i = 0; i < count && i < aRoom; ++i)
        aOut[i] = g_notices[i];
    return count;
}

DRAVO_FAKE_EXPORT void DravoFake_Release(void* aObject)
{
    FakeObject* object = static_cast<FakeObject*>(aObject);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (--object->m_references > 0)
            return;
        // The shared pointers are cleared under the lock, so a later request cannot get the object
        // about to be deleted.
        if (object == g_engine)
            g_engine = nullptr;
        if (object == g_camera)
            g_camera = nullptr;
    }
    delete object;
    EngineAddRef(-1, kType);
}

DRAVO_FAKE_EXPORT HWND DravoFake_Window()
{
    return g_window;
}

DRAVO_FAKE_EXPORT BOOL DravoFake_Post(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return PostMessageA(g_window, aMessage, aWParam, aLParam);
}

DRAVO_FAKE_EXPORT void DravoFake_SetThrows(int aThrows)
{
    g_throws = aThrows;
}

DRAVO_FAKE_EXPORT uint32_t DravoFake_LastToolId()
{
    return g_lastTool;
}

DRAVO_FAKE_EXPORT int DravoFake_Refused()
{
    return g_refused;
}
}

/*
 * Keeps one record per engine type and serves clients through a static table of functions.
 * LoadEngine creates the notify window and then loads the library, whose attach calls
 * RegisterEngine to fill the record; LoadEngine succeeds only if that has happened. GetEngine and
 * CreateSubTool then call through the record. Object counts decide what unloading may free: an
 * engine goes when its own count is 0, the window when the total is 0.
 */
#include "DravoToolkit.h"

#include <cxxabi.h>

#include <atomic>

#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "ZrAnsiText.h"
#include "ZrLog.h"
#include "ZrModuleFolder.h"

namespace {

const char kTag[] = "DRAVO";
const char* const kEngineNames[] = {"SoundEngine", "VideoEngine"};
const WCHAR* const kEngineFiles[] = {u"DravoAudio.dll", u"DravoVideo.dll"};
const char kNotifyClass[] = "DravoNotifyWindow";
constexpr DWORD kPopupStyle = 0x80000000u; // WS_POPUP, and not visible

// Words 0 to 7 of the descriptor as registered, and the module handle of word 10.
struct DravoEngineRecord
{
    DravoGetEngineFunc pfnGetEngine;
    DravoCreateSubToolFunc pfnCreateSubTool;
    DravoNotifyFunc pfnNotify;
    const char* pszVersion;
    const char* pszBuildDate;
    const char* pszTitle;
    const char* pszProduct;
    const void* pModuleRecord;
    // Non-null marks the engine as registered. LoadEngine returns early on it, Described requires
    // it, and clearing it is enough to turn GetEngine and CreateSubTool away even though their
    // function pointers stay in the record.
    HMODULE hModule;
};

// Indexed by engine type, as are the name, file and count arrays, so a type has to pass KnownType
// before it is used as an index.
DravoEngineRecord g_records[2];
// Not strictly the sum of the two engine counts: EngineAddRef changes it for an unknown type as
// well.
std::atomic<int32_t> g_nComponentsCount{0};
std::atomic<int32_t> g_nEngineCounts[2];
HWND g_hInternalNotifyWnd = nullptr;
// Read by the window procedure on the window's thread while the unloading thread waits.
std::atomic<HANDLE> g_hDestroyEvent{nullptr};
DWORD g_nDestroyWaitLimit = 5000;

bool KnownType(int32_t aType)
{
    return aType == DRAVO_ENGINE_AUDIO || aType == DRAVO_ENGINE_VIDEO;
}

// Tests the pointers for presence only and does not read what they point to. The function pointers
// are left to the callers, which need different ones.
bool Described(const DravoEngineRecord& aRecord)
{
    return aRecord.pszVersion && aRecord.pszBuildDate && aRecord.pszTitle && aRecord.pszProduct &&
           aRecord.pModuleRecord && aRecord.hModule;
}

// Engine callbacks run inside a guard: an engine that throws gives null, and the runtime goes on. Thread
// cancellation is not a fault and goes on unwinding.
template <class F>
void* Guarded(F aCall, bool& aFaulted)
{
    // Lets the caller tell an engine that returned null from one that threw, since both yield
    // null.
    aFaulted = false;
    try {
        return aCall();
    } catch (abi::__forced_unwind&) {
        // This handler has to stand before the catch-all, which would otherwise swallow the
        // unwind; glibc ends the process when a cancellation is not rethrown.
        throw;
    } catch (...) {
        aFaulted = true;
        return nullptr;
    }
}

LRESULT CALLBACK DravoNotifyWndProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // WM_NCDESTROY is the last message a window receives, so the signal tells the waiting thread
    // that no further one will be forwarded. The event is null when the window is destroyed by its
    // own thread.
    if (aMessage == WM_NCDESTROY) {
        HANDLE event = g_hDestroyEvent.load();
        if (event)
            SetEvent(event);
    } else if (aMessage == DRAVO_WM_DESTROY_NOTIFY) {
        // DestroyWindow works only on the thread that owns the window, which is why another thread
        // posts this message instead of calling it.
        DestroyWindow(aWindow);
    } else {
        if (DravoNotifyFunc notify = g_records[DRAVO_ENGINE_AUDIO].pfnNotify)
            notify(aMessage, aWParam, aLParam);
        if (DravoNotifyFunc notify = g_records[DRAVO_ENGINE_VIDEO].pfnNotify)
            notify(aMessage, aWParam, aLParam);
    }
    // A dialog's "not handled"; creation still needs its yes.
    return aMessage == WM_NCCREATE ? TRUE : 0;
}

HWND CreateNotifyWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DravoNotifyWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kNotifyClass;
    // The class stays registered after its window is destroyed, so a later creation finds it there
    // and goes on.
    if (RegisterClassA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return CreateWindowExA(0, kNotifyClass, nullptr, kPopupStyle, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Expects a window handle to be set; its caller checks that and the total count first.
void DestroyNotifyWindow()
{
    HWND window = g_hInternalNotifyWnd;
    // On the owning thread the window is destroyed directly. Waiting here would block the very
    // thread that has to handle the posted message.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(window);
        g_hInternalNotifyWnd = nullptr;
        return;
    }
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Stored before the message is posted, so that the window procedure finds the event however
    // soon it runs.
    g_hDestroyEvent.store(event);
    // A window whose thread has ended is gone already: nothing to wait for.
    bool destroyed = !event || !PostMessageA(window, DRAVO_WM_DESTROY_NOTIFY, 0, 0) ||
                     WaitForSingleObject(event, g_nDestroyWaitLimit) == WAIT_OBJECT_0;
    // Withdrawn before the handle is closed, so a later WM_NCDESTROY does not pick it up.
    g_hDestroyEvent.store(nullptr);
    if (destroyed) {
        if (event)
            CloseHandle(event);
    } else {
        // Its thread serves no messages. The event stays open: that thread may still reach it.
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "%s: Zr_UnregisterAllDravoToolkit: the notify window was not destroyed within %u ms", kTag,
                       g_nDestroyWaitLimit);
    }
    g_hInternalNotifyWnd = nullptr;
    // The event is set from inside WM_NCDESTROY, so the window's thread may still be finishing the
    // destruction when the wait ends.
    Sleep(10);
}

BOOL DravoLoadEngine(int32_t aType)
{
    if (!KnownType(aType)) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: LoadEngine: Unknown engine type: %d", kTag, aType);
        return FALSE;
    }
    DravoEngineRecord& record = g_records[aType];
    // A registered engine is not loaded again, so repeated calls add no library references and the
    // single FreeLibrary in the unregister step matches them.
    if (record.hModule)
        return TRUE;
    // The window has to exist before the library loads, because RegisterEngine hands its handle to
    // the engine during that load. IsWindow catches a handle whose window has gone in the
    // meantime.
    if (!g_hInternalNotifyWnd || !IsWindow(g_hInternalNotifyWnd)) {
        g_hInternalNotifyWnd = CreateNotifyWindow();
        if (!g_hInternalNotifyWnd)
            return FALSE;
    }
    const WCHAR* path = Zr_AppendModuleFolder(kEngineFiles[aType]);
    if (!path)
        return FALSE;
    // Three bytes for each wide character and one for the terminator. The conversion is offered
    // one byte less than the array holds, which leaves room for the zero written at
    // narrow[length].
    char narrow[kZrModuleFolderHeapSize * 3 + 1];
    int length = Zr_WideToAnsi(path, -1, narrow, static_cast<int>(sizeof(narrow)) - 1, nullptr);
    narrow[length] = 0;
    Zr_ResetModuleFolder();
    HMODULE loaded = LoadLibraryA(narrow);
    // The record was null above; RegisterEngine fills it while LoadLibraryA runs. A library that
    // loads without registering, or registers another handle, therefore counts as a failure.
    if (loaded && loaded == record.hModule)
        return TRUE;
    if (loaded) {
        // It stays loaded: its detach may still expect the runtime's records.
        ZR_LOG_WRITE_A(ZrLogLevelError, "%s: LoadEngine(%s): the library failed to load", kTag, kEngineNames[aType]);
    }
    return FALSE;
}

void* DravoGetEngine(int32_t aType)
{
    if (!KnownType(aType)) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: GetEngine: Unknown engine type: %d", kTag, aType);
        return nullptr;
    }
    const char* name = kEngineNames[aType];
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: GetEngine(%s)", kTag, name);
    DravoEngineRecord& record = g_records[aType];
    void* instance = nullptr;
    // Nothing is loaded here: without an earlier successful LoadEngine the result is null.
    if (record.pfnGetEngine && Described(record)) {
        bool faulted = false;
        instance = Guarded([&] { return record.pfnGetEngine(); }, faulted);
        if (faulted)
            record.hModule = nullptr; // unusable until its library registers again
    }
    // The address is printed whole (at least 8 digits): a native pointer does not fit 32 bits.
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: GetEngine(%s): Instance = 0x%08I64x", kTag, name,
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(instance)));
    return instance;
}

// The low half picks the engine: 0x20001 gives 1, video, and 0x10000 gives 0, audio. The engine
// receives the whole id. Unlike in GetEngine, a throw gives null but leaves the engine registered.
void* DravoCreateSubTool(uint32_t aToolId)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: CreateSubTool(%d)", kTag, aToolId);
    uint32_t type = aToolId & 0xFFFF;
    if (!KnownType(static_cast<int32_t>(type)))
        return nullptr;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: CreateSubTool(%d): at %S", kTag, aToolId, kEngineFiles[type]);
    DravoEngineRecord& record = g_records[type];
    if (!record.pfnGetEngine || !record.pfnCreateSubTool || !Described(record))
        return nullptr;
    bool faulted = false;
    return Guarded([&] { return record.pfnCreateSubTool(aToolId); }, faulted);
}

BOOL DravoCanUnloadNow()
{
    int32_t total = g_nComponentsCount.load();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: CanUnloadNow, reference count is %d", kTag, total);
    return total == 0;
}

// The result depends on the total alone, so FALSE can still mean that something was freed: with 2
// audio objects and no video objects, the video library goes and the answer is FALSE.
BOOL DravoUnloadEngines()
{
    Zr_UnregisterAllDravoToolkit();
    return g_nComponentsCount.load() == 0;
}

// Only the notify pointer is cleared. The engine stays registered, and GetEngine and CreateSubTool
// go on working.
void DravoCleanupNotifyInEngine(int32_t aType)
{
    if (!KnownType(aType)) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: CleanupNotifyInEngine: Unknown engine type: %d", kTag, aType);
        return;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: CleanupNotifyInEngine(%s)", kTag, kEngineNames[aType]);
    DravoEngineRecord& record = g_records[aType];
    if (record.pfnNotify && record.hModule)
        record.pfnNotify = nullptr;
}

const DravoToolkit g_toolkit = {DravoLoadEngine,   DravoGetEngine,     DravoCreateSubTool,
                                DravoCanUnloadNow, DravoUnloadEngines, DravoCleanupNotifyInEngine};

} // namespace

const DravoToolkit* GetDravoToolkit()
{
    return &g_toolkit;
}

void RegisterEngine(DravoEngineDescriptor* aDescriptor, int32_t aSize, int32_t aType)
{
    // The size works as a layout check: eleven pointer-sized words, 88 bytes in a 64-bit build.
    if (!aDescriptor || aSize != static_cast<int32_t>(sizeof(DravoEngineDescriptor)) || !KnownType(aType))
        return;
    DravoEngineRecord& record = g_records[aType];
    record.pfnGetEngine = aDescriptor->pfnGetEngine;
    record.pfnCreateSubTool = aDescriptor->pfnCreateSubTool;
    record.pfnNotify = aDescriptor->pfnNotify;
    // The strings and the module record are kept as pointers, not copied, so they must stay valid
    // for as long as the engine is registered.
    record.pszVersion = aDescriptor->pszVersion;
    record.pszBuildDate = aDescriptor->pszBuildDate;
    record.pszTitle = aDescriptor->pszTitle;
    record.pszProduct = aDescriptor->pszProduct;
    record.pModuleRecord = aDescriptor->pModuleRecord;
    // The field serves both directions, so the module handle has to be read before the next line
    // overwrites it with the window.
    record.hModule = static_cast<HMODULE>(aDescriptor->hModuleOrWindow);
    aDescriptor->hModuleOrWindow = g_hInternalNotifyWnd;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: RegisterEngine(%s)", kTag, kEngineNames[aType]);
}

void EngineAddRef(int32_t aDelta, int32_t aType)
{
    // fetch_add returns the value before the change. Adding the delta again gives the count this
    // call produced, whatever other threads do meanwhile: 2 with a delta of -1 logs 1.
    int32_t total = g_nComponentsCount.fetch_add(aDelta) + aDelta;
    if (aType == DRAVO_ENGINE_AUDIO) {
        int32_t audio = g_nEngineCounts[aType].fetch_add(aDelta) + aDelta;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: Audio::AddRef(%d), AudioRef = %d, total = %d", kTag, aDelta, audio, total);
    } else if (aType == DRAVO_ENGINE_VIDEO) {
        int32_t video = g_nEngineCounts[aType].fetch_add(aDelta) + aDelta;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: Video::AddRef(%d), VideoRef = %d, total = %d", kTag, aDelta, video, total);
    }
}

void Zr_UnregisterAllDravoToolkit()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "%s: Zr_UnregisterAllDravoToolkit::nAudioComponentsCount(%d), nVideoComponentsCount(%d), "
                   "hInternalNotifyWnd(%d), nComponentsCount(%d)",
                   kTag, g_nEngineCounts[DRAVO_ENGINE_AUDIO].load(), g_nEngineCounts[DRAVO_ENGINE_VIDEO].load(),
                   static_cast<int>(reinterpret_cast<intptr_t>(g_hInternalNotifyWnd)), g_nComponentsCount.load());
    for (int32_t type : {DRAVO_ENGINE_AUDIO, DRAVO_ENGINE_VIDEO}) {
        DravoEngineRecord& record = g_records[type];
        // An engine with live objects is skipped, as is one that never registered; the other is
        // still handled.
        if (g_nEngineCounts[type].load() != 0 || !record.hModule)
            continue;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: FreeLibrary %S", kTag, kEngineFiles[type]);
        // The library's detach may call RegisterEngine with zeros during this call. The record is
        // cleared below in any case.
        FreeLibrary(record.hModule);
        record.pfnNotify = nullptr;
        record.hModule = nullptr;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s: Unload %S", kTag, kEngineFiles[type]);
    }
    // Tests the total, so the window outlives a freed engine while the other one still has
    // objects.
    if (g_hInternalNotifyWnd && g_nComponentsCount.load() == 0)
        DestroyNotifyWindow();
}

HWND Dravo_GetNotifyWindow()
{
    return g_hInternalNotifyWnd;
}

void Dravo_SetDestroyWaitLimit(DWORD aMilliseconds)
{
    g_nDestroyWaitLimit = aMilliseconds;
}

bool DravoReadSystemVersion(int32_t* aIsNT, int32_t* aIsNewerThanXP)
{
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    // The extended record begins with the fields of the plain one, so both attempts fill the same
    // memory and the size field tells the system which is meant.
    OSVERSIONINFOA& basic = reinterpret_cast<OSVERSIONINFOA&>(extended);
    if (!GetVersionExA(&basic)) {
        basic = OSVERSIONINFOA{};
        basic.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(&basic))
            return false;
    }
    *aIsNT = basic.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
    *aIsNewerThanXP = *aIsNT && basic.dwMajorVersion > 5 ? 1 : 0;
    return true;
}

// The text must not be null. Leading and trailing runs count too: "v1.2" gives ".1.2", and an
// empty text gives an empty result.
std::string DravoDottedVersion(const char* aText)
{
    std::string version;
    bool inRun = false;
    for (const char* at = aText; *at; ++at) {
        if (*at >= '0' && *at <= '9') {
            version += *at;
            inRun = false;
        } else if (!inRun) {
            version += '.';
            inRun = true;
        }
    }
    return version;
}

#pragma once
// The engine registry: the audio engine (type 0, "DravoAudio.dll") and the video engine (type 1, "DravoVideo.dll")
// are loaded by file name from the runtime's own folder, register themselves with RegisterEngine while their
// library attaches, and count every object they hand out with EngineAddRef. Clients reach them only through the
// DravoToolkit table. An engine library is freed only while its own count is 0.
//
// The internal notify window is a hidden top-level window on the thread that first loaded an engine; that thread
// must run a message loop: every message the window gets (the engines' own posts, broadcasts) is forwarded there to
// the audio engine's and then the video engine's pfnNotify.
//
// Threads: EngineAddRef may come from any thread (atomic counts). Loading, registering, unloading and
// CleanupNotifyInEngine must come from one thread at a time (registration runs inside LoadEngine's library load);
// the records, the window handle and the destroy event have no lock.
#include <cstdint>
#include <string>

#include "DravortExport.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"

constexpr int32_t DRAVO_ENGINE_AUDIO = 0;
constexpr int32_t DRAVO_ENGINE_VIDEO = 1;

// Tool ids: the low 16 bits select the engine; the whole id reaches its pfnCreateSubTool.
constexpr uint32_t DRAVO_TOOL_AUDIO_DEVICE_MANAGER = 0x10000;
constexpr uint32_t DRAVO_TOOL_VIDEO_VIEW = 0x10001;
constexpr uint32_t DRAVO_TOOL_VIDEO_CAMERA_CONTROL = 0x20001;

// Posted to the notify window by an unloading thread that does not own it: the window destroys itself.
constexpr UINT DRAVO_WM_DESTROY_NOTIFY = 0x8010;

typedef void* (*DravoGetEngineFunc)();
typedef void* (*DravoCreateSubToolFunc)(uint32_t aToolId);
typedef LRESULT (*DravoNotifyFunc)(UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// Eleven words in this order; pointer-sized here, so the size an engine passes is sizeof(DravoEngineDescriptor).
struct DravoEngineDescriptor
{
    DravoGetEngineFunc pfnGetEngine;
    DravoCreateSubToolFunc pfnCreateSubTool;
    DravoNotifyFunc pfnNotify; // result ignored
    const char* pszVersion;
    const char* pszBuildDate;
    const char* pszTitle;
    const char* pszProduct;
    const void* pModuleRecord; // the engine's constant identification record
    uintptr_t reserved8; // 0, not read
    uintptr_t reserved9; // 0, not read
    void* hModuleOrWindow; // in: the engine library's HMODULE; out: the notify window (HWND), or null
};

struct DravoToolkit
{
    BOOL (*LoadEngine)(int32_t aType); // TRUE: loaded and registered
    void* (*GetEngine)(int32_t aType); // the engine's main object, or null
    void* (*CreateSubTool)(uint32_t aToolId); // a new tool object, or null
    BOOL (*CanUnloadNow)(); // the total count is 0
    BOOL (*UnloadEngines)(); // frees what it may; the total count is 0 afterwards
    void (*CleanupNotifyInEngine)(int32_t aType); // the notify window stops calling that engine
};

extern "C" {
// The static table; never null.
DRAVORT_EXPORT const DravoToolkit* GetDravoToolkit();
// From an engine's attach (and, with zeros, its detach). aSize other than sizeof(DravoEngineDescriptor), or a type
// other than 0 and 1, is ignored without a line. Writes the notify window (or null) into hModuleOrWindow.
DRAVORT_EXPORT void RegisterEngine(DravoEngineDescriptor* aDescriptor, int32_t aSize, int32_t aType);
// Adds aDelta to the total count and to the engine's own; any thread.
DRAVORT_EXPORT void EngineAddRef(int32_t aDelta, int32_t aType);
// Frees each engine library whose count is 0 and, when the total count is 0, destroys the notify window (on
// another thread than its own: a posted DRAVO_WM_DESTROY_NOTIFY and a bounded wait for WM_NCDESTROY).
DRAVORT_EXPORT void Zr_UnregisterAllDravoToolkit();
}

// Test hooks: the notify window now (null when none), and the bound of the cross-thread destroy wait in
// milliseconds of the platform clock.
DRAVORT_EXPORT HWND Dravo_GetNotifyWindow();
DRAVORT_EXPORT void Dravo_SetDestroyWaitLimit(DWORD aMilliseconds);

// The running system as the engines ask it at load: whether it is of the NT line and newer than version 5 (XP),
// from the extended version record or, where that is refused, the plain one. False when neither can be read.
DRAVORT_EXPORT bool DravoReadSystemVersion(int32_t* aIsNT, int32_t* aIsNewerThanXP);

// An engine's file version as its description shows it: the digits kept, each run of other characters one "."
// ("4115, 805, 0, 1" gives "4115.805.0.1").
DRAVORT_EXPORT std::string DravoDottedVersion(const char* aText);

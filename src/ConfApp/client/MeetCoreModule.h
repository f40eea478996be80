#pragma once
// The client core's module-wide state, one set per process, and the steps both ways of running a meeting share:
// the start-up before any window (COM, common controls, the module object, the rich-edit and resource libraries)
// and its tear-down, the single-instance name that alone decides whether a client may start (no other process is
// looked for or ended), and the screen blanking held off for a meeting. The host calls in from its GUI thread only.
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformScreenSaver.h"
#include "KwPlatformTypes.h"

class KW_MEETCORE_EXPORT CMeetCoreModule
{
public:
    static CMeetCoreModule& Instance();

    // The window library's module object of the client core.
    KwAtl::CAppModule& AppModule();
    // The loaded resource library, or 0 (lookups then go to the host program's module).
    HINSTANCE GetResourceInstance() const { return m_hResources; }

    // LaunchConf's road around aRun: the single-instance name, the process prepared, aRun, the tear-down. aRun's
    // result, or 0 when the client did not start.
    int Launch(HINSTANCE aInstance, int (*aRun)());

    // COM, the default window procedure's first call, common controls, the module object with aInstance, the
    // ActiveX host class, "RICHED32.DLL" and the resource library by full path.
    void StartUp(HINSTANCE aInstance);
    // Frees what StartUp loaded (only what it did load), ends the module object and COM.
    void ShutDown();

    // Makes the single-instance name "OnlyOneConfHost", lines beginning with aCaller. The handle when this call
    // made it; 0 when it could not be made or another client holds it (that case tells the user first).
    HANDLE CreateSingleInstance(const char* aCaller);
    // The box of strings 93 (text) and 92 (caption), the resource library loaded for it alone.
    void ShowAlreadyRunning();

    // Screen saver off and both monitor power time-outs 0 for the meeting; RestoreBlanking puts back what was read
    // (nothing when nothing was held off). Never written to the user profile.
    void HoldOffBlanking();
    void RestoreBlanking();

    // The single-instance handle of the LoadConf way (LaunchConf's lives in the diagnostics object).
    HANDLE m_hLoadMutex = nullptr;

private:
    CMeetCoreModule() = default;

    HMODULE m_hRichEdit = nullptr;
    HINSTANCE m_hResources = nullptr;
    bool m_bBlankingHeld = false;
    CKwScreenSaverState m_Blanking;
};

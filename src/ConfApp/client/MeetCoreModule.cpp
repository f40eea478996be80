/*
 * Prepares the process for a meeting and undoes that afterwards. Launch takes the single-instance
 * name, holds off blanking and calls StartUp before the caller's function runs; then it restores
 * blanking, calls ShutDown and gives up the name. The LoadConf way calls CreateSingleInstance,
 * StartUp and ShutDown itself. The library handles and the saved blanking state live in one object
 * per process, and their null or false values mark what needs no undoing.
 */
#include "MeetCoreModule.h"

#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformAxHost.h"
#include "KwPlatformModules.h"
#include "KwUtils.h"
#include "KwMeetDiagnose.h"
#include "MeetCoreFiles.h"
#include "MeetCoreResources.h"

namespace {

const char kSingleInstanceName[] = "OnlyOneConfHost";
constexpr UINT kStringAlreadyRunningCaption = 92;
constexpr UINT kStringAlreadyRunningText = 93;
constexpr DWORD kCommonControlClasses = 0x404; // the bar and cool-bar classes

HINSTANCE LoadResourceLibrary()
{
    CKwString path;
    GetResourceModulePath(path);
    HINSTANCE resources = LoadLibraryA(path.c_str());
    if (resources == nullptr) {
        KW_ERROR_TRACE("CMeetCoreModule, no resource library, path=" << path);
    }
    return resources;
}

CKwString ResourceString(HINSTANCE aResources, UINT aId)
{
    char text[512] = {};
    int n = LoadStringA(aResources, aId, text, sizeof(text));
    // LoadStringA returns the length copied, 0 when the string is missing, which gives an empty
    // text. The buffer holds 511 characters and the terminator.
    return CKwString(text, n > 0 ? n : 0);
}

// The library's entry, as the loader runs it on attach and detach.
__attribute__((constructor)) void MeetCoreProcessAttach()
{
    KW_INFO_TRACE("kwmeetcore.dll Enter, Version: 4.1.1.3 Crate");
}

__attribute__((destructor)) void MeetCoreProcessDetach()
{
    KW_INFO_TRACE("kwmeetcore.dll Exit");
}

} // namespace

CMeetCoreModule& CMeetCoreModule::Instance()
{
    // Made on first use and never deleted, so it can still be used while other static objects are
    // being destroyed at exit.
    static CMeetCoreModule* s_pModule = new CMeetCoreModule;
    return *s_pModule;
}

KwAtl::CAppModule& CMeetCoreModule::AppModule()
{
    static KwAtl::CAppModule* s_pApp = new KwAtl::CAppModule;
    return *s_pApp;
}

int CMeetCoreModule::Launch(HINSTANCE aInstance, int (*aRun)())
{
    // Taken before anything is prepared, so a refused start has nothing to tear down.
    HANDLE mutex = CreateSingleInstance("LaunchConf");
    if (mutex == nullptr) {
        return 0;
    }
    // No other host is looked for, let alone ended: the name alone decides who runs.
    HoldOffBlanking();
    CKwMeetDiagnose::Instance().SetOption(KW_DIAG_OPTION_MUTEX, &mutex);
    StartUp(aInstance);

    int result = aRun();

    // The blanking is the meeting's, not the rest of the process's.
    RestoreBlanking();
    ShutDown();

    // The name is held until ShutDown is over, so no other client starts during the tear-down. If
    // the diagnostics object reports the handle as given up, it is not closed again here;
    // otherwise it is closed and the stored copy nulled, so that no closed handle stays behind.
    BOOL givenUp = FALSE;
    CKwMeetDiagnose::Instance().GetOption(KW_DIAG_OPTION_MUTEX, &givenUp);
    if (!givenUp) {
        CloseHandle(mutex);
        HANDLE none = nullptr;
        CKwMeetDiagnose::Instance().SetOption(KW_DIAG_OPTION_MUTEX, &none);
        KW_INFO_TRACE("LaunchConf, Close OnlyOneConfHost Mutex. hMutex=" << reinterpret_cast<uintptr_t>(mutex));
    }
    return result;
}

void CMeetCoreModule::StartUp(HINSTANCE aInstance)
{
    KwCoInitialize();
    DefWindowProcA(nullptr, 0, 0, 0);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = kCommonControlClasses;
    InitCommonControlsEx(&controls);
    AppModule().Init(nullptr, aInstance);
    // The window library's ActiveX host class.
    AtlAxWinInit();
    // Loaded only when not yet held, so the single FreeLibrary in ShutDown balances it even after
    // repeated calls. The resource library below follows the same rule.
    if (m_hRichEdit == nullptr) {
        CKwString path;
        GetRichEditModulePath(path);
        m_hRichEdit = LoadLibraryA(path.c_str());
    }
    if (m_hResources == nullptr) {
        m_hResources = LoadResourceLibrary();
    }
    KwMeetCoreSetResourceInstance(m_hResources);
}

void CMeetCoreModule::ShutDown()
{
    if (m_hResources != nullptr) {
        // Cleared before the library is freed, so no lookup goes through the handle of an unloaded
        // module.
        KwMeetCoreSetResourceInstance(nullptr);
        FreeLibrary(m_hResources);
        m_hResources = nullptr;
    }
    if (m_hRichEdit != nullptr) {
        FreeLibrary(m_hRichEdit);
        m_hRichEdit = nullptr;
    }
    AppModule().Term();
    KwCoUninitialize();
}

HANDLE CMeetCoreModule::CreateSingleInstance(const char* aCaller)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kSingleInstanceName);
    // Read at once, because the trace below may make system calls that change the last error.
    const DWORD error = GetLastError();
    KW_INFO_TRACE(aCaller << ", Create OnlyOneConfHost Mutex. hMutex=" << static_cast<const void*>(mutex));
    if (mutex == nullptr) {
        KW_ERROR_TRACE(aCaller << ", OnlyOneConfHost hMutex == NULL. ");
        return nullptr;
    }
    // CreateMutexA returns a valid handle even when the name exists, so only the error code tells
    // the two cases apart. The mutex is never waited on: the name's existence is the claim.
    if (error == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
        KW_WARNING_TRACE(aCaller << ", OnlyOneConfHost ERROR_ALREADY_EXISTS. ");
        // Holding the name on would keep the other client's claim alive after it ends.
        CloseHandle(mutex);
        ShowAlreadyRunning();
        return nullptr;
    }
    return mutex;
}

void CMeetCoreModule::ShowAlreadyRunning()
{
    // LaunchConf gets here before StartUp has loaded the shared resource library, so this box
    // loads and frees its own.
    HINSTANCE resources = LoadResourceLibrary();
    const CKwString text = ResourceString(resources, kStringAlreadyRunningText);
    const CKwString caption = ResourceString(resources, kStringAlreadyRunningCaption);
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    if (resources != nullptr) {
        FreeLibrary(resources);
    }
}

void CMeetCoreModule::HoldOffBlanking()
{
    // A second call would read the values already switched off and save them as the user's
    // settings.
    if (m_bBlankingHeld) {
        return;
    }
    BOOL active = FALSE;
    int lowPower = 0;
    int powerOff = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    SystemParametersInfoA(SPI_GETLOWPOWERTIMEOUT, 0, &lowPower, 0);
    SystemParametersInfoA(SPI_GETPOWEROFFTIMEOUT, 0, &powerOff, 0);
    m_Blanking.m_Active = active;
    m_Blanking.m_LowPowerTimeout = static_cast<UINT>(lowPower);
    m_Blanking.m_PowerOffTimeout = static_cast<UINT>(powerOff);
    m_bBlankingHeld = true;
    // With the saver on and time-outs of 600 and 900, those three values are saved and all are
    // switched off; RestoreBlanking writes 600 and 900 back and turns the saver on. A saver found
    // off is left untouched both times.
    if (active) {
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    }
    SystemParametersInfoA(SPI_SETLOWPOWERTIMEOUT, 0, nullptr, 0);
    SystemParametersInfoA(SPI_SETPOWEROFFTIMEOUT, 0, nullptr, 0);
}

void CMeetCoreModule::RestoreBlanking()
{
    if (!m_bBlankingHeld) {
        return;
    }
    m_bBlankingHeld = false;
    SystemParametersInfoA(SPI_SETLOWPOWERTIMEOUT, m_Blanking.m_LowPowerTimeout, nullptr, 0);
    SystemParametersInfoA(SPI_SETPOWEROFFTIMEOUT, m_Blanking.m_PowerOffTimeout, nullptr, 0);
    if (m_Blanking.m_Active) {
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    }
}

#pragma once
// Active Scripting: the JScript engine, made by CoCreateInstance(CLSID_JScript), over the duktape interpreter.
//
// The engine is a sandbox for scripts that come from outside (proxy auto-configuration scripts): it offers the
// language's own built-in objects and nothing else (no host objects, no I/O, no timers, no module loading, no
// "Duktape" object), a memory limit of 64 MiB per engine, and a time budget: any one run of script code (the
// global code of one ParseScriptText, one Invoke) that goes on longer than the budget is stopped and fails with
// DISP_E_EXCEPTION; the engine then refuses everything with E_UNEXPECTED. The budget is measured on the virtual
// monotonic clock (GetTickCount64), so a test moves it with KwPlatformClockAdvance; default 2000 ms, env
// KW_SCRIPT_BUDGET_MS, or KwPlatformScriptSetBudget. The script's Date reads the stand-in's wall clock.
//
// States: made UNINITIALIZED; SetScriptSite + InitNew give INITIALIZED; code parsed then is kept and runs when
// the engine is STARTED (or at once when it is STARTED or CONNECTED already). GetScriptDispatch gives the
// global object: GetIDsOfNames finds global names, Invoke with DISPATCH_METHOD calls a global function with
// VT_BSTR, VT_I4, VT_R8, VT_BOOL or VT_EMPTY arguments; the result is VT_BSTR for a text, VT_I4/VT_R8 for a
// number, VT_BOOL, or VT_EMPTY for undefined and null. A syntax error fails ParseScriptText with
// OLESCRIPT_E_SYNTAX; an exception thrown by script code fails the call with DISP_E_EXCEPTION. Errors are not
// reported through the site (its OnScriptError is not called).
//
// Thread: an engine and its dispatch object are used on the thread that created the engine.
#include "KwPlatformOle.h"

enum SCRIPTSTATE
{
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
    SCRIPTSTATE_INITIALIZED = 5
};

enum SCRIPTTHREADSTATE
{
    SCRIPTTHREADSTATE_NOTINSCRIPT = 0,
    SCRIPTTHREADSTATE_RUNNING = 1
};

typedef DWORD SCRIPTTHREADID;

extern "C" {
KW_PLATFORM_EXPORT extern const CLSID CLSID_JScript; // {F414C260-6AC0-11CF-B6D1-00AA00BBBB58}
KW_PLATFORM_EXPORT extern const IID IID_IActiveScript; // {BB1A2AE1-A4F9-11CF-8F20-00805F2CD064}
KW_PLATFORM_EXPORT extern const IID IID_IActiveScriptParse; // {BB1A2AE2-A4F9-11CF-8F20-00805F2CD064}
KW_PLATFORM_EXPORT extern const IID IID_IActiveScriptSite; // {DB01A1E3-A42B-11CF-8F20-00805F2CD064}
KW_PLATFORM_EXPORT extern const IID IID_IActiveScriptSiteWindow; // {D10F6761-83E9-11CF-8F20-00805F2CD064}
}

// Implemented by the host. The engine calls GetItemInfo for no name (it has no named items) and OnStateChange;
// the others are there for the slot order.
class IActiveScriptSite : public IUnknown
{
public:
    virtual HRESULT GetLCID(LCID* aLcid) = 0;
    virtual HRESULT GetItemInfo(LPCOLESTR aName, DWORD aReturnMask, IUnknown** aItem, void** aTypeInfo) = 0;
    virtual HRESULT GetDocVersionString(BSTR* aVersion) = 0;
    virtual HRESULT OnScriptTerminate(const VARIANT* aResult, const EXCEPINFO* aException) = 0;
    virtual HRESULT OnStateChange(SCRIPTSTATE aState) = 0;
    virtual HRESULT OnScriptError(IUnknown* aError) = 0;
    virtual HRESULT OnEnterScript() = 0;
    virtual HRESULT OnLeaveScript() = 0;
};

class IActiveScriptSiteWindow : public IUnknown
{
public:
    virtual HRESULT GetWindow(HWND* aWindow) = 0;
    virtual HRESULT EnableModeless(BOOL aEnable) = 0;
};

class IActiveScript : public IUnknown
{
public:
    virtual HRESULT SetScriptSite(IActiveScriptSite* aSite) = 0;
    virtual HRESULT GetScriptSite(REFIID aIid, void** aObject) = 0;
    virtual HRESULT SetScriptState(SCRIPTSTATE aState) = 0;
    virtual HRESULT GetScriptState(SCRIPTSTATE* aState) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT AddNamedItem(LPCOLESTR aName, DWORD aFlags) = 0;
    virtual HRESULT AddTypeLib(REFGUID aTypeLib, DWORD aMajor, DWORD aMinor, DWORD aFlags) = 0;
    virtual HRESULT GetScriptDispatch(LPCOLESTR aItemName, IDispatch** aDispatch) = 0;
    virtual HRESULT GetCurrentScriptThreadID(SCRIPTTHREADID* aId) = 0;
    virtual HRESULT GetScriptThreadID(DWORD aWin32ThreadId, SCRIPTTHREADID* aId) = 0;
    virtual HRESULT GetScriptThreadState(SCRIPTTHREADID aId, SCRIPTTHREADSTATE* aState) = 0;
    virtual HRESULT InterruptScriptThread(SCRIPTTHREADID aId, const EXCEPINFO* aException, DWORD aFlags) = 0;
    virtual HRESULT Clone(IActiveScript** aScript) = 0;
};

class IActiveScriptParse : public IUnknown
{
public:
    virtual HRESULT InitNew() = 0;
    virtual HRESULT AddScriptlet(LPCOLESTR aDefaultName, LPCOLESTR aCode, LPCOLESTR aItemName, LPCOLESTR aSubItemName,
                                 LPCOLESTR aEventName, LPCOLESTR aDelimiter, DWORD_PTR aSourceContext,
                                 ULONG aStartingLine, DWORD aFlags, BSTR* aName, EXCEPINFO* aException) = 0;
    virtual HRESULT ParseScriptText(LPCOLESTR aCode, LPCOLESTR aItemName, IUnknown* aContext, LPCOLESTR aDelimiter,
                                    DWORD_PTR aSourceContext, ULONG aStartingLine, DWORD aFlags, VARIANT* aResult,
                                    EXCEPINFO* aException) = 0;
};

// Test hooks: the budget in virtual milliseconds (0 restores the default); and how many engines exist now.
KW_PLATFORM_EXPORT void KwPlatformScriptSetBudget(DWORD aMilliseconds);
KW_PLATFORM_EXPORT DWORD KwPlatformScriptBudget();
KW_PLATFORM_EXPORT int KwPlatformScriptEngineCount();

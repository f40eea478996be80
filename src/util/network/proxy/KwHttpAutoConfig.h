#pragma once
// Proxy auto-configuration scripts: CVTLScriptHost is the script site that owns one JScript engine (Active
// Scripting, KwPlatformActiveScript.h); CVTLAutoConfigJSParser loads the helper functions of the convention and
// the fetched script and calls FindProxyForURL; CPacResultAnaly walks its answer entry by entry.
//
// The engine is the platform's sandbox: the language's own objects and the helpers below only, and a time budget
// (2 s by default) after which a script that has not finished fails, as a script error does.
//
// Thread: one engine per evaluation, made, used and destroyed on the evaluating thread.
#include <atomic>

#include "KwNetworkExport.h"
#include "KwPlatformActiveScript.h"
#include "KwString.h"

class KW_NETWORK_EXPORT CVTLScriptHost : public IActiveScriptSite, public IActiveScriptSiteWindow
{
public:
    CVTLScriptHost(const char* aItemName, HWND aWindow);

    // 1 when an engine exists already, else CreateEngine's result.
    HRESULT CreateJScriptEngine();
    HRESULT CreateEngine(REFCLSID aClass);
    HRESULT ParseScript(const char* aCode);
    HRESULT RunScript();
    HRESULT StopScript();
    HRESULT CallFunction(const char* aName, DISPPARAMS& aParams, VARIANT& aResult);
    // Stops and closes the engine, which lets go of this site (its reference would keep the host alive).
    void CloseEngine();

    // IUnknown (the site's)
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IActiveScriptSite
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR, DWORD, IUnknown** aItem, void** aTypeInfo) override;
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT OnScriptError(IUnknown*) override { return S_OK; }
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }
    // IActiveScriptSiteWindow
    HRESULT GetWindow(HWND* aWindow) override;
    HRESULT EnableModeless(BOOL) override { return S_OK; }

protected:
    ~CVTLScriptHost() override;

private:
    IActiveScript* m_pEngine;
    IActiveScriptParse* m_pParser;
    std::atomic<ULONG> m_nReference;
    char* m_pszItemName;
    HWND m_hWnd;
};

class CVTLAutoConfigJSParser
{
public:
    CVTLAutoConfigJSParser();
    ~CVTLAutoConfigJSParser();

    // 0 when the host and its engine exist, -1 otherwise.
    [[nodiscard]] int Init();
    // 0 when the helpers and the script were added and the engine runs, -1 otherwise.
    int LoadScript(const char* aScript);
    // 0 with a heap copy (delete[]) of the script's answer in aOut, -1 on failure.
    int FindProxyFromURL(const char* aUrl, const char* aHost, char*& aOut);

    // The helper functions (the prelude's text after its first line).
    static const char* HelperScript();

private:
    CVTLScriptHost* m_pHost;
    int m_bInited;
    int m_bLoaded;
};

class KW_NETWORK_EXPORT CPacResultAnaly
{
public:
    explicit CPacResultAnaly(const char* aResult);
    ~CPacResultAnaly();
    CPacResultAnaly(const CPacResultAnaly&) = delete;
    CPacResultAnaly& operator=(const CPacResultAnaly&) = delete;

    // 1 with the next entry (empty text: direct) and its type (1 proxy, 3 SOCKS); 0 when the text is used up.
    int GetAProxy(CKwString& aEntry, int& aType);

private:
    char* m_pszResult;
    const char* m_pCursor;
};

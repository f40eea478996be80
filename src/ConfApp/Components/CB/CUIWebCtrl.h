#pragma once
// One tab's browser: the control registered as "Shell.Explorer" in an "AtlAxWin" host window, with its events turned
// into calls on the sink (the co-browsing component) and the module's component, the user's last mouse press, the
// page's scroll position and the port repair of addresses. Owned by its tab. GUI thread only: the browser raises its
// events there, from its window's messages.
#include <string>

#include "KwPlatformMsgQueue.h"
#include "KwWebBrowser.h"

class CUIWebCtrl;

class IUIWebCtrlSink
{
public:
    // A top-level navigation completed (URLs are ANSI).
    virtual void OnNavigateComplete(CUIWebCtrl* aBrowser, const char* aUrl) = 0;
    // *aCancel starts at 0; non-zero cancels.
    virtual void OnBeforeNavigate(CUIWebCtrl* aBrowser, const char* aUrl, int* aCancel) = 0;
    virtual void Reserved() = 0;
    // The top-level document completed.
    virtual void OnDocumentComplete(CUIWebCtrl* aBrowser, const char* aUrl) = 0;

protected:
    ~IUIWebCtrlSink() = default;
};

// What the browser asks of the module's component (the title shown on the tab, a new tab for a new window).
class IUIWebCtrlOwner
{
public:
    virtual void OnChangeTitle(CUIWebCtrl* aBrowser, const char* aTitle) = 0;
    // A new tab that sends (no id, no URL); its browser, or null when none was made.
    virtual CUIWebCtrl* NewWindowTab() = 0;

protected:
    ~IUIWebCtrlOwner() = default;
};

// The module's single component, which the browsers' title and new-window events reach (null: nobody).
void CoBrowseSetModuleOwner(IUIWebCtrlOwner* aOwner);

// The leading integer of HKLM "Software\Microsoft\Internet Explorer\" "Version" (atoi); 0 without one.
int GetIEMajorVersion();
// "res://" + the system folder + "\shdoclc.dll/syntax.htm".
std::string GetSyntaxErrorPage();
// Writes "Disable Script Debugger" and "DisableScriptDebuggerIE" = REG_SZ "yes" under HKCU
// "Software\Microsoft\Internet Explorer\Main", when that key opens.
void DisableScriptDebugger();
// The address with a port above 65536 at its end repaired: ":0" (or the syntax error page before version 6).
std::string CoBrowseRepairPort(const std::string& aUrl);

class CUIWebCtrl : public IDispatch
{
public:
    // The browser's host window's control id.
    static constexpr int kControlId = 200;

    CUIWebCtrl() = default;
    virtual ~CUIWebCtrl();
    CUIWebCtrl(const CUIWebCtrl&) = delete;
    CUIWebCtrl& operator=(const CUIWebCtrl&) = delete;

    // TRUE when the browser was obtained; the window is made hidden.
    BOOL CreateCtl(HWND aParent, const RECT& aRect);
    // Quits the browser, disconnects its events and lets it go.
    void Close();
    void Show(BOOL aShow);
    void NavigateChecked(const char* aUrl, int aFlag);
    void Navigate(const char* aUrl);
    void Move(const RECT& aRect);
    void Stop();
    void Quit();
    virtual int GoBack();
    virtual int GoForward();
    virtual int Refresh();
    // 1 with the page's position (the body's, or in standards mode the document element's).
    int GetScrollPos(int& aTop, int& aLeft, int& aWidth, int& aHeight);
    // 1 when the body was reached.
    int SetScrollPos(int aTop, int aLeft);
    void SetSink(IUIWebCtrlSink* aSink) { m_pSink = aSink; }
    void SetPresenter(int aPresenter) { m_bPresenter = aPresenter != 0; }
    int OnInputMessage(const MSG* aMessage);

    HWND Window() const { return m_hWnd; }
    IWebBrowser2* Browser() const { return m_pBrowser; }
    bool Presenter() const { return m_bPresenter; }

    // IDispatch: the events of DWebBrowserEvents2 (the object is owned by its tab, not counted).
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* aCount) override;
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID aId, REFIID aIid, LCID aLcid, WORD aFlags, DISPPARAMS* aParams, VARIANT* aResult,
                   EXCEPINFO* aException, UINT* aArgError) override;

private:
    void OnBeforeNavigate2(IDispatch* aFrame, const VARIANT* aUrl, VARIANT_BOOL* aCancel);
    void OnNewWindow2(IDispatch** aOut, VARIANT_BOOL* aCancel);
    void OnNavigateComplete2(IDispatch* aFrame, const VARIANT* aUrl);
    void OnDocumentComplete(IDispatch* aFrame, const VARIANT* aUrl);
    void OnTitleChnage(BSTR aTitle);
    bool IsTopLevel(IDispatch* aFrame) const;
    bool ScrollElements(IHTMLElement2** aBody, IHTMLElement2** aRoot) const;
    static LRESULT CALLBACK HostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_pfnHostProc = nullptr;
    IWebBrowser2* m_pBrowser = nullptr;
    IOleCommandTarget* m_pCommands = nullptr;
    IConnectionPoint* m_pPoint = nullptr;
    DWORD m_dwCookie = 0;
    bool m_bConnected = false;
    IUIWebCtrlSink* m_pSink = nullptr;
    bool m_bPresenter = false;
    ULONGLONG m_dwPressTime = 0;
    bool m_bLeftPress = false;
    bool m_bRightPress = false;
};

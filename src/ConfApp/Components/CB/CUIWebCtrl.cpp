#include "CUIWebCtrl.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "KwLog.h"
#include "KwPlatformAxHost.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwUserTypes.h"
#include "KwUserWindows.h"

namespace {

IUIWebCtrlOwner* g_owner = nullptr;

// The browsers by their host windows, for the presses the host window sees.
std::map<HWND, CUIWebCtrl*>& Hosts()
{
    static std::map<HWND, CUIWebCtrl*> hosts;
    return hosts;
}

std::string Ansi(const OLECHAR* aText, size_t aLength)
{
    if (aText == nullptr || aLength == 0)
        return std::string();
    const int count = WideCharToMultiByte(CP_ACP, 0, aText, static_cast<int>(aLength), nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return std::string();
    std::string text(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, 0, aText, static_cast<int>(aLength), text.data(), count, nullptr, nullptr);
    return text;
}

std::string AnsiOf(const VARIANT* aValue)
{
    if (aValue == nullptr)
        return std::string();
    if (aValue->vt == (VT_BYREF | VT_VARIANT))
        aValue = aValue->pvarVal;
    if (aValue == nullptr || aValue->vt != VT_BSTR)
        return std::string();
    return Ansi(aValue->bstrVal, SysStringLen(aValue->bstrVal));
}

BSTR BstrOfAnsi(const char* aText)
{
    const int length = static_cast<int>(std::strlen(aText));
    if (length == 0)
        return SysAllocString(u"");
    const int count = MultiByteToWideChar(CP_ACP, 0, aText, length, nullptr, 0);
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(count > 0 ? count : 0));
    if (text != nullptr && count > 0)
        MultiByteToWideChar(CP_ACP, 0, aText, length, text, count);
    return text;
}

bool ReadLong(IHTMLElement2* aElement, HRESULT (IHTMLElement2::*aGet)(LONG*), int& aOut)
{
    LONG value = 0;
    if ((aElement->*aGet)(&value) != S_OK)
        return false;
    aOut = static_cast<int>(value);
    return true;
}

} // namespace

void CoBrowseSetModuleOwner(IUIWebCtrlOwner* aOwner)
{
    g_owner = aOwner;
}

int GetIEMajorVersion()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer\\", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    char version[33] = {};
    DWORD size = 32;
    DWORD type = 0;
    const LSTATUS read = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(version), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return 0;
    version[32] = '\0';
    return std::atoi(version);
}

std::string GetSyntaxErrorPage()
{
    char folder[MAX_PATH + 1] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string("res://") + folder + "\\shdoclc.dll/syntax.htm";
}

void DisableScriptDebugger()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", 0, KEY_WRITE, &key) !=
        ERROR_SUCCESS)
        return;
    const BYTE yes[] = {'y', 'e', 's'};
    RegSetValueExA(key, "Disable Script Debugger", 0, REG_SZ, yes, 3);
    RegSetValueExA(key, "DisableScriptDebuggerIE", 0, REG_SZ, yes, 3);
    RegCloseKey(key);
}

std::string CoBrowseRepairPort(const std::string& aUrl)
{
    const size_t colon = aUrl.rfind(':');
    if (colon == std::string::npos)
        return aUrl;
    const std::string tail = aUrl.substr(colon + 1);
    if (tail.empty() || tail.size() > 10)
        return aUrl;
    unsigned long long value = 0;
    for (char c : tail) {
        if (c < '0' || c > '9')
            return aUrl;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The number's own decimal form must be the whole text (no leading zeros).
    if (value == 0 || std::to_string(value) != tail || value <= 0x10000)
        return aUrl;
    if (GetIEMajorVersion() < 6)
        return GetSyntaxErrorPage();
    return aUrl.substr(0, colon + 1) + "0";
}

CUIWebCtrl::~CUIWebCtrl()
{
    Close();
    // The window goes through its own procedure, which hands WM_NCDESTROY on to the host (the control is let go).
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);
    if (m_hWnd != nullptr)
        Hosts().erase(m_hWnd);
    m_hWnd = nullptr;
}

BOOL CUIWebCtrl::CreateCtl(HWND aParent, const RECT& aRect)
{
    AtlAxWinInit();
    m_hWnd = CreateWindowExA(0, "AtlAxWin", "Shell.Explorer", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, aRect.left,
                             aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, aParent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)), nullptr, nullptr);
    if (m_hWnd == nullptr)
        return FALSE;
    // The presses on the page reach the click tracker before the browser sees them.
    Hosts()[m_hWnd] = this;
    m_pfnHostProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostProc)));
    IUnknown* control = nullptr;
    if (AtlAxGetControl(m_hWnd, &control) == S_OK && control != nullptr) {
        IWebBrowser* browser = nullptr;
        if (control->QueryInterface(IID_IWebBrowser, reinterpret_cast<void**>(&browser)) == S_OK) {
            browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser));
            browser->Release();
        }
        control->Release();
    }
    if (m_pBrowser != nullptr &&
        m_pBrowser->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&m_pCommands)) == S_OK) {
        VARIANT in;
        VARIANT out;
        VariantInit(&in);
        VariantInit(&out);
        m_pCommands->Exec(&CGID_ShellDocView, 3, 0, &in, &out);
    }
    if (m_pBrowser != nullptr) {
        IConnectionPointContainer* container = nullptr;
        if (m_pBrowser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) == S_OK) {
            if (container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_pPoint) == S_OK &&
                m_pPoint->Advise(static_cast<IDispatch*>(this), &m_dwCookie) == S_OK)
                m_bConnected = true;
            container->Release();
        }
    }
    if (m_pBrowser == nullptr)
        KW_ERROR_TRACE("CUIWebCtrl::CreateCtl Error");
    return m_pBrowser != nullptr ? TRUE : FALSE;
}

void CUIWebCtrl::Close()
{
    if (m_bConnected) {
        Quit();
        m_pPoint->Unadvise(m_dwCookie);
    }
    m_bConnected = false;
    if (m_pPoint != nullptr)
        m_pPoint->Release();
    m_pPoint = nullptr;
    if (m_pCommands != nullptr)
        m_pCommands->Release();
    m_pCommands = nullptr;
    if (m_pBrowser != nullptr)
        m_pBrowser->Release();
    m_pBrowser = nullptr;
}

void CUIWebCtrl::Show(BOOL aShow)
{
    if (m_hWnd != nullptr)
        ShowWindow(m_hWnd, aShow ? SW_SHOW : SW_HIDE);
}

void CUIWebCtrl::NavigateChecked(const char* aUrl, int)
{
    if (aUrl == nullptr)
        return;
    Navigate(CoBrowseRepairPort(aUrl).c_str());
}

void CUIWebCtrl::Navigate(const char* aUrl)
{
    if (aUrl == nullptr || m_pBrowser == nullptr)
        return;
    BSTR url = BstrOfAnsi(aUrl);
    VARIANT empty[4];
    for (VARIANT& v : empty)
        VariantInit(&v);
    if (m_pBrowser->Navigate(url, &empty[0], &empty[1], &empty[2], &empty[3]) != S_OK)
        KW_WARNING_TRACE("CUIWebCtrl::Navigate Error, URL: " << aUrl);
    SysFreeString(url);
}

void CUIWebCtrl::Move(const RECT& aRect)
{
    if (m_hWnd != nullptr)
        MoveWindow(m_hWnd, aRect.left, aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, TRUE);
}

void CUIWebCtrl::Stop()
{
    if (m_pBrowser != nullptr)
        m_pBrowser->Stop();
}

void CUIWebCtrl::Quit()
{
    if (m_pBrowser == nullptr)
        return;
    IDispatch* application = nullptr;
    if (m_pBrowser->get_Application(&application) != S_OK || application == nullptr) {
        KW_ERROR_TRACE("CUIWebCtrl::Quit Error");
        return;
    }
    IWebBrowserApp* app = nullptr;
    if (application->QueryInterface(IID_IWebBrowserApp, reinterpret_cast<void**>(&app)) == S_OK) {
        app->Quit();
        app->Release();
    }
    application->Release();
}

int CUIWebCtrl::GoBack()
{
    if (m_pBrowser != nullptr && m_pBrowser->GoBack() != S_OK)
        KW_INFO_TRACE("CUIWebCtrl::GoBack, nothing back");
    return 1;
}

int CUIWebCtrl::GoForward()
{
    if (m_pBrowser != nullptr && m_pBrowser->GoForward() != S_OK)
        KW_INFO_TRACE("CUIWebCtrl::GoForward, nothing forward");
    return 1;
}

int CUIWebCtrl::Refresh()
{
    if (m_pBrowser != nullptr)
        m_pBrowser->Refresh();
    return 1;
}

bool CUIWebCtrl::ScrollElements(IHTMLElement2** aBody, IHTMLElement2** aRoot) const
{
    *aBody = nullptr;
    *aRoot = nullptr;
    if (m_pBrowser == nullptr)
        return false;
    IDispatch* dispatch = nullptr;
    if (m_pBrowser->get_Document(&dispatch) != S_OK || dispatch == nullptr)
        return false;
    IHTMLDocument2* document = nullptr;
    IHTMLElement* body = nullptr;
    if (dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)) == S_OK) {
        if (document->get_body(&body) == S_OK && body != nullptr) {
            body->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(aBody));
            body->Release();
        }
        document->Release();
    }
    IHTMLDocument3* document3 = nullptr;
    if (*aBody != nullptr &&
        dispatch->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document3)) == S_OK) {
        IHTMLElement* root = nullptr;
        if (document3->get_documentElement(&root) == S_OK && root != nullptr) {
            root->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(aRoot));
            root->Release();
        }
        document3->Release();
    }
    dispatch->Release();
    return *aBody != nullptr;
}

int CUIWebCtrl::GetScrollPos(int& aTop, int& aLeft, int& aWidth, int& aHeight)
{
    IHTMLElement2* body = nullptr;
    IHTMLElement2* root = nullptr;
    if (!ScrollElements(&body, &root))
        return 0;
    int result = 0;
    ReadLong(body, &IHTMLElement2::get_scrollTop, aTop);
    ReadLong(body, &IHTMLElement2::get_scrollLeft, aLeft);
    ReadLong(body, &IHTMLElement2::get_scrollWidth, aWidth);
    ReadLong(body, &IHTMLElement2::get_scrollHeight, aHeight);
    if (aTop != 0 || aLeft != 0) {
        result = 1;
    } else if (root != nullptr) {
        // A standards-mode page scrolls its document element; the body reads 0 there.
        ReadLong(root, &IHTMLElement2::get_scrollTop, aTop);
        ReadLong(root, &IHTMLElement2::get_scrollLeft, aLeft);
        ReadLong(root, &IHTMLElement2::get_scrollWidth, aWidth);
        ReadLong(root, &IHTMLElement2::get_scrollHeight, aHeight);
        result = 1;
    }
    body->Release();
    if (root != nullptr)
        root->Release();
    return result;
}

int CUIWebCtrl::SetScrollPos(int aTop, int aLeft)
{
    IHTMLElement2* body = nullptr;
    IHTMLElement2* root = nullptr;
    if (!ScrollElements(&body, &root))
        return 0;
    body->put_scrollTop(aTop);
    body->put_scrollLeft(aLeft);
    body->Release();
    if (root != nullptr) {
        root->put_scrollTop(aTop);
        root->put_scrollLeft(aLeft);
        root->Release();
    }
    return 1;
}

int CUIWebCtrl::OnInputMessage(const MSG* aMessage)
{
    if (aMessage == nullptr)
        return 1;
    if (aMessage->message == WM_LBUTTONDOWN) {
        m_dwPressTime = GetTickCount64();
        m_bLeftPress = true;
    } else if (aMessage->message == WM_RBUTTONDOWN) {
        m_dwPressTime = GetTickCount64();
        m_bLeftPress = true;
        m_bRightPress = true;
    }
    return 1;
}

LRESULT CALLBACK CUIWebCtrl::HostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    const auto found = Hosts().find(aWindow);
    if (found == Hosts().end())
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    CUIWebCtrl* self = found->second;
    if (aMessage == WM_LBUTTONDOWN || aMessage == WM_RBUTTONDOWN) {
        MSG message{aWindow, aMessage, aWParam, aLParam, 0, {}};
        self->OnInputMessage(&message);
    }
    const WNDPROC next = self->m_pfnHostProc;
    if (aMessage == WM_NCDESTROY) {
        Hosts().erase(found);
        self->m_hWnd = nullptr;
    }
    return next != nullptr ? CallWindowProcA(next, aWindow, aMessage, aWParam, aLParam)
                           : DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

HRESULT CUIWebCtrl::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == DIID_DWebBrowserEvents2) {
        *aObject = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

HRESULT CUIWebCtrl::GetTypeInfoCount(UINT* aCount)
{
    if (aCount != nullptr)
        *aCount = 0;
    return S_OK;
}

HRESULT CUIWebCtrl::Invoke(DISPID aId, REFIID, LCID, WORD, DISPPARAMS* aParams, VARIANT*, EXCEPINFO*, UINT*)
{
    if (aParams == nullptr)
        return E_INVALIDARG;
    // The arguments come last first.
    VARIANT* args = aParams->rgvarg;
    const UINT count = aParams->cArgs;
    auto arg = [&](UINT aFromFirst) -> VARIANT* {
        return aFromFirst < count ? &args[count - 1 - aFromFirst] : nullptr;
    };
    auto dispatch = [&](UINT aFromFirst) -> IDispatch* {
        VARIANT* v = arg(aFromFirst);
        return v != nullptr && v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
    };
    auto flag = [&](UINT aFromFirst) -> VARIANT_BOOL* {
        VARIANT* v = arg(aFromFirst);
        return v != nullptr && v->vt == (VT_BYREF | VT_BOOL) ? v->pboolVal : nullptr;
    };
    switch (aId) {
    case DISPID_BEFORENAVIGATE2:
        OnBeforeNavigate2(dispatch(0), arg(1), flag(6));
        break;
    case DISPID_NEWWINDOW2: {
        VARIANT* out = arg(0);
        OnNewWindow2(out != nullptr && out->vt == (VT_BYREF | VT_DISPATCH) ? out->ppdispVal : nullptr, flag(1));
        break;
    }
    case DISPID_NAVIGATECOMPLETE2:
        OnNavigateComplete2(dispatch(0), arg(1));
        break;
    case DISPID_TITLECHANGE: {
        VARIANT* title = arg(0);
        OnTitleChnage(title != nullptr && title->vt == VT_BSTR ? title->bstrVal : nullptr);
        break;
    }
    case DISPID_DOCUMENTCOMPLETE:
        OnDocumentComplete(dispatch(0), arg(1));
        break;
    default:
        break;
    }
    return S_OK;
}

bool CUIWebCtrl::IsTopLevel(IDispatch* aFrame) const
{
    if (m_pBrowser == nullptr || aFrame == nullptr)
        return false;
    IDispatch* application = nullptr;
    if (m_pBrowser->get_Application(&application) != S_OK)
        return false;
    const bool top = application == aFrame;
    application->Release();
    return top;
}

void CUIWebCtrl::OnBeforeNavigate2(IDispatch*, const VARIANT* aUrl, VARIANT_BOOL* aCancel)
{
    const std::string url = AnsiOf(aUrl);
    int cancel = 0;
    if (m_pSink != nullptr)
        m_pSink->OnBeforeNavigate(this, url.c_str(), &cancel);
    if (aCancel != nullptr)
        *aCancel = cancel != 0 ? VARIANT_TRUE : VARIANT_FALSE;
}

void CUIWebCtrl::OnNavigateComplete2(IDispatch* aFrame, const VARIANT* aUrl)
{
    if (m_pSink == nullptr || !IsTopLevel(aFrame))
        return;
    m_pSink->OnNavigateComplete(this, AnsiOf(aUrl).c_str());
}

void CUIWebCtrl::OnDocumentComplete(IDispatch* aFrame, const VARIANT* aUrl)
{
    if (m_pSink == nullptr || !IsTopLevel(aFrame))
        return;
    m_pSink->OnDocumentComplete(this, AnsiOf(aUrl).c_str());
}

void CUIWebCtrl::OnTitleChnage(BSTR aTitle)
{
    if (g_owner == nullptr)
        return;
    const std::string title = Ansi(aTitle, SysStringLen(aTitle));
    g_owner->OnChangeTitle(this, title.c_str());
}

void CUIWebCtrl::OnNewWindow2(IDispatch** aOut, VARIANT_BOOL* aCancel)
{
    if (!m_bPresenter) {
        // An attendee's browser opens the window on its own.
        if (aCancel != nullptr)
            *aCancel = VARIANT_FALSE;
        return;
    }
    const ULONGLONG elapsed = GetTickCount64() - m_dwPressTime;
    // A request in the same millisecond as the press is the press's own: only the one-second window counts.
    if ((m_bLeftPress && elapsed < 1000) || m_bRightPress) {
        m_bLeftPress = false;
        m_bRightPress = false;
        CUIWebCtrl* tab = g_owner != nullptr ? g_owner->NewWindowTab() : nullptr;
        if (tab != nullptr && tab->m_pBrowser != nullptr && aOut != nullptr)
            tab->m_pBrowser->get_Application(aOut);
        if (aCancel != nullptr)
            *aCancel = VARIANT_FALSE;
    } else {
        KW_INFO_TRACE("CUIWebCtrl::OnNewWindow2, a window without a click refused");
        if (aCancel != nullptr)
            *aCancel = VARIANT_TRUE;
    }
    m_bLeftPress = false;
}

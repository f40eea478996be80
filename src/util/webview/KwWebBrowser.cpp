/*
 * Implements the WebBrowser COM control on top of the page from KwReadHtml and the lines from
 * CKwWebLayout. CKwWebBrowser subclasses its host window and is driven by that window's messages:
 * a navigation queues a step, the step asks the event sinks, a fetch answers with kFetched, and
 * Commit shows the page, loads its frames in turn and then completes it. m_serial ties this chain
 * together: Stop and Begin raise it, and work that resumes after a message or an event compares it
 * first. Documents and elements given out are small objects that share a CKwWebScroll with the
 * view. Registration runs when the module loads.
 */
#include "KwWebBrowser.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "internal/KwWebFetch.h"
#include "internal/KwWebLayout.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwHtmlReader.h"
#include "KwLog.h"
#include "KwPlatformAxHost.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserPaint.h"
#include "KwUserTypes.h"
#include "KwUserWindows.h"
#include "KwWebUrl.h"

extern "C" {
const CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const IID IID_IWebBrowser = {0xEAB22AC1, 0x30C1, 0x11CF, {0xA7, 0xEB, 0x00, 0x00, 0xC0, 0x5B, 0xAE, 0x0B}};
const IID IID_IWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const IID DIID_DWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
const IID LIBID_SHDocVw = {0xEAB22AC0, 0x30C1, 0x11CF, {0xA7, 0xEB, 0x00, 0x00, 0xC0, 0x5B, 0xAE, 0x0B}};
const IID IID_IOleCommandTarget = {0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
const IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID IID_IHTMLDocument3 = {0x3050F485, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IHTMLElement2 = {0x3050F434, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IKwWebView = {0x5C0E2B71, 0x8A43, 0x4D19, {0xB2, 0x6F, 0x71, 0x0A, 0x3E, 0x95, 0xC4, 0x28}};
const GUID CGID_ShellDocView = {0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

namespace {

// Posted to the host window: the next step of the view's work, and a fetch's answer (wParam: its serial).
constexpr UINT kStep = WM_APP + 0x3B0;
constexpr UINT kFetched = WM_APP + 0x3B1;
constexpr size_t kMaxHistory = 100;
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);
constexpr int kMaxRedirects = 5;

// The length is passed explicitly, so an empty text gives an allocated empty BSTR, not null. The
// receiver owns the result and frees it with SysFreeString or VariantClear.
BSTR Bstr(const std::u16string& aText)
{
    return SysAllocStringLen(aText.data(), static_cast<UINT>(aText.size()));
}

std::u16string FromBstr(BSTR aText)
{
    return aText != nullptr ? std::u16string(aText, SysStringLen(aText)) : std::u16string();
}

// Reference counting shared by the small objects.
template <class Base>
class CKwCounted : public Base
{
public:
    // The count starts at 1, which belongs to whoever created the object; get_Document and Element
    // pass that reference on without an AddRef. The count is a plain integer, so an object is to
    // be used on one thread.
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~CKwCounted() {}
    ULONG m_references = 1;
};

// The dispatch calls nobody makes on the objects' own IDispatch.
#define KW_WEB_NO_DISPATCH                                                                        \
    HRESULT GetTypeInfoCount(UINT* aCount) override                                               \
    {                                                                                             \
        if (aCount != nullptr)                                                                    \
            *aCount = 0;                                                                          \
        return S_OK;                                                                              \
    }                                                                                             \
    HRESULT GetTypeInfo(UINT, LCID, void**) override                                              \
    {                                                                                             \
        return E_NOTIMPL;                                                                         \
    }                                                                                             \
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override                        \
    {                                                                                             \
        return E_NOTIMPL;                                                                         \
    }                                                                                             \
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override \
    {                                                                                             \
        return E_NOTIMPL;                                                                         \
    }

// The scroll state of one shown page, shared by its document and its two elements.
struct CKwWebScroll
{
    // Lengths are in pixels. m_width and m_height are the page's extent, the client values the
    // visible part, and m_top and m_left the page position at the view's upper left corner. Commit
    // makes a new object for each page, so a document obtained earlier goes on describing its own
    // page.
    bool m_standards = false;
    LONG m_top = 0;
    LONG m_left = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_clientWidth = 0;
    LONG m_clientHeight = 0;
    HWND m_host = nullptr;
    std::u16string m_title;
    std::u16string m_url;

    // With a height of 1000 and a client height of 400, m_top may run from 0 to 600. The inner max
    // gives 0 as the upper limit when the page is smaller than the view, as std::clamp needs a
    // range that isn't reversed.
    void Clamp()
    {
        m_top = std::clamp<LONG>(m_top, 0, std::max<LONG>(m_height - m_clientHeight, 0));
        m_left = std::clamp<LONG>(m_left, 0, std::max<LONG>(m_width - m_clientWidth, 0));
    }
};

// Stands for the html element (m_root) or the body of one page. It has two interface bases, each
// with its own IUnknown part, so AddRef and Release are overridden to lead both to the single
// counter.
class CKwWebElement : public CKwCounted<IHTMLElement>, public IHTMLElement2
{
public:
    CKwWebElement(std::shared_ptr<CKwWebScroll> aScroll, bool aRoot) : m_scroll(std::move(aScroll)), m_root(aRoot) {}

    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == IID_IHTMLElement)
            *aObject = static_cast<IHTMLElement*>(this);
        else if (aIid == IID_IHTMLElement2)
            *aObject = static_cast<IHTMLElement2*>(this);
        else {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return CKwCounted<IHTMLElement>::AddRef(); }
    ULONG Release() override { return CKwCounted<IHTMLElement>::Release(); }
    KW_WEB_NO_DISPATCH

    HRESULT get_tagName(BSTR* aTag) override
    {
        if (aTag == nullptr)
            return E_POINTER;
        *aTag = Bstr(m_root ? u"HTML" : u"BODY");
        return S_OK;
    }

    // The element that doesn't scroll in this mode accepts the call and does nothing, and its
    // get_scrollTop gives 0, so a client that sets both elements moves the view once.
    HRESULT put_scrollTop(LONG aTop) override
    {
        if (Scrolls()) {
            m_scroll->m_top = aTop;
            Moved();
        }
        return S_OK;
    }
    HRESULT get_scrollTop(LONG* aTop) override { return Get(aTop, Scrolls() ? m_scroll->m_top : 0); }
    HRESULT put_scrollLeft(LONG aLeft) override
    {
        if (Scrolls()) {
            m_scroll->m_left = aLeft;
            Moved();
        }
        return S_OK;
    }
    HRESULT get_scrollLeft(LONG* aLeft) override { return Get(aLeft, Scrolls() ? m_scroll->m_left : 0); }
    HRESULT get_scrollHeight(LONG* aHeight) override { return Get(aHeight, m_scroll->m_height); }
    HRESULT get_scrollWidth(LONG* aWidth) override { return Get(aWidth, m_scroll->m_width); }
    HRESULT get_clientHeight(LONG* aHeight) override { return Get(aHeight, m_scroll->m_clientHeight); }
    HRESULT get_clientWidth(LONG* aWidth) override { return Get(aWidth, m_scroll->m_clientWidth); }

private:
    // The document element scrolls a standards-mode page, the body a quirks-mode one.
    bool Scrolls() const { return m_root == m_scroll->m_standards; }
    void Moved()
    {
        m_scroll->Clamp();
        if (m_scroll->m_host != nullptr)
            InvalidateRect(m_scroll->m_host, nullptr, FALSE);
    }
    static HRESULT Get(LONG* aOut, LONG aValue)
    {
        if (aOut == nullptr)
            return E_POINTER;
        *aOut = aValue;
        return S_OK;
    }

    std::shared_ptr<CKwWebScroll> m_scroll;
    bool m_root;
};

// A thin view of the shared scroll state. Each call for the body or the document element makes a
// new element with a reference for the caller; what the elements have in common is m_scroll, so
// any of them can be used.
class CKwWebDocument : public CKwCounted<IHTMLDocument2>, public IHTMLDocument3
{
public:
    explicit CKwWebDocument(std::shared_ptr<CKwWebScroll> aScroll) : m_scroll(std::move(aScroll)) {}

    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == IID_IHTMLDocument2)
            *aObject = static_cast<IHTMLDocument2*>(this);
        else if (aIid == IID_IHTMLDocument3)
            *aObject = static_cast<IHTMLDocument3*>(this);
        else {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return CKwCounted<IHTMLDocument2>::AddRef(); }
    ULONG Release() override { return CKwCounted<IHTMLDocument2>::Release(); }
    KW_WEB_NO_DISPATCH

    HRESULT get_body(IHTMLElement** aBody) override { return Element(aBody, false); }
    HRESULT get_documentElement(IHTMLElement** aElement) override { return Element(aElement, true); }
    HRESULT get_title(BSTR* aTitle) override
    {
        if (aTitle == nullptr)
            return E_POINTER;
        *aTitle = Bstr(m_scroll->m_title);
        return S_OK;
    }
    HRESULT get_URL(BSTR* aUrl) override
    {
        if (aUrl == nullptr)
            return E_POINTER;
        *aUrl = Bstr(m_scroll->m_url);
        return S_OK;
    }
    HRESULT get_compatMode(BSTR* aMode) override
    {
        if (aMode == nullptr)
            return E_POINTER;
        *aMode = Bstr(m_scroll->m_standards ? u"CSS1Compat" : u"BackCompat");
        return S_OK;
    }

private:
    HRESULT Element(IHTMLElement** aOut, bool aRoot)
    {
        if (aOut == nullptr)
            return E_POINTER;
        auto* element = new (std::nothrow) CKwWebElement(m_scroll, aRoot);
        *aOut = static_cast<IHTMLElement*>(element);
        return element != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    std::shared_ptr<CKwWebScroll> m_scroll;
};

// A frame inside a page: its dispatch is what its events carry.
class CKwWebFrame : public CKwCounted<IDispatch>
{
public:
    // A frame has no browser object behind it. This dispatch serves as an identity, letting sinks
    // tell a frame's events from the page's by comparing pointers.
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (aIid != IID_IUnknown && aIid != IID_IDispatch) {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        *aObject = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    KW_WEB_NO_DISPATCH
};

class CKwWebBrowser;

// The connection point for the browser's events. It is a member of the browser and forwards its
// reference count there, so a client holding just the point keeps the whole browser alive. Each
// sink in m_sinks holds one reference, released by Unadvise or the destructor.
class CKwWebEventsPoint : public IConnectionPoint
{
public:
    explicit CKwWebEventsPoint(CKwWebBrowser& aOwner) : m_owner(aOwner) {}
    ~CKwWebEventsPoint()
    {
        for (auto& sink : m_sinks)
            sink.second->Release();
    }

    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* aIid) override
    {
        if (aIid == nullptr)
            return E_POINTER;
        *aIid = DIID_DWebBrowserEvents2;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** aContainer) override;
    HRESULT Advise(IUnknown* aSink, DWORD* aCookie) override
    {
        if (aSink == nullptr || aCookie == nullptr)
            return E_POINTER;
        IDispatch* dispatch = nullptr;
        // QueryInterface already added the reference the list keeps. Cookies count up from 1, so 0
        // is free for clients to mean no connection.
        if (aSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)) != S_OK || dispatch == nullptr)
            return CONNECT_E_CANNOTCONNECT;
        *aCookie = ++m_lastCookie;
        m_sinks.emplace_back(*aCookie, dispatch);
        return S_OK;
    }
    HRESULT Unadvise(DWORD aCookie) override
    {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
            if (it->first == aCookie) {
                IDispatch* sink = it->second;
                // Erased before the Release, since releasing a sink can run client code that comes
                // back to this list.
                m_sinks.erase(it);
                sink->Release();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT EnumConnections(void** aEnum) override
    {
        if (aEnum != nullptr)
            *aEnum = nullptr;
        return E_NOTIMPL;
    }

    // Raises an event on every sink advised when it starts (arguments in call order; reversed for Invoke).
    void Raise(DISPID aId, std::vector<VARIANT> aArguments)
    {
        // DISPPARAMS holds its arguments last first: {dispatch, url} is passed as {url, dispatch}.
        // The variants are copied shallowly and not cleared here, so the caller keeps ownership of
        // their strings and objects.
        std::reverse(aArguments.begin(), aArguments.end());
        // Handlers may advise or unadvise while the event runs, so the loop works on a copy whose
        // references keep the sinks alive. The sinks get the same by-reference variables, and a
        // later one sees what an earlier one wrote to the cancel flag.
        std::vector<IDispatch*> sinks;
        for (auto& sink : m_sinks) {
            sink.second->AddRef();
            sinks.push_back(sink.second);
        }
        for (IDispatch* sink : sinks) {
            DISPPARAMS params = {aArguments.empty() ? nullptr : aArguments.data(), nullptr,
                                 static_cast<UINT>(aArguments.size()), 0};
            sink->Invoke(aId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
            sink->Release();
        }
    }

private:
    CKwWebBrowser& m_owner;
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    DWORD m_lastCookie = 0;
};

std::mutex g_hostsLock;
// Maps a host window to the browser shown in it. The pointers carry no reference: SetHostWindow
// and the browser's destructor remove the entry, so that later messages no longer find the
// browser. Use it only with g_hostsLock held.
std::map<HWND, CKwWebBrowser*>& Hosts()
{
    static std::map<HWND, CKwWebBrowser*> hosts;
    return hosts;
}
// The window procedure that WebHostProc replaced, kept once for all host windows; messages not
// handled here go on to it.
WNDPROC g_hostProc = nullptr;
LRESULT CALLBACK WebHostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// The dispatch is passed without an AddRef, as Invoke arguments stay the caller's, so this variant
// must not be cleared. The two by-reference forms below point at the caller's variables, which
// must live until Raise returns.
VARIANT Arg(IDispatch* aDispatch)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = aDispatch;
    return v;
}
VARIANT ArgByRef(VARIANT* aValue)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = aValue;
    return v;
}
VARIANT ArgBool(VARIANT_BOOL* aValue)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = aValue;
    return v;
}

// An event may call back into this class to navigate, stop or quit, so state read before an event
// must not be trusted after it until m_serial has been compared.
class CKwWebBrowser : public IWebBrowser2,
                      public IOleCommandTarget,
                      public IConnectionPointContainer,
                      public IKwHostedControl,
                      public IKwWebView
{
public:
    CKwWebBrowser() : m_events(*this) {}

    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        // IUnknown and IDispatch go through IWebBrowser2, the same path App uses, so the pointer
        // that sinks receive in events equals the one a client gets by asking for IDispatch.
        if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == IID_IWebBrowser || aIid == IID_IWebBrowserApp ||
            aIid == IID_IWebBrowser2)
            *aObject = static_cast<IWebBrowser2*>(this);
        else if (aIid == IID_IOleCommandTarget)
            *aObject = static_cast<IOleCommandTarget*>(this);
        else if (aIid == IID_IConnectionPointContainer)
            *aObject = static_cast<IConnectionPointContainer*>(this);
        else if (aIid == IID_IKwHostedControl)
            *aObject = static_cast<IKwHostedControl*>(this);
        else if (aIid == IID_IKwWebView)
            *aObject = static_cast<IKwWebView*>(this);
        else {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    KW_WEB_NO_DISPATCH

    // ---- IKwHostedControl
    HRESULT SetHostWindow(HWND aHost) override
    {
        // Leaves the old window first, so its later messages no longer find this browser.
        if (m_host != nullptr) {
            std::lock_guard<std::mutex> lock(g_hostsLock);
            Hosts().erase(m_host);
        }
        m_host = aHost;
        if (m_scroll)
            m_scroll->m_host = aHost;
        // Without a window no message can arrive to continue the work, so the load is stopped and
        // the queued steps are dropped.
        if (aHost == nullptr) {
            Stop();
            m_steps.clear();
            return S_OK;
        }
        {
            std::lock_guard<std::mutex> lock(g_hostsLock);
            Hosts()[aHost] = this;
        }
        const auto proc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(aHost, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebHostProc)));
        // A window that is already subclassed returns WebHostProc itself. Storing that would make
        // CallWindowProcA call back into this code without end.
        if (proc != &WebHostProc)
            g_hostProc = proc;
        return S_OK;
    }

    LRESULT OnHostMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        switch (aMessage) {
        case kStep:
            RunStep();
            return 0;
        case kFetched:
            OnFetched(static_cast<uint64_t>(aWParam));
            return 0;
        case WM_PAINT:
            Paint(aWindow);
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only add flicker.
            return 1;
        case WM_SIZE:
            Relayout();
            break;
        case WM_LBUTTONUP:
            OnClick(GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam));
            break;
        case WM_MOUSEWHEEL:
            if (m_scroll) {
                // The high word is signed, so it is cast to SHORT first. A delta of 120 is one
                // step up and takes 60 pixels off m_top; -240 gives -2 steps and adds 120.
                // UserScrollTo clamps the result.
                const int steps = static_cast<SHORT>(HIWORD(aWParam)) / 120;
                UserScrollTo((m_scroll->m_top) - steps * 60, m_scroll->m_left);
            }
            return 0;
        default:
            break;
        }
        return CallWindowProcA(g_hostProc, aWindow, aMessage, aWParam, aLParam);
    }

    // ---- IWebBrowser
    HRESULT GoBack() override { return Travel(m_historyIndex - 1); }
    HRESULT GoForward() override { return Travel(m_historyIndex + 1); }
    HRESULT GoHome() override { return Begin(u"about:blank", -1); }
    HRESULT GoSearch() override { return E_NOTIMPL; }
    HRESULT Navigate(BSTR aUrl, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        const std::u16string url = FromBstr(aUrl);
        if (url.empty())
            return E_INVALIDARG;
        return Begin(url, -1);
    }
    HRESULT Refresh() override
    {
        if (m_historyIndex < 0)
            return E_FAIL;
        // Passing the index makes Commit reuse that history entry instead of adding one.
        return Begin(m_history[static_cast<size_t>(m_historyIndex)], m_historyIndex);
    }
    HRESULT Refresh2(VARIANT*) override { return Refresh(); }
    HRESULT Stop() override
    {
        // Raising the serial is what ends the load: queued steps, a late answer and code waiting
        // for an event handler to return find their number out of date and give up. The steps stay
        // in m_steps, and the page already shown stays too. m_frameIndex goes back to -1 so that
        // the next answer isn't taken for a frame's.
        ++m_serial;
        KwWebFetchCancel(m_fetch);
        m_fetch.reset();
        m_busy = false;
        m_frameIndex = -1;
        DropFrame();
        return S_OK;
    }
    HRESULT get_Application(IDispatch** aApplication) override
    {
        if (aApplication == nullptr)
            return E_POINTER;
        *aApplication = App();
        AddRef();
        return S_OK;
    }
    HRESULT get_Parent(IDispatch** aParent) override { return get_Application(aParent); }
    HRESULT get_Container(IDispatch** aContainer) override
    {
        if (aContainer != nullptr)
            *aContainer = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_Document(IDispatch** aDocument) override
    {
        if (aDocument == nullptr)
            return E_POINTER;
        *aDocument = nullptr;
        // Before the first Commit there is no page to describe. Later calls each make a new
        // document on the current scroll state, with its first reference going to the caller.
        if (!m_scroll)
            return E_FAIL;
        auto* document = new (std::nothrow) CKwWebDocument(m_scroll);
        *aDocument = static_cast<IHTMLDocument2*>(document);
        return document != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_TopLevelContainer(VARIANT_BOOL* aTop) override
    {
        if (aTop == nullptr)
            return E_POINTER;
        *aTop = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_Type(BSTR* aType) override
    {
        if (aType == nullptr)
            return E_POINTER;
        *aType = Bstr(u"HTML Document");
        return S_OK;
    }
    HRESULT get_Left(LONG* aValue) override { return Rect(aValue, 0); }
    HRESULT put_Left(LONG) override { return S_OK; }
    HRESULT get_Top(LONG* aValue) override { return Rect(aValue, 1); }
    HRESULT put_Top(LONG) override { return S_OK; }
    HRESULT get_Width(LONG* aValue) override { return Rect(aValue, 2); }
    HRESULT put_Width(LONG) override { return S_OK; }
    HRESULT get_Height(LONG* aValue) override { return Rect(aValue, 3); }
    HRESULT put_Height(LONG) override { return S_OK; }
    HRESULT get_LocationName(BSTR* aName) override
    {
        if (aName == nullptr)
            return E_POINTER;
        *aName = Bstr(m_scroll ? m_scroll->m_title : std::u16string());
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR* aUrl) override
    {
        if (aUrl == nullptr)
            return E_POINTER;
        *aUrl = Bstr(m_scroll ? m_scroll->m_url : std::u16string());
        return S_OK;
    }
    HRESULT get_Busy(VARIANT_BOOL* aBusy) override
    {
        if (aBusy == nullptr)
            return E_POINTER;
        *aBusy = m_busy ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // ---- IWebBrowserApp
    HRESULT Quit() override
    {
        Stop();
        m_quit = true;
        m_steps.clear();
        return S_OK;
    }
    // ---- IWebBrowser2
    HRESULT Navigate2(VARIANT* aUrl, VARIANT* aFlags, VARIANT* aFrame, VARIANT* aPost, VARIANT* aHeaders) override
    {
        if (aUrl == nullptr || aUrl->vt != VT_BSTR)
            return E_INVALIDARG;
        return Navigate(aUrl->bstrVal, aFlags, aFrame, aPost, aHeaders);
    }
    // Just two values are reported, 1 while a load is under way and 4 otherwise, also before the
    // first page.
    HRESULT get_ReadyState(LONG* aState) override
    {
        if (aState == nullptr)
            return E_POINTER;
        *aState = m_busy ? 1 : 4;
        return S_OK;
    }

    // ---- IOleCommandTarget
    HRESULT QueryStatus(const GUID*, ULONG, void*, void*) override { return E_NOTIMPL; }
    HRESULT Exec(const GUID* aGroup, DWORD aCommand, DWORD, VARIANT*, VARIANT*) override
    {
        (void)aGroup;
        // Commands are only counted and remembered for GetExecCalls; nothing is carried out, and
        // the caller is told S_OK.
        ++m_execCount;
        m_lastExec = aCommand;
        return S_OK;
    }

    // ---- IConnectionPointContainer
    HRESULT EnumConnectionPoints(void** aEnum) override
    {
        if (aEnum != nullptr)
            *aEnum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID aIid, IConnectionPoint** aPoint) override
    {
        if (aPoint == nullptr)
            return E_POINTER;
        *aPoint = nullptr;
        if (aIid != DIID_DWebBrowserEvents2)
            return CONNECT_E_NOCONNECTION;
        *aPoint = &m_events;
        m_events.AddRef();
        return S_OK;
    }

    // ---- IKwWebView
    HRESULT GetLinkCount(UINT* aCount) override
    {
        if (aCount == nullptr)
            return E_POINTER;
        *aCount = static_cast<UINT>(m_page.m_links.size());
        return S_OK;
    }
    HRESULT GetLinkRect(UINT aIndex, RECT* aRect) override
    {
        if (aRect == nullptr)
            return E_POINTER;
        if (aIndex >= m_page.m_links.size() || !m_scroll)
            return E_INVALIDARG;
        const CKwHtmlLink& link = m_page.m_links[aIndex];
        // Looks for the first line of the block that overlaps the link and gives the part on that
        // line, in client coordinates. Link and line ranges are both half open offsets into the
        // block's text. For a line over 10 to 30 and a link over 15 to 40, the left edge comes
        // from measuring 5 characters and the right edge from measuring 20.
        const auto lines = m_layout.LinesOf(link.m_block);
        for (size_t l = lines.first; l < lines.second; ++l) {
            const CKwWebLine& line = m_layout.Lines()[l];
            if (link.m_begin >= line.m_end || link.m_end <= line.m_begin)
                continue;
            const CKwHtmlBlock& block = m_page.m_blocks[line.m_block];
            const HFONT font = m_layout.FontOf(block);
            const size_t from = std::max(link.m_begin, line.m_begin);
            const size_t to = std::min(link.m_end, line.m_end);
            const int x0 = line.m_x + m_layout.Measure(font, block.m_text.data() + line.m_begin, from - line.m_begin);
            const int x1 = line.m_x + m_layout.Measure(font, block.m_text.data() + line.m_begin, to - line.m_begin);
            aRect->left = x0 - m_scroll->m_left;
            aRect->right = x1 - m_scroll->m_left;
            aRect->top = line.m_y - m_scroll->m_top;
            aRect->bottom = line.m_y + line.m_height - m_scroll->m_top;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT UserScrollTo(LONG aTop, LONG aLeft) override
    {
        if (!m_scroll)
            return E_FAIL;
        m_scroll->m_top = aTop;
        m_scroll->m_left = aLeft;
        m_scroll->Clamp();
        if (m_host != nullptr)
            InvalidateRect(m_host, nullptr, FALSE);
        return S_OK;
    }
    HRESULT GetOwnWindows(BSTR* aUrls) override
    {
        if (aUrls == nullptr)
            return E_POINTER;
        *aUrls = Bstr(Join(m_ownWindows));
        return S_OK;
    }
    HRESULT GetHistory(BSTR* aUrls, LONG* aIndex) override
    {
        if (aUrls == nullptr || aIndex == nullptr)
            return E_POINTER;
        *aUrls = Bstr(Join(m_history));
        *aIndex = m_historyIndex;
        return S_OK;
    }
    HRESULT GetFramesLoaded(UINT* aCount) override
    {
        if (aCount == nullptr)
            return E_POINTER;
        *aCount = m_framesLoaded;
        return S_OK;
    }
    HRESULT GetExecCalls(UINT* aCount, DWORD* aLastCommand) override
    {
        if (aCount == nullptr || aLastCommand == nullptr)
            return E_POINTER;
        *aCount = m_execCount;
        *aLastCommand = m_lastExec;
        return S_OK;
    }

    void AddRefPoint() { AddRef(); }
    void ReleasePoint() { Release(); }
    IConnectionPointContainer* Container() { return this; }

private:
    ~CKwWebBrowser()
    {
        KwWebFetchCancel(m_fetch);
        if (m_host != nullptr) {
            std::lock_guard<std::mutex> lock(g_hostsLock);
            Hosts().erase(m_host);
        }
    }

    IDispatch* App() { return static_cast<IWebBrowser2*>(this); }

    static std::u16string Join(const std::vector<std::u16string>& aItems)
    {
        std::u16string text;
        for (size_t i = 0; i < aItems.size(); ++i) {
            if (i != 0)
                text += u'\n';
            text += aItems[i];
        }
        return text;
    }

    HRESULT Rect(LONG* aValue, int aWhich)
    {
        if (aValue == nullptr)
            return E_POINTER;
        RECT rect = {};
        if (m_host != nullptr)
            GetClientRect(m_host, &rect);
        const LONG values[] = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        *aValue = values[aWhich];
        return S_OK;
    }

    // Queues a step for the host window's next message (never inside the call that asked for it).
    void Post(std::function<void()> aStep)
    {
        // The message carries no data: it just tells the window to run one step, and steps run in
        // the order they were queued. If m_steps has been cleared since, the message finds the
        // queue empty and RunStep returns.
        m_steps.push_back(std::move(aStep));
        PostMessageA(m_host, kStep, 0, 0);
    }
    void RunStep()
    {
        if (m_steps.empty())
            return;
        // The step is taken out of the queue before it runs, because a handler may post, clear the
        // queue or run a message loop of its own meanwhile. The reference held around the call
        // keeps the browser alive when a handler releases the last one from outside.
        std::function<void()> step = std::move(m_steps.front());
        m_steps.pop_front();
        AddRef();
        step();
        Release();
    }

    HRESULT Travel(LONG aIndex)
    {
        if (aIndex < 0 || aIndex >= static_cast<LONG>(m_history.size()))
            return E_FAIL;
        return Begin(m_history[static_cast<size_t>(aIndex)], aIndex);
    }

    // A navigation: aHistory is the history entry it shows (-1: a new entry after the shown one).
    HRESULT Begin(const std::u16string& aUrl, LONG aHistory)
    {
        if (m_quit || m_host == nullptr)
            return E_FAIL;
        // The address is checked before Stop, so a refused one leaves the current load alone.
        if (!KwWebUrlAllowed(aUrl)) {
            KW_WARNING_TRACE("CKwWebBrowser::Navigate, refused address "
                             << KwUtf16ToUtf8(aUrl.data(), std::min<size_t>(aUrl.size(), 256)));
            return kAccessDenied;
        }
        Stop();
        // Each navigation has its own number. The lambda keeps a copy and compares it twice: on
        // starting, as another navigation or a Stop may have come first, and after RaiseBefore, as
        // a handler may have caused one. It captures this without a reference, which holds because
        // m_steps belongs to the browser and RunStep guards the call.
        const uint64_t serial = ++m_serial;
        m_busy = true;
        Post([this, aUrl, aHistory, serial] {
            if (serial != m_serial)
                return;
            VARIANT_BOOL cancel = VARIANT_FALSE;
            RaiseBefore(App(), aUrl, &cancel);
            if (serial != m_serial)
                return;
            // On cancel the old page stays as it is, because m_target and the history are touched
            // only after this point.
            if (cancel != VARIANT_FALSE) {
                m_busy = false;
                return;
            }
            m_target = aUrl;
            m_targetHistory = aHistory;
            m_redirects = 0;
            if (KwWebUrlIsBlank(aUrl)) {
                Commit(CKwHtmlPage());
                return;
            }
            Fetch(aUrl);
        });
        return S_OK;
    }

    void Fetch(const std::u16string& aUrl)
    {
        // The serial travels with the request and comes back as the message's wParam. Redirects
        // within one navigation keep the same serial. If no fetch could be started, the error page
        // is shown instead.
        m_fetch =
            KwWebFetchStart(KwUtf16ToUtf8(aUrl.data(), aUrl.size()), m_host, kFetched, static_cast<WPARAM>(m_serial));
        if (!m_fetch)
            Commit(ErrorPage());
    }

    static CKwHtmlPage ErrorPage()
    {
        CKwHtmlPage page;
        page.m_title = u"The page cannot be displayed";
        CKwHtmlBlock block;
        block.m_text = u"The page cannot be displayed.";
        page.m_blocks.push_back(block);
        return page;
    }

    void OnFetched(uint64_t aSerial)
    {
        // A late answer has an old serial. m_fetch is emptied by the move below, so a second
        // message for the same fetch is ignored as well.
        if (aSerial != m_serial || !m_fetch)
            return;
        std::shared_ptr<CKwWebFetchResult> fetch = std::move(m_fetch);
        int status = 0;
        std::string body, type, location;
        {
            // The result is shared with the fetch and read under its lock. The body is swapped
            // out, not copied, as it may be large.
            std::lock_guard<std::mutex> lock(fetch->m_lock);
            status = fetch->m_status;
            body.swap(fetch->m_body);
            type = fetch->m_contentType;
            location = fetch->m_location;
        }
        // A frame's content is not shown. Its answer only serves to raise the frame's events and
        // move on to the next one.
        if (m_frameIndex >= 0) {
            FrameFetched();
            return;
        }
        if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.empty() &&
            m_redirects < kMaxRedirects) {
            // Each hop is resolved against the address that sent it, so a relative location works
            // along a chain, and it is checked again, since an allowed address may lead to a
            // refused one. DISPID_BEFORENAVIGATE2 isn't raised again. After five hops, or at a
            // refused one, the answer's own body is shown as the page.
            const std::u16string next = KwWebUrlResolve(m_target, KwUtf8ToUtf16(location.data(), location.size()));
            if (KwWebUrlAllowed(next) && !KwWebUrlIsBlank(next)) {
                ++m_redirects;
                m_target = next;
                Fetch(next);
                return;
            }
            KW_WARNING_TRACE("CKwWebBrowser::OnFetched, refused redirection to " << location);
        }
        // Status 0 is treated as a failed load. An error status such as 404 is committed like any
        // page, with the body the server sent.
        if (status == 0) {
            Commit(ErrorPage());
            return;
        }
        std::string charset;
        const size_t at = type.find("charset=");
        if (at != std::string::npos)
            charset = type.substr(at + 8);
        Commit(KwReadHtml(body, charset));
    }

    // Shows the page of the navigation under way and raises its events.
    void Commit(CKwHtmlPage aPage)
    {
        const uint64_t serial = m_serial;
        const std::u16string url = m_target;
        m_page = std::move(aPage);
        // A new object, not a reset one: documents a client still holds keep the old page's
        // values, and the new page starts at the top.
        m_scroll = std::make_shared<CKwWebScroll>();
        m_scroll->m_standards = m_page.m_standards;
        m_scroll->m_host = m_host;
        m_scroll->m_url = url;
        m_scroll->m_title = m_page.m_title.empty() ? url : m_page.m_title;
        // Going back, going forward or refreshing moves to the existing entry and rewrites its
        // address, which a redirect may have changed.
        if (m_targetHistory >= 0 && m_targetHistory < static_cast<LONG>(m_history.size())) {
            m_historyIndex = m_targetHistory;
            m_history[static_cast<size_t>(m_historyIndex)] = url;
        } else {
            // A new page drops the entries after the shown one. With a, b, c and index 0, going to
            // d leaves a, d and index 1. From the initial index -1 the list is cut to 0 entries.
            // The index is taken from the size at the end, since dropping the oldest entry over
            // the limit shifts the rest.
            m_history.resize(static_cast<size_t>(m_historyIndex + 1));
            m_history.push_back(url);
            if (m_history.size() > kMaxHistory)
                m_history.erase(m_history.begin());
            m_historyIndex = static_cast<LONG>(m_history.size()) - 1;
        }
        m_framesLoaded = 0;
        // The lines in m_layout hold block indexes and text offsets into m_page, so the new page
        // must be laid out before anything paints or measures it.
        Relayout();
        VARIANT address;
        VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = Bstr(url);
        m_events.Raise(DISPID_NAVIGATECOMPLETE2, {Arg(App()), ArgByRef(&address)});
        // Cleared before the serial is compared, so the string is freed on the early return as
        // well.
        VariantClear(&address);
        if (serial != m_serial)
            return;
        VARIANT title;
        VariantInit(&title);
        title.vt = VT_BSTR;
        title.bstrVal = Bstr(m_scroll->m_title);
        m_events.Raise(DISPID_TITLECHANGE, {title});
        VariantClear(&title);
        if (serial != m_serial)
            return;
        m_frameIndex = -1;
        NextFrame(serial);
    }

    // Loads the page's frames one after the other, then completes the page.
    void NextFrame(uint64_t aSerial)
    {
        // Runs on past frames that are refused or cancelled and returns as soon as one is being
        // loaded; its answer comes back through OnFetched and FrameFetched, which posts the next
        // call. A page with no frames goes straight to Complete. Once m_frameIndex is 0 or more,
        // OnFetched takes an answer for a frame's.
        while (aSerial == m_serial && static_cast<size_t>(m_frameIndex + 1) < m_page.m_frames.size()) {
            ++m_frameIndex;
            const std::u16string url = KwWebUrlResolve(m_target, m_page.m_frames[static_cast<size_t>(m_frameIndex)]);
            if (!KwWebUrlAllowed(url)) {
                KW_WARNING_TRACE("CKwWebBrowser, refused frame address "
                                 << KwUtf16ToUtf8(url.data(), std::min<size_t>(url.size(), 256)));
                continue;
            }
            m_frame = new (std::nothrow) CKwWebFrame;
            if (m_frame == nullptr)
                continue;
            m_frameUrl = url;
            VARIANT_BOOL cancel = VARIANT_FALSE;
            RaiseBefore(m_frame, url, &cancel);
            // Stop raises the serial and also drops the frame, so there is nothing left to release
            // on this return.
            if (aSerial != m_serial)
                return;
            if (cancel != VARIANT_FALSE) {
                DropFrame();
                continue;
            }
            if (KwWebUrlIsBlank(url)) {
                FrameFetched();
                return;
            }
            m_fetch =
                KwWebFetchStart(KwUtf16ToUtf8(url.data(), url.size()), m_host, kFetched, static_cast<WPARAM>(m_serial));
            if (m_fetch)
                return;
            DropFrame();
        }
        if (aSerial == m_serial)
            Complete(aSerial);
    }

    void FrameFetched()
    {
        // The status isn't looked at, so a frame whose fetch came back with an error raises the
        // same two events. The second is left out if a handler of the first stopped the load.
        const uint64_t serial = m_serial;
        if (m_frame != nullptr) {
            VARIANT address;
            VariantInit(&address);
            address.vt = VT_BSTR;
            address.bstrVal = Bstr(m_frameUrl);
            m_events.Raise(DISPID_NAVIGATECOMPLETE2, {Arg(m_frame), ArgByRef(&address)});
            if (serial == m_serial)
                m_events.Raise(DISPID_DOCUMENTCOMPLETE, {Arg(m_frame), ArgByRef(&address)});
            VariantClear(&address);
            ++m_framesLoaded;
        }
        DropFrame();
        // The next frame from a step of its own, as a page's frames come one after the other.
        if (serial == m_serial)
            Post([this, serial] { NextFrame(serial); });
    }

    // Gives up the browser's own reference; a sink that kept the frame's dispatch holds its own.
    // Setting null lets this be called again when there is no frame.
    void DropFrame()
    {
        if (m_frame != nullptr)
            m_frame->Release();
        m_frame = nullptr;
    }

    void Complete(uint64_t aSerial)
    {
        // Set before the event, so a handler that asks sees Busy false and ready state 4.
        m_busy = false;
        m_frameIndex = -1;
        VARIANT address;
        VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = Bstr(m_target);
        m_events.Raise(DISPID_DOCUMENTCOMPLETE, {Arg(App()), ArgByRef(&address)});
        VariantClear(&address);
        if (aSerial != m_serial)
            return;
        // The body's onload: each window.open raised as a new-window request (no click).
        const std::vector<std::u16string> opens = m_page.m_opens;
        // The list and the base address are copied, because a handler may start a navigation that
        // replaces m_page and m_target during the loop.
        const std::u16string base = m_target;
        for (const std::u16string& open : opens) {
            if (aSerial != m_serial)
                return;
            NewWindow(KwWebUrlResolve(base, open));
        }
    }

    void RaiseBefore(IDispatch* aFrame, const std::u16string& aUrl, VARIANT_BOOL* aCancel)
    {
        // The order is the one sinks expect from DISPID_BEFORENAVIGATE2: dispatch, address, flags,
        // frame name, post data, headers, cancel. A handler may write to the variants, but only
        // the cancel flag is read back. The variants live on this stack frame, so their pointers
        // hold only until Raise returns.
        VARIANT address, flags, frame, post, headers;
        for (VARIANT* v : {&address, &flags, &frame, &post, &headers})
            VariantInit(v);
        address.vt = VT_BSTR;
        address.bstrVal = Bstr(aUrl);
        flags.vt = VT_I4;
        m_events.Raise(DISPID_BEFORENAVIGATE2, {Arg(aFrame), ArgByRef(&address), ArgByRef(&flags), ArgByRef(&frame),
                                                ArgByRef(&post), ArgByRef(&headers), ArgBool(aCancel)});
        VariantClear(&address);
    }

    // A window the page asks for: the sinks may cancel it or hand a browser to show it in; otherwise it opens on
    // its own (recorded).
    void NewWindow(const std::u16string& aUrl)
    {
        if (!KwWebUrlAllowed(aUrl)) {
            KW_WARNING_TRACE("CKwWebBrowser::NewWindow, refused address "
                             << KwUtf16ToUtf8(aUrl.data(), std::min<size_t>(aUrl.size(), 256)));
            return;
        }
        // The sink fills target through the pointer in out, with a reference this method then owns
        // and releases on each path, the cancelled one too. A null target means no sink offered a
        // browser, and the address is recorded for GetOwnWindows. A target without IWebBrowser is
        // released and nothing opens.
        IDispatch* target = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT out;
        VariantInit(&out);
        out.vt = VT_BYREF | VT_DISPATCH;
        out.ppdispVal = &target;
        m_events.Raise(DISPID_NEWWINDOW2, {out, ArgBool(&cancel)});
        if (cancel != VARIANT_FALSE) {
            KW_INFO_TRACE("CKwWebBrowser::NewWindow, cancelled "
                          << KwUtf16ToUtf8(aUrl.data(), std::min<size_t>(aUrl.size(), 256)));
            if (target != nullptr)
                target->Release();
            return;
        }
        if (target == nullptr) {
            m_ownWindows.push_back(aUrl);
            return;
        }
        IWebBrowser* browser = nullptr;
        if (target->QueryInterface(IID_IWebBrowser, reinterpret_cast<void**>(&browser)) == S_OK && browser != nullptr) {
            BSTR url = Bstr(aUrl);
            browser->Navigate(url, nullptr, nullptr, nullptr, nullptr);
            SysFreeString(url);
            browser->Release();
        }
        target->Release();
    }

    void OnClick(int aX, int aY)
    {
        if (!m_scroll || m_quit)
            return;
        const int x = aX + m_scroll->m_left;
        const int y = aY + m_scroll->m_top;
        // GetLinkRect gives client coordinates, the same as the mouse message, so aX and aY are
        // compared as they come. The first link whose rectangle contains the point wins.
        for (UINT i = 0; i < m_page.m_links.size(); ++i) {
            RECT rect = {};
            if (GetLinkRect(i, &rect) != S_OK)
                continue;
            if (aX >= rect.left && aX < rect.right && aY >= rect.top && aY < rect.bottom) {
                const CKwHtmlLink& link = m_page.m_links[i];
                // Address and target are copied out, as NewWindow raises events and a handler may
                // replace m_page, to which link refers.
                const std::u16string url = KwWebUrlResolve(m_scroll->m_url, link.m_href);
                std::u16string target = link.m_target;
                for (char16_t& c : target)
                    c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
                if (target == u"_blank")
                    NewWindow(url);
                else
                    Begin(url, -1);
                return;
            }
        }
        (void)x;
        (void)y;
    }

    void Relayout()
    {
        if (!m_scroll)
            return;
        RECT client = {};
        if (m_host != nullptr)
            GetClientRect(m_host, &client);
        const int width = std::max<int>(client.right - client.left, 0);
        const int height = std::max<int>(client.bottom - client.top, 0);
        m_layout.Lay(m_page, width);
        m_scroll->m_clientWidth = width;
        m_scroll->m_clientHeight = height;
        // The extent is at least the client size, so a short page gives a scroll range of 0. Clamp
        // follows, because a wider window can make the page shorter and leave the old position
        // past its end.
        m_scroll->m_width = std::max(width, m_layout.ContentWidth());
        m_scroll->m_height = std::max(height, m_layout.ContentHeight());
        m_scroll->Clamp();
        if (m_host != nullptr)
            InvalidateRect(m_host, nullptr, FALSE);
    }

    void Paint(HWND aWindow)
    {
        PAINTSTRUCT paint = {};
        // BeginPaint and EndPaint must come in pairs. BeginPaint also validates the update region;
        // without it WM_PAINT would come again and again.
        HDC dc = BeginPaint(aWindow, &paint);
        if (dc == nullptr)
            return;
        RECT client = {};
        GetClientRect(aWindow, &client);
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(dc, &client, white);
        DeleteObject(white);
        if (m_scroll) {
            SetBkMode(dc, TRANSPARENT);
            for (const CKwWebLine& line : m_layout.Lines()) {
                const int top = line.m_y - m_scroll->m_top;
                if (top + line.m_height < client.top || top > client.bottom)
                    continue;
                const CKwHtmlBlock& block = m_page.m_blocks[line.m_block];
                HGDIOBJ old = SelectObject(dc, m_layout.FontOf(block));
                SetTextColor(dc, 0x000000);
                TextOutW(dc, line.m_x - m_scroll->m_left, top, block.m_text.data() + line.m_begin,
                         static_cast<int>(line.m_end - line.m_begin));
                SelectObject(dc, old);
            }
            // Links over the text in blue, underlined.
            HPEN blue = CreatePen(PS_SOLID, 1, 0xCC0000);
            HGDIOBJ oldPen = SelectObject(dc, blue);
            for (UINT i = 0; i < m_page.m_links.size(); ++i) {
                RECT rect = {};
                if (GetLinkRect(i, &rect) != S_OK || rect.bottom < client.top || rect.top > client.bottom)
                    continue;
                const CKwHtmlLink& link = m_page.m_links[i];
                const CKwHtmlBlock& block = m_page.m_blocks[link.m_block];
                const auto lines = m_layout.LinesOf(link.m_block);
                for (size_t l = lines.first; l < lines.second; ++l) {
                    const CKwWebLine& line = m_layout.Lines()[l];
                    if (link.m_begin >= line.m_end || link.m_end <= line.m_begin)
                        continue;
                    // Draws the link's part of this line again over the black text, at the x found
                    // by measuring what comes before it, so a link that wraps is coloured line by
                    // line. Both passes must use the same font and origin or the glyphs would not
                    // coincide.
                    const size_t from = std::max(link.m_begin, line.m_begin);
                    const size_t to = std::min(link.m_end, line.m_end);
                    const HFONT font = m_layout.FontOf(block);
                    const int x = line.m_x - m_scroll->m_left +
                                  m_layout.Measure(font, block.m_text.data() + line.m_begin, from - line.m_begin);
                    const int y = line.m_y - m_scroll->m_top;
                    HGDIOBJ old = SelectObject(dc, font);
                    SetTextColor(dc, 0xCC0000);
                    TextOutW(dc, x, y, block.m_text.data() + from, static_cast<int>(to - from));
                    SelectObject(dc, old);
                    const int w = m_layout.Measure(font, block.m_text.data() + from, to - from);
                    MoveToEx(dc, x, y + line.m_height - 3, nullptr);
                    LineTo(dc, x + w, y + line.m_height - 3);
                }
            }
            // The pen must be out of the device context before DeleteObject, as a GDI object isn't
            // to be deleted while it is selected.
            SelectObject(dc, oldPen);
            DeleteObject(blue);
        }
        EndPaint(aWindow, &paint);
    }

    ULONG m_references = 1;
    CKwWebEventsPoint m_events;
    HWND m_host = nullptr;
    std::deque<std::function<void()>> m_steps;
    uint64_t m_serial = 0;
    bool m_busy = false;
    bool m_quit = false;
    std::shared_ptr<CKwWebFetchResult> m_fetch;
    // Address of the load under way and then of the shown page; redirects rewrite it, and frames
    // are resolved against it.
    std::u16string m_target;
    LONG m_targetHistory = -1;
    int m_redirects = 0;
    CKwHtmlPage m_page;
    CKwWebLayout m_layout;
    std::shared_ptr<CKwWebScroll> m_scroll;
    std::vector<std::u16string> m_history;
    // Entry of the shown page, -1 while the history is empty.
    LONG m_historyIndex = -1;
    // Frame being loaded, -1 while the page itself is; OnFetched tells the two apart by it.
    int m_frameIndex = -1;
    CKwWebFrame* m_frame = nullptr;
    std::u16string m_frameUrl;
    UINT m_framesLoaded = 0;
    std::vector<std::u16string> m_ownWindows;
    UINT m_execCount = 0;
    DWORD m_lastExec = 0;
};

HRESULT CKwWebEventsPoint::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid != IID_IUnknown && aIid != IID_IConnectionPoint) {
        *aObject = nullptr;
        return E_NOINTERFACE;
    }
    *aObject = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}
// The point lives inside its browser: its references are the browser's.
ULONG CKwWebEventsPoint::AddRef()
{
    m_owner.AddRefPoint();
    return 2;
}
ULONG CKwWebEventsPoint::Release()
{
    // The 1 returned here and the 2 from AddRef aren't real counts, which COM callers may use for
    // tests only. No member may be read after ReleasePoint, as that call may have destroyed the
    // browser and this point with it.
    m_owner.ReleasePoint();
    return 1;
}
HRESULT CKwWebEventsPoint::GetConnectionPointContainer(IConnectionPointContainer** aContainer)
{
    if (aContainer == nullptr)
        return E_POINTER;
    *aContainer = m_owner.Container();
    (*aContainer)->AddRef();
    return S_OK;
}

LRESULT CALLBACK WebHostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwWebBrowser* control = nullptr;
    {
        // The lock covers just the lookup. Handling a message can lead to SetHostWindow, which
        // takes the same non-recursive mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(g_hostsLock);
        const auto found = Hosts().find(aWindow);
        if (found != Hosts().end())
            control = found->second;
    }
    // The host holds the control until its window goes.
    if (control != nullptr)
        return control->OnHostMessage(aWindow, aMessage, aWParam, aLParam);
    // A host window without a browser still works: its messages go to the replaced procedure, or
    // to DefWindowProcA while none is recorded.
    return g_hostProc != nullptr ? CallWindowProcA(g_hostProc, aWindow, aMessage, aWParam, aLParam)
                                 : DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

HRESULT MakeWebBrowser(IUnknown** aObject)
{
    // The first reference goes to the caller, and aObject must not be null. When the allocation
    // fails, the cast of a null pointer gives null, so the caller's pointer is set either way.
    auto* control = new (std::nothrow) CKwWebBrowser;
    *aObject = static_cast<IWebBrowser2*>(control);
    return control != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The global of this type calls KwWebViewRegister when the module's static objects are
// constructed, so a client needn't call it. It comes after g_hostsLock and the other globals of
// this file, which are thus ready by then.
struct CKwWebViewRegistration
{
    CKwWebViewRegistration() { KwWebViewRegister(); }
} g_registration;

} // namespace

void KwWebViewRegister()
{
    KwPlatformRegisterClass(CLSID_WebBrowser, &MakeWebBrowser);
    KwPlatformRegisterProgId("Shell.Explorer", CLSID_WebBrowser);
    AtlAxWinInit();
}

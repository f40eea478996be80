#pragma once
// The web view: a small browser control of our own, registered under the class id of the platform's browser
// control and its programmatic identifier "Shell.Explorer" when this library is loaded, so that a host window
// ("AtlAxWin") whose text names it makes one. It fetches http and https pages through the network library's HTTP
// client (with the browser's proxies) and shows about:blank; other schemes (file: above all) are refused. A page is
// read by the small HTML reader (KwHtmlReader.h): its text is laid out with the drawing layer's metrics and painted
// into the host window, its links can be clicked, its frames load with events of their own, and its new-window
// requests (a link with target=_blank, an onload of window.open('...')) are raised as NewWindow2. No script, no CSS.
//
// The interfaces are subsets of the platform's: the calls the system makes, in the platform's order, others left out.
// Events go to every advised sink through the DWebBrowserEvents2 connection point
// with the platform's dispatch ids and argument lists. Thread: the control, its events and its documents belong to
// the thread of its host window; pages are fetched on the network thread and handed back through that window's
// queue, so every event is raised from the host window's messages, never inside the call that caused it.
#include "KwPlatformConnectionPoints.h"
#include "KwGdiTypes.h"
#include "KwPlatformOle.h"
#include "KwWebViewExport.h"

extern "C" {
KW_WEBVIEW_EXPORT extern const CLSID CLSID_WebBrowser;
KW_WEBVIEW_EXPORT extern const IID IID_IWebBrowser;
KW_WEBVIEW_EXPORT extern const IID IID_IWebBrowserApp;
KW_WEBVIEW_EXPORT extern const IID IID_IWebBrowser2;
KW_WEBVIEW_EXPORT extern const IID DIID_DWebBrowserEvents2;
KW_WEBVIEW_EXPORT extern const IID LIBID_SHDocVw;
KW_WEBVIEW_EXPORT extern const IID IID_IOleCommandTarget;
KW_WEBVIEW_EXPORT extern const IID IID_IHTMLDocument2;
KW_WEBVIEW_EXPORT extern const IID IID_IHTMLDocument3;
KW_WEBVIEW_EXPORT extern const IID IID_IHTMLElement;
KW_WEBVIEW_EXPORT extern const IID IID_IHTMLElement2;
KW_WEBVIEW_EXPORT extern const IID IID_IKwWebView;
// The shell document view's command group ({DE4BA900-59CA-11CF-9592-444553540000}).
KW_WEBVIEW_EXPORT extern const GUID CGID_ShellDocView;
}

// Dispatch ids of DWebBrowserEvents2 raised by the control.
constexpr DISPID DISPID_TITLECHANGE = 113;
constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
constexpr DISPID DISPID_NEWWINDOW2 = 251;
constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;

class IWebBrowser : public IDispatch
{
public:
    // S_OK, or E_FAIL when the history has nothing that way.
    virtual HRESULT GoBack() = 0;
    virtual HRESULT GoForward() = 0;
    virtual HRESULT GoHome() = 0;
    virtual HRESULT GoSearch() = 0;
    // Starts a navigation; the four variants may be NULL or empty (none is used). E_INVALIDARG for a NULL or
    // empty address.
    virtual HRESULT Navigate(BSTR aUrl, VARIANT* aFlags, VARIANT* aTargetFrameName, VARIANT* aPostData,
                             VARIANT* aHeaders) = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT Refresh2(VARIANT* aLevel) = 0;
    // Ends a fetch under way; its events are not raised.
    virtual HRESULT Stop() = 0;
    // The control's own application object (the top-level frame's dispatch in the events).
    virtual HRESULT get_Application(IDispatch** aApplication) = 0;
    virtual HRESULT get_Parent(IDispatch** aParent) = 0;
    virtual HRESULT get_Container(IDispatch** aContainer) = 0;
    // The shown page's document (IHTMLDocument2, IHTMLDocument3); E_FAIL before the first page.
    virtual HRESULT get_Document(IDispatch** aDocument) = 0;
    virtual HRESULT get_TopLevelContainer(VARIANT_BOOL* aTop) = 0;
    virtual HRESULT get_Type(BSTR* aType) = 0;
    virtual HRESULT get_Left(LONG* aLeft) = 0;
    virtual HRESULT put_Left(LONG aLeft) = 0;
    virtual HRESULT get_Top(LONG* aTop) = 0;
    virtual HRESULT put_Top(LONG aTop) = 0;
    virtual HRESULT get_Width(LONG* aWidth) = 0;
    virtual HRESULT put_Width(LONG aWidth) = 0;
    virtual HRESULT get_Height(LONG* aHeight) = 0;
    virtual HRESULT put_Height(LONG aHeight) = 0;
    // The shown page's title and address.
    virtual HRESULT get_LocationName(BSTR* aName) = 0;
    virtual HRESULT get_LocationURL(BSTR* aUrl) = 0;
    // VARIANT_TRUE while a navigation is under way.
    virtual HRESULT get_Busy(VARIANT_BOOL* aBusy) = 0;
};

class IWebBrowserApp : public IWebBrowser
{
public:
    // Ends the control: a fetch under way is stopped, no event is raised any more.
    virtual HRESULT Quit() = 0;
};

class IWebBrowser2 : public IWebBrowserApp
{
public:
    // The address as a VT_BSTR variant.
    virtual HRESULT Navigate2(VARIANT* aUrl, VARIANT* aFlags, VARIANT* aTargetFrameName, VARIANT* aPostData,
                              VARIANT* aHeaders) = 0;
    // 4 (complete) when idle, 1 (loading) during a navigation.
    virtual HRESULT get_ReadyState(LONG* aState) = 0;
};

class IOleCommandTarget : public IUnknown
{
public:
    virtual HRESULT QueryStatus(const GUID* aGroup, ULONG aCount, void* aCommands, void* aText) = 0;
    // Accepted and recorded (KwWebViewExecCount); it changes nothing.
    virtual HRESULT Exec(const GUID* aGroup, DWORD aCommand, DWORD aOptions, VARIANT* aIn, VARIANT* aOut) = 0;
};

class IHTMLElement : public IDispatch
{
public:
    // "BODY" or "HTML".
    virtual HRESULT get_tagName(BSTR* aTag) = 0;
};

// The scroll properties of an element in pixels. In a standards-mode page the document element scrolls and the body
// reads 0; in a quirks-mode page the body scrolls and the document element reads 0. Writes clamp to the page.
class IHTMLElement2 : public IDispatch
{
public:
    virtual HRESULT put_scrollTop(LONG aTop) = 0;
    virtual HRESULT get_scrollTop(LONG* aTop) = 0;
    virtual HRESULT put_scrollLeft(LONG aLeft) = 0;
    virtual HRESULT get_scrollLeft(LONG* aLeft) = 0;
    virtual HRESULT get_scrollHeight(LONG* aHeight) = 0;
    virtual HRESULT get_scrollWidth(LONG* aWidth) = 0;
    virtual HRESULT get_clientHeight(LONG* aHeight) = 0;
    virtual HRESULT get_clientWidth(LONG* aWidth) = 0;
};

class IHTMLDocument2 : public IDispatch
{
public:
    virtual HRESULT get_body(IHTMLElement** aBody) = 0;
    virtual HRESULT get_title(BSTR* aTitle) = 0;
    virtual HRESULT get_URL(BSTR* aUrl) = 0;
    // "BackCompat" in quirks mode, "CSS1Compat" in standards mode.
    virtual HRESULT get_compatMode(BSTR* aMode) = 0;
};

class IHTMLDocument3 : public IDispatch
{
public:
    virtual HRESULT get_documentElement(IHTMLElement** aElement) = 0;
};

// The view's own calls beside the browser's: what a person does on the page, and what a test reads of it.
class IKwWebView : public IUnknown
{
public:
    // The screen-independent rectangle (host window client coordinates, scroll applied) of the page's link
    // aIndex; E_INVALIDARG when there is no such link or it is not laid out.
    virtual HRESULT GetLinkRect(UINT aIndex, RECT* aRect) = 0;
    virtual HRESULT GetLinkCount(UINT* aCount) = 0;
    // Scrolls as the user's wheel would: the scrolling element moves to (aTop, aLeft), clamped.
    virtual HRESULT UserScrollTo(LONG aTop, LONG aLeft) = 0;
    // Windows the page asked for that opened on their own (not cancelled, no browser given): their addresses,
    // separated by "\n".
    virtual HRESULT GetOwnWindows(BSTR* aUrls) = 0;
    // The history: entries separated by "\n", and the index of the shown one.
    virtual HRESULT GetHistory(BSTR* aUrls, LONG* aIndex) = 0;
    // Frames of the shown page that completed.
    virtual HRESULT GetFramesLoaded(UINT* aCount) = 0;
    // How many times Exec was called, and the last command id.
    virtual HRESULT GetExecCalls(UINT* aCount, DWORD* aLastCommand) = 0;
};

// Registers the class and the name (done when the library loads; again is harmless). Any thread.
KW_WEBVIEW_EXPORT void KwWebViewRegister();

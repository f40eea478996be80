// The web view against nginx on 127.0.0.1: its events through the connection point (order, arguments, the frame's
// own dispatch), cancelling, refused addresses, the scroll properties of standards and quirks pages, new-window
// requests, history and redirection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwPlatformAxHost.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMsgQueue.h"
#include "KwTestDaemons.h"
#include "KwTestPump.h"
#include "KwTestTempDir.h"
#include "KwUserInput.h"
#include "KwUserTypes.h"
#include "KwUserWindows.h"
#include "KwWebBrowser.h"

using namespace kwtestdaemon;

namespace {

std::string Narrow(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}
std::u16string Wide(const std::string& aText)
{
    return KwUtf8ToUtf16(aText.data(), aText.size());
}

struct CEvent
{
    DISPID m_id;
    bool m_top; // the browser's own application object, not a frame
    std::string m_text; // the address, or the title
};

// A DWebBrowserEvents2 sink that records what it is told and answers as told.
class CEventSink : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aIid != IID_IUnknown && aIid != IID_IDispatch)
            return E_NOINTERFACE;
        *aObject = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID aId, REFIID, LCID, WORD, DISPPARAMS* aParams, VARIANT*, EXCEPINFO*, UINT*) override
    {
        VARIANT* args = aParams->rgvarg; // reversed: the last argument first
        const UINT count = aParams->cArgs;
        CEvent event{aId, false, ""};
        auto address = [&](UINT aIndexFromFirst) {
            const VARIANT& v = args[count - 1 - aIndexFromFirst];
            EXPECT_EQ(VT_BYREF | VT_VARIANT, v.vt);
            return Narrow(std::u16string(v.pvarVal->bstrVal, SysStringLen(v.pvarVal->bstrVal)));
        };
        switch (aId) {
        case DISPID_BEFORENAVIGATE2:
            EXPECT_EQ(7u, count);
            event.m_top = args[6].pdispVal == m_app;
            event.m_text = address(1);
            EXPECT_EQ(VT_BYREF | VT_BOOL, args[0].vt);
            if (m_cancelNavigation)
                *args[0].pboolVal = VARIANT_TRUE;
            break;
        case DISPID_NAVIGATECOMPLETE2:
        case DISPID_DOCUMENTCOMPLETE:
            EXPECT_EQ(2u, count);
            event.m_top = args[1].pdispVal == m_app;
            event.m_text = address(1);
            break;
        case DISPID_TITLECHANGE:
            EXPECT_EQ(1u, count);
            EXPECT_EQ(VT_BSTR, args[0].vt);
            event.m_top = true;
            event.m_text = Narrow(std::u16string(args[0].bstrVal, SysStringLen(args[0].bstrVal)));
            break;
        case DISPID_NEWWINDOW2:
            EXPECT_EQ(2u, count);
            EXPECT_EQ(VT_BYREF | VT_DISPATCH, args[1].vt);
            EXPECT_EQ(VT_BYREF | VT_BOOL, args[0].vt);
            event.m_top = true;
            if (m_cancelWindow)
                *args[0].pboolVal = VARIANT_TRUE;
            else if (m_windowBrowser != nullptr) {
                m_windowBrowser->get_Application(args[1].ppdispVal);
            }
            break;
        default:
            ADD_FAILURE() << "unexpected event " << aId;
        }
        m_events.push_back(event);
        return S_OK;
    }

    IDispatch* m_app = nullptr;
    bool m_cancelNavigation = false;
    bool m_cancelWindow = false;
    IWebBrowser2* m_windowBrowser = nullptr;
    std::vector<CEvent> m_events;
    ULONG m_references = 1;
};

// One browser in its host window ("AtlAxWin" with the text "Shell.Explorer"), 400 by 300, at the screen's origin.
class CHostedBrowser
{
public:
    CHostedBrowser()
    {
        KwWebViewRegister();
        m_host = CreateWindowExA(0, "AtlAxWin", "Shell.Explorer", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, m_host);
        IUnknown* control = nullptr;
        EXPECT_EQ(S_OK, AtlAxGetControl(m_host, &control));
        if (control == nullptr)
            return;
        control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser));
        control->QueryInterface(IID_IKwWebView, reinterpret_cast<void**>(&m_view));
        control->Release();
        m_browser->get_Application(&m_sink.m_app);
        IConnectionPointContainer* container = nullptr;
        m_browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        EXPECT_EQ(S_OK, container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_point));
        IConnectionPoint* none = nullptr;
        EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, &none));
        container->Release();
        EXPECT_EQ(S_OK, m_point->Advise(&m_sink, &m_cookie));
        EXPECT_NE(0u, m_cookie);
    }
    ~CHostedBrowser()
    {
        if (m_point != nullptr) {
            m_point->Unadvise(m_cookie);
            m_point->Release();
        }
        if (m_sink.m_app != nullptr)
            m_sink.m_app->Release();
        if (m_view != nullptr)
            m_view->Release();
        if (m_browser != nullptr) {
            m_browser->Quit();
            m_browser->Release();
        }
        DestroyWindow(m_host);
    }

    HRESULT Go(const std::string& aUrl)
    {
        BSTR url = SysAllocString(Wide(aUrl).c_str());
        const HRESULT hr = m_browser->Navigate(url, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(url);
        return hr;
    }
    // Pumps until the top-level DocumentComplete number aCount came.
    bool WaitComplete(size_t aCount = 1)
    {
        return KwTestPumpUntil(
            [&] {
                size_t done = 0;
                for (const CEvent& e : m_sink.m_events)
                    done += e.m_id == DISPID_DOCUMENTCOMPLETE && e.m_top;
                return done >= aCount;
            },
            "the page's DocumentComplete", 20000);
    }
    std::string Title()
    {
        BSTR name = nullptr;
        m_browser->get_LocationName(&name);
        std::string title = Narrow(std::u16string(name, SysStringLen(name)));
        SysFreeString(name);
        return title;
    }
    // The four scroll readings of the body and of the document element.
    struct CScroll
    {
        LONG m_top, m_left, m_height, m_width;
    };
    bool Element(bool aRoot, IHTMLElement2** aOut)
    {
        IDispatch* dispatch = nullptr;
        if (m_browser->get_Document(&dispatch) != S_OK)
            return false;
        IHTMLElement* element = nullptr;
        if (aRoot) {
            IHTMLDocument3* document = nullptr;
            dispatch->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document));
            document->get_documentElement(&element);
            document->Release();
        } else {
            IHTMLDocument2* document = nullptr;
            dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
            document->get_body(&element);
            document->Release();
        }
        dispatch->Release();
        element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(aOut));
        element->Release();
        return true;
    }
    CScroll Read(bool aRoot)
    {
        CScroll s = {};
        IHTMLElement2* element = nullptr;
        if (!Element(aRoot, &element))
            return s;
        element->get_scrollTop(&s.m_top);
        element->get_scrollLeft(&s.m_left);
        element->get_scrollHeight(&s.m_height);
        element->get_scrollWidth(&s.m_width);
        element->Release();
        return s;
    }
    void Write(bool aRoot, LONG aTop, LONG aLeft)
    {
        IHTMLElement2* element = nullptr;
        ASSERT_TRUE(Element(aRoot, &element));
        element->put_scrollTop(aTop);
        element->put_scrollLeft(aLeft);
        element->Release();
    }
    std::vector<DISPID> Ids() const
    {
        std::vector<DISPID> ids;
        for (const CEvent& e : m_sink.m_events)
            ids.push_back(e.m_id);
        return ids;
    }

    HWND m_host = nullptr;
    IWebBrowser2* m_browser = nullptr;
    IKwWebView* m_view = nullptr;
    IConnectionPoint* m_point = nullptr;
    DWORD m_cookie = 0;
    CEventSink m_sink;
};

class KwWebBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwwebview");
        ASSERT_FALSE(m_folder.empty());
        const bool started = StartNginx(m_nginx, m_folder, false, std::string(),
                                        "    location = /moved { return 302 /files/titled.html; }\n");
        if (!started) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "nginx is needed under CI";
            GTEST_SKIP() << "nginx is not installed";
        }
        std::string lines;
        for (int i = 0; i < 300; ++i)
            lines += "<p>Line " + std::to_string(i) + " of a long page with words enough to wrap at times.</p>\n";
        const std::string wide = "<p>" + std::string(900, 'W') + "</p>";
        Page("titled.html", "<html><head><title>Titled</title></head><body><p>Hello.</p></body></html>");
        Page("standards.html",
             "<!DOCTYPE html><html><head><title>Standards</title></head><body>" + wide + lines + "</body></html>");
        Page("quirks.html", "<html><head><title>Quirks</title></head><body>" + wide + lines + "</body></html>");
        Page("framed.html", "<html><head><title>Framed</title></head><body><p>Outer</p>"
                            "<iframe src=\"inner.html\"></iframe><iframe src=\"file:///etc/passwd\"></iframe>"
                            "</body></html>");
        Page("inner.html", "<html><head><title>Inner</title></head><body><p>Inner</p></body></html>");
        Page("opener.html", "<html><head><title>Opener</title></head>"
                            "<body onload=\"window.open('titled.html')\"><p>Opens a window</p></body></html>");
        Page("links.html", "<html><head><title>Links</title></head><body><p><a href=\"titled.html\">Plain</a></p>"
                           "<p><a href=\"inner.html\" target=\"_blank\">Blank</a></p></body></html>");
        m_base = "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/files/";
    }
    void TearDown() override
    {
        m_nginx.Stop();
        KwTestRemoveTree(m_folder);
    }
    void Page(const std::string& aName, const std::string& aText)
    {
        WriteWholeFile(m_folder + "/files/" + aName, aText);
    }

    std::string m_folder;
    std::string m_base;
    CKwHttpDaemon m_nginx;
};

} // namespace

TEST_F(KwWebBrowserTest, TitledPageRaisesItsEventsInOrder)
{
    CHostedBrowser b;
    ASSERT_EQ(S_OK, b.Go(m_base + "titled.html"));
    // Nothing is raised inside the call.
    EXPECT_TRUE(b.m_sink.m_events.empty());
    ASSERT_TRUE(b.WaitComplete());
    EXPECT_EQ(std::vector<DISPID>(
                  {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2, DISPID_TITLECHANGE, DISPID_DOCUMENTCOMPLETE}),
              b.Ids());
    for (const CEvent& e : b.m_sink.m_events) {
        EXPECT_TRUE(e.m_top);
        EXPECT_EQ(e.m_id == DISPID_TITLECHANGE ? "Titled" : m_base + "titled.html", e.m_text);
    }
    EXPECT_EQ("Titled", b.Title());
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(S_OK, b.m_browser->get_Document(&dispatch));
    IHTMLDocument2* document = nullptr;
    ASSERT_EQ(S_OK, dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)));
    BSTR title = nullptr;
    document->get_title(&title);
    EXPECT_EQ(u"Titled", std::u16string(title));
    SysFreeString(title);
    document->Release();
    dispatch->Release();
    // The command sent at creation is taken and recorded.
    EXPECT_EQ(S_OK, [&] {
        IOleCommandTarget* target = nullptr;
        b.m_browser->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target));
        const HRESULT hr = target->Exec(&CGID_ShellDocView, 3, 0, nullptr, nullptr);
        target->Release();
        return hr;
    }());
    UINT execs = 0;
    DWORD last = 0;
    b.m_view->GetExecCalls(&execs, &last);
    EXPECT_EQ(1u, execs);
    EXPECT_EQ(3u, last);
}

TEST_F(KwWebBrowserTest, CancelledAndRefusedNavigationsShowNothing)
{
    CHostedBrowser b;
    // Refused at once: file:, script, resources; no event.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "res://shdoclc.dll/syntax.htm"}) {
        SCOPED_TRACE(url);
        EXPECT_NE(S_OK, b.Go(url));
    }
    b.m_sink.m_cancelNavigation = true;
    ASSERT_EQ(S_OK, b.Go(m_base + "titled.html"));
    ASSERT_TRUE(KwTestPumpUntil([&] { return !b.m_sink.m_events.empty(); }, "BeforeNavigate2"));
    // A few more rounds of the queue: nothing follows a cancel.
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_EQ(std::vector<DISPID>({DISPID_BEFORENAVIGATE2}), b.Ids());
    IDispatch* document = nullptr;
    EXPECT_NE(S_OK, b.m_browser->get_Document(&document));
    // about:blank needs no fetch.
    b.m_sink.m_cancelNavigation = false;
    b.m_sink.m_events.clear();
    ASSERT_EQ(S_OK, b.Go("about:blank"));
    ASSERT_TRUE(b.WaitComplete());
    EXPECT_EQ("about:blank", b.Title());
}

TEST_F(KwWebBrowserTest, StandardsPagesScrollTheDocumentElementQuirksPagesTheBody)
{
    struct CCase
    {
        const char* m_page;
        bool m_standards;
    } cases[] = {{"standards.html", true}, {"quirks.html", false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_page);
        CHostedBrowser b;
        ASSERT_EQ(S_OK, b.Go(m_base + c.m_page));
        ASSERT_TRUE(b.WaitComplete());
        b.Write(c.m_standards, 700, 30);
        b.Write(!c.m_standards, 900, 50); // the element that does not scroll keeps 0
        const CHostedBrowser::CScroll scrolled = b.Read(c.m_standards);
        const CHostedBrowser::CScroll still = b.Read(!c.m_standards);
        EXPECT_EQ(700, scrolled.m_top);
        EXPECT_EQ(30, scrolled.m_left);
        EXPECT_EQ(0, still.m_top);
        EXPECT_EQ(0, still.m_left);
        // The extents come from the laid-out text: 300 lines and a 900-letter word outgrow 400 by 300.
        EXPECT_GT(scrolled.m_height, 300 * 16);
        EXPECT_GT(scrolled.m_width, 900 * 4);
        // Writes clamp to the page.
        b.Write(c.m_standards, 1000000, -5);
        const CHostedBrowser::CScroll clamped = b.Read(c.m_standards);
        EXPECT_EQ(scrolled.m_height - 300, clamped.m_top);
        EXPECT_EQ(0, clamped.m_left);
        // The user's wheel moves the same element.
        b.m_view->UserScrollTo(120, 0);
        EXPECT_EQ(120, b.Read(c.m_standards).m_top);
    }
}

TEST_F(KwWebBrowserTest, FramesRaiseTheirOwnEventsBeforeThePageCompletes)
{
    CHostedBrowser b;
    ASSERT_EQ(S_OK, b.Go(m_base + "framed.html"));
    ASSERT_TRUE(b.WaitComplete());
    const std::vector<CEvent>& e = b.m_sink.m_events;
    // The page, its one allowed frame (file: is refused), then the page's completion.
    ASSERT_EQ(7u, e.size()) << ::testing::PrintToString(b.Ids());
    const DISPID ids[] = {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2, DISPID_TITLECHANGE,
                          DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE,
                          DISPID_DOCUMENTCOMPLETE};
    const bool top[] = {true, true, true, false, false, false, true};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i], e[i].m_id);
        EXPECT_EQ(top[i], e[i].m_top);
    }
    EXPECT_EQ(m_base + "inner.html", e[4].m_text);
    EXPECT_EQ(m_base + "framed.html", e[6].m_text);
    UINT frames = 0;
    b.m_view->GetFramesLoaded(&frames);
    EXPECT_EQ(1u, frames);
    EXPECT_EQ("Framed", b.Title());
}

TEST_F(KwWebBrowserTest, NewWindowRequestsAreCancelledTakenOrOpenedAlone)
{
    // The onload's window.open, three ways: cancelled, shown in a browser the sink gives, opened on its own.
    {
        CHostedBrowser b;
        b.m_sink.m_cancelWindow = true;
        ASSERT_EQ(S_OK, b.Go(m_base + "opener.html"));
        ASSERT_TRUE(b.WaitComplete());
        KwPlatformPumpUntil([] { return false; }, 50);
        EXPECT_EQ(DISPID_NEWWINDOW2, b.m_sink.m_events.back().m_id);
        BSTR own = nullptr;
        b.m_view->GetOwnWindows(&own);
        EXPECT_EQ(0u, SysStringLen(own));
        SysFreeString(own);
    }
    {
        CHostedBrowser b;
        CHostedBrowser other;
        b.m_sink.m_windowBrowser = other.m_browser;
        ASSERT_EQ(S_OK, b.Go(m_base + "opener.html"));
        ASSERT_TRUE(b.WaitComplete());
        ASSERT_TRUE(other.WaitComplete());
        EXPECT_EQ("Titled", other.Title());
    }
    {
        CHostedBrowser b;
        ASSERT_EQ(S_OK, b.Go(m_base + "opener.html"));
        ASSERT_TRUE(b.WaitComplete());
        ASSERT_TRUE(KwTestPumpUntil(
            [&] {
                BSTR own = nullptr;
                b.m_view->GetOwnWindows(&own);
                const bool opened = std::u16string(own, SysStringLen(own)) == Wide(m_base + "titled.html");
                SysFreeString(own);
                return opened;
            },
            "the window opened alone"));
    }
}

TEST_F(KwWebBrowserTest, ClickedLinksNavigateOrAskForANewWindow)
{
    CHostedBrowser b;
    ASSERT_EQ(S_OK, b.Go(m_base + "links.html"));
    ASSERT_TRUE(b.WaitComplete());
    UINT links = 0;
    b.m_view->GetLinkCount(&links);
    ASSERT_EQ(2u, links);
    RECT blank = {};
    ASSERT_EQ(S_OK, b.m_view->GetLinkRect(1, &blank));
    b.m_sink.m_events.clear();
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, blank.left + 2, blank.top + 2);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, blank.left + 2, blank.top + 2);
    ASSERT_TRUE(KwTestPumpUntil([&] { return !b.m_sink.m_events.empty(); }, "NewWindow2"));
    EXPECT_EQ(DISPID_NEWWINDOW2, b.m_sink.m_events[0].m_id);
    RECT plain = {};
    ASSERT_EQ(S_OK, b.m_view->GetLinkRect(0, &plain));
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, plain.left + 2, plain.top + 2);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, plain.left + 2, plain.top + 2);
    ASSERT_TRUE(b.WaitComplete());
    EXPECT_EQ("Titled", b.Title());
}

TEST_F(KwWebBrowserTest, HistoryAndRedirection)
{
    CHostedBrowser b;
    ASSERT_EQ(S_OK, b.Go(m_base + "inner.html"));
    ASSERT_TRUE(b.WaitComplete(1));
    // /moved answers 302 to the titled page.
    ASSERT_EQ(S_OK, b.Go("http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/moved"));
    ASSERT_TRUE(b.WaitComplete(2));
    EXPECT_EQ("Titled", b.Title());
    ASSERT_EQ(S_OK, b.m_browser->GoBack());
    ASSERT_TRUE(b.WaitComplete(3));
    EXPECT_EQ("Inner", b.Title());
    EXPECT_NE(S_OK, b.m_browser->GoBack());
    ASSERT_EQ(S_OK, b.m_browser->GoForward());
    ASSERT_TRUE(b.WaitComplete(4));
    EXPECT_EQ("Titled", b.Title());
    BSTR urls = nullptr;
    LONG index = -1;
    b.m_view->GetHistory(&urls, &index);
    EXPECT_EQ(Wide(m_base + "inner.html\n" + m_base + "titled.html"), std::u16string(urls, SysStringLen(urls)));
    EXPECT_EQ(1, index);
    SysFreeString(urls);
    ASSERT_EQ(S_OK, b.m_browser->Refresh());
    ASSERT_TRUE(b.WaitComplete(5));
    EXPECT_EQ("Titled", b.Title());
}

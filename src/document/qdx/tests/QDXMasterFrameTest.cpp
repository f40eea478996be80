/*
 * Checks the viewer frame's layout, tabs and drop-down lists in a real host window. Documents are
 * put into the engine's list and announced to the frame by direct OnCmdMessage calls; what the
 * frame sends in answer passes through the engine into the test sink, where TypeUnits decodes it.
 * Since the engine does not act on those units, a test must itself deliver the activation or
 * closing that would follow. The frame uses both the engine and the host window, so it is made
 * last and released first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "QDXEngineHost.h"
#include "annotation/AtnManager.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "engine/QDXPdu.h"
#include "viewer/AtnWraper.h"
#include "viewer/MasterFrame.h"
#include "viewer/ZMTabCtrl.h"

namespace {

// A frame in a host window of 800 x 600 over an engine whose units go to a test sink (no loop-back: the engine
// does not control, so the units show what the frame sent and change nothing).
class QDXMasterFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitCommonControls();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QDXMasterFrameTestHost";
        // The result is ignored: SetUp runs for each test, and from the second one on the class is
        // already registered.
        RegisterClassW(&wc);
        // A popup without a border has a client area of the full 800 x 600, from which the layout
        // test's numbers follow.
        m_host = CreateWindowExW(0, u"QDXMasterFrameTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        m_engine = std::make_unique<CQDXApp>(nullptr, 0);
        m_engine->SetSink(&m_sink);
        int32_t off = 0;
        // The value travels as an address, and off is a local, so the address is good for this
        // call only.
        m_engine->SetOption(QDX_API_OPTION_TYPE_CANCONTROL, 0, ULONG_PTR(&off));
    }
    void TearDown() override
    {
        // Destroying the host destroys its child windows too, so the frame must go first, while
        // its windows still exist.
        m_frame.reset();
        DestroyWindow(m_host);
    }
    CMasterFrame& Frame(int aFlags)
    {
        // A second call in the same test destroys the earlier frame in this assignment; references
        // to it, such as full in the layout test, are dead afterwards.
        m_frame = std::make_unique<CMasterFrame>(m_engine.get(), aFlags);
        EXPECT_NE(m_frame->Create(m_host), nullptr);
        return *m_frame;
    }
    CQDXDocument* Document(int aId, const char* aPath, int aPages)
    {
        auto* document = new CQDXDocument;
        // The list holds the document from here on; callers get a plain pointer and do not delete
        // it.
        EXPECT_TRUE(m_engine->GetDocList()->Add(aId, document, aPath));
        document->SetEngine(m_engine.get());
        for (int n = 1; n <= aPages; ++n) {
            document->NewPage(n)->SetPageSize(5600, 2800);
            document->FinishPage(n);
        }
        return document;
    }
    void NewDoc(int aId, CQDXDocument* aDocument)
    {
        CQDXCmdBase cmd(CMD_DOC_NEW, kQDXCmdCategory);
        // The command lives on the stack, so the frame has it only during the call. A new document
        // comes with its object; Doc sends the id alone.
        cmd.docId = aId;
        cmd.object = aDocument;
        m_frame->OnCmdMessage(&cmd);
    }
    void Doc(int aCode, int aId)
    {
        CQDXCmdBase cmd(aCode, kQDXCmdCategory);
        cmd.docId = aId;
        m_frame->OnCmdMessage(&cmd);
    }
    // The type-document units sent since the last call: (document id, 1 activated / 3 closed).
    std::vector<std::pair<DWORD, int>> TypeUnits()
    {
        std::vector<std::pair<DWORD, int>> out;
        for (const auto& unit : m_sink.m_units) {
            if (CQDXTestSink::Type(unit) != QDX_PDU_TYPEDOCUMENT)
                continue;
            CQDXMemArchive archive(unit.data(), DWORD(unit.size()), false);
            CQDXPduTypeDocument decoded;
            if (decoded.Decode(archive))
                out.push_back({decoded.m_dwDocId, decoded.m_bState});
        }
        // Drops the units of every type, not just those returned, so a call whose result is
        // ignored gives the next step an empty record. It comes after the loop because the
        // archives read the units' own bytes.
        m_sink.m_units.clear();
        return out;
    }
    static RECT Placed(HWND aWindow)
    {
        RECT r{};
        GetWindowRect(aWindow, &r);
        // The rectangle is mapped as two points, from screen to the parent's client coordinates,
        // so the expected numbers do not depend on where the host stands.
        MapWindowPoints(nullptr, GetParent(aWindow), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND m_host = nullptr;
    // Members are destroyed in reverse order, so the sink, declared before the engine that points
    // to it, outlives it.
    CQDXTestSink m_sink;
    std::unique_ptr<CQDXApp> m_engine;
    std::unique_ptr<CMasterFrame> m_frame;
};

TEST_F(QDXMasterFrameTest, LayoutOfTheFullViewerAndOfMode2)
{
    CMasterFrame& full = Frame(-1);
    ASSERT_NE(full.GetTabBar(), nullptr);
    const RECT tabs = Placed(full.GetTabBar()->GetHWND());
    EXPECT_EQ(tabs.bottom - tabs.top, 25);
    EXPECT_EQ(tabs.right, 800);
    const RECT tools = Placed(full.GetToolsPanel());
    EXPECT_EQ(tools.left, 0);
    EXPECT_EQ(tools.right, 400);
    // The tool row takes 574 to 598, ending 2 above the host's lower edge of 600. The view fills
    // what is left between the bars: from 27, 2 more than the tab bar's height of 25, to 572, 2
    // above the tools.
    EXPECT_EQ(tools.top, 574);
    EXPECT_EQ(tools.bottom, 598);
    EXPECT_EQ(Placed(full.GetPageList()).left, 420);
    EXPECT_EQ(Placed(full.GetZoomList()).left, 540);
    EXPECT_EQ(Placed(full.GetAnnoList()).left, 660);
    const RECT view = Placed(full.GetViewPanel());
    EXPECT_EQ(view.left, 1);
    EXPECT_EQ(view.top, 27);
    EXPECT_EQ(view.right, 798);
    EXPECT_EQ(view.bottom, 572);
    EXPECT_EQ(SendMessageA(full.GetZoomList(), CB_GETCOUNT, 0, 0), 13);
    EXPECT_EQ(SendMessageA(full.GetAnnoList(), CB_GETCOUNT, 0, 0), 3);
    // The tool bar starts disabled.
    EXPECT_FALSE(full.GetWrapper()->GetManager()->GetToolsEnabled());

    CMasterFrame& mode2 = Frame(1);
    EXPECT_EQ(mode2.GetTabBar(), nullptr);
    EXPECT_EQ(mode2.GetToolsPanel(), nullptr);
    EXPECT_EQ(mode2.GetPageList(), nullptr);
    // With no bars the view runs from 2 to 598, while its left and right edges stay at 1 and 798.
    const RECT only = Placed(mode2.GetViewPanel());
    EXPECT_EQ(only.left, 1);
    EXPECT_EQ(only.top, 2);
    EXPECT_EQ(only.right, 798);
    EXPECT_EQ(only.bottom, 598);
}

TEST_F(QDXMasterFrameTest, TabsFollowNewAndClosedDocuments)
{
    CMasterFrame& frame = Frame(-1);
    CQDXDocument* a = Document(1, "C:\\docs\\Agenda.qdx", 2);
    CQDXDocument* b = Document(2, "/tmp/Figures.qdx", 1);
    CQDXDocument* c = Document(3, "Notes.qdx", 1);
    NewDoc(1, a);
    NewDoc(2, b);
    NewDoc(3, c);
    ASSERT_EQ(frame.GetTabBar()->GetTabs().size(), 3u);
    // The tab shows what follows the last separator, a backslash here and a slash for the next; a
    // bare name stays whole.
    EXPECT_STREQ(frame.GetTabBar()->FindTab(1)->text, "Agenda.qdx");
    EXPECT_STREQ(frame.GetTabBar()->FindTab(2)->text, "Figures.qdx");
    EXPECT_EQ(TypeUnits(), (std::vector<std::pair<DWORD, int>>{{1, 1}, {2, 1}, {3, 1}}));
    NewDoc(2, b); // the same id again: no second tab, no activation
    EXPECT_EQ(frame.GetTabBar()->GetTabs().size(), 3u);
    EXPECT_TRUE(TypeUnits().empty());

    // Activation selects the tab and fills the page list with the document's pages.
    Doc(CMD_DOC_ACTIVE, 1);
    EXPECT_EQ(frame.GetTabBar()->GetSelectedTab()->id, 1);
    EXPECT_EQ(SendMessageA(frame.GetPageList(), CB_GETCOUNT, 0, 0), 2);
    char text[32] = {};
    // List indexes start at 0 and page numbers at 1, so entry 1 is page 2. The message takes no
    // buffer size: text must have room for the whole entry.
    SendMessageA(frame.GetPageList(), CB_GETLBTEXT, 1, LPARAM(text));
    EXPECT_STREQ(text, "PageNo:2");

    // Closing the first activates the second; the last, the one before it; the only one, nothing.
    Doc(CMD_DOC_CLOSE, 1);
    EXPECT_EQ(TypeUnits(), (std::vector<std::pair<DWORD, int>>{{2, 1}}));
    // The activation of 2 asked for above was never delivered as a command, yet closing 3 asks for
    // 2 again.
    Doc(CMD_DOC_CLOSE, 3);
    EXPECT_EQ(TypeUnits(), (std::vector<std::pair<DWORD, int>>{{2, 1}}));
    Doc(CMD_DOC_CLOSE, 2);
    EXPECT_TRUE(TypeUnits().empty());
    EXPECT_TRUE(frame.GetTabBar()->GetTabs().empty());
    EXPECT_EQ(SendMessageA(frame.GetPageList(), CB_GETCOUNT, 0, 0), 0);
}

TEST_F(QDXMasterFrameTest, TabClicksAndListsSendCommands)
{
    CMasterFrame& frame = Frame(-1);
    CQDXDocument* a = Document(1, "One.qdx", 1);
    CQDXDocument* b = Document(2, "Two.qdx", 1);
    NewDoc(1, a);
    NewDoc(2, b);
    Doc(CMD_DOC_ACTIVE, 1);
    // Throws away the activations sent by the set-up, so that only the clicks are compared below.
    TypeUnits();
    HWND bar = frame.GetTabBar()->GetHWND();
    // Paints at once; the test pumps no messages, so a posted paint would not come.
    UpdateWindow(bar);
    const RECT two = frame.GetTabBar()->FindTab(2)->rect;
    // Well inside the tab, 10 from its left edge and halfway down the bar, a click activates: {2,
    // 1}.
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(two.left + 10, 12));
    const RECT one = frame.GetTabBar()->FindTab(2)->rect;
    UpdateWindow(bar);
    // Close to the upper right corner, 6 in and 2 down, the click closes instead: {2, 3}. The
    // rectangle is tab 2's, read again after the first click.
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(one.right - 6, one.top + 2));
    EXPECT_EQ(TypeUnits(), (std::vector<std::pair<DWORD, int>>{{2, 1}, {2, 3}}));

    // The annotation list: "Anno Enable" turns the tool bar on, "Anno Display" leaves it as it was.
    SendMessageA(frame.GetAnnoList(), CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the notification itself, with the
    // control's id in the low word and the code in the high word.
    SendMessageW(frame.GetHWND(), WM_COMMAND, MAKEWPARAM(kFrameAnnoListId, CBN_SELENDOK), 0);
    EXPECT_EQ(frame.GetAnnotationMode(), kAnnoEnable);
    EXPECT_TRUE(frame.GetWrapper()->GetManager()->GetToolsEnabled());
    SendMessageA(frame.GetAnnoList(), CB_SETCURSEL, 1, 0);
    SendMessageW(frame.GetHWND(), WM_COMMAND, MAKEWPARAM(kFrameAnnoListId, CBN_SELENDOK), 0);
    EXPECT_EQ(frame.GetAnnotationMode(), kAnnoDisplay);
    EXPECT_TRUE(frame.GetWrapper()->GetManager()->GetToolsEnabled());
    // The zoom list keeps the chosen value.
    SendMessageA(frame.GetZoomList(), CB_SETCURSEL, 6, 0);
    SendMessageW(frame.GetHWND(), WM_COMMAND, MAKEWPARAM(kFrameZoomListId, CBN_SELENDOK), 0);
    EXPECT_EQ(frame.GetZoomValue(), 100);
}

TEST_F(QDXMasterFrameTest, ListsOpenUpwardsAndMoveOnlyTheirOwn)
{
    CMasterFrame& frame = Frame(-1);
    // Another list of the process, open at the same time: it stays where it is.
    HWND other = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | WS_VISIBLE, 50, 60, 100, 80, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SendMessageA(frame.GetZoomList(), CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(frame.GetZoomList(), &info));
    ASSERT_NE(info.hwndList, nullptr);
    RECT combo{}, list{}, still{};
    GetWindowRect(frame.GetZoomList(), &combo);
    GetWindowRect(info.hwndList, &list);
    GetWindowRect(other, &still);
    // The list's lower edge meets the combo's upper edge: it opens upwards, as the combo stands at
    // the bottom of the frame.
    EXPECT_EQ(list.bottom, combo.top);
    EXPECT_EQ(list.left, combo.left);
    EXPECT_EQ(still.top, 60);
    EXPECT_EQ(still.left, 50);
    SendMessageA(frame.GetZoomList(), CB_SHOWDROPDOWN, FALSE, 0);
    // A value that is neither null nor a real handle, so the null expected below must have been
    // written by the call and cannot be left over.
    info.hwndList = HWND(1);
    GetComboBoxInfo(frame.GetZoomList(), &info);
    EXPECT_EQ(info.hwndList, nullptr);
    // It has no parent, so destroying the host in TearDown would not take it along.
    DestroyWindow(other);
}

} // namespace

/*
 * Runs the engine with windows under one host window and reads back what its frame, tab bar, page
 * list and view show. The fixture fixes the screen measures and makes the host; Announce builds a
 * document, enters it in the engine's list and sends the command that makes it known. After
 * announcing, redrawing and closing, the message queue is drained before results are read. One
 * test walks through the modes, the other follows three documents through showing, painting and
 * closing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiMetafile.h"
#include "KwPlatformMsgQueue.h"
#include "KwTestWindowGolden.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "QDXEngineHost.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXAnnotTwoPoint.h"
#include "viewer/MasterFrame.h"
#include "viewer/QDXPageView.h"
#include "viewer/ZMTabCtrl.h"

namespace {

// PeekMessageW returns at once on an empty queue, so the loop ends where GetMessageW would block.
// Messages posted by a handler during the loop are picked up in the same run.
void PumpAll()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class QDXWindowedEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitCommonControls();
        RECT monitor{0, 0, 1920, 1080};
        // 1920 by 1080 pixels on 480 by 270 millimetres gives 4 pixels per millimetre both ways.
        // Fixed measures keep the painted frame comparable with its stored picture.
        KwPlatformSetMonitors(&monitor, 1);
        KwPlatformSetScreenMillimetres(480, 270);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QDXWindowedEngineTestHost";
        RegisterClassW(&wc);
        m_host = CreateWindowExW(0, u"QDXWindowedEngineTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The engines are locals of the test bodies, so they are gone before their host window is
        // destroyed here.
        DestroyWindow(m_host);
        PumpAll();
        KwPlatformSetScreenMillimetres(-1, -1);
    }
    // A document of the engine, announced as the loader announces one: its tab comes, it is activated and its
    // first page shown, all through the engine's own units looping back.
    CQDXDocument* Announce(CQDXApp& aEngine, int aId, const char* aPath, int aPages)
    {
        auto* document = new CQDXDocument;
        EXPECT_TRUE(aEngine.GetDocList()->Add(aId, document, aPath));
        document->SetEngine(&aEngine);
        // Pages count from 1 and are made and finished before ChangeToPage(1) asks for the first.
        // The list entry, the engine pointer and the pages are all in place when CMD_DOC_NEW goes
        // out.
        for (int n = 1; n <= aPages; ++n) {
            document->NewPage(n)->SetPageSize(8400, 5600);
            document->FinishPage(n);
        }
        document->ChangeToPage(1);
        aEngine.AttachDocument(document);
        CQDXCmdBase newDoc(CMD_DOC_NEW, kQDXCmdCategory);
        newDoc.docId = aId;
        newDoc.object = document;
        document->OnCmdMessage(&newDoc);
        PumpAll();
        return document;
    }

    HWND m_host = nullptr;
};

TEST_F(QDXWindowedEngineTest, ModesMakeTheirWindows)
{
    struct Row
    {
        int mode;
        bool frame;
        bool tabs;
    };
    for (const Row& r : {Row{0, false, false}, Row{1, true, true}, Row{2, true, false}, Row{3, true, false}}) {
        SCOPED_TRACE(r.mode);
        CQDXApp engine(m_host, r.mode);
        EXPECT_EQ(engine.GetMainWindow() != 0, r.frame);
        EXPECT_EQ(engine.GetPageView() != nullptr, r.frame);
        // Mode 0 has no page view, and the checks below go through it.
        if (!r.frame)
            continue;
        EXPECT_EQ(engine.GetFrame()->GetTabBar() != nullptr, r.tabs);
        EXPECT_EQ(engine.GetPageView()->GetHWND(), engine.GetFrame()->GetViewPanel());
        EXPECT_EQ(engine.GetPageView()->GetTimerId(), kQDXPageViewTimer);
        // Option 1 moves the frame.
        const int32_t rect[4] = {10, 20, 410, 320};
        engine.SetOption(QDX_API_OPTION_TYPE_PARENTWND_SIZE, 0, ULONG_PTR(rect));
        RECT client{};
        GetClientRect(HWND(engine.GetMainWindow()), &client);
        EXPECT_EQ(client.right, 400);
        EXPECT_EQ(client.bottom, 300);
    }
}

TEST_F(QDXWindowedEngineTest, AnnouncedDocumentsShowInTabsAndView)
{
    CQDXApp engine(m_host, 1);
    CQDXTestSink sink;
    engine.SetSink(&sink);
    CQDXDocument* agenda = Announce(engine, 1, "C:\\shared\\Agenda.qdx", 2);
    CQDXDocument* figures = Announce(engine, 2, "C:\\shared\\Quarterly figures.qdx", 1);
    CQDXDocument* notes = Announce(engine, 3, "C:\\shared\\Notes.qdx", 3);
    (void)agenda, (void)figures;
    CMasterFrame& frame = *engine.GetFrame();
    ASSERT_EQ(frame.GetTabBar()->GetTabs().size(), 3u);
    EXPECT_EQ(frame.GetTabBar()->GetSelectedTab()->id, 3);
    EXPECT_EQ(engine.GetCurrentDocument(), notes);
    EXPECT_EQ(engine.GetPageView()->GetCurrentDocument(), notes);
    // Notes has three pages and stands on its first, so three entries are expected with index 0
    // selected.
    EXPECT_EQ(SendMessageA(frame.GetPageList(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(frame.GetPageList(), CB_GETCURSEL, 0, 0), 0);

    // A mark on the shown page, in page units, then the whole frame as the user sees it.
    auto* mark = new CQDXAnnotRect;
    tagQDXAnnotTwoPoint d{};
    d.type = 65;
    // The page is 8400 by 5600, so the rectangle leaves 700 free on each side.
    d.x1 = 700, d.y1 = 700, d.x2 = 7700, d.y2 = 4900, d.width = 28, d.red = 255;
    mark->SetData(&d);
    notes->GetCurrentAnnotationPage()->AddObject(mark, false);
    CQDXCmdBase redraw(CMD_VIEW_REDRAW, kQDXCmdCategory);
    engine.GetPageView()->Notify(&redraw);
    PumpAll();
    // Paints whatever is still invalid straight away, so the comparison sees the frame with the
    // mark.
    UpdateWindow(frame.GetHWND());
    EXPECT_TRUE(KwTestWindowMatchesGolden(frame.GetHWND(), "qdx-frame-three-tabs"));

    // Closing the shown document through its tab's glyph: the one before it is shown.
    HWND bar = frame.GetTabBar()->GetHWND();
    // Copied by value, because the click removes the tab this rectangle belongs to.
    const RECT selected = frame.GetTabBar()->GetSelectedTab()->rect;
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(selected.right - 6, selected.top + 2));
    PumpAll();
    EXPECT_EQ(frame.GetTabBar()->GetTabs().size(), 2u);
    EXPECT_EQ(engine.GetDocList()->Find(3), nullptr);
    EXPECT_EQ(engine.GetPageView()->GetCurrentDocument(), figures);
    EXPECT_EQ(frame.GetTabBar()->GetSelectedTab()->id, 2);
}

} // namespace

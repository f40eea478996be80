// The page view in its frame: scrolling as a table of injected input (bars, thumb tracking, the three-pixel margin,
// wheel, keys), the fit zooms, turned paints through zoomed and zoom-1 buffers, the context menu, the commands it
// takes and the page saved as JPEG or PNG; pictures of what a participant sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CDsApplication.h"
#include "CDsDibObject.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CDsWbView.h"
#include "DsCommands.h"
#include "DsControlsTestKit.h"
#include "DsMetafileRaster.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"

using namespace DsControlsTestKit;

namespace {

// A 24-bit BMP file of four quadrants (red, green, blue, yellow) with a black diagonal: every turn shows.
std::vector<uint8_t> QuadrantBmp(int aWidth, int aHeight)
{
    const int stride = (aWidth * 3 + 3) & ~3;
    std::vector<uint8_t> bytes(54 + size_t(stride) * aHeight, 0);
    auto put32 = [&](size_t aAt, uint32_t aValue) { std::memcpy(bytes.data() + aAt, &aValue, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(aWidth));
    put32(22, static_cast<uint32_t>(aHeight));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < aHeight; ++y) {
        const int top = aHeight - 1 - y; // rows go bottom-up
        for (int x = 0; x < aWidth; ++x) {
            COLORREF c = top < aHeight / 2 ? (x < aWidth / 2 ? RGB(220, 40, 40) : RGB(40, 170, 60))
                                           : (x < aWidth / 2 ? RGB(40, 60, 210) : RGB(240, 210, 40));
            if (std::abs(x * aHeight - top * aWidth) < aWidth * 2)
                c = RGB(0, 0, 0);
            uint8_t* p = bytes.data() + 54 + size_t(y) * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    }
    return bytes;
}

int Caps(int aIndex)
{
    HDC screen = GetDC(nullptr);
    int v = GetDeviceCaps(screen, aIndex);
    ReleaseDC(nullptr, screen);
    return v;
}

// The zoom at which aShown page units fill aPixels, as the view works it out.
double FitZoom(bool aVertical, LONG aShown, LONG aPixels)
{
    const int mm = Caps(aVertical ? VERTSIZE : HORZSIZE);
    const int res = Caps(aVertical ? VERTRES : HORZRES);
    return double(mm) * 20 / res * aPixels * 100 / (double(aShown) * 100);
}

// A recording view beside the page view: the commands its document raised.
class CDsRecordingView : public CDsViewBase
{
public:
    void OnCmdMessage(CDsDocCmd& aCmd) override { m_Codes.push_back(aCmd); }
    void OnDocNotify(CDsDocCmd& aCmd) override { m_Codes.push_back(aCmd); }
    std::vector<CDsDocCmd> m_Codes;
};

// The view in its frame at a known place on the screen, one whiteboard document of one picture page.
class DsWbViewTest : public ::testing::Test
{
protected:
    static constexpr int kLeft = 40;
    static constexpr int kTop = 30;

    void Open(int aFrameWidth, int aFrameHeight, int aPictureWidth = 80, int aPictureHeight = 60,
              const char* aFileName = "board")
    {
        MouseToScreen(0, 0);
        m_App.m_nRole = kDsRoleHost;
        m_Frame.Create(nullptr, RECT{kLeft, kTop, kLeft + aFrameWidth, kTop + aFrameHeight});
        m_Frame.ShowBar(0, FALSE);
        m_Frame.ShowBar(1, FALSE);
        RECT client;
        m_Frame.GetClientRect(&client);
        m_View.Create(m_Frame.m_hWnd, client);
        m_Frame.SetView(m_View.m_hWnd);
        m_View.SetFrame(&m_Frame);
        m_App.m_pDocView = &m_View;
        m_pDoc = m_App.m_DocMgr.CreateDocument(7, kDsDocWhiteboard, aFileName);
        m_pDoc->AddView(&m_View);
        m_pDoc->AddView(&m_Recorder);
        m_pPage = m_pDoc->CreatePage();
        m_pDoc->SetCurrentPage(1);
        if (aPictureWidth > 0) {
            auto* body = new CDsDibObject;
            std::vector<uint8_t> bmp = QuadrantBmp(aPictureWidth, aPictureHeight);
            ASSERT_EQ(body->SetData(bmp.data(), static_cast<uint32_t>(bmp.size())), 0);
            ASSERT_EQ(body->Decode(), 1);
            m_pPage->PushBlock(body, true, 0, 1);
            // The page's own activation named the document.
            EXPECT_EQ(m_View.m_pMasterDoc, m_pDoc);
        }
        Settle();
    }
    void TearDown() override
    {
        if (m_View.m_hWnd != nullptr)
            m_View.DestroyWindow();
        if (m_Frame.m_hWnd != nullptr)
            m_Frame.DestroyWindow();
        Pump();
    }
    void Settle()
    {
        m_View.Invalidate(FALSE);
        Pump();
        m_View.UpdateWindow();
        Pump();
    }
    // The view's logical client width and the 3-pixel margin, as its scroll handlers take them.
    void Metrics(LONG* aLine, LONG* aWidth, LONG* aHeight, LONG* aMargin)
    {
        *aMargin = 3;
        m_View.GetScrollMetrics(aLine, aWidth, aHeight, aMargin);
    }

    CDsApplication m_App;
    CDsMasterFrame m_Frame;
    CDsWbView m_View{&m_App};
    CDsRecordingView m_Recorder;
    CDsDocument* m_pDoc = nullptr;
    CDsPage* m_pPage = nullptr;
};

TEST_F(DsWbViewTest, ScrollingAsInjectedInput)
{
    // Zoom 3 of an 80 x 60 picture in a 200 x 150 frame: about 240 x 180 pixels, wider and taller than the view.
    Open(200, 150);
    m_pDoc->m_dZoom = 3.0;
    Settle();
    ASSERT_TRUE(m_Frame.IsBarShown(0));
    ASSERT_TRUE(m_Frame.IsBarShown(1));
    LONG line = 0, cw = 0, ch = 0, margin = 0;
    Metrics(&line, &cw, &ch, &margin);
    ASSERT_GT(line, 0);
    ASSERT_GT(margin, 0);
    const LONG pw = m_pPage->GetPageWidth();
    const LONG ph = m_pPage->GetPageHeight();
    const LONG farX = pw + margin - cw;
    const LONG farY = ph + margin - ch;
    // The bar itself stops a page short of its range's end, and the wheel's line starts from the bar.
    SendMessageW(m_View.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    const LONG barBottom = m_Frame.GetBarPos(1);
    EXPECT_EQ(barBottom, ph - ch + 1);
    struct Row
    {
        const char* m_Name;
        std::function<void(HWND)> m_Input;
        LONG m_X; // the document's scroll position after the input, -1: unchanged from the start
        LONG m_Y;
    };
    const Row rows[] = {
        {"thumb tracking does not scroll",
         [](HWND v) { SendMessageW(v, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), 0); }, 0, 0},
        {"a thumb position does", [](HWND v) { SendMessageW(v, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0); }, 50,
         0},
        {"end of scroll changes nothing", [](HWND v) { SendMessageW(v, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0); },
         0, 0},
        {"a line right", [](HWND v) { SendMessageW(v, WM_HSCROLL, SB_LINERIGHT, 0); }, line, 0},
        {"far right stops three pixels past the edge", [](HWND v) { SendMessageW(v, WM_HSCROLL, SB_RIGHT, 0); }, farX,
         0},
        {"far bottom too", [](HWND v) { SendMessageW(v, WM_VSCROLL, SB_BOTTOM, 0); }, 0, farY},
        {"a page down from the bottom stays there",
         [](HWND v) {
             SendMessageW(v, WM_VSCROLL, SB_BOTTOM, 0);
             SendMessageW(v, WM_VSCROLL, SB_PAGEDOWN, 0);
         },
         0, farY},
        {"the left end",
         [](HWND v) {
             SendMessageW(v, WM_HSCROLL, SB_RIGHT, 0);
             SendMessageW(v, WM_HSCROLL, SB_LEFT, 0);
         },
         0, 0},
        {"wheel 120 from the bottom: one line up",
         [](HWND v) {
             SendMessageW(v, WM_VSCROLL, SB_BOTTOM, 0);
             SendMessageW(v, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
         },
         0, barBottom - line},
        {"wheel 240: still one line",
         [](HWND v) {
             SendMessageW(v, WM_VSCROLL, SB_BOTTOM, 0);
             SendMessageW(v, WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
         },
         0, barBottom - line},
        {"wheel -120: one line down", [](HWND v) { SendMessageW(v, WM_MOUSEWHEEL, MAKEWPARAM(0, 0xFF88), 0); }, 0,
         line},
        {"the right arrow key", [](HWND v) { SendMessageW(v, WM_KEYDOWN, VK_RIGHT, 0); }, line, 0},
        {"the down arrow key", [](HWND v) { SendMessageW(v, WM_KEYDOWN, VK_DOWN, 0); }, 0, line},
    };
    for (const Row& r : rows) {
        SendMessageW(m_View.m_hWnd, WM_HSCROLL, SB_LEFT, 0);
        SendMessageW(m_View.m_hWnd, WM_VSCROLL, SB_TOP, 0);
        Pump();
        r.m_Input(m_View.m_hWnd);
        Pump();
        EXPECT_EQ(static_cast<LONG>(m_pDoc->m_nScrollX), r.m_X) << r.m_Name;
        EXPECT_EQ(static_cast<LONG>(m_pDoc->m_nScrollY), r.m_Y) << r.m_Name;
    }
    // Scrolled to the far corner the picture's bottom-right shows with three pixels of desk beyond it.
    SendMessageW(m_View.m_hWnd, WM_HSCROLL, SB_RIGHT, 0);
    SendMessageW(m_View.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    Settle();
    EXPECT_TRUE(MatchesGolden(m_Frame.m_hWnd, "wbview-zoom3-far-corner"));
}

TEST_F(DsWbViewTest, APageThatFitsHasNoBarsAndDoesNotScroll)
{
    Open(200, 150);
    EXPECT_FALSE(m_Frame.IsBarShown(0));
    EXPECT_FALSE(m_Frame.IsBarShown(1));
    for (int code : {SB_LINERIGHT, SB_PAGERIGHT, SB_RIGHT}) {
        EXPECT_EQ(SendMessageW(m_View.m_hWnd, WM_HSCROLL, code, 0), 1) << code;
        EXPECT_EQ(m_pDoc->m_nScrollX, 0u) << code;
    }
    // No vertical bar: the wheel does nothing.
    SendMessageW(m_View.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 0xFF88), 0);
    EXPECT_EQ(m_pDoc->m_nScrollY, 0u);
    EXPECT_TRUE(MatchesGolden(m_Frame.m_hWnd, "wbview-zoom1"));
    // Without a frame the handlers log and change nothing.
    CKwTestLogProbe log;
    m_View.SetFrame(nullptr);
    EXPECT_EQ(m_View.OnHScroll(SB_RIGHT, 0), 1);
    EXPECT_EQ(m_View.OnVScroll(SB_BOTTOM, 0), 1);
    EXPECT_EQ(log.CountContaining("CDsWbView::OnHScroll. m_pFrame  = NULL"), 1u);
    EXPECT_EQ(log.CountContaining("CDsWbView::OnVScroll. m_pFrame  = NULL"), 1u);
    m_View.SetFrame(&m_Frame);
}

TEST_F(DsWbViewTest, FitZoomsFollowTheFitModeAndTheWindow)
{
    Open(300, 150);
    RECT client;
    m_View.GetClientRect(&client);
    // Fit to width.
    m_pDoc->m_nFitMode = 2;
    CDsDocCmd zoom(CMD_DOC_ZOOM);
    zoom.m_nFlag = 101;
    m_View.OnDocNotify(zoom);
    Pump();
    // The page grew taller than the view: the vertical bar took its room and the view fitted again.
    EXPECT_TRUE(m_Frame.IsBarShown(1));
    m_View.GetClientRect(&client);
    EXPECT_NEAR(m_pDoc->m_dZoom, FitZoom(false, m_pPage->GetPageWidth(), client.right), 1e-9);
    // A window that grows re-applies it.
    m_Frame.MoveWindow(kLeft, kTop, 400, 150);
    Pump();
    m_View.GetClientRect(&client);
    EXPECT_NEAR(m_pDoc->m_dZoom, FitZoom(false, m_pPage->GetPageWidth(), client.right), 1e-9);
    // Fit to window on a whiteboard takes the width zoom, on a presentation the smaller one.
    m_pDoc->m_nFitMode = 1;
    m_View.FitToWindow(1);
    EXPECT_NEAR(m_pDoc->m_dZoom, FitZoom(false, m_pPage->GetPageWidth(), client.right), 1e-9);
    m_pDoc->SetFileName("slides.PPT");
    CDsPage slide(m_pDoc, &m_App);
    ASSERT_EQ(slide.GetPageWidth(), 5940);
    ASSERT_EQ(slide.GetPageHeight(), 4200);
    CDsDocument shown(9, kDsDocWhiteboard, "slides.ppt");
    CDsPage* page = shown.CreatePage();
    shown.SetCurrentPage(1);
    ASSERT_EQ(page->GetPageWidth(), 5940);
    m_View.SetMasterDoc(&shown);
    m_Frame.MoveWindow(kLeft, kTop, 400 + (m_Frame.IsBarShown(1) ? GetSystemMetrics(SM_CXVSCROLL) : 0), 200);
    Pump();
    m_View.SetMasterDoc(&shown);
    m_View.GetClientRect(&client);
    m_View.FitToWindow(1);
    const double zw = FitZoom(false, 5940, client.right);
    const double zh = FitZoom(true, 4200, client.bottom);
    ASSERT_LT(zh, zw);
    EXPECT_NEAR(shown.m_dZoom, zh, 1e-9);
    // Flag 0 leaves the zoom.
    shown.m_dZoom = 2.5;
    m_View.FitToWindow(0);
    EXPECT_EQ(shown.m_dZoom, 2.5);
    m_View.SetMasterDoc(m_pDoc);
}

TEST_F(DsWbViewTest, TurnedPagesPaintThroughZoomedOrZoomOneBuffers)
{
    Open(200, 150);
    // The context menu without the host's item: the current rotation checked, 3041 turns by 90.
    KwPlatformMenuClearRecords();
    KwPlatformMenuPushCommand(3041);
    MouseAt(m_View.m_hWnd, KW_MOUSE_RIGHT_DOWN, 20, 20);
    MouseAt(m_View.m_hWnd, KW_MOUSE_RIGHT_UP, 20, 20);
    std::vector<KwPlatformMenuRecord> records = KwPlatformMenuRecords();
    ASSERT_EQ(records.size(), 1u);
    bool host = false;
    bool checked0 = false;
    for (const KwPlatformMenuItemRecord& item : records[0].m_Items) {
        host |= item.m_Id == kDsMenuHostItem;
        checked0 |= item.m_Id == 3040 && (item.m_State & MF_CHECKED) != 0;
    }
    EXPECT_FALSE(host);
    EXPECT_TRUE(checked0);
    EXPECT_EQ(m_pPage->GetRotation(), 90);
    Settle();
    EXPECT_EQ(m_View.m_nLastTurnPath, 1);
    EXPECT_TRUE(MatchesGolden(m_Frame.m_hWnd, "wbview-turned-90"));
    // The host's extra item and the check on 90.
    m_App.m_DVCommand = [](int aCode) { return aCode == 128 ? 1 : 0; };
    KwPlatformMenuClearRecords();
    KwPlatformMenuPushCommand(3042);
    MouseAt(m_View.m_hWnd, KW_MOUSE_RIGHT_DOWN, 20, 20);
    MouseAt(m_View.m_hWnd, KW_MOUSE_RIGHT_UP, 20, 20);
    records = KwPlatformMenuRecords();
    ASSERT_EQ(records.size(), 1u);
    host = false;
    bool checked90 = false;
    for (const KwPlatformMenuItemRecord& item : records[0].m_Items) {
        host |= item.m_Id == kDsMenuHostItem;
        checked90 |= item.m_Id == 3041 && (item.m_State & MF_CHECKED) != 0;
    }
    EXPECT_TRUE(host);
    EXPECT_TRUE(checked90);
    EXPECT_EQ(m_pPage->GetRotation(), 180);
    // Painted half turned and then turned by 90 again, through the buffers the paints keep: the same picture.
    Settle();
    m_pPage->SetRotation(90);
    m_View.Invalidate();
    Settle();
    EXPECT_TRUE(MatchesGolden(m_Frame.m_hWnd, "wbview-turned-90"));
    // Turned by 90 and zoomed past 2048 pixels: buffers at zoom 1.
    m_pPage->SetRotation(90);
    m_pDoc->m_dZoom = 30.0;
    m_View.m_nLastTurnPath = 0;
    Settle();
    EXPECT_EQ(m_View.m_nLastTurnPath, 2);
    // A turned point goes back to the unturned page.
    POINT p{10, 20};
    m_View.GetToolSite()->RotatePoint(&p);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, m_pPage->GetPageWidth() - 10);
}

TEST_F(DsWbViewTest, NoMenuWithoutAPageAndWithoutTheHostsItem)
{
    Open(200, 150, 0, 0);
    m_pDoc->SetCurrentPage(0);
    m_View.SetMasterDoc(m_pDoc);
    KwPlatformMenuClearRecords();
    MouseAt(m_View.m_hWnd, KW_MOUSE_RIGHT_DOWN, 20, 20);
    MouseAt(m_View.m_hWnd, KW_MOUSE_RIGHT_UP, 20, 20);
    EXPECT_TRUE(KwPlatformMenuRecords().empty());
}

TEST_F(DsWbViewTest, CommandsTheViewTakes)
{
    Open(200, 150);
    // CMD_DOC_ACTIVE_PAGE with flag 1 while two documents are open changes nothing.
    CDsDocument* second = m_App.m_DocMgr.CreateDocument(8, kDsDocWhiteboard, "second");
    CDsPage* other = second->CreatePage();
    m_View.SetMasterDoc(nullptr);
    CDsDocCmd active(CMD_DOC_ACTIVE_PAGE);
    active.m_pObject = other;
    active.m_nFlag = 1;
    m_View.OnCmdMessage(active);
    EXPECT_EQ(m_View.m_pMasterDoc, nullptr);
    active.m_nFlag = 0;
    m_View.OnCmdMessage(active);
    EXPECT_EQ(m_View.m_pMasterDoc, second);
    // A page of another document than the one shown is not taken.
    active.m_pObject = m_pPage;
    m_View.OnCmdMessage(active);
    EXPECT_EQ(m_View.m_pMasterDoc, second);
    // Closing the shown one switches to the next.
    CDsDocCmd close(CMD_DOC_CLOSE);
    close.m_nDocID = 8;
    close.m_nPageNo = 7;
    m_View.OnCmdMessage(close);
    EXPECT_EQ(m_View.m_pMasterDoc, m_pDoc);
    // Page keys go to the document as page changes, only for those who may turn pages.
    m_pDoc->CreatePage();
    m_pDoc->CreatePage();
    m_Recorder.m_Codes.clear();
    SendMessageW(m_View.m_hWnd, WM_KEYDOWN, VK_NEXT, 0);
    SendMessageW(m_View.m_hWnd, WM_KEYDOWN, VK_END, 0);
    SendMessageW(m_View.m_hWnd, WM_KEYDOWN, VK_PRIOR, 0); // on page 1: nothing
    std::vector<uint32_t> pages;
    for (const CDsDocCmd& c : m_Recorder.m_Codes)
        if (c.m_nCode == CMD_DOC_PAGE_CHANGE)
            pages.push_back(c.m_nPageNo);
    EXPECT_EQ(pages, (std::vector<uint32_t>{2, 3}));
    m_App.m_nRole = kDsRoleAudience;
    m_Recorder.m_Codes.clear();
    SendMessageW(m_View.m_hWnd, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_TRUE(m_Recorder.m_Codes.empty());
    // The tool site: an object added goes to the document with the local node as its owner.
    m_App.m_nNodeID = 12;
    struct CMark : CDsIDObject
    {
        CMark() : CDsIDObject(161) {}
        void Draw(const CDsPaintContext&) override {}
    };
    auto* mark = new CMark;
    m_Recorder.m_Codes.clear();
    m_View.GetToolSite()->AddObject(mark);
    ASSERT_EQ(m_Recorder.m_Codes.size(), 1u);
    EXPECT_EQ(m_Recorder.m_Codes[0].m_nCode, CMD_DOC_PAGE_ANNOTATION);
    EXPECT_EQ(m_Recorder.m_Codes[0].m_pObject, mark);
    EXPECT_EQ(mark->GetOwner(), 12u);
    delete mark;
    m_View.GetToolSite()->RemoveObjects(kDsRemoveAll, nullptr);
    ASSERT_EQ(m_Recorder.m_Codes.size(), 2u);
    EXPECT_EQ(m_Recorder.m_Codes[1].m_nCode, CMD_DOC_PAGE_ANNOTATION_DELETE);
    EXPECT_EQ(m_Recorder.m_Codes[1].m_nFlag, 1u);
}

TEST_F(DsWbViewTest, ThePageIsSavedByTheNamesExtension)
{
    KW_TEST_REQUIRE_TOOL("identify");
    KW_TEST_REQUIRE_TOOL("pngcheck");
    Open(200, 150);
    m_pPage->SetRotation(90);
    m_pDoc->m_dZoom = 2.0;
    const std::string folder = KwTestMakeTempDir("kwds-pagesave-");
    // The unturned page at the screen's density, whatever the zoom.
    HDC memory = CreateCompatibleDC(DsReferenceDC());
    SetTwentiethMillimetreMapping(memory);
    POINT far{m_pPage->GetWidth(), m_pPage->GetHeight()};
    LPtoDP(memory, &far, 1);
    DeleteDC(memory);
    const std::string size = std::to_string(std::labs(far.x)) + " " + std::to_string(std::labs(far.y));
    struct Row
    {
        const char* m_Name;
        const char* m_Format; // what identify must read, NULL: no file
    };
    const Row rows[] = {{"page.jpg", "JPEG"}, {"page.png", "PNG"}, {"page.bmp", nullptr}, {"page.JPG", nullptr}};
    for (const Row& r : rows) {
        std::string path = folder + "/" + r.m_Name;
        CDsDocCmd save(CMD_DOC_PAGESAVE);
        save.m_pObject = const_cast<char*>(path.c_str());
        m_pDoc->OnCommand(save);
        EXPECT_TRUE(save.m_bHandled) << r.m_Name;
        if (r.m_Format == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(path)) << r.m_Name;
            continue;
        }
        KwTestCommandResult id = KwTestRunCommand({"identify", "-format", "%m %w %h", path});
        EXPECT_EQ(id.status, 0) << r.m_Name;
        EXPECT_EQ(id.output, std::string(r.m_Format) + " " + size) << r.m_Name;
    }
    KwTestCommandResult png = KwTestRunCommand({"pngcheck", folder + "/page.png"});
    EXPECT_EQ(png.status, 0) << png.output;
    // No page: nothing drawn, one error line.
    CKwTestLogProbe log;
    m_pDoc->SetCurrentPage(5);
    EXPECT_EQ(m_View.HandleDocPageSave((folder + "/none.png").c_str()), 0);
    EXPECT_EQ(log.CountContaining("CDsWbView::HandleDocPageSave. pDsPage = NULL"), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/none.png"));
    KwTestRemoveTree(folder);
}

} // namespace

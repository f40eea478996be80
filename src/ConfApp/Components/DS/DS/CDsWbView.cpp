/*
 * Shows a document's current page and turns input into scrolling, page changes and tool calls. The
 * frame holds the scroll bars and passes their messages to the view; the view stores zoom and
 * scroll position in the document, and PrepareDC reads them back as the drawing mapping, so bars,
 * document and mapping have to agree. A paint is composed in a memory bitmap, by CircumPaint for a
 * turned page or DrawPage for an upright one, and then copied to the window. Tools work through
 * CToolSite, which sends added and removed objects to the document as commands.
 */
#include "CDsWbView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsIDObject.h"
#include "CDsPage.h"
#include "CJpegLib.h"
#include "CPngLib.h"
#include "DsCommands.h"
#include "DsLibrary.h"
#include "DsMetafileRaster.h"
#include "DsPrivilege.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwLog.h"
#include "KwUserCaret.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"

namespace {

// Bar 0 is the horizontal one and any other number the vertical one.
int BarOf(int aBar)
{
    return aBar == 0 ? SB_HORZ : SB_VERT;
}

// The view maps to the screen's density whatever the context it draws in: a window's context, like a memory
// context, answers for the screen here.
int ReadScreenCaps(int aIndex)
{
    HDC screen = GetDC(nullptr);
    int value = GetDeviceCaps(screen, aIndex);
    ReleaseDC(nullptr, screen);
    return value;
}

// The screen's measures as one paint reads them: the screen's context composes the whole screen each time it is
// taken, and a paint asks for the measures a score of times.
struct CDsScreenMeasures
{
    int m_HorzSize, m_VertSize, m_HorzRes, m_VertRes;
};
// Points into the CDsPaintMeasures that filled it, for this thread; while it is null, ScreenCaps
// asks the screen anew for each value.
thread_local const CDsScreenMeasures* t_pPaintMeasures = nullptr;

// Reads the measures on construction and drops them on destruction. OnPaint and CircumPaint both
// make one; the inner one finds the pointer set, reads nothing and leaves it in place, so the
// values last until the outer one ends.
class CDsPaintMeasures
{
public:
    CDsPaintMeasures()
    {
        if (t_pPaintMeasures != nullptr)
            return;
        m_Measures = CDsScreenMeasures{ReadScreenCaps(HORZSIZE), ReadScreenCaps(VERTSIZE), ReadScreenCaps(HORZRES),
                                       ReadScreenCaps(VERTRES)};
        t_pPaintMeasures = &m_Measures;
        m_bOwner = true;
    }
    ~CDsPaintMeasures()
    {
        if (m_bOwner)
            t_pPaintMeasures = nullptr;
    }
    // The shared pointer leads into the owner itself, so a copy that also counted as owner would
    // clear it while the first is still in use.
    CDsPaintMeasures(const CDsPaintMeasures&) = delete;
    CDsPaintMeasures& operator=(const CDsPaintMeasures&) = delete;

private:
    CDsScreenMeasures m_Measures{};
    bool m_bOwner = false;
};

int ScreenCaps(int aIndex)
{
    if (const CDsScreenMeasures* m = t_pPaintMeasures) {
        switch (aIndex) {
        case HORZSIZE:
            return m->m_HorzSize;
        case VERTSIZE:
            return m->m_VertSize;
        case HORZRES:
            return m->m_HorzRes;
        case VERTRES:
            return m->m_VertRes;
        // Any other index is not kept and goes to the screen.
        default:
            break;
        }
    }
    return ReadScreenCaps(aIndex);
}

// The screen's millimetres across and down; a screen that reports 0 counts as 320 by 240.
int SizeMm(HDC, bool aVertical)
{
    int mm = ScreenCaps(aVertical ? VERTSIZE : HORZSIZE);
    // The substitute also keeps SetMapping and GetPagePixelSize from dividing by zero.
    return mm != 0 ? mm : (aVertical ? 240 : 320);
}

// Unlike the millimetres, a resolution of 0 is passed on as it is; FitZoom tests for it before
// dividing.
int Resolution(HDC, bool aVertical)
{
    return ScreenCaps(aVertical ? VERTRES : HORZRES);
}

// Absolute, so a rectangle whose corners were swapped by a mapping still has a positive width.
LONG Width(const RECT& aRect)
{
    return std::labs(aRect.right - aRect.left);
}

LONG Height(const RECT& aRect)
{
    return std::labs(aRect.bottom - aRect.top);
}

} // namespace

// ---- the frame's scroll bars

void CDsMasterFrame::ShowBar(int aBar, BOOL aShow)
{
    // UpdateScrollBars comes here from each paint, so a bar already in the wanted state must not
    // cause another resize of the view.
    if (IsBarShown(aBar) == (aShow ? TRUE : FALSE))
        return;
    ShowScrollBar(m_hWnd, BarOf(aBar), aShow);
    // The view gives the bar its room.
    BOOL handled = TRUE;
    OnSize(WM_SIZE, 0, 0, handled);
}

int CDsMasterFrame::GetBarPos(int aBar)
{
    return GetScrollPos(m_hWnd, BarOf(aBar));
}

void CDsMasterFrame::GetBarRange(int aBar, int* aMin, int* aMax)
{
    GetScrollRange(m_hWnd, BarOf(aBar), aMin, aMax);
}

void CDsMasterFrame::SetBarPos(int aBar, int aPos, BOOL aRedraw)
{
    SetScrollPos(m_hWnd, BarOf(aBar), aPos, aRedraw);
}

void CDsMasterFrame::SetBarRange(int aBar, int aMin, int aMax, BOOL aRedraw)
{
    SetScrollRange(m_hWnd, BarOf(aBar), aMin, aMax, aRedraw);
}

void CDsMasterFrame::SetBarPage(int aBar, UINT aPage, BOOL aRedraw)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // Just the page size is set; the range and position stay as SetBarRange and SetBarPos left
    // them.
    info.fMask = SIF_PAGE;
    info.nPage = aPage;
    SetScrollInfo(m_hWnd, BarOf(aBar), &info, aRedraw);
}

BOOL CDsMasterFrame::IsBarShown(int aBar)
{
    // The window style is the record of what is shown, so the frame needs no flag of its own.
    return (GetStyle() & (aBar == 0 ? WS_HSCROLL : WS_VSCROLL)) != 0 ? TRUE : FALSE;
}

LRESULT CDsMasterFrame::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // The client rectangle starts at 0, 0 and leaves out the bars, so its right and bottom serve
    // as the view's width and height.
    if (m_hView != nullptr) {
        RECT client;
        GetClientRect(&client);
        ::MoveWindow(m_hView, 0, 0, client.right, client.bottom, TRUE);
    }
    return 0;
}

// The bars are the frame's; what they mean is the view's.
LRESULT CDsMasterFrame::OnScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    return m_hView != nullptr ? ::SendMessageW(m_hView, aMessage, aWParam, aLParam) : 0;
}

// ---- the tool site

class CDsWbView::CToolSite : public IDsToolSite
{
public:
    explicit CToolSite(CDsWbView* aView) : m_pView(aView) {}
    void CaptureMouse() override { ::SetCapture(m_pView->m_hWnd); }
    void ReleaseMouse() override { ::ReleaseCapture(); }
    HWND GetHwnd() override { return m_pView->m_hWnd; }
    void GetViewScreenRect(RECT* aRect) override;
    void GetPageSize(SIZE* aSize) override;
    int GetRotation() override;
    void RotatePoint(POINT* aPoint) override;
    // Tools draw with the view's own mapping, so their coordinates agree with those of the page.
    void PrepareDC(HDC aDc) override { m_pView->PrepareDC(aDc); }
    void UnprepareDC(HDC aDc) override { m_pView->UnprepareDC(aDc); }
    void AddObject(CDsIDObject* aObject) override;
    void RemoveObjects(int aCode, CDsIDObject* aObject) override;
    void Invalidate(const RECT* aRect, BOOL aErase) override;

private:
    CDsWbView* m_pView;
};

void CDsWbView::CToolSite::GetViewScreenRect(RECT* aRect)
{
    CDsMasterFrame* frame = m_pView->m_pFrame;
    // Without a frame aRect keeps what the caller put in it.
    if (frame == nullptr || aRect == nullptr)
        return;
    ::GetWindowRect(m_pView->m_hWnd, aRect);
    if (frame->IsBarShown(1))
        aRect->right -= GetSystemMetrics(SM_CXVSCROLL);
    if (frame->IsBarShown(0))
        aRect->bottom -= GetSystemMetrics(SM_CYHSCROLL);
}

void CDsWbView::CToolSite::GetPageSize(SIZE* aSize)
{
    // Without a page the size is 0 by 0.
    CDsPage* page = m_pView->CurrentPage();
    aSize->cx = page != nullptr ? page->GetPageWidth() : 0;
    aSize->cy = page != nullptr ? page->GetPageHeight() : 0;
}

int CDsWbView::CToolSite::GetRotation()
{
    CDsPage* page = m_pView->CurrentPage();
    return page != nullptr ? page->GetRotation() : 0;
}

// Takes a point on the page as shown back to the unturned page, the reverse of the turn
// CircumPaint draws. With a shown width of 600 and a rotation of 90, the point 100, 50 becomes 50,
// 600 - 100 = 50, 500. An unturned page leaves the point alone.
void CDsWbView::CToolSite::RotatePoint(POINT* aPoint)
{
    CDsPage* page = m_pView->CurrentPage();
    if (page == nullptr || aPoint == nullptr)
        return;
    const LONG w = page->GetPageWidth();
    const LONG h = page->GetPageHeight();
    const POINT p = *aPoint;
    switch (page->GetRotation()) {
    case 90:
        *aPoint = POINT{p.y, w - p.x};
        break;
    // Halving drops the odd unit: with a width of 601, x = 100 becomes 2 * 300 - 100 = 500.
    case 180:
        *aPoint = POINT{2 * (w / 2) - p.x, 2 * (h / 2) - p.y};
        break;
    case 270:
        *aPoint = POINT{h - p.y, p.x};
        break;
    default:
        break;
    }
}

// Takes over aObject. It is deleted here when there is no document; otherwise it leaves with the
// command and is not touched again.
void CDsWbView::CToolSite::AddObject(CDsIDObject* aObject)
{
    if (aObject == nullptr)
        return;
    CDsDocument* doc = m_pView->m_pMasterDoc;
    if (doc == nullptr) {
        delete aObject;
        return;
    }
    CDsApplication* app = m_pView->m_pApplication;
    const uint32_t node = app != nullptr ? app->m_nNodeID : 0;
    aObject->SetOwner(node);
    if (aObject->GetObjType() == kDsPointerWithLabel) {
        // Gives an index from 0 to 4, the same for each pointer of one node: node 12 gets 2, as
        // does node 7.
        aObject->SetColorIndex(node % 5);
        aObject->SetLabel(app != nullptr ? app->m_wstrUserName : std::u16string());
    }
    CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_nPageNo = static_cast<uint32_t>(doc->GetCurrentPageNo());
    cmd.m_pObject = aObject;
    doc->OnCommand(cmd);
}

// Removes one object or all of them, on the document's current page; any other code does nothing.
void CDsWbView::CToolSite::RemoveObjects(int aCode, CDsIDObject* aObject)
{
    CDsDocument* doc = m_pView->m_pMasterDoc;
    if (doc == nullptr)
        return;
    CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION_DELETE);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_nPageNo = static_cast<uint32_t>(doc->GetCurrentPageNo());
    if (aCode == kDsRemoveObject) {
        cmd.m_pObject = aObject;
        doc->OnCommand(cmd);
    } else if (aCode == kDsRemoveAll && doc->GetCurrentPage() != nullptr) {
        // Flag 1 with no object in the command asks for all of them.
        cmd.m_nFlag = 1;
        doc->OnCommand(cmd);
    }
}

// Paints at once instead of waiting for the message queue, as Repaint does, so a tool sees its
// change on the screen when the call returns.
void CDsWbView::CToolSite::Invalidate(const RECT* aRect, BOOL aErase)
{
    ::InvalidateRect(m_pView->m_hWnd, aRect, aErase);
    ::UpdateWindow(m_pView->m_hWnd);
}

// ---- the view

CDsWbView::CDsWbView(CDsApplication* aApplication) : m_pApplication(aApplication), m_pToolSite(new CToolSite(this)) {}

CDsWbView::~CDsWbView()
{
    // The window goes first, since messages sent while it is destroyed may still reach OnInput,
    // which hands m_pToolSite to the tool.
    if (m_hWnd != nullptr)
        DestroyWindow();
    ReleaseTurnBuffers();
    delete m_pToolSite;
}

IDsToolSite* CDsWbView::GetToolSite()
{
    return m_pToolSite;
}

CDsPage* CDsWbView::CurrentPage() const
{
    return m_pMasterDoc != nullptr ? m_pMasterDoc->GetCurrentPage() : nullptr;
}

// Changes the pointer alone. Callers follow it with ApplyFitMode and Repaint where the picture has
// to change, and null is allowed.
void CDsWbView::SetMasterDoc(CDsDocument* aDocument)
{
    m_pMasterDoc = aDocument;
}

// No erase is asked for, because OnPaint copies a finished picture over the whole client area. The
// painting itself happens later.
void CDsWbView::Repaint()
{
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Mode 2 fits the width and mode 1 the window; with any other the document keeps its zoom.
void CDsWbView::ApplyFitMode()
{
    if (m_pMasterDoc == nullptr)
        return;
    if (m_pMasterDoc->m_nFitMode == 2)
        FitToWidth(1);
    else if (m_pMasterDoc->m_nFitMode == 1)
        FitToWindow(1);
}

// Makes one logical unit a twentieth of a millimetre at zoom 1, with aX, aY at the upper left
// corner. On a screen of 1920 pixels over 480 mm, px is 4 * 100 = 400, so 2000 units, or 100 mm,
// take 400 pixels; at zoom 1.5 they take 600.
void CDsWbView::SetMapping(HDC aDc, double aZoom, LONG aX, LONG aY)
{
    // The extents below have an effect in this mode, so it is set before them.
    SetMapMode(aDc, MM_ANISOTROPIC);
    SetWindowExtEx(aDc, 2000, 2000, nullptr);
    const double px = double(Resolution(aDc, false)) / SizeMm(aDc, false) * 100;
    const double py = double(Resolution(aDc, true)) / SizeMm(aDc, true) * 100;
    SetViewportExtEx(aDc, static_cast<int>(aZoom * px), static_cast<int>(aZoom * py), nullptr);
    // The scroll position goes in as the window origin, in logical units, so it means the same
    // place on the page at any zoom.
    SetWindowOrgEx(aDc, aX, aY, nullptr);
    SetViewportOrgEx(aDc, 0, 0, nullptr);
}

void CDsWbView::PrepareDC(HDC aDc)
{
    if (m_pMasterDoc != nullptr)
        SetMapping(aDc, m_pMasterDoc->m_dZoom, static_cast<LONG>(m_pMasterDoc->m_nScrollX),
                   static_cast<LONG>(m_pMasterDoc->m_nScrollY));
}

// Puts the context back to pixels. The extents need no reset, as MM_TEXT does not use them.
void CDsWbView::UnprepareDC(HDC aDc)
{
    if (m_pMasterDoc == nullptr)
        return;
    SetMapMode(aDc, MM_TEXT);
    SetWindowOrgEx(aDc, 0, 0, nullptr);
    SetViewportOrgEx(aDc, 0, 0, nullptr);
}

// Zoomed but not scrolled: the turn buffers hold the page from its corner, and the scroll position
// comes in when they are copied.
void CDsWbView::SetZoomMapping(HDC aDc)
{
    if (m_pMasterDoc != nullptr)
        SetMapping(aDc, m_pMasterDoc->m_dZoom, 0, 0);
}

void CDsWbView::SetActualSizeMapping(HDC aDc)
{
    if (m_pMasterDoc != nullptr)
        SetMapping(aDc, 1.0, 0, 0);
}

// The document stores the position unsigned, so a negative one is raised to 0 before the cast; -5
// would otherwise become a huge number.
void CDsWbView::SetScrollX(LONG aX)
{
    if (m_pMasterDoc != nullptr)
        m_pMasterDoc->m_nScrollX = static_cast<uint32_t>(std::max<LONG>(aX, 0));
}

void CDsWbView::SetScrollY(LONG aY)
{
    if (m_pMasterDoc != nullptr)
        m_pMasterDoc->m_nScrollY = static_cast<uint32_t>(std::max<LONG>(aY, 0));
}

// Measures the client area in logical units. aMargin goes in as pixels and comes out as logical
// units: with 800 pixels covering 4000 units, 3 becomes 4000 * 3 / 800 = 15.
void CDsWbView::GetScrollMetrics(LONG* aLine, LONG* aClientWidth, LONG* aClientHeight, LONG* aMargin)
{
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    const LONG pixels = client.right - client.left;
    // With no width the outputs stay untouched, so callers set them to usable values beforehand.
    if (pixels < 1)
        return;
    HDC dc = ::GetDC(m_hWnd);
    PrepareDC(dc);
    DPtoLP(dc, reinterpret_cast<POINT*>(&client), 2);
    UnprepareDC(dc);
    ::ReleaseDC(m_hWnd, dc);
    // Kept so that Scroll has the last known measures when the client area has no width.
    m_nClientWidth = Width(client);
    m_nClientHeight = Height(client);
    // One line is a tenth of the client height, for sideways scrolling too.
    m_nLine = m_nClientHeight / 10;
    *aClientWidth = m_nClientWidth;
    *aClientHeight = m_nClientHeight;
    *aLine = m_nLine;
    *aMargin = m_nClientWidth * *aMargin / pixels;
}

// Sets both bars from the document and brings the scroll position back into range. aDc must come
// from PrepareDC, since the client area is converted to page units with its mapping.
void CDsWbView::UpdateScrollBars(HDC aDc)
{
    if (m_pFrame == nullptr || m_pMasterDoc == nullptr)
        return;
    CDsDocument* doc = m_pMasterDoc;
    if (m_pFrame->GetBarPos(1) != static_cast<int>(doc->m_nScrollY))
        m_pFrame->SetBarPos(1, static_cast<int>(doc->m_nScrollY), TRUE);
    if (m_pFrame->GetBarPos(0) != static_cast<int>(doc->m_nScrollX))
        m_pFrame->SetBarPos(0, static_cast<int>(doc->m_nScrollX), TRUE);
    CDsPage* page = doc->GetCurrentPage();
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    const LONG pixels = client.right - client.left;
    if (page == nullptr || pixels < 1)
        return;
    DPtoLP(aDc, reinterpret_cast<POINT*>(&client), 2);
    const LONG cw = Width(client);
    const LONG ch = Height(client);
    const LONG margin = cw * 3 / pixels;
    const auto pw = static_cast<uint32_t>(page->GetPageWidth());
    const auto ph = static_cast<uint32_t>(page->GetPageHeight());
    // The page fits both ways, so both bars go and the position returns to the corner; a leftover
    // position would push the page partly out of view.
    if (pw <= static_cast<uint32_t>(cw) && ph <= static_cast<uint32_t>(ch)) {
        for (int bar : {0, 1}) {
            m_pFrame->ShowBar(bar, FALSE);
            m_pFrame->SetBarPos(bar, 0, TRUE);
        }
        SetScrollX(0);
        SetScrollY(0);
        return;
    }
    auto keep = [&](int aBar, uint32_t aShown, LONG aClient, uint32_t aStored) -> LONG {
        if (aShown > static_cast<uint32_t>(aClient)) {
            m_pFrame->ShowBar(aBar, TRUE);
            m_pFrame->SetBarRange(aBar, 0, static_cast<int>(aShown), FALSE);
            m_pFrame->SetBarPage(aBar, static_cast<UINT>(aClient), FALSE);
            // The last position leaves the page's end in view with a small margin. A page of 5000,
            // a client of 4000 and a margin of 15 allow 1015, so a stored 1200 becomes 1015. The
            // 64-bit subtraction keeps the unsigned size from wrapping.
            LONG pos = std::min<int64_t>(aStored, int64_t{aShown} - aClient + margin);
            m_pFrame->SetBarPos(aBar, static_cast<int>(pos), TRUE);
            return pos;
        }
        m_pFrame->ShowBar(aBar, FALSE);
        m_pFrame->SetBarPos(aBar, 0, TRUE);
        return 0;
    };
    // The corrected positions go back to the document, from which PrepareDC takes the origin.
    SetScrollX(keep(0, pw, cw, doc->m_nScrollX));
    SetScrollY(keep(1, ph, ch, doc->m_nScrollY));
}

// For changes outside a paint: it makes the prepared context that UpdateScrollBars needs.
void CDsWbView::RefreshScrollBars()
{
    if (m_hWnd == nullptr)
        return;
    HDC dc = ::GetDC(m_hWnd);
    PrepareDC(dc);
    UpdateScrollBars(dc);
    UnprepareDC(dc);
    ::ReleaseDC(m_hWnd, dc);
}

// The zoom at which the shown page fills the client area across (or down).
double CDsWbView::FitZoom(bool aVertical, LONG aShown)
{
    RECT client{0, 0, 0, 0};
    if (m_hWnd != nullptr)
        GetClientRect(&client);
    const int mm = SizeMm(nullptr, aVertical);
    const int res = Resolution(nullptr, aVertical);
    const LONG pixels = aVertical ? client.bottom - client.top : client.right - client.left;
    // The result -1 means that no zoom can be worked out; callers test for a negative value and
    // keep the old zoom.
    if (res == 0 || aShown == 0)
        return -1;
    // On a screen of 480 mm and 1920 pixels, one pixel is 480 * 20 / 1920 = 5 units. A client of
    // 960 pixels holds 4800 units, so a page of 6000 gets the zoom 0.8.
    return double(mm) * 20 / res * pixels * 100 / (double(aShown) * 100);
}

void CDsWbView::FitToWidth(int aFlag)
{
    if (m_pMasterDoc == nullptr)
        return;
    CDsPage* page = CurrentPage();
    LONG w = 1;
    if (page != nullptr)
        w = page->GetPageWidth();
    else
        KW_WARNING_TRACE("CDsWbView::FitToWidth . Not find Page. PageID = "
                         << m_pMasterDoc->GetCurrentPageNo() << ", Doc = " << static_cast<const void*>(m_pMasterDoc)
                         << ", DocID = " << m_pMasterDoc->GetDocID());
    const double zoom = FitZoom(false, w);
    // With aFlag 0 the zoom is worked out but not stored.
    if (aFlag != 0 && zoom >= 0)
        m_pMasterDoc->m_dZoom = zoom;
}

void CDsWbView::FitToWindow(int aFlag)
{
    if (m_pMasterDoc == nullptr || aFlag == 0)
        return;
    CDsPage* page = CurrentPage();
    LONG w = 1;
    LONG h = 1;
    if (page != nullptr) {
        w = page->GetPageWidth();
        h = page->GetPageHeight();
    } else {
        KW_WARNING_TRACE("CDsWbView::FitToWidth . Not find Page. PageID = "
                         << m_pMasterDoc->GetCurrentPageNo() << ", Doc = " << static_cast<const void*>(m_pMasterDoc)
                         << ", DocID = " << m_pMasterDoc->GetDocID());
    }
    const double zw = FitZoom(false, w);
    const double zh = FitZoom(true, h);
    if (IsPresentationFile(m_pMasterDoc->GetFileName())) {
        // The smaller zoom shows the whole page: of 0.8 across and 0.6 down, 0.6 is taken. Files
        // that are not presentations fit the width alone and may scroll down.
        if (zw >= 0 && zh >= 0)
            m_pMasterDoc->m_dZoom = std::min(zw, zh);
    } else if (zw >= 0) {
        m_pMasterDoc->m_dZoom = zw;
    }
}

// Goes by the text from the last dot, in any case: "a.b.PPTX" counts, a name without a dot does
// not.
int CDsWbView::IsPresentationFile(const std::string& aPath)
{
    size_t dot = aPath.find_last_of('.');
    if (dot == std::string::npos)
        return 0;
    const char* ext = aPath.c_str() + dot;
    return strcasecmp(ext, ".ppt") == 0 || strcasecmp(ext, ".pps") == 0 || strcasecmp(ext, ".pptx") == 0 ? 1 : 0;
}

void CDsWbView::SetRotationAndFit(int aAngle)
{
    if (m_pMasterDoc == nullptr)
        return;
    SetScrollX(0);
    SetScrollY(0);
    if (CDsPage* page = CurrentPage())
        page->SetRotation(aAngle);
    // The fit reads the page's size, so it has to follow the rotation.
    ApplyFitMode();
    Repaint();
    if (m_hWnd != nullptr)
        ::UpdateWindow(m_hWnd);
}

// Gives the unturned page's size in pixels at zoom 1. On a screen of 480 mm and 1920 pixels, a
// width of 4200 units is 1920 * 4200 / (480 * 20) = 840. The product is 64-bit because it can
// outgrow a LONG. Returns 0, with both sizes 0, when there is no page.
int CDsWbView::GetPagePixelSize(HDC aDc, LONG* aWidth, LONG* aHeight)
{
    *aWidth = 0;
    *aHeight = 0;
    CDsPage* page = CurrentPage();
    if (page == nullptr)
        return 0;
    *aWidth =
        static_cast<LONG>(int64_t{Resolution(aDc, false)} * page->GetWidth() / (int64_t{SizeMm(aDc, false)} * 20));
    *aHeight =
        static_cast<LONG>(int64_t{Resolution(aDc, true)} * page->GetHeight() / (int64_t{SizeMm(aDc, true)} * 20));
    return 1;
}

void CDsWbView::InvalidateIfDrawn()
{
    // A page that has no page object yet is left alone.
    CDsPage* page = CurrentPage();
    if (page != nullptr && page->GetPageObject() != nullptr)
        Repaint();
}

// ---- commands

void CDsWbView::OnCmdMessage(CDsDocCmd& aCmd)
{
    CDsDocMgr* mgr = m_pApplication != nullptr ? &m_pApplication->m_DocMgr : nullptr;
    switch (aCmd.m_nCode) {
    case CMD_DOC_CLOSE:
        // The command carries two document numbers: m_nDocID is the one closing, which must still
        // be in the manager's list, and m_nPageNo is the one to show next. If the second is not
        // found the view is left without a document.
        if (mgr != nullptr && mgr->FindDocument(aCmd.m_nDocID) != nullptr) {
            SetMasterDoc(mgr->FindDocument(aCmd.m_nPageNo));
            Repaint();
        }
        break;
    case CMD_DOC_ACTIVE_PAGE: {
        size_t open = 0;
        if (mgr != nullptr)
            for (const auto& doc : mgr->Documents())
                open += doc->m_nState == kDsDocOpen ? 1 : 0;
        KW_INFO_TRACE("CMD_DOC_ACTIVE_PAGE, " << aCmd.m_nFlag << ", " << open);
        // With flag 1 the command counts only while at most one document is open; otherwise it
        // would disturb the document being shown.
        if (aCmd.m_nFlag == 1 && open > 1)
            break;
        auto* page = static_cast<CDsPage*>(aCmd.m_pObject);
        if (page != nullptr) {
            // A view without a document takes the page's own; one that has a document ignores
            // pages of others, compared by document number.
            if (m_pMasterDoc == nullptr)
                SetMasterDoc(page->GetDocument());
            else if (page->GetDocument() == nullptr || page->GetDocument()->GetDocID() != m_pMasterDoc->GetDocID())
                break;
            if (m_pMasterDoc != nullptr) {
                ApplyFitMode();
                // The zoom list is refreshed after the fit, which may have changed the zoom.
                if (m_pApplication != nullptr && m_pApplication->m_RefreshZoomList)
                    m_pApplication->m_RefreshZoomList();
            } else {
                KW_WARNING_TRACE(
                    "CDsWbView::OnCmdMessage. CMD_DOC_ACTIVE_PAGE, MasterDoc is NULL. pageID =" << page->GetPageNo());
            }
        }
        // A page that is not the current one needs no repaint; the number 0 stands for no current
        // page.
        if (m_pMasterDoc != nullptr && m_pMasterDoc->GetCurrentPageNo() != 0 && page != nullptr &&
            m_pMasterDoc->GetCurrentPageNo() == page->GetPageNo()) {
            KW_INFO_TRACE("CMD_DOC_ACTIVE_PAGE, call InvalidateRect");
            Repaint();
        }
        break;
    }
    case CMD_DOC_PAGESAVE:
        // The object is a path as a C string here, not a page. The command is marked as handled
        // even when the path is empty and nothing is saved.
        if (aCmd.m_pObject != nullptr && *static_cast<const char*>(aCmd.m_pObject) != 0)
            HandleDocPageSave(static_cast<const char*>(aCmd.m_pObject));
        aCmd.m_bHandled = 1;
        break;
    case CMD_PDU_DOC_CLOSE:
        KW_INFO_TRACE("WbView Handle doc close pdu, start");
        if (mgr != nullptr && mgr->FindDocument(aCmd.m_nDocID) != nullptr) {
            if (CDsDocument* next = mgr->FindDocument(aCmd.m_nPageNo)) {
                if (next->m_nFitMode == 2)
                    FitToWidth(1);
                else if (next->m_nFitMode == 1)
                    FitToWindow(1);
            }
            Repaint();
        }
        KW_INFO_TRACE("WbView Handle doc close pdu, end");
        break;
    case CMD_PDU_DOC_SWITCH:
        if (auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject)) {
            SetMasterDoc(doc);
            ApplyFitMode();
            Repaint();
        }
        break;
    default:
        break;
    }
}

void CDsWbView::OnDocNotify(CDsDocCmd& aCmd)
{
    switch (aCmd.m_nCode) {
    case CMD_DOC_CHANGE:
        // A null object detaches the view; ApplyFitMode and the next paint both cope with no
        // document.
        SetMasterDoc(static_cast<CDsDocument*>(aCmd.m_pObject));
        ApplyFitMode();
        Repaint();
        break;
    case CMD_DOC_PAGE_CHANGE:
    case CMD_PDU_DOC_PAGE_SWITCHTO:
        RefreshScrollBars();
        InvalidateIfDrawn();
        break;
    case CMD_DOC_ZOOM:
        // Flags 101 and 102 ask the view to work out the zoom; with any other the document's zoom
        // is used as it stands.
        if (aCmd.m_nFlag == 101)
            FitToWidth(1);
        else if (aCmd.m_nFlag == 102)
            FitToWindow(1);
        RefreshScrollBars();
        Repaint();
        break;
    case CMD_DOC_PAGE_ANNOTATION:
    case CMD_DOC_PAGE_ANNOTATION_DELETE:
    case CMD_DOC_PAGE_CLEAR_ANNOTATION:
    case CMD_DOC_PAGE_CLEAR_MYANNOTATION:
    case CMD_PDU_DOC_ANNOTATION:
    case CMD_PDU_DOC_PAGE_CLEAR_ANNOTATION:
    case CMD_PDU_DOC_PAGE_CLEAR_MYANNOTATION:
        // Objects on the page change neither its size nor the scroll range, so the bars need no
        // update.
        Repaint();
        break;
    case CMD_PDU_VIEW_SYNCV25: {
        auto* page = static_cast<CDsPage*>(aCmd.m_pObject);
        CDsDocument* doc = page != nullptr ? page->GetDocument() : nullptr;
        // Presentations do not follow this command.
        if (doc != nullptr && doc->GetType() != kDsDocPresentation) {
            SetMasterDoc(doc);
            ApplyFitMode();
            Repaint();
        }
        break;
    }
    default:
        break;
    }
}

// ---- scrolling

LRESULT CDsWbView::Scroll(bool aVertical, int aCode, int aPosition)
{
    if (m_pFrame == nullptr) {
        KW_ERROR_TRACE(
            (aVertical ? "CDsWbView::OnVScroll. m_pFrame  = NULL" : "CDsWbView::OnHScroll. m_pFrame  = NULL"));
        return 1;
    }
    if (m_pMasterDoc == nullptr)
        return 0;
    if (CDsPage* page = CurrentPage()) {
        // A page that fits does not scroll.
        const double fit = FitZoom(aVertical, aVertical ? page->GetPageHeight() : page->GetPageWidth());
        // Returning here also keeps the bar still: with a fitting zoom of 0.8, a zoom of 0.75
        // leaves nothing to scroll. A fit of -1 is unknown and does not stop the scroll.
        if (fit >= 0 && m_pMasterDoc->m_dZoom <= fit)
            return 1;
    }
    const int bar = aVertical ? 1 : 0;
    int low = 0;
    int high = 0;
    m_pFrame->GetBarRange(bar, &low, &high);
    const int old = m_pFrame->GetBarPos(bar);
    // The last known measures stand in if GetScrollMetrics finds no client width.
    LONG line = m_nLine;
    LONG cw = m_nClientWidth;
    LONG ch = m_nClientHeight;
    LONG margin = 3;
    GetScrollMetrics(&line, &cw, &ch, &margin);
    const LONG client = aVertical ? ch : cw;
    int64_t pos = old;
    switch (aCode) {
    // The sideways codes have the same values as the upward and downward ones, so these cases
    // serve both bars.
    case SB_LINELEFT:
        pos = int64_t{old} - line;
        break;
    case SB_LINERIGHT:
        pos = int64_t{old} + line;
        break;
    case SB_PAGELEFT:
        pos = int64_t{old} - client;
        break;
    case SB_PAGERIGHT:
        pos = int64_t{old} + client;
        break;
    case SB_THUMBPOSITION:
        // The message carries 16 bits of position, read as unsigned, so 40000 stays 40000.
        pos = static_cast<uint16_t>(aPosition);
        break;
    case SB_LEFT:
        pos = 0;
        break;
    case SB_RIGHT:
        pos = high;
        break;
    // Other codes, such as those sent while the thumb is being dragged, move nothing.
    default:
        return 0;
    }
    // The upper bound comes first. When the client is larger than the range that bound is
    // negative, and the next line raises it to 0. With a range of 5000, a margin of 15 and a
    // client of 4000 the end is 1015, the same as in UpdateScrollBars.
    pos = std::min<int64_t>(pos, int64_t{high} + margin - client);
    pos = std::max<int64_t>(pos, 0);
    if (pos != old) {
        m_pFrame->SetBarPos(bar, static_cast<int>(pos), TRUE);
        if (aVertical)
            SetScrollY(static_cast<LONG>(pos));
        else
            SetScrollX(static_cast<LONG>(pos));
        Repaint();
    }
    // Told also when the position did not change.
    if (m_pApplication != nullptr)
        m_pApplication->OnViewMoved();
    return 0;
}

LRESULT CDsWbView::OnHScroll(int aCode, int aPosition)
{
    return Scroll(false, aCode, aPosition);
}

LRESULT CDsWbView::OnVScroll(int aCode, int aPosition)
{
    return Scroll(true, aCode, aPosition);
}

void CDsWbView::OnMouseWheel(short aDelta)
{
    // Without a vertical bar there is nothing for the wheel to move.
    if (m_pFrame == nullptr || !m_pFrame->IsBarShown(1))
        return;
    CDsPage* page = CurrentPage();
    if (page == nullptr)
        return;
    LONG line = 0;
    LONG cw = 0;
    LONG ch = 0;
    LONG margin = 3;
    GetScrollMetrics(&line, &cw, &ch, &margin);
    if (ch > page->GetPageHeight())
        return;
    // One message moves one line, however large the delta.
    OnVScroll(aDelta / 120 > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

void CDsWbView::OnSize()
{
    // A presentation keeps its zoom when the view is resized.
    if (m_pMasterDoc != nullptr && m_pMasterDoc->GetType() == kDsDocPresentation)
        return;
    ApplyFitMode();
}

// ---- painting

void CDsWbView::OnPaint()
{
    // Lives to the end of the paint, so all mappings below, those in CircumPaint included, use one
    // reading of the screen.
    const CDsPaintMeasures measures;
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    HDC reference = DsReferenceDC();
    RECT client;
    GetClientRect(&client);
    HDC memory = CreateCompatibleDC(reference);
    // At least one pixel each way, so an empty client area still has a bitmap to draw in.
    HBITMAP bitmap =
        CreateCompatibleBitmap(reference, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(memory, bitmap);
    IntersectClipRect(memory, client.left, client.top, client.right, client.bottom);
    // TRUE means that the turned page is complete in the memory context. FALSE stands for an
    // upright page as well as a turn that could not be made; both are then drawn upright below.
    if (CircumPaint(reference, memory, client)) {
        KW_ERROR_TRACE("CDsWbView::OnPaint, CircumPaint return TRUE");
    } else {
        // The order matters: the bars measure with this mapping, and DPtoLP uses it to tell
        // DrawPage which part of the page is visible.
        PrepareDC(memory);
        UpdateScrollBars(memory);
        RECT logical = client;
        DPtoLP(memory, reinterpret_cast<POINT*>(&logical), 2);
        if (m_pMasterDoc != nullptr)
            m_pMasterDoc->DrawPage(memory, logical);
        else
            KW_ERROR_TRACE("CDsWbView::OnPaint, m_pMasterDoc = NULL");
        IDsWbTool* tool = m_pApplication != nullptr ? m_pApplication->m_pCurrentTool : nullptr;
        // The text tool's unfinished text goes over the page, while the page mapping is still set.
        if (tool != nullptr && tool->GetKind() == kDsToolText)
            tool->PaintText(memory);
        // Back to pixels, since the copy to the window below counts in pixels.
        UnprepareDC(memory);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the context before it is deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ::EndPaint(m_hWnd, &paint);
}

// Keeps a bitmap between paints for as long as its size stays the same. A kept one still holds the
// last picture, which aKept reports so that the caller can clear it. After a failed creation the
// handle is null, so the next call tries again.
HBITMAP CDsWbView::TurnBuffer(CTurnBuffer& aBuffer, HDC aReference, LONG aWidth, LONG aHeight, bool* aKept)
{
    *aKept = aBuffer.m_hBitmap != nullptr && aBuffer.m_nWidth == aWidth && aBuffer.m_nHeight == aHeight;
    if (*aKept)
        return aBuffer.m_hBitmap;
    if (aBuffer.m_hBitmap != nullptr)
        DeleteObject(aBuffer.m_hBitmap);
    aBuffer = CTurnBuffer{CreateCompatibleBitmap(aReference, aWidth, aHeight), aWidth, aHeight};
    return aBuffer.m_hBitmap;
}

// Resets the records along with the bitmaps; otherwise TurnBuffer could hand out a deleted handle
// for the same size.
void CDsWbView::ReleaseTurnBuffers()
{
    for (CTurnBuffer* buffer : {&m_TurnFlat, &m_TurnTurned}) {
        if (buffer->m_hBitmap != nullptr)
            DeleteObject(buffer->m_hBitmap);
        *buffer = CTurnBuffer{};
    }
}

// Draws a turned page: first upright into the flat buffer, then turned into the second, then the
// visible part into aTarget with the desk around it. The first pass works at the zoomed size; the
// second, at actual size, is used when the zoomed buffer would be too large or could not be made.
BOOL CDsWbView::CircumPaint(HDC aReference, HDC aTarget, const RECT& aClient)
{
    const CDsPaintMeasures measures;
    CDsPage* page = CurrentPage();
    if (page == nullptr || page->GetRotation() == 0) {
        // The buffers are large, so they are held just while the page is turned.
        ReleaseTurnBuffers();
        return FALSE;
    }
    const int angle = page->GetRotation();
    LONG w1 = 0;
    LONG h1 = 0;
    if (!GetPagePixelSize(aTarget, &w1, &h1) || w1 <= 0 || h1 <= 0)
        return FALSE;
    // CurrentPage found a page, which it can do only with a document, so m_pMasterDoc is not null
    // here.
    const double zoom = m_pMasterDoc->m_dZoom;
    const auto zw = static_cast<int64_t>(w1 * zoom);
    const auto zh = static_cast<int64_t>(h1 * zoom);
    // A page 840 pixels wide at zoom 2 needs 1680. The 64-bit values hold the size until it is
    // known to be within the limit, and only then is it cut to a LONG.
    const bool zoomed = zw > 0 && zh > 0 && zw <= kDsMaxTurnBuffer && zh <= kDsMaxTurnBuffer;
    for (int pass = zoomed ? 0 : 1; pass < 2; ++pass) {
        const LONG bw = pass == 0 ? static_cast<LONG>(zw) : w1;
        const LONG bh = pass == 0 ? static_cast<LONG>(zh) : h1;
        // Matters for the actual-size pass, which may go up to eight times the limit; the zoomed
        // pass has already been held to the limit itself.
        if (bw > kDsMaxTurnBuffer * 8 || bh > kDsMaxTurnBuffer * 8)
            return FALSE;
        const bool across = angle == 90 || angle == 270;
        bool flatKept = false;
        bool turnedKept = false;
        HBITMAP flat = TurnBuffer(m_TurnFlat, aReference, bw, bh, &flatKept);
        // A quarter turn swaps the sides: a flat buffer of 840 by 1188 needs a turned one of 1188
        // by 840.
        HBITMAP turned = TurnBuffer(m_TurnTurned, aReference, across ? bh : bw, across ? bw : bh, &turnedKept);
        // Gives back both buffers and goes on to the actual-size pass; if this was that pass, the
        // loop ends and the method returns FALSE.
        if (flat == nullptr || turned == nullptr) {
            ReleaseTurnBuffers();
            continue;
        }
        HDC first = CreateCompatibleDC(aReference);
        HDC second = CreateCompatibleDC(aReference);
        HGDIOBJ oldFirst = SelectObject(first, flat);
        HGDIOBJ oldSecond = SelectObject(second, turned);
        // A kept page buffer starts as a new one would, all zero; the turn writes every pixel of the other.
        if (flatKept)
            PatBlt(first, 0, 0, bw, bh, BLACKNESS);
        const auto map = [&](HDC aDc) {
            if (pass == 0)
                SetZoomMapping(aDc);
            else
                SetActualSizeMapping(aDc);
        };
        map(first);
        // The whole buffer, put into page units by the same mapping, makes DrawPage draw the full
        // page and not just the visible part.
        RECT buffer{0, 0, bw, bh};
        DPtoLP(first, reinterpret_cast<POINT*>(&buffer), 2);
        m_pMasterDoc->DrawPage(first, buffer);
        map(second);
        // The turn is an exact remap of pixels: both buffers speak pixels for it.
        UnprepareDC(first);
        UnprepareDC(second);
        // PlgBlt takes the places where the source's upper left, upper right and lower left
        // corners land. For 90 and a flat buffer of 840 by 1188 these are 1188, 0, then 1188, 840,
        // then 0, 0: a quarter turn clockwise.
        POINT corners[3];
        switch (angle) {
        case 90:
            corners[0] = POINT{bh, 0};
            corners[1] = POINT{bh, bw};
            corners[2] = POINT{0, 0};
            break;
        case 180:
            corners[0] = POINT{bw, bh};
            corners[1] = POINT{0, bh};
            corners[2] = POINT{bw, 0};
            break;
        // For 270 the upper left corner lands at the lower left, a quarter turn the other way.
        default:
            corners[0] = POINT{0, bw};
            corners[1] = POINT{0, 0};
            corners[2] = POINT{bh, bw};
            break;
        }
        BOOL done = PlgBlt(second, corners, first, 0, 0, bw, bh, nullptr, 0, 0);
        if (done) {
            // With the scrolled mapping the client's corner becomes a point on the page; the
            // unscrolled mapping of the second context then turns that point into a pixel of the
            // turned buffer.
            PrepareDC(aTarget);
            UpdateScrollBars(aTarget);
            RECT logical = aClient;
            DPtoLP(aTarget, reinterpret_cast<POINT*>(&logical), 2);
            POINT from{logical.left, logical.top};
            if (pass == 1) {
                from.x = static_cast<LONG>(from.x * zoom);
                from.y = static_cast<LONG>(from.y * zoom);
            }
            map(second);
            LPtoDP(second, &from, 1);
            // Both contexts go back to pixels, since the fills and the copy below count in pixels.
            UnprepareDC(second);
            UnprepareDC(aTarget);
            // Outside the turned page the desk shows: the copy below covers the pixels whose source lies in the
            // turned buffer, the desk the rest of the client.
            const LONG copyW = std::min<LONG>(aClient.right, (across ? bh : bw) - from.x);
            const LONG copyH = std::min<LONG>(aClient.bottom, (across ? bw : bh) - from.y);
            if (m_pApplication != nullptr && m_pApplication->m_hDeskBrush != nullptr) {
                const RECT covered{std::max<LONG>(0, -from.x), std::max<LONG>(0, -from.y), copyW, copyH};
                // Nothing of the page is in view, so the desk takes the whole client area.
                if (covered.left >= covered.right || covered.top >= covered.bottom) {
                    FillRect(aTarget, &aClient, m_pApplication->m_hDeskBrush);
                } else {
                    // Above, below, left and right of the copied part, without overlap; a strip
                    // with no width or height is skipped.
                    const RECT strips[4] = {{aClient.left, aClient.top, aClient.right, covered.top},
                                            {aClient.left, covered.bottom, aClient.right, aClient.bottom},
                                            {aClient.left, covered.top, covered.left, covered.bottom},
                                            {covered.right, covered.top, aClient.right, covered.bottom}};
                    for (const RECT& strip : strips)
                        if (strip.left < strip.right && strip.top < strip.bottom)
                            FillRect(aTarget, &strip, m_pApplication->m_hDeskBrush);
                }
            }
            done = BitBlt(aTarget, 0, 0, copyW, copyH, second, from.x, from.y, SRCCOPY);
        }
        // The contexts are freed whether or not the turn worked; the bitmaps stay for the next
        // paint.
        SelectObject(first, oldFirst);
        SelectObject(second, oldSecond);
        DeleteDC(first);
        DeleteDC(second);
        if (!done)
            return FALSE;
        // Records which pass drew the page: 1 at the zoomed size, 2 at actual size.
        m_nLastTurnPath = pass + 1;
        return TRUE;
    }
    return FALSE;
}

// ---- input

LRESULT CDsWbView::OnKeyDown(WPARAM aKey, LPARAM aLParam, BOOL& aHandled)
{
    CDsRoleWords words;
    if (m_pApplication != nullptr) {
        words.m_nRole = m_pApplication->m_nRole;
        words.m_nPrivilege = m_pApplication->m_nPrivilege;
    }
    if (CheckDsPrivilege27(words) == 0) {
        // Without the right neither the page change nor the tool sees the key, and the message
        // goes on to other handlers.
        aHandled = FALSE;
        return 0;
    }
    if (CDsPage* page = CurrentPage()) {
        const int current = page->GetPageNo();
        const int count = static_cast<int>(m_pMasterDoc->GetPageCount());
        // On page 3 of 5, Page Up gives 2 and Page Down 4. The value 0 means no change, as for
        // Page Up on page 1.
        int target = 0;
        if (aKey == VK_PRIOR && current > 1)
            target = current - 1;
        else if (aKey == VK_NEXT && current < count)
            target = current + 1;
        else if (aKey == VK_END)
            target = count;
        else if (aKey == VK_HOME)
            target = 1;
        if (target > 0) {
            CDsDocCmd cmd(CMD_DOC_PAGE_CHANGE);
            cmd.m_nDocID = m_pMasterDoc->GetDocID();
            cmd.m_nPageNo = static_cast<uint32_t>(target);
            // The page changes through a document command and not directly, the same way tools
            // send their objects.
            m_pMasterDoc->OnCommand(cmd);
        }
    }
    // OnInput reads this flag to decide on keyboard scrolling, so it has to start as FALSE.
    BOOL handled = FALSE;
    LRESULT result = OnInput(WM_KEYDOWN, aKey, aLParam, &handled);
    // The key counts as handled whether or not a tool took it.
    aHandled = TRUE;
    return result;
}

LRESULT CDsWbView::OnInput(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled)
{
    // Key messages go to the window with the focus, so a click has to bring it here.
    if (aMessage == WM_LBUTTONDOWN)
        ::SetFocus(m_hWnd);
    LRESULT result = 0;
    IDsWbTool* tool = m_pApplication != nullptr ? m_pApplication->m_pCurrentTool : nullptr;
    if (tool != nullptr) {
        // A tool gets input only when there is a page to work on; otherwise a click just beeps.
        if (m_pMasterDoc != nullptr && m_pMasterDoc->GetPageCount() > 0)
            result = tool->OnMessage(m_pToolSite, aMessage, aWParam, aLParam, aHandled);
        else if (aMessage == WM_LBUTTONDOWN)
            MessageBeep(MB_ICONWARNING);
    }
    // The scroll keys apply only if the tool did not take the key, so the caller must have set the
    // flag beforehand.
    if (aMessage == WM_KEYDOWN && !*aHandled) {
        struct KeyScroll
        {
            WPARAM m_Key;
            UINT m_Message;
            int m_Code;
        };
        // End and Home also move the view sideways, in addition to the page change that OnKeyDown
        // sends for them.
        static const KeyScroll kKeys[] = {{VK_END, WM_HSCROLL, SB_PAGERIGHT}, {VK_HOME, WM_HSCROLL, SB_PAGELEFT},
                                          {VK_LEFT, WM_HSCROLL, SB_LINELEFT}, {VK_RIGHT, WM_HSCROLL, SB_LINERIGHT},
                                          {VK_UP, WM_VSCROLL, SB_LINEUP},     {VK_DOWN, WM_VSCROLL, SB_LINEDOWN}};
        for (const KeyScroll& k : kKeys)
            if (k.m_Key == aWParam)
                ::PostMessageW(m_hWnd, k.m_Message, static_cast<WPARAM>(k.m_Code), 0);
    }
    // The menu follows the tool's own treatment of the click and comes up even if the tool handled
    // it.
    if (aMessage == WM_RBUTTONUP)
        ShowContextMenu(aLParam);
    return result;
}

void CDsWbView::ShowContextMenu(LPARAM)
{
    CDsPage* page = CurrentPage();
    const bool full = m_pApplication != nullptr && m_pApplication->m_DVCommand && m_pApplication->m_DVCommand(128) != 0;
    // With no page to turn and no host item to offer, the menu would be empty.
    if (!full && page == nullptr)
        return;
    HMENU menu = LoadMenuA(DsResourceInstance(), MAKEINTRESOURCEA(kDsViewMenuId));
    if (menu == nullptr) {
        KW_ERROR_TRACE("CDsWbView::OnInput. menu " << kDsViewMenuId << " not loaded");
        return;
    }
    // Submenus count from 0, so this is the third.
    HMENU popup = GetSubMenu(menu, 2);
    // The four rotation items have consecutive numbers in steps of 90: a rotation of 270 gives
    // kDsMenuRotate0 + 3.
    const UINT current = page != nullptr ? kDsMenuRotate0 + static_cast<UINT>(page->GetRotation() / 90) : 0;
    if (full) {
        if (page != nullptr) {
            // The separator goes in front of the second rotation item.
            InsertMenuW(popup, kDsMenuRotate0 + 1, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
            CheckMenuItem(popup, current, MF_BYCOMMAND | MF_CHECKED);
        } else {
            // Without a page there is nothing to turn, so just the host's item is left.
            for (UINT id = kDsMenuRotate0; id < kDsMenuRotate0 + 4; ++id)
                DeleteMenu(popup, id, MF_BYCOMMAND);
        }
    } else {
        DeleteMenu(popup, kDsMenuHostItem, MF_BYCOMMAND);
        CheckMenuItem(popup, current, MF_BYCOMMAND | MF_CHECKED);
    }
    POINT at{0, 0};
    GetCursorPos(&at);
    // The chosen number is returned instead of being sent as a command message, so the choice is
    // handled right here.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    // The item kDsMenuRotate0 + 2 turns the page to 2 * 90 = 180.
    if (chosen == kDsMenuHostItem && full)
        m_pApplication->m_DVCommand(129);
    else if (chosen >= kDsMenuRotate0 && chosen < kDsMenuRotate0 + 4)
        SetRotationAndFit(static_cast<int>(chosen - kDsMenuRotate0) * 90);
    // Destroys the popup too, as it belongs to this menu.
    DestroyMenu(menu);
}

// ---- saving

int CDsWbView::HandleDocPageSave(const char* aPath)
{
    CDsPage* page = CurrentPage();
    if (page == nullptr) {
        KW_ERROR_TRACE("CDsWbView::HandleDocPageSave. pDsPage = NULL, pszFileName = " << (aPath ? aPath : ""));
        return 0;
    }
    HDC reference = DsReferenceDC();
    HDC memory = CreateCompatibleDC(reference);
    SetTwentiethMillimetreMapping(memory);
    // The page's own size is used, so the zoom and scroll position of the view do not affect the
    // saved picture.
    RECT rect{0, 0, page->GetWidth(), page->GetHeight()};
    POINT far{rect.right, rect.bottom};
    // The far corner in pixels gives the bitmap's size; the absolute value is taken because a
    // mapping may run an axis the other way.
    LPtoDP(memory, &far, 1);
    HBITMAP bitmap =
        CreateCompatibleBitmap(reference, std::max<LONG>(std::labs(far.x), 1), std::max<LONG>(std::labs(far.y), 1));
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    int result = 0;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // A new bitmap has no defined contents, so white goes under whatever the page leaves bare.
        FillRect(memory, &rect, white);
        page->Draw(CDsPaintContext{memory, 0, rect});
        // Taken out of the context before its pixels are read and before it is deleted.
        SelectObject(memory, old);
        UnprepareDC(memory);
        // The result tells that the page was drawn, not that a file was written.
        result = 1;
        std::vector<uint8_t> dib;
        if (BitmapToPackedDib(memory, bitmap, dib) && !dib.empty()) {
            // The format follows from lower-case text anywhere in the path, with .jpg tested
            // before .png.
            const std::string path = aPath;
            if (path.find(".jpg") != std::string::npos)
                DsPageJpegLib().SaveAsFile(dib.data(), static_cast<int>(dib.size()), aPath, -1);
            else if (path.find(".png") != std::string::npos)
                DsPngLib().SaveAsFile(dib.data(), static_cast<int>(dib.size()), aPath);
        }
        DeleteObject(bitmap);
    }
    DeleteObject(white);
    DeleteDC(memory);
    return result;
}

// ---- window messages

LRESULT CDsWbView::OnInputMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    BOOL handled = FALSE;
    LRESULT result = OnInput(aMessage, aWParam, aLParam, &handled);
    // Input that no tool handled goes on to the default handling.
    aHandled = handled;
    return result;
}

LRESULT CDsWbView::OnSizeMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    OnSize();
    return 0;
}

LRESULT CDsWbView::OnPaintMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    OnPaint();
    return 0;
}

LRESULT CDsWbView::OnKeyDownMessage(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    return OnKeyDown(aWParam, aLParam, aHandled);
}

LRESULT CDsWbView::OnScrollMessage(UINT aMessage, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    aHandled = TRUE;
    // The low word holds the scroll code and the high word the thumb position; for keys posted by
    // OnInput the position is 0.
    const int code = LOWORD(aWParam);
    const int position = HIWORD(aWParam);
    return aMessage == WM_HSCROLL ? OnHScroll(code, position) : OnVScroll(code, position);
}

LRESULT CDsWbView::OnWheelMessage(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    aHandled = TRUE;
    // The cast restores the sign: a high word of 0xFF88 is -120, a turn towards the user.
    OnMouseWheel(static_cast<short>(HIWORD(aWParam)));
    return 0;
}

#include "viewer/QDXPageView.h"

#include <algorithm>
#include <vector>

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "annotation/AtnObject.h"
#include "records/QDXAnnotObj.h"
#include "viewer/AtnWraper.h"
#include "util/QDXTrace.h"
#include "viewer/MasterFrame.h"

namespace {

const char16_t kViewProp[] = u"QDXPageView";

// Pixels per millimetre of the display. A memory DC made compatible with the screen answers with the screen's
// figures; ours answers with its bitmap's, so the view asks the screen itself.
void PixelsPerMm(double& aX, double& aY)
{
    HDC screen = GetDC(nullptr);
    const int hres = GetDeviceCaps(screen, HORZRES), hsize = GetDeviceCaps(screen, HORZSIZE);
    const int vres = GetDeviceCaps(screen, VERTRES), vsize = GetDeviceCaps(screen, VERTSIZE);
    ReleaseDC(nullptr, screen);
    // A display that reports no size is taken at 96 dots per inch rather than divided by zero.
    aX = hsize > 0 ? double(hres) / hsize : 96.0 / 25.4;
    aY = vsize > 0 ? double(vres) / vsize : 96.0 / 25.4;
}

int Width(const RECT& aRect)
{
    return aRect.right - aRect.left;
}

int Height(const RECT& aRect)
{
    return aRect.bottom - aRect.top;
}

} // namespace

CQDXPageView::CQDXPageView() = default;

CQDXPageView::~CQDXPageView()
{
    StopTimer();
    UnInitializeMemDC();
    ReleaseSnapshot();
    if (m_hWnd != nullptr) {
        RemovePropW(m_hWnd, kViewProp);
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(m_pOldProc));
        m_hWnd = nullptr;
    }
}

BOOL CQDXPageView::SubclassWindow(HWND aWindow)
{
    if (m_hWnd != nullptr || aWindow == nullptr || !IsWindow(aWindow))
        return FALSE;
    m_hWnd = aWindow;
    SetPropW(aWindow, kViewProp, HANDLE(this));
    m_pOldProc = WNDPROC(SetWindowLongPtrW(aWindow, GWLP_WNDPROC, LONG_PTR(&CQDXPageView::WindowProc)));
    return TRUE;
}

LRESULT CALLBACK CQDXPageView::WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* view = static_cast<CQDXPageView*>(GetPropW(aWindow, kViewProp));
    if (view == nullptr)
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    if (aMessage == WM_NCDESTROY) {
        WNDPROC old = view->m_pOldProc;
        view->StopTimer();
        RemovePropW(aWindow, kViewProp);
        SetWindowLongPtrW(aWindow, GWLP_WNDPROC, LONG_PTR(old));
        view->m_hWnd = nullptr;
        return old != nullptr ? CallWindowProcW(old, aWindow, aMessage, aWParam, aLParam)
                              : DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    return view->OnMessage(aMessage, aWParam, aLParam);
}

LRESULT CQDXPageView::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        StopTimer();
        break;
    case WM_SIZE:
    case WM_SHOWWINDOW:
        OnSize(aLParam);
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    case WM_TIMER:
        OnTimer(UINT_PTR(aWParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(aWParam), short(HIWORD(aWParam)));
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(aWParam), short(HIWORD(aWParam)));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnInput(aMessage, aWParam, aLParam);
        return 0;
    default:
        break;
    }
    return m_pOldProc != nullptr ? CallWindowProcW(m_pOldProc, m_hWnd, aMessage, aWParam, aLParam)
                                 : DefWindowProcW(m_hWnd, aMessage, aWParam, aLParam);
}

void CQDXPageView::SetAnnotationWrapper(CAtnWraper* aWrapper)
{
    m_pWrapper = aWrapper;
    if (aWrapper != nullptr)
        aWrapper->SetEventSink(this);
}

void CQDXPageView::Start()
{
    if (m_nTimer == 0 && m_hWnd != nullptr && SetTimer(m_hWnd, kQDXPageViewTimer, kQDXPageViewPeriod, nullptr) != 0)
        m_nTimer = kQDXPageViewTimer;
    InitializeMemDC();
}

void CQDXPageView::StopTimer()
{
    if (m_nTimer != 0 && m_hWnd != nullptr)
        KillTimer(m_hWnd, m_nTimer);
    m_nTimer = 0;
}

void CQDXPageView::Invalidate(BOOL aErase)
{
    if (m_hWnd != nullptr)
        InvalidateRect(m_hWnd, nullptr, aErase);
}

void CQDXPageView::FillGrey(HDC aDc, const RECT& aRect)
{
    FillRect(aDc, &aRect, HBRUSH(GetStockObject(GRAY_BRUSH)));
}

// --- canvases ------------------------------------------------------------------------------------------------------

void CQDXPageView::UnInitializeMemDC()
{
    if (m_hDC != nullptr) {
        SelectObject(m_hDC, m_hOldBitmap);
        if (m_hBitmap != nullptr && !DeleteObject(m_hBitmap))
            QDXTrace("CQDXPageView::UnInitializeMemDC.Delete m_hBitmap error:%ul", unsigned(GetLastError()));
        if (!DeleteDC(m_hDC))
            QDXTrace("CQDXPageView::UnInitializeMemDC.Delete m_hDC error:%ul", unsigned(GetLastError()));
    }
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_canvasRect = RECT{};
    m_pageRect = RECT{};
}

void CQDXPageView::InitializeMemDC()
{
    UnInitializeMemDC();
    if (m_hWnd == nullptr)
        return;
    GetClientRect(m_hWnd, &m_canvasRect);
    HDC window = GetDC(m_hWnd);
    m_hDC = CreateCompatibleDC(window);
    // An empty client area still gets a canvas, of one pixel, so that paints have something to copy from.
    m_hBitmap = CreateCompatibleBitmap(window, std::max(Width(m_canvasRect), 1), std::max(Height(m_canvasRect), 1));
    m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    FillGrey(m_hDC, m_canvasRect);
    ReleaseDC(m_hWnd, window);
}

void CQDXPageView::ReleaseSnapshot()
{
    if (m_hSnapDC != nullptr) {
        SelectObject(m_hSnapDC, m_hSnapOldBitmap);
        if (m_hSnapBitmap != nullptr)
            DeleteObject(m_hSnapBitmap);
        DeleteDC(m_hSnapDC);
    }
    m_hSnapDC = nullptr;
    m_hSnapBitmap = nullptr;
    m_hSnapOldBitmap = nullptr;
    m_snapRect = RECT{};
    m_prevPageRect = RECT{};
}

void CQDXPageView::TakeSnapshot()
{
    if (m_hWnd == nullptr)
        return;
    HDC window = GetDC(m_hWnd);
    if (window == nullptr)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (m_hSnapDC != nullptr && !EqualRect(&client, &m_snapRect))
        ReleaseSnapshot();
    m_snapRect = client;
    if (m_hSnapDC == nullptr) {
        m_hSnapDC = CreateCompatibleDC(window);
        m_hSnapBitmap = CreateCompatibleBitmap(window, std::max(Width(client), 1), std::max(Height(client), 1));
        m_hSnapOldBitmap = SelectObject(m_hSnapDC, m_hSnapBitmap);
    }
    const int snapSaved = SaveDC(m_hSnapDC);
    const int canvasSaved = m_hDC != nullptr ? SaveDC(m_hDC) : 0;
    ResetPageMapping(m_hSnapDC);
    if (m_hDC != nullptr)
        ResetPageMapping(m_hDC);
    FillGrey(m_hSnapDC, client);
    if (m_hDC != nullptr)
        BitBlt(m_hSnapDC, 0, 0, Width(client), Height(client), m_hDC, 0, 0, SRCCOPY);
    RestoreDC(m_hSnapDC, snapSaved);
    if (m_hDC != nullptr)
        RestoreDC(m_hDC, canvasSaved);
    m_prevPageRect = m_pageRect;
    ReleaseDC(m_hWnd, window);
}

// --- mapping and drawing -------------------------------------------------------------------------------------------

void CQDXPageView::SetPageMapping(HDC aDc)
{
    double ppmX = 0, ppmY = 0;
    PixelsPerMm(ppmX, ppmY);
    SetMapMode(aDc, MM_ANISOTROPIC);
    SetWindowOrgEx(aDc, 0, 0, nullptr);
    SetWindowExtEx(aDc, 560000, 560000, nullptr);
    SetViewportOrgEx(aDc, -m_nHScroll, -m_nVScroll, nullptr);
    SetViewportExtEx(aDc, int(10000 * ppmX * m_dZoom), int(10000 * ppmY * m_dZoom), nullptr);
    m_mapping.pixelsPerMmX = float(ppmX);
    m_mapping.pixelsPerMmY = float(ppmY);
    m_mapping.originX = float(m_nOffsetX - m_nHScroll);
    m_mapping.originY = float(m_nOffsetY - m_nVScroll);
    m_mapping.unitsPerPixelX = float(56.0 / m_dZoom);
    m_mapping.unitsPerPixelY = float(56.0 / m_dZoom);
    m_mapping.pixelsPerUnitX = float(m_dZoom * ppmX / 56.0);
    m_mapping.pixelsPerUnitY = float(m_dZoom * ppmY / 56.0);
}

void CQDXPageView::ResetPageMapping(HDC aDc)
{
    SetMapMode(aDc, MM_TEXT);
    SetViewportOrgEx(aDc, 0, 0, nullptr);
    SetWindowOrgEx(aDc, 0, 0, nullptr);
}

void CQDXPageView::ComputeOffsets()
{
    m_nOffsetX = 0;
    m_nOffsetY = 0;
    if (m_canvasRect.bottom > m_pageRect.bottom)
        m_nOffsetY = (m_canvasRect.bottom - m_pageRect.bottom) / 2;
    if (m_canvasRect.right > m_pageRect.right)
        m_nOffsetX = (m_canvasRect.right - m_pageRect.right) / 2;
}

void CQDXPageView::FillMargins(HDC aDc)
{
    const int w = Width(m_canvasRect), h = Height(m_canvasRect);
    if (m_pageRect.bottom < h) {
        FillGrey(aDc, RECT{m_canvasRect.left, m_canvasRect.top, m_canvasRect.right, m_nOffsetY});
        FillGrey(aDc, RECT{m_canvasRect.left, m_nOffsetY + m_pageRect.bottom, m_canvasRect.right, m_canvasRect.bottom});
    }
    if (m_pageRect.right < w) {
        FillGrey(aDc, RECT{m_canvasRect.left, m_canvasRect.top, m_nOffsetX, m_canvasRect.bottom});
        FillGrey(aDc, RECT{m_nOffsetX + m_pageRect.right, m_canvasRect.top, m_canvasRect.right, m_canvasRect.bottom});
    }
}

bool CQDXPageView::DrawPage(HDC aTarget)
{
    QDXTrace("CQDXPageView::DrawPage");
    CQDXDocument* document = m_pCurrent;
    CQDXPage* page = document != nullptr ? document->GetCurrentPage() : nullptr;
    const int w = Width(m_canvasRect), h = Height(m_canvasRect);
    if (document != nullptr) {
        if (page != nullptr) {
            m_nPageWidth = page->GetWidth();
            m_nPageHeight = page->GetHeight();
            double ppmX = 0, ppmY = 0;
            PixelsPerMm(ppmX, ppmY);
            m_nPagePixelHeight = int(m_nPageHeight * (ppmY / 56.0));
            m_nPagePixelWidth = int(m_nPageWidth * (ppmX / 56.0));
            // A page without a size gives no ratio: the zoom stays as it was.
            const double wr = m_nPagePixelWidth > 0 ? double(w) / m_nPagePixelWidth : 0.0;
            const double hr = m_nPagePixelHeight > 0 ? double(h) / m_nPagePixelHeight : 0.0;
            if (m_nZoomMode >= 1)
                m_dZoom = m_nZoomMode / 100.0;
            else if (m_nZoomMode == -1 && wr > 0 && hr > 0)
                m_dZoom = std::min(wr, hr);
            else if (m_nZoomMode == -2 && wr > 0)
                m_dZoom = wr;
            else if (m_nZoomMode == -3 && hr > 0)
                m_dZoom = hr;
            m_nScaledHeight = int(m_nPagePixelHeight * m_dZoom);
            m_nScaledWidth = int(m_nPagePixelWidth * m_dZoom);
            AdjustScrollBar(w, h);
            m_pageRect = RECT{0, 0, std::min(int(m_nPagePixelWidth * m_dZoom), w),
                              std::min(int(m_nPagePixelHeight * m_dZoom), h)};
            ComputeOffsets();
            if (m_hDC != nullptr) {
                FillGrey(m_hDC, m_canvasRect);
                SetPageMapping(m_hDC);
                CQDXTimeLinePlayer* player = page->GetTimeLinePlayer();
                if (player != nullptr)
                    player->SetView(this);
                HDC canvas = m_hDC;
                page->Draw(&canvas);
                CQDXAnnotationPage* annotations = document->GetCurrentAnnotationPage();
                if (annotations != nullptr) {
                    for (CQDXIDObject* object : annotations->GetObjects())
                        object->Draw(&canvas);
                }
                ResetPageMapping(m_hDC);
            }
            m_nScaledHeight = int(m_nPagePixelHeight * m_dZoom);
            m_nScaledWidth = int(m_nPagePixelWidth * m_dZoom);
        }
    } else if (m_hDC != nullptr) {
        FillGrey(m_hDC, m_canvasRect);
    }
    ComputeOffsets();
    CQDXTimeLinePlayer* player = page != nullptr ? page->GetTimeLinePlayer() : nullptr;
    if (page != nullptr && player != nullptr && player->GetLastPlayShapeGroup() == nullptr) {
        QDXTrace("CQDXPageView::DrawPage.DRAW DOC ID:%ld,Pageno:%ld.start:%ld,%ld,size:%ld,%ld",
                 long(document->GetDocumentId()), long(page->GetPageNo()), long(m_nOffsetX), long(m_nOffsetY),
                 long(Width(m_pageRect)), long(Height(m_pageRect)));
        if (m_hDC == nullptr ||
            !BitBlt(aTarget, m_nOffsetX, m_nOffsetY, Width(m_pageRect), Height(m_pageRect), m_hDC, 0, 0, SRCCOPY))
            QDXTrace("CQDXPageView::DrawPage.BitBlt error : 0x%08x.", unsigned(GetLastError()));
    } else {
        QDXTrace("CQDXPageView::DrawPage.DRAW NOT FINISHED AND DRAW NEXT TIME.");
    }
    FillMargins(aTarget);
    // The text being typed goes over the page, or the page's copy would wipe it out at every redraw.
    if (m_pWrapper != nullptr)
        m_pWrapper->DrawEditState(aTarget);
    return true;
}

void CQDXPageView::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc == nullptr)
        return;
    if (m_bRedraw != 0) {
        m_bRedraw = 0;
        DrawPage(dc);
    } else if (Width(ps.rcPaint) > 0 || Height(ps.rcPaint) > 0) {
        const RECT& p = ps.rcPaint;
        FillGrey(dc, p);
        if (m_hDC != nullptr)
            BitBlt(dc, p.left, p.top, Width(p), Height(p), m_hDC, p.left - m_nOffsetX, p.top - m_nOffsetY, SRCCOPY);
        if (m_nOffsetY > p.top)
            FillGrey(dc, RECT{m_canvasRect.left, m_canvasRect.top, m_canvasRect.right, m_nOffsetY});
        if (m_nOffsetX > p.left)
            FillGrey(dc, RECT{m_canvasRect.left, m_canvasRect.top, m_nOffsetX, m_canvasRect.bottom});
        if (m_nOffsetY + m_pageRect.bottom < p.bottom)
            FillGrey(dc,
                     RECT{m_canvasRect.left, m_nOffsetY + m_pageRect.bottom, m_canvasRect.right, m_canvasRect.bottom});
        if (m_nOffsetX + m_pageRect.right < p.right)
            FillGrey(dc,
                     RECT{m_nOffsetX + m_pageRect.right, m_canvasRect.top, m_canvasRect.right, m_canvasRect.bottom});
        if (m_pWrapper != nullptr)
            m_pWrapper->DrawEditState(dc);
    }
    EndPaint(m_hWnd, &ps);
}

// --- scrolling -----------------------------------------------------------------------------------------------------

void CQDXPageView::AdjustScrollBar(int aWidth, int aHeight)
{
    QDXTrace("CQDXPageView::AdjustScrollBar,screenbuffer:%d,%d,newclient:%ld,%ld.", m_nScaledWidth, m_nScaledHeight,
             long(aWidth), long(aHeight));
    if (m_hWnd == nullptr)
        return;
    if (m_pCurrent == nullptr) {
        EnableScrollBar(m_hWnd, SB_HORZ, ESB_DISABLE_BOTH);
        EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
        return;
    }
    struct Bar
    {
        int bar;
        int32_t& limit;
        int32_t& pos;
        int scaled;
        int client;
    } bars[] = {{SB_HORZ, m_nHLimit, m_nHScroll, m_nScaledWidth, aWidth},
                {SB_VERT, m_nVLimit, m_nVScroll, m_nScaledHeight, aHeight}};
    for (Bar& b : bars) {
        b.limit = std::max(b.scaled - b.client, 0);
        b.pos = std::min(b.pos, b.limit);
        if (b.limit > 0) {
            EnableScrollBar(m_hWnd, UINT(b.bar), ESB_ENABLE_BOTH);
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = b.scaled;
            info.nPage = UINT(std::max(b.client, 0));
            info.nPos = b.pos;
            SetScrollInfo(m_hWnd, b.bar, &info, TRUE);
        } else {
            EnableScrollBar(m_hWnd, UINT(b.bar), ESB_DISABLE_BOTH);
        }
    }
}

void CQDXPageView::OnScroll(int aBar, int aCode, int aThumb)
{
    int32_t& pos = aBar == SB_HORZ ? m_nHScroll : m_nVScroll;
    const int32_t limit = aBar == SB_HORZ ? m_nHLimit : m_nVLimit;
    int32_t next = pos;
    switch (aCode) {
    case SB_LINEUP:
        next -= 5;
        break;
    case SB_LINEDOWN:
        next += 5;
        break;
    case SB_PAGEUP:
        next -= 50;
        break;
    case SB_PAGEDOWN:
        next += 50;
        break;
    case SB_THUMBPOSITION:
        next = aThumb;
        break;
    default:
        break;
    }
    next = std::clamp(next, 0, std::max(limit, 0));
    if (next == pos)
        return;
    pos = next;
    // The canvas holds the page at the new position only after a redraw: the uncovered area is painted from it.
    Invalidate(FALSE);
    UpdateWindow(m_hWnd);
    SetScrollPos(m_hWnd, aBar, pos, TRUE);
}

// --- sizes, timer, commands ----------------------------------------------------------------------------------------

void CQDXPageView::ClearLastPlayed()
{
    CQDXPage* page = m_pCurrent != nullptr ? m_pCurrent->GetCurrentPage() : nullptr;
    if (page != nullptr && page->GetTimeLinePlayer() != nullptr)
        page->GetTimeLinePlayer()->SetLastPlayShapeGroup(nullptr);
}

void CQDXPageView::OnSize(LPARAM aLParam)
{
    QDXTrace("CQDXPageView::OnSize().");
    // Every document the engine opens is attached to this view too: each lets its player's canvas go, which is
    // what the layout command does to them.
    for (int i = 0; i < m_documents.GetCount(); ++i) {
        CQDXPage* page = m_documents.GetAt(i)->GetCurrentPage();
        if (page != nullptr && page->GetTimeLinePlayer() != nullptr)
            page->GetTimeLinePlayer()->ReleaseCanvas();
    }
    AdjustScrollBar(LOWORD(aLParam), HIWORD(aLParam));
    if (m_hDC != nullptr)
        FillGrey(m_hDC, m_canvasRect);
    InitializeMemDC();
    ClearLastPlayed();
    m_bRedraw = 1;
    Invalidate(TRUE);
}

void CQDXPageView::OnTimer(UINT_PTR aId)
{
    if (aId != kQDXPageViewTimer)
        return;
    CQDXPage* page = m_pCurrent != nullptr ? m_pCurrent->GetCurrentPage() : nullptr;
    if (page != nullptr && page->GetTimeLinePlayer() != nullptr)
        page->GetTimeLinePlayer()->OnTime();
}

bool CQDXPageView::Notify(CQDXCmdBase* aCmd)
{
    if (aCmd == nullptr)
        return true;
    switch (aCmd->code) {
    case CMD_VIEW_LAYOUT:
        if (m_hDC != nullptr)
            FillGrey(m_hDC, m_canvasRect);
        m_nZoomMode = aCmd->value;
        if (Height(m_canvasRect) == 0 && m_hWnd != nullptr)
            GetClientRect(m_hWnd, &m_canvasRect);
        ClearLastPlayed();
        AdjustScrollBar(Width(m_canvasRect), Height(m_canvasRect));
        [[fallthrough]];
    case CMD_VIEW_REDRAW:
        m_bRedraw = 1;
        Invalidate(FALSE);
        break;
    case CMD_STEP_NEXT:
        NextStep();
        break;
    default:
        break;
    }
    return true;
}

void CQDXPageView::HandleCmdMessage(CQDXCmdBase* aCmd)
{
    QDXTrace("CQDXPageView::HandleCmdMessage");
    if (aCmd == nullptr)
        return;
    switch (aCmd->code) {
    case CMD_DOC_ACTIVE: {
        CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->FindDocument(aCmd->docId) : nullptr;
        if (document != nullptr) {
            m_pCurrent = document;
            m_pAnnotTarget = document;
            if (document->GetCurrentPage() != nullptr)
                ClearLastPlayed();
            else
                QDXTrace("CQDXPageView::HandleCmdMessage.CMD_DOC_ACTIVE.no current page");
        }
        HWND focus = GetFocus();
        if (focus != nullptr && m_hWnd != nullptr) {
            HWND parent = GetParent(m_hWnd);
            HWND grand = parent != nullptr ? GetParent(parent) : nullptr;
            HWND great = grand != nullptr ? GetParent(grand) : nullptr;
            if (focus == m_hWnd || focus == parent || focus == grand || (great != nullptr && GetParent(focus) == great))
                SetFocus(m_hWnd);
        }
        break;
    }
    case CMD_DOC_CLOSE: {
        CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->FindDocument(aCmd->docId) : nullptr;
        if (document != nullptr && document == m_pCurrent) {
            m_pCurrent = nullptr;
            m_pAnnotTarget = nullptr;
        }
        if (m_pFrame != nullptr && m_pFrame->GetHWND() != nullptr)
            PostMessageW(m_pFrame->GetHWND(), WM_SIZE, 0, 0);
        if (m_hWnd != nullptr)
            PostMessageW(m_hWnd, WM_SIZE, 0, 0);
        Invalidate(TRUE);
        break;
    }
    case CMD_PAGE_CHANGE: {
        QDXTrace("CQDXPageView::HandleCmdMessage.CMD_PAGE_CHANGE");
        if (aCmd->docId != m_nLastDocId || WORD(aCmd->pageNo) != m_wLastPageNo) {
            m_nLastDocId = aCmd->docId;
            CQDXDocument* document = m_pCurrent;
            if (document != nullptr)
                document->ChangeToPage(aCmd->pageNo);
            CQDXPage* page = document != nullptr ? document->GetCurrentPage() : nullptr;
            if (aCmd->value >= int(sizeof(QDXPageChangeData)) && aCmd->object != nullptr) {
                const auto* data = static_cast<const QDXPageChangeData*>(aCmd->object);
                QDXTrace("CQDXPageView::HandleCmdMessage.CMD_PAGE_CHANGE.pageno:%ld,step:%ld", long(aCmd->pageNo),
                         long(int32_t(data->step)));
                CQDXTimeLinePlayer* player = page != nullptr ? page->GetTimeLinePlayer() : nullptr;
                if (player != nullptr) {
                    if (!player->IsLoaded())
                        player->LoadTimeLine();
                    if (player->GetCurrentStep() != int32_t(data->step) || player->GetNextFlag() != data->next)
                        player->GoToEffect(int32_t(data->step), data->next);
                }
            }
            if (page != nullptr) {
                m_wLastPageNo = page->GetPageNo();
                ClearLastPlayed();
            } else {
                QDXTrace("CQDXPageView::HandleCmdMessage.CMD_PAGE_CHANGE.no current page");
            }
            TakeSnapshot();
        }
        m_bRedraw = 1;
        Invalidate(FALSE);
        break;
    }
    default:
        break;
    }
    // A close goes on to the engine through the document's own handling once its views are done: the engine
    // deletes the document, which must not happen while the document is still handing the command to its views.
    if (aCmd->handled == 0 && m_pEngine != nullptr && aCmd->code != CMD_DOC_CLOSE)
        m_pEngine->OnCmdMessage(aCmd);
}

// --- stepping and input --------------------------------------------------------------------------------------------

void CQDXPageView::SendStep(CQDXDocument* aDocument, int aPageNo, CQDXTimeLinePlayer* aPlayer)
{
    QDXPageChangeData data{};
    data.step = DWORD(aPlayer->GetCurrentStep());
    data.next = aPlayer->GetNextFlag();
    CQDXCmdBase cmd(CMD_PAGE_CHANGE, kQDXCmdCategory);
    cmd.docId = aDocument->GetDocumentId();
    cmd.pageNo = aPageNo;
    cmd.object = &data;
    cmd.value = int(sizeof(data));
    aDocument->OnCmdMessageFromView(this, &cmd);
}

void CQDXPageView::NextStep()
{
    QDXTrace("CQDXPageView::NextStep().");
    if (m_pEngine == nullptr || m_pEngine->GetCanControl() == 0)
        return;
    CQDXDocument* document = m_pCurrent;
    CQDXPage* page = document != nullptr ? document->GetCurrentPage() : nullptr;
    CQDXTimeLinePlayer* player = page != nullptr ? page->GetTimeLinePlayer() : nullptr;
    if (player == nullptr)
        return;
    const int pageNo = page->GetPageNo();
    if (player->IsAtLastStep() && pageNo < document->GetPageCount()) {
        document->NextPage();
        CQDXPage* next = document->GetCurrentPage();
        if (next != nullptr && next->GetPageNo() != pageNo && next->GetTimeLinePlayer() != nullptr &&
            !next->GetTimeLinePlayer()->IsLoaded())
            next->GetTimeLinePlayer()->LoadTimeLine();
        return;
    }
    player->NextStep();
    SendStep(document, pageNo, player);
}

void CQDXPageView::PreviousSetp()
{
    QDXTrace("CQDXPageView::PreviousSetp().");
    if (m_pEngine == nullptr || m_pEngine->GetCanControl() == 0)
        return;
    CQDXDocument* document = m_pCurrent;
    CQDXPage* page = document != nullptr ? document->GetCurrentPage() : nullptr;
    CQDXTimeLinePlayer* player = page != nullptr ? page->GetTimeLinePlayer() : nullptr;
    if (player == nullptr)
        return;
    if (player->IsAtFirstStep()) {
        document->PreviousPage();
        return;
    }
    player->PreviousStep();
    SendStep(document, page->GetPageNo(), player);
}

void CQDXPageView::OnInput(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    (void)aLParam;
    if (m_pFrame == nullptr || m_pFrame->GetAnnotationMode() != kAnnoEnable) {
        switch (aMessage) {
        case WM_LBUTTONDOWN:
            m_bPressed = 1;
            SetFocus(m_hWnd);
            break;
        case WM_LBUTTONUP:
            if (m_bPressed != 0)
                NextStep();
            m_bPressed = 0;
            break;
        case WM_RBUTTONUP:
            PreviousSetp();
            m_bPressed = 0;
            break;
        case WM_KEYDOWN:
            switch (aWParam) {
            case VK_BACK:
            case VK_PRIOR:
            case VK_LEFT:
            case VK_UP:
                PreviousSetp();
                m_bPressed = 0;
                break;
            case VK_RETURN:
            case VK_SPACE:
            case VK_NEXT:
            case VK_RIGHT:
            case VK_DOWN:
                NextStep();
                m_bPressed = 0;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    if (m_pWrapper != nullptr) {
        BOOL handled = FALSE;
        m_pWrapper->RelayMessage(this, aMessage, aWParam, aLParam, &handled);
    }
}

// --- annotation host -----------------------------------------------------------------------------------------------

RECT* CQDXPageView::GetDrawingRect(RECT* aRect)
{
    if (aRect != nullptr)
        *aRect = RECT{};
    return aRect;
}

POINT* CQDXPageView::GetDrawingOrigin(POINT* aPoint)
{
    if (aPoint != nullptr)
        *aPoint = POINT{};
    return aPoint;
}

void CQDXPageView::OnObjectCreated(IAtnObject* aObject)
{
    if (aObject == nullptr)
        return;
    CQDXAnnotObj* record = static_cast<CAtnObject*>(aObject)->GetRecord();
    aObject->Release();
    if (record == nullptr)
        return;
    const QDXAnnotMapping& m = m_mapping;
    record->Transform(m.pixelsPerMmX, m.pixelsPerMmY, m.originX, m.originY, m.unitsPerPixelX, m.unitsPerPixelY);
    if (m_pAnnotTarget == nullptr) {
        // No document is shown: the mark has nowhere to go.
        delete record;
        return;
    }
    CQDXCmdBase add(CMD_ANNOT_ADD, kQDXCmdCategory);
    add.object = record;
    m_pAnnotTarget->OnCmdMessage(&add);
    // The canvas takes the new mark in at once, not at the next page change.
    // A text mark knows its bounds only once drawn: the whole view is painted again.
    m_bRedraw = 1;
    Invalidate(FALSE);
}

void CQDXPageView::OnEraseRequest(POINT* aPoint, int aKind)
{
    if (aKind != 0) {
        Invalidate(TRUE);
        return;
    }
    CQDXAnnotationPage* annotations = m_pAnnotTarget != nullptr ? m_pAnnotTarget->GetCurrentAnnotationPage() : nullptr;
    if (annotations == nullptr || aPoint == nullptr)
        return;
    const QDXAnnotMapping& m = m_mapping;
    annotations->SelectAt(float(aPoint->x), float(aPoint->y), m.pixelsPerMmX, m.pixelsPerMmY, m.originX, m.originY,
                          m.unitsPerPixelX, m.unitsPerPixelY, nullptr);
    std::vector<CQDXIDObject*> selection;
    if (!annotations->GetSelection(&selection))
        return;
    CQDXCmdBase erase(CMD_ANNOT_DELETE, kQDXCmdCategory);
    erase.object = selection.front();
    m_pAnnotTarget->OnCmdMessage(&erase);
    // The erased mark leaves the canvas at once.
    m_bRedraw = 1;
    Invalidate(FALSE);
}

void CQDXPageView::OnHover(POINT* aPoint)
{
    CQDXAnnotationPage* annotations = m_pAnnotTarget != nullptr ? m_pAnnotTarget->GetCurrentAnnotationPage() : nullptr;
    if (annotations == nullptr || aPoint == nullptr)
        return;
    const QDXAnnotMapping& m = m_mapping;
    QDXRect changed{};
    annotations->SelectAt(float(aPoint->x), float(aPoint->y), m.pixelsPerMmX, m.pixelsPerMmY, m.originX, m.originY,
                          m.unitsPerPixelX, m.unitsPerPixelY, &changed);
    std::vector<CQDXIDObject*> selection;
    annotations->GetSelection(&selection);
    if (changed.right > changed.left && changed.bottom > changed.top && m_hWnd != nullptr) {
        // The marking shows in the canvas only after a redraw.
        m_bRedraw = 1;
        const RECT r{changed.left, changed.top, changed.right, changed.bottom};
        InvalidateRect(m_hWnd, &r, TRUE);
    }
}

const char* CQDXPageView::GetUserName(int aUserWord)
{
    (void)aUserWord;
    return "User Name";
}

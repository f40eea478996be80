#include "CVideoViewBase.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "DravoToolkit.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPixmapAccess.h"

namespace {

constexpr char kViewProperty[] = "KwVideoView";
constexpr UINT_PTR kRestoreTimer = 1;

unsigned Hex(const void* aPointer)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(aPointer));
}

struct WindowRecord
{
    HWND window;
    RECT rect; // in the parent's client coordinates for a child
    LONG style;
    LONG exStyle;
};

struct FullScreenRecord
{
    CVideoViewBase* view = nullptr;
    int modeOnEntry = 0;
    WindowRecord self{};
    std::vector<WindowRecord> ancestors; // nearest first
};

// Touched on the windows' threads only; the lock covers views on different threads.
std::mutex g_listMutex;
std::vector<CVideoViewBase*> g_views;
FullScreenRecord* g_fullScreen = nullptr;
std::atomic<bool> g_screenCovered{false};

std::vector<CVideoViewBase*> Listed()
{
    std::lock_guard<std::mutex> lock(g_listMutex);
    return g_views;
}

void AddToList(CVideoViewBase* aView)
{
    std::lock_guard<std::mutex> lock(g_listMutex);
    if (std::find(g_views.begin(), g_views.end(), aView) == g_views.end()) {
        if (g_views.size() == g_views.capacity())
            g_views.reserve(2 * g_views.size() + 1);
        g_views.push_back(aView);
    }
}

void RemoveFromList(CVideoViewBase* aView)
{
    std::lock_guard<std::mutex> lock(g_listMutex);
    g_views.erase(std::remove(g_views.begin(), g_views.end(), aView), g_views.end());
}

WindowRecord Record(HWND aWindow)
{
    WindowRecord r{aWindow, {}, GetWindowLongA(aWindow, GWL_STYLE), GetWindowLongA(aWindow, GWL_EXSTYLE)};
    GetWindowRect(aWindow, &r.rect);
    if (HWND parent = GetParent(aWindow); parent != nullptr && (r.style & WS_CHILD) != 0)
        MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r.rect), 2);
    return r;
}

// A rectangle of the screen in the window's parent's client coordinates (screen coordinates for a top window).
RECT ForWindow(HWND aWindow, RECT aScreen)
{
    HWND parent = GetParent(aWindow);
    if (parent != nullptr && (GetWindowLongA(aWindow, GWL_STYLE) & WS_CHILD) != 0)
        MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&aScreen), 2);
    return aScreen;
}

void Move(HWND aWindow, const RECT& aRect, BOOL aRepaint)
{
    MoveWindow(aWindow, aRect.left, aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, aRepaint);
}

BOOL CALLBACK AddClipSiblings(HWND aWindow, LPARAM)
{
    SetWindowLongA(aWindow, GWL_STYLE, GetWindowLongA(aWindow, GWL_STYLE) | static_cast<LONG>(WS_CLIPSIBLINGS));
    return TRUE;
}

} // namespace

void* CVideoViewBase::operator new(size_t aSize, const std::nothrow_t&) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void CVideoViewBase::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

VideoView* CreateVideoView()
{
    CVideoViewBase* view = new (std::nothrow) CVideoViewBase();
    VideoView* face = view;
    ZR_LOG_WRITE_A(4, "CreateVideoView: this = 0x%08x", Hex(face));
    return face;
}

size_t VD_ListedViews()
{
    return Listed().size();
}

bool VD_ScreenCovered()
{
    return g_screenCovered.load();
}

void VD_SetStretchQuality(int nQuality)
{
    if (VDStretchQuality().load() == nQuality)
        return;
    ZR_LOG_WRITE_A(4, "VD_SetStretchQuality, begin.");
    VDStretchQuality() = nQuality;
    for (CVideoViewBase* view : Listed())
        view->ResetFilters();
    ZR_LOG_WRITE_A(4, "VD_SetStretchQuality, end.");
}

CVideoViewBase::CVideoViewBase()
{
    m_background = m_savedBackground = GetSysColor(COLOR_WINDOW);
    EngineAddRef(1, 1);
}

CVideoViewBase::~CVideoViewBase()
{
    DeleteRender();
    for (VDTextAttribute& item : m_textItems)
        VDFreeText(const_cast<char*>(item.strText));
    VDFreeText(const_cast<char*>(m_banner.strText));
    if (m_hMargin != nullptr)
        DeleteObject(m_hMargin);
    EngineAddRef(-1, 1);
}

bool CVideoViewBase::OnOwnThread() const
{
    return m_hWnd != nullptr && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId();
}

SIZE CVideoViewBase::Crop(int aWidth, int aHeight) const
{
    const float w = static_cast<float>(aWidth), h = static_cast<float>(aHeight);
    if (m_theDisplayMode == 4)
        return {std::min(aWidth, static_cast<int>(4 * h * (1.0f / 3.0f))),
                std::min(aHeight, static_cast<int>(w * 0.75f))};
    if (m_theDisplayMode == 5)
        return {std::min(aWidth, static_cast<int>(16 * h * (1.0f / 9.0f))),
                std::min(aHeight, static_cast<int>(w * 0.5625f))};
    return {aWidth, aHeight};
}

void CVideoViewBase::DeleteRender()
{
    std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
    delete m_pRender;
    m_pRender = nullptr;
}

BOOL CVideoViewBase::Attach(HWND hWnd, int nWidth, int nHeight, int nDisplayMode, const ZrPixmap* bk)
{
    try {
        ZR_LOG_WRITE_A(4, "VideoView::Attach: HWND = 0x%08x, %dx%d, this = 0x%08x, m_hWnd:0x%08x", Hex(hWnd), nWidth,
                       nHeight, Hex(static_cast<VideoView*>(this)), Hex(m_hWnd));
        if (nWidth <= 0 || nHeight <= 0)
            return FALSE;
        if (m_hWnd != nullptr && m_hWnd != hWnd && IsWindow(m_hWnd))
            Detach();
        if (!IsWindow(hWnd))
            return FALSE;
        if (hWnd == m_hWnd) {
            SetDisplayMode(nDisplayMode);
            return ResizeBuffer(nWidth, nHeight, bk);
        }
        SetPropA(hWnd, kViewProperty, this);
        m_prevProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CVideoViewBase::SubclassProc)));
        if (m_prevProc == nullptr) {
            RemovePropA(hWnd, kViewProperty);
            ZR_LOG_WRITE_A(1, "VideoView::Attach: HWND = 0x%08x, %dx%d, subclass failed, this = 0x%08x", Hex(hWnd),
                           nWidth, nHeight, Hex(static_cast<VideoView*>(this)));
            return FALSE;
        }
        m_hWnd = hWnd;
        m_requestedSize = {nWidth, nHeight};
        m_theDisplayMode = nDisplayMode;
        if (nDisplayMode == 4 || nDisplayMode == 5) {
            m_savedBackground = m_background;
            m_background = 0;
        }
        m_bufferSize = Crop(nWidth, nHeight);
        GetClientRect(hWnd, &m_rcDisplay);
        ResizeWindow(m_rcDisplay.right, m_rcDisplay.bottom, FALSE, FALSE);
        ZR_LOG_WRITE_A(4, "VideoView::Attach(HWND:0x%08x,this:0x%08x): Create render.", Hex(hWnd),
                       Hex(static_cast<VideoView*>(this)));
        BOOL result = FALSE;
        {
            std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
            if (IsWindow(hWnd))
                result = CreateRender(bk);
        }
        if (result)
            PostMessageA(hWnd, VD_WM_ADD_VIEW, 0, 0);
        ZR_LOG_WRITE_A(4, "VideoView::Attach(HWND:0x%08x,this:0x%08x), end,bResult=%d.", Hex(hWnd),
                       Hex(static_cast<VideoView*>(this)), result);
        return result;
    } catch (...) {
        ZR_LOG_WRITE_A(2, "CVideoViewBase::Attach: this = 0x%08x crash. mode:%d", Hex(static_cast<VideoView*>(this)),
                       nDisplayMode);
        return FALSE;
    }
}

BOOL CVideoViewBase::Detach()
{
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        ZR_LOG_WRITE_A(4, "VideoView::Detach: HWND = 0x%08x, this = 0x%08x", Hex(m_hWnd),
                       Hex(static_cast<VideoView*>(this)));
        if (OnOwnThread())
            RemoveFromList(this);
        else
            SendMessageA(m_hWnd, VD_WM_REMOVE_VIEW, 0, 0);
        ZR_LOG_WRITE_A(4, "VideoView::Detach: InternalUnlockWndCreateData() end.");
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
        if (m_pRender != nullptr) {
            ZR_LOG_WRITE_A(4, "VideoView::Detach, delete m_pRender(0x%08x).", Hex(m_pRender));
            DeleteRender();
        }
        ZR_LOG_WRITE_A(4, "VideoView::Detach: ZrScopedLock<ZrThreadMutex> l(m_pRenderMutex) end.");
    }
    m_rcDisplay = {};
    m_bufferSize = {};
    if (m_nRestoreTimer != 0) {
        ZR_LOG_WRITE_A(4, "VideoView::Detach: before kill timer . m_nRestoreTimer = %d",
                       static_cast<int>(m_nRestoreTimer));
        KillTimer(m_hWnd, m_nRestoreTimer);
        m_nRestoreTimer = 0;
    }
    if (m_hMargin != nullptr) {
        ZR_LOG_WRITE_A(4, "VideoView::Detach: before delete margin . m_hMargin = 0x%08x", Hex(m_hMargin));
        DeleteObject(m_hMargin);
        m_hMargin = nullptr;
    }
    if (m_hWnd == nullptr) {
        ZR_LOG_WRITE_A(4, "VideoView::Detach: end . this = 0x%08x", Hex(static_cast<VideoView*>(this)));
        return FALSE;
    }
    ZR_LOG_WRITE_A(4, "VideoView::Detach: end , unsubclass return . this = 0x%08x", Hex(static_cast<VideoView*>(this)));
    // Only a procedure on top can leave the chain.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) != &CVideoViewBase::SubclassProc)
        return FALSE;
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevProc));
    RemovePropA(m_hWnd, kViewProperty);
    m_hWnd = nullptr;
    m_prevProc = nullptr;
    return TRUE;
}

void CVideoViewBase::Destroy()
{
    ZR_LOG_WRITE_A(4, "VideoView::Destroy: HWND = 0x%08x, this = 0x%08x", Hex(m_hWnd),
                   Hex(static_cast<VideoView*>(this)));
    if (m_hWnd == nullptr || Detach()) {
        delete this;
        return;
    }
    m_state |= kDestroyed;
}

BOOL CVideoViewBase::SetBackgroundColor(COLORREF colour)
{
    m_background = colour;
    return m_hWnd != nullptr ? InvalidateRect(m_hWnd, nullptr, FALSE) : FALSE;
}

void CVideoViewBase::SetDisplayMode(int m)
{
    ZR_LOG_WRITE_A(4, "CVideoViewBase::SetDisplayMode, begin,m_hWnd=0x%08x.", Hex(m_hWnd));
    if (m == m_theDisplayMode || m_hWnd == nullptr)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    ZR_LOG_WRITE_A(4, "CVideoViewBase::SetDisplayMode, ResizeWindow(%d, %d, TRUE).", client.right, client.bottom);
    auto cropping = [](int aMode) { return aMode == 4 || aMode == 5; };
    if (!cropping(m) && !cropping(m_theDisplayMode)) {
        m_theDisplayMode = m;
        ResizeWindow(client.right, client.bottom, TRUE, TRUE);
    } else {
        if (cropping(m) && !cropping(m_theDisplayMode)) {
            m_savedBackground = m_background;
            m_background = 0;
        } else if (!cropping(m) && cropping(m_theDisplayMode)) {
            m_background = m_savedBackground;
        }
        m_theDisplayMode = m;
        ResizeBuffer(m_requestedSize.cx, m_requestedSize.cy, nullptr);
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::SetDisplayMode, end.");
}

BOOL CVideoViewBase::SetFullScreen(BOOL bOn)
{
    if (m_hWnd == nullptr)
        return FALSE;
    if (OnOwnThread())
        return bOn ? MakeFullScreen() : ExitFullScreen();
    return static_cast<BOOL>(SendMessageA(m_hWnd, VD_WM_FULL_SCREEN, bOn ? 1 : 0, 0));
}

BOOL CVideoViewBase::ResizeBuffer(int w, int h, const ZrPixmap* bk)
{
    m_requestedSize = {w, h};
    SIZE size = Crop(w, h);
    if (size.cx == m_bufferSize.cx && size.cy == m_bufferSize.cy)
        return TRUE;
    ZR_LOG_WRITE_A(4, "VideoView::ResizeBuffer: HWND = 0x%08x, %dx%d, this = 0x%08x", Hex(m_hWnd), size.cx, size.cy,
                   Hex(static_cast<VideoView*>(this)));
    BOOL result = FALSE;
    if (m_hWnd == nullptr || size.cx <= 0 || size.cy <= 0) {
        ZR_LOG_WRITE_A(1, "VideoView::ResizeBuffer: HWND = 0x%08x, %dx%d, this = 0x%08x, Invalid parameters",
                       Hex(m_hWnd), size.cx, size.cy, Hex(static_cast<VideoView*>(this)));
    } else {
        m_state |= kSuspended;
        m_bufferSize = size;
        RECT client{};
        GetClientRect(m_hWnd, &client);
        ResizeWindow(client.right, client.bottom, FALSE, FALSE);
        {
            std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
            if (m_pRender != nullptr) {
                ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeBuffer, m_pRender->ResizeBuffer(%d, %d, bk).", size.cx,
                               size.cy);
                result = m_pRender->ResizeBuffer(size.cx, size.cy, bk);
                if (!result) {
                    DeleteRender();
                    result = CreateRender(bk);
                }
                ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeBuffer,m_pRender=0x%08x, bResult=%d.", Hex(m_pRender), result);
            } else {
                result = CreateRender(bk);
            }
        }
        m_state &= ~kSuspended;
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeBuffer, end.bResult=%d.", result);
    return result;
}

BOOL CVideoViewBase::CreateRender(const ZrPixmap* bk)
{
    ZR_LOG_WRITE_A(4, "CVideoViewBase::CreateRender,begin.");
    std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
    auto* render = new (std::nothrow) CRenderBase(*this);
    if (render != nullptr && render->IsValid()) {
        ZR_LOG_WRITE_A(4, "CVideoViewBase::CreateRender,if( bk=0x%08x).", Hex(bk));
        if (bk != nullptr)
            render->StretchBlt(bk);
        m_pRender = render;
        m_pRender->TargetRectChanged(m_rcDisplay.right - m_rcDisplay.left, m_rcDisplay.bottom - m_rcDisplay.top);
    } else {
        delete render;
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::CreateRender,end.");
    return m_pRender != nullptr;
}

void CVideoViewBase::ResizeWindow(int cx, int cy, BOOL bRedraw, BOOL bCheckRender)
{
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeWindow(HWND:0x%08x,this:0x%08x), begin,m_theDisplayMode=%d.", Hex(m_hWnd),
                   Hex(static_cast<VideoView*>(this)), m_theDisplayMode);
    if (cx <= 0 || cy <= 0)
        return;
    const float W = static_cast<float>(m_bufferSize.cx), H = static_cast<float>(m_bufferSize.cy);
    const float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
    auto centre = [&](int aWidth, int aHeight) {
        const int left = (cx - aWidth) >> 1, top = (cy - aHeight) >> 1;
        m_rcDisplay = {left, top, left + aWidth, top + aHeight};
    };
    switch (m_theDisplayMode) {
    case 1:
    case 4:
    case 5: {
        if (W <= 0 || H <= 0)
            break;
        int width = std::min(static_cast<int>(W * (fy / H)), cx);
        int height = std::min(static_cast<int>(H * (fx / W)), cy);
        ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeWindow, FitToWindow(%d, %d).", width, height);
        centre(width, height);
        break;
    }
    case 0: {
        if (W <= 0 || H <= 0)
            break;
        int width = m_bufferSize.cx, height = m_bufferSize.cy;
        if (m_bufferSize.cx > cx) {
            width = cx;
            height = static_cast<int>((fx / W) * H);
            if (height > cy) {
                height = cy;
                width = static_cast<int>((fy / H) * W);
            }
        } else if (m_bufferSize.cy > cy) {
            height = cy;
            width = static_cast<int>((fy / H) * W);
            if (width > cx) {
                width = cx;
                height = static_cast<int>((fx / W) * H);
            }
        }
        ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeWindow, FitToWindowSmall(%d, %d).", width, height);
        centre(width, height);
        break;
    }
    case 2:
        m_rcDisplay = {0, 0, cx, cy};
        break;
    case 3: {
        const int W3 = m_bufferSize.cx, H3 = m_bufferSize.cy;
        m_rcDisplay.left = cx > W3 ? (cx - W3) >> 1 : 0;
        m_rcDisplay.right = cx > W3 ? m_rcDisplay.left + W3 : cx;
        m_rcDisplay.top = cy > H3 ? (cy - H3) >> 1 : 0;
        m_rcDisplay.bottom = cy > H3 ? m_rcDisplay.top + H3 : cy;
        break;
    }
    default:
        break;
    }
    if (m_hMargin != nullptr)
        DeleteObject(m_hMargin);
    m_hMargin = nullptr;
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeWindow, if( m_rcDisplay.left != 0 ||...)");
    if (m_rcDisplay.left != 0 || m_rcDisplay.top != 0 || m_rcDisplay.right != cx || m_rcDisplay.bottom != cy) {
        HRGN all = CreateRectRgn(0, 0, cx, cy);
        HRGN display = CreateRectRgnIndirect(&m_rcDisplay);
        if (all != nullptr && display != nullptr && CombineRgn(all, all, display, RGN_DIFF) > NULLREGION) {
            m_hMargin = all;
            all = nullptr;
        }
        if (all != nullptr)
            DeleteObject(all);
        if (display != nullptr)
            DeleteObject(display);
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeWindow, if( bCheckRender=%d ).", bCheckRender);
    if (bCheckRender) {
        std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
        if (m_pRender != nullptr) {
            ZR_LOG_WRITE_A(4,
                           "CVideoViewBase::ResizeWindow, m_rcDisplay.right=%d,m_rcDisplay.left=%d, "
                           "m_rcDisplay.bottom=%d,m_rcDisplay.top=%d.",
                           m_rcDisplay.right, m_rcDisplay.left, m_rcDisplay.bottom, m_rcDisplay.top);
            m_pRender->TargetRectChanged(m_rcDisplay.right - m_rcDisplay.left, m_rcDisplay.bottom - m_rcDisplay.top);
        }
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResizeWindow(HWND:0x%08x,this:0x%08x), if( bRedraw=%d ).", Hex(m_hWnd),
                   Hex(static_cast<VideoView*>(this)), bRedraw);
    if (bRedraw)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CVideoViewBase::Blt(const ZrPixmap* pxData)
{
    std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
    if (m_pRender == nullptr || pxData == nullptr || m_state != 0)
        return;
    ZrPixmap picture = *pxData;
    if (m_theDisplayMode == 4 || m_theDisplayMode == 5) {
        SIZE size = Crop(pxData->width, pxData->height);
        ZrPixmap_Offset(&picture, pxData, (pxData->width - size.cx) >> 1, (pxData->height - size.cy) >> 1);
        picture.width = size.cx;
        picture.height = size.cy;
    }
    m_pRender->Blt(&picture);
}

void CVideoViewBase::StretchBlt(const ZrPixmap* pxData)
{
    ZR_LOG_WRITE_A(4, "CVideoViewBase::StretchBlt, begin.");
    {
        std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
        if (m_pRender != nullptr && pxData != nullptr && m_state == 0) {
            ZR_LOG_WRITE_A(4, "CVideoViewBase::StretchBlt, m_pRender->StretchBlt(pxData).");
            m_pRender->StretchBlt(pxData);
        }
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::StretchBlt, end.");
}

void CVideoViewBase::ResetFilters()
{
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResetFilters: HWND = 0x%08x, this = 0x%08x.", Hex(m_hWnd),
                   Hex(static_cast<VideoView*>(this)));
    {
        std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
        if (m_pRender != nullptr) {
            const int cx = m_rcDisplay.right - m_rcDisplay.left, cy = m_rcDisplay.bottom - m_rcDisplay.top;
            ZR_LOG_WRITE_A(4, "CVideoViewBase::ResetFilters, m_pRender->TargetRectChanged(%d, %d).", cx, cy);
            m_pRender->TargetRectChanged(cx, cy);
        }
    }
    ZR_LOG_WRITE_A(4, "CVideoViewBase::ResetFilters, end.");
}

BOOL CVideoViewBase::SetTextAttributes(const VDTextAttributes* pItems)
{
    for (VDTextAttribute& item : m_textItems)
        VDFreeText(const_cast<char*>(item.strText));
    m_textItems.clear();
    if (pItems != nullptr)
        for (const VDTextAttribute& item : *pItems) {
            if (item.strText == nullptr) {
                ZR_LOG_WRITE_A(1, "CVideoViewBase::SetTextAttributes: strText is NULL!");
                continue;
            }
            VDTextAttribute copy = item;
            copy.strText = VDCopyText(item.strText);
            m_textItems.push_back(copy);
        }
    if (m_hWnd != nullptr)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CVideoViewBase::SetBannerProperty(const tagBannerProperty* p)
{
    if (p == nullptr)
        return FALSE;
    if (p->bEnable && !VDBannerPropertyValid(*p)) {
        VDLogBannerPropertyError("CVideoViewBase::SetBannerProperty", *p);
        return FALSE;
    }
    if (p->bEnable) {
        VDFreeText(const_cast<char*>(m_banner.strText));
        m_banner = *p;
        m_banner.strText = VDCopyText(p->strText);
    } else {
        m_banner.bEnable = FALSE;
    }
    std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
    if (m_pRender != nullptr) {
        m_pRender->SetBannerProperty(&m_banner);
        if (m_banner.bEnable)
            m_pRender->TargetRectChanged(m_rcDisplay.right - m_rcDisplay.left, m_rcDisplay.bottom - m_rcDisplay.top);
    }
    return TRUE;
}

ZrPixmap* CVideoViewBase::GetDisplayImage()
{
    std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
    return m_pRender != nullptr ? m_pRender->GetDisplayImage() : nullptr;
}

void CVideoViewBase::SetOthersSuspended(bool aSuspended)
{
    for (CVideoViewBase* view : Listed())
        if (view != this) {
            if (aSuspended)
                view->m_state |= kSuspended;
            else
                view->m_state &= ~kSuspended;
        }
}

void CVideoViewBase::SetScreenCovered(BOOL aCovered)
{
    SetOthersSuspended(aCovered != FALSE);
    g_screenCovered = aCovered != FALSE;
}

BOOL CVideoViewBase::MakeFullScreen()
{
    if (g_fullScreen != nullptr) {
        if (g_fullScreen->view == this) {
            ZR_LOG_WRITE_A(4,
                           "VideoView(HWND = 0x%08x, this = 0x%08x)::MakeFullScreen: current view is already set the "
                           "full-screen state.",
                           Hex(m_hWnd), Hex(static_cast<VideoView*>(this)));
            return TRUE;
        }
        ZR_LOG_WRITE_A(4,
                       "VideoView(HWND = 0x%08x, this = 0x%08x)::MakeFullScreen: another view(HWND = 0x%08x) is "
                       "full-screen now.",
                       Hex(m_hWnd), Hex(static_cast<VideoView*>(this)), Hex(g_fullScreen->self.window));
        return FALSE;
    }
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int fw = GetSystemMetrics(SM_CXFRAME), fh = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION), menu = GetSystemMetrics(SM_CYMENU);
    const RECT cover{-fw, -(caption + menu + fh), sw + fw, sh + fh};
    ZR_LOG_WRITE_A(4, "VideoView(HWND = 0x%08x, this = 0x%08x)::MakeFullScreen.", Hex(m_hWnd),
                   Hex(static_cast<VideoView*>(this)));
    auto* record = new (std::nothrow) FullScreenRecord();
    if (record == nullptr)
        return FALSE;
    try {
        record->view = this;
        record->modeOnEntry = m_theDisplayMode;
        record->self = Record(m_hWnd);
        if (record->self.style & WS_CHILD)
            for (HWND current = m_hWnd; (GetWindowLongA(current, GWL_STYLE) & WS_POPUP) == 0;) {
                current = GetParent(current);
                if (current == nullptr)
                    break;
                record->ancestors.push_back(Record(current));
            }
    } catch (...) {
        delete record;
        return FALSE;
    }
    if (!record->ancestors.empty()) {
        HWND top = record->ancestors.back().window;
        SetWindowLongA(top, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
        Move(top, cover, FALSE);
        SetWindowPos(top, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        EnumChildWindows(top, &AddClipSiblings, 0);
        for (size_t i = record->ancestors.size() - 1; i-- > 0;)
            Move(record->ancestors[i].window, ForWindow(record->ancestors[i].window, cover), FALSE);
    }
    const RECT target = ForWindow(m_hWnd, RECT{0, 0, sw, sh});
    g_fullScreen = record;
    SetOthersSuspended(true);
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS));
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, record->self.exStyle | static_cast<LONG>(WS_EX_TOPMOST));
    Move(m_hWnd, target, TRUE);
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    if (m_theDisplayMode != 4 && m_theDisplayMode != 5)
        SetDisplayMode(2);
    UpdateWindow(m_hWnd);
    g_screenCovered = true;
    return TRUE;
}

BOOL CVideoViewBase::ExitFullScreen()
{
    if (g_fullScreen == nullptr) {
        ZR_LOG_WRITE_A(4,
                       "VideoView(HWND = 0x%08x, this = 0x%08x)::ExitFullScreen: current view is not in full-screen "
                       "state.",
                       Hex(m_hWnd), Hex(static_cast<VideoView*>(this)));
        return FALSE;
    }
    if (g_fullScreen->view != this) {
        ZR_LOG_WRITE_A(4,
                       "VideoView(HWND = 0x%08x, this = 0x%08x)::ExitFullScreen: another view(HWND = 0x%08x) is "
                       "full-screen.",
                       Hex(m_hWnd), Hex(static_cast<VideoView*>(this)), Hex(g_fullScreen->self.window));
        return FALSE;
    }
    ZR_LOG_WRITE_A(4, "VideoView(HWND = 0x%08x, this = 0x%08x)::ExitFullScreen.", Hex(m_hWnd),
                   Hex(static_cast<VideoView*>(this)));
    FullScreenRecord* record = g_fullScreen;
    SetWindowLongA(m_hWnd, GWL_STYLE, record->self.style);
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, record->self.exStyle);
    Move(m_hWnd, record->self.rect, FALSE);
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    for (const WindowRecord& a : record->ancestors) {
        SetWindowLongA(a.window, GWL_STYLE, a.style);
        SetWindowLongA(a.window, GWL_EXSTYLE, a.exStyle);
        SetWindowPos(a.window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        Move(a.window, a.rect, TRUE);
    }
    if (!record->ancestors.empty())
        InvalidateRect(record->ancestors.back().window, nullptr, TRUE);
    const int mode = record->modeOnEntry;
    g_fullScreen = nullptr;
    delete record;
    SetDisplayMode(mode);
    for (CVideoViewBase* view : Listed())
        PostMessageA(view->m_hWnd, VD_WM_SUSPEND, 0, 0);
    g_screenCovered = false;
    return TRUE;
}

LRESULT CALLBACK CVideoViewBase::SubclassProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* view = static_cast<CVideoViewBase*>(GetPropA(aWindow, kViewProperty));
    if (view == nullptr)
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    return view->WindowProc(aMessage, aWParam, aLParam);
}

LRESULT CVideoViewBase::WindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND window = m_hWnd;
    WNDPROC previous = m_prevProc;
    switch (aMessage) {
    case WM_DESTROY:
        DeleteRender();
        break;
    case WM_SIZE:
        ResizeWindow(static_cast<short>(LOWORD(aLParam)), HIWORD(aLParam), FALSE, TRUE);
        break;
    case WM_PAINT: {
        std::unique_lock<std::recursive_mutex> lock(m_pRenderMutex);
        if (m_pRender != nullptr && m_state == 0) {
            m_pRender->OnPaint();
            return 0;
        }
        if ((m_state & kSuspended) != 0 && (g_fullScreen == nullptr || g_fullScreen->view == this)) {
            ZR_LOG_WRITE_A(2, "VideoView(HWND = 0x%08x, this = 0x%08x): display state error", Hex(window),
                           Hex(static_cast<VideoView*>(this)));
            m_state &= ~kSuspended;
        }
        break;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        if (aWParam == kRestoreTimer) {
            std::lock_guard<std::recursive_mutex> lock(m_pRenderMutex);
            if (m_pRender != nullptr && m_pRender->TryRestore()) {
                KillTimer(window, kRestoreTimer);
                m_nRestoreTimer = 0;
            }
        }
        break;
    case VD_WM_SUSPEND:
        if (aWParam != 0)
            m_state |= kSuspended;
        else
            m_state &= ~kSuspended;
        break;
    case VD_WM_FULL_SCREEN:
        return aWParam != 0 ? MakeFullScreen() : ExitFullScreen();
    case VD_WM_ADD_VIEW:
        AddToList(this);
        return 0;
    case VD_WM_REMOVE_VIEW:
        RemoveFromList(this);
        return 0;
    case VD_WM_SCREEN_COVERED:
        SetOthersSuspended(aWParam == 0);
        return 0;
    default:
        break;
    }
    LRESULT result = CallWindowProcA(previous, window, aMessage, aWParam, aLParam);
    if (aMessage == WM_NCDESTROY) {
        // The window's last message: a view still bound to it, or one waiting to be deleted, goes with it.
        RemoveFromList(this);
        if (g_fullScreen != nullptr && g_fullScreen->view == this) {
            delete g_fullScreen;
            g_fullScreen = nullptr;
            g_screenCovered = false;
        }
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(window, kViewProperty);
        m_hWnd = nullptr;
        Detach();
        delete this;
    }
    return result;
}

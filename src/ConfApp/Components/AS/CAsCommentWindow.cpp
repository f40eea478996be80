/*
 * Opens a full-screen popup over a frozen picture of the desktop and lets annotation tools draw on
 * it. Open takes the picture and creates the window, whose WM_CREATE sets up the shared annotation
 * manager. Input messages then go to that manager, and its requests for the drawing size and for
 * repainting come back through the sink. WM_DESTROY clears the comments for everyone and deletes
 * the manager, so the code relies on one such window at a time.
 */
#include "CAsCommentWindow.h"

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

// One manager for every comment window of the process.
IAnnotationMgr* g_pCommentMgr = nullptr;

} // namespace

IAnnotationMgr* CAsComment::Manager()
{
    return g_pCommentMgr;
}

// The window handle is read through a callback because m_hWnd is still null when the sink is
// built. m_Comments must stay declared before m_Sink, since a reference to it is handed on here.
CAsComment::CSink::CSink(CAsComment& aOwner)
    : CAsCommentSink(aOwner.m_Comments, [&aOwner] { return aOwner.m_hWnd; }), m_Owner(aOwner)
{}

SIZE CAsComment::CSink::GetDrawingSize()
{
    RECT client{};
    if (m_Owner.m_hWnd != nullptr)
        ::GetClientRect(m_Owner.m_hWnd, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

// UpdateWindow sends WM_PAINT at once instead of waiting for the message queue to run empty, so a
// stroke shows while the mouse is still moving.
void CAsComment::CSink::OnInvalidateRect(const RECT& aRect, BOOL aErase)
{
    if (m_Owner.m_hWnd == nullptr)
        return;
    ::InvalidateRect(m_Owner.m_hWnd, &aRect, aErase);
    ::UpdateWindow(m_Owner.m_hWnd);
}

void CAsComment::CSink::UpdateRectWindow()
{
    if (m_Owner.m_hWnd != nullptr)
        ::UpdateWindow(m_Owner.m_hWnd);
}

CAsComment::CAsComment(IAsBrowserSite& aSite)
    : m_Site(aSite),
      m_Comments("CAsComment::", CAsCommentHost{[this] { return m_Site.CommentNode(); },
                                                [this] {
                                                    // The map can change while there is no window, and
                                                    // then there is nothing to repaint.
                                                    if (m_hWnd != nullptr)
                                                        InvalidateRect(nullptr, FALSE);
                                                },
                                                [this](const CAsUnit& aUnit) { m_Site.SendComment(aUnit); }}),
      m_Sink(*this)
{}

CAsComment::~CAsComment()
{
    KW_INFO_TRACE("AS.CAsComment::~CAsComment");
    m_Comments.Clear();
    if (m_hSnapshot != nullptr)
        DeleteObject(m_hSnapshot);
    // DestroyWindow runs OnDestroy before it returns, while m_Site, m_Comments and m_Sink still
    // exist.
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
}

HWND CAsComment::Open()
{
    HWND desktop = GetDesktopWindow();
    RECT screen{};
    ::GetClientRect(desktop, &screen);
    // The still picture is taken before this window covers the screen.
    HDC source = ::GetDC(nullptr);
    m_Size = SIZE{GetDeviceCaps(source, HORZRES), GetDeviceCaps(source, VERTRES)};
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a picture compatible
    // with that would lose its colours.
    m_hSnapshot = CreateCompatibleBitmap(source, m_Size.cx, m_Size.cy);
    HDC memory = CreateCompatibleDC(source);
    HGDIOBJ old = SelectObject(memory, m_hSnapshot);
    BitBlt(memory, 0, 0, m_Size.cx, m_Size.cy, source, 0, 0, SRCCOPY);
    // The bitmap must leave this DC before OnPaint can select it into another one.
    SelectObject(memory, old);
    DeleteDC(memory);
    ::ReleaseDC(nullptr, source);
    return Create(desktop, screen, nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW);
}

LRESULT CAsComment::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    if (g_pCommentMgr == nullptr)
        g_pCommentMgr = IAnnotationMgr::CreateAnnotationMgr();
    if (g_pCommentMgr != nullptr) {
        g_pCommentMgr->SetEventSink(&m_Sink);
        g_pCommentMgr->SetUserNodeID(m_Site.CommentNode());
        const std::u16string name = m_Site.CommentName();
        // The length is passed in bytes: a name of five UTF-16 units gives 10.
        g_pCommentMgr->SetUserName(reinterpret_cast<const WCHAR*>(name.c_str()), static_cast<int>(name.size() * 2));
    }
    ::PostMessageW(m_hWnd, kShowPalette, 0, 0);
    return 0;
}

// OnCreate posts this message instead of calling the code directly, so the toolbar is shown only
// after window creation has finished.
LRESULT CAsComment::OnShowPalette(UINT, WPARAM, LPARAM, BOOL&)
{
    if (g_pCommentMgr != nullptr)
        g_pCommentMgr->ShowToolBar(m_hWnd, kToolMask, 1);
    ::BringWindowToTop(m_hWnd);
    return 0;
}

LRESULT CAsComment::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    {
        // The inner block destroys this object before EndPaint, while dc is still valid.
        CMemDCY memory(dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (m_hSnapshot != nullptr) {
            HDC picture = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(picture, m_hSnapshot);
            BitBlt(memory.Dc(), 0, 0, m_Size.cx, m_Size.cy, picture, 0, 0, SRCCOPY);
            SelectObject(picture, old);
            DeleteDC(picture);
        }
        m_Comments.Draw(memory.Dc(), client);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAsComment::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Every viewer's comments go with this window, whoever drew them.
    CAsUnit clear;
    clear.m_Type = AS_UNIT_COMMENT;
    clear.m_Op = AS_COMMENT_CLEAR;
    m_Site.SendComment(clear);
    if (g_pCommentMgr != nullptr) {
        g_pCommentMgr->Stop(0);
        IAnnotationMgr::DestroyAnnotationMgr(g_pCommentMgr);
        // Null makes Manager() report none and lets the next WM_CREATE build a new manager.
        g_pCommentMgr = nullptr;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CAsComment::OnToAnnotations(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    if (g_pCommentMgr == nullptr)
        return 0;
    BOOL handled = FALSE;
    const LRESULT result = g_pCommentMgr->ProcessMessage(m_hWnd, aMessage, aWParam, aLParam, &handled, 0);
    // What the manager does not handle goes on to the default processing.
    aHandled = handled;
    return result;
}

void CAsComment::ClearOwner(DWORD aOwner)
{
    m_Comments.ClearOwner(aOwner);
    if (m_hWnd != nullptr)
        InvalidateRect(nullptr, FALSE);
}

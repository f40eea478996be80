/*
 * Scrolls a bulletin's text across a strip window. SetMsg throws away the previous layout, builds
 * contexts, font and bitmap for the new record and starts the timer. Each tick moves the text
 * left, counts a pass when it has left the strip, and draws a frame in memory that is copied to
 * the window beside the icon. When the passes run out, or a host presses the icon, the strip
 * hides, stops its timer and notifies its parent. The window must exist before SetMsg is called.
 */
#include "BulletinShowDlg.h"

#include <algorithm>
#include <cstring>

#include "ConfManage.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwUserImages.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

namespace {

constexpr UINT kBulletinIcon = 40293;
constexpr int kLargeHeight = -38;
constexpr int kSmallHeight = -15;
// Pixels for each 100-ms tick: large text moves about 30 pixels a second, small text about 10.
constexpr int kLargeStep = 3;
constexpr int kSmallStep = 1;
constexpr int kLargeIconTop = 19;
constexpr int kSmallIconTop = 4;

} // namespace

CBulletinShowDlg::CBulletinShowDlg(CConfManage* aManage) : m_pManage(aManage), m_Text(kTextBytes / 2, 0) {}

CBulletinShowDlg::~CBulletinShowDlg()
{
    FreeLayout();
}

// Creates the window only; nothing scrolls until SetMsg. Returns null when creation fails.
HWND CBulletinShowDlg::Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText)
{
    HWND window = CWindowImpl<CBulletinShowDlg>::Create(aParent, aRect, nullptr, aStyle);
    if (window != nullptr && aText != nullptr) {
        ::SetWindowTextA(window, aText);
    }
    return window;
}

// Needs a live m_hWnd, so OnDestroy calls it while the window still exists. Clearing the handle
// makes a second call harmless.
void CBulletinShowDlg::ReleaseWindowDC()
{
    if (m_dcWinDC != nullptr) {
        ::ReleaseDC(m_hWnd, m_dcWinDC);
        m_dcWinDC = nullptr;
    }
}

// Can be called at any stage of a layout, even a half-built one, since each handle is tested and
// then cleared. The order matters: the old objects go back into the contexts first, because GDI
// won't delete a bitmap or font that is still selected.
void CBulletinShowDlg::FreeLayout()
{
    if (m_dcMemoryDC != nullptr) {
        if (m_hOldTextBitmap != nullptr) {
            ::SelectObject(m_dcMemoryDC, m_hOldTextBitmap);
        }
        if (m_hOldFont != nullptr) {
            ::SelectObject(m_dcMemoryDC, m_hOldFont);
        }
        ::DeleteDC(m_dcMemoryDC);
        m_dcMemoryDC = nullptr;
    }
    m_hOldTextBitmap = nullptr;
    m_hOldFont = nullptr;
    if (m_dcIconDC != nullptr) {
        if (m_hOldIcon != nullptr) {
            ::SelectObject(m_dcIconDC, m_hOldIcon);
        }
        ::DeleteDC(m_dcIconDC);
        m_dcIconDC = nullptr;
    }
    m_hOldIcon = nullptr;
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&m_hTextBitmap), reinterpret_cast<HGDIOBJ*>(&m_hIcon),
                            reinterpret_cast<HGDIOBJ*>(&m_hBackBrush), reinterpret_cast<HGDIOBJ*>(&m_hFont)}) {
        if (*object != nullptr) {
            ::DeleteObject(*object);
            *object = nullptr;
        }
    }
    // After the window is gone, as in the destructor, OnDestroy has already released this context.
    if (m_hWnd != nullptr) {
        ReleaseWindowDC();
    }
}

void CBulletinShowDlg::SetMsg(const CBulletinMsg& aMsg)
{
    KW_INFO_TRACE("CBulletinShowDlg::SetMsg. showtime=" << aMsg.m_nShowTime);
    std::fill(m_Text.begin(), m_Text.end(), 0);
    // Stopped first, so that the early returns below leave no timer running over an unfinished
    // layout.
    if (m_hWnd != nullptr) {
        KillTimer(kTimerId);
    }
    FreeLayout();
    // Without a window the record is dropped, and m_CurMsg keeps the previous one.
    if (m_hWnd == nullptr) {
        return;
    }
    m_dcWinDC = ::GetDC(m_hWnd);
    m_dcMemoryDC = ::CreateCompatibleDC(m_dcWinDC);
    m_hBackBrush = ::CreateSolidBrush(kBack);
    m_dcIconDC = ::CreateCompatibleDC(m_dcWinDC);
    m_hIcon = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kBulletinIcon));
    if (m_dcIconDC != nullptr && m_hIcon != nullptr) {
        // A non-null m_hOldIcon also tells TextToScreen that there is an icon to draw.
        m_hOldIcon = ::SelectObject(m_dcIconDC, m_hIcon);
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    m_CurMsg = aMsg;
    m_nPassesLeft = aMsg.m_nShowTime;
    m_nFontSize = aMsg.m_nFontSize;
    if (m_dcMemoryDC == nullptr || m_hBackBrush == nullptr) {
        KW_WARNING_TRACE("CBulletinShowDlg::SetMsg, no drawing context this=" << this);
        return;
    }
    ::SetBkColor(m_dcMemoryDC, kBack);
    m_hFont = ::CreateFontW(m_nFontSize == CBulletinMsg::kLargeFont ? kLargeHeight : kSmallHeight, 0, 0, 0, FW_NORMAL,
                            FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, reinterpret_cast<LPCWSTR>(u"\u5B8B\u4F53"));
    if (m_hFont != nullptr) {
        m_hOldFont = ::SelectObject(m_dcMemoryDC, m_hFont);
    }
    // Always a terminator after the text, however long the record's.
    const CKwString text = aMsg.GetText();
    // An odd last byte is dropped: 5 bytes count as 4. At most 4094 bytes, or 2047 units, are
    // taken, so the last of the buffer's 2048 units stays zero.
    const size_t bytes = std::min<size_t>(text.size() & ~static_cast<size_t>(1), kTextBytes - 2);
    for (size_t i = 0; i < bytes / 2; ++i) {
        // The low byte comes first: 0x8B, 0x5B becomes 0x5B8B. The casts to BYTE keep a char above
        // 0x7F from being sign-extended.
        m_Text[i] = static_cast<WCHAR>(static_cast<BYTE>(text[2 * i]) | (static_cast<BYTE>(text[2 * i + 1]) << 8));
    }
    // Measured after the font is selected, or the width would be that of the context's default
    // font.
    SIZE extent{};
    ::GetTextExtentPoint32W(m_dcMemoryDC, m_Text.data(), static_cast<int>(bytes / 2), &extent);
    m_nTextWidth = extent.cx;

    m_iDrawX = kIconSize;
    m_iDrawY = 0;
    RECT client{};
    GetClientRect(&client);
    // Made from the window's context, because a new memory context holds a monochrome bitmap and
    // would give a monochrome one.
    m_hTextBitmap = ::CreateCompatibleBitmap(m_dcWinDC, client.right, client.bottom);
    if (m_hTextBitmap == nullptr) {
        KW_WARNING_TRACE("CBulletinShowDlg::SetMsg, no text bitmap this=" << this);
        return;
    }
    m_hOldTextBitmap = ::SelectObject(m_dcMemoryDC, m_hTextBitmap);
    ::SetTextColor(m_dcMemoryDC, aMsg.m_crColor);
    m_nStripWidth = client.right - kIconSize;
    // The text starts just past the right edge. Positions count from the right side of the icon's
    // column, since the frame is copied to x = kIconSize.
    m_nScrollPos = m_nStripWidth;
    m_nStripHeight = client.bottom;
    m_nState = 0;
    SetTimer(kTimerId, kTickMs);
}

// The parent's messages are posted, not sent, so it handles them after this call has returned and
// may lay out a new bulletin then.
void CBulletinShowDlg::Finish()
{
    HWND parent = GetParent();
    ::PostMessageW(parent, WM_ERASEBKGND, 0, 0);
    ::PostMessageW(parent, kFinished, 0, 0);
    ShowWindow(SW_HIDE);
    m_nState = kStateFinished;
    KillTimer(kTimerId);
}

LRESULT CBulletinShowDlg::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    // Out of passes closes only a strip that is seen; a hidden one waits until it is shown again.
    if (m_nPassesLeft <= 0 && IsWindowVisible()) {
        Finish();
        return 0;
    }
    // The text has wholly left on the left side. With a client 400 wide and small text 300 wide,
    // it starts at 382, reaches -300 after 682 ticks, and the next tick counts the pass and begins
    // again from the right: about 68 seconds.
    if (m_nScrollPos <= -m_nTextWidth) {
        RECT client{};
        GetClientRect(&client);
        m_nScrollPos = client.right;
        --m_nPassesLeft;
    }
    m_nScrollPos -= m_nFontSize == CBulletinMsg::kLargeFont ? kLargeStep : kSmallStep;
    // FALSE keeps the background from being erased, which would make the strip flicker.
    InvalidateRect(nullptr, FALSE);
    TextToScreen();
    return 0;
}

// Draws nothing once the passes are used up or while the layout is incomplete.
void CBulletinShowDlg::TextToScreen()
{
    KW_INFO_TRACE("CBulletinShowDlg::TextToScreen. showTime=" << m_nPassesLeft);
    KW_INFO_TRACE("CBulletinShowDlg::TextToScreen m_dcMemoryDC=" << static_cast<const void*>(m_dcMemoryDC)
                                                                 << " m_dcWinDC=" << static_cast<const void*>(m_dcWinDC)
                                                                 << " x=" << m_iDrawX << " y=" << m_iDrawY);
    if (m_nPassesLeft <= 0 || m_dcMemoryDC == nullptr || m_dcWinDC == nullptr || m_hTextBitmap == nullptr) {
        return;
    }
    // The whole bitmap is refilled, which wipes the text from its last position.
    RECT all{0, 0, m_nStripWidth + kIconSize, m_nStripHeight};
    ::FillRect(m_dcMemoryDC, &all, m_hBackBrush);
    const int oldMode = ::SetBkMode(m_dcMemoryDC, TRANSPARENT);
    // The rectangle is as wide as the measured text, so centring doesn't shift it sideways. Its
    // left side may be negative as the text moves out.
    RECT text{m_nScrollPos, 0, m_nScrollPos + m_nTextWidth, m_nStripHeight};
    ::DrawTextW(m_dcMemoryDC, m_Text.data(), -1, &text,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
    ::SetBkMode(m_dcMemoryDC, oldMode);
    ::BitBlt(m_dcWinDC, m_iDrawX, m_iDrawY, m_nStripWidth - 2, m_nStripHeight, m_dcMemoryDC, 0, 0, SRCCOPY);
    if (m_dcIconDC != nullptr && m_hOldIcon != nullptr) {
        const int top = m_nFontSize == CBulletinMsg::kLargeFont ? kLargeIconTop : kSmallIconTop;
        ::BitBlt(m_dcWinDC, 0, top, kIconSize, kIconSize, m_dcIconDC, 0, 0, SRCCOPY);
    }
}

LRESULT CBulletinShowDlg::OnSize(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    KW_INFO_TRACE("CBulletinShowDlg Left:" << origin.x << " Top:" << origin.y);
    // For WM_SIZE the low word is the new client width, so resizing sends the text back to the
    // right edge.
    m_nScrollPos = LOWORD(aLParam);
    return 0;
}

LRESULT CBulletinShowDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The timer and the window's context go while m_hWnd is valid; the memory objects wait for
    // FreeLayout.
    KillTimer(kTimerId);
    ReleaseWindowDC();
    aHandled = FALSE;
    return 0;
}

LRESULT CBulletinShowDlg::OnLButtonDown(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    // A host closes the bulletin with a press on its icon's column, which the text never covers.
    const int x = GET_X_LPARAM(aLParam);
    if (x >= 0 && x < kIconSize && m_pManage != nullptr &&
        CConfManage::IsHostRole(m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole())) {
        Finish();
        return 0;
    }
    // Dragged by the strip itself, as by a caption.
    ::ReleaseCapture();
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    return 0;
}

LRESULT CBulletinShowDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    // Before the first SetMsg there is no brush yet, so a temporary one is made and deleted below.
    HBRUSH brush = m_hBackBrush != nullptr ? m_hBackBrush : ::CreateSolidBrush(kBack);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, brush);
    if (brush != m_hBackBrush) {
        ::DeleteObject(brush);
    }
    // Nonzero tells Windows that the background has been erased.
    return 1;
}

// BeginPaint and EndPaint are needed even with nothing to draw: a window left invalid would get
// WM_PAINT over and over.
LRESULT CBulletinShowDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // The timer draws; a paint only validates, the erase giving the edges the strip's colour.
    PAINTSTRUCT ps{};
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

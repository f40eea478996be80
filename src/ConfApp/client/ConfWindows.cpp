/*
 * Implements the painting and message handling of the conference windows. The windows keep little
 * state of their own: a new size goes to a component manager, the video manager or the
 * controller's layout, and much of what is painted is read from the controller. User actions
 * return to it as direct calls or as commands sent to the main window. Paint handlers put back the
 * old drawing object before they delete their own, since a selected object must not be deleted.
 */
#include "ConfWindows.h"

#include "ConfManage.h"
#include "MainFrame.h"
#include "MeetCoreResources.h"
#include "KwPlatformCodePages.h"
#include "SplitterBar.h"

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwTrace.h"
#include "KwUserWindows.h"

CConfWindowBase::~CConfWindowBase()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

HWND CConfWindowBase::Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText)
{
    // The window is created without a title and gets its text afterwards through the ANSI call,
    // because the name is a char string. If creation fails, the null handle goes back to the
    // caller.
    HWND window = CWindowImpl<CConfWindowBase>::Create(aParent, aRect, nullptr, aStyle);
    if (window != nullptr) {
        ::SetWindowTextA(window, aText != nullptr ? aText : m_pszName);
    }
    return window;
}

LRESULT CConfWindowBase::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    HBRUSH brush = ::CreateSolidBrush(m_Face);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &r, brush);
    ::DeleteObject(brush);
    // Nonzero tells the system that the background is done.
    return 1;
}

LRESULT CConfWindowBase::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    // An empty name draws no text, but BeginPaint and EndPaint still run: without them the area
    // would stay invalid and WM_PAINT would keep coming.
    if (m_pszName[0] != 0) {
        // The weights 3, 6 and 1 add up to 10, so light runs from 0 to 2550 and 1280 is about the
        // middle. A face of 224, 232, 243 gives 672 + 1392 + 243 = 2307 and so gets dark text.
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        // Light text on a dark face, dark text on a light one.
        int light = GetRValue(m_Face) * 3 + GetGValue(m_Face) * 6 + GetBValue(m_Face);
        ::SetTextColor(dc, light < 1280 ? RGB(235, 240, 248) : RGB(68, 107, 156));
        ::SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawTextA(dc, m_pszName, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

namespace {

constexpr UINT kCmdLayoutFull = 40094;
constexpr UINT kCmdLayoutFullWide = 40095;
constexpr UINT kCmdSynPosition = 40078;
constexpr int kUITypeFull = 7;

CComponentManage& HostManager(CConfManage& aManage, CConfHostWindow::Host aHost)
{
    // HOST_WEB leaves the switch and shares the final return, so a value outside the list also
    // gets a manager. The reference points into the controller and is valid only as long as it is.
    switch (aHost) {
    case CConfHostWindow::HOST_DOCUMENT:
        return aManage.m_DVManage;
    case CConfHostWindow::HOST_FILES:
        return aManage.m_FTManage;
    case CConfHostWindow::HOST_CHAT:
        return aManage.m_ChatManage;
    case CConfHostWindow::HOST_QA:
        return aManage.m_QAManage;
    case CConfHostWindow::HOST_POLLING:
        return aManage.m_PollingManage;
    case CConfHostWindow::HOST_SHARING:
        return aManage.m_ASManage;
    case CConfHostWindow::HOST_PLAYER:
        return aManage.m_MPManage;
    case CConfHostWindow::HOST_WEB:
        break;
    }
    return aManage.m_CBManage;
}

} // namespace

LRESULT CConfHostWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HostManager(*m_pManage, m_eHost).Move(&client);
    return 0;
}

LRESULT CConfHostWindow::OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // PAINT_NONE keeps the base class's look. The other modes use the controller's brush, which is
    // shared and so not deleted here.
    if (m_ePaint == PAINT_NONE) {
        return CConfWindowBase::OnEraseBkgnd(aMessage, aWParam, aLParam, aHandled);
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_pManage->m_hBrushLight);
    return 1;
}

LRESULT CConfHostWindow::OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    if (m_ePaint == PAINT_NONE) {
        return CConfWindowBase::OnPaint(aMessage, aWParam, aLParam, aHandled);
    }
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    // PAINT_FILL takes the fill colour and the other modes white; only PAINT_FRAMED adds the
    // outline below.
    HBRUSH fill = ::CreateSolidBrush(m_ePaint == PAINT_FILL ? kFill : RGB(255, 255, 255));
    ::FillRect(dc, &c, fill);
    ::DeleteObject(fill);
    if (m_ePaint == PAINT_FRAMED) {
        // The right and bottom of a client rectangle lie just outside it, so those two lines are
        // drawn one pixel in: in a client area of 100 by 50 they are column 99 and row 49.
        HPEN pen = ::CreatePen(PS_SOLID, 1, kFrame);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, c.left, c.top, nullptr);
        ::LineTo(dc, c.right, c.top);
        ::MoveToEx(dc, c.left, c.top, nullptr);
        ::LineTo(dc, c.left, c.bottom);
        ::MoveToEx(dc, c.left, c.bottom - 1, nullptr);
        ::LineTo(dc, c.right, c.bottom - 1);
        ::MoveToEx(dc, c.right - 1, c.top, nullptr);
        ::LineTo(dc, c.right - 1, c.bottom);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVideoBarHost::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_pManage->m_VideoManage.Move(&client);
    return 0;
}

LRESULT CVideoBarHost::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    // Painted in this order, since the first area covers the whole client and would hide the
    // strips. With a height of 60, row 58 becomes white and row 59 gets the bottom line's colour.
    const struct
    {
        RECT m_Rect;
        COLORREF m_Colour;
    } kAreas[] = {
        {c, kFace},
        {RECT{c.left, c.bottom - 2, c.right, c.bottom - 1}, RGB(255, 255, 255)},
        {RECT{c.left, c.bottom - 1, c.right, c.bottom}, kBottomLine},
    };
    for (const auto& area : kAreas) {
        HBRUSH brush = ::CreateSolidBrush(area.m_Colour);
        ::FillRect(dc, &area.m_Rect, brush);
        ::DeleteObject(brush);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CCBWindow::OnFullScreen(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CCBWindow::OnFullScreen");
    CConfManage& manage = *m_pManage;
    // Type 7 asks for the second layout and any other type for the first. The choice is made
    // before the command is sent, as handling it may change the type.
    const UINT layout = manage.m_nUIType != kUITypeFull ? kCmdLayoutFull : kCmdLayoutFullWide;
    ::SendMessageA(manage.m_hMainWnd, WM_COMMAND, layout, 0);
    // SendMessage returns only when the frame has handled the layout command, so this one follows
    // it. It is the command CConfView sends for Ctrl+W, there with lParam 0. The role is tested as
    // a bit, so other role bits do not matter.
    if ((manage.m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0) {
        ::SendMessageA(manage.m_hMainWnd, WM_COMMAND, kCmdSynPosition, 1);
    }
    return 0;
}

LRESULT CAVWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_pManage->m_VideoManage.MoveVideo(m_hWnd, &client);
    return 0;
}

LRESULT CAVWindow::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // A docked window leaves the click to default handling; only a floating one can be dragged.
    if (m_pManage->m_bAVFloating == 0) {
        aHandled = FALSE;
        return 0;
    }
    // SC_MOVE by the caption: the floating window moves by its client area.
    ::SendMessageA(m_hWnd, WM_SYSCOMMAND, 0xF012, 0);
    return 0;
}

LRESULT CAVWindow::OnSysCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // The system uses the low four bits of the command itself, so they are masked off: 0xF032,
    // from a double click on the caption, also counts as SC_MAXIMIZE, 0xF030. The move command
    // from OnLButtonDown does not match and goes on to default processing, which starts the drag.
    if ((aWParam & 0xFFF0) == SC_MAXIMIZE) {
        m_pManage->ToggleAVWindowFloating();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CAVWindow::OnGetMinMaxInfo(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    if (!m_bMinSize || aLParam == 0) {
        aHandled = FALSE;
        return 0;
    }
    auto* info = reinterpret_cast<MINMAXINFO*>(aLParam);
    // This limits the whole window, frame included, while it is being sized. The other fields keep
    // the values the system filled in.
    info->ptMinTrackSize.x = 300;
    info->ptMinTrackSize.y = 300;
    return 0;
}

LRESULT CAVWindow::OnToggleFloating(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->ToggleAVWindowFloating();
    return 0;
}

LRESULT CAVWindow::OnDockCollapsed(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->DockCollapsedAVWindow();
    return 0;
}

LRESULT CVLPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->LayoutLeftPane(m_hWnd, FALSE);
    return 0;
}

LRESULT CVLPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT c{};
    GetClientRect(&c);
    HBRUSH face = ::CreateSolidBrush(RGB(224, 232, 243));
    ::FillRect(dc, &c, face);
    ::DeleteObject(face);
    HPEN edge = ::CreatePen(PS_SOLID, 1, RGB(149, 167, 192));
    // One saved pen is enough: putting it back at the end takes out whichever pen is selected
    // then, so edge can be deleted even after the switch to the black stock pen.
    HGDIOBJ old = ::SelectObject(dc, edge);
    ::MoveToEx(dc, c.right - 1, 0, nullptr);
    ::LineTo(dc, c.right - 1, c.bottom);
    const KwAtl::CWindow& upper = m_pManage->m_AVWindow;
    if (upper.m_hWnd != nullptr && ::IsWindowVisible(upper.m_hWnd)) {
        RECT r{};
        ::GetWindowRect(upper.m_hWnd, &r);
        // The height of the upper window serves as the y of the divider, which is right while that
        // window starts at the panel's top. At a height of 200 the edge colour fills row 200 and
        // black row 201. Both lines stop short of the panel's right edge line.
        const int y = r.bottom - r.top;
        ::MoveToEx(dc, 0, y, nullptr);
        ::LineTo(dc, c.right - 2, y);
        ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::MoveToEx(dc, 0, y + 1, nullptr);
        ::LineTo(dc, c.right - 2, y + 1);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(edge);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVLPanel::OnSplitterMove(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const auto* record = reinterpret_cast<const CSplitterNotify*>(aLParam);
    CConfManage& manage = *m_pManage;
    // Only a horizontal drag of this one splitter is handled; other notices are dropped without
    // moving anything.
    if (record == nullptr || aWParam != SPLITTER_DRAG_HORZ || record->m_hWnd != manage.m_SplitterD.m_hWnd) {
        return 0;
    }
    // GetWindowRect gives screen coordinates, while MoveWindow wants those of the parent's client
    // area for a child. Both corners are mapped in one call, as two points.
    auto Place = [this](HWND aWindow) {
        RECT r{};
        ::GetWindowRect(aWindow, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    };
    RECT bar = Place(manage.m_SplitterD.m_hWnd);
    RECT upper = Place(manage.m_AVWindow.m_hWnd);
    RECT list = Place(manage.m_VLWindow.m_hWnd);
    const int height = bar.bottom - bar.top;
    // A positive distance moves the bar up. With top 200, height 4 and distance 30 the bar goes to
    // 170 and ends at 174; the upper window then ends at 170, and the list starts at 174 and keeps
    // its bottom.
    bar.top -= record->m_nDistance;
    bar.bottom = bar.top + height;
    ::MoveWindow(manage.m_SplitterD.m_hWnd, bar.left, bar.top, bar.right - bar.left, height, TRUE);
    ::MoveWindow(manage.m_AVWindow.m_hWnd, upper.left, upper.top, upper.right - upper.left, bar.top - upper.top, TRUE);
    ::MoveWindow(manage.m_VLWindow.m_hWnd, list.left, bar.bottom, list.right - list.left, list.bottom - bar.bottom,
                 TRUE);
    // OnPaint places the divider by the upper window's height, which has just changed.
    Invalidate();
    return 0;
}

namespace {

constexpr UINT kSummaryTitle = 10;
constexpr UINT kSummaryCourse = 1;
constexpr UINT kSummaryName = 2;
constexpr UINT kSummaryHost = 3;
constexpr UINT kSummaryHostKey = 53;
constexpr UINT kSummaryPicture = 132;

// UTF-16LE bytes of the roster as UTF-8.
CKwString Utf8Of(const CKwString& aWide)
{
    // The size counts bytes and the conversion wants UTF-16 units: 8 bytes are 4 units.
    const std::string text = KwUtf16ToUtf8(reinterpret_cast<const char16_t*>(aWide.data()), aWide.size() / 2);
    return CKwString(text.data(), text.size());
}

} // namespace

CConfSummaryPanel::~CConfSummaryPanel()
{
    // The window goes before the picture, so no paint can come for a bitmap already deleted.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hPicture != nullptr) {
        ::DeleteObject(m_hPicture);
    }
}

std::vector<CKwString> CConfSummaryPanel::GetLines() const
{
    const CConfManage& manage = *m_pManage;
    const CConfCreateInfo& info = manage.m_ConfCreateInfo;
    // Built anew at each call, so a repaint shows the current state. The result has two to four
    // lines: the name and host lines are always there, the course line only in a sub-conference
    // and the key line only for a user in the host role.
    std::vector<CKwString> lines;
    if (manage.IsSubConf()) {
        lines.push_back(KwMeetCoreString(kSummaryCourse) + info.m_strCourseNum);
    }
    lines.push_back(KwMeetCoreString(kSummaryName) + Utf8Of(info.m_strConfName));
    CKwString host = KwMeetCoreString(kSummaryHost);
    // With no latest host the label stands alone, and the line keeps its place.
    if (const VistorList* latest = manage.m_ConfVLManage.GetLatestHost()) {
        host += Utf8Of(latest->userInfo.GetImUserName());
    }
    lines.push_back(host);
    if (CConfManage::IsHostRole(info.m_UserInfo.GetRole())) {
        lines.push_back(KwMeetCoreString(kSummaryHostKey) + info.m_strHostKey);
    }
    return lines;
}

LRESULT CConfSummaryPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT c{};
    GetClientRect(&c);
    ::FillRect(dc, &c, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Loaded at the first paint and kept until the destructor. If loading fails, the panel is
    // painted without the picture and the next paint tries again.
    if (m_hPicture == nullptr) {
        m_hPicture = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kSummaryPicture));
    }
    BITMAP size{};
    if (m_hPicture != nullptr && ::GetObjectA(m_hPicture, sizeof(size), &size) != 0) {
        HDC memory = ::CreateCompatibleDC(dc);
        // A bitmap can be selected into only one device context at a time, so it is taken out
        // again before this one is deleted and is free for the next paint.
        HGDIOBJ old = ::SelectObject(memory, m_hPicture);
        ::BitBlt(dc, c.right - size.bmWidth, c.bottom - size.bmHeight, size.bmWidth, size.bmHeight, memory, 0, 0,
                 SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(51, 51, 51));
    // Neither the controller's font nor the stock font belongs to the panel, so it is deselected
    // below but not deleted.
    HGDIOBJ oldFont = ::SelectObject(dc, m_pManage->m_hFont != nullptr ? static_cast<HGDIOBJ>(m_pManage->m_hFont)
                                                                       : ::GetStockObject(DEFAULT_GUI_FONT));
    const CKwString title = KwMeetCoreString(kSummaryTitle);
    ::TextOutA(dc, 14, 14, title.c_str(), static_cast<int>(title.size()));
    // Four lines start at 44, 64, 84 and 104.
    int y = 44;
    for (const CKwString& line : GetLines()) {
        ::TextOutA(dc, 34, y, line.c_str(), static_cast<int>(line.size()));
        y += 20;
    }
    ::SelectObject(dc, oldFont);
    HPEN edge = ::CreatePen(PS_SOLID, 1, RGB(149, 167, 192));
    // The frame is one continuous path. LineTo leaves out its end point, but the next line starts
    // there, and the last one ends on the corner where the first began, so no corner is missing.
    HGDIOBJ oldPen = ::SelectObject(dc, edge);
    ::MoveToEx(dc, c.left, c.top, nullptr);
    ::LineTo(dc, c.right - 1, c.top);
    ::LineTo(dc, c.right - 1, c.bottom - 1);
    ::LineTo(dc, c.left, c.bottom - 1);
    ::LineTo(dc, c.left, c.top);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(edge);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

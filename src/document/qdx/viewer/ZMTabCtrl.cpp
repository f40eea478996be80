/*
 * Draws a horizontal strip of tabs in a window of its own and turns clicks on it into WM_NOTIFY
 * messages to the parent. Painting also does the layout: DrawTabs asks Layout whether the tabs fit
 * and stores in the tabs it draws the rectangles that OnClick and RemoveTab read later, so hit
 * tests follow the last paint. The position of a child scroll bar is the index of the first tab
 * shown. Changes to the tabs or the scroll position end in Invalidate, which brings the next
 * paint. The object owns its tab records, brushes, pen and font.
 */
#include "viewer/ZMTabCtrl.h"

#include <algorithm>
#include <cstring>

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformLocale.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

const char16_t kTabClass[] = u"CZMTabCtrl";
const char16_t kTabProp[] = u"CZMTabCtrl";

// Gives a new[] copy that the tab record owns and that must go with delete[]. Null gives an empty
// string, so a tab's text and tooltip can be read without a null check.
char* Copy(const char* aText)
{
    const size_t n = aText != nullptr ? std::strlen(aText) : 0;
    char* out = new char[n + 1];
    if (n != 0)
        std::memcpy(out, aText, n);
    out[n] = 0;
    return out;
}

// LineTo leaves out the end point itself, so a line from 0 to 80 colours pixels 0 to 79.
void Line(HDC aDc, int aX1, int aY1, int aX2, int aY2)
{
    MoveToEx(aDc, aX1, aY1, nullptr);
    LineTo(aDc, aX2, aY2);
}

} // namespace

// Shortens by bytes, not characters: up to 14 bytes pass unchanged, longer titles get a leading
// blank and are cut. "ABCDEFGHIJKLMNOP" has 16 bytes and becomes " ABCDEFGHIJK...", that is 12
// bytes with the blank, then the dots.
std::string ZMTabTitle(const char* aText)
{
    const std::string title = aText != nullptr ? aText : "";
    if (title.size() <= 14)
        return title;
    const std::string blanked = " " + title;
    // A double-byte character that starts at the 12th byte comes whole. The walk goes by characters: a follower
    // byte that looks like a lead byte must not pull in a further byte and split the next character.
    size_t at = 0;
    while (at < 11)
        at += IsDBCSLeadByte(BYTE(blanked[at])) ? 2 : 1;
    // The walk ends at 11 or 12. At 12 a double-byte character has just filled bytes 10 and 11, so
    // 12 bytes end cleanly. At 11 a lead byte needs its follower too, hence 13. The blanked title
    // has at least 16 bytes here, so both indexes exist.
    const size_t keep = at == 11 && IsDBCSLeadByte(BYTE(blanked[11])) ? 13 : 12;
    return blanked.substr(0, keep) + "...";
}

// The charset follows the system's default language, for example 1041 gives 128, and a language
// not listed keeps 0. A negative height asks for the character height rather than the cell height.
// The caller owns the font and deletes it.
HFONT QDXCreateFont(const char* aFace, int aHeight, bool aBold, bool aItalic, bool aUnderline, bool aStrikeOut)
{
    BYTE charset = 0;
    switch (GetSystemDefaultLangID()) {
    case 1028:
    case 3076:
    case 4100:
        charset = 136;
        break;
    case 1041:
        charset = 128;
        break;
    case 1042:
    case 2066:
        charset = 130;
        break;
    case 2052:
        charset = 134;
        break;
    default:
        break;
    }
    return CreateFontA(aHeight, 0, 0, 0, aBold ? FW_BOLD : FW_NORMAL, aItalic, aUnderline, aStrikeOut, charset, 0, 0, 0,
                       0, aFace);
}

// Draws a bitmap while leaving out one colour, by way of a monochrome mask. The bitmap must not be
// selected into another DC during the call, since GDI allows it in one at a time.
void QDXDrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aSourceX,
                              int aSourceY, COLORREF aTransparent)
{
    // The size comes in device pixels, but the last two copies write through the target's mapping,
    // so they need it in logical units. The off-screen DCs have the default mapping and take the
    // pixel size as it is.
    POINT corners[2] = {{0, 0}, {aWidth, aHeight}};
    DPtoLP(aDc, corners, 2);
    const int w = std::abs(corners[1].x - corners[0].x), h = std::abs(corners[1].y - corners[0].y);
    HDC image = CreateCompatibleDC(aDc), source = CreateCompatibleDC(aDc), mask = CreateCompatibleDC(aDc);
    HBITMAP imageBitmap = CreateCompatibleBitmap(aDc, aWidth, aHeight);
    HBITMAP maskBitmap = CreateBitmap(aWidth, aHeight, 1, 1, nullptr);
    HGDIOBJ oldImage = SelectObject(image, imageBitmap);
    HGDIOBJ oldSource = SelectObject(source, aBitmap);
    HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
    const RECT all{0, 0, aWidth, aHeight};
    FillRect(image, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    FillRect(mask, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // In a copy from colour to monochrome, pixels equal to the source's background colour turn
    // white and the others black. Setting that colour to the transparent one is what makes the
    // mask.
    SetBkColor(source, aTransparent);
    SetTextColor(source, RGB(0, 0, 0));
    BitBlt(mask, 0, 0, aWidth, aHeight, source, aSourceX, aSourceY, SRCCOPY);
    BitBlt(image, 0, 0, aWidth, aHeight, source, aSourceX, aSourceY, SRCCOPY);
    BitBlt(image, 0, 0, aWidth, aHeight, mask, 0, 0, 0x00220326);
    // The AND keeps the target where the mask is white and blackens it where the picture goes; the
    // OR then adds the picture. This needs an image that is black in its transparent parts, and a
    // target whose text colour is black and background colour white, since GDI paints mask bits
    // with those.
    BitBlt(aDc, aX, aY, w, h, mask, 0, 0, SRCAND);
    BitBlt(aDc, aX, aY, w, h, image, 0, 0, SRCPAINT);
    // A bitmap still selected into a DC cannot be deleted, so the old ones go back first. This
    // also releases the caller's bitmap.
    SelectObject(image, oldImage);
    SelectObject(source, oldSource);
    SelectObject(mask, oldMask);
    DeleteObject(imageBitmap);
    DeleteObject(maskBitmap);
    DeleteDC(image);
    DeleteDC(source);
    DeleteDC(mask);
}

// The brushes and the pen last as long as the object, not the window. Tabs can be added before
// Create, because Invalidate does nothing without a window.
CZMTabCtrl::CZMTabCtrl(int aId, COLORREF aBackground, COLORREF aTab, COLORREF aSelected, COLORREF aAccent,
                       COLORREF aLine)
    : m_nId(aId), m_background(aBackground), m_tab(aTab), m_selected(aSelected), m_accent(aAccent), m_line(aLine),
      m_hBackground(CreateSolidBrush(aBackground)), m_hTab(CreateSolidBrush(aTab)),
      m_hSelected(CreateSolidBrush(aSelected)), m_hAccent(CreateSolidBrush(aAccent)),
      m_hLine(CreatePen(PS_SOLID, 1, aLine))
{}

CZMTabCtrl::~CZMTabCtrl()
{
    // The window goes first, while the object is still whole: DestroyWindow sends WM_DESTROY and
    // WM_NCDESTROY back into it. If the parent has already destroyed the window, the handle is
    // null here.
    if (m_hWnd != nullptr)
        DestroyWindow(m_hWnd);
    for (CZMTabItem* tab : m_tabs) {
        delete[] tab->text;
        delete[] tab->tooltip;
        delete tab;
    }
    for (HGDIOBJ o :
         {HGDIOBJ(m_hBackground), HGDIOBJ(m_hTab), HGDIOBJ(m_hSelected), HGDIOBJ(m_hAccent), HGDIOBJ(m_hLine)})
        DeleteObject(o);
}

HWND CZMTabCtrl::Create(HWND aParent, const RECT& aRect)
{
    // The class is registered once per process, on the first call, with the default procedure.
    // Each window gets its own procedure below, once its object is attached.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = HBRUSH(ULONG_PTR(COLOR_WINDOW + 1));
        wc.lpszClassName = kTabClass;
        return RegisterClassW(&wc);
    }();
    (void)atom;
    m_hWnd = CreateWindowExW(0, kTabClass, u"", WS_CHILD | WS_VISIBLE, aRect.left, aRect.top, aRect.right - aRect.left,
                             aRect.bottom - aRect.top, aParent, HMENU(ULONG_PTR(m_nId)), nullptr, nullptr);
    if (m_hWnd == nullptr)
        return nullptr;
    SetPropW(m_hWnd, kTabProp, HANDLE(this));
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(&CZMTabCtrl::WindowProc));
    // The real WM_CREATE went to the default procedure while the window was being made, so it is
    // repeated by hand. The handler needs m_hWnd, which is set by now.
    OnMessage(WM_CREATE, 0, 0);
    return m_hWnd;
}

LRESULT CALLBACK CZMTabCtrl::WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* bar = static_cast<CZMTabCtrl*>(GetPropW(aWindow, kTabProp));
    if (bar == nullptr)
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    // This is the window's last message. Clearing the handle turns later Invalidate calls into
    // no-ops and keeps the destructor from destroying the window again.
    if (aMessage == WM_NCDESTROY) {
        RemovePropW(aWindow, kTabProp);
        bar->m_hWnd = nullptr;
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    return bar->OnMessage(aMessage, aWParam, aLParam);
}

LRESULT CZMTabCtrl::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_CREATE: {
        m_hFont = QDXCreateFont("Arial", -12, false, false, false, false);
        RECT client{};
        GetClientRect(m_hWnd, &client);
        // The bar starts hidden, without WS_VISIBLE; Layout places and shows it when the tabs
        // don't fit. The height is held to at least 1 for a strip that is still very low.
        m_hScroll = CreateWindowExW(WS_EX_WINDOWEDGE, u"SCROLLBAR", u"Scroll", WS_CHILD | SBS_HORZ,
                                    client.right - m_nRightReserve - 30, client.top + 3, 30,
                                    std::max(int(client.bottom - 2 - 2 - 3), 1), m_hWnd, nullptr, nullptr, nullptr);
        if (m_hScroll != nullptr) {
            SetScrollRange(m_hScroll, SB_CTL, 0, 100, FALSE);
            SetScrollPos(m_hScroll, SB_CTL, 0, FALSE);
        }
        return 0;
    }
    // The font was made in WM_CREATE and is deleted here. The two bitmaps are just let go of, not
    // deleted.
    case WM_DESTROY:
        if (m_hFont != nullptr)
            DeleteObject(m_hFont);
        m_hFont = nullptr;
        m_hCloseBitmap = nullptr;
        m_hTabBitmap = nullptr;
        return 0;
    case WM_SIZE:
        if (m_hScroll != nullptr && IsWindowVisible(m_hScroll)) {
            RECT c{};
            GetClientRect(m_hWnd, &c);
            MoveWindow(m_hScroll, c.right - 35, c.top + 3, 30, c.bottom - 2 - c.top - 3, TRUE);
        }
        return 0;
    case WM_ERASEBKGND: {
        RECT c{};
        GetClientRect(m_hWnd, &c);
        DrawBackground(HDC(aWParam), c);
        // A nonzero result says that the background is done, so the default procedure doesn't fill
        // it with the class brush.
        return 1;
    }
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_HSCROLL:
        OnScroll(LOWORD(aWParam));
        return 0;
    // The press is swallowed; selecting and closing happen on release.
    case WM_LBUTTONDOWN:
        return 0;
    case WM_LBUTTONUP:
        // The coordinates are signed 16-bit values: -5 arrives as 65531, and the cast to short
        // brings it back.
        OnClick(POINT{short(LOWORD(aLParam)), short(HIWORD(aLParam))});
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_hWnd, aMessage, aWParam, aLParam);
}

void CZMTabCtrl::Invalidate()
{
    if (m_hWnd != nullptr)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CZMTabCtrl::SetTabWidth(int aWidth)
{
    m_nTabWidth = aWidth;
    Invalidate();
}

void CZMTabCtrl::SetLeftOffset(int aOffset)
{
    m_nLeftOffset = aOffset;
    Invalidate();
}

int CZMTabCtrl::GetScrollPosition() const
{
    return m_hScroll != nullptr ? GetScrollPos(m_hScroll, SB_CTL) : 0;
}

void CZMTabCtrl::AddTab(const char* aText, int aId, int aWidth, int aState)
{
    auto* tab = new CZMTabItem;
    tab->text = Copy(aText);
    tab->id = aId;
    tab->width = aWidth;
    tab->state = aState;
    // A tab without a title still gets a non-empty tooltip text.
    tab->tooltip = Copy(aText != nullptr && aText[0] != 0 ? aText : "asd");
    m_tabs.push_back(tab);
    if (aState != 0)
        m_pSelected = tab;
    Invalidate();
}

// Selects without telling the parent; the notification comes from OnClick. Every other tab drops
// to state 0, even one in state 2. If tabs share the id, all of them get state 1 and the last
// becomes m_pSelected.
BOOL CZMTabCtrl::SelectTab(int aId)
{
    BOOL found = FALSE;
    for (CZMTabItem* tab : m_tabs) {
        if (tab->id == aId) {
            tab->state = 1;
            m_pSelected = tab;
            found = TRUE;
        } else {
            tab->state = 0;
        }
    }
    Invalidate();
    return found;
}

CZMTabItem* CZMTabCtrl::FindTab(int aId) const
{
    for (CZMTabItem* tab : m_tabs) {
        if (tab->id == aId)
            return tab;
    }
    return nullptr;
}

CZMTabItem* CZMTabCtrl::GetPreviousTab(int aId) const
{
    // Starts at the second tab, as the first has none before it. The first tab and an unknown id
    // both give null.
    for (size_t i = 1; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->id == aId)
            return m_tabs[i - 1];
    }
    return nullptr;
}

CZMTabItem* CZMTabCtrl::GetNextTab(int aId) const
{
    // Written as i + 1 < size because size() - 1 would wrap round to a huge value for an empty
    // list.
    for (size_t i = 0; i + 1 < m_tabs.size(); ++i) {
        if (m_tabs[i]->id == aId)
            return m_tabs[i + 1];
    }
    return nullptr;
}

// Deletes the tab and its texts, so pointers from FindTab and its neighbours die with it. No other
// tab is selected in its place; that is left to the caller. The result is 1 even for an unknown
// id.
int CZMTabCtrl::RemoveTab(int aId)
{
    if (m_pSelected != nullptr && m_pSelected->id == aId)
        m_pSelected = nullptr;
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [aId](CZMTabItem* aTab) { return aTab->id == aId; });
    if (it == m_tabs.end()) {
        Invalidate();
        return 1;
    }
    CZMTabItem* selected = nullptr;
    for (auto r = m_tabs.rbegin(); r != m_tabs.rend(); ++r) {
        if ((*r)->state == 1) {
            selected = *r;
            break;
        }
    }
    RECT client{};
    if (m_hWnd != nullptr)
        GetClientRect(m_hWnd, &client);
    // Scrolls back one tab when the last one goes or when room for a tab is free right of the
    // selected one. With tab width 80, a client width of 500 and the selected tab ending at 400,
    // 80 < 100 holds. This must run before the delete, since it reads the tab and perhaps its
    // rectangle.
    if (*it == m_tabs.back() || (selected != nullptr && m_nTabWidth < client.right - selected->rect.right))
        OnScroll(SB_LINELEFT);
    delete[](*it)->text;
    delete[](*it)->tooltip;
    delete *it;
    m_tabs.erase(it);
    Invalidate();
    return 1;
}

// Decides whether the tabs fit, shows or hides the scroll bar to match, and stores the count that
// OnScroll uses as its limit. It runs within painting, so the bar is moved without asking for a
// repaint.
bool CZMTabCtrl::Layout(const RECT& aRect, int* aVisible)
{
    const int n = int(m_tabs.size());
    const bool overflow = n * (m_nTabWidth + 16) + m_nLeftOffset > aRect.right - aRect.left;
    if (m_hScroll != nullptr) {
        if (overflow) {
            MoveWindow(m_hScroll, aRect.right - m_nRightReserve - 30, aRect.top + 3, 30,
                       aRect.bottom - 2 - aRect.top - 3, FALSE);
            ShowWindow(m_hScroll, SW_SHOW);
        } else {
            ShowWindow(m_hScroll, SW_HIDE);
        }
    }
    // Example with tab width 80, offset 0 and a width of 900: ten tabs need 10 * 96 = 960, so they
    // overflow, and 900 / 93 - 1 gives 8.
    m_nVisible = overflow ? (aRect.right - aRect.left - m_nLeftOffset) / (m_nTabWidth + 13) - 1 : n;
    if (aVisible != nullptr)
        *aVisible = m_nVisible;
    return overflow;
}

void CZMTabCtrl::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc == nullptr)
        return;
    HGDIOBJ oldFont = SelectObject(dc, m_hFont);
    RECT r{};
    GetClientRect(m_hWnd, &r);
    r.bottom -= 2;
    HGDIOBJ oldPen = SelectObject(dc, m_hLine);
    // The base line is drawn before the tabs so that the selected tab's body covers it and looks
    // open at the bottom. DrawNormal draws its own piece again.
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    SelectObject(dc, oldPen);
    DrawTabs(dc, r);
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
}

void CZMTabCtrl::DrawBackground(HDC aDc, const RECT& aRect)
{
    FillRect(aDc, &aRect, m_hBackground);
}

void CZMTabCtrl::DrawSeparator(HDC aDc, POINT aFrom, POINT aTo)
{
    HGDIOBJ old = SelectObject(aDc, m_hLine);
    Line(aDc, aFrom.x, aFrom.y, aTo.x, aTo.y);
    SelectObject(aDc, old);
}

void CZMTabCtrl::DrawTitle(HDC aDc, RECT aRect, const CZMTabItem& aItem)
{
    const std::string title = ZMTabTitle(aItem.text);
    const int oldBk = SetBkMode(aDc, TRANSPARENT);
    DrawTextA(aDc, title.c_str(), int(title.size()), &aRect, DT_CENTER);
    SetBkMode(aDc, oldBk);
}

void CZMTabCtrl::DrawSelected(HDC aDc, const RECT& aTab, const CZMTabItem& aItem)
{
    // From the top: the inset, a 3-pixel accent band, then the body down to the lower edge.
    const RECT band{aTab.left, aTab.top + m_nTopInset, aTab.right, aTab.top + m_nTopInset + 3};
    FillRect(aDc, &band, m_hAccent);
    const RECT body{aTab.left, band.bottom, aTab.right, aTab.bottom};
    if (m_hTabBitmap != nullptr) {
        BITMAP bm{};
        GetObjectW(m_hTabBitmap, sizeof(bm), &bm);
        HDC src = CreateCompatibleDC(aDc);
        HGDIOBJ old = SelectObject(src, m_hTabBitmap);
        StretchBlt(aDc, body.left, body.top, body.right - body.left, body.bottom - body.top, src, 0, 0, bm.bmWidth,
                   bm.bmHeight, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
    } else {
        FillRect(aDc, &body, m_hSelected);
    }
    const RECT title{aTab.left, band.bottom, aTab.right, aTab.bottom - m_nTextBottomInset};
    DrawTitle(aDc, title, aItem);
    if (m_bShowClose == 0)
        return;
    if (m_hCloseBitmap != nullptr) {
        BITMAP bm{};
        GetObjectW(m_hCloseBitmap, sizeof(bm), &bm);
        QDXDrawTransparentBitmap(aDc, title.right - bm.bmWidth, title.top, bm.bmWidth, bm.bmHeight, m_hCloseBitmap, 0,
                                 0, RGB(255, 0, 255));
    } else {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(aDc, pen);
        // The cross spans right - 9 to right - 3, the same columns that OnClick takes as the close
        // area. Move both together.
        Line(aDc, title.right - 9, title.top, title.right - 3, title.top + 6);
        Line(aDc, title.right - 3, title.top, title.right - 9, title.top + 6);
        SelectObject(aDc, old);
        DeleteObject(pen);
    }
}

void CZMTabCtrl::DrawNormal(HDC aDc, const RECT& aTab, const CZMTabItem& aItem)
{
    HGDIOBJ old = SelectObject(aDc, m_hLine);
    // The inset is used without adding aTab.top, which works because the strip starts at the
    // client area's top, 0.
    Line(aDc, aTab.left, m_nTopInset + 2, aTab.right, m_nTopInset + 2);
    const RECT body{aTab.left, m_nTopInset + 3, aTab.right, aTab.bottom};
    if (m_hTabBitmap != nullptr) {
        BITMAP bm{};
        GetObjectW(m_hTabBitmap, sizeof(bm), &bm);
        HDC src = CreateCompatibleDC(aDc);
        HGDIOBJ oldBitmap = SelectObject(src, m_hTabBitmap);
        StretchBlt(aDc, body.left, body.top, body.right - body.left, body.bottom - body.top, src, 0, 0, bm.bmWidth,
                   bm.bmHeight, SRCCOPY);
        SelectObject(src, oldBitmap);
        DeleteDC(src);
    } else {
        FillRect(aDc, &body, m_hTab);
    }
    DrawTitle(aDc, body, aItem);
    // Comes after the body, which would otherwise paint over it.
    Line(aDc, aTab.left, aTab.bottom - 1, aTab.right, aTab.bottom - 1);
    SelectObject(aDc, old);
}

// Places the tabs from left to right and records their rectangles. When they overflow, drawing
// begins at the scroll position and is clipped short of the scroll bar; when they fit, the
// position is ignored and all are laid out from the first.
void CZMTabCtrl::DrawTabs(HDC aDc, const RECT& aRect)
{
    int x = aRect.left + m_nLeftOffset;
    int visible = 0;
    const bool overflow = Layout(aRect, &visible);
    int first = 0;
    const int saved = SaveDC(aDc);
    if (overflow) {
        HRGN clip = CreateRectRgn(x, 0, aRect.right - m_nRightReserve - 30, aRect.bottom);
        // The DC keeps a copy of the region, so ours can be deleted at once. RestoreDC lifts the
        // clipping again.
        SelectClipRgn(aDc, clip);
        DeleteObject(clip);
        first = GetScrollPosition();
    }
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        CZMTabItem& tab = *m_tabs[size_t(i)];
        if (overflow) {
            // Takes in one tab beyond the count, which the clipping may cut: first 0 and visible 8
            // draw tabs 0 to 8.
            if (i > first + visible)
                break;
            if (i < first) {
                // A tab scrolled out on the left gets an empty rectangle, which PtInRect cannot
                // hit.
                tab.rect = RECT{};
                continue;
            }
        }
        const RECT t{x, aRect.top, x + tab.width, aRect.bottom};
        // A tab in state 2 is not drawn, yet it keeps its room, rectangle and separator.
        if (tab.state == 1)
            DrawSelected(aDc, t, tab);
        else if (tab.state != 2)
            DrawNormal(aDc, t, tab);
        tab.rect = t;
        tab.height = t.bottom - t.top;
        const int sx = x + tab.width + 1;
        DrawSeparator(aDc, POINT{sx, aRect.top + m_nTopInset}, POINT{sx, aRect.bottom});
        // A tab of width 80 at x 0 fills 0 to 79, its separator stands at 81 and the next tab
        // starts at 82.
        x += tab.width + 2;
    }
    RestoreDC(aDc, saved);
}

void CZMTabCtrl::OnClick(POINT aPoint)
{
    if (m_bInputDisabled != 0)
        return;
    NMHDR header{};
    header.hwndFrom = m_hWnd;
    header.idFrom = UINT_PTR(m_nId);
    header.code = kZMTabSelected;
    const CZMTabItem* s = m_pSelected;
    // The close area is tested first because it lies inside the selected tab's rectangle. It
    // covers the tab's full height, not just the cross.
    if (s != nullptr && aPoint.x >= s->rect.right - 9 && aPoint.x < s->rect.right - 3 && aPoint.y >= s->rect.top &&
        aPoint.y < s->height) {
        if (m_bCloseDisabled != 0)
            return;
        header.code = kZMTabClose;
    } else {
        if (m_bSelectDisabled != 0)
            return;
        CZMTabItem* hit = nullptr;
        for (CZMTabItem* tab : m_tabs) {
            if (PtInRect(&tab->rect, aPoint)) {
                hit = tab;
                break;
            }
        }
        // A click on the tab already selected, or beside the tabs, sends nothing.
        if (hit == nullptr || hit == m_pSelected)
            return;
        SelectTab(hit->id);
    }
    // WPARAM carries the tab's id, not the control's, which is in idFrom. For a close the tab is
    // still there, and removing it is up to the parent. The call returns after the parent has
    // handled it, and Invalidate then uses this object, so the handler must not delete it.
    SendMessageW(GetParent(m_hWnd), WM_NOTIFY, WPARAM(m_pSelected != nullptr ? m_pSelected->id : 0), LPARAM(&header));
    Invalidate();
}

// The bar doesn't move its own thumb, so the position is set here. Codes other than the two single
// steps are ignored.
void CZMTabCtrl::OnScroll(int aCode)
{
    const int position = GetScrollPosition();
    const int n = int(m_tabs.size());
    if (aCode == SB_LINERIGHT) {
        // Stops once the last tab is in range. With ten tabs and m_nVisible 8, position 0 passes
        // as 8 < 9, and position 1 stops as 8 < 8 fails; tabs 1 to 9 are then drawn.
        if (m_nVisible < n - position - 1)
            SetScrollPos(m_hScroll, SB_CTL, position + 1, TRUE);
    } else if (aCode == SB_LINELEFT) {
        if (position > 0)
            SetScrollPos(m_hScroll, SB_CTL, position - 1, TRUE);
    } else {
        return;
    }
    Invalidate();
}

/*
 * Runs an owner-drawn button whose look depends on a few flags and a set of bitmaps. Binding a
 * window, by subclassing or by creation, runs Init, which resets style, bitmaps and flags, so the
 * setters belong after it. Mouse and click handlers change the hover and pushed flags and
 * invalidate the window; the redraw comes back as a reflected draw request to DrawItem, which
 * picks one bitmap from the flags. The tool tip object lives from Init to WM_DESTROY, while its
 * text is kept by the button itself and handed over at each hover.
 */
#include "UPellamBmpButton.h"

#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"

#include <cstring>
#include <new>

#include "internal/UNBitmapHelpers.h"
#include "UToolTip.h"

namespace {

// Used both for drawing and for building the window region, so the two agree on which pixels are
// see-through.
constexpr COLORREF kTransparent = RGB(255, 0, 255);
// Shared by the divider drawing and the hit test in OnLButtonUp, so the strip seen is the strip
// that reacts.
constexpr int kDropDownEdge = 12;
constexpr UINT kHoverMs = 50;
constexpr UINT kVkExecute = 43;

void Line(HDC aDc, int aX1, int aY1, int aX2, int aY2)
{
    // LineTo leaves out its end point: a line from x 1 to x 9 colours 1 to 8.
    MoveToEx(aDc, aX1, aY1, nullptr);
    LineTo(aDc, aX2, aY2);
}

// Counts units without the terminator, so "ab" gives 2 and a copy needs 3. The text must not be
// null.
size_t Length(const char16_t* aText)
{
    size_t n = 0;
    while (aText[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace

CUPellamBmpButton::CUPellamBmpButton()
{
    m_clrText = GetSysColor(COLOR_WINDOWTEXT);
    m_uTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    m_clrBorder = RGB(87, 87, 87);
    m_clrTopline = RGB(178, 178, 178);
    m_clrInLine = RGB(170, 170, 170);
}

// A copy is a new, unbound button: a window, its bitmaps and its tool tip have one owner only.
CUPellamBmpButton::CUPellamBmpButton(const CUPellamBmpButton& /*aOther*/) : CUPellamBmpButton() {}

// Assigning changes nothing: the target keeps its own window, bitmaps and tip, so no handle gets a
// second owner.
CUPellamBmpButton& CUPellamBmpButton::operator=(const CUPellamBmpButton& /*aOther*/)
{
    return *this;
}

CUPellamBmpButton::~CUPellamBmpButton()
{
    // Without the flag the bitmaps stay alive after the button. Init clears it, so SetCanDelGDI
    // has to follow the binding.
    if (m_bCanDelGDI) {
        for (HBITMAP* slot :
             {&m_hBitmapEx, &m_hBmpNormal, &m_hBmpOver, &m_hBmpPushed, &m_hBmpFocus, &m_hBmpDisable, &m_hBmpAlert}) {
            if (*slot != nullptr) {
                DeleteObject(*slot);
                *slot = nullptr;
            }
        }
    }
    // This may be the stock font from Init; DeleteObject has no effect on stock objects.
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
    m_nPushedState = 0;
    // Still set only if OnDestroy has not run for the tip, since that handler deletes it and
    // clears the pointer.
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->IsWindow()) {
            m_pToolTip->DestroyWindow();
        }
        delete m_pToolTip;
        m_pToolTip = nullptr;
    }
    delete[] m_pToolTipText;
    m_pToolTipText = nullptr;
}

BOOL CUPellamBmpButton::SubclassWindow(HWND aWindow)
{
    // Has to succeed before Init, which reads and changes the window through m_hWnd. On failure
    // the button's settings stay untouched.
    if (!CWindowImpl<CUPellamBmpButton, CWindow>::SubclassWindow(aWindow)) {
        return FALSE;
    }
    Init();
    return TRUE;
}

void CUPellamBmpButton::Init()
{
    // The state bitmaps are let go, not deleted: the owner sets them after binding.
    m_hBmpNormal = m_hBmpPushed = m_hBmpFocus = m_hBmpDisable = m_hBmpOver = nullptr;
    m_nPushedState = 0;
    m_clrText = GetSysColor(COLOR_WINDOWTEXT);
    m_uTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // A font chosen before binding is kept; only an empty slot gets the default.
    if (m_hFont == nullptr) {
        m_hFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    m_nBold = 0;
    m_clrBorder = RGB(87, 87, 87);
    m_clrTopline = RGB(178, 178, 178);
    m_clrInLine = RGB(170, 170, 170);
    m_hBitmapEx = nullptr;
    m_nTextAlign = 1;
    m_nStyle = 3;
    m_bHover = 0;
    m_bTracking = 0;
    m_bCanDelGDI = 0;
    m_bAlert = 0;
    m_bKeyClick = 0;

    if (m_pToolTip == nullptr) {
        // If memory runs out the button works without a tip, as the code that uses the pointer
        // tests it for null.
        m_pToolTip = new (std::nothrow) CUToolTip;
        if (m_pToolTip != nullptr) {
            m_pToolTip->Create(nullptr, RECT{0, 0, 0, 0}, nullptr, WS_POPUP | WS_VISIBLE,
                               WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
            m_pToolTip->SetParent(m_hWnd);
        }
    }

    RECT r{};
    GetWindowRect(&r);
    // The current height picks one of two fixed ones: a 20-pixel button becomes 19 high, a
    // 21-pixel one 25. Width and position stay.
    m_bTall = (r.bottom - r.top) < 21 ? 0 : 1;
    m_nDlgBtnHeight = m_bTall ? 25 : 19;
    SetWindowPos(nullptr, 0, 0, r.right - r.left, m_nDlgBtnHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);

    DWORD style = GetStyle();
    // Button types are numbers, not separate flags, so the old type is cleared first: a radio
    // button's 4 combined with owner draw's 11 would give 15, another type. Owner draw is what
    // makes the system ask for painting through WM_DRAWITEM.
    style = (style & ~(static_cast<DWORD>(BS_TYPEMASK) | BS_NOTIFY)) | BS_OWNERDRAW;
    SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
}

// Set the style before the bitmaps and the text alignment: their setters read it when called, and
// nothing is reapplied here. There is no repaint either.
void CUPellamBmpButton::SetStyle(int aStyle)
{
    m_nStyle = aStyle;
}

void CUPellamBmpButton::ShapeTo(HBITMAP aBitmap)
{
    if (aBitmap == nullptr || m_hWnd == nullptr) {
        return;
    }
    HRGN region = BitmapToRegion(aBitmap, kTransparent, 0);
    // After a successful call the system owns the region, and deleting it would break the window's
    // shape; it is ours to free only on failure.
    if (region != nullptr && !::SetWindowRgn(m_hWnd, region, TRUE)) {
        DeleteObject(region);
    }
}

// Giving the same handle again keeps it alive, and null empties the slot. A null bitmap leaves the
// present window shape as it is, because ShapeTo ignores it.
void CUPellamBmpButton::ReplaceBitmap(HBITMAP& aSlot, HBITMAP aBitmap, bool aShapes)
{
    // The slot's bitmap is deleted whatever the can-delete flag says: the setter replaces what it was given.
    if (aSlot != nullptr && aSlot != aBitmap) {
        DeleteObject(aSlot);
    }
    aSlot = aBitmap;
    if (aShapes) {
        ShapeTo(aBitmap);
    }
}

// Under styles 4 and 9 each state setter reshapes the window, so the last non-null bitmap set
// decides the outline. Style 10 takes its shape from the normal bitmap alone.
void CUPellamBmpButton::SetBmpNormal(HBITMAP aBitmap)
{
    ReplaceBitmap(m_hBmpNormal, aBitmap, m_nStyle == 4 || m_nStyle == 9 || m_nStyle == 10);
}

void CUPellamBmpButton::SetBmpPushed(HBITMAP aBitmap)
{
    ReplaceBitmap(m_hBmpPushed, aBitmap, m_nStyle == 4 || m_nStyle == 9);
}

void CUPellamBmpButton::SetBmpFocus(HBITMAP aBitmap)
{
    ReplaceBitmap(m_hBmpFocus, aBitmap, m_nStyle == 4 || m_nStyle == 9);
}

void CUPellamBmpButton::SetBmpOver(HBITMAP aBitmap)
{
    ReplaceBitmap(m_hBmpOver, aBitmap, m_nStyle == 4 || m_nStyle == 9);
}

void CUPellamBmpButton::SetBmpDisable(HBITMAP aBitmap)
{
    ReplaceBitmap(m_hBmpDisable, aBitmap, m_nStyle == 4 || m_nStyle == 9);
}

void CUPellamBmpButton::SetBmpAlert(HBITMAP aBitmap)
{
    ReplaceBitmap(m_hBmpAlert, aBitmap, m_nStyle == 4 || m_nStyle == 9);
}

void CUPellamBmpButton::SetBitmapEx(HBITMAP aBitmap)
{
    // Null is ignored, so this slot cannot be emptied through the setter.
    if (aBitmap != nullptr) {
        m_hBitmapEx = aBitmap;
    }
}

void CUPellamBmpButton::SetCanDelGDI(int aCanDelete)
{
    m_bCanDelGDI = aCanDelete;
}

// Any non-zero value counts as pushed. The state is stored even without a window; only the repaint
// needs one. Style 12 is the one that shows it.
void CUPellamBmpButton::SetPushedState(int aPushed)
{
    m_nPushedState = aPushed;
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
    }
}

int CUPellamBmpButton::GetPushedState() const
{
    return m_nPushedState;
}

void CUPellamBmpButton::SetAlert(int aAlert)
{
    m_bAlert = aAlert;
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        Invalidate(TRUE);
    }
}

int CUPellamBmpButton::GetAlert() const
{
    return m_bAlert;
}

// The tip window gets the text only in OnMouseHover, so a change made while the tip is showing
// appears at the next hover.
BOOL CUPellamBmpButton::SetToolTip(LPCWSTR aText)
{
    const auto* text = reinterpret_cast<const char16_t*>(aText);
    if (text == nullptr) {
        delete[] m_pToolTipText;
        m_pToolTipText = nullptr;
        return TRUE;
    }
    size_t n = Length(text);
    auto* copy = new (std::nothrow) char16_t[n + 1];
    if (copy == nullptr) {
        return FALSE;
    }
    // The copy is complete before the old text goes, so a failed allocation loses nothing and
    // aText may even point at the old text. The extra unit is the terminator.
    std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    delete[] m_pToolTipText;
    m_pToolTipText = copy;
    return TRUE;
}

void CUPellamBmpButton::HideToolTip()
{
    if (m_pToolTip != nullptr && m_pToolTip->IsWindow()) {
        m_pToolTip->Hide();
    }
}

void CUPellamBmpButton::AutoSize()
{
    if (m_hBmpNormal == nullptr || m_hWnd == nullptr || !::IsWindow(m_hWnd)) {
        return;
    }
    // Starts from the client size wanted and lets the system add the frame: an 80 by 24 bitmap
    // with a one-pixel border gives a window of 82 by 26.
    RECT r{0, 0, GetBmpWidth(m_hBmpNormal), GetBmpHeight(m_hBmpNormal)};
    DWORD style = GetStyle();
    // GetMenu has no defined result for a child window, so only other windows are asked.
    BOOL menu = !(style & WS_CHILD) && ::GetMenu(m_hWnd) != nullptr;
    AdjustWindowRectEx(&r, style, menu, GetExStyle());
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only records the choice and its height; the window itself is resized in Init alone, which also
// overwrites both values.
void CUPellamBmpButton::SetDlgBtn_Style(int aTall)
{
    m_bTall = aTall;
    m_nDlgBtnHeight = aTall ? 25 : 19;
}

// Values other than 1, 2 and 3 are stored as 0. The text format follows only under style 9 and
// only for 1 and 2; in the other cases it keeps its last value.
void CUPellamBmpButton::SetTextAlign(int aAlign)
{
    switch (aAlign) {
    case 1:
        m_nTextAlign = 1;
        if (m_nStyle == 9) {
            m_uTextFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
        }
        break;
    case 2:
        m_nTextAlign = 2;
        if (m_nStyle == 9) {
            m_uTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        }
        break;
    case 3:
        m_nTextAlign = 3;
        break;
    default:
        m_nTextAlign = 0;
        break;
    }
}

// Takes ownership of the new font. A null handle, as from a failed font creation, changes nothing.
void CUPellamBmpButton::ReplaceFont(HFONT aFont)
{
    if (aFont == nullptr) {
        return; // keep the one there is rather than lose the text's font
    }
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    m_hFont = aFont;
}

void CUPellamBmpButton::SetTextFont(LOGFONTW aFont)
{
    ReplaceFont(CreateFontIndirectW(&aFont));
}

void CUPellamBmpButton::SetTextBold(int aBold)
{
    m_nBold = aBold;
    LOGFONTW font{};
    HFONT current = m_hFont != nullptr ? m_hFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Reads the present font back so that face and size survive the change. This must come before
    // ReplaceFont, which deletes that font.
    GetObjectW(current, sizeof(font), &font);
    font.lfItalic = 0;
    // Zero and negative values mean normal weight. Italic is dropped in either case.
    font.lfWeight = aBold > 0 ? 700 : 400;
    ReplaceFont(CreateFontIndirectW(&font));
}

// As with the two colour setters below, there is no repaint, and Init puts the default back, so
// call it after binding.
void CUPellamBmpButton::SetBorderColor(COLORREF aColor)
{
    m_clrBorder = aColor;
}

void CUPellamBmpButton::SetToplineColor(COLORREF aColor)
{
    m_clrTopline = aColor;
}

void CUPellamBmpButton::SetInLineColor(COLORREF aColor)
{
    m_clrInLine = aColor;
}

// Later tests override earlier ones, so their order is the priority of the states. The bitmap is
// chosen afresh from the item state and the button's flags at each call.
void CUPellamBmpButton::DrawItem(LPDRAWITEMSTRUCT aItem)
{
    if (aItem == nullptr) {
        return;
    }
    HDC dc = aItem->hDC;
    RECT rect = aItem->rcItem;
    UINT state = aItem->itemState;
    bool selected = (state & ODS_SELECTED) != 0;
    bool disabled = (state & ODS_DISABLED) != 0;
    bool checked = (state & ODS_CHECKED) != 0;
    bool focused = (state & ODS_FOCUS) != 0;
    SetBkMode(dc, TRANSPARENT);
    HBITMAP bitmap = nullptr;
    if (m_nStyle == 4) {
        if (selected) {
            bitmap = m_hBmpPushed;
        } else if (disabled) {
            bitmap = m_hBmpDisable;
        } else if (focused) {
            bitmap = m_hBmpFocus != nullptr ? m_hBmpOver : nullptr;
        } else if (checked) {
            bitmap = m_hBmpPushed != nullptr ? m_hBmpOver : nullptr;
        } else {
            bitmap = m_hBmpNormal;
        }
        if (bitmap == nullptr) {
            bitmap = m_hBmpNormal;
        }
        // Alert beats the item state, and hover beats alert unless the button is pressed: an
        // alerted button shows the hot bitmap under the mouse but the alert bitmap while held
        // down.
        if (m_bAlert) {
            bitmap = m_hBmpAlert;
        }
        if (m_bHover && m_hBmpOver != nullptr && !selected) {
            bitmap = m_hBmpOver;
        }
    } else if (m_nStyle == 12) {
        if (selected) {
            bitmap = m_hBmpPushed;
        } else if (disabled) {
            bitmap = m_hBmpDisable;
        } else if (focused) {
            bitmap = m_hBmpFocus;
        } else {
            bitmap = m_hBmpNormal;
        }
        if (bitmap == nullptr) {
            bitmap = m_hBmpNormal;
        }
        // From here the last match wins: with alert, hover and the pushed state all set, the
        // pushed bitmap is shown. An override may bring in an empty slot, which the check after
        // the branches replaces with the normal bitmap.
        if (m_bAlert) {
            bitmap = m_hBmpAlert;
        }
        if (m_bHover) {
            bitmap = m_hBmpFocus;
        }
        if (m_nPushedState) {
            bitmap = m_hBmpPushed;
        }
    } else {
        // Other styles paint nothing here, but a press still shows up as the selected state and
        // takes the tip away.
        if (selected && m_pToolTip != nullptr && m_pToolTip->IsShow()) {
            m_pToolTip->Hide();
        }
        return;
    }
    // A state whose bitmap is missing shows the normal one; without that nothing is drawn.
    if (bitmap == nullptr) {
        bitmap = m_hBmpNormal;
    }
    if (bitmap != nullptr) {
        DrawBKBmp(dc, bitmap, rect);
    }
}

void CUPellamBmpButton::MeasureItem(LPMEASUREITEMSTRUCT aItem)
{
    if (aItem == nullptr) {
        return;
    }
    if (aItem->CtlType == ODT_MENU) {
        aItem->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
        return;
    }
    // No window DC is needed to measure the system font. The old font goes back in before the
    // screen DC is released.
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    aItem->itemHeight = static_cast<UINT>(metrics.tmHeight);
}

LRESULT CUPellamBmpButton::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    // The BUTTON class finishes its own creation first; Init then changes the style and size of a
    // complete window. A subclassed button is past WM_CREATE, which is why SubclassWindow calls
    // Init too.
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    Init();
    return result;
}

// Serves both gaining and losing focus. The message counts as handled, so the BUTTON class does
// not do its own focus work.
LRESULT CUPellamBmpButton::OnFocus(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    return 0;
}

LRESULT CUPellamBmpButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // One request covers a whole visit of the mouse: the flag stays set until OnMouseLeave, so
    // later moves do not restart the hover timer. If the request fails the flag stays 0 and the
    // next move tries again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
        m_bTracking = TrackMouseEvent(&track) ? 1 : 0;
    }
    // The BUTTON class still needs the moves, for instance to follow the mouse while the button is
    // held.
    aHandled = FALSE;
    return 0;
}

LRESULT CUPellamBmpButton::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    m_bHover = 1;
    Invalidate(TRUE);
    if (m_pToolTipText != nullptr && m_pToolTip != nullptr && m_pToolTip->IsWindow()) {
        // Handing over the text at each hover picks up whatever SetToolTip stored last.
        m_pToolTip->SetTipText(reinterpret_cast<LPCWSTR>(m_pToolTipText));
        m_pToolTip->Show();
    }
    return 0;
}

LRESULT CUPellamBmpButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    m_bHover = 0;
    // Lets the next mouse move ask for tracking again; without it hover would work only once.
    m_bTracking = 0;
    HideToolTip();
    Invalidate(TRUE);
    return 0;
}

LRESULT CUPellamBmpButton::OnEnable(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    return DefWindowProc(aMessage, aWParam, aLParam);
}

LRESULT CUPellamBmpButton::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    // Lets the release go on to the BUTTON class, which turns it into a click.
    aHandled = FALSE;
    if (m_nStyle != 11) {
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    // Narrows the client area to its right strip: at a width of 80 it covers x 68 to 79, as
    // PtInRect leaves out the right edge.
    client.left = client.right - kDropDownEdge;
    POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    if (::PtInRect(&client, p)) {
        // The BUTTON class took the mouse capture on the press and will not see this release, so
        // the capture has to be given up here.
        ReleaseCapture();
        aHandled = TRUE;
    }
    return 0;
}

LRESULT CUPellamBmpButton::OnGetDlgCode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    LRESULT code = DefWindowProc(aMessage, aWParam, aLParam);
    const auto* msg = reinterpret_cast<const MSG*>(aLParam);
    // The dialog manager passes the key message it is about to process, or null for a general
    // query. Return and Execute click this button at once, so the parent's handler has run before
    // the answer is given.
    if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == kVkExecute)) {
        ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_hWnd));
        // Tells OnKeyDown that the click has been sent, so that the same key does not click twice.
        m_bKeyClick = 1;
        // Keeps the key with the button; otherwise the dialog would go on to use Return for its
        // default button.
        code |= DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT CUPellamBmpButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->IsWindow()) {
            m_pToolTip->DestroyWindow();
        }
        delete m_pToolTip;
        // Cleared so that the destructor and late calls to HideToolTip find no tip. The text stays
        // for a later binding.
        m_pToolTip = nullptr;
    }
    return 0;
}

LRESULT CUPellamBmpButton::OnClicked(WORD, WORD, HWND, BOOL& aHandled)
{
    // Only style 12 latches: one click sets the pushed state, the next clears it.
    if (m_nStyle == 12) {
        m_nPushedState = !m_nPushedState;
        Invalidate(TRUE);
    }
    HideToolTip();
    // Leaves the reflected notification open to the rest of the message map.
    aHandled = FALSE;
    return 0;
}

LRESULT CUPellamBmpButton::OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    // Skipped once OnGetDlgCode has sent a click by key. Otherwise Return clicks and Tab moves the
    // focus forward to the next tab stop, if there is one.
    if (!m_bKeyClick) {
        if (aWParam == VK_RETURN) {
            ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                           reinterpret_cast<LPARAM>(m_hWnd));
        } else if (aWParam == VK_TAB) {
            HWND next = GetNextDlgTabItem(GetParent(), m_hWnd, FALSE);
            if (next != nullptr) {
                ::SetFocus(next);
            }
        }
    }
    return result;
}

// The size comes from the item's rectangle, not from the bitmap. The result is TRUE whatever the
// drawing call did.
BOOL CUPellamBmpButton::DrawBKBmp(HDC aDc, HBITMAP aBitmap, RECT& aRect)
{
    DrawTransparentBitmap(aDc, aRect.left, aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, aBitmap, 0, 0,
                          kTransparent);
    return TRUE;
}

void CUPellamBmpButton::DrawRightBottomLine(HDC aDc, RECT& aRect)
{
    HPEN pen = CreatePen(PS_SOLID, 1, m_clrBorder);
    HGDIOBJ old = SelectObject(aDc, pen);
    // The corners stay open: in a rectangle of 80 by 24 the bottom line covers x 1 to 78 at y 23,
    // and the right line runs at x 79 from y 22 up to 2.
    Line(aDc, aRect.left + 1, aRect.bottom - 1, aRect.right - 1, aRect.bottom - 1);
    Line(aDc, aRect.right - 1, aRect.bottom - 2, aRect.right - 1, aRect.top + 1);
    SelectObject(aDc, old);
    DeleteObject(pen);
}

void CUPellamBmpButton::DrawInLineRectEx(HDC aDc, RECT& aRect)
{
    HBRUSH brush = CreateSolidBrush(m_clrInLine);
    // FrameRect draws a one-pixel frame with the brush without selecting it, so the brush can be
    // deleted straight away.
    FrameRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

// Pushed beats hot, and hot beats focus. A focused button with a focus style other than 3 gets no
// edge at all.
void CUPellamBmpButton::DrawButton_DlgBtn(HDC aDc, RECT& aRect, int aPushed, int aHot, int aFocus, int aFocusStyle,
                                          int /*aUnused*/)
{
    if (aPushed) {
        RECT inner = aRect;
        InflateRect(&inner, -1, -1);
        DrawInLineRectEx(aDc, inner);
    } else if (aHot) {
        DrawRightBottomLine(aDc, aRect);
    } else if (aFocus) {
        if (aFocusStyle == 3) {
            RECT inner = aRect;
            // A rectangle of 80 by 24 shrinks to 3, 3, 77, 21. DrawFocusRect inverts pixels, so a
            // second call on the same place would erase it.
            InflateRect(&inner, -3, -3);
            DrawFocusRect(aDc, &inner);
        }
    } else {
        DrawRightBottomLine(aDc, aRect);
    }
}

void CUPellamBmpButton::DrawButton_Arrow(HDC aDc, RECT& aRect, int aPushed, int aHot, int aFocus, int /*aUnused*/)
{
    if (aPushed) {
        RECT inner = aRect;
        InflateRect(&inner, -1, -1);
        DrawInLineRectEx(aDc, inner);
    } else if (!aHot && !aFocus) {
        DrawRightBottomLine(aDc, aRect);
    }
}

void CUPellamBmpButton::DrawButton_DropDown(HDC aDc, RECT& aRect, int aPushed, int aHot, int aFocus, int aUnused)
{
    DrawButton_Arrow(aDc, aRect, aPushed, aHot, aFocus, aUnused);
    int shift = aPushed ? 1 : 0;
    // For a right edge at 80 the white line is at x 68 and the grey one at 67; a push moves both
    // one pixel right and down.
    int x = aRect.right - kDropDownEdge + shift;
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(204, 204, 204));
    HGDIOBJ old = SelectObject(aDc, white);
    Line(aDc, x, aRect.top + 2 + shift, x, aRect.bottom - 2 + shift);
    SelectObject(aDc, grey);
    Line(aDc, x - 1, aRect.top + 2 + shift, x - 1, aRect.bottom - 2 + shift);
    SelectObject(aDc, old);
    DeleteObject(white);
    DeleteObject(grey);
}

// Uses up the DC: it is released at the end, so it must come from GetDC for this window and the
// caller must not use or release it afterwards.
void CUPellamBmpButton::DrawHotPoint(HDC aClientDc, RECT aRect, int aDotted)
{
    if (!aDotted) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(117, 210, 255));
        HGDIOBJ old = SelectObject(aClientDc, pen);
        MoveToEx(aClientDc, aRect.left, aRect.top, nullptr);
        LineTo(aClientDc, aRect.right - 1, aRect.top);
        LineTo(aClientDc, aRect.right - 1, aRect.bottom - 1);
        LineTo(aClientDc, aRect.left, aRect.bottom - 1);
        LineTo(aClientDc, aRect.left, aRect.top);
        SelectObject(aClientDc, old);
        DeleteObject(pen);
    } else {
        // Every second pixel gives the dotted look: a width of 80 sets x 0, 2 and so on up to 78.
        for (int x = aRect.left; x < aRect.right; x += 2) {
            SetPixel(aClientDc, x, aRect.top, RGB(0, 0, 0));
            SetPixel(aClientDc, x, aRect.bottom - 1, RGB(0, 0, 0));
        }
        for (int y = aRect.top; y < aRect.bottom; y += 2) {
            SetPixel(aClientDc, aRect.left, y, RGB(0, 0, 0));
            SetPixel(aClientDc, aRect.right - 1, y, RGB(0, 0, 0));
        }
    }
    ::ReleaseDC(m_hWnd, aClientDc);
}

void CUPellamBmpButton::DrawBmp(HDC /*aDc*/, HBITMAP /*aBitmap*/, RECT& /*aRect*/) {}

int CUPellamBmpButton::GetBmpWidth(HBITMAP aBitmap)
{
    BITMAP info{};
    // Null or a handle that is not a bitmap gives 0.
    return aBitmap != nullptr && GetObjectW(aBitmap, sizeof(info), &info) != 0 ? info.bmWidth : 0;
}

int CUPellamBmpButton::GetBmpHeight(HBITMAP aBitmap)
{
    BITMAP info{};
    return aBitmap != nullptr && GetObjectW(aBitmap, sizeof(info), &info) != 0 ? info.bmHeight : 0;
}

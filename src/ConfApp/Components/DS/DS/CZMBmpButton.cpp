/*
 * Turns a system button into an owner-drawn one whose look depends on a style number. OnCreate
 * switches the window to BS_OWNERDRAW, and from then on the WM_DRAWITEM reflected by the parent
 * reaches OnDrawItem, which picks a face, a bitmap, an icon and text from the stored state. Mouse,
 * click and setter code only changes flags such as m_bMouseOver, m_bChecked and m_bAlert and
 * invalidates the window; no painting happens there. The hint has two drivers: hover tracking
 * while the button is enabled, and a pair of polling timers while it is disabled. OnDestroy
 * releases what the button owns.
 */
#include "CZMBmpButton.h"

#include <cstring>
#include <new>

#include "CPellamToolTip.h"
#include "DsDrawFunctions.h"
#include "DsLibrary.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// A bitmap stretched over a rectangle, its magenta left out.
void StretchKeyed(HDC aDc, const RECT& aRect, HBITMAP aBitmap)
{
    // A missing bitmap or an empty rectangle draws nothing, so callers can pass an unset member
    // straight in.
    if (aBitmap == nullptr || aRect.right <= aRect.left || aRect.bottom <= aRect.top) {
        return;
    }
    SIZE size{};
    GetBitmapSize(aBitmap, &size);
    HDC source = CreateCompatibleDC(aDc);
    HGDIOBJ old = SelectObject(source, aBitmap);
    TransparentBlt(aDc, aRect.left, aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, source, 0, 0,
                   size.cx, size.cy, CZMBmpButton::kKey);
    // A bitmap can be selected into only one DC at a time, so it is taken out again here;
    // otherwise the next paint could not select it.
    SelectObject(source, old);
    DeleteDC(source);
}

void FrameIn(HDC aDc, const RECT& aRect, COLORREF aColour)
{
    HBRUSH brush = CreateSolidBrush(aColour);
    FrameRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

void RoundOutline(HDC aDc, const RECT& aRect, COLORREF aColour, int aCorner)
{
    HPEN pen = CreatePen(PS_SOLID, 1, aColour);
    HGDIOBJ oldPen = SelectObject(aDc, pen);
    // The null brush keeps RoundRect from filling the inside, so a face already painted there
    // survives.
    HGDIOBJ oldBrush = SelectObject(aDc, GetStockObject(NULL_BRUSH));
    RoundRect(aDc, aRect.left, aRect.top, aRect.right, aRect.bottom, aCorner, aCorner);
    SelectObject(aDc, oldBrush);
    SelectObject(aDc, oldPen);
    DeleteObject(pen);
}

} // namespace

// The member pointers are freed again after DestroyWindow because a button whose window was never
// created gets no OnDestroy. When OnDestroy did run, it left them null and these calls do nothing.
CZMBmpButton::~CZMBmpButton()
{
    // DestroyWindow sends WM_DESTROY synchronously, so OnDestroy runs while the members still
    // exist. IsWindow guards against a handle whose window has already gone.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    delete m_pToolTip;
    m_pToolTip = nullptr;
    std::free(m_pToolTipText);
    m_pToolTipText = nullptr;
}

// Shapes the window after the bitmap, with kKey as the key colour. It needs a live window: a
// bitmap set before creation is stored but leaves the window rectangular.
void CZMBmpButton::SetRegionFrom(HBITMAP aBitmap)
{
    if (m_hWnd == nullptr) {
        return;
    }
    HRGN region = BitmapToRegion(aBitmap, kKey, 0);
    // After a successful SetWindowRgn the system owns the region and it must not be deleted here;
    // only a refused one is still ours.
    if (region != nullptr && ::SetWindowRgn(m_hWnd, region, TRUE) == 0) {
        ::DeleteObject(region);
    }
}

// Null is ignored, so a bitmap can be replaced but not removed this way. The style is read at this
// moment, so SetButtonStyle has to come first for the window to take the bitmap's shape.
void CZMBmpButton::SetBmpNormal(HBITMAP aBitmap)
{
    if (aBitmap == nullptr) {
        return;
    }
    m_hNormal = aBitmap;
    GetBitmapSize(aBitmap, &m_NormalSize);
    if (m_dwStyle == 4 || m_dwStyle == 9 || m_dwStyle == 10) {
        SetRegionFrom(aBitmap);
    }
}

// Generates the setters for the other state bitmaps. For styles 4 and 9 each call reshapes the
// window, so the last bitmap set decides the outline. Style 10 takes its shape from the normal
// bitmap alone.
#define KW_DS_SET_BITMAP(aName, aMember)        \
    void CZMBmpButton::aName(HBITMAP aBitmap)   \
    {                                           \
        if (aBitmap == nullptr) {               \
            return;                             \
        }                                       \
        aMember = aBitmap;                      \
        if (m_dwStyle == 4 || m_dwStyle == 9) { \
            SetRegionFrom(aBitmap);             \
        }                                       \
    }
KW_DS_SET_BITMAP(SetBmpPushed, m_hPushed)
KW_DS_SET_BITMAP(SetBmpFocus, m_hFocus)
KW_DS_SET_BITMAP(SetBmpOver, m_hOver)
KW_DS_SET_BITMAP(SetBmpDisable, m_hDisabled)
#undef KW_DS_SET_BITMAP

void CZMBmpButton::SetButtonFont(HFONT aFont)
{
    // The old font is deleted only if it was handed over earlier and differs from the new one;
    // passing the same handle twice must not destroy the font in use. Null drops the font, and
    // drawing falls back to DEFAULT_GUI_FONT.
    if (m_bOwnFont && m_hFont != nullptr && m_hFont != aFont) {
        ::DeleteObject(m_hFont);
    }
    m_hFont = aFont;
    m_bOwnFont = aFont != nullptr;
}

void CZMBmpButton::SetAlert(BOOL aAlert)
{
    m_bAlert = aAlert;
    Repaint();
}

void CZMBmpButton::SetCheck(BOOL aChecked)
{
    m_bChecked = aChecked;
    Repaint();
}

// Only the stored copy changes here; the tip window receives the text in ShowTip.
void CZMBmpButton::SetToolTip(const char* aText)
{
    std::free(m_pToolTipText);
    m_pToolTipText = aText != nullptr && *aText != 0 ? strdup(aText) : nullptr;
}

// Invalidates without erasing, since the draw code covers the face itself and an erase would add
// flicker. Without a window it does nothing, so the setters may be called before creation.
void CZMBmpButton::Repaint()
{
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

LRESULT CZMBmpButton::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The system button has to set itself up first; -1 means creation failed, and nothing is
    // allocated in that case.
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    if (result == -1) {
        return result;
    }
    m_TextColor = ::GetSysColor(COLOR_WINDOWTEXT);
    m_hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // The default font is a stock object, so it is marked as not owned and SetButtonFont will not
    // delete it.
    m_bOwnFont = FALSE;
    // A failed allocation leaves the button working without a hint, which is why ShowTip, HideTip
    // and OnDestroy test the pointer.
    m_pToolTip = new (std::nothrow) CPellamToolTip;
    if (m_pToolTip != nullptr) {
        m_pToolTip->Create(m_hWnd, RECT{0, 0, 0, 0}, nullptr, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
        m_pToolTip->SetOwner(m_hWnd);
    }
    RECT rect{};
    ::GetClientRect(m_hWnd, &rect);
    // The height snaps to one of two face heights so that it fits the matching pattern: a button
    // 20 high becomes 19 with index 0, one 21 high becomes 25 with index 1. The width is kept.
    m_nFaceIndex = rect.bottom - rect.top <= 20 ? 0 : 1;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rect.right - rect.left, kFaceHeights[m_nFaceIndex],
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    // The button type is a number held in the low bits and not a set of flags, so the old type
    // must be cleared before BS_OWNERDRAW is put in. Dropping BS_NOTIFY stops the extra focus and
    // double-click notifications.
    style = static_cast<LONG>((static_cast<DWORD>(style) & ~(BS_TYPEMASK | BS_NOTIFY)) | BS_OWNERDRAW);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
    return result;
}

LRESULT CZMBmpButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The timers go first, while the window handle is still valid for KillTimer.
    StopTipTimers();
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr) {
            m_pToolTip->DestroyWindow();
        }
        delete m_pToolTip;
        m_pToolTip = nullptr;
    }
    // Bitmaps that are not owned stay with the caller. Owned ones are set to null after deletion,
    // so no later call can use a dead handle.
    if (m_bOwnBitmaps) {
        for (HBITMAP* bitmap : {&m_hNormal, &m_hPushed, &m_hFocus, &m_hDisabled, &m_hOver, &m_hAlert, &m_hIcon}) {
            if (*bitmap != nullptr) {
                ::DeleteObject(*bitmap);
                *bitmap = nullptr;
            }
        }
    }
    // Passing null deletes a font that was handed over and clears the ownership flag.
    SetButtonFont(nullptr);
    std::free(m_pToolTipText);
    m_pToolTipText = nullptr;
    // Lets the system button see WM_DESTROY as well.
    aHandled = FALSE;
    return 0;
}

// Stands in for the pattern bitmap: a flat body over ten darker rows, then the outline. At height
// 25 the body covers rows 1 to 13, the gradient rows 14 to 23, and rows 0 and 24 are left to the
// border.
void CZMBmpButton::DrawGradientFace(HDC aDc, const RECT& aRect, COLORREF aBorder) const
{
    RECT body{aRect.left + 1, aRect.top + 1, aRect.right - 1, aRect.bottom - 11};
    HBRUSH flat = ::CreateSolidBrush(RGB(0xF6, 0xF6, 0xF6));
    ::FillRect(aDc, &body, flat);
    ::DeleteObject(flat);
    for (int row = 0; row < 10; ++row) {
        // Each row is 5 darker than the one above, from 246 in the first to 201 in the last.
        int grey = 0xF6 - 5 * row;
        RECT line{aRect.left + 1, aRect.bottom - 11 + row, aRect.right - 1, aRect.bottom - 10 + row};
        HBRUSH brush = ::CreateSolidBrush(RGB(grey, grey, grey));
        ::FillRect(aDc, &line, brush);
        ::DeleteObject(brush);
    }
    RoundOutline(aDc, aRect, aBorder, 4);
}

// Draws an inner shadow along the bottom and up the right side. LineTo leaves out its end point,
// so in a 100 by 25 rectangle the line runs along y 23 from x 2, turns at x 98 and stops at y 2.
void CZMBmpButton::DrawRightBottomLine(HDC aDc, const RECT& aRect) const
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, kRightBottom);
    HGDIOBJ old = ::SelectObject(aDc, pen);
    ::MoveToEx(aDc, aRect.left + 2, aRect.bottom - 2, nullptr);
    ::LineTo(aDc, aRect.right - 2, aRect.bottom - 2);
    ::LineTo(aDc, aRect.right - 2, aRect.top + 1);
    ::SelectObject(aDc, old);
    ::DeleteObject(pen);
}

void CZMBmpButton::DrawFace(HDC aDc, const RECT& aRect, EFace aFace) const
{
    COLORREF border = aFace == FACE_LIGHT ? kLightBorder : kDarkBorder;
    // The separate flag lets a caller set a null instance on purpose; that gives no pattern and
    // therefore the gradient face. Without the flag, null would mean the component's own library.
    HINSTANCE resources = m_bResourcesSet ? m_hResources : DsResourceInstance();
    HBITMAP pattern =
        resources != nullptr ? ::LoadBitmapA(resources, MAKEINTRESOURCEA(kFaceBitmaps[m_nFaceIndex])) : nullptr;
    // A missing library or bitmap is no error, as the gradient takes over with the same border
    // colour.
    if (pattern == nullptr) {
        DrawGradientFace(aDc, aRect, border);
    } else {
        // The brush does not take over the bitmap, so the bitmap, brush and pen are each deleted,
        // after the old objects are back in the DC.
        HBRUSH brush = ::CreatePatternBrush(pattern);
        HPEN pen = ::CreatePen(PS_SOLID, 1, border);
        HGDIOBJ oldBrush = ::SelectObject(aDc, brush);
        HGDIOBJ oldPen = ::SelectObject(aDc, pen);
        ::RoundRect(aDc, aRect.left, aRect.top, aRect.right, aRect.bottom, 4, 4);
        ::SelectObject(aDc, oldBrush);
        ::SelectObject(aDc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
        ::DeleteObject(pattern);
    }
    // Only the pressed face gets the inner frame and only the light face the shadow line; the
    // plain dark face differs from the light one by its border and by having no shadow.
    if (aFace == FACE_DARK_PRESSED) {
        RECT inner{aRect.left + 1, aRect.top + 1, aRect.right - 1, aRect.bottom - 1};
        FrameIn(aDc, inner, kPressedFrame);
    } else if (aFace == FACE_LIGHT) {
        DrawRightBottomLine(aDc, aRect);
    }
}

// The rectangle comes by value because DrawTextA takes a writable one. The buffer holds 127
// characters and the terminator, so a longer caption is cut before the ellipsis is worked out.
void CZMBmpButton::DrawText(HDC aDc, RECT aRect, bool aDisabled) const
{
    char text[128] = {};
    int length = ::GetWindowTextA(m_hWnd, text, static_cast<int>(sizeof(text)));
    if (length <= 0) {
        return;
    }
    HGDIOBJ oldFont = ::SelectObject(aDc, m_hFont != nullptr ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = ::SetBkMode(aDc, TRANSPARENT);
    // Disabled grey wins over the white of an alert, and that wins over the chosen text colour.
    COLORREF colour = aDisabled ? ::GetSysColor(COLOR_GRAYTEXT) : m_bAlert ? RGB(255, 255, 255) : m_TextColor;
    COLORREF oldColour = ::SetTextColor(aDc, colour);
    ::DrawTextA(aDc, text, length, &aRect, m_nTextFormat | DT_END_ELLIPSIS);
    ::SetTextColor(aDc, oldColour);
    ::SetBkMode(aDc, oldMode);
    ::SelectObject(aDc, oldFont);
}

void CZMBmpButton::DrawIconAndText(HDC aDc, const RECT& aRect, bool aDisabled, int aShift) const
{
    // The disabled bitmap replaces the icon only when an icon is set; without one the whole
    // rectangle goes to the text.
    HBITMAP icon = aDisabled && m_hDisabled != nullptr ? m_hDisabled : m_hIcon;
    if (m_hIcon == nullptr) {
        RECT text = aRect;
        ::OffsetRect(&text, aShift * 2, aShift * 2);
        DrawText(aDc, text, aDisabled);
        return;
    }
    SIZE size{};
    GetBitmapSize(icon, &size);
    // Centres the icon vertically: a 16 high icon in a 25 high button starts at row 4, or at row 5
    // when pressed.
    int top = aRect.top + (aRect.bottom - aRect.top - size.cy) / 2 + aShift;
    RECT text = aRect;
    if (m_nIconPos == ICON_RIGHT) {
        DrawTransparentBitmap(aDc, aRect.right - kIconGap - size.cx + aShift, top, size.cx, size.cy, icon, 0, 0, kKey);
        text.left = aRect.left + kIconGap;
        text.right = aRect.right - 2 * kIconGap - size.cx;
    } else if (m_nIconPos == ICON_CENTER) {
        // A centred icon leaves no room beside it, so the caption is not drawn.
        DrawTransparentBitmap(aDc, aRect.left + (aRect.right - aRect.left - size.cx) / 2 + aShift, top, size.cx,
                              size.cy, icon, 0, 0, kKey);
        return;
    } else {
        DrawTransparentBitmap(aDc, aRect.left + kIconGap + aShift, top, size.cx, size.cy, icon, 0, 0, kKey);
        // With a 16 wide icon in a 100 wide button, the icon starts at x 8 and the text runs from
        // 32 to 92. On the right the icon starts at 76 and the text runs from 8 to 68. A shift of
        // 1 moves the icon by one pixel and the text by two.
        text.left = aRect.left + 2 * kIconGap + size.cx;
        text.right = aRect.right - kIconGap;
    }
    ::OffsetRect(&text, aShift * 2, aShift * 2);
    DrawText(aDc, text, aDisabled);
}

LRESULT CZMBmpButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (item == nullptr) {
        return FALSE;
    }
    HDC dc = item->hDC;
    const RECT& rect = item->rcItem;
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    bool disabled = (item->itemState & ODS_DISABLED) != 0;
    bool focused = (item->itemState & ODS_FOCUS) != 0;
    // Saved here and restored after the switch, so that no style can leave a changed DC to the
    // caller.
    int saved = ::SaveDC(dc);
    // Pressed outranks focus, and a disabled button that still has the focus is drawn light.
    EFace face = pressed ? FACE_DARK_PRESSED : (focused && !disabled) ? FACE_DARK : FACE_LIGHT;
    int shift = face == FACE_DARK_PRESSED ? 1 : 0;
    auto either = [](HBITMAP aChosen, HBITMAP aFallback) { return aChosen != nullptr ? aChosen : aFallback; };
    switch (m_dwStyle) {
    case 1:
    case 3: {
        DrawFace(dc, rect, face);
        // The dotted focus rectangle is all that separates style 3 from style 1; a pressed button
        // does not show it.
        if (m_dwStyle == 3 && face == FACE_DARK) {
            RECT focus{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
            ::DrawFocusRect(dc, &focus);
        }
        RECT text = rect;
        ::OffsetRect(&text, shift * 2, shift * 2);
        DrawText(dc, text, disabled);
        break;
    }
    case 2:
        DrawFace(dc, rect, face);
        DrawIconAndText(dc, rect, disabled, shift);
        break;
    case 4:
    case 9: {
        // Pressed comes before disabled and disabled before focus. A state without a bitmap falls
        // back to the normal one below.
        HBITMAP chosen = pressed ? m_hPushed : disabled ? m_hDisabled : focused ? m_hFocus : m_hNormal;
        // In style 9 the mouse-over look also replaces the focus look, but not the pressed or
        // disabled one. If m_hOver is null, the normal bitmap is used and not the focus one.
        if (m_dwStyle == 9 && !pressed && !disabled && m_bMouseOver) {
            chosen = m_hOver;
        }
        // An alert bitmap outranks all the states chosen above, until a click or SetAlert clears
        // the flag.
        if (m_bAlert && m_hAlert != nullptr) {
            chosen = m_hAlert;
        }
        StretchKeyed(dc, rect, either(chosen, m_hNormal));
        if (m_dwStyle == 9) {
            RECT text{rect.left + 5, rect.top, rect.right, rect.bottom};
            DrawText(dc, text, disabled);
        }
        break;
    }
    case 5: {
        // Here the pushed bitmap follows the check state and not the mouse button. Clicking does
        // not toggle style 5, so its owner has to call SetCheck.
        HBITMAP chosen = disabled && !pressed ? m_hDisabled : m_bChecked ? m_hPushed : m_hNormal;
        StretchKeyed(dc, rect, either(chosen, m_hNormal));
        break;
    }
    case 6: {
        HBITMAP chosen = pressed ? m_hPushed : disabled ? m_hDisabled : m_bMouseOver ? m_hOver : m_hNormal;
        StretchKeyed(dc, rect, either(chosen, m_hNormal));
        break;
    }
    case 7: {
        // A checked toggle looks held down, with its bitmap moved one pixel right and down, and it
        // keeps the normal bitmap even when disabled.
        bool down = pressed || m_bChecked;
        DrawFace(dc, rect, down ? FACE_DARK_PRESSED : FACE_LIGHT);
        HBITMAP bitmap = !down && disabled && m_hDisabled != nullptr ? m_hDisabled : m_hNormal;
        if (bitmap != nullptr) {
            SIZE size{};
            GetBitmapSize(bitmap, &size);
            int x = rect.left + (rect.right - rect.left - size.cx) / 2 + (down ? 1 : 0);
            int y = rect.top + (rect.bottom - rect.top - size.cy) / 2 + (down ? 1 : 0);
            DrawTransparentBitmap(dc, x, y, size.cx, size.cy, bitmap, 0, 0, kKey);
        }
        break;
    }
    case 8:
        DrawFace(dc, rect, face);
        DrawDropArrow(dc, rect.left + shift, rect.top + shift, rect.right + shift, rect.bottom + shift, 0, 2,
                      disabled ? FALSE : TRUE);
        break;
    case 10: {
        // The bitmap is drawn two pixels in, which leaves room for the outline and, when pressed,
        // the inner frame. In the idle state it fills the whole rectangle.
        RECT inside{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
        if (pressed) {
            RoundOutline(dc, rect, kOutline, 5);
            StretchKeyed(dc, inside, either(m_hPushed, m_hNormal));
            RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
            FrameIn(dc, inner, kPressedFrame);
        } else if (m_bMouseOver && !disabled) {
            RoundOutline(dc, rect, kOutline, 5);
            StretchKeyed(dc, inside, either(m_hOver, m_hNormal));
        } else if (disabled) {
            DrawRightBottomLine(dc, rect);
        } else {
            StretchKeyed(dc, rect, m_hNormal);
        }
        int pos = m_nIconPos;
        // DrawIconAndText reads the position from the member, so it is switched to the right for
        // this one call and then put back; GUI work stays on one thread, so nobody sees the
        // change.
        m_nIconPos = ICON_RIGHT;
        DrawIconAndText(dc, rect, disabled, 0);
        m_nIconPos = pos;
        break;
    }
    case 11: {
        DrawFace(dc, rect, face);
        // The two lines next to each other, white and grey, look like a groove at the start of the
        // drop area. OnLButtonUp uses the same kDropWidth, so what is drawn and what reacts stay
        // aligned.
        int edge = rect.right - kDropWidth;
        HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HPEN grey = ::CreatePen(PS_SOLID, 1, RGB(0xCC, 0xCC, 0xCC));
        HGDIOBJ old = ::SelectObject(dc, white);
        ::MoveToEx(dc, edge, rect.top + 3, nullptr);
        ::LineTo(dc, edge, rect.bottom - 3);
        ::SelectObject(dc, grey);
        ::MoveToEx(dc, edge + 1, rect.top + 3, nullptr);
        ::LineTo(dc, edge + 1, rect.bottom - 3);
        ::SelectObject(dc, old);
        ::DeleteObject(white);
        ::DeleteObject(grey);
        DrawDropArrow(dc, edge, rect.top, rect.right, rect.bottom, 0, 2, disabled ? FALSE : TRUE);
        // Ends the text four pixels before the divider: 16 from the right edge against the 12 of
        // the drop area.
        RECT text{rect.left + 3, rect.top, rect.right - 16, rect.bottom};
        ::OffsetRect(&text, shift * 2, shift * 2);
        DrawText(dc, text, disabled);
        break;
    }
    default: {
        RECT text = rect;
        if (m_hIcon != nullptr) {
            SIZE size{};
            GetBitmapSize(m_hIcon, &size);
            if (m_nIconPos == ICON_RIGHT) {
                text.left += kIconGap;
                text.right -= size.cx + 10;
            } else {
                text.left += size.cx + 10;
                text.right -= kIconGap;
            }
        }
        DrawText(dc, text, disabled);
        break;
    }
    }
    ::RestoreDC(dc, saved);
    return TRUE;
}

// Other notification codes are passed on. A click toggles style 7 before the repaint, and it ends
// an alert in every style.
LRESULT CZMBmpButton::OnReflectedCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    if (m_dwStyle == 7) {
        m_bChecked = !m_bChecked;
    }
    m_bAlert = FALSE;
    HideTip();
    Repaint();
    return 0;
}

LRESULT CZMBmpButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // One request covers a whole visit of the mouse: the flag stays set until WM_MOUSELEAVE, so
    // further moves do not restart the hover time. If TrackMouseEvent fails, the flag stays FALSE
    // and the next move tries again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kHoverTime};
        m_bTracking = ::TrackMouseEvent(&track);
    }
    aHandled = FALSE;
    return 0;
}

// The mouse-over look begins here, after the cursor has rested for kHoverTime, and not with the
// first move.
LRESULT CZMBmpButton::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bMouseOver = TRUE;
    Repaint();
    ShowTip();
    return 0;
}

LRESULT CZMBmpButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bMouseOver = FALSE;
    m_bTracking = FALSE;
    HideTip();
    Repaint();
    return 0;
}

LRESULT CZMBmpButton::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    int x = GET_X_LPARAM(aLParam);
    int y = GET_Y_LPARAM(aLParam);
    // In a style 11 button 100 wide, x from 88 to 99 is the drop area. Releases elsewhere and in
    // other styles go on to the system button, which makes the click. The coordinates are signed,
    // since under capture they may lie outside the window.
    if (m_dwStyle != 11 || x < client.right - kDropWidth || x >= client.right || y < 0 || y >= client.bottom) {
        aHandled = FALSE;
        return 0;
    }
    // The drop area: the parent is told, the button is not clicked.
    ::ReleaseCapture();
    int id = ::GetDlgCtrlID(m_hWnd);
    ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(id, kDropCode), reinterpret_cast<LPARAM>(m_hWnd));
    // The release does not reach the system button, which is why the capture taken on the press
    // had to be given up above.
    return 0;
}

LRESULT CZMBmpButton::OnGetDlgCode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    LRESULT code = DefWindowProc(aMessage, aWParam, aLParam);
    // The dialog manager passes the key message it is asking about, or null for a general query;
    // only a key press leads to a click.
    const auto* msg = reinterpret_cast<const MSG*>(aLParam);
    if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == 0x0D || msg->wParam == 0x2B)) {
        int id = ::GetDlgCtrlID(m_hWnd);
        ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
        m_bEnterPressed = TRUE;
        // Claims the key for this button, so the dialog does not handle it as its own default
        // action.
        code |= DLGC_WANTALLKEYS;
    }
    return code;
}

// Runs only for a visible, disabled button. Such a window gets no mouse messages, so the cursor
// has to be polled; an enabled one relies on hover tracking.
void CZMBmpButton::StartTipTimers()
{
    if (m_hWnd == nullptr || !::IsWindowVisible(m_hWnd) || ::IsWindowEnabled(m_hWnd)) {
        return;
    }
    ::SetTimer(m_hWnd, kShowTipTimer, kTipTimerPeriod, nullptr);
    ::SetTimer(m_hWnd, kHideTipTimer, kTipTimerPeriod, nullptr);
    m_bTipTimers = TRUE;
}

void CZMBmpButton::StopTipTimers()
{
    if (m_bTipTimers && m_hWnd != nullptr) {
        ::KillTimer(m_hWnd, kShowTipTimer);
        ::KillTimer(m_hWnd, kHideTipTimer);
    }
    // Cleared even when nothing was running, so OnPaint may start the timers again later.
    m_bTipTimers = FALSE;
}

void CZMBmpButton::ShowTip()
{
    if (m_pToolTip != nullptr && m_pToolTipText != nullptr) {
        m_pToolTip->SetText(m_pToolTipText);
        m_pToolTip->Show();
    }
}

void CZMBmpButton::HideTip()
{
    if (m_pToolTip != nullptr) {
        m_pToolTip->Hide();
    }
}

LRESULT CZMBmpButton::OnEnable(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // Enabling hands the hint back to hover tracking; disabling starts the polling.
    if (aWParam) {
        StopTipTimers();
        HideTip();
    } else {
        StartTipTimers();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CZMBmpButton::OnShowWindow(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam) {
        // Visible only once the message is through; the timers start on the next paint otherwise.
        if (!::IsWindowEnabled(m_hWnd)) {
            ::SetTimer(m_hWnd, kShowTipTimer, kTipTimerPeriod, nullptr);
            ::SetTimer(m_hWnd, kHideTipTimer, kTipTimerPeriod, nullptr);
            m_bTipTimers = TRUE;
        }
    } else {
        StopTipTimers();
        HideTip();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CZMBmpButton::OnPaint(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Catches a button that was disabled from the start and so never received WM_ENABLE. The flag
    // keeps later paints from restarting the timers.
    if (!m_bTipTimers) {
        StartTipTimers();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CZMBmpButton::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kShowTipTimer && aWParam != kHideTipTimer) {
        aHandled = FALSE;
        return 0;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT rect{};
    ::GetWindowRect(m_hWnd, &rect);
    HWND parent = ::GetParent(m_hWnd);
    POINT inParent = cursor;
    ::ScreenToClient(parent, &inParent);
    bool inside = ::PtInRect(&rect, cursor) != FALSE;
    // WindowFromPoint skips disabled windows and reports the parent, while ChildWindowFromPoint
    // does find them. Both answers together mean that the cursor is over this disabled button and
    // no other window covers it.
    bool ours = inside && ::ChildWindowFromPoint(parent, inParent) == m_hWnd && ::WindowFromPoint(cursor) == parent;
    // The show timer stops itself once the hint is up. The hide timer keeps running, and when the
    // cursor has left it hides the hint and arms the show timer again; setting the same id only
    // restarts that timer and adds no second one.
    if (aWParam == kShowTipTimer) {
        if (ours && ::IsWindowVisible(m_hWnd) && !::IsWindowEnabled(m_hWnd)) {
            ShowTip();
            ::KillTimer(m_hWnd, kShowTipTimer);
        }
    } else if (!ours) {
        HideTip();
        ::SetTimer(m_hWnd, kShowTipTimer, kTipTimerPeriod, nullptr);
    }
    return 0;
}

// A menu's row is the system's menu height; anything else is one line of the button's font.
LRESULT CZMBmpButton::OnMeasureItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(aLParam);
    if (item == nullptr) {
        return FALSE;
    }
    if (item->CtlType == ODT_MENU) {
        item->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU));
        return TRUE;
    }
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr) {
        return FALSE;
    }
    HGDIOBJ old = ::SelectObject(dc, m_hFont != nullptr ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    // If the metrics cannot be read, the height already in the structure stays.
    if (::GetTextMetricsW(dc, &metrics)) {
        item->itemHeight = static_cast<UINT>(metrics.tmHeight);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return TRUE;
}

LRESULT CZMBmpButton::OnCancelMode(UINT, WPARAM, LPARAM, BOOL&)
{
    // The message counts as handled, so the system button never sees it and does none of its own
    // cancelling.
    return 0;
}

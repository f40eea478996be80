/*
 * Draws an owner-drawn button from bitmaps or an image strip and tracks hover, press and check
 * state itself. SubclassWindow resets that state and forces the owner-draw style; the setters fill
 * picture slots or the strip, and the mouse handlers change flags and invalidate. OnDrawItem then
 * turns the flags, the enabled state and the system button's pushed state into one picture, with
 * the strip taking precedence over the bitmaps. Most mouse messages are passed on, because the
 * system button still does the capture and the click. OnDestroy frees the hint and the strip,
 * while loaded bitmaps last until they are replaced or the object ends.
 */
#include "CPellamBmpButton.h"

#include <cstring>
#include <new>

#include "CPellamToolTip.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr DWORD kButtonTypeBits = 0x0F;

// Gives 0 by 0 for a null bitmap or a failed query, which SetAutoSize takes as no picture.
SIZE BitmapSize(HBITMAP aBitmap)
{
    BITMAP info{};
    if (aBitmap == nullptr || GetObjectW(aBitmap, sizeof(info), &info) == 0) {
        return SIZE{0, 0};
    }
    return SIZE{info.bmWidth, info.bmHeight};
}

} // namespace

// OnDestroy sets the pointers it frees to null, so a window destroyed earlier leaves nothing here
// to be freed twice.
CPellamBmpButton::~CPellamBmpButton()
{
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        FreeBitmap(slot);
    }
    if (m_hImageList != nullptr) {
        ImageList_Destroy(m_hImageList);
    }
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr) {
            m_pToolTip->DestroyWindow();
        }
        delete m_pToolTip;
    }
    delete[] m_pToolTipText;
}

BOOL CPellamBmpButton::SubclassWindow(HWND aWindow)
{
    if (!CWindowImpl<CPellamBmpButton>::SubclassWindow(aWindow)) {
        return FALSE;
    }
    // Flags, ids, font, colours, cursor and image list start again; loaded pictures stay.
    m_bCheckMode = m_bChecked = m_bHovering = m_bButtonDown = m_bMoved = m_bAutoSize = FALSE;
    m_nNormalId = m_nPressedId = m_nHoverId = 0;
    m_hFont = nullptr;
    m_EmptyColor = 15;
    m_hCursor = nullptr;
    m_nCaptionPos = 0;
    m_bIconGap = FALSE;
    if (m_hImageList != nullptr) {
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
    }
    std::memset(m_nImages, 0, sizeof(m_nImages));
    const DWORD style = GetStyle();
    // The low four bits hold one type value, not separate flags, so they are cleared first: type 4
    // combined with BS_OWNERDRAW (0x0B) would give 0x0F, another type.
    if ((style & kButtonTypeBits) != BS_OWNERDRAW) {
        SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~kButtonTypeBits) | BS_OWNERDRAW));
    }
    // The caption is copied once here. Later changes of the window text don't reach the drawing;
    // SetCaption does.
    m_szCaption[0] = 0;
    ::GetWindowTextA(m_hWnd, m_szCaption, kCaptionLength + 1);
    return TRUE;
}

void CPellamBmpButton::FreeBitmap(int aSlot)
{
    HBITMAP bitmap = m_hBitmaps[aSlot];
    // The slot is emptied before the search below, or it would find its own handle there and never
    // delete the bitmap.
    m_hBitmaps[aSlot] = nullptr;
    if (bitmap == nullptr) {
        return;
    }
    // Slots of the same picture share one bitmap: the last of them deletes it.
    for (HBITMAP other : m_hBitmaps) {
        if (other == bitmap) {
            return;
        }
    }
    DeleteObject(bitmap);
}

void CPellamBmpButton::LoadSlot(int aSlot, UINT aId)
{
    HINSTANCE module = KwMeetCtlResourceModule();
    // The bars set their buttons' pictures again on every refresh: the same picture stays loaded.
    if (aId != 0 && m_hBitmaps[aSlot] != nullptr && m_nLoadedIds[aSlot] == aId && m_hLoadedFrom[aSlot] == module) {
        return;
    }
    FreeBitmap(aSlot);
    // The record is cleared along with the bitmap, so id 0 or a missing module leaves the slot
    // truly empty.
    m_nLoadedIds[aSlot] = 0;
    m_hLoadedFrom[aSlot] = nullptr;
    if (aId != 0 && module != nullptr) {
        // SetBitmaps(10, 11, 10) loads two bitmaps: the hover slot finds id 10 in the normal slot
        // and shares its handle.
        for (int other = 0; other < kPictureSlots && m_hBitmaps[aSlot] == nullptr; ++other) {
            if (m_hBitmaps[other] != nullptr && m_nLoadedIds[other] == aId && m_hLoadedFrom[other] == module) {
                m_hBitmaps[aSlot] = m_hBitmaps[other];
            }
        }
        if (m_hBitmaps[aSlot] == nullptr) {
            m_hBitmaps[aSlot] = LoadBitmapA(module, MAKEINTRESOURCEA(aId & 0xFFFF));
        }
        // The id is recorded even when loading fails, but the test at the top also wants a bitmap,
        // so the next call tries again.
        m_nLoadedIds[aSlot] = aId;
        m_hLoadedFrom[aSlot] = module;
    }
}

// The disabled slot keeps its picture, and nothing is repainted here; the new pictures show at the
// next draw.
void CPellamBmpButton::SetBitmaps(UINT aNormal, UINT aPressed, UINT aHover)
{
    m_nNormalId = aNormal;
    m_nPressedId = aPressed;
    m_nHoverId = aHover;
    LoadSlot(PICTURE_NORMAL, aNormal);
    LoadSlot(PICTURE_PRESSED, aPressed);
    LoadSlot(PICTURE_HOVER, aHover);
}

void CPellamBmpButton::SetBitmaps(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled)
{
    SetBitmaps(aNormal, aPressed, aHover);
    LoadSlot(PICTURE_DISABLED, aDisabled);
}

void CPellamBmpButton::SetBmpDisable(UINT aDisabled)
{
    LoadSlot(PICTURE_DISABLED, aDisabled);
}

// Bad arguments return before the old strip is touched; a strip that cannot be loaded leaves the
// button without one, and its bitmaps are drawn again.
int CPellamBmpButton::SetImageList(int aStripId, int aWidth, int aHeight, int aFirst, COLORREF aMask)
{
    if (aStripId <= 0 || aFirst < 0) {
        return 0;
    }
    if (m_hImageList != nullptr) {
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
    }
    HBITMAP strip = KwMeetCtlResourceModule() != nullptr
                        ? LoadBitmapA(KwMeetCtlResourceModule(), MAKEINTRESOURCEA(aStripId & 0xFFFF))
                        : nullptr;
    if (strip == nullptr) {
        return 0;
    }
    m_hImageList = ImageList_Create(aWidth, aHeight, ILC_COLOR32 | ILC_MASK, 2, 1);
    if (m_hImageList != nullptr) {
        // The image list takes a copy of the pixels, with aMask as the transparent colour, so the
        // strip can be deleted below.
        ImageList_AddMasked(m_hImageList, strip, aMask);
    }
    DeleteObject(strip);
    // Picture n of the button uses image aFirst + n: with aFirst 4 the states use images 4 to 7.
    for (int i = 0; i < 4; ++i) {
        m_nImages[i] = aFirst + i;
    }
    return 1;
}

void CPellamBmpButton::SetCheck(BOOL aChecked)
{
    // Any nonzero argument becomes TRUE, so that the comparison with m_bChecked does not see a
    // change between two true values.
    const BOOL checked = aChecked ? TRUE : FALSE;
    if (checked != m_bChecked) {
        m_bChecked = checked;
        Repaint();
    }
}

// The pushed state is held by the system button, not by a member. The result is exactly TRUE or
// FALSE because OnMouseMove compares it with another BOOL.
BOOL CPellamBmpButton::GetState() const
{
    return (static_cast<UINT>(::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0)) & BST_PUSHED) != 0 ? TRUE : FALSE;
}

// BM_SETSTATE changes the highlight without sending a click to the parent.
void CPellamBmpButton::SetState(BOOL aPushed)
{
    ::SendMessageW(m_hWnd, BM_SETSTATE, aPushed ? TRUE : FALSE, 0);
}

// Text beyond kCaptionLength is cut and null empties the caption. The caller has to cause the
// repaint.
void CPellamBmpButton::SetCaption(const char* aText)
{
    m_szCaption[0] = 0;
    if (aText != nullptr) {
        std::strncat(m_szCaption, aText, kCaptionLength);
    }
}

void CPellamBmpButton::SetAutoSize(BOOL aAutoSize)
{
    m_bAutoSize = aAutoSize;
    // Without a window the wish is only noted; sizing needs another call once the window exists.
    if (!aAutoSize || m_hWnd == nullptr) {
        return;
    }
    SIZE picture = BitmapSize(m_hBitmaps[PICTURE_NORMAL]);
    if (picture.cx == 0 && m_hImageList != nullptr) {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(m_hImageList, &width, &height);
        picture = SIZE{width, height};
    }
    if (picture.cx <= 0 || picture.cy <= 0) {
        return;
    }
    RECT window{};
    RECT client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    if (client.right - client.left == picture.cx && client.bottom - client.top == picture.cy) {
        return;
    }
    // The picture should fill the client area, so the frame is added: an 84 by 34 window with an
    // 80 by 30 client area and a 100 by 40 picture becomes 104 by 44.
    const int frameX = (window.right - window.left) - (client.right - client.left);
    const int frameY = (window.bottom - window.top) - (client.bottom - client.top);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, picture.cx + frameX, picture.cy + frameY,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CPellamBmpButton::SetToolTip(const char* aText)
{
    // Null drops the text but keeps the hint object for a later text; OnMouseHover shows nothing
    // without a text.
    if (aText == nullptr) {
        delete[] m_pToolTipText;
        m_pToolTipText = nullptr;
        return 1;
    }
    const size_t length = std::strlen(aText);
    // The copy is made before the old text is freed, so a failed allocation leaves the old hint in
    // place.
    auto* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return 0;
    }
    std::memcpy(copy, aText, length + 1);
    delete[] m_pToolTipText;
    m_pToolTipText = copy;
    if (m_pToolTip == nullptr) {
        // The hint window is made once, with the first text, and needs this button's window as its
        // parent.
        m_pToolTip = new (std::nothrow) CPellamToolTip;
        if (m_pToolTip == nullptr) {
            return 0;
        }
        m_pToolTip->Create(m_hWnd, RECT{0, 0, 0, 0}, nullptr, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
        m_pToolTip->SetOwner(m_hWnd);
    }
    return 1;
}

void CPellamBmpButton::HideToolTip()
{
    if (m_pToolTip != nullptr) {
        m_pToolTip->Hide();
    }
}

void CPellamBmpButton::Repaint()
{
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

// Asks for the topmost window at the cursor, so a window covering the button counts as outside.
bool CPellamBmpButton::CursorOverButton() const
{
    POINT cursor{};
    GetCursorPos(&cursor);
    return ::WindowFromPoint(cursor) == m_hWnd;
}

bool CPellamBmpButton::HasDisabledPicture() const
{
    if (m_hImageList != nullptr) {
        // A strip that ends before the disabled image counts as having none, and OnDrawItem then
        // goes on to the other pictures.
        return m_nImages[PICTURE_DISABLED] < ImageList_GetImageCount(m_hImageList);
    }
    return m_hBitmaps[PICTURE_DISABLED] != nullptr;
}

LRESULT CPellamBmpButton::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_bButtonDown && GetCapture() == m_hWnd) {
        // During capture the cursor may be left of or above the button, so the coordinates are
        // signed: 0xFFFB is -5, not 65531.
        POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
        ::ClientToScreen(m_hWnd, &point);
        const BOOL over = ::WindowFromPoint(point) == m_hWnd ? TRUE : FALSE;
        if (over != GetState()) {
            SetState(over);
            Repaint();
        }
    } else if (!m_bHovering) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // Hover is set only if the leave message is armed, since OnMouseLeave is what ends it.
        if (TrackMouseEvent(&track)) {
            m_bHovering = TRUE;
            Repaint();
        }
    }
    BOOL unused = TRUE;
    // Tracking asks for leave alone, so no WM_MOUSEHOVER would come from it; the call shows the
    // hint on the move itself.
    OnMouseHover(WM_MOUSEHOVER, 0, 0, unused);
    return 0;
}

LRESULT CPellamBmpButton::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bMoved = TRUE;
    if (m_pToolTipText != nullptr && m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr) {
        m_pToolTip->SetText(m_pToolTipText);
        m_pToolTip->Show();
    }
    return 0;
}

LRESULT CPellamBmpButton::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The flag toggles in either mode; only check mode draws it.
    m_bChecked = m_bChecked ? FALSE : TRUE;
    Repaint();
    // Tracking is cancelled for the press. With m_bHovering cleared, the first move after the
    // release arms it again.
    if (m_bHovering) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, m_hWnd, 0};
        if (TrackMouseEvent(&track)) {
            m_bHovering = FALSE;
        }
    }
    m_bButtonDown = TRUE;
    aHandled = FALSE; // the system button takes the capture
    return 0;
}

LRESULT CPellamBmpButton::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    // Ends the cursor following in OnMouseMove and OnDrawItem; the system button finishes the
    // click, as the message is passed on.
    m_bButtonDown = FALSE;
    POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    ::ClientToScreen(m_hWnd, &point);
    if (::WindowFromPoint(point) != m_hWnd) {
        // A release outside undoes the press's toggle.
        m_bChecked = m_bChecked ? FALSE : TRUE;
        Repaint();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CPellamBmpButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bHovering = FALSE;
    m_bMoved = FALSE;
    HideToolTip();
    Repaint();
    return 0;
}

// Losing the focus during a press ends it: the capture is given back and the pushed look no longer
// follows the cursor.
LRESULT CPellamBmpButton::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (GetCapture() == m_hWnd) {
        ReleaseCapture();
        m_bButtonDown = FALSE;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CPellamBmpButton::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_hCursor == nullptr) {
        aHandled = FALSE;
        return 0;
    }
    ::SetCursor(m_hCursor);
    return TRUE;
}

LRESULT CPellamBmpButton::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (aWParam == kAutoSizeTimer) {
        // A window timer repeats until killed, and the sizing is wanted once.
        KillTimer(kAutoSizeTimer);
        SetAutoSize(TRUE);
    }
    return 0;
}

LRESULT CPellamBmpButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr) {
            m_pToolTip->DestroyWindow();
        }
        delete m_pToolTip;
        m_pToolTip = nullptr;
    }
    if (m_hImageList != nullptr) {
        ImageList_RemoveAll(m_hImageList);
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
    }
    // The image numbers refer to the strip just destroyed, so they are reset with it.
    std::memset(m_nImages, 0, sizeof(m_nImages));
    aHandled = FALSE;
    return 0;
}

// Claiming the erase keeps the background from being painted before the picture, which would
// flicker.
LRESULT CPellamBmpButton::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

void CPellamBmpButton::DrawBitmap(HDC aDc, const RECT& aRect, HBITMAP aBitmap)
{
    const int width = aRect.right - aRect.left;
    const int height = aRect.bottom - aRect.top;
    HBITMAP temporary = nullptr;
    if (aBitmap == nullptr) {
        // Made from aDc, because a fresh memory DC holds a monochrome bitmap and would give a
        // monochrome one.
        temporary = CreateCompatibleBitmap(aDc, width, height);
        aBitmap = temporary;
    }
    HDC memory = CreateCompatibleDC(aDc);
    HGDIOBJ old = SelectObject(memory, aBitmap);
    if (temporary != nullptr) {
        HBRUSH fill = CreateSolidBrush(m_EmptyColor);
        RECT all{0, 0, width, height};
        FillRect(memory, &all, fill);
        DeleteObject(fill);
    }
    const SIZE size = temporary != nullptr ? SIZE{width, height} : BitmapSize(aBitmap);
    // The whole bitmap is stretched to the item's rectangle, so without SetAutoSize a picture of
    // another size is scaled.
    StretchBlt(aDc, aRect.left, aRect.top, width, height, memory, 0, 0, size.cx, size.cy, SRCCOPY);
    // The bitmap has to leave the memory DC before it can be deleted or selected elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
    if (temporary != nullptr) {
        DeleteObject(temporary);
    }
    if (m_szCaption[0] == 0) {
        return;
    }
    RECT text = aRect;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    if (m_bIconGap) {
        text.left += kIconGap;
        format = DT_SINGLELINE | DT_VCENTER;
    }
    // Position 1 replaces the centring chosen above: the text sits 4 pixels above the bottom edge,
    // at the left if there is an icon gap, else centred.
    if (m_nCaptionPos == 1) {
        format = DT_SINGLELINE | DT_BOTTOM | (m_bIconGap ? 0u : static_cast<UINT>(DT_CENTER));
        text.bottom -= 4;
    }
    const int oldMode = SetBkMode(aDc, TRANSPARENT);
    HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(aDc, m_hFont) : nullptr;
    // The grey text applies to a disabled button without a disabled picture; OnDrawItem draws that
    // picture without coming here, and so without a caption.
    const bool disabled = !::IsWindowEnabled(m_hWnd);
    const COLORREF oldText = disabled ? SetTextColor(aDc, kDisabledText) : 0;
    DrawTextA(aDc, m_szCaption, -1, &text, format);
    if (disabled) {
        SetTextColor(aDc, oldText);
    }
    if (oldFont != nullptr) {
        SelectObject(aDc, oldFont);
    }
    SetBkMode(aDc, oldMode);
}

void CPellamBmpButton::DrawPicture(const DRAWITEMSTRUCT& aItem, EPicture aPicture)
{
    if (m_hImageList != nullptr) {
        // Strip images are drawn unscaled at the corner and carry no caption, as the caption is
        // drawn in DrawBitmap.
        ImageList_Draw(m_hImageList, m_nImages[aPicture], aItem.hDC, 0, 0, ILD_NORMAL);
        return;
    }
    HBITMAP bitmap = m_hBitmaps[aPicture];
    // A missing hover bitmap falls back to the normal one; any other empty slot is drawn as a
    // plain area in m_EmptyColor.
    if (aPicture == PICTURE_HOVER && bitmap == nullptr) {
        bitmap = m_hBitmaps[PICTURE_NORMAL];
    }
    DrawBitmap(aItem.hDC, aItem.rcItem, bitmap);
}

// Settles the cases in order: a disabled button with its own picture, then a pushed state that no
// longer matches the cursor, then the picture for the current flags.
LRESULT CPellamBmpButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (item == nullptr) {
        return 0;
    }
    if (!::IsWindowEnabled(m_hWnd) && HasDisabledPicture()) {
        if (m_hImageList != nullptr) {
            ImageList_Draw(m_hImageList, m_nImages[PICTURE_DISABLED], item->hDC, 0, 0, ILD_NORMAL);
        } else {
            const RECT& r = item->rcItem;
            HDC memory = CreateCompatibleDC(item->hDC);
            HGDIOBJ old = SelectObject(memory, m_hBitmaps[PICTURE_DISABLED]);
            const SIZE size = BitmapSize(m_hBitmaps[PICTURE_DISABLED]);
            StretchBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, size.cx, size.cy,
                       SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        return 1;
    }
    if (m_bButtonDown && GetCapture() == m_hWnd) {
        // The pushed look follows the cursor; the repaint that the state change makes draws it.
        const bool over = CursorOverButton();
        const bool pushed = GetState() != FALSE;
        if (over && !pushed) {
            SetState(TRUE);
            return 1;
        }
        if (!over && pushed) {
            SetState(FALSE);
            return 1;
        }
    }
    EPicture picture = PICTURE_NORMAL;
    // In check mode a checked button keeps the pressed picture after the release, and this
    // outranks hovering.
    if ((item->itemState & ODS_SELECTED) != 0 || (m_bCheckMode && m_bChecked)) {
        picture = PICTURE_PRESSED;
    } else if (m_bCheckMode) {
        if (m_bHovering) {
            // Unchecked in check mode, a button with bitmaps shows no hover picture; one with a
            // strip does.
            picture = m_hImageList != nullptr ? PICTURE_HOVER : PICTURE_NORMAL;
        } else if (m_hImageList != nullptr) {
            // Lays the normal bitmap, or the plain area if there is none, and the caption under
            // the strip image that DrawPicture adds next.
            DrawBitmap(item->hDC, item->rcItem, m_hBitmaps[PICTURE_NORMAL]);
        }
    } else if (m_bHovering) {
        picture = PICTURE_HOVER;
    }
    DrawPicture(*item, picture);
    return 1;
}

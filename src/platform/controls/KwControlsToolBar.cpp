// "ToolbarWindow32" (KwControlsToolBar.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsToolBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"

namespace KwControlsToolBar {
namespace {

constexpr int kArrowWidth = 14;
constexpr int kSeparatorWidth = 8;

class CKwToolBar : public CKwCtlState
{
public:
    std::vector<TBBUTTON> m_Buttons;
    HIMAGELIST m_Images = nullptr;
    SIZE m_Bitmap{16, 15};
    SIZE m_Button{0, 0}; // 0: the bitmap size plus 7 each way
    DWORD m_ExStyle = 0;
    UINT m_StructSize = sizeof(TBBUTTON);
    int m_Tracking = -1; // the button held down by the left button
};

SIZE ButtonSize(const CKwToolBar& aState)
{
    SIZE size = aState.m_Button;
    if (size.cx <= 0 || size.cy <= 0) {
        size = SIZE{aState.m_Bitmap.cx + 7, aState.m_Bitmap.cy + 7};
    }
    return size;
}

bool HasArrow(const CKwToolBar& aState, const TBBUTTON& aButton)
{
    return (aButton.fsStyle & BTNS_WHOLEDROPDOWN) != 0 ||
           ((aButton.fsStyle & BTNS_DROPDOWN) != 0 && (aState.m_ExStyle & TBSTYLE_EX_DRAWDDARROWS) != 0);
}

int WidthOf(const CKwToolBar& aState, const TBBUTTON& aButton)
{
    if ((aButton.fsState & TBSTATE_HIDDEN) != 0) {
        return 0;
    }
    if ((aButton.fsStyle & BTNS_SEP) != 0) {
        return aButton.iBitmap > 0 ? aButton.iBitmap : kSeparatorWidth;
    }
    return ButtonSize(aState).cx + (HasArrow(aState, aButton) ? kArrowWidth : 0);
}

// The rectangle of button aIndex; empty for a hidden one.
RECT ItemRect(const CKwToolBar& aState, size_t aIndex)
{
    int x = 0;
    for (size_t i = 0; i < aIndex; ++i) {
        x += WidthOf(aState, aState.m_Buttons[i]);
    }
    return RECT{x, 0, x + WidthOf(aState, aState.m_Buttons[aIndex]), ButtonSize(aState).cy};
}

int HitTest(const CKwToolBar& aState, POINT aPoint)
{
    for (size_t i = 0; i < aState.m_Buttons.size(); ++i) {
        RECT r = ItemRect(aState, i);
        if (r.right > r.left && PtInRect(&r, aPoint)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int IndexOf(const CKwToolBar& aState, WPARAM aCommand)
{
    for (size_t i = 0; i < aState.m_Buttons.size(); ++i) {
        if (aState.m_Buttons[i].idCommand == static_cast<int>(aCommand)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Sets or clears aBit of the button of command aCommand; FALSE without such a button.
LRESULT SetStateBit(CKwToolBar& aState, HWND aWindow, WPARAM aCommand, BYTE aBit, bool aOn)
{
    int index = IndexOf(aState, aCommand);
    if (index < 0) {
        return FALSE;
    }
    TBBUTTON& button = aState.m_Buttons[static_cast<size_t>(index)];
    BYTE old = button.fsState;
    button.fsState = static_cast<BYTE>(aOn ? (old | aBit) : (old & ~aBit));
    if (button.fsState != old) {
        RECT r = ItemRect(aState, static_cast<size_t>(index));
        InvalidateRect(aWindow, &r, TRUE);
    }
    return TRUE;
}

LRESULT Insert(CKwToolBar& aState, HWND aWindow, size_t aAt, const TBBUTTON* aButtons, size_t aCount)
{
    if (aButtons == nullptr) {
        return FALSE;
    }
    aAt = std::min(aAt, aState.m_Buttons.size());
    for (size_t i = 0; i < aCount; ++i) {
        TBBUTTON button = aButtons[i];
        std::memset(button.bReserved, 0, sizeof(button.bReserved));
        aState.m_Buttons.insert(aState.m_Buttons.begin() + static_cast<std::ptrdiff_t>(aAt + i), button);
    }
    aState.m_Tracking = -1;
    InvalidateRect(aWindow, nullptr, TRUE);
    return TRUE;
}

LRESULT CustomDraw(HWND aWindow, HDC aDc, DWORD aStage)
{
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = aStage;
    draw.nmcd.hdc = aDc;
    GetClientRect(aWindow, &draw.nmcd.rc);
    draw.clrBtnFace = GetSysColor(COLOR_BTNFACE);
    return KwCtlNotify(aWindow, &draw.nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawArrow(HDC aDc, const RECT& aPart, bool aEnabled)
{
    int cx = (aPart.left + aPart.right) / 2;
    int cy = (aPart.top + aPart.bottom) / 2;
    COLORREF color = GetSysColor(aEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int row = 0; row < 3; ++row) {
        KwCtlFill(aDc, RECT{cx - 3 + row, cy - 1 + row, cx + 2 - row, cy + row}, color);
    }
}

void PaintButton(const CKwToolBar& aState, HDC aDc, const TBBUTTON& aButton, const RECT& aRect)
{
    if ((aButton.fsStyle & BTNS_SEP) != 0) {
        int x = (aRect.left + aRect.right) / 2 - 1;
        KwCtlFill(aDc, RECT{x, aRect.top + 2, x + 1, aRect.bottom - 2}, GetSysColor(COLOR_BTNSHADOW));
        KwCtlFill(aDc, RECT{x + 1, aRect.top + 2, x + 2, aRect.bottom - 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    bool enabled = (aButton.fsState & TBSTATE_ENABLED) != 0;
    bool down = (aButton.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
    RECT face = aRect;
    if (HasArrow(aState, aButton)) {
        face.right -= kArrowWidth;
        DrawArrow(aDc, RECT{face.right, aRect.top, aRect.right, aRect.bottom}, enabled);
    }
    if (down) {
        RECT edge = aRect;
        KwCtlDrawEdge(aDc, &edge, EKwEdge::Sunken);
    }
    if (aState.m_Images != nullptr && aButton.iBitmap >= 0) {
        int x = face.left + (face.right - face.left - aState.m_Bitmap.cx) / 2 + (down ? 1 : 0);
        int y = face.top + (face.bottom - face.top - aState.m_Bitmap.cy) / 2 + (down ? 1 : 0);
        ImageList_Draw(aState.m_Images, aButton.iBitmap, aDc, x, y, ILD_TRANSPARENT);
        if (!enabled) {
            // Greyed: every other pixel of the face in the face colour.
            COLORREF faceColor = GetSysColor(COLOR_BTNFACE);
            for (int py = y; py < y + aState.m_Bitmap.cy; ++py) {
                for (int px = x + ((py - y) & 1); px < x + aState.m_Bitmap.cx; px += 2) {
                    SetPixel(aDc, px, py, faceColor);
                }
            }
        }
    }
}

void Paint(CKwToolBar& aState, HWND aWindow, HDC aDc)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    bool erased = false;
    if ((style & TBSTYLE_CUSTOMERASE) != 0) {
        erased = (CustomDraw(aWindow, aDc, CDDS_PREERASE) & CDRF_SKIPDEFAULT) != 0;
    }
    if (!erased) {
        RECT client{};
        GetClientRect(aWindow, &client);
        KwCtlFill(aDc, client, GetSysColor(COLOR_BTNFACE));
    }
    if ((CustomDraw(aWindow, aDc, CDDS_PREPAINT) & CDRF_SKIPDEFAULT) != 0) {
        return;
    }
    for (size_t i = 0; i < aState.m_Buttons.size(); ++i) {
        RECT r = ItemRect(aState, i);
        if (r.right > r.left) {
            PaintButton(aState, aDc, aState.m_Buttons[i], r);
        }
    }
}

// TBN_DROPDOWN for button aIndex; the parent may change the buttons while it answers.
void DropDown(CKwToolBar& aState, HWND aWindow, size_t aIndex)
{
    NMTOOLBARW note{};
    note.tbButton = aState.m_Buttons[aIndex];
    note.iItem = note.tbButton.idCommand;
    note.rcButton = ItemRect(aState, aIndex);
    KwCtlNotify(aWindow, &note.hdr, TBN_DROPDOWN);
}

LRESULT Mouse(CKwToolBar& aState, HWND aWindow, UINT aMessage, LPARAM aLParam)
{
    POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    if (aMessage == WM_LBUTTONDOWN || aMessage == WM_LBUTTONDBLCLK) {
        int index = HitTest(aState, p);
        if (index < 0) {
            return 0;
        }
        const TBBUTTON& button = aState.m_Buttons[static_cast<size_t>(index)];
        if ((button.fsStyle & BTNS_SEP) != 0 || (button.fsState & TBSTATE_ENABLED) == 0) {
            return 0;
        }
        RECT r = ItemRect(aState, static_cast<size_t>(index));
        bool whole = (button.fsStyle & BTNS_WHOLEDROPDOWN) != 0 ||
                     ((button.fsStyle & BTNS_DROPDOWN) != 0 && (aState.m_ExStyle & TBSTYLE_EX_DRAWDDARROWS) == 0);
        bool onArrow = HasArrow(aState, button) && p.x >= r.right - kArrowWidth;
        if (whole || onArrow) {
            DropDown(aState, aWindow, static_cast<size_t>(index));
            return 0;
        }
        aState.m_Tracking = index;
        SetStateBit(aState, aWindow, static_cast<WPARAM>(button.idCommand), TBSTATE_PRESSED, true);
        SetCapture(aWindow);
        return 0;
    }
    // WM_LBUTTONUP: a click when the button comes up over the button it went down on.
    int tracked = aState.m_Tracking;
    aState.m_Tracking = -1;
    if (GetCapture() == aWindow) {
        ReleaseCapture();
    }
    if (tracked < 0 || static_cast<size_t>(tracked) >= aState.m_Buttons.size()) {
        return 0;
    }
    int command = aState.m_Buttons[static_cast<size_t>(tracked)].idCommand;
    SetStateBit(aState, aWindow, static_cast<WPARAM>(command), TBSTATE_PRESSED, false);
    if (HitTest(aState, p) != tracked) {
        return 0;
    }
    TBBUTTON& button = aState.m_Buttons[static_cast<size_t>(tracked)];
    if ((button.fsStyle & BTNS_CHECK) != 0) {
        SetStateBit(aState, aWindow, static_cast<WPARAM>(command), TBSTATE_CHECKED,
                    (button.fsState & TBSTATE_CHECKED) == 0);
    }
    KwCtlToParent(aWindow, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), reinterpret_cast<LPARAM>(aWindow));
    return 0;
}

LRESULT Handle(CKwToolBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(aState, aWindow, aDc); });
    case WM_ERASEBKGND:
        return 1; // the paint erases, with the pre-erase stage first
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        return Mouse(aState, aWindow, aMessage, aLParam);
    case WM_CAPTURECHANGED:
        if (aState.m_Tracking >= 0 && static_cast<size_t>(aState.m_Tracking) < aState.m_Buttons.size() &&
            reinterpret_cast<HWND>(aLParam) != aWindow) {
            int command = aState.m_Buttons[static_cast<size_t>(aState.m_Tracking)].idCommand;
            aState.m_Tracking = -1;
            SetStateBit(aState, aWindow, static_cast<WPARAM>(command), TBSTATE_PRESSED, false);
        }
        return 0;
    case TB_BUTTONSTRUCTSIZE:
        // The table's entries are this platform's TBBUTTON whatever size the caller names.
        aState.m_StructSize = static_cast<UINT>(aWParam);
        return 0;
    case TB_SETIMAGELIST: {
        HIMAGELIST old = aState.m_Images;
        aState.m_Images = reinterpret_cast<HIMAGELIST>(aLParam);
        InvalidateRect(aWindow, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(aState.m_Images);
    case TB_SETBITMAPSIZE:
    case TB_SETBUTTONSIZE: {
        SIZE size{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
        if (size.cx < 0 || size.cy < 0) {
            return FALSE;
        }
        (aMessage == TB_SETBITMAPSIZE ? aState.m_Bitmap : aState.m_Button) = size;
        InvalidateRect(aWindow, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETBUTTONSIZE: {
        SIZE size = ButtonSize(aState);
        return MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy));
    }
    case TB_SETEXTENDEDSTYLE: {
        DWORD old = aState.m_ExStyle;
        aState.m_ExStyle = static_cast<DWORD>(aLParam);
        InvalidateRect(aWindow, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE:
        return static_cast<LRESULT>(aState.m_ExStyle);
    case TB_ADDBUTTONSA:
    case TB_ADDBUTTONSW:
        return Insert(aState, aWindow, aState.m_Buttons.size(), reinterpret_cast<const TBBUTTON*>(aLParam),
                      static_cast<size_t>(aWParam));
    case TB_INSERTBUTTONA:
    case TB_INSERTBUTTONW:
        return Insert(aState, aWindow, aWParam > aState.m_Buttons.size() ? aState.m_Buttons.size() : aWParam,
                      reinterpret_cast<const TBBUTTON*>(aLParam), 1);
    case TB_DELETEBUTTON:
        if (aWParam >= aState.m_Buttons.size()) {
            return FALSE;
        }
        aState.m_Buttons.erase(aState.m_Buttons.begin() + static_cast<std::ptrdiff_t>(aWParam));
        aState.m_Tracking = -1;
        InvalidateRect(aWindow, nullptr, TRUE);
        return TRUE;
    case TB_GETBUTTON:
        if (aWParam >= aState.m_Buttons.size() || aLParam == 0) {
            return FALSE;
        }
        *reinterpret_cast<TBBUTTON*>(aLParam) = aState.m_Buttons[aWParam];
        return TRUE;
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(aState.m_Buttons.size());
    case TB_COMMANDTOINDEX:
        return IndexOf(aState, aWParam);
    case TB_GETITEMRECT:
    case TB_GETRECT: {
        int index = aMessage == TB_GETRECT ? IndexOf(aState, aWParam) : static_cast<int>(aWParam);
        if (index < 0 || static_cast<size_t>(index) >= aState.m_Buttons.size() || aLParam == 0) {
            return FALSE;
        }
        *reinterpret_cast<RECT*>(aLParam) = ItemRect(aState, static_cast<size_t>(index));
        return TRUE;
    }
    case TB_GETMAXSIZE: {
        if (aLParam == 0) {
            return FALSE;
        }
        int width = 0;
        for (const TBBUTTON& button : aState.m_Buttons) {
            width += WidthOf(aState, button);
        }
        *reinterpret_cast<SIZE*>(aLParam) = SIZE{width, ButtonSize(aState).cy};
        return TRUE;
    }
    case TB_ENABLEBUTTON:
        return SetStateBit(aState, aWindow, aWParam, TBSTATE_ENABLED, LOWORD(aLParam) != 0);
    case TB_CHECKBUTTON:
        return SetStateBit(aState, aWindow, aWParam, TBSTATE_CHECKED, LOWORD(aLParam) != 0);
    case TB_PRESSBUTTON:
        return SetStateBit(aState, aWindow, aWParam, TBSTATE_PRESSED, LOWORD(aLParam) != 0);
    case TB_HIDEBUTTON:
        return SetStateBit(aState, aWindow, aWParam, TBSTATE_HIDDEN, LOWORD(aLParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED: {
        int index = IndexOf(aState, aWParam);
        if (index < 0) {
            return 0;
        }
        BYTE bit = aMessage == TB_ISBUTTONENABLED
                       ? TBSTATE_ENABLED
                       : (aMessage == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED : TBSTATE_PRESSED);
        return (aState.m_Buttons[static_cast<size_t>(index)].fsState & bit) != 0 ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
        int index = IndexOf(aState, aWParam);
        return index < 0 ? -1 : aState.m_Buttons[static_cast<size_t>(index)].fsState;
    }
    case TB_SETSTATE: {
        int index = IndexOf(aState, aWParam);
        if (index < 0) {
            return FALSE;
        }
        aState.m_Buttons[static_cast<size_t>(index)].fsState = static_cast<BYTE>(LOWORD(aLParam));
        InvalidateRect(aWindow, nullptr, TRUE);
        return TRUE;
    }
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

} // namespace
} // namespace KwControlsToolBar

void KwCtlRegisterToolBar()
{
    using namespace KwControlsToolBar;
    KwCtlRegisterClass(TOOLBARCLASSNAMEA, &KwCtlProc<CKwToolBar, Handle>, CS_DBLCLKS);
}

// "BUTTON": push buttons, check boxes, radio buttons (automatic groups), three-state boxes, group boxes and
// owner-drawn buttons, with the capture and click rules of the system's button.
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsButton {
namespace {

// State of one button, shared by the four message handlers below. OnMouse and OnKeys turn input
// into a press and end it in Click, OnState changes the same fields on request, and Paint draws
// from them. m_Tracking and m_Pushed differ during a mouse press: dragging off the button clears
// m_Pushed while m_Tracking stays set, so dragging back presses it again.
class CKwButton : public CKwCtlState
{
public:
    UINT m_Check = BST_UNCHECKED;
    bool m_Pushed = false; // drawn pressed
    bool m_Tracking = false; // a press (mouse or space) is under way
    bool m_Focus = false;
    bool m_Hot = false;
    HANDLE m_Image = nullptr;
};

// The type is a number in the low style bits, not a set of flags, so it must be masked out and
// compared for equality.
UINT TypeOf(DWORD aStyle)
{
    return aStyle & BS_TYPEMASK;
}

bool IsCheckType(UINT aType)
{
    return aType == BS_CHECKBOX || aType == BS_AUTOCHECKBOX || aType == BS_3STATE || aType == BS_AUTO3STATE;
}

bool IsRadioType(UINT aType)
{
    return aType == BS_RADIOBUTTON || aType == BS_AUTORADIOBUTTON;
}

bool IsPushType(UINT aType)
{
    return aType == BS_PUSHBUTTON || aType == BS_DEFPUSHBUTTON || aType == BS_PUSHBOX;
}

void Redraw(HWND aWindow)
{
    // No erase is requested, because Paint covers the whole client area itself, or leaves it to
    // the parent for an owner-drawn button. This avoids flicker.
    InvalidateRect(aWindow, nullptr, FALSE);
}

// Turns the button's alignment bits into DrawText flags. aPush only matters when no horizontal
// alignment is given: push buttons then centre their text, the others align it left.
UINT TextFormat(DWORD aStyle, bool aPush)
{
    UINT format = (aStyle & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it works as the mask for both bits and the
    // result must be compared as a whole. BS_VCENTER does the same for top and bottom.
    switch (aStyle & BS_CENTER) {
    case BS_LEFT:
        format |= DT_LEFT;
        break;
    case BS_RIGHT:
        format |= DT_RIGHT;
        break;
    case BS_CENTER:
        format |= DT_CENTER;
        break;
    default:
        format |= aPush ? DT_CENTER : DT_LEFT;
        break;
    }
    switch (aStyle & BS_VCENTER) {
    case BS_TOP:
        format |= DT_TOP;
        break;
    case BS_BOTTOM:
        format |= DT_BOTTOM;
        break;
    default:
        format |= DT_VCENTER;
        break;
    }
    return format;
}

void DrawLabel(CKwButton& aState, HWND aWindow, HDC aDc, RECT aRect, UINT aFormat, bool aEnabled)
{
    // The text is read from the window at each paint; the state keeps no copy that could go stale.
    std::u16string text = KwCtlWindowText(aWindow);
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    if (aEnabled) {
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &aRect, aFormat);
    } else {
        KwCtlDrawDisabledText(aDc, text, aRect, aFormat);
    }
    if (aState.m_Focus && !text.empty()) {
        // The focus rectangle hugs the text of check boxes and radio buttons.
        RECT measured = aRect;
        // DT_CALCRECT only measures and draws nothing. It works on a copy, since it changes the
        // rectangle it is given.
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &measured,
                  aFormat | DT_CALCRECT);
        int height = measured.bottom - measured.top;
        int width = measured.right - measured.left;
        // The measured size is placed by hand to match the drawn text: a text 13 high in a label
        // of 0 to 20 starts at 3, so the focus rectangle runs from 2 to 17.
        int top = (aFormat & DT_VCENTER) ? aRect.top + (aRect.bottom - aRect.top - height) / 2 : aRect.top;
        int left = (aFormat & DT_RIGHT)    ? aRect.right - width
                   : (aFormat & DT_CENTER) ? aRect.left + (aRect.right - aRect.left - width) / 2
                                           : aRect.left;
        RECT focus{left - 1, top - 1, left + width + 1, top + height + 1};
        // Clipping to the label keeps the one-point margin from touching the box beside it.
        IntersectRect(&focus, &focus, &aRect);
        DrawFocusRect(aDc, &focus);
    }
    SelectObject(aDc, oldFont);
}

// Draws the button in one of four ways, picked by type: by the parent, as a push button, as a
// group box, or as a box with a label. Style and enabling are read from the window each time, the
// rest from aState.
void Paint(CKwButton& aState, HWND aWindow, HDC aDc)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    UINT type = TypeOf(style);
    bool enabled = IsWindowEnabled(aWindow) != FALSE;
    RECT client{};
    GetClientRect(aWindow, &client);
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
        item.itemAction = ODA_DRAWENTIRE;
        // The parent draws from these flags alone, so pressed, focused, disabled and hot all have
        // to be passed on.
        item.itemState = (aState.m_Pushed ? ODS_SELECTED : 0) | (aState.m_Focus ? ODS_FOCUS : 0) |
                         (enabled ? 0 : ODS_DISABLED) | (aState.m_Hot ? ODS_HOTLIGHT : 0);
        item.hwndItem = aWindow;
        item.hDC = aDc;
        item.rcItem = client;
        KwCtlToParent(aWindow, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    // BS_PUSHLIKE gives check boxes and radio buttons the push button's look; for other types the
    // bit is ignored here.
    bool pushLike = IsPushType(type) || ((style & BS_PUSHLIKE) && (IsCheckType(type) || IsRadioType(type)));
    if (pushLike) {
        HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORBTN, COLOR_BTNFACE);
        (void)brush; // a push button keeps its face colour; the parent's answer only sets the DC's colours
        // Set again after the parent was asked, so a text colour the parent chose does not reach
        // the label of a push button.
        SetTextColor(aDc, GetSysColor(COLOR_BTNTEXT));
        RECT r = client;
        KwCtlFill(aDc, r, GetSysColor(COLOR_BTNFACE));
        // A push-like check box or radio button stays down while it is checked, also when nobody
        // is pressing it.
        bool down = aState.m_Pushed || ((IsCheckType(type) || IsRadioType(type)) && aState.m_Check != 0);
        bool isDefault = type == BS_DEFPUSHBUTTON;
        // The default button's dark frame takes the outermost line, and the edge is then drawn one
        // further in.
        if (isDefault) {
            KwCtlFrame(aDc, r, GetSysColor(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        if (style & BS_FLAT) {
            // A flat button shows a raised edge only under the pointer and a pushed one when down;
            // at rest it has a single line.
            KwCtlDrawEdge(aDc, &r, aState.m_Hot || down ? (down ? EKwEdge::Pushed : EKwEdge::Raised) : EKwEdge::Flat);
        } else {
            KwCtlDrawEdge(aDc, &r, down ? EKwEdge::Pushed : EKwEdge::Raised);
        }
        RECT label = r;
        // The label moves with the face, one to the right and one down.
        if (down) {
            OffsetRect(&label, 1, 1);
        }
        bool focus = aState.m_Focus;
        aState.m_Focus = false; // a push button's focus rectangle goes round the face, not the text
        DrawLabel(aState, aWindow, aDc, label, TextFormat(style, true), enabled);
        // Put back at once: the field was cleared only to keep DrawLabel from drawing its own
        // focus rectangle, and the other handlers rely on it.
        aState.m_Focus = focus;
        if (focus) {
            RECT f = client;
            InflateRect(&f, -4, -4);
            DrawFocusRect(aDc, &f);
        }
        return;
    }
    // For the remaining types the parent's brush does fill the background, so they blend into a
    // coloured dialog.
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(aDc, &client, brush);
    if (type == BS_GROUPBOX) {
        std::u16string text = KwCtlWindowText(aWindow);
        HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
        SIZE extent{};
        GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &extent);
        TEXTMETRICW tm{};
        GetTextMetricsW(aDc, &tm);
        // The frame starts at half the text height, so its top line runs through the middle of the
        // caption: with a height of 16 it lies 8 below the top.
        RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
        RECT inner = frame;
        KwCtlDrawEdge(aDc, &inner, EKwEdge::Etched);
        if (!text.empty()) {
            // Drawn after the frame, so that the background fill opens a gap in the line. A
            // caption 40 wide clears 8 to 52 and its text starts at 10, which leaves 2 free on
            // each side.
            RECT label{client.left + 8, client.top, client.left + 8 + extent.cx + 4, client.top + tm.tmHeight};
            FillRect(aDc, &label, brush);
            label.left += 2;
            SetBkMode(aDc, TRANSPARENT);
            if (enabled) {
                DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &label,
                          DT_SINGLELINE | DT_LEFT | DT_TOP);
            } else {
                KwCtlDrawDisabledText(aDc, text, label, DT_SINGLELINE | DT_LEFT | DT_TOP);
            }
        }
        SelectObject(aDc, oldFont);
        return;
    }
    // Check boxes and radio buttons: a 13-point box beside the label.
    constexpr int kBox = 13;
    bool leftText = (style & BS_LEFTTEXT) != 0;
    // Centred in height: a client area 20 high puts the box at 3 to 16. The label then starts 4
    // beyond the box, or ends 4 before it with BS_LEFTTEXT.
    int top = client.top + (client.bottom - client.top - kBox) / 2;
    RECT box = leftText ? RECT{client.right - kBox, top, client.right, top + kBox}
                        : RECT{client.left, top, client.left + kBox, top + kBox};
    if (IsRadioType(type)) {
        KwCtlDrawRadio(aDc, box, aState.m_Check == BST_CHECKED, aState.m_Pushed, !enabled);
    } else {
        KwCtlDrawCheck(aDc, box, aState.m_Check, aState.m_Pushed, !enabled);
    }
    RECT label = leftText ? RECT{client.left, client.top, box.left - 4, client.bottom}
                          : RECT{box.right + 4, client.top, client.right, client.bottom};
    DrawLabel(aState, aWindow, aDc, label, TextFormat(style, false), enabled);
}

// The auto radio buttons of aWindow's group (WS_GROUP starts one), aWindow among them.
std::vector<HWND> RadioGroup(HWND aWindow)
{
    // Walks back to the window that starts the group, or to the first sibling, then forward to the
    // next WS_GROUP. With A and D starting groups among A, B, C, D, a call for C gives A, B, C.
    // Siblings are taken whatever their kind, so the caller must pick out the radio buttons.
    std::vector<HWND> group;
    HWND start = aWindow;
    while (!(static_cast<DWORD>(GetWindowLongW(start, GWL_STYLE)) & WS_GROUP)) {
        HWND previous = GetWindow(start, GW_HWNDPREV);
        if (previous == nullptr) {
            break;
        }
        start = previous;
    }
    for (HWND h = start; h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != start && (static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & WS_GROUP)) {
            break;
        }
        group.push_back(h);
    }
    return group;
}

// What a click does to the check state, then BN_CLICKED.
void Click(CKwButton& aState, HWND aWindow)
{
    UINT type = TypeOf(static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE)));
    // Only the automatic types change their own check. The plain ones just notify, and their
    // parent decides what to set.
    if (type == BS_AUTOCHECKBOX) {
        aState.m_Check = aState.m_Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        Redraw(aWindow);
    } else if (type == BS_AUTO3STATE) {
        // Steps through unchecked, checked and indeterminate, 0 to 1 to 2 and back to 0.
        aState.m_Check = (aState.m_Check + 1) % 3;
        Redraw(aWindow);
    } else if (type == BS_AUTORADIOBUTTON) {
        for (HWND h : RadioGroup(aWindow)) {
            // The group may hold any kind of window, so each sibling is asked by message whether
            // it is a radio button. The others are unchecked through BM_SETCHECK, which also takes
            // away their tab stop.
            if (h != aWindow && SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
                SendMessageW(h, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        aState.m_Check = BST_CHECKED;
        Redraw(aWindow);
    }
    // Sent after the check has changed, so a parent that asks with BM_GETCHECK gets the new value.
    // It is also the last step, here and in the callers: the parent may do anything in response,
    // and the state is not touched afterwards.
    KwCtlCommand(aWindow, BN_CLICKED);
}

// The coordinates must be read as signed: with the mouse captured, a pointer left of or above the
// button gives negative values.
bool Inside(HWND aWindow, LPARAM aLParam)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    return PtInRect(&client, p) != FALSE;
}

void SetPushed(CKwButton& aState, HWND aWindow, bool aPushed)
{
    // Mouse moves come in a stream during a press, so a repaint is asked for only when the look
    // really changes.
    if (aState.m_Pushed != aPushed) {
        aState.m_Pushed = aPushed;
        Redraw(aWindow);
    }
}

// Painting, hit tests, the dialog code, the text and enabling.
std::optional<LRESULT> OnFrame(CKwButton& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    UINT type = TypeOf(style);
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        // All three messages share the one drawing routine; KwCtlPaintMessage gets it as a
        // callback and supplies the DC.
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(aState, aWindow, aDc); });
    case WM_NCHITTEST:
        // A group box lets the pointer through, so that the controls it surrounds get their
        // clicks.
        return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE:
        // The dialog manager uses these codes to move the default button and to step through radio
        // buttons; Click uses the radio code to find its group.
        switch (type) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case WM_SETTEXT: {
        // The default procedure stores the text, which DrawLabel later reads back from the window,
        // so it has to run before the redraw.
        LRESULT result = DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        Redraw(aWindow);
        return result;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED:
        Redraw(aWindow);
        return 0;
    default:
        return std::nullopt;
    }
}

// Pressing, tracking and releasing with the mouse.
std::optional<LRESULT> OnMouse(CKwButton& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    UINT type = TypeOf(style);
    switch (aMessage) {
    case WM_LBUTTONDBLCLK:
        // These buttons report the double click and start no press, so the release that follows
        // finds m_Tracking false and does nothing. For the others the second press counts as a
        // normal one, and two quick clicks toggle a check box twice.
        if ((style & BS_NOTIFY) || IsRadioType(type) || type == BS_OWNERDRAW) {
            KwCtlCommand(aWindow, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) {
            return 0;
        }
        SetFocus(aWindow);
        // Capture keeps the moves and the release coming here even when the pointer leaves the
        // button; without it a press could stay open.
        SetCapture(aWindow);
        aState.m_Tracking = true;
        SetPushed(aState, aWindow, true);
        return 0;
    case WM_MOUSEMOVE: {
        if (!aState.m_Hot) {
            aState.m_Hot = true;
            // A leave request is good for one notice only, so it is made anew each time the
            // pointer enters; m_Hot keeps it from being repeated on every move.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, aWindow, 0};
            TrackMouseEvent(&track);
            Redraw(aWindow);
        }
        // The capture test tells a mouse press from one made with the space bar, which takes no
        // capture and must not follow the pointer.
        if (aState.m_Tracking && GetCapture() == aWindow) {
            SetPushed(aState, aWindow, Inside(aWindow, aLParam));
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (aState.m_Hot) {
            aState.m_Hot = false;
            Redraw(aWindow);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!aState.m_Tracking) {
            return 0;
        }
        bool inside = Inside(aWindow, aLParam);
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // at once and that branch would take the press for a cancelled one.
        aState.m_Tracking = false;
        SetPushed(aState, aWindow, false);
        if (GetCapture() == aWindow) {
            ReleaseCapture();
        }
        // A release outside the button ends the press without a click. The capture is already
        // gone, so a parent that opens a dialog on BN_CLICKED does not run with the mouse held.
        if (inside) {
            Click(aState, aWindow);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture or it was dropped: the press is called off and no click
        // follows.
        if (aState.m_Tracking && reinterpret_cast<HWND>(aLParam) != aWindow) {
            aState.m_Tracking = false;
            SetPushed(aState, aWindow, false);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The space bar and the focus.
std::optional<LRESULT> OnKeys(CKwButton& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    switch (aMessage) {
    case WM_KEYDOWN:
        // A held key repeats WM_KEYDOWN; m_Tracking lets only the first one start a press. The
        // click itself waits for the key to come up.
        if (aWParam == VK_SPACE && !aState.m_Tracking) {
            aState.m_Tracking = true;
            SetPushed(aState, aWindow, true);
        }
        return 0;
    case WM_KEYUP:
        if (aWParam == VK_SPACE && aState.m_Tracking) {
            aState.m_Tracking = false;
            SetPushed(aState, aWindow, false);
            Click(aState, aWindow);
        }
        return 0;
    case WM_SETFOCUS:
        aState.m_Focus = true;
        Redraw(aWindow);
        if (style & BS_NOTIFY) {
            KwCtlCommand(aWindow, BN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        aState.m_Focus = false;
        // Losing the focus calls off a press by mouse or space without a click. As on release,
        // m_Tracking goes first so that the capture message finds nothing left to cancel.
        if (aState.m_Tracking) {
            aState.m_Tracking = false;
            SetPushed(aState, aWindow, false);
            if (GetCapture() == aWindow) {
                ReleaseCapture();
            }
        }
        Redraw(aWindow);
        if (style & BS_NOTIFY) {
            KwCtlCommand(aWindow, BN_KILLFOCUS);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The check, push and style state, the image and clicks by call.
std::optional<LRESULT> OnState(CKwButton& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    UINT type = TypeOf(style);
    switch (aMessage) {
    // A click by message goes straight to the effect: no press is drawn and the focus does not
    // move. A disabled button ignores it.
    case BM_CLICK:
        if (IsWindowEnabled(aWindow)) {
            Click(aState, aWindow);
        }
        return 0;
    case BM_GETCHECK:
        return (IsCheckType(type) || IsRadioType(type)) ? aState.m_Check : BST_UNCHECKED;
    case BM_SETCHECK: {
        if (!IsCheckType(type) && !IsRadioType(type)) {
            return 0;
        }
        UINT check = static_cast<UINT>(aWParam);
        // A value the type cannot show becomes checked: 2 on a two-state box is stored as 1, and
        // so is anything above 2 on any type. No notification is sent, so a parent may set checks
        // while it handles BN_CLICKED.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) {
            check = BST_CHECKED;
        }
        if (check > BST_INDETERMINATE) {
            check = BST_CHECKED;
        }
        if (aState.m_Check != check) {
            aState.m_Check = check;
            Redraw(aWindow);
        }
        // A radio button that gets the check becomes its group's tab stop, as the dialog manager expects.
        if (IsRadioType(type)) {
            SetWindowLongW(aWindow, GWL_STYLE,
                           static_cast<LONG>(check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP)));
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check takes the values 0 to 2 and the other flags use separate bits, so all fit in
        // one number: checked and pressed gives 1 | 4 = 5.
        return aState.m_Check | (aState.m_Pushed ? BST_PUSHED : 0) | (aState.m_Focus ? BST_FOCUS : 0) |
               (aState.m_Hot ? BST_HOT : 0);
    case BM_SETSTATE:
        // Changes the look only; m_Tracking stays as it is, so no click comes of it.
        SetPushed(aState, aWindow, aWParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits hold button styles. The upper half, with bits such as WS_VISIBLE
        // and WS_TABSTOP, is kept: 0x50010000 with a new style of 1 becomes 0x50010001.
        SetWindowLongW(aWindow, GWL_STYLE,
                       static_cast<LONG>((style & ~0xFFFFu) | (static_cast<DWORD>(aWParam) & 0xFFFFu)));
        if (LOWORD(aLParam) != 0) {
            InvalidateRect(aWindow, nullptr, TRUE);
        }
        return 0;
    case BM_SETIMAGE: {
        // The previous handle goes back to the sender and is not deleted here, so freeing it
        // remains the sender's business.
        HANDLE old = aState.m_Image;
        aState.m_Image = reinterpret_cast<HANDLE>(aLParam);
        Redraw(aWindow);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(aState.m_Image);
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsButton

void KwCtlRegisterButton()
{
    using namespace KwControlsButton;
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at OnMouse. The two redraw styles repaint
    // the whole button on a size change, since the box and the label are placed by the client
    // size.
    KwCtlRegisterClass(WC_BUTTONA, &KwCtlFamilyProc<CKwButton, OnFrame, OnMouse, OnKeys, OnState>,
                       CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

BOOL GetComboBoxInfo(HWND aCombo, PCOMBOBOXINFO aInfo)
{
    // Null arguments fail without a message being sent, and any non-zero answer from the combo box
    // is turned into TRUE.
    return aCombo != nullptr && aInfo != nullptr && SendMessageW(aCombo, CB_GETCOMBOBOXINFO, 0, LPARAM(aInfo)) != 0
               ? TRUE
               : FALSE;
}

// FALSE means only that the dialog has no such item. What the item makes of the value is up to its
// BM_SETCHECK.
BOOL CheckDlgButton(HWND aDialog, int aItem, UINT aCheck)
{
    HWND item = GetDlgItem(aDialog, aItem);
    if (item == nullptr) {
        return FALSE;
    }
    SendMessageW(item, BM_SETCHECK, aCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND aDialog, int aItem)
{
    HWND item = GetDlgItem(aDialog, aItem);
    // A missing item answers 0, the same as an unchecked one, so callers cannot tell the two
    // apart.
    return item != nullptr ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Goes through the identifiers from aFirst to aLast, both included, and skips gaps. For 101 to 103
// with aCheck 102, only 102 ends up checked; an aCheck outside the range clears them all. Radio
// buttons also gain or lose their tab stop through BM_SETCHECK.
BOOL CheckRadioButton(HWND aDialog, int aFirst, int aLast, int aCheck)
{
    for (int id = aFirst; id <= aLast; ++id) {
        HWND item = GetDlgItem(aDialog, id);
        if (item != nullptr) {
            SendMessageW(item, BM_SETCHECK, id == aCheck ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

// "COMBOBOX": a selection field with a drop-down list ("ComboLBox", a pop-up of its own), an "EDIT" child for the
// simple and drop-down styles, and CBN_ notifications. The window keeps the height of its field; a height it is
// given (made with, moved or sized to) is the field's and the dropped list's together, the part past the field
// the list's. WS_VSCROLL is the dropped list's bar, never one beside the field. Closing the list by a choice sends CBN_SELENDOK, CBN_CLOSEUP, then
// CBN_SELCHANGE when the selection moved; closing without one CBN_SELENDCANCEL and CBN_CLOSEUP.
//
// Owner draw (CBS_OWNERDRAWFIXED / CBS_OWNERDRAWVARIABLE): the parent is asked the height of the field (itemID -1)
// and of the rows (itemID 0, fixed) when the combo is made, or of each row as it is added (variable), and draws the
// rows of the dropped list and a drop-down list's field (ODS_COMBOBOXEDIT) with WM_DRAWITEM. Without
// CBS_HASSTRINGS an item is its data, placed by the parent's WM_COMPAREITEM answers with CBS_SORT; items removed go
// with WM_DELETEITEM.
#include <algorithm>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsComboBox {
namespace {

// OnField recognises the edit by its window handle, not by this id, which just fills the child's
// menu argument when the edit is created.
constexpr int kEditId = 1001;
constexpr char kListClass[] = "ComboLBox";

// With strings, Insert fills m_Text and m_Data stays 0 until CB_SETITEMDATA. Without them the
// lParam goes to m_Data and m_Text stays empty, so code that reads an item has to ask HasStrings
// first when the difference matters.
struct CKwComboItem
{
    std::u16string m_Text;
    ULONG_PTR m_Data = 0;
    int m_Height = 0; // asked of the parent (CBS_OWNERDRAWVARIABLE)
};

// State of one combo, shared by the five message handlers and by the dropped list's window
// procedure. Indices use -1 for "none". While the list is down, the mouse and arrow keys move
// m_Hot and leave m_Selection alone; Close copies the one to the other if the user made a choice.
// Code that adds or removes items has to keep m_Selection on the same item.
class CKwCombo : public CKwCtlState
{
public:
    std::vector<CKwComboItem> m_Items;
    int m_Selection = -1;
    int m_Hot = -1; // the highlighted row of the dropped list
    // Font line height plus 2, or the parent's answer with CBS_OWNERDRAWFIXED. It also stands in
    // for a field or row that has no height of its own.
    int m_ItemHeight = 0;
    int m_FieldItemHeight = 0; // 0: the rows' height
    // What remains of the window's given height after the field. A combo sized to 200 with a field
    // of 22 keeps 178 here. It is an upper limit, as Open makes the list shorter when the rows
    // need less.
    int m_DropHeight = 0;
    int m_ListTop = 0; // pixels the dropped list is scrolled by
    bool m_ListBar = false; // made with WS_VSCROLL: the dropped list's
    bool m_InBar = false; // a press on the dropped list's bar, which the bar tracks
    // Null for a drop-down list. Many branches test this pointer instead of the style to decide
    // who holds the text and the focus.
    HWND m_Edit = nullptr;
    // Non-null exactly while the list counts as dropped. ListProc ignores a list window that
    // doesn't match it, so clearing it first cuts the list off before it is destroyed.
    HWND m_List = nullptr;
    bool m_Focus = false;
    bool m_Quiet = false; // the combo itself changes its edit's text: no CBN_EDIT... for that
    bool m_IgnoreUp = false; // the release of the press that opened the list
};

DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

// The low two bits are a number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST
// 3. Compare the result with ==, since a bit test for CBS_SIMPLE would also match a drop-down
// list.
UINT Kind(DWORD aStyle)
{
    return aStyle & 3u;
}

int Count(const CKwCombo& aState)
{
    return static_cast<int>(aState.m_Items.size());
}

// The cast to int turns a WPARAM of -1 into a negative number, so "no item" is refused along with
// indices past the end.
bool Valid(const CKwCombo& aState, WPARAM aIndex)
{
    return static_cast<int>(aIndex) >= 0 && static_cast<int>(aIndex) < Count(aState);
}

bool OwnerDraw(DWORD aStyle)
{
    return (aStyle & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Without owner draw the items are strings whatever CBS_HASSTRINGS says; the flag matters just for
// owner-drawn combos.
bool HasStrings(DWORD aStyle)
{
    return !OwnerDraw(aStyle) || (aStyle & CBS_HASSTRINGS);
}

// The 6 is 3 pixels above and 3 below the content, matching the offset Layout gives the edit. With
// rows of 16 and no field height set, the field is 22.
int FieldHeight(const CKwCombo& aState)
{
    return (aState.m_FieldItemHeight > 0 ? aState.m_FieldItemHeight : aState.m_ItemHeight) + 6;
}

// The rows of the dropped list: each its own height with CBS_OWNERDRAWVARIABLE.
int RowHeight(const CKwCombo& aState, int aIndex, DWORD aStyle)
{
    // A height of 0 means the parent hasn't been asked yet, which is the state of a new item while
    // Insert measures it. The common height serves until then.
    if ((aStyle & CBS_OWNERDRAWVARIABLE) && aIndex >= 0 && aIndex < Count(aState) &&
        aState.m_Items[aIndex].m_Height > 0) {
        return aState.m_Items[aIndex].m_Height;
    }
    return aState.m_ItemHeight;
}

// Passing the item count gives the height of all rows together, which Open relies on. With rows of
// 16, 20 and 16, index 2 gives 36 and index 3 gives 52.
int RowTop(const CKwCombo& aState, int aIndex, DWORD aStyle)
{
    int top = 0;
    for (int i = 0; i < aIndex; ++i) {
        top += RowHeight(aState, i, aStyle);
    }
    return top;
}

// aY counts from the top of the first row, so callers add the scroll offset. With rows of 16, 15
// is row 0 and 16 is row 1. A point below the rows gives the last row, and an empty list gives -1.
int RowAt(const CKwCombo& aState, int aY, DWORD aStyle)
{
    int top = 0;
    for (int i = 0; i < Count(aState); ++i) {
        top += RowHeight(aState, i, aStyle);
        if (aY < top) {
            return i;
        }
    }
    return Count(aState) - 1;
}

// WM_MEASUREITEM to the parent for the field (aIndex -1) or a row.
int Measure(CKwCombo& aState, HWND aWindow, int aIndex)
{
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_COMBOBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
    measure.itemID = static_cast<UINT>(aIndex);
    // The current height goes in as the default, so a parent that leaves the structure alone keeps
    // it.
    measure.itemHeight = static_cast<UINT>(aState.m_ItemHeight);
    // When the combo is made, row 0 is measured before there are items, hence the bounds check and
    // the data of 0.
    measure.itemData = aIndex >= 0 && aIndex < Count(aState) ? aState.m_Items[aIndex].m_Data : 0;
    KwCtlToParent(aWindow, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    // At least 1, because RowHeight reads a stored 0 as "not measured".
    return static_cast<int>(std::clamp<UINT>(measure.itemHeight, 1, 0x7FFF));
}

// WM_DRAWITEM to the parent for a row of the list or the field.
void DrawItem(const CKwCombo& aState, HWND aWindow, HDC aDc, int aIndex, const RECT& aRect, UINT aItemState)
{
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_COMBOBOX;
    draw.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
    draw.itemID = static_cast<UINT>(aIndex);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = aItemState | (IsWindowEnabled(aWindow) ? 0 : ODS_DISABLED);
    draw.hwndItem = aWindow;
    draw.hDC = aDc;
    draw.rcItem = aRect;
    // The field of a drop-down list is drawn with index -1 when nothing is selected. The parent
    // then gets an itemID of all one bits and data 0.
    draw.itemData = aIndex >= 0 && aIndex < Count(aState) ? aState.m_Items[aIndex].m_Data : 0;
    KwCtlToParent(aWindow, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

// Call it while the item is still in the list, as its data is read here, and with a valid index.
// The parent runs during the call and may change the items, so check indices again afterwards.
void Forget(const CKwCombo& aState, HWND aWindow, int aIndex)
{
    if (!OwnerDraw(StyleOf(aWindow))) {
        return;
    }
    DELETEITEMSTRUCT gone{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(aWindow)), static_cast<UINT>(aIndex), aWindow,
                          aState.m_Items[aIndex].m_Data};
    KwCtlToParent(aWindow, WM_DELETEITEM, gone.CtlID, reinterpret_cast<LPARAM>(&gone));
}

int ButtonWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

void SetEditText(CKwCombo& aState, const std::u16string& aText)
{
    if (aState.m_Edit == nullptr) {
        return;
    }
    // Setting the text makes the edit notify the combo before the call returns. OnField sees the
    // flag and doesn't pass those on as the user's typing.
    aState.m_Quiet = true;
    SetWindowTextW(aState.m_Edit, reinterpret_cast<LPCWSTR>(aText.c_str()));
    SendMessageW(aState.m_Edit, EM_SETSEL, 0, -1);
    aState.m_Quiet = false;
}

// Sends no CBN_SELCHANGE: Close and Step add it for the user's choices, while CB_SETCURSEL and
// CB_SELECTSTRING go without. An index of -1 leaves the edit's text as it is, so a caller that
// wants it empty clears it too.
void Select(CKwCombo& aState, HWND aWindow, int aIndex)
{
    aState.m_Selection = aIndex;
    if (aIndex >= 0) {
        SetEditText(aState, aState.m_Items[aIndex].m_Text);
    }
    InvalidateRect(aWindow, nullptr, FALSE);
}

// Searches from the item after aStart, wraps round and tries aStart itself last. With four items
// and aStart 2 the order is 3, 0, 1, 2; with -1 it is 0 to 3. Without aExact an item matches when
// it begins with aText.
int Find(const CKwCombo& aState, int aStart, const std::u16string& aText, bool aExact)
{
    int n = Count(aState);
    for (int k = 1; k <= n; ++k) {
        int i = aStart < 0 ? k - 1 : (aStart + k) % n;
        const std::u16string& item = aState.m_Items[i].m_Text;
        if (aExact ? KwCtlCompareText(item, aText) == 0
                   : item.size() >= aText.size() && KwCtlCompareText(item.substr(0, aText.size()), aText) == 0) {
            return i;
        }
    }
    return CB_ERR;
}

void Paint(CKwCombo& aState, HWND aWindow, HDC aDc)
{
    DWORD style = StyleOf(aWindow);
    bool enabled = IsWindowEnabled(aWindow) != FALSE;
    RECT client{};
    GetClientRect(aWindow, &client);
    RECT r = client;
    KwCtlFill(aDc, r, GetSysColor(COLOR_BTNFACE));
    KwCtlDrawEdge(aDc, &r, EKwEdge::Sunken);
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    if (!enabled) {
        brush = GetSysColorBrush(COLOR_BTNFACE);
    }
    FillRect(aDc, &r, brush);
    if (Kind(style) != CBS_SIMPLE) {
        RECT button{r.right - ButtonWidth(), r.top, r.right, r.bottom};
        KwCtlFill(aDc, button, GetSysColor(COLOR_BTNFACE));
        RECT inner = button;
        // The dropped list is what keeps the button looking pressed: a flat edge, and the arrow
        // moved one pixel right and down.
        bool down = aState.m_List != nullptr;
        KwCtlDrawEdge(aDc, &inner, down ? EKwEdge::Flat : EKwEdge::Raised);
        if (down) {
            OffsetRect(&button, 1, 1);
        }
        KwCtlDrawArrow(aDc, button, EKwArrow::Down, !enabled);
        // Takes the button off the rectangle, so that the field drawn below doesn't cover it.
        r.right -= ButtonWidth();
    }
    // The other styles need no text drawn here, as their edit child shows it.
    if (Kind(style) == CBS_DROPDOWNLIST && OwnerDraw(style)) {
        RECT field{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        // While the list is down its hot row carries the highlight, so the field gives it up until
        // the list closes.
        bool focus = aState.m_Focus && aState.m_List == nullptr;
        DrawItem(aState, aWindow, aDc, aState.m_Selection, field,
                 ODS_COMBOBOXEDIT | (focus ? ODS_SELECTED | ODS_FOCUS : 0));
    } else if (Kind(style) == CBS_DROPDOWNLIST) {
        RECT field{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
        SetBkMode(aDc, TRANSPARENT);
        if (aState.m_Focus && aState.m_List == nullptr) {
            KwCtlFill(aDc, field, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(aDc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (!enabled) {
            SetTextColor(aDc, GetSysColor(COLOR_GRAYTEXT));
        }
        if (aState.m_Selection >= 0) {
            const std::u16string& text = aState.m_Items[aState.m_Selection].m_Text;
            RECT label = field;
            label.left += 2;
            DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &label,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (aState.m_Focus && aState.m_List == nullptr) {
            DrawFocusRect(aDc, &field);
        }
        SelectObject(aDc, oldFont);
    }
}

void PaintList(CKwCombo& aState, HWND aCombo, HWND aList, HDC aDc)
{
    DWORD style = StyleOf(aCombo);
    RECT client{};
    GetClientRect(aList, &client);
    KwCtlFill(aDc, client, GetSysColor(COLOR_WINDOW));
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    // Rows are laid out in list coordinates shifted up by the scroll offset. Scrolled by 40 with
    // rows of 16, rows 0 and 1 end at -24 and -8 and are skipped, while row 2 runs from -8 to 8
    // and is drawn cut off.
    int top = -aState.m_ListTop;
    for (int i = 0; i < Count(aState); ++i) {
        RECT row{0, top, client.right, top + RowHeight(aState, i, style)};
        // Moved on before the tests below, since a skipped row still has to push the next one
        // down.
        top = row.bottom;
        if (row.bottom <= 0) {
            continue;
        }
        if (row.top >= client.bottom) {
            break;
        }
        bool hot = i == aState.m_Hot;
        if (OwnerDraw(style)) {
            // The combo, not the list window, is named as the item's window, so the parent sees
            // one control for field and rows.
            DrawItem(aState, aCombo, aDc, i, row, hot ? ODS_SELECTED | ODS_FOCUS : 0);
            continue;
        }
        if (hot) {
            KwCtlFill(aDc, row, GetSysColor(COLOR_HIGHLIGHT));
        }
        SetTextColor(aDc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT label = row;
        label.left += 2;
        const std::u16string& text = aState.m_Items[i].m_Text;
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &label,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(aDc, oldFont);
}

// Does nothing when no list is down, so the various paths that end a drop can all call it. The
// parent's handlers run inside the notifications at the end, after the list window is gone and the
// new selection is in place.
void Close(CKwCombo& aState, HWND aWindow, bool aChosen)
{
    if (aState.m_List == nullptr) {
        return;
    }
    HWND list = aState.m_List;
    // Must come before the capture is released and the window destroyed. ReleaseCapture sends the
    // list WM_CAPTURECHANGED, and ListProc would call Close again and notify the parent twice if
    // the list still counted as dropped.
    aState.m_List = nullptr;
    int before = aState.m_Selection;
    // With no highlighted row the selection stays, though CBN_SELENDOK is still sent.
    if (aChosen && aState.m_Hot >= 0) {
        Select(aState, aWindow, aState.m_Hot);
    }
    if (GetCapture() == list) {
        ReleaseCapture();
    }
    DestroyWindow(list);
    InvalidateRect(aWindow, nullptr, FALSE);
    KwCtlCommand(aWindow, aChosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    KwCtlCommand(aWindow, CBN_CLOSEUP);
    // Choosing the row that was already selected closes the list without CBN_SELCHANGE.
    if (aChosen && aState.m_Selection != before) {
        KwCtlCommand(aWindow, CBN_SELCHANGE);
    }
}

void Open(CKwCombo& aState, HWND aWindow)
{
    if (aState.m_List != nullptr || Kind(StyleOf(aWindow)) == CBS_SIMPLE) {
        return;
    }
    // Sent before the rows are counted, so a parent that fills the combo in its CBN_DROPDOWN
    // handler gets a list sized for the new items.
    KwCtlCommand(aWindow, CBN_DROPDOWN);
    RECT rect{};
    GetWindowRect(aWindow, &rect);
    // An empty list still gets the height of one row.
    int rows = Count(aState) > 0 ? RowTop(aState, Count(aState), StyleOf(aWindow)) : aState.m_ItemHeight;
    // The 2 is the one-pixel border above and below. Ten rows of 16 need 162: a drop height of 300
    // gives 162, one of 100 gives 100, and one of 0 still gives 18, enough for one row.
    int height = std::max(aState.m_ItemHeight + 2, std::min(aState.m_DropHeight, rows + 2));
    bool bar = aState.m_ListBar && rows + 2 > height;
    aState.m_Hot = aState.m_Selection;
    aState.m_ListTop = 0;
    aState.m_List =
        CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kListClass, "", WS_POPUP | WS_BORDER | (bar ? WS_VSCROLL : 0),
                        rect.left, rect.bottom, rect.right - rect.left, height, nullptr, nullptr, nullptr, nullptr);
    if (aState.m_List == nullptr) {
        return;
    }
    if (bar) {
        RECT client{};
        GetClientRect(aState.m_List, &client);
        // Range and page are in pixels, not rows. For 160 pixels of rows in a client height of 98,
        // the range is 0 to 159 and the furthest scroll position 62.
        SCROLLINFO info{
            sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, rows - 1, static_cast<UINT>(client.bottom), 0, 0};
        SetScrollInfo(aState.m_List, SB_VERT, &info, FALSE);
    }
    // The link by which ListProc finds its combo. Messages that arrive while the window is being
    // created come before it and go to DefWindowProcW.
    SetPropA(aState.m_List, "KwComboOwner", aWindow);
    // Shown without activation, because the focus must stay with the combo: losing it closes the
    // list.
    ShowWindow(aState.m_List, SW_SHOWNA);
    // With the capture the list also gets presses outside itself, which is how a click elsewhere
    // closes it.
    SetCapture(aState.m_List);
    InvalidateRect(aWindow, nullptr, FALSE);
}

// The dropped list's own bar and the wheel move its rows; the bar's page is the list's height.
void ScrollList(CKwCombo& aState, HWND aList, UINT aMessage, WPARAM aWParam)
{
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    // A list without scroll information stays where it is, so the wheel does nothing on it.
    if (!GetScrollInfo(aList, SB_VERT, &info)) {
        return;
    }
    int line = std::max(1, aState.m_ItemHeight);
    int page = std::max(line, static_cast<int>(info.nPage));
    int top = aState.m_ListTop;
    if (aMessage == WM_MOUSEWHEEL) {
        // One notch is WHEEL_DELTA and moves three rows. A notch towards the user with rows of 16
        // adds 48 to the offset.
        top -= static_cast<short>(HIWORD(aWParam)) / WHEEL_DELTA * 3 * line;
    } else {
        switch (LOWORD(aWParam)) {
        case SB_LINEUP:
            top -= line;
            break;
        case SB_LINEDOWN:
            top += line;
            break;
        case SB_PAGEUP:
            top -= page;
            break;
        case SB_PAGEDOWN:
            top += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = static_cast<int>(HIWORD(aWParam));
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = info.nMax;
            break;
        default:
            return;
        }
    }
    // The last position is the one that puts the final row at the bottom: with nMax 159 and a page
    // of 98 that is 62. This also brings SB_BOTTOM and long page steps back into range.
    top = std::clamp(top, 0, std::max(0, info.nMax + 1 - static_cast<int>(info.nPage)));
    if (top != aState.m_ListTop) {
        aState.m_ListTop = top;
        // Narrowed to the position, so the range and page set by Open aren't written again.
        info.fMask = SIF_POS;
        info.nPos = top;
        SetScrollInfo(aList, SB_VERT, &info, TRUE);
        InvalidateRect(aList, nullptr, FALSE);
    }
}

// Gives null when the window has no link yet, and sets aCombo in either case. The shared pointer
// keeps the state alive for the whole message, even if a parent's handler destroys the combo
// meanwhile.
std::shared_ptr<CKwCombo> OwnerOf(HWND aList, HWND* aCombo)
{
    *aCombo = static_cast<HWND>(GetPropA(aList, "KwComboOwner"));
    return *aCombo != nullptr ? KwCtlGet<CKwCombo>(*aCombo) : nullptr;
}

LRESULT CALLBACK ListProc(HWND aList, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND combo = nullptr;
    std::shared_ptr<CKwCombo> state = OwnerOf(aList, &combo);
    // Catches a list that isn't linked yet and one that Close or WM_DESTROY has already let go.
    if (!state || state->m_List != aList) {
        return DefWindowProcW(aList, aMessage, aWParam, aLParam);
    }
    RECT client{};
    GetClientRect(aList, &client);
    // With the capture held the point may lie left of or above the list, so the coordinates have
    // to be read as signed.
    POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    bool inside = PtInRect(&client, p) != FALSE;
    switch (aMessage) {
    case WM_PAINT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aList, aMessage, aWParam, [&](HDC aDc) { PaintList(*state, combo, aList, aDc); });
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        ScrollList(*state, aList, aMessage, aWParam);
        return 0;
    case WM_MOUSEMOVE:
        if (state->m_InBar) {
            return DefWindowProcW(aList, aMessage, aWParam, aLParam);
        }
        // Outside the rows the last highlight stays.
        if (inside) {
            int hot = RowAt(*state, p.y + state->m_ListTop, StyleOf(combo));
            if (hot != state->m_Hot) {
                state->m_Hot = hot;
                InvalidateRect(aList, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONDOWN: {
        // A press made while the list is down begins a new click, so its release counts.
        state->m_IgnoreUp = false;
        POINT screen = p;
        ClientToScreen(aList, &screen);
        RECT frame{};
        GetWindowRect(aList, &frame);
        // Under capture a press on the bar comes as a client message with a point outside the
        // client area. It is tested against the window's frame in screen coordinates and passed on
        // as the non-client press that starts the bar's tracking.
        if (!inside && (GetWindowLongW(aList, GWL_STYLE) & WS_VSCROLL) && PtInRect(&frame, screen)) {
            state->m_InBar = true;
            return DefWindowProcW(aList, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
        }
        if (!inside) {
            Close(*state, combo, false);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (state->m_InBar) {
            // The bar lets the capture go when it is done; the list keeps it while it is dropped.
            DefWindowProcW(aList, aMessage, aWParam, aLParam);
            // Cleared after the default handling, because the capture change that happens in there
            // would otherwise close the list through WM_CAPTURECHANGED.
            state->m_InBar = false;
            // The list may have been closed while the bar was tracking, and a dead window must not
            // take the capture.
            if (IsWindow(aList) && state->m_List == aList) {
                SetCapture(aList);
            }
            return 0;
        }
        // The press that opens the list is on the field, but its release comes here because the
        // list has the capture by then. m_IgnoreUp keeps that release from closing the list at
        // once. If the pointer was dragged onto a row first, the release chooses that row.
        if (inside) {
            Close(*state, combo, true);
        } else if (!state->m_IgnoreUp) {
            Close(*state, combo, false);
        }
        state->m_IgnoreUp = false;
        return 0;
    case WM_CAPTURECHANGED:
        // Another window taking the capture ends the drop without a choice, since the list could
        // no longer see clicks outside it.
        if (reinterpret_cast<HWND>(aLParam) != aList && !state->m_InBar) {
            Close(*state, combo, false);
        }
        return 0;
    default:
        return DefWindowProcW(aList, aMessage, aWParam, aLParam);
    }
}

int Insert(CKwCombo& aState, HWND aWindow, int aAt, LPARAM aLParam, bool aSortable)
{
    DWORD style = StyleOf(aWindow);
    CKwComboItem item;
    if (HasStrings(style)) {
        item.m_Text = KwCtlReadText(aState, aLParam);
    } else {
        item.m_Data = static_cast<ULONG_PTR>(aLParam);
    }
    // Sorting applies to CB_ADDSTRING alone; CB_INSERTSTRING passes aSortable as false and so puts
    // its item by index even with CBS_SORT.
    int at = KwCtlInsertPlace(aWindow, ODT_COMBOBOX, aState.m_Items, item, aAt, aSortable && (style & CBS_SORT),
                              HasStrings(style));
    aState.m_Items.insert(aState.m_Items.begin() + at, item);
    // Keeps the selection on the same item: with item 2 selected, an insert at 1 makes it 3.
    if (aState.m_Selection >= at) {
        ++aState.m_Selection;
    }
    if (style & CBS_OWNERDRAWVARIABLE) {
        // Measured after the insert, so that the parent gets the new item's data. The parent may
        // remove items while it answers, hence the check before the height is stored.
        int height = Measure(aState, aWindow, at);
        if (at < Count(aState)) {
            aState.m_Items[at].m_Height = height;
        }
    }
    if (aState.m_List != nullptr) {
        InvalidateRect(aState.m_List, nullptr, FALSE);
    }
    return at;
}

// The user moves the selection by a key on a closed list.
void Step(CKwCombo& aState, HWND aWindow, int aTo)
{
    if (Count(aState) == 0) {
        return;
    }
    aTo = std::clamp(aTo, 0, Count(aState) - 1);
    if (aTo != aState.m_Selection) {
        Select(aState, aWindow, aTo);
        KwCtlCommand(aWindow, CBN_SELCHANGE);
    }
}

void Layout(CKwCombo& aState, HWND aWindow)
{
    if (aState.m_Edit == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(aWindow, &client);
    // In a client 120 wide with a button of 17, the edit runs from 3 to 100 and is 97 wide. A
    // simple combo has no button to leave room for.
    int right = client.right - 3 - (Kind(StyleOf(aWindow)) == CBS_SIMPLE ? 0 : ButtonWidth());
    MoveWindow(aState.m_Edit, 3, 3, std::max(0, right - 3), std::max(0, FieldHeight(aState) - 6), TRUE);
}

// Creation, size, the font, painting, the dialog code, enabling and the end.
std::optional<LRESULT> OnFrame(CKwCombo& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwCombo& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_CREATE: {
        // Set before the parent is asked, because Measure offers it as the default answer.
        s.m_ItemHeight = KwCtlLineHeight(s) + 2;
        if (OwnerDraw(style)) {
            s.m_FieldItemHeight = Measure(s, aWindow, -1);
            // With CBS_OWNERDRAWVARIABLE the rows are measured as they are inserted.
            if (style & CBS_OWNERDRAWFIXED) {
                s.m_ItemHeight = Measure(s, aWindow, 0);
            }
        }
        // Remembered before the bit is taken off the window's style below, as Open decides on the
        // list's bar from this.
        s.m_ListBar = (style & WS_VSCROLL) != 0;
        // WM_WINDOWPOSCHANGING leaves simple combos alone, so their drop height is worked out
        // here.
        if (Kind(style) == CBS_SIMPLE) {
            RECT client{};
            GetClientRect(aWindow, &client);
            s.m_DropHeight = std::max(0, static_cast<int>(client.bottom) - FieldHeight(s));
        }
        if (style & (WS_VSCROLL | WS_HSCROLL)) {
            SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
        }
        RECT rect{};
        GetWindowRect(aWindow, &rect);
        // The handler of WM_WINDOWPOSCHANGING splits the height into the field and the list.
        SetWindowPos(aWindow, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (Kind(style) != CBS_DROPDOWNLIST) {
            // A combo made disabled hands that on through the style; later changes reach the edit
            // through WM_ENABLE.
            DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((style & WS_DISABLED) ? WS_DISABLED : 0);
            s.m_Edit = s.m_Unicode
                           ? CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Edit"), reinterpret_cast<LPCWSTR>(u""),
                                             editStyle, 0, 0, 0, 0, aWindow,
                                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr)
                           : CreateWindowExA(0, WC_EDITA, "", editStyle, 0, 0, 0, 0, aWindow,
                                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
            // The edit was created with no size and gets its place here.
            Layout(s, aWindow);
        }
        return 0;
    }
    case WM_SIZE:
        Layout(s, aWindow);
        return 0;
    case WM_SETFONT:
        s.m_ItemHeight = KwCtlLineHeight(s) + 2;
        if (s.m_Edit != nullptr) {
            SendMessageW(s.m_Edit, WM_SETFONT, aWParam, aLParam);
        }
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_ENABLE:
        if (s.m_Edit != nullptr) {
            EnableWindow(s.m_Edit, aWParam != 0);
        }
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        if (s.m_List != nullptr) {
            // The list is a popup without an owner window, so it wouldn't go away with the combo.
            // The pointer is cleared first, so the list's last messages can't reach Close and send
            // notifications for a combo that is being destroyed.
            HWND list = s.m_List;
            s.m_List = nullptr;
            DestroyWindow(list);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The field: the edit child's notifications, the focus, the text and the edit's selection.
std::optional<LRESULT> OnField(CKwCombo& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwCombo& s = aState;
    switch (aMessage) {
    case WM_COMMAND:
        // The null test matters for a drop-down list: a command with lParam 0 would otherwise
        // equal its missing edit.
        if (reinterpret_cast<HWND>(aLParam) == s.m_Edit && s.m_Edit != nullptr) {
            switch (HIWORD(aWParam)) {
            case EN_SETFOCUS:
                s.m_Focus = true;
                KwCtlCommand(aWindow, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                s.m_Focus = false;
                // Closed first, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP before
                // CBN_KILLFOCUS.
                Close(s, aWindow, false);
                KwCtlCommand(aWindow, CBN_KILLFOCUS);
                break;
            case EN_UPDATE:
                if (!s.m_Quiet) {
                    KwCtlCommand(aWindow, CBN_EDITUPDATE);
                }
                break;
            case EN_CHANGE:
                if (!s.m_Quiet) {
                    KwCtlCommand(aWindow, CBN_EDITCHANGE);
                }
                break;
            default:
                break;
            }
        }
        return 0;
    case WM_SETFOCUS:
        // The edit takes the focus and its EN_SETFOCUS sends CBN_SETFOCUS, so the parent isn't
        // told from here.
        if (s.m_Edit != nullptr) {
            SetFocus(s.m_Edit);
            return 0;
        }
        s.m_Focus = true;
        InvalidateRect(aWindow, nullptr, FALSE);
        KwCtlCommand(aWindow, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s.m_Edit == nullptr) {
            s.m_Focus = false;
            Close(s, aWindow, false);
            InvalidateRect(aWindow, nullptr, FALSE);
            KwCtlCommand(aWindow, CBN_KILLFOCUS);
        }
        return 0;
    case WM_SETTEXT:
        if (s.m_Edit != nullptr) {
            return SendMessageW(s.m_Edit, WM_SETTEXT, aWParam, aLParam);
        } else {
            // A drop-down list has no free text: setting it selects the item with exactly that
            // text, and when none matches the selection stays.
            int found = Find(s, -1, KwCtlReadText(s, aLParam), true);
            if (found == CB_ERR) {
                return CB_ERR;
            }
            Select(s, aWindow, found);
            return TRUE;
        }
    case WM_GETTEXT:
        if (s.m_Edit != nullptr) {
            return SendMessageW(s.m_Edit, WM_GETTEXT, aWParam, aLParam);
        }
        return KwCtlWriteText(s, s.m_Selection >= 0 ? s.m_Items[s.m_Selection].m_Text : std::u16string(), aLParam,
                              static_cast<long>(aWParam));
    case WM_GETTEXTLENGTH:
        if (s.m_Edit != nullptr) {
            return SendMessageW(s.m_Edit, WM_GETTEXTLENGTH, 0, 0);
        }
        return s.m_Selection >= 0 ? KwCtlTextLength(s, s.m_Items[s.m_Selection].m_Text) : 0;
    case CB_LIMITTEXT:
        return s.m_Edit != nullptr ? SendMessageW(s.m_Edit, EM_LIMITTEXT, aWParam, 0) != 0 || TRUE : CB_ERR;
    case CB_GETEDITSEL:
        return s.m_Edit != nullptr ? SendMessageW(s.m_Edit, EM_GETSEL, aWParam, aLParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (s.m_Edit == nullptr) {
            return CB_ERR;
        }
        // Start and end are the two 16-bit halves of lParam. Going through short turns 0xFFFF back
        // into the -1 that EM_SETSEL understands.
        SendMessageW(s.m_Edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(aLParam))),
                     static_cast<short>(HIWORD(aLParam)));
        return TRUE;
    default:
        return std::nullopt;
    }
}

// Opening and stepping with the mouse, the keys and the first letters.
std::optional<LRESULT> OnInput(CKwCombo& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwCombo& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_LBUTTONDOWN: {
        if (s.m_Edit != nullptr) {
            SetFocus(s.m_Edit);
        } else {
            SetFocus(aWindow);
        }
        RECT client{};
        GetClientRect(aWindow, &client);
        // The 2 covers the sunken edge to the right of the button. With a client width of 120 and
        // a button of 17, presses from x 101 on count.
        bool onButton = GET_X_LPARAM(aLParam) >= client.right - ButtonWidth() - 2;
        if (Kind(style) == CBS_DROPDOWNLIST || (Kind(style) == CBS_DROPDOWN && onButton)) {
            if (s.m_List != nullptr) {
                Close(s, aWindow, false);
            } else {
                Open(s, aWindow);
                // The matching release goes to the list, where ListProc uses this flag up.
                s.m_IgnoreUp = true;
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        // These keys work as a toggle, and closing with them accepts the highlighted row, like
        // Enter.
        if (aWParam == VK_F4 || ((aWParam == VK_DOWN || aWParam == VK_UP) && (GetKeyState(VK_MENU) & 0x8000))) {
            if (s.m_List != nullptr) {
                Close(s, aWindow, true);
            } else {
                Open(s, aWindow);
            }
            return 0;
        }
        // While the list is down all other keys stop here, so the arrows can't step the selection
        // behind it and send CBN_SELCHANGE early.
        if (s.m_List != nullptr) {
            if (aWParam == VK_DOWN || aWParam == VK_UP) {
                s.m_Hot = std::clamp(s.m_Hot + (aWParam == VK_DOWN ? 1 : -1), 0, std::max(0, Count(s) - 1));
                InvalidateRect(s.m_List, nullptr, FALSE);
            } else if (aWParam == VK_RETURN) {
                Close(s, aWindow, true);
            } else if (aWParam == VK_ESCAPE) {
                Close(s, aWindow, false);
            }
            return 0;
        }
        switch (aWParam) {
        case VK_DOWN:
        case VK_RIGHT:
            Step(s, aWindow, s.m_Selection + 1);
            break;
        case VK_UP:
        case VK_LEFT:
            Step(s, aWindow, std::max(0, s.m_Selection - 1));
            break;
        case VK_HOME:
            Step(s, aWindow, 0);
            break;
        case VK_END:
            Step(s, aWindow, Count(s) - 1);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if ((aWParam == VK_DOWN || aWParam == VK_UP)) {
            // Alt with an arrow comes as a system key; replaying it as F4 shares the toggle above.
            return OnInput(aState, aWindow, WM_KEYDOWN, VK_F4, aLParam);
        }
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    case WM_CHAR:
        if (Kind(style) == CBS_DROPDOWNLIST && aWParam >= 0x20) {
            // Starting after the selection lets a repeated letter walk through the matches. With
            // Apple, Avocado and Banana and Apple selected, "A" goes to Avocado, and the next "A"
            // wraps round to Apple. Control characters such as Backspace are kept out by the 0x20
            // test.
            int found = Find(s, s.m_Selection, std::u16string(1, static_cast<char16_t>(aWParam)), false);
            if (found != CB_ERR) {
                Step(s, aWindow, found);
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The items and the selection.
std::optional<LRESULT> OnItems(CKwCombo& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwCombo& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case CB_ADDSTRING:
        return Insert(s, aWindow, -1, aLParam, true);
    case CB_INSERTSTRING:
        return Insert(s, aWindow, static_cast<int>(aWParam), aLParam, false);
    case CB_DELETESTRING: {
        if (!Valid(s, aWParam)) {
            return CB_ERR;
        }
        int i = static_cast<int>(aWParam);
        Forget(s, aWindow, i);
        // Asked again because the parent ran during WM_DELETEITEM and may have removed items
        // itself.
        if (!Valid(s, aWParam)) {
            return CB_ERR;
        }
        s.m_Items.erase(s.m_Items.begin() + i);
        // Deleting the selected item leaves no selection; deleting one before it shifts the index,
        // so 3 becomes 2 when item 1 goes.
        if (s.m_Selection == i) {
            s.m_Selection = -1;
        } else if (s.m_Selection > i) {
            --s.m_Selection;
        }
        InvalidateRect(aWindow, nullptr, FALSE);
        return Count(s);
    }
    case CB_RESETCONTENT:
        // The count is read afresh on each turn, so the loop ends if the parent's handler shortens
        // the list below the index.
        for (int i = Count(s) - 1; i >= 0 && i < Count(s); --i) {
            Forget(s, aWindow, i);
        }
        s.m_Items.clear();
        s.m_Selection = -1;
        s.m_Hot = -1;
        SetEditText(s, std::u16string());
        InvalidateRect(aWindow, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return Count(s);
    case CB_GETCURSEL:
        return s.m_Selection >= 0 ? s.m_Selection : CB_ERR;
    case CB_SETCURSEL:
        // An index of -1 is the usual way to clear the selection. It takes this path, so CB_ERR is
        // returned although the clearing was done.
        if (!Valid(s, aWParam)) {
            Select(s, aWindow, -1);
            SetEditText(s, std::u16string());
            return CB_ERR;
        }
        Select(s, aWindow, static_cast<int>(aWParam));
        return s.m_Selection;
    case CB_GETLBTEXT:
        if (!Valid(s, aWParam)) {
            return CB_ERR;
        }
        // The caller's buffer gets the item's data instead of text here and must have room for a
        // ULONG_PTR.
        if (!HasStrings(style)) {
            *reinterpret_cast<ULONG_PTR*>(aLParam) = s.m_Items[aWParam].m_Data;
            return sizeof(ULONG_PTR);
        }
        return KwCtlWriteText(s, s.m_Items[aWParam].m_Text, aLParam, -1);
    case CB_GETLBTEXTLEN:
        if (!Valid(s, aWParam)) {
            return CB_ERR;
        }
        return HasStrings(style) ? KwCtlTextLength(s, s.m_Items[aWParam].m_Text) : sizeof(ULONG_PTR);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        // wParam is the item before the first one tried, so -1 searches from the top.
        return Find(s, static_cast<int>(aWParam), KwCtlReadText(s, aLParam), aMessage == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        int found = Find(s, static_cast<int>(aWParam), KwCtlReadText(s, aLParam), false);
        // With no match the earlier selection and the edit's text stay.
        if (found != CB_ERR) {
            Select(s, aWindow, found);
        }
        return found;
    }
    case CB_GETITEMDATA:
        return Valid(s, aWParam) ? static_cast<LRESULT>(s.m_Items[aWParam].m_Data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!Valid(s, aWParam)) {
            return CB_ERR;
        }
        s.m_Items[aWParam].m_Data = static_cast<ULONG_PTR>(aLParam);
        return TRUE;
    default:
        return std::nullopt;
    }
}

// The drop-down list's state and place, and the heights of the field and the items.
std::optional<LRESULT> OnDropDown(CKwCombo& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwCombo& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case CB_SHOWDROPDOWN:
        if (aWParam) {
            Open(s, aWindow);
        } else {
            Close(s, aWindow, false);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.m_List != nullptr ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(aLParam);
        if (info == nullptr || info->cbSize != sizeof(COMBOBOXINFO)) {
            return FALSE;
        }
        info->hwndCombo = aWindow;
        info->hwndItem = s.m_Edit;
        info->hwndList = s.m_List;
        GetClientRect(aWindow, &info->rcItem);
        info->rcButton = info->rcItem;
        info->stateButton = 0;
        return TRUE;
    }
    case CB_GETDROPPEDCONTROLRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect == nullptr) {
            return CB_ERR;
        }
        GetWindowRect(aWindow, rect);
        // The window itself is just as high as the field, so the list's share is added back to
        // give the whole height.
        rect->bottom = rect->top + FieldHeight(s) + s.m_DropHeight;
        return TRUE;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(aLParam);
        // Incoming heights mean field and list together. A cy of 200 with a field of 22 stores 178
        // and lets the window become 22 high. A caller that passes just the field's height
        // therefore sets the drop height to 0.
        if (pos != nullptr && !(pos->flags & SWP_NOSIZE) && Kind(style) != CBS_SIMPLE) {
            s.m_DropHeight = std::max(0, pos->cy - FieldHeight(s));
            pos->cy = FieldHeight(s);
        }
        return std::nullopt;
    }
    case CB_GETITEMHEIGHT:
        return static_cast<int>(aWParam) == -1 ? FieldHeight(s) : RowHeight(s, static_cast<int>(aWParam), style);
    case CB_SETITEMHEIGHT: {
        int height = static_cast<int>(aLParam);
        if (height <= 0 || height > 0x7FFF) {
            return CB_ERR;
        }
        if (static_cast<int>(aWParam) == -1) {
            s.m_FieldItemHeight = height;
            if (Kind(style) != CBS_SIMPLE) {
                RECT rect{};
                GetWindowRect(aWindow, &rect);
                // The sum is passed because the WM_WINDOWPOSCHANGING handler splits it again. A
                // new height of 24 makes the field 30; with a drop height of 178, 208 goes in and
                // 178 comes back out.
                SetWindowPos(aWindow, nullptr, 0, 0, rect.right - rect.left, FieldHeight(s) + s.m_DropHeight,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        } else if ((style & CBS_OWNERDRAWVARIABLE) && Valid(s, aWParam)) {
            s.m_Items[aWParam].m_Height = height;
        } else {
            // Without variable heights the index is ignored and the height applies to all rows.
            s.m_ItemHeight = height;
        }
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    }
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsComboBox

// Both classes are needed before a combo can drop: Open creates its list by class name. The list
// class keeps no state of its own, as ListProc works on the combo's.
void KwCtlRegisterComboBox()
{
    using namespace KwControlsComboBox;
    KwCtlRegisterClass(WC_COMBOBOXA, &KwCtlFamilyProc<CKwCombo, OnFrame, OnField, OnInput, OnItems, OnDropDown>,
                       CS_DBLCLKS);
    KwCtlRegisterClass(kListClass, &ListProc, CS_SAVEBITS);
}

// "LISTBOX": items with texts and data, single, multiple and extended selection, sorting, owner-drawn rows, the
// keyboard and the mouse, a vertical scroll bar, and LBN_ notifications with LBS_NOTIFY. Sorted owner-drawn items
// without strings take their places from the parent's WM_COMPAREITEM answers.
#include <algorithm>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsListBox {
namespace {

// Which fields count depends on the window's style: m_Selected in lists with multiple or extended
// selection, m_Height in lists with rows of variable height.
struct CKwListItem
{
    std::u16string m_Text;
    // In a list without strings this is the item itself, the value given when it was added; m_Text
    // stays empty then.
    ULONG_PTR m_Data = 0;
    bool m_Selected = false; // multiple selection
    // 0 means not measured yet, and Height then falls back to the height of the whole list.
    int m_Height = 0; // owner-drawn variable rows
};

// Positions are counted in items, not points: m_Top is the first row shown. SetTop keeps it within
// 0 and the last full page, so code that changes the number of items or the size has to call it
// again, followed by UpdateScroll.
class CKwListBox : public CKwCtlState
{
public:
    std::vector<CKwListItem> m_Items;
    int m_Selection = -1; // single selection
    // The item chosen last, which has the focus rectangle and is where the keys start from in a
    // multiple-selection list. It is 0 in an empty list, so it is not proof that an item exists.
    int m_Caret = 0;
    int m_Top = 0;
    int m_ItemHeight = 0;
    bool m_Focus = false;
    bool m_Tracking = false;
    bool m_Bar = false; // made with WS_VSCROLL: the bar comes and goes with the items
};

DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

// Decides where the selection is kept: in each item's m_Selected if true, in m_Selection if false.
bool Multiple(DWORD aStyle)
{
    return (aStyle & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// False for an owner-drawn list without LBS_HASSTRINGS. The parameter of an added item is then a
// plain value and must not be read as a pointer to text.
bool HasStrings(DWORD aStyle)
{
    return !(aStyle & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (aStyle & LBS_HASSTRINGS);
}

int Count(const CKwListBox& aState)
{
    return static_cast<int>(aState.m_Items.size());
}

// The cast turns an index sent as -1 back into a negative number, so it is refused along with
// those past the end.
bool Valid(const CKwListBox& aState, WPARAM aIndex)
{
    return static_cast<int>(aIndex) >= 0 && static_cast<int>(aIndex) < Count(aState);
}

void Redraw(HWND aWindow)
{
    InvalidateRect(aWindow, nullptr, TRUE);
}

int Height(const CKwListBox& aState, int aIndex, DWORD aStyle)
{
    if ((aStyle & LBS_OWNERDRAWVARIABLE) && aIndex >= 0 && aIndex < Count(aState) &&
        aState.m_Items[aIndex].m_Height > 0) {
        return aState.m_Items[aIndex].m_Height;
    }
    return aState.m_ItemHeight;
}

// Counts whole rows of m_ItemHeight: a client height of 100 with rows of 16 gives 6. The inner max
// avoids a division by 0 before WM_CREATE has set the height, and the outer one gives even a very
// low list a page of one row.
int Visible(const CKwListBox& aState, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    return std::max(1, static_cast<int>(client.bottom / std::max(1, aState.m_ItemHeight)));
}

// The range runs to the last index and the page is the number of rows shown, which makes the bar's
// last position agree with SetTop's limit: 20 items with 6 shown give the range 0 to 19, and 19 -
// 6 + 1 = 14 is the furthest top.
void UpdateScroll(CKwListBox& aState, HWND aWindow)
{
    if (!aState.m_Bar) {
        return;
    }
    SCROLLINFO si{sizeof(SCROLLINFO),
                  SIF_RANGE | SIF_PAGE | SIF_POS |
                      ((StyleOf(aWindow) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u),
                  0,
                  std::max(0, Count(aState) - 1),
                  static_cast<UINT>(Visible(aState, aWindow)),
                  aState.m_Top,
                  0};
    SetScrollInfo(aWindow, SB_VERT, &si, TRUE);
}

// Does nothing when the clamped value is the present one. Callers that changed the number of items
// or the size therefore still call UpdateScroll themselves, as the range or page can change while
// the top stays.
void SetTop(CKwListBox& aState, HWND aWindow, int aTop)
{
    int top = std::clamp(aTop, 0, std::max(0, Count(aState) - Visible(aState, aWindow)));
    if (top != aState.m_Top) {
        aState.m_Top = top;
        UpdateScroll(aState, aWindow);
        Redraw(aWindow);
    }
}

void EnsureVisible(CKwListBox& aState, HWND aWindow, int aIndex)
{
    if (aIndex < 0) {
        return;
    }
    if (aIndex < aState.m_Top) {
        SetTop(aState, aWindow, aIndex);
    } else if (aIndex >= aState.m_Top + Visible(aState, aWindow)) {
        // Scrolls just far enough to make the item the last full row: with 6 rows shown from item
        // 2, item 9 gives 9 - 6 + 1 = 4, so items 4 to 9 are shown.
        SetTop(aState, aWindow, aIndex - Visible(aState, aWindow) + 1);
    }
}

// Adds up rows from the first one shown, as heights may differ, so items above it get negative
// places. With rows of 16 and m_Top 3, item 5 starts at 32 and item 1 at -32. Index 0 of an empty
// list works too, since Height checks the index before it looks at an item.
RECT ItemRect(const CKwListBox& aState, HWND aWindow, int aIndex)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    DWORD style = StyleOf(aWindow);
    int y = 0;
    if (aIndex >= aState.m_Top) {
        for (int i = aState.m_Top; i < aIndex; ++i) {
            y += Height(aState, i, style);
        }
    } else {
        for (int i = aIndex; i < aState.m_Top; ++i) {
            y -= Height(aState, i, style);
        }
    }
    return RECT{0, y, client.right, y + Height(aState, aIndex, style)};
}

int ItemFromPoint(const CKwListBox& aState, HWND aWindow, int aY, bool* aOutside)
{
    DWORD style = StyleOf(aWindow);
    int y = 0;
    for (int i = aState.m_Top; i < Count(aState); ++i) {
        int h = Height(aState, i, style);
        if (aY >= y && aY < y + h) {
            *aOutside = false;
            return i;
        }
        y += h;
    }
    *aOutside = true;
    // A point that hits no row gives the last item, or 0 in an empty list, so callers have to look
    // at aOutside before they use the index.
    return Count(aState) > 0 ? Count(aState) - 1 : 0;
}

// LB_FINDSTRING (a prefix) and LB_FINDSTRINGEXACT, both case-insensitive, from the item after aStart round.
int Find(const CKwListBox& aState, int aStart, const std::u16string& aText, bool aExact)
{
    int n = Count(aState);
    for (int k = 1; k <= n; ++k) {
        // Goes once round the list and comes to the starting item last: with 5 items and aStart 3
        // the order is 4, 0, 1, 2, 3. A negative aStart means from the first item. In an empty
        // list the loop does not run, so there is no remainder by 0.
        int i = (aStart + k + n) % n;
        if (aStart < 0) {
            i = k - 1;
        }
        const std::u16string& item = aState.m_Items[i].m_Text;
        // The size is tested first, as an item shorter than the text cannot begin with it.
        if (aExact ? KwCtlCompareText(item, aText) == 0
                   : item.size() >= aText.size() && KwCtlCompareText(item.substr(0, aText.size()), aText) == 0) {
            return i;
        }
    }
    return LB_ERR;
}

// Asks the parent of an owner-drawn list for a height: with aIndex -1 for the one shared by all
// rows, otherwise for that item, which must already be in m_Items.
void Measure(CKwListBox& aState, HWND aWindow, int aIndex)
{
    DWORD style = StyleOf(aWindow);
    if (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) {
        return;
    }
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
    measure.itemID = static_cast<UINT>(std::max(aIndex, 0));
    // The present height goes in as the default, so it stays in force when the parent does not
    // fill in another.
    measure.itemHeight = static_cast<UINT>(aState.m_ItemHeight);
    measure.itemData = aIndex >= 0 && aIndex < Count(aState) ? aState.m_Items[aIndex].m_Data : 0;
    KwCtlToParent(aWindow, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    if (aIndex < 0) {
        // At least 1, since rows without height would all lie at the same place and could not be
        // hit by the mouse.
        aState.m_ItemHeight = static_cast<int>(std::max<UINT>(1, measure.itemHeight));
    } else {
        aState.m_Items[aIndex].m_Height = static_cast<int>(std::max<UINT>(1, measure.itemHeight));
    }
}

int Insert(CKwListBox& aState, HWND aWindow, int aAt, LPARAM aLParam, bool aSortable)
{
    DWORD style = StyleOf(aWindow);
    CKwListItem item;
    if (HasStrings(style)) {
        item.m_Text = KwCtlReadText(aState, aLParam);
    } else {
        item.m_Data = static_cast<ULONG_PTR>(aLParam);
    }
    // Just LB_ADDSTRING passes aSortable; LB_INSERTSTRING keeps the sender's index even in a list
    // with LBS_SORT.
    int at = KwCtlInsertPlace(aWindow, ODT_LISTBOX, aState.m_Items, item, aAt, aSortable && (style & LBS_SORT),
                              HasStrings(style));
    aState.m_Items.insert(aState.m_Items.begin() + at, item);
    // Keeps the same item selected when one goes in before it: with item 2 selected, an insertion
    // at 2 makes the selection 3.
    if (aState.m_Selection >= at) {
        ++aState.m_Selection;
    }
    // Measured after the insertion, because Measure reads the item's data from the list and stores
    // the height there. UpdateScroll and the repaint follow.
    if (style & LBS_OWNERDRAWVARIABLE) {
        Measure(aState, aWindow, at);
    }
    UpdateScroll(aState, aWindow);
    Redraw(aWindow);
    return at;
}

void Notify(HWND aWindow, int aCode)
{
    if (StyleOf(aWindow) & LBS_NOTIFY) {
        KwCtlCommand(aWindow, aCode);
    }
}

// A user's choice of one item: selects it (single and extended selection), moves the caret, notifies.
void Choose(CKwListBox& aState, HWND aWindow, int aIndex, bool aToggle)
{
    // Leaves before the clamp, whose upper limit would be -1 in an empty list.
    if (Count(aState) == 0 || (StyleOf(aWindow) & LBS_NOSEL)) {
        return;
    }
    // Lets the key handling pass indexes past either end, such as the item after the last.
    aIndex = std::clamp(aIndex, 0, Count(aState) - 1);
    DWORD style = StyleOf(aWindow);
    aState.m_Caret = aIndex;
    if (Multiple(style)) {
        // With LBS_MULTIPLESEL each choice flips its own item and leaves the others. With
        // LBS_EXTENDEDSEL that takes aToggle; otherwise the chosen item becomes the only one
        // selected.
        if ((style & LBS_MULTIPLESEL) || aToggle) {
            aState.m_Items[aIndex].m_Selected = !aState.m_Items[aIndex].m_Selected;
        } else {
            for (CKwListItem& item : aState.m_Items) {
                item.m_Selected = false;
            }
            aState.m_Items[aIndex].m_Selected = true;
        }
    } else {
        // Choosing the selected item again scrolls it into view but sends no LBN_SELCHANGE.
        if (aState.m_Selection == aIndex) {
            EnsureVisible(aState, aWindow, aIndex);
            return;
        }
        aState.m_Selection = aIndex;
    }
    EnsureVisible(aState, aWindow, aIndex);
    Redraw(aWindow);
    // Sent last, so that a handler asking for the selection gets the new one.
    Notify(aWindow, LBN_SELCHANGE);
}

void Paint(CKwListBox& aState, HWND aWindow, HDC aDc)
{
    DWORD style = StyleOf(aWindow);
    RECT client{};
    GetClientRect(aWindow, &client);
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    FillRect(aDc, &client, brush);
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    // Read after KwCtlColor, where the parent may have set its own colour. Selected rows change
    // the colour of the device context, so each plain row sets this one again.
    COLORREF text = GetTextColor(aDc);
    bool enabled = IsWindowEnabled(aWindow) != FALSE;
    SetBkMode(aDc, TRANSPARENT);
    for (int i = aState.m_Top; i < Count(aState); ++i) {
        RECT r = ItemRect(aState, aWindow, i);
        // Rows come from top to bottom, so the first one below the client area ends the painting.
        if (r.top >= client.bottom) {
            break;
        }
        bool selected = Multiple(style) ? aState.m_Items[i].m_Selected : aState.m_Selection == i;
        bool focus = aState.m_Focus && aState.m_Caret == i;
        // The parent draws the whole row, including the marks for selection and focus, which it
        // learns from itemState.
        if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_LISTBOX;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
            item.itemID = static_cast<UINT>(i);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
            item.hwndItem = aWindow;
            item.hDC = aDc;
            item.rcItem = r;
            item.itemData = aState.m_Items[i].m_Data;
            KwCtlToParent(aWindow, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
            continue;
        }
        if (selected) {
            KwCtlFill(aDc, r, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(aDc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(aDc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
        }
        RECT label = r;
        label.left += 2;
        const std::u16string& s = aState.m_Items[i].m_Text;
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(s.c_str()), static_cast<int>(s.size()), &label,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // Drawn after the text and background, so that a selected row's fill does not cover it.
        if (focus) {
            DrawFocusRect(aDc, &r);
        }
    }
    SelectObject(aDc, oldFont);
}

// Creation, the font, painting, the dialog code, size, focus and enabling.
std::optional<LRESULT> OnFrame(CKwListBox& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListBox& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_CREATE:
        s.m_Bar = (style & WS_VSCROLL) != 0;
        s.m_ItemHeight = KwCtlLineHeight(s) + 1;
        // Rows of one fixed height are measured once, here, and before UpdateScroll, whose page
        // depends on the height. Variable rows are measured as they are inserted.
        if (style & LBS_OWNERDRAWFIXED) {
            Measure(s, aWindow, -1);
        }
        UpdateScroll(s, aWindow);
        return 0;
    case WM_SETFONT:
        // KwCtlDispatch stores the font before it passes the message on, so this measures the new
        // one.
        s.m_ItemHeight = KwCtlLineHeight(s) + 1;
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        // A taller window may show more rows than are left below the top. With 20 items and top
        // 14, growing from 6 rows to 10 moves the top back to 10. The scroll bar is then updated
        // in any case, as its page has changed.
        SetTop(s, aWindow, s.m_Top);
        UpdateScroll(s, aWindow);
        return 0;
    case WM_SETFOCUS:
        s.m_Focus = true;
        Redraw(aWindow);
        Notify(aWindow, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.m_Focus = false;
        Redraw(aWindow);
        Notify(aWindow, LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        Redraw(aWindow);
        return 0;
    default:
        return std::nullopt;
    }
}

// The items: added, removed, read, found, their data.
std::optional<LRESULT> OnItems(CKwListBox& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListBox& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case LB_ADDSTRING:
        return Insert(s, aWindow, -1, aLParam, true);
    case LB_INSERTSTRING:
        return Insert(s, aWindow, static_cast<int>(aWParam), aLParam, false);
    case LB_DELETESTRING: {
        if (!Valid(s, aWParam)) {
            return LB_ERR;
        }
        int i = static_cast<int>(aWParam);
        // The parent hears of it while the item is still in the list, so it can release what the
        // item's data stands for.
        if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
            DELETEITEMSTRUCT gone{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(aWindow)), static_cast<UINT>(i), aWindow,
                                  s.m_Items[i].m_Data};
            KwCtlToParent(aWindow, WM_DELETEITEM, gone.CtlID, reinterpret_cast<LPARAM>(&gone));
        }
        s.m_Items.erase(s.m_Items.begin() + i);
        // Removing the selected item leaves no selection, while removing one before it moves the
        // index along: with item 4 selected, deleting item 2 makes it 3.
        if (s.m_Selection == i) {
            s.m_Selection = -1;
        } else if (s.m_Selection > i) {
            --s.m_Selection;
        }
        // Stays on the last item when the end of the list goes, and becomes 0 when the list is
        // empty.
        s.m_Caret = std::min(s.m_Caret, std::max(0, Count(s) - 1));
        SetTop(s, aWindow, s.m_Top);
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return Count(s);
    }
    case LB_RESETCONTENT:
        s.m_Items.clear();
        s.m_Selection = -1;
        s.m_Caret = 0;
        // Set directly and not through SetTop, so the scroll bar and the repaint are asked for
        // below.
        s.m_Top = 0;
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return 0;
    case LB_GETCOUNT:
        return Count(s);
    case LB_GETTEXT:
        if (!Valid(s, aWParam)) {
            return LB_ERR;
        }
        // Without strings the sender's buffer receives the item's value, so it has to hold a
        // ULONG_PTR whatever length a text would have.
        if (!HasStrings(style)) {
            *reinterpret_cast<ULONG_PTR*>(aLParam) = s.m_Items[aWParam].m_Data;
            return sizeof(ULONG_PTR);
        }
        // The message carries no buffer size, so -1 copies the whole text. The sender has to make
        // room beforehand, by LB_GETTEXTLEN plus the terminator.
        return KwCtlWriteText(s, s.m_Items[aWParam].m_Text, aLParam, -1);
    case LB_GETTEXTLEN:
        return Valid(s, aWParam) ? KwCtlTextLength(s, s.m_Items[aWParam].m_Text) : LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(s, static_cast<int>(aWParam), KwCtlReadText(s, aLParam), aMessage == LB_FINDSTRINGEXACT);
    case LB_GETITEMDATA:
        // LB_ERR is -1, so an item whose data is -1 gives the same answer as a wrong index.
        return Valid(s, aWParam) ? static_cast<LRESULT>(s.m_Items[aWParam].m_Data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(s, aWParam)) {
            return LB_ERR;
        }
        s.m_Items[aWParam].m_Data = static_cast<ULONG_PTR>(aLParam);
        return TRUE;
    default:
        return std::nullopt;
    }
}

// The selection of a single- or a multiple-selection list.
std::optional<LRESULT> OnSelection(CKwListBox& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListBox& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case LB_SETCURSEL:
        if (Multiple(style)) {
            return LB_ERR;
        }
        // An invalid index, such as the usual -1, clears the selection, and the answer is then
        // LB_ERR although the message was carried out. No LBN_SELCHANGE is sent for a selection
        // made by the program.
        s.m_Selection = Valid(s, aWParam) ? static_cast<int>(aWParam) : -1;
        if (s.m_Selection >= 0) {
            s.m_Caret = s.m_Selection;
            EnsureVisible(s, aWindow, s.m_Selection);
        }
        Redraw(aWindow);
        return s.m_Selection >= 0 ? s.m_Selection : LB_ERR;
    case LB_GETCURSEL:
        if (Multiple(style)) {
            // With multiple selection this is the caret's item, selected or not. The comparison
            // gives LB_ERR for an empty list, where the caret is 0.
            return s.m_Caret < Count(s) ? s.m_Caret : LB_ERR;
        }
        return s.m_Selection >= 0 ? s.m_Selection : LB_ERR;
    case LB_SETSEL: {
        if (!Multiple(style)) {
            return LB_ERR;
        }
        // The parameters are the other way round from the other messages: the index is in aLParam
        // and the new state in aWParam. Index -1 stands for all items.
        int i = static_cast<int>(aLParam);
        if (i == -1) {
            for (CKwListItem& item : s.m_Items) {
                item.m_Selected = aWParam != 0;
            }
        } else if (Valid(s, static_cast<WPARAM>(i))) {
            s.m_Items[i].m_Selected = aWParam != 0;
        } else {
            return LB_ERR;
        }
        Redraw(aWindow);
        return 0;
    }
    case LB_GETSEL:
        if (!Valid(s, aWParam)) {
            return LB_ERR;
        }
        return Multiple(style) ? (s.m_Items[aWParam].m_Selected ? 1 : 0)
                               : (s.m_Selection == static_cast<int>(aWParam) ? 1 : 0);
    case LB_GETSELCOUNT: {
        if (!Multiple(style)) {
            return LB_ERR;
        }
        return std::count_if(s.m_Items.begin(), s.m_Items.end(),
                             [](const CKwListItem& aItem) { return aItem.m_Selected; });
    }
    case LB_SELECTSTRING: {
        int found = Find(s, static_cast<int>(aWParam), KwCtlReadText(s, aLParam), false);
        if (found != LB_ERR && !Multiple(style)) {
            s.m_Selection = s.m_Caret = found;
            EnsureVisible(s, aWindow, found);
            Redraw(aWindow);
        }
        return found;
    }
    default:
        return std::nullopt;
    }
}

// The first item shown, the items' heights and places, and scrolling.
std::optional<LRESULT> OnScroll(CKwListBox& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListBox& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case LB_GETTOPINDEX:
        return s.m_Top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list although no item has it, so a program can reset
        // the top without asking for the count first. LB_GETITEMRECT makes the same exception.
        if (!Valid(s, aWParam) && !(aWParam == 0 && Count(s) == 0)) {
            return LB_ERR;
        }
        SetTop(s, aWindow, static_cast<int>(aWParam));
        return 0;
    case LB_GETITEMRECT: {
        if (!Valid(s, aWParam) && !(aWParam == 0 && Count(s) == 0)) {
            return LB_ERR;
        }
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect != nullptr) {
            *rect = ItemRect(s, aWindow, static_cast<int>(aWParam));
        }
        return 1;
    }
    case LB_GETITEMHEIGHT:
        return Height(s, static_cast<int>(aWParam), style);
    case LB_SETITEMHEIGHT:
        // Accepts 1 to 255 points; a height of 0 would leave rows that cannot be seen or hit.
        if (LOWORD(aLParam) == 0 || LOWORD(aLParam) > 255) {
            return LB_ERR;
        }
        // Variable rows change one at a time; in other lists the index is ignored and the height
        // goes to all rows.
        if ((style & LBS_OWNERDRAWVARIABLE) && Valid(s, aWParam)) {
            s.m_Items[aWParam].m_Height = LOWORD(aLParam);
        } else {
            s.m_ItemHeight = LOWORD(aLParam);
        }
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return 0;
    case LB_ITEMFROMPOINT: {
        bool outside = true;
        int i = ItemFromPoint(s, aWindow, GET_Y_LPARAM(aLParam), &outside);
        // The index goes in the low word and the outside mark in the high word: item 3 hit gives
        // 3, and a point below a last item 9 gives 0x00010009.
        return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case WM_MOUSEWHEEL:
        SetTop(s, aWindow, KwCtlWheelLine(aWParam, s.m_Top));
        return 0;
    case WM_VSCROLL: {
        int line = 0;
        // The line asked for may lie past the last page; SetTop brings it back into range.
        if (KwCtlScrollLine(aWParam, s.m_Top, Visible(s, aWindow), Count(s), line))
            SetTop(s, aWindow, line);
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// Choosing with the mouse, the keys and the first letters.
std::optional<LRESULT> OnInput(CKwListBox& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListBox& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_LBUTTONDOWN: {
        SetFocus(aWindow);
        SetCapture(aWindow);
        s.m_Tracking = true;
        bool outside = true;
        int i = ItemFromPoint(s, aWindow, GET_Y_LPARAM(aLParam), &outside);
        // A click below the last row must not choose that row, which ItemFromPoint gives for such
        // points.
        if (!outside) {
            // Ctrl flips the item in an extended-selection list instead of replacing the
            // selection.
            Choose(s, aWindow, i, (aWParam & MK_CONTROL) != 0);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (s.m_Tracking) {
            // Cleared before the capture goes, as ReleaseCapture brings WM_CAPTURECHANGED back
            // into this handler.
            s.m_Tracking = false;
            if (GetCapture() == aWindow) {
                ReleaseCapture();
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        s.m_Tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        Notify(aWindow, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        // In a single-selection list without a selection this is -1, so Down gives 0 and thus the
        // first item, and Up is raised to 0 as well.
        int current = Multiple(style) ? s.m_Caret : std::max(s.m_Selection, -1);
        int page = Visible(s, aWindow);
        switch (aWParam) {
        case VK_UP:
            Choose(s, aWindow, std::max(0, current - 1), false);
            break;
        case VK_DOWN:
            Choose(s, aWindow, current + 1, false);
            break;
        case VK_PRIOR:
            Choose(s, aWindow, std::max(0, current - page + 1), false);
            break;
        case VK_NEXT:
            // A page moves one row less than is shown, so the old row stays in view: with 6 rows
            // and item 2 current, the next is 2 + 6 - 1 = 7. Past the end, Choose takes the last
            // item.
            Choose(s, aWindow, current + page - 1, false);
            break;
        case VK_HOME:
            Choose(s, aWindow, 0, false);
            break;
        case VK_END:
            Choose(s, aWindow, Count(s) - 1, false);
            break;
        case VK_SPACE:
            if (style & LBS_MULTIPLESEL) {
                Choose(s, aWindow, s.m_Caret, true);
            }
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_CHAR: {
        // A character selects the next item that starts with it.
        std::u16string prefix(1, static_cast<char16_t>(aWParam));
        // Codes below 0x20 are control characters such as Enter and Tab. A list without strings
        // has no texts to compare.
        if (aWParam >= 0x20 && HasStrings(style)) {
            // The search starts after the current item, so typing the same letter again in a
            // single-selection list walks through the items that begin with it and then starts
            // over.
            int found = Find(s, Multiple(style) ? s.m_Caret : s.m_Selection, prefix, false);
            if (found != LB_ERR) {
                Choose(s, aWindow, found, false);
            }
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsListBox

void KwCtlRegisterListBox()
{
    using namespace KwControlsListBox;
    // CS_DBLCLKS makes the window receive WM_LBUTTONDBLCLK, on which LBN_DBLCLK depends.
    KwCtlRegisterClass(WC_LISTBOXA, &KwCtlFamilyProc<CKwListBox, OnFrame, OnItems, OnSelection, OnScroll, OnInput>,
                       CS_DBLCLKS);
}

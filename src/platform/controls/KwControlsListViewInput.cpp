// The list view under the mouse and the keys: choosing, checking, activating and editing the labels.
#include "internal/KwControlsListViewInternal.h"

#include <algorithm>
#include <atomic>

#include "KwControlsStandard.h"
#include "KwUserSystem.h"

namespace KwControlsListView {

namespace {

constexpr int kEditId = 1;

constexpr WPARAM kKeyF2 = VK_F1 + 1;

NMITEMACTIVATE Activation(const CKwListView& aState, HWND aWindow, LPARAM aPoint)
{
    NMITEMACTIVATE nm{};
    POINT p{GET_X_LPARAM(aPoint), GET_Y_LPARAM(aPoint)};
    UINT flags = 0;
    int column = -1;
    nm.iItem = HitTest(aState, aWindow, p, &flags, &column);
    nm.iSubItem = std::max(0, column);
    nm.ptAction = p;
    if (nm.iItem >= 0) {
        nm.lParam = aState.m_Rows[nm.iItem].m_Param;
        nm.uNewState = aState.m_Rows[nm.iItem].m_State;
    }
    nm.uKeyFlags = ((GetKeyState(VK_SHIFT) & 0x8000) ? 0x4u : 0u) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 0x1u : 0u);
    return nm;
}

int FocusedRow(const CKwListView& aState)
{
    for (int i = 0; i < Count(aState); ++i) {
        if (aState.m_Rows[i].m_State & LVIS_FOCUSED) {
            return i;
        }
    }
    return -1;
}

void Choose(CKwListView& aState, HWND aWindow, int aRow)
{
    if (!(StyleOf(aWindow) & LVS_SINGLESEL)) {
        for (int i = 0; i < Count(aState); ++i) {
            if (i != aRow && (aState.m_Rows[i].m_State & LVIS_SELECTED)) {
                ChangeState(aState, aWindow, i, 0, LVIS_SELECTED);
            }
        }
    }
    SetItemState(aState, aWindow, aRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(aState, aWindow, aRow);
}

void ToggleCheck(CKwListView& aState, HWND aWindow, int aRow)
{
    UINT image = (aState.m_Rows[aRow].m_State & LVIS_STATEIMAGEMASK) >> 12;
    SetItemState(aState, aWindow, aRow, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT in the form of the list's window; aText NULL: no text (a cancel).
LRESULT NotifyLabel(CKwListView& aState, HWND aWindow, int aRow, UINT aCodeW, UINT aCodeA, const std::u16string* aText)
{
    const CKwRow& row = aState.m_Rows[aRow];
    if (aState.m_Unicode) {
        std::u16string text = aText != nullptr ? *aText : std::u16string();
        NMLVDISPINFOW nm{};
        nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        nm.item.iItem = aRow;
        nm.item.state = row.m_State;
        nm.item.lParam = row.m_Param;
        nm.item.pszText = aText != nullptr ? reinterpret_cast<LPWSTR>(text.data()) : nullptr;
        nm.item.cchTextMax = aText != nullptr ? static_cast<int>(text.size()) + 1 : 0;
        return KwCtlNotify(aWindow, &nm.hdr, aCodeW);
    }
    std::string text = aText != nullptr ? KwCtlWideToAnsi(*aText) : std::string();
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    nm.item.iItem = aRow;
    nm.item.state = row.m_State;
    nm.item.lParam = row.m_Param;
    nm.item.pszText = aText != nullptr ? text.data() : nullptr;
    nm.item.cchTextMax = aText != nullptr ? static_cast<int>(text.size()) + 1 : 0;
    return KwCtlNotify(aWindow, &nm.hdr, aCodeA);
}

} // namespace

void EndEdit(CKwListView& aState, HWND aWindow, bool aKeep)
{
    if (aState.m_Edit == nullptr || aState.m_EditEnding) {
        return;
    }
    aState.m_EditEnding = true;
    HWND edit = aState.m_Edit;
    int row = aState.m_EditRow;
    std::u16string text = KwCtlWindowText(edit);
    LRESULT answer = 0;
    if (Valid(aState, static_cast<WPARAM>(row))) {
        answer = NotifyLabel(aState, aWindow, row, LVN_ENDLABELEDITW, LVN_ENDLABELEDITA, aKeep ? &text : nullptr);
    }
    if (aKeep && answer != 0 && Valid(aState, static_cast<WPARAM>(row)) && !IsCallback(aState.m_Rows[row], 0)) {
        SetText(aState.m_Rows[row], 0, text);
    }
    if (aState.m_Edit == edit) {
        if (GetFocus() == edit) {
            SetFocus(aWindow);
        }
        aState.m_Edit = nullptr;
        aState.m_EditRow = -1;
        DestroyWindow(edit);
    }
    aState.m_EditEnding = false;
    Redraw(aWindow);
}

namespace {

// The "Edit" class's procedure under the label editors (every one of them had it).
std::atomic<WNDPROC> g_EditProc{nullptr};

LRESULT CALLBACK LabelEditProc(HWND aEdit, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    WNDPROC next = g_EditProc;
    HWND list = GetParent(aEdit);
    std::shared_ptr<CKwListView> state = KwCtlGet<CKwListView>(list);
    if (!state || state->m_Edit != aEdit) {
        return CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam);
    }
    switch (aMessage) {
    case WM_GETDLGCODE:
        return CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (aWParam == VK_RETURN || aWParam == VK_ESCAPE) {
            EndEdit(*state, list, aWParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (aWParam == '\r' || aWParam == 0x1B) {
            return 0; // the key ended the editing already
        }
        break;
    case WM_KILLFOCUS: {
        LRESULT result = CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam);
        EndEdit(*state, list, true);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam);
}

// Starts editing a row's label; gives the edit child, or NULL when the parent refused or the row is not there.
HWND EditLabel(CKwListView& aState, HWND aWindow, int aRow)
{
    EndEdit(aState, aWindow, true);
    aState.m_EditArmed = -1;
    KillTimer(aWindow, kEditTimer);
    if (!Valid(aState, static_cast<WPARAM>(aRow))) {
        return nullptr;
    }
    SetFocus(aWindow);
    EnsureVisible(aState, aWindow, aRow);
    std::u16string text = DisplayText(aState, aWindow, aRow, 0);
    if (!Valid(aState, static_cast<WPARAM>(aRow)) ||
        NotifyLabel(aState, aWindow, aRow, LVN_BEGINLABELEDITW, LVN_BEGINLABELEDITA, &text) != 0 ||
        !Valid(aState, static_cast<WPARAM>(aRow))) {
        return nullptr;
    }
    RECT label = LabelRect(aState, aWindow, aRow);
    HWND edit = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Edit"), reinterpret_cast<LPCWSTR>(text.c_str()),
                                WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
                                std::max<int>(label.right - label.left, 20), label.bottom - label.top, aWindow,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (edit == nullptr) {
        return nullptr;
    }
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(aState.m_Font), FALSE);
    aState.m_Edit = edit;
    aState.m_EditRow = aRow;
    g_EditProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return edit;
}

} // namespace

std::optional<LRESULT> OnLabels(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case LVM_EDITLABELW:
    case LVM_EDITLABELA:
        if (static_cast<int>(aWParam) < 0) {
            EndEdit(s, aWindow, false);
            return 0;
        }
        return reinterpret_cast<LRESULT>(EditLabel(s, aWindow, static_cast<int>(aWParam)));
    case LVM_CANCELEDITLABEL:
        EndEdit(s, aWindow, false);
        return 0;
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s.m_Edit);
    case WM_TIMER:
        if (aWParam == kEditTimer) {
            KillTimer(aWindow, kEditTimer);
            int row = s.m_EditArmed;
            s.m_EditArmed = -1;
            if (Valid(s, static_cast<WPARAM>(row)) && (s.m_Rows[row].m_State & LVIS_FOCUSED)) {
                EditLabel(s, aWindow, row);
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

std::optional<LRESULT> OnMouse(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        bool hadFocus = s.m_Focus;
        SetFocus(aWindow);
        POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        UINT flags = 0;
        int column = -1;
        int row = HitTest(s, aWindow, p, &flags, &column);
        KillTimer(aWindow, kEditTimer);
        s.m_EditArmed = -1;
        if (aMessage == WM_LBUTTONDOWN && (style & LVS_EDITLABELS) && hadFocus && row >= 0 &&
            flags == LVHT_ONITEMLABEL && column == 0 &&
            (s.m_Rows[row].m_State & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED)) {
            s.m_EditArmed = row; // a second click on the label: editing once no double click follows
        }
        if (row >= 0 && !(flags == LVHT_NOWHERE && !(s.m_ExStyle & LVS_EX_FULLROWSELECT))) {
            if (aMessage == WM_LBUTTONDOWN && (flags & LVHT_ONITEMSTATEICON) && (s.m_ExStyle & LVS_EX_CHECKBOXES)) {
                ToggleCheck(s, aWindow, row);
            }
            Choose(s, aWindow, row);
        } else if (aMessage != WM_LBUTTONDBLCLK && !(style & LVS_SINGLESEL)) {
            SetItemState(s, aWindow, -1, 0, LVIS_SELECTED);
        } else if (aMessage != WM_LBUTTONDBLCLK) {
            SetItemState(s, aWindow, -1, 0, LVIS_SELECTED);
        }
        if (aMessage == WM_LBUTTONDBLCLK) {
            NMITEMACTIVATE nm = Activation(s, aWindow, aLParam);
            KwCtlNotify(aWindow, &nm.hdr, NM_DBLCLK);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (s.m_EditArmed >= 0) {
            SetTimer(aWindow, kEditTimer, GetDoubleClickTime(), nullptr);
        }
        NMITEMACTIVATE nm = Activation(s, aWindow, aLParam);
        KwCtlNotify(aWindow, &nm.hdr, NM_CLICK);
        return 0;
    }
    case WM_RBUTTONUP: {
        NMITEMACTIVATE nm = Activation(s, aWindow, aLParam);
        if (KwCtlNotify(aWindow, &nm.hdr, NM_RCLICK) == 0) {
            POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
            ClientToScreen(aWindow, &p);
            SendMessageW(aWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(aWindow), MAKELPARAM(p.x, p.y));
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.m_ExStyle & LVS_EX_TRACKSELECT) {
            POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
            UINT flags = 0;
            int column = -1;
            int row = HitTest(s, aWindow, p, &flags, &column);
            if (row != s.m_Hot) {
                s.m_Hot = row;
                Redraw(aWindow);
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

std::optional<LRESULT> OnKeys(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_KEYDOWN: {
        NMLVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(aWParam);
        KwCtlNotify(aWindow, &nm.hdr, LVN_KEYDOWN);
        int focused = FocusedRow(s);
        int page = std::max(1, PerPage(s, aWindow));
        int to = -1;
        bool cells = ViewOf(aWindow) != LVS_REPORT;
        switch (aWParam) {
        case VK_UP:
            to = cells ? CellStep(s, aWindow, std::max(0, focused), aWParam) : std::max(0, focused - 1);
            break;
        case VK_DOWN:
            to = cells ? CellStep(s, aWindow, std::max(0, focused), aWParam) : std::min(Count(s) - 1, focused + 1);
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (cells) {
                to = CellStep(s, aWindow, std::max(0, focused), aWParam);
            }
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = Count(s) - 1;
            break;
        case VK_PRIOR:
            to = std::max(0, focused - page);
            break;
        case VK_NEXT:
            to = std::min(Count(s) - 1, focused + page);
            break;
        case VK_SPACE:
            if ((s.m_ExStyle & LVS_EX_CHECKBOXES) && focused >= 0) {
                ToggleCheck(s, aWindow, focused);
            }
            break;
        case VK_RETURN: {
            KwCtlNotify(aWindow, NM_RETURN);
            break;
        }
        case kKeyF2:
            if ((style & LVS_EDITLABELS) && focused >= 0) {
                EditLabel(s, aWindow, focused);
            }
            break;
        default:
            break;
        }
        if (to >= 0 && Count(s) > 0) {
            Choose(s, aWindow, to);
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

} // namespace KwControlsListView

#include "UInPlaceEdit.h"

#include "UIListView.h"

namespace {

constexpr int kTextMax = 512;

} // namespace

// A copy is a new, closed editor: an open one belongs to its list.
CUInPlaceEdit::CUInPlaceEdit(const CUInPlaceEdit& /*aOther*/) : CWindowImpl<CUInPlaceEdit, CWindow>() {}

CUInPlaceEdit& CUInPlaceEdit::operator=(const CUInPlaceEdit& /*aOther*/)
{
    return *this;
}

BOOL CUInPlaceEdit::Open(CUIListView* aOwner, HWND aList, UINT aItem, UINT aSubItem, const RECT& aCell, UINT aId,
                         HFONT aFont, int aLimit, LPCWSTR aText)
{
    HWND window =
        Create(aList, aCell, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | ES_AUTOHSCROLL, 0, aId);
    if (window == nullptr) {
        return FALSE;
    }
    SetFont(aFont, TRUE);
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(aLimit), 0);
    SetWindowText(aText);
    SetFocus();
    SendMessage(EM_SETSEL, 0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
    m_pOwner = aOwner;
    m_nRow = static_cast<int>(aItem);
    m_nColumn = static_cast<int>(aSubItem);
    m_bClosing = 0;
    return TRUE;
}

void CUInPlaceEdit::EndEdit(BOOL aCancel, UINT aKey)
{
    char16_t text[kTextMax] = {};
    if (m_hWnd != nullptr && IsWindow()) {
        GetWindowText(reinterpret_cast<LPWSTR>(text), kTextMax);
    }
    if (!aCancel && aKey == VK_RETURN && text[0] == 0) {
        return; // Enter on an empty cell keeps the editor open
    }
    m_bClosing = 1;
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    if (m_pOwner != nullptr) {
        int row = m_nRow;
        int column = m_nColumn;
        CUIListView* owner = m_pOwner;
        m_nRow = -1;
        m_nColumn = -1;
        m_pOwner = nullptr;
        owner->OnEndEdit(static_cast<UINT>(row), static_cast<UINT>(column), reinterpret_cast<LPCWSTR>(text), aCancel,
                         aKey);
    }
}

LRESULT CUInPlaceEdit::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    return DefWindowProc(aMessage, aWParam, aLParam);
}

LRESULT CUInPlaceEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& /*aHandled*/)
{
    if (!m_bClosing) {
        EndEdit(FALSE, 0);
    }
    return 0;
}

LRESULT CUInPlaceEdit::OnChar(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& /*aHandled*/)
{
    if (aWParam == VK_RETURN) {
        EndEdit(FALSE, VK_RETURN);
        return 0;
    }
    if (aWParam == VK_ESCAPE) {
        EndEdit(TRUE, VK_ESCAPE);
        return 0;
    }
    return DefWindowProc(aMessage, aWParam, aLParam);
}

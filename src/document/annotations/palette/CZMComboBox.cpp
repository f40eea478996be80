/*
 * Fills, draws and reports choices from an owner-drawn drop-down list. The parent must reflect its
 * draw, measure and command messages, since the handlers here take the reflected forms. A choice
 * then goes back to the parent as kSelect.
 */
#include "palette/CZMComboBox.h"

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

HWND CZMComboBox::CreateList(HWND aParent, const RECT& aRect)
{
    return Create(aParent, aRect, nullptr,
                  WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
}

void CZMComboBox::SetColors(COLORREF aText, COLORREF aBack)
{
    m_TextColor = aText;
    m_BkColor = aBack;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

// Needs the window, so CreateList comes first. The selection set here sends no kSelect.
void CZMComboBox::SetStrings(const std::vector<std::string>& aStrings)
{
    ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < aStrings.size(); ++i) {
        // The data is attached to the row the control reports, so it stays the string's index in
        // aStrings.
        LRESULT row = ::SendMessageA(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(aStrings[i].c_str()));
        ::SendMessageW(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(i));
    }
    ::SendMessageW(m_hWnd, CB_SETCURSEL, 0, 0);
}

LRESULT CZMComboBox::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    bool chosen = (draw->itemState & ODS_SELECTED) != 0;
    COLORREF back = chosen ? m_TextColor : m_BkColor;
    COLORREF text = chosen ? m_BkColor : m_TextColor;
    HBRUSH brush = ::CreateSolidBrush(back);
    ::FillRect(draw->hDC, &draw->rcItem, brush);
    ::DeleteObject(brush);
    // An itemID of -1 means there is no row to draw, as in an empty list; the background alone is
    // painted.
    if (static_cast<int>(draw->itemID) < 0) {
        return TRUE;
    }
    char row[256] = {};
    LRESULT length = ::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, draw->itemID, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. Up to 255 characters fit
    // with the terminator; a longer string leaves the row blank.
    if (length > 0 && length < static_cast<LRESULT>(sizeof(row))) {
        ::SendMessageA(m_hWnd, CB_GETLBTEXT, draw->itemID, reinterpret_cast<LPARAM>(row));
    }
    // Restoring the saved state undoes the font, background mode and text colour in one step.
    int saved = ::SaveDC(draw->hDC);
    ::SelectObject(draw->hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(draw->hDC, TRANSPARENT);
    ::SetTextColor(draw->hDC, text);
    RECT place = draw->rcItem;
    place.left += 3;
    ::DrawTextA(draw->hDC, row, -1, &place, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::RestoreDC(draw->hDC, saved);
    return TRUE;
}

LRESULT CZMComboBox::OnMeasureItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam)->itemHeight = kRowHeight;
    return TRUE;
}

LRESULT CZMComboBox::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // CBN_SELENDOK comes only when a choice is accepted, not when the list is dismissed.
    if (HIWORD(aWParam) != CBN_SELENDOK) {
        aHandled = FALSE;
        return 0;
    }
    LRESULT row = ::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0);
    // With no row selected the parent is sent 0, the same value as for the first row's default
    // data.
    LRESULT data = row >= 0 ? ::SendMessageW(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(row), 0) : 0;
    ::SendMessageW(::GetParent(m_hWnd), kSelect, reinterpret_cast<WPARAM>(m_hWnd), data);
    return 0;
}

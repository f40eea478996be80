#pragma once
// CUInPlaceEdit: the one-line edit box a CUIListView opens over a cell. Enter commits (an empty text keeps it open),
// Escape cancels, losing the focus commits; each end closes the window and hands the text to the list's
// OnEndEdit. Internal to the library; embedded in the list. UI thread only.
#include "KwAtlWindow.h"
#include "KwControlsStandard.h"

class CUIListView;

class CUInPlaceEdit : public CWindowImpl<CUInPlaceEdit, CWindow>
{
public:
    DECLARE_WND_SUPERCLASS(nullptr, reinterpret_cast<LPCWSTR>(u"EDIT"))

    CUInPlaceEdit() = default;
    CUInPlaceEdit(const CUInPlaceEdit& aOther);
    CUInPlaceEdit& operator=(const CUInPlaceEdit& aOther);
    ~CUInPlaceEdit() override = default;

    BEGIN_MSG_MAP(CUInPlaceEdit)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()

    // Opens the window over aCell of the list (see CUIListView::OnBeginEdit).
    BOOL Open(CUIListView* aOwner, HWND aList, UINT aItem, UINT aSubItem, const RECT& aCell, UINT aId, HFONT aFont,
              int aLimit, LPCWSTR aText);
    // Ends the edit: the text goes to the owner unless Enter met an empty text.
    void EndEdit(BOOL aCancel, UINT aKey);
    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnChar(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CUIListView* m_pOwner = nullptr;
    int m_nRow = -1;
    int m_nColumn = -1;
    int m_bClosing = 0;
};

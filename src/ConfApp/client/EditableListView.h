#pragma once
// CEditableListView: a dialog's report list, subclassed to draw its rows itself (the cells aligned as their columns,
// column 1 in red for a row whose item data is 1) and, when its owner enables it, to edit a cell in place on a double
// click. The owner's dialog must reflect notifications to it. UI thread only.
#include "KwMeetCoreExport.h"
#include "UIListView.h"

class KW_MEETCORE_EXPORT CEditableListView : public CUIListView
{
public:
    static constexpr COLORREF kDisabledSelection = RGB(192, 192, 192);
    static constexpr COLORREF kAlertText = RGB(255, 0, 0);
    static constexpr LPARAM kAlertRow = 1;

    BEGIN_MSG_MAP(CEditableListView)
    MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    CHAIN_MSG_MAP(CUIListView)
    END_MSG_MAP()

    CEditableListView() = default;
    CEditableListView(const CEditableListView&) = delete;
    CEditableListView& operator=(const CEditableListView&) = delete;
    ~CEditableListView() override = default;

    // Opens the in-place edit over a cell; nothing while editing is not enabled.
    void BeginEdit(int aRow, int aColumn);

    LRESULT OnMeasureItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    HFONT ListFont() const;
};

#pragma once
// CZMComboBox: the tool bar's owner-drawn drop-down list, a superclass of "COMBOBOX". It draws its field and rows in
// its own text and background colours (the chosen row inverted) and tells its parent of a choice with kSelect
// (wParam: its window, lParam: the chosen row's data, the row's index unless set otherwise). UI thread only.
#include <string>
#include <vector>

#include "KwAtlWindow.h"

class CZMComboBox : public CWindowImpl<CZMComboBox>
{
public:
    static constexpr UINT kSelect = 5124;
    static constexpr int kRowHeight = 17;

    DECLARE_WND_SUPERCLASS(u"CZMComboBox", u"COMBOBOX")

    BEGIN_MSG_MAP(CZMComboBox)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
    MESSAGE_HANDLER(OCM_COMMAND, OnCommand)
    END_MSG_MAP()

    // A drop-down list of owner-drawn rows with strings, at aRect (its dropped height) in aParent.
    HWND CreateList(HWND aParent, const RECT& aRect);
    void SetColors(COLORREF aText, COLORREF aBack);
    // Empties the list, adds the strings (each row's data its index) and selects the first.
    void SetStrings(const std::vector<std::string>& aStrings);
    COLORREF GetTextColor() const { return m_TextColor; }
    COLORREF GetBkColor() const { return m_BkColor; }

    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMeasureItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_BkColor = RGB(255, 255, 255);
};

#pragma once
// CPellamCheckBox: a dialog's owner-drawn check box: a fill, optional checked and unchecked pictures at its
// top-left corner, its text beside the box space by the button's alignment, a focus rectangle and an optional
// frame. A click toggles its own checked flag. The owner reflects WM_DRAWITEM, WM_MEASUREITEM and WM_COMMAND.
// UI thread only.
#include "KwAtlWindow.h"

class CPellamCheckBox : public CWindowImpl<CPellamCheckBox>
{
public:
    static constexpr int kTextLength = 127;

    BEGIN_MSG_MAP(CPellamCheckBox)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    BOOL GetCheck() const { return m_bChecked; }
    void SetCheck(BOOL aChecked) { m_bChecked = aChecked; }

    // Fields the owning window writes.
    int m_nBoxWidth = 12;
    BOOL m_bFrame = FALSE;
    COLORREF m_FillColor = RGB(255, 255, 255);
    HFONT m_hFont = nullptr;
    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_TextBkColor = RGB(255, 255, 255);
    HBITMAP m_hChecked = nullptr;
    HBITMAP m_hUnchecked = nullptr;
    BOOL m_bNoFocusRect = FALSE;

    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMeasureItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnReflectedCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    BOOL m_bSelected = FALSE;
    BOOL m_bFocused = FALSE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bChecked = FALSE;
};

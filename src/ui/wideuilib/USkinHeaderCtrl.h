#pragma once
// CUSkinHeaderCtrl binds the header of a list view and paints flat captions, centred at the top, on a white face
// with one-pixel separators right of every column. The font is not owned. UI thread only.
#include "KwAtlWindow.h"
#include "KwControlsListView.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUSkinHeaderCtrl : public CWindowImpl<CUSkinHeaderCtrl, CWindow>
{
public:
    CUSkinHeaderCtrl();
    CUSkinHeaderCtrl(const CUSkinHeaderCtrl& aOther);
    CUSkinHeaderCtrl& operator=(const CUSkinHeaderCtrl& aOther);
    ~CUSkinHeaderCtrl() override = default;

    BEGIN_MSG_MAP(CUSkinHeaderCtrl)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    void SetFont(HFONT aFont);
    void SetFontColor(COLORREF aColor);
    void SetBackColor(COLORREF aColor);
    HFONT GetFont() const { return m_hFont; }
    COLORREF GetFontColor() const { return m_clrText; }
    COLORREF GetBackColor() const { return m_clrBack; }

    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void Redraw();

    HFONT m_hFont = nullptr;
    COLORREF m_clrText;
    COLORREF m_clrBack;
    COLORREF m_clrSeparator;
};

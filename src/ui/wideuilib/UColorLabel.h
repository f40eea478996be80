#pragma once
// CUColorLabel: binds a dialog's static control and paints its UTF-16 text itself, in the label's colours and
// font; the static control's own text is emptied when the label takes it. The label owns its font. Thread of the
// window.
#include "KwAtlWindow.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUColorLabel : public CWindowImpl<CUColorLabel>
{
public:
    BEGIN_MSG_MAP(CUColorLabel)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    END_MSG_MAP()

    CUColorLabel();
    CUColorLabel(const CUColorLabel&) = delete;
    CUColorLabel& operator=(const CUColorLabel&) = delete;
    ~CUColorLabel() override;

    virtual void SetBackColor(COLORREF aColor, bool aRedraw);
    virtual void SetTextColor(COLORREF aColor, bool aRedraw);
    // The ANSI text converted by the system code page.
    virtual void SetText(const char* aText, bool aRedraw);
    // A font of aFont's description replaces the label's own (the caller keeps aFont).
    virtual void SetTextFont(HFONT aFont, bool aRedraw);
    // Sets or clears WS_EX_TRANSPARENT with the flag.
    virtual void SetTransparent(bool aTransparent, bool aRedraw);

    // Binds the static control; its text (at most 254 characters) becomes the label's, its own text empty.
    BOOL SubclassWindow(HWND aWindow);

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBackground(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void Redraw(bool aRedraw);
    void Store(const WCHAR* aText, size_t aLength);

    bool m_bTransparent = false;
    COLORREF m_TextColor;
    COLORREF m_BackColor;
    HFONT m_hFont = nullptr;
    WCHAR* m_pText = nullptr;
};

#pragma once
// CUStaticCtrl: a static control of a dialog or panel (bound by SubclassWindow) that draws one UTF-16 text in its
// own colours and font, opaquely or transparently, and can keep a snapshot of what lies under it so that a text
// over a picture stays clean when it changes. Notifications the parent reflects back go to the default procedure
// as the messages they were. The font stays the owner's; the snapshot is the object's. Thread of the window.
#include <string>

#include "KwAtlWindow.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUStaticCtrl : public CWindowImpl<CUStaticCtrl>
{
public:
    DECLARE_WND_SUPERCLASS(nullptr, reinterpret_cast<LPCWSTR>(u"STATIC"))

    BEGIN_MSG_MAP(CUStaticCtrl)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CUStaticCtrl();
    ~CUStaticCtrl() override;
    CUStaticCtrl(const CUStaticCtrl&) = delete;
    CUStaticCtrl& operator=(const CUStaticCtrl&) = delete;

    // Sets the window text and the stored text (null: empty) and repaints the control and the parent under it.
    void SetText(const WCHAR* aText);
    // Stores the text converted from the system code page (the window text stays) and repaints as above.
    void SetText(const char* aText);
    // The stored text, or null when it is empty.
    const WCHAR* GetText() const;
    void SetTextColor(COLORREF aColor);
    void SetBkColor(COLORREF aColor);
    // The colour the whole control is filled with first; 0 fills nothing.
    void SetBkGroundColor(COLORREF aColor);
    void SetTransparent(BOOL aTransparent);
    // Keeps a snapshot of the control's area at its first paint and paints it back under every later text.
    void SetGradateBk(BOOL aGradate);
    // Draws with aFont from now on (null changes nothing); the caller keeps it.
    void SetFont(HFONT aFont);
    void GetTextSize(SIZE& aSize);
    // Invalidates, with erasing, the control's rectangle in its parent.
    void UpdateCtrl();

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    HFONT DrawingFont() const;
    void Repaint();

    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_BkColor = RGB(0, 102, 204);
    BOOL m_bTransparent = FALSE;
    HFONT m_hFont = nullptr;
    COLORREF m_FillColor = 0;
    std::u16string m_Text;
    BOOL m_bGradate = FALSE;
    HBITMAP m_hSnapshot = nullptr;
};

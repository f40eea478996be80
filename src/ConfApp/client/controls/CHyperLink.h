#pragma once
// CHyperLink: a link label made in place of a dialog's static control, exactly as large as its text in the link
// font (Arial 11, underlined); a click opens its target through the shell, for http and https addresses only.
// UI thread only.
#include "KwAtlWindow.h"

class CHyperLink : public CWindowImpl<CHyperLink>
{
public:
    static constexpr int kTextSize = 260;

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CHyperLink"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    BEGIN_MSG_MAP(CHyperLink)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    END_MSG_MAP()

    CHyperLink();
    CHyperLink(const CHyperLink&) = delete;
    CHyperLink& operator=(const CHyperLink&) = delete;
    ~CHyperLink() override;

    // Hides the static and makes the link at its place with its text; FALSE when the window cannot be made.
    BOOL CreateFromStatic(HWND aStatic);
    // At most 259 characters are kept.
    void SetURL(const char* aTarget);
    void SetBkColor(COLORREF aColor);
    void SetTransparent(BOOL aTransparent);
    BOOL DestroyWindow();
    HFONT GetLinkFont() const { return m_hFont; }
    // Whether a target may be opened: an http:// or https:// address without control characters.
    static bool IsOpenable(const char* aTarget);

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    COLORREF m_TextColor = RGB(0, 0, 255);
    COLORREF m_BkColor = RGB(255, 255, 255);
    BOOL m_bTransparent = FALSE;
    HFONT m_hFont = nullptr;
    char m_szText[kTextSize] = {};
    char m_szTarget[kTextSize] = {};
    HCURSOR m_hHand = nullptr;
};

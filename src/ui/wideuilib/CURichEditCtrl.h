#pragma once
// The library's UTF-16 rich edit box (window class "CURichEditCtrl" over "RichEdit20W"). It keeps one character
// format and applies it to the whole text as the user types, sends Enter to its parent (WM_USER + 1002, posted)
// instead of breaking the line, handles the clipboard keys itself, shows its own cut / copy / paste menu through
// the skinned popup menu (the parent may add one item: WM_USER + 1003 asks, WM_USER + 1004 tells it was chosen), and
// cuts pasted text to its text limit. The parent must reflect nothing for it. User-interface thread only.
#include "KwAtlWindow.h"
#include "KwControlsRichEdit.h"
#include "WideUiLibExport.h"

#define UWM_RICHEDIT_ENTER (WM_USER + 1002)
#define UWM_RICHEDIT_MENU_ADD (WM_USER + 1003)
#define UWM_RICHEDIT_MENU_CHOSEN (WM_USER + 1004)

// The extra item of the context menu, exchanged with the parent: AppendMenu flags, a command (0: none) and a text.
struct CURichEditMenuItem
{
    UINT m_nFlags;
    UINT m_nID;
    WCHAR m_szText[260];
};

class KW_WIDEUILIB_EXPORT CURichEditCtrl : public CWindowImpl<CURichEditCtrl, CWindow, CControlWinTraits>
{
public:
    static CWndClassInfo& GetWndClassInfo();

    CURichEditCtrl();
    // A copy takes the format and the limit, not the window.
    CURichEditCtrl(const CURichEditCtrl& aOther);
    CURichEditCtrl& operator=(const CURichEditCtrl& aOther);
    ~CURichEditCtrl() override;

    // A window of the class, bound to this object before its first message.
    HWND Create(HWND aParent, RECT aRect = RECT{0, 0, 0, 0}, LPCWSTR aName = nullptr, DWORD aStyle = 0,
                DWORD aExStyle = 0, UINT_PTR aId = 0, LPVOID aParam = nullptr);

    BEGIN_MSG_MAP(CURichEditCtrl)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    END_MSG_MAP()

    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnRButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaste(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // The format setters take effect at the next Apply (or key press); none repaints.
    void SetColor(COLORREF aColor);
    void SetFontName(LPCWSTR aName);
    void SetFontSize(UINT aPoints);
    void SetFontB(int aBold);
    void SetFontI(int aItalic);
    void SetFontU(int aUnderline);
    void SetFontS(int aStrikeOut);
    // Non-zero: the control never applies its format by itself.
    void SetCustomFormat(int aCustom);
    // The most characters the text may hold (0: no limit of its own); also the rich edit's own limit.
    void LimitText(long aLimit);
    // The format on the whole text.
    void Apply();
    // The one-pixel ring just inside the window's border, in the colour.
    void EraseLeftTopInLine(HDC aDc, COLORREF aColor);

private:
    BOOL IsReadOnly();
    BOOL IsApply();

    COLORREF m_crTextColor = 0;
    WCHAR* m_pFontName = nullptr;
    UINT m_nFontSize = 12;
    int m_bBold = 0;
    int m_bItalic = 0;
    int m_bUnderline = 0;
    int m_bStrikeOut = 0;
    int m_bCustomFormat = 0;
    long m_lTextLimit = 0;
};

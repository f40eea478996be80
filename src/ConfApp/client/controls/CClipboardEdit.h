#pragma once
// CClipboardEdit: a dialog's rich edit (subclassed) that keeps one character format over its whole text, posts Enter
// to its parent instead of breaking the line (Ctrl+Enter breaks it), pastes plain ANSI text only and shows its own
// cut / copy / paste menu, to which the parent may add one item. UI thread only.
#include <string>

#include "KwAtlWindow.h"
#include "KwControlsRichEdit.h"

// Posted to the parent on Enter (wParam and lParam 0).
constexpr UINT KW_CLIPEDIT_ENTER = 2026;
// Sent to the parent before the menu shows: wParam the edit, lParam a CClipboardEditMenuItem the parent may fill.
constexpr UINT KW_CLIPEDIT_MENU_ADD = 2027;
// Sent to the parent, with the same wParam and lParam, when the user picks the parent's item.
constexpr UINT KW_CLIPEDIT_MENU_CHOSEN = 2028;

// The parent's extra menu item: AppendMenu flags, a command (0: no item) and an ANSI text.
struct CClipboardEditMenuItem
{
    UINT m_nFlags;
    UINT m_nID;
    char m_szText[260];
};

class CClipboardEdit : public CWindowImpl<CClipboardEdit>
{
public:
    static constexpr UINT kCut = 57635;
    static constexpr UINT kCopy = 57634;
    static constexpr UINT kPaste = 57637;

    BEGIN_MSG_MAP(CClipboardEdit)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    END_MSG_MAP()

    CClipboardEdit();
    CClipboardEdit(const CClipboardEdit&) = delete;
    CClipboardEdit& operator=(const CClipboardEdit&) = delete;
    ~CClipboardEdit() override = default;

    void SetFaceName(const char* aFace) { m_strFace = aFace != nullptr ? aFace : ""; }
    void SetFontSize(int aPoints) { m_nSize = aPoints; }
    void SetTextColor(COLORREF aColor) { m_TextColor = aColor; }
    void SetEffects(BOOL aBold, BOOL aItalic, BOOL aUnderline, BOOL aStrikeOut);
    // Set: the edit never applies its format by itself.
    void SetKeepFormat(BOOL aKeep) { m_bKeepFormat = aKeep; }
    // Also the rich edit's extended limit.
    void SetLimitText(long aLimit);
    long GetLimitText() const { return m_lLimit; }
    // The format on the whole text.
    void ApplyFormat();

    // The process's menu labels: strings 100, 103 and 102 of the resource library, else the built-in ones (code
    // page 936).
    static const std::string& CutLabel();
    static const std::string& CopyLabel();
    static const std::string& PasteLabel();

    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnRButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaste(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    BOOL IsReadOnly() const;
    // The selection's format differs from the wanted one.
    BOOL FormatDiffers();

    COLORREF m_TextColor = RGB(0, 0, 0);
    std::string m_strFace = "Arial";
    int m_nSize = 12;
    BOOL m_bBold = FALSE;
    BOOL m_bItalic = FALSE;
    BOOL m_bUnderline = FALSE;
    BOOL m_bStrikeOut = FALSE;
    BOOL m_bKeepFormat = FALSE;
    long m_lLimit = 0;
};

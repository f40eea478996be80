#pragma once
// The edit control's text model and procedure, shared with the rich edit that builds on it.
#include <string>

#include "internal/KwControlsInternal.h"
#include "KwUserSystem.h"

class CKwEdit : public CKwCtlState
{
public:
    std::u16string m_Text;
    size_t m_Anchor = 0; // the fixed end of the selection
    size_t m_Caret = 0; // the moving end, where the caret is
    size_t m_Limit = 32767;
    size_t m_FirstVisible = 0; // single line: the first character shown
    bool m_Modified = false;
    bool m_Focus = false;
    bool m_Selecting = false; // a mouse press drags the selection
    bool m_CanUndo = false;
    bool m_HideSelection = false; // rich edit: EM_HIDESELECTION
    std::u16string m_UndoText;
    size_t m_UndoAnchor = 0;
    size_t m_UndoCaret = 0;
    char16_t m_Password = 0;
    int m_LeftMargin = 1;
    int m_RightMargin = 1;

    size_t SelStart() const { return std::min(m_Anchor, m_Caret); }
    size_t SelEnd() const { return std::max(m_Anchor, m_Caret); }

    // Whether the change notifications go out (a rich edit sends EN_CHANGE only when its event mask asks).
    virtual bool NotifiesChange() const { return true; }
    virtual bool NotifiesUpdate() const { return true; }
    // Rich edit: every line ends in a lone CR instead of CR LF.
    virtual const char16_t* LineBreak() const { return u"\r\n"; }
    // The width of the characters [aFrom, aTo) of one line as shown, and the height of the line [aBegin, aEnd), in aDc
    // with the control's font selected: hit tests, the caret's place and scrolling use them (a rich edit measures
    // each run in its own font).
    virtual int TextWidth(HDC aDc, size_t aFrom, size_t aTo);
    virtual int LineHeight(HDC aDc, size_t aBegin, size_t aEnd);
    // The background brush of a paint with the text colour set in aDc; an edit asks its parent (WM_CTLCOLOR...).
    virtual HBRUSH Background(HWND aWindow, HDC aDc, UINT aMessage)
    {
        return KwCtlColor(aWindow, aDc, aMessage, aMessage == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    }
};

// The edit procedure's work for a state of the edit or of a class built on it.
LRESULT KwCtlEditHandle(CKwEdit& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Replaces the selection with aText within the limit (EN_MAXTEXT when cut short), as typing and EM_REPLACESEL do.
// aUndo keeps what was there for EM_UNDO. Gives whether anything changed.
bool KwCtlEditReplace(CKwEdit& aState, HWND aWindow, std::u16string aText, bool aUndo, bool aNotify);
void KwCtlEditSetSel(CKwEdit& aState, HWND aWindow, long aStart, long aEnd);

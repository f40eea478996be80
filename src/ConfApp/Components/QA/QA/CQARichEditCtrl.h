#pragma once
// The detail pane's rich edit wrapper: a cut, copy and paste menu on the right button (cut only with a selection in
// a pane that is not read-only, copy with a selection, paste when the clipboard offers something), and its default
// character format (Arial, 12 points, black, 256 characters at most), applied again after a paste. The menu texts
// are resource strings 100 to 102, or the built-in GBK ones without them.
//
// Thread: the user-interface thread.
#include <string>

#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwControlsRichEdit.h"

class CQARichEditCtrl : public CWindowImpl<CQARichEditCtrl>
{
public:
    static constexpr UINT kCut = 57635;
    static constexpr UINT kCopy = 57634;
    static constexpr UINT kPaste = 57637;
    static constexpr long kLimit = 256;

    BEGIN_MSG_MAP(CQARichEditCtrl)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    END_MSG_MAP()

    CQARichEditCtrl();
    CQARichEditCtrl(const CQARichEditCtrl&) = delete;
    CQARichEditCtrl& operator=(const CQARichEditCtrl&) = delete;

    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL&);
    // The text limit and the default format over the whole text.
    void ApplyDefaultFormat();
    // The menu's texts as the menu shows them (ANSI, the thread's code page).
    static const std::string& MenuText(int aIndex);

    COLORREF m_crText = 0;
    std::u16string m_strFace = u"Arial";
    int m_nSize = 12;
    BOOL m_bBold = FALSE;
    BOOL m_bItalic = FALSE;
    BOOL m_bUnderline = FALSE;
    BOOL m_bStrikeOut = FALSE;
    BOOL m_bReadOnly = FALSE;
};

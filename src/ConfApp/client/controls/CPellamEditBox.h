#pragma once
// CPellamEditBox: the client's frameless edit box (a superclass of EDIT, class "CPellamEditBox"). Enter sends 0x8888
// to the parent; Ctrl+A selects everything; with the no-typing flag characters are swallowed. UI thread only.
#include "KwAtlWindow.h"

class CPellamEditBox : public CWindowImpl<CPellamEditBox>
{
public:
    static constexpr UINT kEnterMessage = 0x8888;

    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CPellamEditBox"), reinterpret_cast<LPCWSTR>(u"EDIT"))

    BEGIN_MSG_MAP(CPellamEditBox)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()

    BOOL m_bNoTyping = FALSE; // set by the owning window

    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnChar(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};

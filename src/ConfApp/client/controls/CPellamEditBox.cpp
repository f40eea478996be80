#include "CPellamEditBox.h"

#include "KwControlsStandard.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

LRESULT CPellamEditBox::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0; // no frame
}

LRESULT CPellamEditBox::OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return result;
}

LRESULT CPellamEditBox::OnKeyDown(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam == VK_UP || aWParam == VK_DOWN) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else if ((aWParam == 'A' || aWParam == 'a') && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
        ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
    } else if (aWParam == VK_RETURN) {
        ::SendMessageW(GetParent(), kEnterMessage, 0, 0);
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CPellamEditBox::OnChar(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = m_bNoTyping;
    return 0;
}

#include "MeetDialogShared.h"

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserWindows.h"
#include "UString.h"

#include <string>

LRESULT OnCtlColorStatic(HDC aDc, COLORREF aBack)
{
    ::SetBkColor(aDc, aBack);
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT OnEraseBkgndFill(CConfManage* aManage, HWND aWindow, HDC aDc)
{
    RECT client{};
    ::GetClientRect(aWindow, &client);
    ::FillRect(aDc, &client, aManage->m_hBrushLight);
    return 0;
}

BOOL InitDialogBmpButton(HWND aDialog, CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed)
{
    HWND button = ::GetDlgItem(aDialog, aId);
    if (button == nullptr || !aButton.SubclassWindow(button)) {
        return FALSE;
    }
    aButton.SetBitmaps(aNormal, aPressed, aPressed);
    return TRUE;
}

BOOL InitDialogBmpButtonSized(HWND aDialog, CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed,
                              UINT aDisabled)
{
    if (!InitDialogBmpButton(aDialog, aButton, aId, aNormal, aPressed)) {
        return FALSE;
    }
    aButton.SetBmpDisable(aDisabled);
    ::SetWindowPos(aButton.m_hWnd, nullptr, 0, 0, kMeetButtonWidth, kMeetButtonHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void StdStringToUString(const CKwString& aText, CUString& aOut)
{
    // Decoded byte by byte: the string's buffer need not be aligned for UTF-16 units.
    std::u16string wide(aText.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<BYTE>(aText[2 * i]) | (static_cast<BYTE>(aText[2 * i + 1]) << 8));
    }
    CUString text(wide.c_str(), static_cast<int>(wide.size()));
    aOut = text;
}

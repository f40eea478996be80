#include "MeetDialogShared.h"

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserWindows.h"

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

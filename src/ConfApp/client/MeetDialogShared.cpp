#include "MeetDialogShared.h"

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

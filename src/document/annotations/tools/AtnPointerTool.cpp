/*
 * Places a pointer object on the left press, labelled with the manager's user name and coloured by
 * the owner. There is no stroke: the object is complete at once and goes straight to HandOver.
 */
#include "tools/AtnPointerTool.h"

#include <new>

#include "KwGdiDc.h"
#include "KwUserPaint.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnPointerObject.h"
#include "tools/Atn2PointDrawingTool.h"
#include "tools/AtnDrawToolMgrImpl.h"

LRESULT CAtnPointerTool::ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM, LPARAM,
                                            BOOL& aHandled)
{
    aHandled = FALSE;
    if (aMessage == WM_SETCURSOR) {
        return OnSetCursor(aHost, aHandled);
    }
    if (aMessage == WM_LBUTTONDOWN) {
        aHandled = TRUE;
        POINT cursor = CursorInClient(aWindow);
        OnLButtonDown(aHost, aWindow, cursor.x, cursor.y);
    }
    return 0;
}

LRESULT CAtnPointerTool::OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    HDC dc = GetDC(aWindow);
    if (aHost != nullptr) {
        aHost->PrepareDC(dc);
    }
    POINT logical = AtnToLogical(dc, aX, aY);
    // The DC served only to map the point, so it is released before the early returns below.
    ReleaseDC(aWindow, dc);
    CAnnotationMgrImpl* mgr = GetMgr();
    if (mgr == nullptr) {
        return 1;
    }
    if (aHost == nullptr) {
        return 0;
    }
    CAtnPointerObject* pointer = new (std::nothrow) CAtnPointerObject(logical);
    if (pointer == nullptr) {
        return 0;
    }
    pointer->SetText(mgr->GetUserName());
    // m_pOwner needs no test here: GetMgr returns a manager only when there is an owner.
    pointer->SetColor(m_pOwner->GetColor());
    HandOver(aHost, pointer);
    return 0;
}

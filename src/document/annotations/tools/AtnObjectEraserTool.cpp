/*
 * Erases on the left press: the pointer is mapped to a logical point, the host finds the object
 * there, and its area is repainted after the removal. No stroke is tracked, so there is no state
 * to cancel.
 */
#include "tools/AtnObjectEraserTool.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwUserPaint.h"
#include "tools/Atn2PointDrawingTool.h"

LRESULT CAtnObjectEraserTool::ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM, LPARAM,
                                                 BOOL& aHandled)
{
    aHandled = FALSE;
    if (aMessage == WM_SETCURSOR) {
        return OnSetCursor(aHost, aHandled);
    }
    if (aMessage == WM_LBUTTONDOWN) {
        aHandled = TRUE;
        POINT cursor = CursorInClient(aWindow);
        return OnLButtonDown(aHost, aWindow, cursor.x, cursor.y);
    }
    return 0;
}

LRESULT CAtnObjectEraserTool::OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    if (aHost == nullptr) {
        return -1;
    }
    HDC dc = GetDC(aWindow);
    aHost->PrepareDC(dc);
    AtnHitRecord record{AtnToLogical(dc, aX, aY), 1};
    CAtnObjectBase* object = aHost->HitAtnObject(0, &record);
    if (object != nullptr) {
        // The rectangle and the id are copied first, because the object may no longer exist once
        // the host has removed it.
        RECT rect = object->GetObjectRect();
        DWORD id = object->GetObjectID();
        aHost->RemoveAtnObject(0, id);
        InflateRect(&rect, kAtnInvalidateMargin, kAtnInvalidateMargin);
        aHost->OnInvalidateRect(rect, TRUE);
    }
    ReleaseDC(aWindow, dc);
    return 0;
}

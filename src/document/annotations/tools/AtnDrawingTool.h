#pragma once
// CAtnDrawingTool: the base of every drawing tool. A tool turns the mouse input of the host's drawing window into
// annotation objects and hands them to the host. Created and owned by the registry. UI thread only.
#include "AtnEventSink.h"
#include "KwPlatformModules.h"
#include "KwUserTypes.h"

class CAtnDrawToolMgrImpl;
class CAnnotationMgrImpl;
class CAtnObject;

class CAtnDrawingTool
{
public:
    CAtnDrawingTool() = default;
    virtual ~CAtnDrawingTool();
    CAtnDrawingTool(const CAtnDrawingTool&) = delete;
    CAtnDrawingTool& operator=(const CAtnDrawingTool&) = delete;

    // A cursor from the module's bitmap with magenta as the transparent colour; none when the bitmap is missing.
    virtual void LoadToolCursor(HINSTANCE aModule, UINT aBitmapId, int aHotX, int aHotY);
    // Ends a stroke in progress without an object.
    virtual void CancelTool() {}
    virtual LRESULT ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam,
                                       LPARAM aLParam, BOOL& aHandled);
    virtual void OnNothing(HDC) {}
    virtual void SetToolColor(BOOL aOwn, COLORREF aColor);
    virtual void SetToolLineWidth(BOOL aOwn, int aWidth);

    void SetOwner(CAtnDrawToolMgrImpl* aOwner) { m_pOwner = aOwner; }
    CAtnDrawToolMgrImpl* GetOwner() const { return m_pOwner; }
    void SetType(BYTE aType) { m_byType = aType; }
    BYTE GetType() const { return m_byType; }
    HCURSOR GetCursor() const { return m_hCursor; }
    BOOL HasOwnColor() const { return m_bOwnColor; }
    COLORREF GetOwnColor() const { return m_OwnColor; }
    BOOL HasOwnWidth() const { return m_bOwnWidth; }
    int GetOwnWidth() const { return m_nOwnWidth; }

protected:
    // WM_SETCURSOR: the tool's cursor while the pointer is inside the host's drawing rectangle.
    LRESULT OnSetCursor(IAtnEventSink* aHost, BOOL& aHandled);
    // The pointer in aWindow's client points (the handlers use it, not lParam).
    static POINT CursorInClient(HWND aWindow);
    CAnnotationMgrImpl* GetMgr() const;
    // The stroke tools' dispatch: cancel, cursor, and the mouse handlers with the cursor in client points
    // (aRightUp: WM_RBUTTONUP too).
    template <class TTool>
    LRESULT DispatchStroke(TTool& aTool, IAtnEventSink* aHost, HWND aWindow, UINT aMessage, BOOL& aHandled,
                           bool aRightUp)
    {
        aHandled = FALSE;
        POINT cursor = CursorInClient(aWindow);
        switch (aMessage) {
        case WM_CANCELMODE:
            aTool.CancelTool();
            aHandled = TRUE;
            return 0;
        case WM_SETCURSOR:
            return OnSetCursor(aHost, aHandled);
        case WM_MOUSEMOVE:
            aHandled = TRUE;
            return aTool.OnMouseMove(aHost, aWindow, cursor.x, cursor.y);
        case WM_LBUTTONDOWN:
            aHandled = TRUE;
            return aTool.OnLButtonDown(aHost, aWindow, cursor.x, cursor.y);
        case WM_LBUTTONUP:
            aHandled = TRUE;
            return aTool.OnLButtonUp(aHost, aWindow);
        case WM_RBUTTONUP:
            if (!aRightUp) {
                return 0;
            }
            aHandled = TRUE;
            return aTool.OnRButtonUp(aHost, aWindow);
        default:
            return 0;
        }
    }
    // Stamps a finished object, hands it to the host and repaints its rectangle grown by 25.
    void HandOver(IAtnEventSink* aHost, CAtnObject* aObject);

    CAtnDrawToolMgrImpl* m_pOwner = nullptr;
    BYTE m_byType = 0;
    HCURSOR m_hCursor = nullptr;
    COLORREF m_OwnColor = 255;
    BOOL m_bOwnColor = FALSE;
    int m_nOwnWidth = 0;
    BOOL m_bOwnWidth = FALSE;
    bool m_bOwnsCursor = false;
};

// The rectangle an object's change repaints: its bounds grown by this on every side.
constexpr int kAtnInvalidateMargin = 25;

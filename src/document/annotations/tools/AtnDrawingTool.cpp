/*
 * Gives the drawing tools their shared parts: a cursor built from a bitmap, the tool's own colour
 * and width, and the delivery of finished objects. A derived tool takes its input in
 * ProcessToolMessage, can answer WM_SETCURSOR through OnSetCursor, and passes what it made to
 * HandOver. The annotation manager is reached through m_pOwner, which may be null, so callers of
 * GetMgr must expect null too.
 */
#include "tools/AtnDrawingTool.h"

#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiDraw.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnObject.h"
#include "tools/AtnDrawToolMgrImpl.h"

CAtnDrawingTool::~CAtnDrawingTool()
{
    if (m_bOwnsCursor && m_hCursor != nullptr) {
        DestroyCursor(m_hCursor);
    }
}

void CAtnDrawingTool::LoadToolCursor(HINSTANCE aModule, UINT aBitmapId, int aHotX, int aHotY)
{
    // A null module is refused here because LoadBitmapA would then look among the system's
    // predefined bitmaps.
    HBITMAP bitmap = aModule != nullptr ? LoadBitmapA(aModule, MAKEINTRESOURCEA(aBitmapId)) : nullptr;
    if (bitmap == nullptr) {
        return;
    }
    BITMAP info{};
    GetObjectA(bitmap, sizeof(info), &info);
    int width = info.bmWidth;
    int height = info.bmHeight;
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC maskDc = CreateCompatibleDC(screen);
    HDC colorDc = CreateCompatibleDC(screen);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HBITMAP color = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldColor = SelectObject(colorDc, color);
    const COLORREF transparent = RGB(255, 0, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF pixel = GetPixel(source, x, y);
            // Windows draws a colour cursor as (screen AND mask) XOR colour. Magenta gives a white
            // mask and black colour, so the screen shows through; pure red gives a black mask and
            // red colour, so red is drawn.
            bool clear = pixel == transparent;
            SetPixel(maskDc, x, y, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
            SetPixel(colorDc, x, y, clear ? RGB(0, 0, 0) : pixel);
        }
    }
    // The bitmaps must leave their DCs before CreateIconIndirect reads them and before
    // DeleteObject can free them.
    SelectObject(source, oldSource);
    SelectObject(maskDc, oldMask);
    SelectObject(colorDc, oldColor);
    DeleteDC(source);
    DeleteDC(maskDc);
    DeleteDC(colorDc);
    ReleaseDC(nullptr, screen);
    ICONINFO icon{FALSE, static_cast<DWORD>(aHotX), static_cast<DWORD>(aHotY), mask, color};
    HCURSOR cursor = CreateIconIndirect(&icon);
    // CreateIconIndirect copies both bitmaps, so they are freed here whether or not it succeeded.
    DeleteObject(mask);
    DeleteObject(color);
    DeleteObject(bitmap);
    if (cursor != nullptr) {
        // The previous cursor is given up only once its replacement exists; a failed load keeps
        // it.
        if (m_bOwnsCursor && m_hCursor != nullptr) {
            DestroyCursor(m_hCursor);
        }
        m_hCursor = cursor;
        m_bOwnsCursor = true;
    }
}

LRESULT CAtnDrawingTool::ProcessToolMessage(IAtnEventSink*, HWND, UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    return 0;
}

void CAtnDrawingTool::SetToolColor(BOOL aOwn, COLORREF aColor)
{
    m_bOwnColor = aOwn;
    m_OwnColor = aColor;
}

void CAtnDrawingTool::SetToolLineWidth(BOOL aOwn, int aWidth)
{
    m_bOwnWidth = aOwn;
    m_nOwnWidth = aWidth;
}

LRESULT CAtnDrawingTool::OnSetCursor(IAtnEventSink* aHost, BOOL& aHandled)
{
    aHandled = FALSE;
    if (aHost == nullptr) {
        return 0;
    }
    RECT area{0, 0, 0, 0};
    aHost->GetDrawingRect(area);
    POINT cursor{0, 0};
    // GetCursorPos yields screen coordinates and the point is tested unconverted, so
    // GetDrawingRect has to fill a screen rectangle.
    GetCursorPos(&cursor);
    if (!PtInRect(&area, cursor)) {
        return 0;
    }
    if (m_hCursor != nullptr) {
        SetCursor(m_hCursor);
    }
    aHandled = TRUE;
    return 0;
}

POINT CAtnDrawingTool::CursorInClient(HWND aWindow)
{
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(aWindow, &cursor);
    return cursor;
}

CAnnotationMgrImpl* CAtnDrawingTool::GetMgr() const
{
    return m_pOwner != nullptr ? m_pOwner->GetAnnotationMgr() : nullptr;
}

void CAtnDrawingTool::HandOver(IAtnEventSink* aHost, CAtnObject* aObject)
{
    // CreateObject may return null, for example for a line without length or after a failed
    // allocation; nothing is added then.
    if (aObject == nullptr) {
        return;
    }
    CAnnotationMgrImpl* mgr = GetMgr();
    aObject->InitObjectID(mgr);
    aObject->SetUserNodeID(mgr != nullptr ? mgr->GetUserNodeID() : 0);
    aHost->OnAtnObjectAdded(0, aObject);
    // The host owns the object now; its rectangle is read before anything else can end it.
    RECT rect = aObject->GetObjectRect();
    // A rectangle of (100, 100, 200, 150) is repainted as (75, 75, 225, 175).
    InflateRect(&rect, kAtnInvalidateMargin, kAtnInvalidateMargin);
    aHost->OnInvalidateRect(rect, TRUE);
}

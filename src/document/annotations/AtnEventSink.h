#pragma once
// IAtnEventSink: what the host of a drawing surface offers the annotation manager, its tools and its palette.
// The host implements it and keeps it alive while the manager uses it. UI thread only.
#include "AtnObjectBase.h"

class KW_ATN_EXPORT IAtnEventSink
{
public:
    IAtnEventSink() = default;
    IAtnEventSink(const IAtnEventSink&) {}
    IAtnEventSink& operator=(const IAtnEventSink&) { return *this; }

    // Screen rectangle in which a tool shows its cursor.
    virtual void GetDrawingRect(RECT& aRect) = 0;
    // Logical size of the drawing: tools clamp into it and ignore presses outside it.
    virtual SIZE GetDrawingSize();
    virtual void PrepareDC(HDC aDC);
    virtual void EndDC(HDC aDC);
    virtual void GetTurnAngle(int& aAngle);
    // The host owns aObject from here on.
    virtual void OnAtnObjectAdded(int aReserved, CAtnObjectBase* aObject) = 0;
    virtual void OnAtnCommand(int aCommand, DWORD* aData, void* aReserved) = 0;
    virtual CAtnObjectBase* FindAtnObject(int aReserved, DWORD aObjectId) = 0;
    // aPoint: a logical point followed by the 32-bit value 1.
    virtual CAtnObjectBase* HitAtnObject(int aReserved, const void* aPoint) = 0;
    virtual void RemoveAtnObject(int aReserved, DWORD aObjectId) = 0;
    virtual void OnAtnObjectChanged(int aReserved, int aKind, CAtnObjectBase* aObject) = 0;
    virtual void OnInvalidateRect(const RECT& aRect, BOOL aErase);
    virtual void UpdateRectWindow();

protected:
    virtual ~IAtnEventSink() = default;
};

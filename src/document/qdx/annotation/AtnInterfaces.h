#pragma once
// The host interfaces of the annotation module: the window the tools draw into, and the receiver of finished
// annotations and of erase and hover requests. The page view implements both. User-interface thread only.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

class IAtnObject;

class IAtnContext
{
public:
    virtual void BeginTracking() = 0;
    virtual void EndTracking() = 0;
    // Every DC a tool takes from the window comes here first, before any coordinate conversion.
    virtual void PrepareDC(HDC aDc) = 0;
    virtual void EndDC(HDC aDc) = 0;
    virtual HWND GetWindow() = 0;
    virtual RECT* GetDrawingRect(RECT* aRect) = 0;
    virtual POINT* GetDrawingOrigin(POINT* aPoint) = 0;
    virtual int GetTurnAngle() = 0;

protected:
    IAtnContext() = default;
    virtual ~IAtnContext() = default;
};

class IAtnEventSink
{
public:
    // The sink becomes the owner of the object and of the record it carries.
    virtual void OnObjectCreated(IAtnObject* aObject) = 0;
    // Kind 0: erase what lies under the point (logical coordinates of the view); 1 and 2: the tool bar's erase-all
    // commands, with the point (0, 0).
    virtual void OnEraseRequest(POINT* aPoint, int aKind) = 0;
    virtual void OnHover(POINT* aPoint) = 0;
    virtual const char* GetUserName(int aUserWord) = 0;

protected:
    IAtnEventSink() = default;
    virtual ~IAtnEventSink() = default;
};

#pragma once
// CAtnObjectBase: one annotation mark as the host sees it. The host owns an object from OnAtnObjectAdded (or from
// CreateAtnObject) on and ends it with ReleaseObject. UI thread only.
#include <string>

#include "AtnExport.h"
#include "KwGdiTypes.h"
#include "KwPlatformMsgQueue.h"

// What OnAtnDraw paints into; the objects use only the device context.
struct KW_ATN_EXPORT DRAWCONTEXT
{
    RECT m_rcPaint;
    HDC m_hDC;
    DWORD m_dwReserved1;
    DWORD m_dwReserved2;
};

class KW_ATN_EXPORT CAtnObjectBase
{
public:
    CAtnObjectBase() = default;
    CAtnObjectBase(const CAtnObjectBase&) {}
    CAtnObjectBase& operator=(const CAtnObjectBase&) { return *this; }
    virtual ~CAtnObjectBase() = default;

    virtual DWORD GetObjectType() = 0;
    virtual void OnAtnDraw(DRAWCONTEXT& aContext);
    virtual DWORD GetObjectID() = 0;
    virtual void ReleaseObject();
    virtual RECT GetObjectRect();
    // Appends the object's byte record; FALSE (nothing appended) when no byte could be written.
    virtual int SerializeToBuffer(std::string& aBuffer) = 0;
    virtual CAtnObjectBase* CloneObject();
    virtual int PtInsideRegion(const POINT& aPoint);
    virtual int PickedObject(const POINT& aPoint);
    virtual void SetUserNodeID(DWORD aNodeId);
    virtual DWORD GetUserNodeID();
};

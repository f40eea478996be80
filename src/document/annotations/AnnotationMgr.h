#pragma once
// IAnnotationMgr: one annotation manager per drawing surface. The host creates it with CreateAnnotationMgr, gives
// it its sink, node ids and user name, forwards its drawing window's messages, shows the palette through it, and
// ends it with Stop and DestroyAnnotationMgr. Objects made meanwhile belong to the host and outlive the manager.
// UI thread only.
#include "AtnEventSink.h"

class KW_ATN_EXPORT IAnnotationMgr
{
public:
    IAnnotationMgr() = default;
    IAnnotationMgr(const IAnnotationMgr&) {}
    IAnnotationMgr& operator=(const IAnnotationMgr&) { return *this; }

    // Null when memory runs out.
    static IAnnotationMgr* CreateAnnotationMgr();
    // Null does nothing.
    static void DestroyAnnotationMgr(IAnnotationMgr* aMgr);
    // Rebuilds an object from its byte record: TRUE and the object (the caller's to release), or FALSE and null
    // for an unknown type code or a record that cannot hold what it announces.
    static int CreateAtnObject(const BYTE* aData, unsigned long aLength, CAtnObjectBase*& aObject);

    virtual void SetEventSink(IAtnEventSink* aSink) = 0;
    // Forwards to the current tool; without one 0, aHandled untouched.
    virtual LRESULT ProcessMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled,
                                   DWORD aReserved) = 0;
    virtual void SetNodeID(DWORD aNodeId) = 0;
    // aLength in bytes; 0 keeps the old name.
    virtual void SetUserName(const WCHAR* aName, int aLength) = 0;
    virtual void SetUserNodeID(DWORD aNodeId) = 0;
    virtual DWORD GetUserNodeID() = 0;
    virtual void ShowToolBar(HWND aParent, DWORD aGroupMask, int aShow) = 0;
    // TRUE when a built palette was torn down.
    virtual int Stop(int aReserved) = 0;
    virtual int SelectTool(int aToolType) = 0;

protected:
    virtual ~IAnnotationMgr() = default;
};

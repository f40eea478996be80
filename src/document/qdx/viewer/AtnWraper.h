#pragma once
// How the frame and the page view reach the annotation manager: made on first use, released once for good.
// One per frame that has annotation tools. User-interface thread only.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

class CAtnManager;
class IAtnContext;
class IAtnEventSink;

class CAtnWraper
{
public:
    CAtnWraper() = default;
    virtual ~CAtnWraper();
    CAtnWraper(const CAtnWraper&) = delete;
    CAtnWraper& operator=(const CAtnWraper&) = delete;

    // Null once the manager was released, or when memory runs out.
    CAtnManager* GetManager();
    void Release();
    void SetEventSink(IAtnEventSink* aSink);
    // The 29 tool-bar entries into the panel's tool bar, one tool per drawing command.
    int CreateToolBar(HWND aPanel);
    void DestroyToolBar();
    LRESULT RelayMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled);
    void DrawEditState(HDC aDc);

private:
    CAtnManager* m_pManager = nullptr;
    BYTE m_bReleased = 0;
};

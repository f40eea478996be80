#pragma once
// A WinINet status notification carried to the client's thread.
#include "KwEventQueue.h"
#include "KwPlatformTypes.h"

class CInternetCallbackEvent : public IKwEvent
{
public:
    CInternetCallbackEvent(DWORD aRequest, DWORD aStatus, int aResult)
        : m_dwRequest(aRequest), m_dwStatus(aStatus), m_nResult(aResult)
    {}
    int OnEventFire() override;
    void OnDestorySelf() override { delete this; }

    DWORD m_dwRequest;
    DWORD m_dwStatus;
    int m_nResult;
};

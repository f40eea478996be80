#pragma once
// Connection points: an object that raises events (a hosted control) hands out one point per events interface;
// a caller advises its sink (an IDispatch whose Invoke takes the events by dispatch id) and unadvises it by the
// cookie it got. Enumerators are not served (E_NOTIMPL). Used on the thread of the object.
#include "KwPlatformOle.h"

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

extern "C" {
KW_PLATFORM_EXPORT extern const IID IID_IConnectionPointContainer;
KW_PLATFORM_EXPORT extern const IID IID_IConnectionPoint;
}

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown
{
public:
    virtual HRESULT GetConnectionInterface(IID* aIid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** aContainer) = 0;
    // The point keeps a reference to the sink until Unadvise; the cookie is never 0.
    virtual HRESULT Advise(IUnknown* aSink, DWORD* aCookie) = 0;
    virtual HRESULT Unadvise(DWORD aCookie) = 0;
    virtual HRESULT EnumConnections(void** aEnum) = 0;
};

class IConnectionPointContainer : public IUnknown
{
public:
    virtual HRESULT EnumConnectionPoints(void** aEnum) = 0;
    // CONNECT_E_NOCONNECTION for an events interface the object does not raise.
    virtual HRESULT FindConnectionPoint(REFIID aIid, IConnectionPoint** aPoint) = 0;
};

#pragma once
// Common part of the TCP and UDP acceptors.
//
// Thread: network thread only. The reference count belongs to that thread; the last release deletes the
// acceptor at once.
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwReactorInterface.h"

class CKwThread;

class KW_NETWORK_EXPORT CKwAcceptorBase : public IKwAcceptor, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    CKwAcceptorBase();

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    BOOL IsConnector() override;

protected:
    ~CKwAcceptorBase() override;
    void OnReferenceDestroy() override { delete this; }

    CKwThread* m_pThreadNetwork;
    IKwReactor* m_pReactor; // where the listening handler registers
    IKwReactor* m_pReactorNetwork; // handed to every transport the acceptor creates
    IKwAcceptorConnectorSink* m_pSink;
};

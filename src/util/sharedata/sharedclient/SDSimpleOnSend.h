#pragma once
// The plain sender of a peer user: one network transport, whose address options it turns into TransportAddress.
// Thread: the transport's (the conference thread); the count is a single-thread count.
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "SDExport.h"
#include "SDInterface.h"

class SD_EXPORT CSimpleOnSend : public ISDOnSend, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    explicit CSimpleOnSend(IKwTransport* aTrpt);
    ~CSimpleOnSend() override;

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }

    // 10015 without a transport.
    [[nodiscard]] int SendData(CKwMessageBlock& aData) override;
    // KW_OPT_TRANSPORT_LOCAL_ADDR / KW_OPT_TRANSPORT_PEER_ADDR fill a TransportAddress; other options go to the
    // transport unchanged.
    int GetOption(DWORD aOption, void* aValue) override;

private:
    CKwAutoPtr<IKwTransport> m_transport;
};

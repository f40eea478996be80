#pragma once
// The forwarding session that CKwSessionManager makes. The transport list is guarded by the session's lock, so
// every operation may come from any thread; the transports themselves are network-thread transports and are
// sent to only on the network thread (SendDataToAll from another thread posts the bytes there as a duplicate).
#include <list>

#include "session/KwSessionManager.h"
#include "KwUtilClasses.h"

class CKwThread;

class CKwSessionOneForwardMany : public IKwSessionOneForwardMany
{
public:
    CKwSessionOneForwardMany();

    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    int AddTransport(IKwTransport* aTrpt) override;
    int RemoveTransport(IKwTransport* aTrpt) override;
    int RemoveAllTransports() override;
    [[nodiscard]] int SendDataToAll(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL,
                                    IKwTransport* aExclude = NULL) override;

    // Network thread: sends aData to every entry but aExclude, each from the first readable byte.
    int Forward_n(CKwMessageBlock& aData, CKwTransportParameter* aPara, IKwTransport* aExclude);

protected:
    ~CKwSessionOneForwardMany() override;

private:
    volatile LONG m_lReference;
    CKwThread* m_pThreadNetwork;
    CKwMutexThread m_Mutex;
    std::list<IKwTransport*> m_Transports;
};

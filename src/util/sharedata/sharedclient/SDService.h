#pragma once
// The one shared-data service of the process, behind ISDService::Instance: it keeps the groups, owns the local
// server through which this participant serves its peers, drives every group with one 100 ms timer, caps the peer
// users, and computes the capability a participant announces.
//
// Lives from the first Instance call until the framework's clean-up chain at exit (made after the block store, so
// it goes first). Thread: the conference thread, the one that first called Instance; timers and network callbacks
// arrive there.
#include "KwTimerWrapper.h"
#include "KwUtilTemplates.h"
#include "SDExport.h"
#include "SDInterface.h"
#include "SDServer.h"

class SD_EXPORT CSDService : public ISDService, public CKwTimerWrapperSink, public CSDServer
{
public:
    static CSDService* Instance();

    BOOL IsServerStarted() override { return IsStarted(); }
    const TransportAddress& GetServerAddress() override { return GetListenAddress(); }
    int StartServer(const TransportAddress& aLocal) override { return Start(aLocal); }
    // Every peer but the servers goes, and the listening ends; the groups stay.
    void StopP2PService() override;
    void Shutdown() override { StopAll(); }
    int CreateGroup(const CSDGroupInfo& aInfo, ISDGroupSink* aSink, ISDGroup*& aGroup) override;
    void DestoryGroup(ISDGroup* aGroup) override;
    CKwString CreateUniqueID() override;

    void OnTimer(CKwTimerWrapper* aId) override;

    // A peer user on the accepted transport; 10009 once more than the cap are alive.
    int CreateUser(IKwTransport* aTrpt, CSDUser*& aUser) override;
    // Not offered by the service: 10004.
    int CreateGroupForPeer(const CSDGroupInfo& aInfo, CSDGroup*& aGroup) override;
    // " share: <server text> [p2p=<peer users>]".
    CKwString GetStatisticsTraceInfo() override;
    // The processor part (or 50 without a sampler) plus 100 + (100 - memory load) x decimal gigabytes of memory.
    DWORD GetCapability() override;

    BOOL IsTimerScheduled() const { return m_timer.IsScheduled(); }

private:
    friend class CKwSingletonT<CSDService>;
    CSDService();
    ~CSDService() override;
    CSDService(const CSDService&) = delete;
    CSDService& operator=(const CSDService&) = delete;

    CKwTimerWrapper m_timer;
    WORD m_maxp2p;
    int m_nStatCountdown;
};

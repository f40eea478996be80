#pragma once
// A transport for a thread other than the network thread. The user holds and calls the proxy on its own thread
// (the user thread) and every callback of its sink arrives there; the real transport lives on the network thread
// and is driven there. Sends, disconnects and every callback cross as posted events.
//
// Threads:
// - user thread: Open, GetSink, SendData, Disconnect and the user's sink callbacks; the stop flag and the sink.
// - network thread: the real transport, the IKwTransportSink part (this proxy is the real transport's sink),
//   Send_i and the pending-send list.
// - any thread: AddReference, ReleaseReference (interlocked). SetOption and GetOption are carried to the network
//   thread and the caller waits for the answer, so they never race the real transport. While the connect
//   indication that hands the proxy to its user is being delivered, the addresses (104, 105) and the type word
//   (107) are answered from what the network thread read when it made the indication: its handlers ask for them
//   again and again, and each crossing is two thread switches.
//
// Sends: a send taken by the proxy is never lost while the connection lives. Bytes the real transport cannot take
// at once wait in the pending list (network thread); while it is not empty SendData answers 10013 and exactly one
// OnSend follows once the list has drained. Datagram stacks (type bit 2) never queue.
// A send crosses in the send lane: the send that finds the lane empty posts the event, and that event takes every
// send that joined the lane behind it, in order. On a plain TCP stack (no layer that frames each send) the sends of
// one take go to the real transport as one chain: one system call instead of one per send.
//
// Bytes and a disconnect that arrive before the user's Open are kept and delivered, in order, after Open returned.
//
// Lifetime: the last release schedules a zero timer on the releasing thread; when it fires the proxy is deleted
// on the network thread after every event posted there before (the destructor disconnects the real transport
// with 0 and releases it). Every event holds one reference to the proxy while it lives; callbacks of the real
// transport that come after the last release are dropped.
#include <atomic>
#include <list>
#include <mutex>
#include <vector>

#include "KwInetAddr.h"
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwTimerWrapper.h"
#include "KwUtilClasses.h"

class CKwThread;

class KW_NETWORK_EXPORT CKwTransportThreadProxy : public IKwTransport,
                                                  public IKwTransportSink,
                                                  public CKwTimerWrapperSink
{
public:
    // Network thread. Takes one reference to aTrpt; the proxy's own count starts at 0. aType is the connection-type
    // word of the stack, thread-proxy bits included.
    CKwTransportThreadProxy(IKwTransport* aTrpt, CKwThread* aNetworkThread, CKwThread* aUserThread, DWORD aType);

    // IKwReferenceControl (any thread).
    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    // A reference for a callback of the network side: fails (FALSE) once the count has reached 0.
    BOOL TryAddReference();

    // IKwTransport (user thread).
    [[nodiscard]] int Open(IKwTransportSink* aSink) override;
    IKwTransportSink* GetSink() override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    // Takes all readable bytes (the caller's chain is advanced past them, the record gets their count) and
    // answers 0; 10013 with nothing taken while the network side is blocked; 10002 after Disconnect or
    // OnDisconnect; the post's code with the chain untouched when the event cannot reach the network thread.
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    // IKwTransportSink of the real transport (network thread).
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;

    // Network thread: sends aData, or queues what the real transport cannot take now. aOwned: aData is a
    // duplicate that the proxy disposes of. NULL aData only drains the pending list.
    [[nodiscard]] int Send_i(CKwMessageBlock* aData, CKwTransportParameter* aPara, BOOL aOwned);

    // The deletion timer.
    void OnTimer(CKwTimerWrapper* aId) override;

    // The window in which option answers are kept: opened on the network thread before the indication leaves
    // (it reads the three answers there), closed (any thread) when its delivery has returned, by the real
    // transport's OnSend and OnDisconnect and by SetOption, since each may mean the answers change (received data
    // does not).
    void OpenOptionWindow_i();
    void CloseOptionWindow();

    IKwTransport* GetRealTransport() const { return m_pTransport; }
    CKwThread* GetUserThread() const { return m_pThreadUser; }
    CKwThread* GetNetworkThread() const { return m_pThreadNetwork; }
    BOOL IsStopped() const { return m_StopFlag.IsFlagStopped(); }

protected:
    // Network thread (through the deferred deletion).
    ~CKwTransportThreadProxy() override;

private:
    struct CPendingItem
    {
        CKwMessageBlock* m_pData;
        CKwTransportParameter m_Para;
        BOOL m_bHavePara;
    };

    friend class CKwTransportProxyEventBase;
    friend class CEventOnDisconnect;
    friend class CKwTransportProxyEventOnReceive;
    friend class CKwTransportProxyEventOnSend;
    friend class CKwTransportProxyEventFlushEarly;
    friend class CKwTransportProxyEventSendLane;
    template <class DeleteType>
    friend class CKwEventDeleteT;

    // Network thread: sends the pending list in order; stops at the first send that does not take everything.
    void Drain_i();
    // Network thread: sends everything in the send lane.
    int SendLane_i();
    // User thread: the send's duplicate joins the lane; the first one in an empty lane posts the event.
    int JoinLane_i(CKwMessageBlock* aDup, CKwTransportParameter* aPara);
    int PostToUser_i(IKwEvent* aEvent);
    void PostSendReady_i(CKwTransportParameter* aPara);
    // User thread, from the events.
    int DeliverReceive_i(CKwMessageBlock& aData, CKwTransportParameter* aPara);
    int DeliverSend_i(CKwTransportParameter* aPara);
    int DeliverDisconnect_i(int aReason);
    int DeliverEarly_i();
    void LaunchDelete_i();
    BOOL IsRudpStack() const;
    // TRUE with the answer kept for aCommand in the open window.
    BOOL KeptOption(DWORD aCommand, LPVOID aArg);

    volatile LONG m_lReference;
    CKwStopFlag m_StopFlag;
    IKwTransport* m_pTransport;
    IKwTransportSink* m_pSink;
    CKwThread* m_pThreadUser;
    CKwThread* m_pThreadNetwork;
    DWORD m_dwType;
    CKwTimerWrapper m_TimerDelete;
    std::atomic<BOOL> m_bBlocked;
    BOOL m_bNeedOnSend;
    std::list<CPendingItem> m_PendingList;
    DWORD m_dwPendingCount;
    std::atomic<BOOL> m_bDeleteLaunched;
    // Sends on their way from the user thread to the network thread (under m_LaneMutex).
    std::mutex m_LaneMutex;
    std::vector<CPendingItem> m_Lane;
    // Sends of one take may be sent as one chain (a plain TCP stack).
    BOOL m_bJoinSends;
    // User thread: what arrived before Open (the real transport starts before the user has the proxy).
    std::list<CKwMessageBlock*> m_EarlyData;
    int m_nEarlyDisconnect;
    // Option answers kept in the window (under m_OptionMutex).
    struct CKeptOptions
    {
        BOOL m_bLocal = FALSE;
        BOOL m_bPeer = FALSE;
        BOOL m_bType = FALSE;
        CKwInetAddr m_Local;
        CKwInetAddr m_Peer;
        DWORD m_dwType = 0;
    };
    std::mutex m_OptionMutex;
    std::atomic<BOOL> m_bOptionWindow;
    CKeptOptions m_Kept;
};

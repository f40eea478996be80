#pragma once
// A reliable-UDP connection: a transport that gives its user reliable, ordered, message-preserving delivery (and
// the unreliable and sequenced kinds on request) over one UDP transport. CKwRudpConnClient and CKwRudpConnServer
// add the two handshakes; this class holds the life cycle, the sending half (priority queues, splitting,
// datagram building, retransmission, round-trip estimate) and the receiving half (acknowledgements, duplicate
// window, reassembly, sequenced and ordered delivery).
//
// States: 0 new, 1 closed (for good), 2 sync sent, 3 sync answered, 4 request sent, 5 connected. The connection
// holds one reference on itself from construction until it enters state 1; the flow control, the connector and
// the acceptor hold their own.
//
// Thread: the network thread, except SendData, SetOption and GetOption, which one other thread at a time may call
// (a transport thread proxy): its user data goes through a hand-off queue to the network thread.
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "rudp/KwBitStream.h"
#include "unitconn/KwCnLayerBase.h"
#include "KwInetAddr.h"
#include "rudp/KwRudpAckList.h"
#include "rudp/KwRudpPacket.h"

class CKwRudpPacketPool;

constexpr DWORD KW_CN_TYPE_RUDP = 0x4000002;

constexpr WORD KW_RUDP_STATE_NEW = 0;
constexpr WORD KW_RUDP_STATE_CLOSED = 1;
constexpr WORD KW_RUDP_STATE_SYNC_SENT = 2;
constexpr WORD KW_RUDP_STATE_SYNC_ANSWERED = 3;
constexpr WORD KW_RUDP_STATE_REQUEST_SENT = 4;
constexpr WORD KW_RUDP_STATE_CONNECTED = 5;

class KW_NETWORK_EXPORT CKwRudpConn : public CKwCnLayerBase
{
public:
    CKwRudpConn();

    // IKwTransport
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    // The count is the network thread's, but a user's send from another thread takes a reference for the
    // hand-off event it posts: every change of the count is made under one lock, so none is lost.
    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    // IKwTransportSink of the lower UDP transport.
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    // Handshake slots of the two sides.
    virtual void HandleConnReqPdu(CKwMessageBlock* aData) { (void)aData; }
    virtual void HandleConnRespPdu(CKwMessageBlock* aData) { (void)aData; }
    virtual void QueueEarlyData(CKwMessageBlock* aData) { (void)aData; }

    // Sending half. Queues one packet (aDuplicate: the record gets a duplicate of aData, else takes it over):
    // 0, or 20003 when closed.
    int QueuePacket(BYTE aPduType, CKwMessageBlock* aData, int aReliability, int aPriority, int aChannel,
                    int aResendBudget, bool aDuplicate);
    // Sends everything due that fits: 0 or the lower transport's failure.
    int UpdateSending(LONGLONG aNow, bool aResends);
    // The flow control's 30-ms cycle: 0, 10013 (the datagram waits), or the code that just ended the connection.
    int RunSendCycle(LONGLONG aNow);
    // The round-trip sample in ms of one acknowledged number (0 when not in flight).
    LONGLONG AcknowledgePacketNo(WORD aPacketNo, LONGLONG aNow);
    [[nodiscard]] int SendBuffered(BYTE aPduType, CKwMessageBlock& aData, int aReliability, int aPriority, int aChannel,
                                   int aResendBudget);

    // Receiving half: one datagram longer than two bytes.
    void OnReceive_i(CKwMessageBlock& aData);
    // A datagram from the lower transport: received at a fresh time; the datagrams of one read of the socket are
    // answered together right after it with their acknowledgements and the resends they made due.
    void OnDatagram_i(CKwMessageBlock& aData);
    void PostAnswer_i();
    KwRudpPacket* CreateInternalPacketFromBitStream(CKwBitStream& aStream, LONGLONG aTime);
    void HandleReceivedPacket(KwRudpPacket* aPacket);

    // The flow control's view.
    bool IsClosed() const { return m_nState.load() == KW_RUDP_STATE_CLOSED; }
    WORD GetState() const { return (WORD)m_nState.load(); }
    const CKwInetAddr& GetLocalAddr() const { return m_addrLocal; }
    const CKwInetAddr& GetPeerAddr() const { return m_addrPeer; }

    // For tests and logs.
    LONGLONG GetRttEstimate() const { return m_llRttEstimate; }
    LONGLONG GetResendTimeout() const { return m_llResendTimeout; }
    size_t GetInFlightCount() const { return m_InFlightIndex.size(); }
    bool HasUnsentAcks() const { return !m_AckList.IsEmpty(); }
    WORD GetReceivedDropCount() const { return m_wReceivedDropCount; }
    size_t GetEarlyPacketCount() const { return m_nEarlyCount; }
    size_t GetEarlyPacketBytes() const { return m_nEarlyBytes; }
    WORD GetSendDropPacketCount() const { return m_wSendDropPacketCount; }
    DWORD GetBufferedBytes() const { return m_dwBytesQueued.load() - m_dwBytesAcknowledged.load(); }
    LONGLONG GetLastKnownTime() const { return m_llLastKnownTime; }
    void SetLastKnownTimeForTest(LONGLONG aNow) { m_llLastKnownTime = aNow; }
    void SetRttEstimateForTest(LONGLONG aMs) { m_llRttEstimate = aMs; }
    // Feeds samples as one acknowledged datagram would.
    void FeedRttSamplesForTest(const std::vector<LONGLONG>& aSamples);

    // The clock of this layer: monotonic microseconds.
    static LONGLONG Now();

protected:
    ~CKwRudpConn() override;

    void SetState_i(WORD aState);
    // Enters state 1 from whatever state: cancels the timers and closes the lower transport; the own reference
    // goes. The packet buffers stay until ClearAll or destruction.
    void EnterClosed_i();
    void ReleaseOwnReference_i();
    // Losing the connection, the part both sides share: logs with the side's name, enters state 1, tells the
    // user when it was connected (else OnHandshakeFailed_i), closes the lower transport, gives up the own
    // reference.
    void LoseConnection_i(int aReason, IKwTransport* aTrptId);
    virtual void OnHandshakeFailed_i(int aReason) { (void)aReason; }
    // Every buffer back to the pool, the hand-off queue emptied.
    void ClearAll_i();
    [[nodiscard]] int SendRaw_i(BYTE aFirst);
    void FetchAddresses_i();
    // Takes the ready hand-off nodes and queues their packets: whether any was taken.
    bool TakeHandOff_i();
    void RegisterWithFlowControl_i();
    const char* SideName_i() const { return m_bClient ? "CKwRudpConnClient" : "CKwRudpConnServer"; }
    CKwRudpPacketPool& Pool_i();

    std::atomic<int> m_nState;
    bool m_bClient;
    bool m_bOwnReference;
    CKwInetAddr m_addrLocal;
    CKwInetAddr m_addrPeer;
    std::atomic<int> m_nMtuSize;
    std::atomic<DWORD> m_dwMaxSendBufferSize;
    LONGLONG m_llLastReceiveTime;
    LONGLONG m_llSilenceTimeout;
    BOOL m_bKeepAliveEnabled;
    bool m_bSentSinceTick;
    bool m_bAnswerPending = false; // an answer to the datagrams of this read is on its way
    std::atomic<DWORD> m_dwBytesQueued;
    std::atomic<DWORD> m_dwBytesAcknowledged;
    std::atomic<bool> m_bSendBlocked;
    WORD m_wReceivedDropCount;
    WORD m_wSendDropPacketCount;
    WORD m_wResendIncrement;

private:
    struct CHandOffNode
    {
        BYTE m_byPduType;
        CKwMessageBlock* m_pData;
        int m_nPriority;
        int m_nReliability;
        int m_nChannel;
        int m_nResendBudget;
    };
    class CHandOffEvent;
    class CAnswerEvent;

    // Sending half.
    int Split_i(KwRudpPacket* aPacket);
    // Builds one datagram into the stream; false when it holds nothing.
    bool BuildDatagram_i(CKwBitStream& aStream, LONGLONG aNow, bool aResends);
    bool Fits_i(const KwRudpPacket& aPacket, const CKwBitStream& aStream, int aBudget) const;
    void GiveUp_i(KwRudpPacket* aPacket);
    void FinishRttEstimate_i(LONGLONG aSum, int aCount);
    void CheckSendBlocked_i();
    void MarkLostBefore_i(LONGLONG aNewestAckedSend);
    [[nodiscard]] int SendStream_i(int aWhich);

    // The reliable packet first sent longest ago (numbers in flight span less than KW_RUDP_MAX_IN_FLIGHT), or NULL.
    const KwRudpPacket* OldestInFlight_i() const;

    // Receiving half.
    enum class ENumber
    {
        New, // not seen yet
        Duplicate, // taken before
        Late, // given up as lost, and still to be taken
    };
    void HandlePacket_i(KwRudpPacket* aPacket);
    ENumber ClassifyNumber_i(WORD aPacketNo) const;
    // Records a New or Late number as taken, and moves the window on past every number settled.
    void TakeNumber_i(WORD aPacketNo, ENumber aClass);
    // Whether an ordered packet (or a piece of one) can be kept until its turn; refused, it is not acknowledged.
    bool CanHoldOrdered_i(const KwRudpPacket& aPacket) const;
    // The whole packet once every piece is there (the piece is kept otherwise); NULL while incomplete.
    KwRudpPacket* InsertSplitPiece_i(KwRudpPacket* aPiece);
    void DropStaleSplits_i();
    void Deliver_i(KwRudpPacket* aPacket);
    void DeliverOrdered_i(KwRudpPacket* aPacket);

protected:
    // Sending state.
    std::deque<KwRudpPacket*> m_aPriorityQueue[4];
    std::deque<KwRudpPacket*> m_InFlightQueue;
    std::map<WORD, KwRudpPacket*> m_InFlightIndex;
    WORD m_wNextPacketNo;
    WORD m_awNextOrderedId[KW_RUDP_CHANNELS];
    WORD m_awNextSequencedId[KW_RUDP_CHANNELS];
    WORD m_wNextSplitPacketId;
    CKwBitStream m_DatagramStream;
    LONGLONG m_llLastKnownTime;
    LONGLONG m_llLastAckProgressTime;
    LONGLONG m_llRttEstimate; // ms
    LONGLONG m_llResendTimeout; // µs
    double m_dBitsPerUpdate;
    double m_dAvailableBits;

    // Receiving state.
    struct CSplitBuffer
    {
        LONGLONG m_llLastUpdateTime = 0;
        WORD m_wCount = 0;
        DWORD m_dwBytes = 0;
        std::map<WORD, KwRudpPacket*> m_Pieces;
    };
    CKwRudpAckList m_AckList;
    WORD m_wWaitingPacketId;
    std::deque<LONGLONG> m_ReceiveWindow;
    WORD m_awWaitingOrderId[KW_RUDP_CHANNELS];
    WORD m_awWaitingSequencedId[KW_RUDP_CHANNELS];
    // Per channel, by ordering number; every entry lies less than KW_RUDP_MAX_EARLY_PACKETS ahead of the one awaited.
    std::vector<std::map<WORD, KwRudpPacket*>> m_EarlyPackets;
    size_t m_nEarlyCount; // over all channels
    size_t m_nEarlyBytes;
    DWORD m_dwEarlyRefusedCount; // ordered packets not taken since the last tick
    // Numbers given up after their 10 s and not taken since, oldest first, all less than 0x8000 behind
    // m_wWaitingPacketId: a late copy of one of them is new data, not a duplicate.
    std::deque<WORD> m_GivenUp;
    std::map<WORD, CSplitBuffer> m_SplitBuffers;
    size_t m_nSplitBytes;

    // Every change of the reference count (AddReference); recursive, so a count change never waits on its own thread.
    std::recursive_mutex m_ReferenceMutex;
    // Hand-off queue (producer: the user's thread; consumer: the network thread).
    std::mutex m_HandOffMutex;
    std::deque<CHandOffNode> m_HandOff;
    std::atomic<unsigned> m_nHandOffWritten;
    std::atomic<unsigned> m_nHandOffTaken;
};

// Limits that keep a peer from making the connection hold unbounded state.
constexpr size_t KW_RUDP_MAX_IN_FLIGHT = 32000; // below half the packet-number space
constexpr size_t KW_RUDP_MAX_SPLIT_BYTES = 32u << 20; // reassembly memory per connection
// Ordered packets kept until their turn: no honest peer has more in flight than the window, and refused ones are sent
// again, so the bound costs no data.
constexpr size_t KW_RUDP_MAX_EARLY_PACKETS = KW_RUDP_MAX_IN_FLIGHT;
constexpr size_t KW_RUDP_MAX_EARLY_BYTES = 32u << 20;

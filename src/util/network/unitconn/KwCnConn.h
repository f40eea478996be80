#pragma once
// The base of the unit connections (package connections and reliable TCP): it reads and dispatches the units
// that arrive, sends data as data units either directly or through the send buffer (with byte-sequence
// acknowledgement in acknowledged mode), sends the control units, limits bandwidth and answers the options of
// the package layer. Never created itself: the subclasses supply the handshake, the timers and what a
// disconnect means.
//
// Buffered mode (a non-zero buffer length) queues every send in the send buffer and drains it within the
// bandwidth budget; the user gets 10013 once the buffer is above its limit and OnSend when an acknowledgement
// frees room. Unbuffered mode sends each data unit at once and keeps what the transport did not take.
//
// Protocol errors (a wrong unit type, a unit in the wrong status or at the wrong side, an over-long data unit)
// end the connection through its own OnDisconnect with 10009.
//
// Thread: the network thread of the lower transport; not locked.
#include "unitconn/KwCnLayerBase.h"
#include "unitconn/KwCnPduReader.h"
#include "unitconn/KwCnSendBuf.h"

class KW_NETWORK_EXPORT CKwCnConn : public CKwCnLayerBase, public IKwCnPduReaderSink
{
public:
    // Roles: the accepting side expects connect requests, the connecting side connect responses.
    enum
    {
        BASE_TYPE_ACCEPT = 1,
        BASE_TYPE_CONNECT = 2
    };

    // aBufLen: the send buffer's limit; 0 means unbuffered mode.
    explicit CKwCnConn(DWORD aBufLen);

    // IKwTransport
    using CKwCnLayerBase::SendData;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    // IKwTransportSink (from the lower transport)
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;

    void SetKeepAlive(BOOL aKeepAlive) override { m_bKeepAlive = aKeepAlive; }

    DWORD GetSeq4ACK() const { return m_dwSeq4ACK; }
    CKwCnSendBuf& GetSendBuf() { return m_SendBuf; }

protected:
    ~CKwCnConn() override;

    virtual int SendKeepAlive();
    virtual int SendConnReq();
    virtual int SendConnResp();
    virtual int SendDisconn(int aReason);
    virtual int SendBufferedData();
    virtual void OnRecvAck(DWORD aAck);
    virtual void OnRecvConnResp(const CKwCnUnit& aResp);
    virtual void OnRecvConnReq(const CKwCnUnit& aReq);
    virtual void OnRecvDisconn(WORD aReason);
    virtual void OnRecvKeepAlive(DWORD aAck);
    virtual void OnRecvRtt(DWORD aTick);

    // IKwCnPduReaderSink
    int OnCnUnit(const CKwCnUnit& aUnit) override;
    int OnCnData(const CKwCnUnit& aUnit, CKwMessageBlock& aData) override;

    // Everything back to the start: counts, buffers, the send buffer, the reader; the lower transport is
    // disconnected and released; status 1.
    void ResetConn_i();
    // The receive side starts over (a new transport carries on): reader, counts of the last acknowledgement and
    // of idleness.
    void ResetReceive_i();
    // Offers the unsent unit to the lower transport: 0 when nothing is left of it.
    int SendUnsent_i();
    // Sends aUnit (a chain this call takes over) straight to the lower transport; what it does not take
    // becomes the unsent unit.
    [[nodiscard]] int SendDirect_i(CKwMessageBlock* aUnit);
    // Sends the readable bytes of aData as one data unit (acknowledged with aNeedAck) straight to the lower
    // transport and takes them from aData: 0, or 10007 with aData untouched when the unit cannot be built.
    [[nodiscard]] int SendDataUnit_i(CKwMessageBlock& aData, BOOL aNeedAck, CKwTransportParameter* aPara);
    // Sends one encoded unit, up to three times while the transport refuses it.
    [[nodiscard]] int SendCtrl_i(CKwMessageBlock& aUnit);
    void ScheduleKeepAliveTimer_i();
    // A keep-alive tick: a keep-alive unit unless data went out since the last tick (which starts that over).
    void KeepAliveUnlessSent_i();
    // The idle count of a keep-alive tick: data received since the last tick starts it over; TRUE once it has
    // reached 300 seconds.
    BOOL IdleTooLong_i();
    // Both of them for a connection that is up; once it has been idle too long the timer stops, the lower transport
    // is disconnected with 20005 and TRUE says the subclass is to end the connection (aWho names it in the log).
    BOOL KeepAliveTick_i(const char* aWho);
    // The bandwidth timer's second: with a bandwidth set and the connection up, the budget starts over and the
    // send buffer drains.
    void BandwidthSecond_i();
    CKwString PeerText_i(IKwTransport* aTrpt);

    CKwCnSendBuf m_SendBuf;
    CKwCnPduReader m_Reader;
    CKwMessageBlock* m_pUnsent;
    CKwMessageBlock* m_pConnReq;
    DWORD m_dwSeq4ACK;
    DWORD m_dwLastACKSent;
    bool m_bAckKeepAliveQueued = false; // SendBufferedData queued a keep-alive for a lagging acknowledgement
    WORD m_wIdleSeconds;
    BOOL m_isDataReceived;
    BOOL m_bDataSent;
    BOOL m_bDisconnReceived;
    BOOL m_bBlocked;
    BOOL m_bKeepAlive;
    WORD m_wKeepAliveInterval;
    BYTE m_cBaseType;
    DWORD m_dwOpt135;
    DWORD m_dwBufLen;
    DWORD m_dwBandwidth;
    DWORD m_dwSentThisSecond;
    CKwTransportParameter* m_pRecvPara;
};

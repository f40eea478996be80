#pragma once
// Helpers of the reliable-UDP tests: a lower transport that keeps what a connection sends, a connection put
// straight into the connected state over it, and datagrams built packet by packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rudp/KwBitStream.h"
#include "rudp/KwRudpConn.h"
#include "rudp/KwRudpPacket.h"
#include "rudp/KwRudpPacketPool.h"
#include "KwTransportTestUtil.h"

namespace kwrudptest {

// The lower transport of a connection under test: every datagram sent is kept; nothing goes anywhere.
class CCaptureTransport : public IKwTransport
{
public:
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    int Open(IKwTransportSink* aSink) override
    {
        m_pSink = aSink;
        return KW_OK;
    }
    IKwTransportSink* GetSink() override { return m_pSink; }
    int SendData(CKwMessageBlock& aData, int, int, int, int) override { return SendData(aData); }
    int SendData(CKwMessageBlock& aData, CKwTransportParameter* = NULL) override
    {
        if (m_nFailWith)
            return m_nFailWith;
        m_vSent.push_back(aData.FlattenChained());
        return KW_OK;
    }
    int SetOption(DWORD, LPVOID) override { return KW_ERROR_INVALID_ARG; }
    int GetOption(DWORD aCommand, LPVOID aArg) override
    {
        if (aCommand == KW_OPT_TRANSPORT_LOCAL_ADDR) {
            *static_cast<CKwInetAddr*>(aArg) = m_addrLocal;
            return KW_OK;
        }
        if (aCommand == KW_OPT_TRANSPORT_PEER_ADDR) {
            *static_cast<CKwInetAddr*>(aArg) = m_addrPeer;
            return KW_OK;
        }
        if (aCommand == KW_OPT_TRANSPORT_TYPE) {
            *static_cast<DWORD*>(aArg) = 2;
            return KW_OK;
        }
        return KW_ERROR_INVALID_ARG;
    }
    int Disconnect(int) override
    {
        ++m_nDisconnects;
        m_pSink = NULL;
        return KW_OK;
    }
    // The datagrams sent since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        v.swap(m_vSent);
        return v;
    }

    IKwTransportSink* m_pSink = NULL;
    std::vector<std::string> m_vSent;
    int m_nFailWith = 0;
    int m_nDisconnects = 0;
    CKwInetAddr m_addrLocal{"127.0.0.1", 4000};
    CKwInetAddr m_addrPeer{"127.0.0.1", 5000};
};

// A connection in state 5 over a capturing transport, outside every handshake and the flow control's tick; the
// test gives it the time. Made, used and released on the network thread.
class CTestConn : public CKwRudpConn
{
public:
    CTestConn()
    {
        AttachLower_i(&m_Lower);
        m_Lower.Open(this);
        FetchAddresses_i();
        SetState_i(KW_RUDP_STATE_CONNECTED);
        m_bKeepAliveEnabled = FALSE;
    }
    ~CTestConn() override
    {
        // m_Lower goes before the bases that would still call it.
        ReleaseLower_i();
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter* = NULL) override
    {
        if (aData.GetChainedLength() > 2)
            OnReceive_i(aData);
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        m_vDisconnects.push_back(aReason);
        LoseConnection_i(aReason, aTrptId);
    }
    void OnConnectIndication(int, IKwTransport*, IKwAcceptorConnectorId*) override {}
    // Feeds one datagram as received at aNow (µs).
    void Feed(const std::string& aDatagram, LONGLONG aNow)
    {
        SetLastKnownTimeForTest(aNow);
        CKwMessageBlock mb((DWORD)aDatagram.size(), aDatagram.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)aDatagram.size());
        OnReceive(mb, &m_Lower);
    }
    // Feeds one datagram as the lower transport hands it over (at the clock's time, answered at once).
    void FeedFromTransport(const std::string& aDatagram)
    {
        CKwMessageBlock mb((DWORD)aDatagram.size(), aDatagram.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)aDatagram.size());
        OnDatagram_i(mb);
    }
    void Release()
    {
        // The test's reference (from construction) is the connection's own.
        Disconnect(0);
    }
    using CKwRudpConn::m_AckList;
    using CKwRudpConn::m_wWaitingPacketId;

    CCaptureTransport m_Lower;
    std::vector<int> m_vDisconnects;
};

// One internal packet for a hand-built datagram.
struct CPacketSpec
{
    BYTE m_byPdu = KW_RUDP_PDU_DATA;
    int m_nReliability = KW_RUDP_RELIABLE_ORDERED;
    BYTE m_byChannel = 0;
    WORD m_wOrderingID = 0;
    WORD m_wPacketNo = 0;
    WORD m_wSplitId = 0, m_wSplitIndex = 0, m_wSplitCount = 0;
    std::string m_strData;
};

// A datagram: optional acknowledgement ranges, then the packets.
inline std::string Datagram(const std::vector<CPacketSpec>& aPackets, const std::vector<KwRudpRange>& aAcks = {})
{
    CKwBitStream s;
    if (!aAcks.empty()) {
        s.PutOneBit();
        s.PutCompressedU16((WORD)aAcks.size());
        for (const KwRudpRange& r : aAcks) {
            if (r.m_wMin == r.m_wMax) {
                s.PutOneBit();
                s.PutU16(r.m_wMin);
            } else {
                s.PutZeroBit();
                s.PutU16(r.m_wMin);
                s.PutU16(r.m_wMax);
            }
        }
    } else {
        s.PutZeroBit();
    }
    for (const CPacketSpec& spec : aPackets) {
        KwRudpPacket p;
        p.m_byPduType = spec.m_byPdu;
        p.m_nReliability = spec.m_nReliability;
        p.m_byChannelID = spec.m_byChannel;
        p.m_wOrderingID = spec.m_wOrderingID;
        p.m_wPacketNo = spec.m_wPacketNo;
        p.m_wSplitPacketID = spec.m_wSplitId;
        p.m_wSplitPacketIndex = spec.m_wSplitIndex;
        p.m_wSplitPacketCount = spec.m_wSplitCount;
        p.m_pData = KwRudpCopyBytes(spec.m_strData.data(), (DWORD)spec.m_strData.size());
        WriteInternalPacketToBitStream(s, p);
    }
    return std::string(reinterpret_cast<const char*>(s.GetData()), (size_t)s.GetByteLength());
}

// What a datagram holds: its acknowledgement ranges and its packets (records returned to a local pool).
struct CParsed
{
    bool m_bOk = true;
    std::vector<KwRudpRange> m_vAcks;
    std::vector<CPacketSpec> m_vPackets;
};

inline CParsed Parse(const std::string& aDatagram)
{
    static CKwRudpPacketPool s_pool(4);
    CParsed out;
    CKwBitStream s(reinterpret_cast<const BYTE*>(aDatagram.data()), (int)aDatagram.size(), false);
    bool bAck = false;
    if (!s.GetBit(bAck))
        return out;
    if (bAck && !KwRudpReadAckBlock(s, out.m_vAcks)) {
        out.m_bOk = false;
        return out;
    }
    while (KwRudpPacket* p = KwRudpReadInternalPacket(s, 0, s_pool, NULL)) {
        CPacketSpec spec;
        spec.m_byPdu = p->m_byPduType;
        spec.m_nReliability = p->m_nReliability;
        spec.m_byChannel = p->m_byChannelID;
        spec.m_wOrderingID = p->m_wOrderingID;
        spec.m_wPacketNo = p->m_wPacketNo;
        spec.m_wSplitId = p->m_wSplitPacketID;
        spec.m_wSplitIndex = p->m_wSplitPacketIndex;
        spec.m_wSplitCount = p->m_wSplitPacketCount;
        if (p->m_pData)
            spec.m_strData = p->m_pData->FlattenChained();
        out.m_vPackets.push_back(spec);
        s_pool.Put(p);
    }
    return out;
}

} // namespace kwrudptest

#pragma once
// The reliable-UDP wire format and the in-memory record of one internal packet.
//
// Two kinds of datagram: two-byte control datagrams (sync 00 FF, reset 05 FF, 09 FF), and bit-packed ones of at
// least three bytes: one bit "acknowledgement block follows", the block (compressed count, then per range a
// single bit, min and, unless single, max), then internal packets back to back up to the last whole byte.
//
// Internal packet: pduType 8, reliability 3, [channelID 5, orderingID 16 when sequenced or ordered], [packetNo 16
// when reliable], isSplitPacket 1, [splitPacketID 16, index and count compressed], length in bits compressed,
// then, when the length is not 0, alignment and the payload bytes. 8/16-bit fields are little-endian, unaligned.
//
// Thread: none of their own; records belong to the connection that holds them.
#include <vector>

#include "rudp/KwBitStream.h"
#include "KwMessageBlock.h"
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"

class CKwRudpPacketPool;

// pduType values.
constexpr BYTE KW_RUDP_PDU_CONN_REQ = 1;
constexpr BYTE KW_RUDP_PDU_CONN_RESP = 2;
constexpr BYTE KW_RUDP_PDU_SHUTDOWN = 3;
constexpr BYTE KW_RUDP_PDU_KEEPALIVE = 4;
constexpr BYTE KW_RUDP_PDU_DATA = 7;

// Reliability values; 5 to 7 are read as unreliable and never sent.
constexpr int KW_RUDP_UNRELIABLE = 0;
constexpr int KW_RUDP_UNRELIABLE_SEQUENCED = 1;
constexpr int KW_RUDP_RELIABLE = 2;
constexpr int KW_RUDP_RELIABLE_SEQUENCED = 3;
constexpr int KW_RUDP_RELIABLE_ORDERED = 4;

constexpr int KW_RUDP_CHANNELS = 32;
constexpr int KW_RUDP_UDP_IP_HEADER = 28; // bytes of IP and UDP headers counted in the MTU
constexpr int KW_RUDP_MAX_PACKET_BYTES = 1499; // largest payload a received packet may claim

// Handshake payloads.
constexpr BYTE KW_RUDP_VERSION = 0x01;
constexpr DWORD KW_RUDP_MAGIC = 0x12345678;
constexpr int KW_RUDP_CONN_REQ_LEN = 11;
constexpr int KW_RUDP_CONN_RESP_LEN = 2;
constexpr BYTE KW_RUDP_CONN_ACCEPTED = 0x00;
constexpr BYTE KW_RUDP_CONN_REFUSED = 0x35;

// Control datagrams (first byte; the second is always 0xFF).
constexpr BYTE KW_RUDP_CTRL_SYNC = 0x00;
constexpr BYTE KW_RUDP_CTRL_RESET = 0x05;
constexpr BYTE KW_RUDP_CTRL_IGNORED = 0x09;

inline bool KwRudpIsSequenced(int aReliability)
{
    return aReliability == KW_RUDP_UNRELIABLE_SEQUENCED || aReliability == KW_RUDP_RELIABLE_SEQUENCED ||
           aReliability == KW_RUDP_RELIABLE_ORDERED;
}
inline bool KwRudpIsReliable(int aReliability)
{
    return aReliability == KW_RUDP_RELIABLE || aReliability == KW_RUDP_RELIABLE_SEQUENCED ||
           aReliability == KW_RUDP_RELIABLE_ORDERED;
}

struct KW_NETWORK_EXPORT KwRudpPacket
{
    KwRudpPacket() { Reset(); }
    ~KwRudpPacket();
    KwRudpPacket(const KwRudpPacket&) = delete;
    KwRudpPacket& operator=(const KwRudpPacket&) = delete;

    // Every field 0, priority 2, the data chain released.
    void Reset();
    DWORD GetDataLength() const { return m_pData ? m_pData->GetChainedLength() : 0; }
    void ReleaseData();

    WORD m_wPacketNo;
    int m_nPriority;
    int m_nReliability;
    BYTE m_byChannelID;
    WORD m_wOrderingID;
    WORD m_wSplitPacketID;
    WORD m_wSplitPacketIndex;
    WORD m_wSplitPacketCount; // 0: not split
    LONGLONG m_llCreationTime; // µs
    LONGLONG m_llLastSendTime; // µs; 0 before the first send and once acknowledged
    int m_nResendBudget; // -1 unlimited
    bool m_bResendNow; // a packet sent after it was acknowledged first: taken for lost before its timeout
    BYTE m_byPduType;
    CKwMessageBlock* m_pData = NULL; // owned chain of DUPLICATED blocks
};

// The most bits the header of aPacket can take on the wire (for sizing, never for parsing).
KW_NETWORK_EXPORT int GetHeaderBitLength(const KwRudpPacket& aPacket);
// Appends one internal packet; the bits appended.
KW_NETWORK_EXPORT int WriteInternalPacketToBitStream(CKwBitStream& aStream, const KwRudpPacket& aPacket);
// Reads the next internal packet into a record of aPool (creation time aTime). NULL at the end of the datagram
// and after a format error, which is logged with aConn as the connection.
KW_NETWORK_EXPORT KwRudpPacket* KwRudpReadInternalPacket(CKwBitStream& aStream, LONGLONG aTime,
                                                         CKwRudpPacketPool& aPool, const void* aConn);

// An owned one-block chain holding a copy of aLength bytes (NULL for none or when memory runs out).
KW_NETWORK_EXPORT CKwMessageBlock* KwRudpCopyBytes(const void* aBytes, DWORD aLength);

struct KwRudpRange
{
    WORD m_wMin;
    WORD m_wMax;
};

// Reads an acknowledgement block; false for a short block or a range whose max lies below its min.
KW_NETWORK_EXPORT bool KwRudpReadAckBlock(CKwBitStream& aStream, std::vector<KwRudpRange>& aRanges);

// ConnReq: version, magic (LE), IPv4 address in network order, port (LE).
KW_NETWORK_EXPORT void KwRudpBuildConnReq(DWORD aIpNetOrder, WORD aPort, BYTE aOut[KW_RUDP_CONN_REQ_LEN]);
// True for exactly 11 bytes of version 1 with the magic; the address and port it carries.
KW_NETWORK_EXPORT bool KwRudpParseConnReq(const BYTE* aBytes, DWORD aLength, DWORD& aIpNetOrder, WORD& aPort);

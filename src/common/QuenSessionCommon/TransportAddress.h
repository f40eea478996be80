#pragma once
// An address at which a server or peer is reached. In the join response it travels as the port (2), the IP
// text (string) and the transport type (2, its low 16 bits; read back zero-extended). Value type.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

// Transport types of an address.
constexpr DWORD TRANSPORT_TYPE_NONE = 0;
constexpr DWORD TRANSPORT_TYPE_UDP = 1;
constexpr DWORD TRANSPORT_TYPE_TCP = 2;
constexpr DWORD TRANSPORT_TYPE_HTTP = 4;
constexpr DWORD TRANSPORT_TYPE_SSL = 16;
constexpr DWORD TRANSPORT_TYPE_RUDP = 32;

// Smallest wire form of an address (an empty IP text).
constexpr DWORD TRANSPORT_ADDRESS_MIN_LENGTH = 6;

struct QSC_EXPORT TransportAddress
{
    CKwString strIP;
    WORD nPort = 0;
    DWORD nTransportType = TRANSPORT_TYPE_NONE;

    TransportAddress() = default;
    TransportAddress(const CKwString& aIP, WORD aPort, DWORD aTransportType)
        : strIP(aIP), nPort(aPort), nTransportType(aTransportType)
    {}

    // The join-response form; 0 or 10001.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return TRANSPORT_ADDRESS_MIN_LENGTH + static_cast<DWORD>(strIP.length()); }

    // "none", "udp", "tcp", "http", "ssl", "rudp"; "unknown" for any other value.
    static const char* GetTransportTypeName(DWORD aTransportType);
    // The transport type of a connection-type word of the network library: bit 0x1 TCP; exactly 0x4000002 reliable
    // UDP; bit 0x2 UDP; bits 0x10/0x20 HTTP; else none.
    static DWORD TransportTypeOfWord(DWORD aTypeWord);
};

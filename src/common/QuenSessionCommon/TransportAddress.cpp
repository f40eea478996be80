/*
 * Writes and reads an address through one byte stream whose state is checked once, after the last
 * field, and maps type values to names and connection-type words to transport types.
 */
#include "TransportAddress.h"

#include "KwByteStream.h"
#include "KwError.h"

int TransportAddress::Encode(CKwMessageBlock& aBlock) const
{
    CKwByteStream bs(aBlock);
    bs << nPort;
    bs.WriteString(strIP);
    bs << static_cast<WORD>(nTransportType);
    return bs.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int TransportAddress::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream bs(aBlock);
    // Read into a local so that nTransportType changes only after a good read; nPort and strIP are
    // read straight into the members.
    WORD wType = 0;
    bs >> nPort;
    bs >> strIP;
    bs >> wType;
    if (!bs.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    nTransportType = wType;
    return KW_OK;
}

const char* TransportAddress::GetTransportTypeName(DWORD aTransportType)
{
    switch (aTransportType) {
    case TRANSPORT_TYPE_NONE:
        return "none";
    case TRANSPORT_TYPE_UDP:
        return "udp";
    case TRANSPORT_TYPE_TCP:
        return "tcp";
    case TRANSPORT_TYPE_HTTP:
        return "http";
    case TRANSPORT_TYPE_SSL:
        return "ssl";
    case TRANSPORT_TYPE_RUDP:
        return "rudp";
    default:
        return "unknown";
    }
}

DWORD TransportAddress::TransportTypeOfWord(DWORD aTypeWord)
{
    if (aTypeWord & 0x1)
        return TRANSPORT_TYPE_TCP;
    // Has to precede the 0x2 test: 0x4000002 also has bit 0x2 set and would come out as UDP.
    if (aTypeWord == 0x4000002)
        return TRANSPORT_TYPE_RUDP;
    if (aTypeWord & 0x2)
        return TRANSPORT_TYPE_UDP;
    if (aTypeWord & 0x30)
        return TRANSPORT_TYPE_HTTP;
    return TRANSPORT_TYPE_NONE;
}

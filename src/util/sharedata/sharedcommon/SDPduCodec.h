#pragma once
// Internal: the forms that records take inside the shared-data units, written and read through a unit's one
// stream. An address: the IP text (string), the port (2), the transport type (1: its low 8 bits). A group
// description: the id (string), the type (1: its low 8 bits), the name (string), the peer-to-peer flag (4).
// Narrow fields are read back zero-extended.
#include "KwPlatformTypes.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"
#include "SDInterface.h"
#include "TransportAddress.h"

inline void SDPutAddress(CQuenSvrPduWriter& aWriter, const TransportAddress& aAddress)
{
    aWriter.PutString(aAddress.strIP);
    aWriter.Put(aAddress.nPort);
    aWriter.Put(static_cast<BYTE>(aAddress.nTransportType));
}

inline void SDGetAddress(CQuenSvrPduReader& aReader, TransportAddress& aAddress)
{
    BYTE type = 0;
    aReader.GetString(aAddress.strIP);
    aReader.Get(aAddress.nPort);
    aReader.Get(type);
    if (aReader.IsGood()) {
        aAddress.nTransportType = type;
    }
}

inline DWORD SDAddressLength(const TransportAddress& aAddress)
{
    return 2 + static_cast<DWORD>(aAddress.strIP.length()) + 2 + 1;
}

inline void SDPutGroupInfo(CQuenSvrPduWriter& aWriter, const CSDGroupInfo& aGroup)
{
    aWriter.PutString(aGroup.m_groupID);
    aWriter.Put(static_cast<BYTE>(aGroup.m_type));
    aWriter.PutString(aGroup.m_groupName);
    aWriter.Put(aGroup.m_p2p);
}

inline void SDGetGroupInfo(CQuenSvrPduReader& aReader, CSDGroupInfo& aGroup)
{
    BYTE type = 0;
    aReader.GetString(aGroup.m_groupID);
    aReader.Get(type);
    aReader.GetString(aGroup.m_groupName);
    aReader.Get(aGroup.m_p2p);
    if (aReader.IsGood()) {
        aGroup.m_type = type;
    }
}

inline DWORD SDGroupInfoLength(const CSDGroupInfo& aGroup)
{
    return 2 + static_cast<DWORD>(aGroup.m_groupID.length()) + 1 + 2 + static_cast<DWORD>(aGroup.m_groupName.length()) +
           4;
}

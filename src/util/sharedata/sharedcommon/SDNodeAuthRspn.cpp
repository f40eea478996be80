/*
 * Carries the answer to a peer authentication request: who answered, for which group, the result
 * and the requester's address as seen from outside. Encode and Decode pass one stream through the
 * base's type field and then the body, so both must keep the same field order.
 */
#include "SDNodeAuthRspn.h"

#include "SDPduCodec.h"

CSDNodeAuthRspn::CSDNodeAuthRspn() : CSDPduBase(SD_PDU_NODE_AUTH_RSPN), m_nResult(0) {}

CSDNodeAuthRspn::CSDNodeAuthRspn(const CQuenSID& aNodeID, const CKwString& aGroupID, int aResult,
                                 const TransportAddress& aExternalAddress)
    : CSDPduBase(SD_PDU_NODE_AUTH_RSPN), m_nodeID(aNodeID), m_groupID(aGroupID), m_nResult(aResult),
      m_externalAddress(aExternalAddress)
{}

CSDNodeAuthRspn::~CSDNodeAuthRspn() {}

int CSDNodeAuthRspn::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_nodeID);
    writer.PutString(m_groupID);
    writer.Put(m_nResult);
    SDPutAddress(writer, m_externalAddress);
    return writer.Result();
}

int CSDNodeAuthRspn::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_nodeID);
    reader.GetString(m_groupID);
    reader.Get(m_nResult);
    SDGetAddress(reader, m_externalAddress);
    return reader.Result();
}

DWORD CSDNodeAuthRspn::GetLength() const
{
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 2 + static_cast<DWORD>(m_groupID.length()) + 4 +
           SDAddressLength(m_externalAddress);
}

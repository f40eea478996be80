/*
 * Encodes and decodes a request carrying a node's id, its group information, its local address and
 * a capability word. The group and the address have helper functions for writing, reading and
 * measuring, and the three must agree for GetLength to match what Encode produces.
 */
#include "SDNodeAuthRqst.h"

#include "SDPduCodec.h"

CSDNodeAuthRqst::CSDNodeAuthRqst() : CSDPduBase(SD_PDU_NODE_AUTH_RQST), m_dwCapability(0) {}

CSDNodeAuthRqst::CSDNodeAuthRqst(const CQuenSID& aNodeID, const CSDGroupInfo& aGroup,
                                 const TransportAddress& aLocalAddress, DWORD aCapability)
    : CSDPduBase(SD_PDU_NODE_AUTH_RQST), m_nodeID(aNodeID), m_group(aGroup), m_localAddress(aLocalAddress),
      m_dwCapability(aCapability)
{}

CSDNodeAuthRqst::~CSDNodeAuthRqst() {}

int CSDNodeAuthRqst::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_nodeID);
    SDPutGroupInfo(writer, m_group);
    SDPutAddress(writer, m_localAddress);
    writer.Put(m_dwCapability);
    return writer.Result();
}

int CSDNodeAuthRqst::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_nodeID);
    SDGetGroupInfo(reader, m_group);
    SDGetAddress(reader, m_localAddress);
    // The capability word follows two parts of variable size, so it can be found only by reading
    // the group and the address first, in this order.
    reader.Get(m_dwCapability);
    return reader.Result();
}

DWORD CSDNodeAuthRqst::GetLength() const
{
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + SDGroupInfoLength(m_group) +
           SDAddressLength(m_localAddress) + 4;
}

#include "QuenSvrJoinConfRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrJoinConfRspnPdu::CQuenSvrJoinConfRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_JOIN_CONF_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_nJoinResult(0)
{}

CQuenSvrJoinConfRspnPdu::CQuenSvrJoinConfRspnPdu(const CKwString& aConfID, int aJoinResult,
                                                 const CQuenSID& aLocalNodeId, const CQuenSID& aServerId,
                                                 const CQuenSID& aTopServerId, WORD aAddressCount,
                                                 TransportAddress* aAddress)
    : CQuenSvrPduBase(QUEN_PDU_JOIN_CONF_RSPN, CQuenSID(), aLocalNodeId, 1, DATA_PRIORITY_HIGH), m_strConfID(aConfID),
      m_nJoinResult(aJoinResult), m_LocalNodeId(aLocalNodeId), m_ServerId(aServerId), m_TopServerId(aTopServerId),
      m_DataTransport(aAddressCount, aAddress)
{}

CQuenSvrJoinConfRspnPdu::~CQuenSvrJoinConfRspnPdu() {}

int CQuenSvrJoinConfRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutString(m_strConfID);
    writer.Put(m_nJoinResult);
    writer.PutRecord(m_LocalNodeId);
    writer.PutRecord(m_ServerId);
    writer.PutRecord(m_TopServerId);
    m_DataTransport.Encode(writer);
    return writer.Result();
}

int CQuenSvrJoinConfRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetString(m_strConfID);
    reader.Get(m_nJoinResult);
    reader.GetRecord(m_LocalNodeId);
    reader.GetRecord(m_ServerId);
    reader.GetRecord(m_TopServerId);
    m_DataTransport.Decode(reader, TRANSPORT_ADDRESS_MIN_LENGTH, "m_pDataTransport", "CQuenSvrJoinConfRspnPdu::Decode",
                           this);
    return reader.Result();
}

DWORD CQuenSvrJoinConfRspnPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 42 + static_cast<DWORD>(m_strConfID.length()) + m_DataTransport.GetLength();
}

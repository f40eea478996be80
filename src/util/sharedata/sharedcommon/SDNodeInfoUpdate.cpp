/*
 * Reports one node's peer-to-peer status, naming the sender and the reported node separately. Both
 * ids have the same wire form, so swapping them in only one of Encode and Decode would exchange
 * the nodes without any failure.
 */
#include "SDNodeInfoUpdate.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDNodeInfoUpdate::CSDNodeInfoUpdate() : CSDPduBase(SD_PDU_NODE_INFO_UPDATE), m_bP2PStatus(FALSE) {}

CSDNodeInfoUpdate::CSDNodeInfoUpdate(const CQuenSID& aSourceID, const CQuenSID& aUpdateID, BOOL aP2PStatus)
    : CSDPduBase(SD_PDU_NODE_INFO_UPDATE), m_sourceID(aSourceID), m_updateID(aUpdateID), m_bP2PStatus(aP2PStatus)
{}

CSDNodeInfoUpdate::~CSDNodeInfoUpdate() {}

int CSDNodeInfoUpdate::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_sourceID);
    writer.PutRecord(m_updateID);
    writer.Put(m_bP2PStatus);
    return writer.Result();
}

int CSDNodeInfoUpdate::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_sourceID);
    reader.GetRecord(m_updateID);
    reader.Get(m_bP2PStatus);
    return reader.Result();
}

DWORD CSDNodeInfoUpdate::GetLength() const
{
    // No field varies in length, so the sum is constant: 2 + 2 * 12 + 4 = 30.
    return CSDPduBase::GetLength() + 2 * CQuenSID::WIRE_LENGTH + 4;
}

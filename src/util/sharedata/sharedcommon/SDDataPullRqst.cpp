/*
 * Encodes and decodes a request for one block of a file, with a priority that is a DWORD enum in
 * memory but a single byte on the wire.
 */
#include "SDDataPullRqst.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDDataPullRqst::CSDDataPullRqst()
    : CSDPduBase(SD_PDU_DATA_PULL_RQST), m_dwFileHandle(0), m_dwBlockID(0), m_Priority(SD_DATA_PRIORITY_URGENT)
{}

CSDDataPullRqst::CSDDataPullRqst(const CQuenSID& aSrcID, SDDataPriority aPriority, DWORD aFileHandle, DWORD aBlockID)
    : CSDPduBase(SD_PDU_DATA_PULL_RQST), m_srcID(aSrcID), m_dwFileHandle(aFileHandle), m_dwBlockID(aBlockID),
      m_Priority(aPriority)
{}

CSDDataPullRqst::~CSDDataPullRqst() {}

int CSDDataPullRqst::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_srcID);
    writer.Put(m_dwFileHandle);
    writer.Put(m_dwBlockID);
    // Only the low 8 bits travel: 2 arrives as 2, but a value of 256 would arrive as 0, which
    // means urgent.
    writer.Put(static_cast<BYTE>(m_Priority));
    return writer.Result();
}

int CSDDataPullRqst::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    BYTE priority = 0;
    DecodeType(reader);
    reader.GetRecord(m_srcID);
    reader.Get(m_dwFileHandle);
    reader.Get(m_dwBlockID);
    reader.Get(priority);
    // The byte is read into a local because the enum is 4 bytes wide. The old priority stays if
    // the read failed, and a value above 3 is kept as received.
    if (reader.IsGood()) {
        m_Priority = static_cast<SDDataPriority>(priority);
    }
    return reader.Result();
}

DWORD CSDDataPullRqst::GetLength() const
{
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4 + 4 + 1;
}

#include "QuenSvrUpdateConfStatusPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateConfStatusPdu::CQuenSvrUpdateConfStatusPdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_STATUS, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH),
      m_Status(static_cast<CONF_STATUS_TYPE>(0))
{}

CQuenSvrUpdateConfStatusPdu::CQuenSvrUpdateConfStatusPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                         CONF_STATUS_TYPE aStatus)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_STATUS, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_Status(aStatus)
{}

CQuenSvrUpdateConfStatusPdu::~CQuenSvrUpdateConfStatusPdu() {}

int CQuenSvrUpdateConfStatusPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutWord(m_Status);
    return writer.Result();
}

int CQuenSvrUpdateConfStatusPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetWord(m_Status);
    return reader.Result();
}

DWORD CQuenSvrUpdateConfStatusPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 2;
}

#include "QuenSvrLeaveConfRspnPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrLeaveConfRspnPdu::CQuenSvrLeaveConfRspnPdu()
        : CQuenSvrPduBase(QUEN_PDU_LEAVE_CONF_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{
}

CQuenSvrLeaveConfRspnPdu::CQuenSvrLeaveConfRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst)
        : CQuenSvrPduBase(QUEN_PDU_LEAVE_CONF_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH)
{
}

CQuenSvrLeaveConfRspnPdu::~CQuenSvrLeaveConfRspnPdu()
{
}

int CQuenSvrLeaveConfRspnPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    return writer.Result();
}

int CQuenSvrLeaveConfRspnPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    return reader.Result();
}

DWORD CQuenSvrLeaveConfRspnPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength();
}

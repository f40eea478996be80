/*
 * Carries an RTCP report: the base writes the type first, then the source id and the report follow
 * in the order Decode reads them.
 */
#include "QuenSvrSessRtcp.h"

#include "AppPduCodec.h"

int CQuenSvrSessRtcpReport::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRawSid(m_SrcId).PutString(m_strReport);
    return writer.Result();
}

int CQuenSvrSessRtcpReport::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).GetText(m_strReport);
    return reader.Result();
}

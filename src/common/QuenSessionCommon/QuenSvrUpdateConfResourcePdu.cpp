#include "QuenSvrUpdateConfResourcePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateConfResourcePdu::CQuenSvrUpdateConfResourcePdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_RESOURCE, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateConfResourcePdu::CQuenSvrUpdateConfResourcePdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                             WORD aResourcesCount, CUpdateResource* aResources)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_RESOURCE, aSrc, aDst, 1, DATA_PRIORITY_HIGH),
      m_Resources(aResourcesCount, aResources)
{}

CQuenSvrUpdateConfResourcePdu::CQuenSvrUpdateConfResourcePdu(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateConfResourcePdu::CQuenSvrUpdateConfResourcePdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                             WORD aResourcesCount, CUpdateResource* aResources)
    : CQuenSvrPduBase(aType, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_Resources(aResourcesCount, aResources)
{}

CQuenSvrUpdateConfResourcePdu::~CQuenSvrUpdateConfResourcePdu() {}

int CQuenSvrUpdateConfResourcePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    m_Resources.Encode(writer);
    return writer.Result();
}

int CQuenSvrUpdateConfResourcePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    // Smallest entry on the wire: 16 bytes.
    m_Resources.Decode(reader, 16, "m_pResources", "CQuenSvrUpdateConfResourcePdu::Decode", this);
    return reader.Result();
}

DWORD CQuenSvrUpdateConfResourcePdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + m_Resources.GetLength();
}

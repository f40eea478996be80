#include "QuenSvrShareData.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrShareData::CQuenSvrShareData()
        : CQuenSvrPduBase(QUEN_PDU_SHARE_DATA, CQuenSID(), CQuenSID(), 2, DATA_PRIORITY_HIGH)
{
}

CQuenSvrShareData::CQuenSvrShareData(const CQuenSID& aDst, const CKwMessageBlock& aData)
        : CQuenSvrPduBase(QUEN_PDU_SHARE_DATA, CQuenSID(), aDst, 2, DATA_PRIORITY_HIGH)
        , m_Data(aData)
{
}

CQuenSvrShareData::~CQuenSvrShareData()
{
}

int CQuenSvrShareData::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    if (writer.IsGood()) {
        writer.Fail(m_Data.LinkBehind(aBlock));
    }
    return writer.Result();
}

int CQuenSvrShareData::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    m_Data.Release();
    if (!reader.IsGood()) {
        return reader.Result();
    }
    m_Data.Attach(aBlock.Disjoint(0));
    return KW_OK;
}

DWORD CQuenSvrShareData::GetLength() const
{
    return CQuenSvrPduBase::GetLength();
}

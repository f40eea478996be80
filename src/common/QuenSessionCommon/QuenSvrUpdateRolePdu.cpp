#include "QuenSvrUpdateRolePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateRolePdu::CQuenSvrUpdateRolePdu()
        : CQuenSvrPduBase(QUEN_PDU_UPDATE_ROLE, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
        , m_dwOldRole(0)
        , m_dwNewRole(0)
{
}

CQuenSvrUpdateRolePdu::CQuenSvrUpdateRolePdu(
    const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID, DWORD aOldRole, DWORD aNewRole)
        : CQuenSvrPduBase(QUEN_PDU_UPDATE_ROLE, aSrc, aDst, 1, DATA_PRIORITY_HIGH)
        , m_UpdatedID(aUpdatedID)
        , m_dwOldRole(aOldRole)
        , m_dwNewRole(aNewRole)
{
}

CQuenSvrUpdateRolePdu::~CQuenSvrUpdateRolePdu()
{
}

int CQuenSvrUpdateRolePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutRecord(m_UpdatedID);
    writer.Put(m_dwOldRole);
    writer.Put(m_dwNewRole);
    return writer.Result();
}

int CQuenSvrUpdateRolePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_UpdatedID);
    reader.Get(m_dwOldRole);
    reader.Get(m_dwNewRole);
    return reader.Result();
}

DWORD CQuenSvrUpdateRolePdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + 20;
}

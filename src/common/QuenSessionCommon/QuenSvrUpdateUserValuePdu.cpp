/*
 * Implements the body that the role and user status units share: a participant, an old value and a
 * new value. Derived classes choose the type code through the protected constructors and add no
 * fields, so the three methods here serve them all.
 */
#include "QuenSvrUpdateUserValuePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateUserValuePdu::CQuenSvrUpdateUserValuePdu(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH), m_dwOldValue(0), m_dwNewValue(0)
{}

CQuenSvrUpdateUserValuePdu::CQuenSvrUpdateUserValuePdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                       const CQuenSID& aUpdatedID, DWORD aOldValue, DWORD aNewValue)
    : CQuenSvrPduBase(aType, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_UpdatedID(aUpdatedID), m_dwOldValue(aOldValue),
      m_dwNewValue(aNewValue)
{}

CQuenSvrUpdateUserValuePdu::~CQuenSvrUpdateUserValuePdu() {}

int CQuenSvrUpdateUserValuePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    // The order participant, old, new is the wire order; Decode reads it back the same way, and
    // swapping the two values would go unnoticed because both are 32 bits wide.
    writer.PutRecord(m_UpdatedID);
    writer.Put(m_dwOldValue);
    writer.Put(m_dwNewValue);
    return writer.Result();
}

int CQuenSvrUpdateUserValuePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    reader.GetRecord(m_UpdatedID);
    reader.Get(m_dwOldValue);
    reader.Get(m_dwNewValue);
    return reader.Result();
}

DWORD CQuenSvrUpdateUserValuePdu::GetLength() const
{
    // The body has a fixed size: 12 bytes of participant identifier plus 4 for each value, 12 + 4
    // + 4 = 20.
    return CQuenSvrPduBase::GetLength() + 20;
}

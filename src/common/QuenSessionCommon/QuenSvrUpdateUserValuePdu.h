#pragma once
// Body shared by the units that change one 32-bit value of a participant (role 22, conference user status 37,
// session user status 118): the participant (CQuenSID), the old value and the new value (4 bytes each). Each
// unit names the value in its own accessors and sets its own type code.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrUpdateUserValuePdu : public CQuenSvrPduBase
{
public:
    ~CQuenSvrUpdateUserValuePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetUpdatedID() const { return m_UpdatedID; }

protected:
    // Null identifiers and values 0.
    explicit CQuenSvrUpdateUserValuePdu(WORD aType);
    CQuenSvrUpdateUserValuePdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID,
                               DWORD aOldValue, DWORD aNewValue);

    CQuenSID m_UpdatedID;
    DWORD m_dwOldValue;
    DWORD m_dwNewValue;
};

#pragma once
// The inviter's id and the H.323 user name, kept in a string: the 12-byte identifier, then the name as a
// 16-bit length and the bytes. Value type.
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenSvrInviteH323UserData
{
public:
    CQuenSvrInviteH323UserData() {}
    CQuenSvrInviteH323UserData(const CQuenSID& aInviterID, const CKwString& aH323UserName)
        : m_InviterID(aInviterID), m_strH323UserName(aH323UserName)
    {}

    // Replaces aData with the byte form; 0, or 10001 (a name of 0x7FFF bytes or more, an invalid identifier).
    int Encode(CKwString& aData) const;
    // Parses the byte form; 0, or 10001 when a part is missing or refused.
    int Decode(const CKwString& aData);

    const CQuenSID& GetInviterID() const { return m_InviterID; }
    const CKwString& GetH323UserName() const { return m_strH323UserName; }

private:
    CQuenSID m_InviterID;
    CKwString m_strH323UserName;
};

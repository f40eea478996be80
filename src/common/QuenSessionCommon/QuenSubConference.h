#pragma once
// A conference held inside the main one. Wire form: identifier (SID); site id, user id, two words (4 each);
// the description. Two sub-conferences are equal when their descriptions' conference ids are.
// Value type; one thread at a time.
#include "CmUserID.h"
#include "ConfDetailInfo.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenSubConference
{
public:
    CQuenSubConference();
    CQuenSubConference(const CCmUserID& aImUserId, const CConfDetailInfo& aConfInfo);
    CQuenSubConference(const CQuenSubConference& aOther) = default;
    CQuenSubConference& operator=(const CQuenSubConference& aOther) = default;

    bool operator==(const CQuenSubConference& aOther) const
    {
        return m_ConfInfo.m_confID == aOther.m_ConfInfo.m_confID;
    }

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 28 + m_ConfInfo.GetLength(); }

    CQuenSID m_SubConfId;
    CCmUserID m_ImUserId;
    DWORD m_dwWord1;
    DWORD m_dwWord2;
    CConfDetailInfo m_ConfInfo;
};

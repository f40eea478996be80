#pragma once
// Speaker activity (type 11, voice session): source and destination identifiers (raw, unchecked), a count
// byte, then per speaker the user id and the privilege, 32 bits each. 26 + 8 per entry.
//
// Built from a list, the unit keeps a pointer to the caller's list and reads it only in Encode: the list
// must outlive the encoding. Decoded, the unit owns an array of CActiveUserInfo. Thread: the unit's.
#include <vector>

#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

// A speaker's microphone right as the voice component keeps it; this unit sends the user id and the
// privilege byte.
struct MICROPHONE_PRIVILEGE_INFO
{
    DWORD dwUserId = 0;
    BYTE byPrivilege = 0;
};

typedef std::vector<MICROPHONE_PRIVILEGE_INFO*> MicrophonePrivilegeList;

class QSC_EXPORT CActiveUserInfo
{
public:
    CActiveUserInfo() : m_dwUserId(0), m_dwPrivilege(0) {}
    CActiveUserInfo& operator=(const CActiveUserInfo& aOther) = default;

    DWORD m_dwUserId;
    DWORD m_dwPrivilege;
};

class QSC_EXPORT CQuenAVCPduSpeakerActiveNotify : public CQuenAVCPduBase
{
public:
    CQuenAVCPduSpeakerActiveNotify();
    CQuenAVCPduSpeakerActiveNotify(const CQuenSID& aSrc, const CQuenSID& aDst, const MicrophonePrivilegeList& aList);
    ~CQuenAVCPduSpeakerActiveNotify() override;

    // The entries come from the list, else from the decoded array. 0, or 10001 when a write failed or the
    // list has more than 255 entries (the count is one byte).
    int Encode(CKwMessageBlock& aBlock) const;
    // 0; 10001 when a read failed or the count passes the end; 10007 when the array cannot be allocated.
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 26 + 8 * static_cast<DWORD>(GetEntryCount()); }

    CQuenSID GetSrcID() const { return m_SrcId; }
    CQuenSID GetDestID() const { return m_DestId; }
    BYTE GetActiveNum() const { return m_byActiveNum; }
    // Copies decoded entry aIndex into aInfo; 10001 when the index is not below the count or the unit holds
    // no decoded entries (a unit built from a list has none).
    int GetActiveUserInfo(CActiveUserInfo& aInfo, BYTE aIndex) const;

private:
    CQuenAVCPduSpeakerActiveNotify(const CQuenAVCPduSpeakerActiveNotify&) = delete;
    CQuenAVCPduSpeakerActiveNotify& operator=(const CQuenAVCPduSpeakerActiveNotify&) = delete;
    size_t GetEntryCount() const { return m_pList ? m_pList->size() : m_byActiveNum; }

    CQuenSID m_SrcId;
    CQuenSID m_DestId;
    BYTE m_byActiveNum;
    const MicrophonePrivilegeList* m_pList;
    CActiveUserInfo* m_pAcitveInfo;
};

#pragma once
// One participant of the conference roster. Wire form: user (SID); site id; user id; role; privilege (4 bytes
// each); name, area, extension (strings); status; last word (4 bytes each). Value type; one thread at a time.
#include "CmUserID.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

// Role bits; several may be set together.
constexpr DWORD ROLE_HOST = 0x80000000u;
constexpr DWORD ROLE_PRESENTOR = 0x40000000u;
constexpr DWORD ROLE_ASSISTANT = 0x20000000u;
constexpr DWORD ROLE_ATTENDEE = 0x10000000u;

class QSC_EXPORT CQuenRosterInfo
{
public:
    CQuenRosterInfo();
    // The area is empty, status and last word 0.
    CQuenRosterInfo(const CQuenSID& aUserId, const CCmUserID& aImUserId, const CKwString& aName, DWORD aRole,
                    DWORD aPriviledge, const CKwString& aExtension);
    CQuenRosterInfo(const CQuenRosterInfo& aOther) = default;
    CQuenRosterInfo& operator=(const CQuenRosterInfo& aOther) = default;

    const CQuenSID& GetUserId() const { return m_UserId; }
    void SetUserId(const CQuenSID& aUserId) { m_UserId = aUserId; }
    const CKwString& GetImUserName() const { return m_strImUserName; }
    void SetImUserName(const CKwString& aName) { m_strImUserName = aName; }
    DWORD GetRole() const { return m_dwRole; }
    void SetRole(DWORD aRole) { m_dwRole = aRole; }
    const CCmUserID& GetImUserId() const { return m_ImUserId; }
    void SetImUserId(const CCmUserID& aImUserId) { m_ImUserId = aImUserId; }
    DWORD GetPri() const { return m_dwPriviledge; }
    void SetPriviledge(DWORD aPriviledge) { m_dwPriviledge = aPriviledge; }
    const CKwString& GetArea() const { return m_strArea; }
    void SetArea(const CKwString& aArea) { m_strArea = aArea; }
    const CKwString& GetExtension() const { return m_strExtension; }
    void SetExtension(const CKwString& aExtension) { m_strExtension = aExtension; }
    DWORD GetStatus() const { return m_dwStatus; }
    void SetStatus(DWORD aStatus) { m_dwStatus = aStatus; }
    DWORD GetLastWord() const { return m_dwLast; }
    void SetLastWord(DWORD aLast) { m_dwLast = aLast; }

    bool IsHost() const { return (m_dwRole & ROLE_HOST) != 0; }
    bool IsPresentor() const { return (m_dwRole & ROLE_PRESENTOR) != 0; }

    // A copy of the user's identifier, sequence included.
    CQuenSID GetNodeId() const { return m_UserId; }
    // The 32-bit id of the user's node (sequence cleared).
    DWORD User2NodeId() const { return m_UserId.GetNodeId().GetBuffer(); }

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const;

private:
    CQuenSID m_UserId;
    CKwString m_strImUserName;
    DWORD m_dwRole;
    CCmUserID m_ImUserId;
    DWORD m_dwPriviledge;
    CKwString m_strArea;
    CKwString m_strExtension;
    DWORD m_dwStatus;
    DWORD m_dwLast;
};

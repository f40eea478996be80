#pragma once
// The Q&A component's link to its session: it enrols the local user, keeps the local roster record, the default
// channel, the top server's identifier and the session's roster, sends the Q&A units, decodes received ones for the
// main window, and passes node texts through the session's cipher. One output buffer serves every encryption and
// decryption; a result points into it until the next call.
//
// Thread: the user-interface thread, which also delivers the session's callbacks.
#include <vector>

#include "IConference.h"
#include "KwMessageBlock.h"
#include "QuenRosterInfo.h"
#include "QuenSID.h"
#include "SessRosterInfo.h"
#include "UpdateSessRoster.h"

class CQuenQAPduEx;
class CQuenQAPduOption;

// What the session asks of its owner, the main window.
class IQASessionOwner
{
public:
    virtual void OnQAEnrolled() = 0;
    // A command unit (2002) and an option unit (2003) with their sender; the units stay the caller's.
    virtual void OnQAUnit(const CQuenSID& aSource, CQuenQAPduEx& aUnit) = 0;
    virtual void OnQAOption(const CQuenSID& aSource, const CQuenQAPduOption& aUnit) = 0;
    // The local role or privilege changed.
    virtual void OnQARightsChanged(bool aRole) = 0;

protected:
    ~IQASessionOwner() = default;
};

// The session's participants, compared by the DWORD id of their identifiers, in arrival order.
class CSessRosterList
{
public:
    void UpdateRosterList(WORD aCount, const CUpdateSessRoster* aRoster);
    const std::vector<CSessRosterInfo>& Entries() const { return m_entries; }

private:
    std::vector<CSessRosterInfo> m_entries;
};

class CQASession : public ISessionClientSink
{
public:
    CQASession() = default;
    ~CQASession() override;
    CQASession(const CQASession&) = delete;
    CQASession& operator=(const CQASession&) = delete;

    void SetOwner(IQASessionOwner* aOwner) { m_pOwner = aOwner; }

    // 123 for null, else OpenWith's result.
    DWORD InitSession(ISessionClient* aSession);
    // Enroll's result, 123 without a session.
    DWORD EnrollSession(const CQuenRosterInfo& aRoster, DWORD aFlag);
    DWORD DetachSession(DWORD aReason);
    DWORD SetDefChannel(WORD aCount, const CUpdateChannel* aChannels);
    void SetUserInfo(const CQuenRosterInfo& aRoster) { m_local = aRoster; }
    DWORD SetUserRole(const CQuenSID& aUser, DWORD aRole);
    DWORD SetUserPrivilege(const CQuenSID& aUser, DWORD aPrivilege);
    DWORD UpdateUserName(const CKwString& aName);
    BOOL IsTeacher() const { return (m_local.GetRole() & 0xE0000000u) != 0 ? TRUE : FALSE; }
    CQuenSID GetUserSID() const { return m_userSID; }

    // aLength bytes of aBlock's chain to the default channel (aToServer 0) or the top server; 123 when aLength is 0
    // or there is no session, else the session's result.
    DWORD SendData(DWORD aLength, CKwMessageBlock* aBlock, WORD aToServer);
    DWORD SendAutoPublicData(DWORD aLength, CKwMessageBlock* aBlock);
    // Through the session's cipher: *aOut points into the session object's buffer. 123 without a session, 10007
    // when the buffer cannot be had, else the session's result.
    DWORD EncryptData(const char* aIn, DWORD aLength, const char** aOut, DWORD* aOutLength);
    DWORD DecryptData_i(const char* aIn, DWORD aLength, const char** aOut, DWORD* aOutLength);

    CQuenRosterInfo& LocalRoster() { return m_local; }
    const CQuenRosterInfo& LocalRoster() const { return m_local; }
    DWORD LocalUserId() const { return m_local.GetImUserId().m_dwUserId; }
    bool HasSession() const { return m_pSession != nullptr; }
    DWORD SecurityFlag() const { return m_dwSecurity; }
    const CQuenSID& DefaultChannel() const { return m_defChannel; }
    const CQuenSID& TopSID() const { return m_topSID; }
    DWORD AutoPublish() const { return m_dwAutoPublish; }
    void SetAutoPublish(DWORD aOn) { m_dwAutoPublish = aOn != 0 ? 1 : 0; }
    const CSessRosterList& Roster() const { return m_roster; }

    // ISessionClientSink
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override;
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override { SetDefChannel(aCount, aChannels); }
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

private:
    DWORD Crypt(bool aEncrypt, const char* aIn, DWORD aLength, const char** aOut, DWORD* aOutLength);
    DWORD Send(const CQuenSID& aTo, DWORD aLength, CKwMessageBlock* aBlock);
    void Drop();

    ISessionClient* m_pSession = nullptr;
    IQASessionOwner* m_pOwner = nullptr;
    DWORD m_dwSecurity = 0;
    CQuenRosterInfo m_local;
    CQuenSID m_defChannel;
    CQuenSID m_topSID;
    CQuenSID m_userSID;
    CSessRosterList m_roster;
    DWORD m_dwAutoPublish = 0;
    std::vector<char> m_lpSecurityBuffer;
    bool m_bBuffer = false;
};

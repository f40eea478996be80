#pragma once
// What the voice and the video component share: the client core's base interface, the session sink, the session
// roster and the sending of units. Media is left to the derived component through the hooks below.
#include <atomic>
#include <map>
#include <memory>

#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "IConference.h"
#include "KwUtilClasses.h"
#include "QuenChannel.h"
#include "QuenRosterInfo.h"
#include "QuenSID.h"
#include "SessRosterInfo.h"
#include "UpdateChannel.h"
#include "UpdateResource.h"
#include "UpdateSessRoster.h"

// The section of the settings file that the components read and write.
constexpr const char* KW_AV_SETTINGS_SECTION = "AVsetting";
// Bit of "IntergrateValue": the components' data goes unencrypted (not while the conference asks for encryption).
constexpr DWORD KW_AV_NO_ENCRYPTION = 0x10;
// The session option that says whether the conference encrypts session data.
constexpr DWORD KW_SESSION_OPTION_ENCRYPT = 4354;
// The flag of the enrol request.
constexpr DWORD KW_AV_ENROLL_FLAG = 0x21;
// The data flag of an audio/video unit.
constexpr DWORD KW_AV_DATA_UNIT = 1;
// The command channel's name.
constexpr const char* KW_AV_CHANNEL_ALL = "def_channel_all";

// The role bit of an H.323 terminal.
constexpr DWORD KW_AV_ROLE_H323_TERMINAL = 0x1u;

// The settings file of the components (one path for every library that reads it).
CKwString KwAVSettingsPath();
int KwAVReadSettingInt(const char* aKey, int aDefault);

class CAVComponentBase : public ISessionClientSink, public IComponentBase
{
public:
    explicit CAVComponentBase(HWND aParent);
    ~CAVComponentBase() override;
    CAVComponentBase(const CAVComponentBase&) = delete;
    CAVComponentBase& operator=(const CAVComponentBase&) = delete;

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override;
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override;
    int Show(int) override { return 0; }
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) override;
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD aMeetingType) override;
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT*) override { return 0; }
    int QueryState(int) override { return 0; }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD, const CKwString&) override { return 0; }

    // ISessionClientSink
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override;
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD, const char*) override {}
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    // Hooks of the derived components.
    virtual void RoleChange(DWORD, DWORD) {}
    virtual void PrivilegeUpdate(DWORD) {}
    virtual void OnUserJoinSession(int) {}
    // Sends one unit (type 1) or hands other types to SendComponentData; any thread.
    virtual int SendData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority aPriority, DWORD aType);
    virtual int SendComponentData(const CQuenSID&, const char*, DWORD, DATA_Priority, DWORD) { return 0; }
    virtual int Is323Enrolled(const CSessRosterInfo&) { return 0; }
    virtual int RemoveRoster(const CSessRosterInfo& aInfo);

    int JoinSession();
    int UpdateResource(CUpdateResource* aResource);
    int UpdateChannel(CUpdateChannel* aChannel);
    int AddRoster(const CSessRosterInfo& aInfo);
    CSessRosterInfo* FindSessRoster(const CQuenSID& aKey);
    std::unique_ptr<CSessRosterInfo> TakeSessRoster(const CQuenSID& aKey);
    BOOL HasUserEnrolled();
    // Any thread: the session's answer as read on its own thread (at Attach and at the enrol answer).
    BOOL NeedEncryptData();
    void SendUpCommand(int aCommand, void* aData);
    void UpdateUserStatus(const CQuenSID& aUser, DWORD aOldStatus, DWORD aNewStatus);
    void SaveSettingInt(const char* aSection, const char* aKey, int aValue);
    static CKwString UnicodeToAnsi(const CKwString& aUtf16);
    // Same node: server, type and node parts equal.
    static bool SameNode(DWORD aFirst, DWORD aSecond);

    DWORD GetModule() const { return m_nModule; }
    int GetEnrollStatus() const { return m_nEnrollStatus; }
    const CQuenRosterInfo& GetMyRosterInfo() const { return m_myRosterInfo; }
    const CQuenChannel& GetChannelAll() const { return m_channelAll; }
    const CQuenSID& GetHostSID() const { return m_hostSID; }
    const CQuenSID& GetPresenterSID() const { return m_presenterSID; }
    const CQuenSID& GetAssistantSID() const { return m_assistantSID; }
    const CQuenSID& GetTopSID() const { return m_topSID; }
    size_t GetRosterCount() const { return m_mapSessRoster.size(); }
    BOOL IsInitialized() const { return m_bInitialized; }
    DWORD GetPrivilege() const { return m_nPrivilege; }
    ISessionClient* GetSessionClient() const { return m_pSessionClient; }

protected:
    DWORD m_nModule = 0;
    DWORD m_nMeetingType = 0;
    ISessionClient* m_pSessionClient = nullptr;
    IContainerBase* m_pContainerBase = nullptr;
    IContainerAV* m_pContainerAV = nullptr;
    HWND m_hWndTopParent = nullptr;
    CQuenChannel m_channelAll;
    CQuenRosterInfo m_myRosterInfo;
    DWORD m_nPrivilege = 0;
    CQuenSID m_topSID;
    CQuenSID m_hostSID;
    CQuenSID m_presenterSID;
    CQuenSID m_assistantSID;
    CKwMutexThread m_sessionLock;
    BOOL m_bInitialized = FALSE;
    volatile int m_nEnrollStatus = 0;
    std::map<CQuenSID, std::unique_ptr<CSessRosterInfo>> m_mapSessRoster;
    DWORD m_nIntergrateValue = 0;
    std::atomic<BOOL> m_bEncrypt{FALSE};
    std::atomic<BOOL> m_bPlainWarned{FALSE};

private:
    void ReadEncryptOption();
};

// Log lines of the components: "Module: <type>" before the text, " this=<address>" after it.
#define KW_AV_LOG(level, str) KW_LOG_TRACE(level, 0, "Module: " << m_nModule << str << " this=" << (const void*)this)
#define KW_AV_ERROR(str) KW_AV_LOG(0, str)
#define KW_AV_WARN(str) KW_AV_LOG(1, str)
#define KW_AV_INFO(str) KW_AV_LOG(2, str)
#define KW_AV_STAT(str) KW_AV_LOG(3, str)

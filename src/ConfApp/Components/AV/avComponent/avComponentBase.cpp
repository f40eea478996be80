#include "avComponentBase.h"

#include <cstring>
#include <string>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformProfile.h"
#include "KwSoundEngine.h"

CKwString KwAVSettingsPath()
{
    return KwVoiceSettingsPath();
}

int KwAVReadSettingInt(const char* aKey, int aDefault)
{
    return static_cast<int>(GetPrivateProfileIntA(KW_AV_SETTINGS_SECTION, aKey, aDefault, KwAVSettingsPath().c_str()));
}

CAVComponentBase::CAVComponentBase(HWND aParent) : m_hWndTopParent(aParent)
{
    m_nIntergrateValue = static_cast<DWORD>(KwAVReadSettingInt("IntergrateValue", 0));
}

CAVComponentBase::~CAVComponentBase()
{
    CAVComponentBase::Release();
    if (m_pSessionClient != nullptr) {
        m_pSessionClient->ReleaseReference();
        m_pSessionClient = nullptr;
    }
}

bool CAVComponentBase::SameNode(DWORD aFirst, DWORD aSecond)
{
    return (aFirst & 0xFFFFFF00u) == (aSecond & 0xFFFFFF00u);
}

int CAVComponentBase::QueryInterface(int aId, void** aOut)
{
    void* result = nullptr;
    if (aId == KW_IID_COMPONENT_BASE) {
        result = static_cast<IComponentBase*>(this);
    } else if (aId == KW_IID_COMPONENT_AV) {
        result = dynamic_cast<IComponentAV*>(this);
    }
    if (aOut != nullptr) {
        *aOut = result;
    }
    KW_AV_INFO(" CAVComponentBase::QueryInterface, id: " << aId << " result: " << result);
    return 0;
}

int CAVComponentBase::Initialize(IContainerBase* aContainer, int)
{
    KW_AV_INFO(" CAVCompSession::Initialize. Enter");
    if (aContainer == nullptr) {
        KW_AV_ERROR(" CAVCompSession::Initialize, pContainer is NULL.");
        return KW_ERROR_NULL_POINTER;
    }
    void* base = nullptr;
    void* av = nullptr;
    aContainer->QueryInterface(KW_IID_CONTAINER_BASE, &base);
    aContainer->QueryInterface(KW_IID_CONTAINER_AV, &av);
    m_pContainerBase = static_cast<IContainerBase*>(base);
    m_pContainerAV = static_cast<IContainerAV*>(av);
    if (m_pContainerBase == nullptr || m_pContainerAV == nullptr) {
        KW_AV_ERROR(" CAVCompSession::Initialize, QueryInterface Sink is NULL.");
        return KW_ERROR_NULL_POINTER;
    }
    if (m_hWndTopParent == nullptr) {
        KW_AV_ERROR(" CAVCompSession::Initialize, m_hWndTopParent is NULL.");
        return KW_ERROR_NULL_POINTER;
    }
    m_bInitialized = TRUE;
    KW_AV_INFO(" CAVCompSession::Initialize. Leave");
    return 0;
}

int CAVComponentBase::Release()
{
    Detach(0);
    m_pContainerBase = nullptr;
    m_pContainerAV = nullptr;
    m_bInitialized = FALSE;
    return 0;
}

int CAVComponentBase::Attach(ISessionClient* aSession)
{
    KW_AV_INFO(" CAVComponentBase::Attach");
    if (!m_bInitialized) {
        KW_AV_ERROR(" CAVCompSession::Attach, Error did not initialized yet. ");
        return KW_ERROR_NOT_INITIALIZED;
    }
    if (m_nEnrollStatus == 1 || m_nEnrollStatus == 2) {
        KW_AV_WARN(" CAVComponentBase::Attach, not detach yet, user already enroll.");
        return KW_ERROR_INVALID_ARG;
    }
    KW_ASSERTE_RETURN(aSession, KW_ERROR_INVALID_ARG);
    if (aSession != m_pSessionClient) {
        aSession->AddReference();
        if (m_pSessionClient != nullptr) {
            m_pSessionClient->ReleaseReference();
        }
        m_pSessionClient = aSession;
    }
    if (m_pSessionClient->OpenWith(this) != 0) {
        KW_AV_ERROR(" CAVCompSession::StartSession, m_pSessionClient->OpenWith failed.");
        return KW_ERROR_FAILURE;
    }
    ReadEncryptOption();
    if (JoinSession() != 0) {
        KW_AV_WARN(" CAVComponentBase::Attach, StartSession error.");
        return KW_ERROR_FAILURE;
    }
    KW_AV_INFO(" CAVComponentBase::Attach, Leave");
    return 0;
}

int CAVComponentBase::JoinSession()
{
    KW_AV_INFO(" CAVComponentBase::JoinSession Enter");
    if (m_pSessionClient == nullptr) {
        KW_AV_ERROR(" CAVComponentBase::JoinSession. m_pSessionClient is NULL.");
        return KW_ERROR_INVALID_ARG;
    }
    CSessRosterInfo me(m_myRosterInfo.GetUserId(), m_myRosterInfo.GetStatus(), CKwString());
    int rv = m_pSessionClient->Enroll(0, nullptr, me, KW_AV_ENROLL_FLAG);
    if (rv != 0) {
        KW_AV_ERROR(" CAVComponentBase::JoinSession(), Enroll Failed.");
        return rv;
    }
    m_nEnrollStatus = 1;
    KW_AV_INFO(" CAVComponentBase::JoinSession Leave");
    return 0;
}

int CAVComponentBase::Detach(int aReason)
{
    if (m_pSessionClient == nullptr) {
        KW_AV_WARN(" CAVComponentBase::Detach. m_pSessionClient is NULL.");
        return KW_ERROR_INVALID_ARG;
    }
    // The derived component takes its media down before the session is left.
    OnDetach(0);
    m_pSessionClient->Detach(aReason);
    (void)m_pSessionClient->OpenWith(nullptr);
    CKwMutexGuard guard(m_sessionLock);
    m_pSessionClient->ReleaseReference();
    m_pSessionClient = nullptr;
    return 0;
}

int CAVComponentBase::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr) {
        return KW_ERROR_INVALID_ARG;
    }
    KW_AV_INFO(" CAVComponentBase::SetUserInfo, nodeid is:" << aUserInfo->GetUserId().GetBuffer());
    m_myRosterInfo = *aUserInfo;
    return 0;
}

int CAVComponentBase::SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole)
{
    KW_AV_INFO(" CAVComponentBase::SetUserRole, new role: " << aNewRole << ", nodeid: " << aNode);
    if (aNewRole & ROLE_HOST) {
        m_hostSID = CQuenSID(aNode);
    }
    if (aNewRole & ROLE_PRESENTOR) {
        m_presenterSID = CQuenSID(aNode);
    }
    if (aNewRole & ROLE_ASSISTANT) {
        m_assistantSID = CQuenSID(aNode);
    }
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CAVComponentBase::SetUserRole, not enrolled yet.");
        return 0;
    }
    if (SameNode(aNode, m_myRosterInfo.GetUserId().GetBuffer())) {
        RoleChange(aOldRole, aNewRole);
    }
    return 0;
}

int CAVComponentBase::SetUserPrivilege(DWORD aNode, DWORD aSecond, DWORD aPrivilege)
{
    KW_AV_INFO(" CAVComponentBase::SetUserPrivilege, " << aNode << "--" << aSecond << "--" << aPrivilege);
    if (SameNode(aNode, m_myRosterInfo.GetUserId().GetBuffer())) {
        m_nPrivilege = aPrivilege;
        PrivilegeUpdate(aPrivilege);
    }
    return 0;
}

int CAVComponentBase::SetMeetingType(DWORD aMeetingType)
{
    m_nMeetingType = aMeetingType;
    return 0;
}

void CAVComponentBase::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&,
                                       const CQuenSID& aTopServerID)
{
    KW_AV_INFO(" CAVComponentBase::OnEnrollConfirm. Result: " << aResult << ". ID:" << aUserID.GetBuffer());
    if (aResult != 0) {
        OnUserJoinSession(aResult);
        m_nEnrollStatus = 0;
        return;
    }
    m_myRosterInfo.SetUserId(aUserID);
    m_topSID = aTopServerID;
    ReadEncryptOption();
    m_nEnrollStatus = 2;
    OnUserJoinSession(0);
    KW_AV_INFO(" CAVComponentBase::OnEnrollConfirm. Leave");
}

void CAVComponentBase::OnDetach(int aReason)
{
    KW_LOG_TRACE(2, 0, "CAVComponentBase::OnDetach, reason: " << aReason << " this=" << (const void*)this);
    m_mapSessRoster.clear();
    m_nEnrollStatus = 0;
}

void CAVComponentBase::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    KW_AV_INFO(" CAVComponentBase::OnRosterUpdate, Enter.");
    for (WORD i = 0; aRoster != nullptr && i < aCount; ++i) {
        const CUpdateSessRoster& entry = aRoster[i];
        if (entry.m_UpdateType == UPDATE_TYPE_ADD) {
            if (AddRoster(entry.m_SessRosterInfo) != 0) {
                KW_AV_ERROR(" CAVComponentBase::OnRosterUpdate, AddRoster failed.");
            }
        } else if (entry.m_UpdateType == UPDATE_TYPE_REMOVE) {
            if (RemoveRoster(entry.m_SessRosterInfo) != 0) {
                KW_AV_ERROR(" CAVComponentBase::OnRosterUpdate, RemoveRoster failed .");
            }
        } else {
            KW_AV_WARN(" CAVComponentBase::OnRosterUpdate, can not support type. "
                       << static_cast<int>(entry.m_UpdateType));
        }
    }
    KW_AV_INFO(" CAVComponentBase::OnRosterUpdate, Leave.");
}

int CAVComponentBase::AddRoster(const CSessRosterInfo& aInfo)
{
    CQuenSID key = aInfo.GetUserId().GetNodeId();
    KW_AV_INFO(" CAVComponentBase::AddRoster user: " << key.GetBuffer());
    std::unique_ptr<CSessRosterInfo>& slot = m_mapSessRoster[key];
    if (!slot) {
        slot = std::make_unique<CSessRosterInfo>();
    }
    *slot = aInfo;
    Is323Enrolled(aInfo);
    KW_AV_INFO(" CAVComponentBase::AddRoster Leave");
    return 0;
}

int CAVComponentBase::RemoveRoster(const CSessRosterInfo& aInfo)
{
    KW_AV_INFO(" CAVComponentBase::RemoveRoster user: " << aInfo.GetUserId().GetBuffer());
    // Keyed by node, as AddRoster keeps it.
    TakeSessRoster(aInfo.GetUserId().GetNodeId());
    KW_AV_INFO(" CAVComponentBase::RemoveRoster Leave");
    return 0;
}

CSessRosterInfo* CAVComponentBase::FindSessRoster(const CQuenSID& aKey)
{
    auto it = m_mapSessRoster.find(aKey);
    return it != m_mapSessRoster.end() ? it->second.get() : nullptr;
}

std::unique_ptr<CSessRosterInfo> CAVComponentBase::TakeSessRoster(const CQuenSID& aKey)
{
    auto it = m_mapSessRoster.find(aKey);
    if (it == m_mapSessRoster.end()) {
        return nullptr;
    }
    std::unique_ptr<CSessRosterInfo> record = std::move(it->second);
    m_mapSessRoster.erase(it);
    return record;
}

void CAVComponentBase::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    KW_AV_INFO(" CAVComponentBase::OnChannelUpdate Enter");
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CUpdateChannel& entry = aChannels[i];
        if (entry.m_UpdateType != UPDATE_TYPE_ADD) {
            continue;
        }
        const CQuenChannel& channel = entry.m_Channel;
        KW_AV_INFO(" CAVComponentBase::OnChannelUpdate add channel: " << channel.GetChannelId().GetBuffer());
        if (channel.GetName() == KW_AV_CHANNEL_ALL) {
            KW_AV_INFO(" CAVComponentBase::OnChannelUpdate add default all channel to send command: "
                       << channel.GetChannelId().GetBuffer());
            m_channelAll = channel;
        }
    }
    KW_AV_INFO(" CAVComponentBase::OnChannelUpdate Leave");
}

int CAVComponentBase::UpdateResource(CUpdateResource* aResource)
{
    KW_AV_INFO(" CAVComponentBase::UpdateResource Enter");
    if (m_pSessionClient == nullptr) {
        KW_AV_ERROR(" CAVComponentBase::UpdateResource. m_pSessionClient is NULL.");
        return KW_ERROR_INVALID_ARG;
    }
    KW_ASSERTE_RETURN(aResource, KW_ERROR_INVALID_ARG);
    KW_AV_INFO(" CAVComponentBase::UpdateResource. type: " << static_cast<int>(aResource->m_UpdateType));
    return m_pSessionClient->UpdateResource(1, aResource);
}

int CAVComponentBase::UpdateChannel(CUpdateChannel* aChannel)
{
    KW_AV_INFO(" CAVComponentBase::UpdateChannel Enter");
    if (m_pSessionClient == nullptr) {
        KW_AV_ERROR(" CAVComponentBase::UpdateChannel. m_pSessionClient is NULL.");
        return KW_ERROR_INVALID_ARG;
    }
    KW_ASSERTE_RETURN(aChannel, KW_ERROR_INVALID_ARG);
    KW_AV_INFO(" CAVComponentBase::UpdateChannel, type: " << static_cast<int>(aChannel->m_UpdateType));
    return m_pSessionClient->UpdateChannel(1, aChannel);
}

BOOL CAVComponentBase::HasUserEnrolled()
{
    if (m_pSessionClient == nullptr) {
        KW_AV_WARN(" CAVComponentBase::HasUserEnrolled. pSession is NULL.");
        return FALSE;
    }
    return m_nEnrollStatus == 2;
}

// The session answers options on its own thread only; the media threads' packets use what was read there.
void CAVComponentBase::ReadEncryptOption()
{
    DWORD encrypt = 0;
    if (m_pSessionClient != nullptr) {
        m_pSessionClient->GetOpt(KW_SESSION_OPTION_ENCRYPT, &encrypt);
    }
    m_bEncrypt = encrypt != 0 ? TRUE : FALSE;
}

BOOL CAVComponentBase::NeedEncryptData()
{
    if (m_pSessionClient == nullptr) {
        return FALSE;
    }
    const BOOL encrypt = m_bEncrypt.load();
    // The local setting may not send voice in clear where the conference encrypts: peers would decrypt noise.
    if (encrypt && (m_nIntergrateValue & KW_AV_NO_ENCRYPTION) != 0 && !m_bPlainWarned.exchange(TRUE)) {
        KW_AV_WARN(" CAVComponentBase::NeedEncryptData, IntergrateValue asks for no encryption; the conference "
                   "encrypts, so the data stays encrypted.");
    }
    return encrypt;
}

int CAVComponentBase::SendData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority aPriority,
                               DWORD aType)
{
    if (m_nEnrollStatus != 2 || m_pSessionClient == nullptr) {
        return KW_ERROR_NOT_AVAILABLE;
    }
    if (aType == KW_AV_DATA_UNIT) {
        int rv = m_pSessionClient->SendData(aDst, aPriority, KW_AV_DATA_UNIT, aLength, aData);
        if (rv != 0) {
            KW_AV_ERROR(" CAVComponentBase::SendData, SendData not successful.");
            return rv;
        }
        return 0;
    }
    return SendComponentData(aDst, aData, aLength, aPriority, aType);
}

void CAVComponentBase::SendUpCommand(int aCommand, void* aData)
{
    if (m_pContainerAV == nullptr) {
        KW_AV_WARN(" CAVComponentBase::SendUpCommand m_pContainerAV NULL.");
        return;
    }
    m_pContainerAV->OnAVCommand(aCommand, aData);
}

void CAVComponentBase::UpdateUserStatus(const CQuenSID& aUser, DWORD aOldStatus, DWORD aNewStatus)
{
    KW_AV_STAT(" CAVComponentBase::UpdateUserStatus, id: " << aUser.GetBuffer() << ", old: " << aOldStatus
                                                           << ", new: " << aNewStatus);
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CAVComponentBase::UpdateUserStatus, HasUserEnrolled false.");
        return;
    }
    if (aOldStatus == aNewStatus) {
        return;
    }
    if (m_pSessionClient->SetUseStatus(aOldStatus, aNewStatus, aUser, m_channelAll.GetChannelId()) != 0) {
        KW_AV_WARN(" CAVComponentBase::UpdateUserStatus, SetUseStatus failed.");
    }
}

void CAVComponentBase::SaveSettingInt(const char* aSection, const char* aKey, int aValue)
{
    std::string text = std::to_string(aValue);
    if (!WritePrivateProfileStringA(aSection, aKey, text.c_str(), KwAVSettingsPath().c_str())) {
        KW_AV_INFO(" SaveSettingInt(),failed");
    }
}

CKwString CAVComponentBase::UnicodeToAnsi(const CKwString& aUtf16)
{
    int chars = static_cast<int>(aUtf16.size() / 2);
    if (chars == 0) {
        return CKwString();
    }
    const WCHAR* text = reinterpret_cast<const WCHAR*>(aUtf16.data());
    int size = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return CKwString();
    }
    CKwString out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, chars, out.data(), size, nullptr, nullptr);
    return out;
}

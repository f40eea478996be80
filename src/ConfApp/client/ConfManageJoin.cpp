// Creating the conference from the meeting's settings and the outcome of its join.
#include <time.h>

#include <vector>

#include "CCodeConvert.h"
#include "ConfManage.h"
#include "KwAtlWindow.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserResources.h"
#include "MainFrame.h"
#include "UserDataInfo.h"

namespace {

// The join word's bits.
constexpr DWORD kJoinBefore = 0x80000000u;
constexpr DWORD kRejoin = 0x40000000u;
constexpr DWORD kRealBilling = 0x20000000u;

// The main frame's timers this part arms and stops.
constexpr UINT_PTR kConnectTimer = 0x2000;
constexpr UINT_PTR kCloseTimer = 0x3000;
constexpr UINT_PTR kRetryTimer = 0x5000;
constexpr UINT_PTR kNetworkTimer = 0x8000;
constexpr UINT kSubConfJoinedMessage = 10028;

struct CFailure
{
    int m_nCode;
    const char* m_Name;
    UINT m_nMessage; // 0: retried
};

const CFailure kFailures[] = {
    {40206, "ConfSysErrCode_Conf_Expired", 40261},
    {40207, "ConfSysErrCode_Jbh_Not_Allow", 40262},
    {40209, "ConfSysErrCode_Invalide_ClusterID", 40264},
    {40210, "ConfSysErrCode_Conf_Locked", 40265},
    {40211, "ConfSysErrCode_Conf_Server_Internal_Error", 40266},
    {40400, "ConfSysErrCode_Conf_Max_User_Limited", 40268},
    {40401, "ConfSysErrCode_Conf_TopArea_Join_SubAreaConf", 40291},
    {40100, "ConfSysErrCode_Server_Network_Error", 0},
    {40205, "ConfSysErrCode_Server_Response_Timeout", 0},
    {40208, "ConfSysErrCode_No_QuenSvr", 0},
    {40299, "ConfSysErrCode_Conf_Create_Undefine_Error", 0},
    {40499, "ConfSysErrCode_Conf_Join_Undefine_Error", 0},
};

} // namespace

CKwString CConfManage::Utf16BytesToUtf8(const CKwString& aBytes)
{
    std::vector<WCHAR> wide;
    for (size_t i = 0; i + 1 < aBytes.size(); i += 2) {
        wide.push_back(static_cast<WCHAR>(static_cast<BYTE>(aBytes[i]) | (static_cast<BYTE>(aBytes[i + 1]) << 8)));
    }
    if (wide.empty()) {
        return CKwString();
    }
    CCodeConvert convert(wide.data(), static_cast<int>(wide.size()));
    return CKwString(convert.GetUtf8());
}

CKwString CConfManage::LoadResString(UINT aId)
{
    char text[1024] = "";
    if (LoadStringA(KwAtl::ResourceInstance(), aId, text, sizeof(text)) <= 0) {
        KW_WARNING_TRACE("CConfManage::LoadResString, no string " << aId);
        return CKwString();
    }
    return CKwString(text);
}

DWORD CConfManage::GetJoinWord() const
{
    const CConfCreateInfo& info = m_ConfCreateInfo;
    DWORD word = 0;
    word |= info.m_dwJoinBefore == 1 ? kJoinBefore : 0;
    word |= m_bFirstJoin == 0 ? kRejoin : 0;
    word |= info.m_dwRealBilling != 0 ? kRealBilling : 0;
    // Meeting type bits 0x200, 0x800 and 0x400 move to bits 28, 27 and 26.
    word |= (info.m_dwMeetingType & 0x200u) != 0 ? 0x10000000u : 0;
    word |= (info.m_dwMeetingType & 0x800u) != 0 ? 0x08000000u : 0;
    word |= (info.m_dwMeetingType & 0x400u) != 0 ? 0x04000000u : 0;
    return word;
}

void CConfManage::InitConfResource(std::vector<CQuenResource>& aResources) const
{
    const CConfCreateInfo& info = m_ConfCreateInfo;
    aResources.clear();
    aResources.emplace_back(static_cast<RESOURCE_TYPE>(12), "", info.m_dwServiceType);
    aResources.emplace_back(static_cast<RESOURCE_TYPE>(11), "", info.m_dwJoinBeforeWaitTime);
    aResources.emplace_back(static_cast<RESOURCE_TYPE>(28), "", info.m_dwStartTime);
    aResources.emplace_back(static_cast<RESOURCE_TYPE>(18), "", info.m_dwMeetingDuration);
    aResources.emplace_back(static_cast<RESOURCE_TYPE>(19), "", info.m_dwAutoEnd != 0 ? 1u : 0u);
    aResources.emplace_back(static_cast<RESOURCE_TYPE>(29), Utf16BytesToUtf8(info.m_strConfName), 1u);
    KW_INFO_TRACE("CConfManage::InitConfResource MeetingDuration = " << info.m_dwMeetingDuration);
}

CKwString CConfManage::BuildExtendText() const
{
    // Built afresh for every attempt, so a reconnect sends the four pairs once.
    const struct
    {
        BYTE m_byKey;
        DWORD m_dwValue;
    } pairs[] = {{3, m_dwHardwareResolution},
                 {2, m_dwHardwareNetBandwidth},
                 {5, m_dwHardwareVideoCodec},
                 {4, m_dwHardwareAudioCodec}};
    CKwString text;
    for (const auto& p : pairs) {
        const WORD value = static_cast<WORD>(p.m_dwValue);
        tagUserInfoPair pair = {p.m_byKey, &value, sizeof(value)};
        CKwString next;
        if (CUserDataInfo::ConvertDataToString(text, pair, next) == 0) {
            text = next;
        }
    }
    return text;
}

int CConfManage::SetConferenceResource(CUpdateResource* aResources, WORD aCount)
{
    KW_INFO_TRACE("CConfManage::SetConferenceResource, count=" << aCount);
    if (m_pConference == nullptr) {
        return -1;
    }
    return m_pConference->UpdateResource(aCount, aResources);
}

void CConfManage::UpdateNetworkIndicator()
{
    LPARAM value = KW_CONF_CREATE_ERROR;
    if (m_nConfState == KW_CONF_STATE_SESSIONS_REQUESTED) {
        value = 0; // every session asked for is there
        for (const CConfSessionRequest& r : m_ConfCreateInfo.m_SessionRequests) {
            if (r.m_dwSessionType != 0 && (r.m_dwWords[1] == 0 || r.m_dwWords[2] == 0)) {
                value = KW_CONF_CREATE_NORMAL;
            }
        }
    }
    if (m_SummaryPanel.IsWindow() && m_SummaryPanel.IsWindowVisible()) {
        InvalidateRect(m_SummaryPanel.m_hWnd, nullptr, TRUE);
    }
    PostMessageA(m_hMainWnd, KW_MSG_CONF_CREATE_STATE, 0, value);
}

int CConfManage::CreateConference()
{
    CConfCreateInfo& info = m_ConfCreateInfo;
    m_bCreating = 1;
    m_bRecreating = 1;
    m_VideoManage.SetAttached(FALSE);
    m_AllUserChannelID = CQuenSID();
    m_AllChannelID = CQuenSID();
    m_bVideoOn = 0;
    m_bMicOn = 0;
    LeaveConference();
    m_bRecreating = 0;

    m_VLWindow.ResetList();
    m_ResourceList.RemoveAll();
    info.m_UserInfo.SetStatus(0);
    KW_INFO_TRACE("CConfManage::CreateConference confID = " << info.m_strConfID);
    KW_INFO_TRACE("CConfManage::CreateConference MeetingStartTime = " << info.m_strStartTime);
    KW_INFO_TRACE("CConfManage::CreateConference MeetingDuration = " << info.m_dwMeetingDuration);
    KW_INFO_TRACE("CConfManage::CreateConference SecurityFlag = " << info.m_dwSecurityFlag);
    m_ToolBar.UpdateButtons();
    m_VLWindow.UpdateButtons();
    m_SubConfManage.UpdateSubConfList();
    for (CConfSessionRequest& r : info.m_SessionRequests) {
        r.m_dwWords[0] = r.m_dwWords[1] = r.m_dwWords[2] = 0;
    }

    if (IsSubConf()) {
        if (m_pConference == nullptr) {
            KW_ERROR_TRACE(
                "CConfManage::CreateConference IConference::CreateSubConference m_pConference = NULL hr = " << 0);
            return KW_CONF_CREATE_NO_CONFERENCE;
        }
        const CConfCreateInfo& main = m_pMainConf->m_ConfCreateInfo;
        int result = m_pConference->JoinConference(m_OwnSubConf.m_SubConf.m_ConfInfo, info.m_UserInfo,
                                                   static_cast<WORD>(main.m_ServerList.size()),
                                                   main.m_ServerList.data(), main.m_dwSingleServer, 0);
        if (result == 0) {
            KW_INFO_TRACE("CConfManage::CreateConference OnBulletinMsg");
            OnBulletinMsg(m_CurBulletin);
            KW_INFO_TRACE("CConfManage::CreateConference OnBulletinMsg End");
            return 0;
        }
        return JoinRefused(result, "CConfManage::CreateConference SUB Error");
    }

    if (m_pConference == nullptr) {
        int result = 0;
        try {
            result = IConference::CreateInstance(info.m_strConfID, info.m_UserInfo.GetImUserId(), this, m_pConference);
        } catch (...) {
            KW_ERROR_TRACE("IConference::CreateInstance failure, Error: " << GetLastError());
            result = 0;
        }
        if (m_pConference == nullptr) {
            KW_ERROR_TRACE(
                "CConfManage::CreateConference IConference::CreateInstance m_pConference = NULL hr = " << result);
            return KW_CONF_CREATE_NO_CONFERENCE;
        }
    }
    m_nConfState = KW_CONF_STATE_JOINING;
    const CKwString name = Utf16BytesToUtf8(info.m_strConfName);
    const DWORD joinWord = GetJoinWord();
    if ((info.m_dwMeetingType & 0x800u) != 0) {
        m_ConfVLManage.SetGroupMode(TRUE);
        m_bHostSeen = 1;
    }
    KW_INFO_TRACE("CConfManage::CreateConference ConferencePing");
    for (const CKwString& controller : info.m_ServerList) {
        KW_INFO_TRACE(controller);
    }
    InitConfResource(m_ConfDetail.GetResources());

    m_ConfDetail.m_confID = info.m_strConfID;
    m_ConfDetail.m_strClusterID = info.m_strClusterID;
    m_ConfDetail.m_strConfName = name;
    m_ConfDetail.m_strPassword = info.m_strConfPassword;
    m_ConfDetail.m_dwFlags = joinWord;
    m_ConfDetail.m_wMaxAttendee = static_cast<WORD>(info.m_dwMaxAttendee);
    m_ConfDetail.m_dwStartTime = info.m_dwStartTime;
    m_ConfDetail.m_dwDuration = info.m_dwMeetingDuration;
    m_ConfDetail.m_dwConfType = info.m_dwServiceType;
    m_ConfDetail.m_strArea = info.m_strConfAreaCode;
    m_ConfDetail.m_dwLast = info.m_UserInfo.GetImUserId().m_dwSiteId;
    m_ConfDetail.m_strExtension = BuildExtendText();
    info.m_UserInfo.SetArea(info.m_strUserAreaCode);

    int result =
        m_pConference->JoinConference(m_ConfDetail, info.m_UserInfo, static_cast<WORD>(info.m_ServerList.size()),
                                      info.m_ServerList.data(), info.m_dwSingleServer, joinWord);
    m_ConfDetail.GetResources().clear();
    if (result == 0) {
        return 0;
    }
    return JoinRefused(result, "CConfManage::CreateConference ConferencePing Error");
}

int CConfManage::JoinRefused(int aResult, const char* aLine)
{
    m_nLastError = aResult;
    m_bCreating = 0;
    m_nConfState = KW_CONF_STATE_CREATE_FAILED;
    KW_ERROR_TRACE(aLine);
    UpdateNetworkIndicator();
    return KW_ERROR_FAILURE;
}

void CConfManage::PublishDefaultResources()
{
    CConfCreateInfo& info = m_ConfCreateInfo;
    auto publish = [this](DWORD aType, DWORD aValue, const CKwString* aText) {
        CQuenResource resource(static_cast<RESOURCE_TYPE>(aType), "", aValue);
        if (aText != nullptr) {
            resource.SetText(aText->data(),
                             static_cast<DWORD>(std::min<size_t>(aText->size(), CQuenResource::TEXT_LENGTH - 1)));
        }
        CUpdateResource update(resource, UPDATE_TYPE_ADD);
        SetConferenceResource(&update, 1);
    };
    // The third menu of the frame holds the commands of the channels the meeting may lack.
    HMENU third = m_hMenu != nullptr ? GetSubMenu(m_hMenu, 2) : nullptr;
    if (FindResource(15) == nullptr) {
        KW_INFO_TRACE("Set MaxSubConf = " << info.m_dwSubConfNumber);
        KW_INFO_TRACE("CConfManage::OnConferenceEnrollConfirm MaxSubConf = " << info.m_dwSubConfNumber);
        publish(15, info.m_dwSubConfNumber, nullptr);
    }
    if (FindResource(6) == nullptr) {
        KW_INFO_TRACE("Set MaxVideo = " << info.m_dwVideoChannels);
        KW_INFO_TRACE("CConfManage::OnConferenceEnrollConfirm MaxVideo = " << info.m_dwVideoChannels);
        KW_INFO_TRACE("CConfManage::OnConferenceEnrollConfirm MaxVideoForHost = " << info.m_dwVideoChannelsForHost);
        publish(6, info.m_dwVideoChannels, nullptr);
        if (info.m_dwVideoChannels == 0 && third != nullptr) {
            RemoveMenu(third, 40012, MF_BYCOMMAND);
        }
    }
    if (FindResource(5) == nullptr) {
        KW_INFO_TRACE("CConfManage::OnConferenceEnrollConfirm MaxAudio = " << info.m_dwAudioChannels);
        publish(5, info.m_dwAudioChannels, nullptr);
        if (info.m_dwAudioChannels == 0 && third != nullptr) {
            RemoveMenu(third, 40013, MF_BYCOMMAND);
        }
    }
    if (FindResource(3) == nullptr) {
        publish(3, 0, &info.m_strHostKey);
    }
    if (FindResource(8) == nullptr) {
        publish(8, 0, nullptr);
    }
    if (FindResource(9) == nullptr) {
        publish(9, 0, nullptr);
    }
}

void CConfManage::OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID& aServerID,
                                          const CQuenSID& aTopServerID, DWORD aEnrollFlag)
{
    CConfCreateInfo& info = m_ConfCreateInfo;
    m_ServerID = aResult == 0 ? aServerID : CQuenSID();
    m_TopServerID = aResult == 0 ? aTopServerID : CQuenSID();
    m_bEnrollFlag = aEnrollFlag == 1 ? 1 : 0;
    m_nLastError = aResult;
    m_SubConfList.RemoveAll();
    m_SubConfManage.ClearLists();
    m_bRightsPublished = 0;
    KW_INFO_TRACE("CConfManage::OnJoinConferenceConfirm");
    if (aResult != 0) {
        OnJoinFailed(aResult);
        return;
    }

    KillTimer(m_hMainWnd, kConnectTimer);
    KillTimer(m_hMainWnd, kRetryTimer);
    KW_INFO_TRACE("CConfManage::Enroll Begin, local_nodeid=" << aUserInfo.GetUserId().GetBuffer());
    m_dwJoinTick = 0;
    info.m_UserInfo.SetUserId(aUserInfo.GetUserId());
    m_ConfInfo.m_dwNodeID = aUserInfo.GetUserId().GetBuffer();
    CKwMeetDiagnose::Instance().SetOption(KW_DIAG_OPTION_CONF_INFO, &m_ConfInfo);
    if (info.m_dwSecurityFlag != 0 && m_pConference != nullptr && !info.m_strKeyWord.empty()) {
        DWORD on = 1;
        m_pConference->SetOption(4098, &on);
        m_pConference->SetOption(4099, const_cast<char*>(info.m_strKeyWord.c_str()));
    }
    if (m_pConference != nullptr) {
        m_pConference->SetConferenceStatus(m_bLocked != 0 ? static_cast<CONF_STATUS_TYPE>(4)
                                                          : static_cast<CONF_STATUS_TYPE>(2));
    }
    if (m_bLeftByServer != 0) {
        info.m_UserInfo.SetStatus(0);
    }
    m_nConfState = KW_CONF_STATE_ENROLLED;
    m_bCreating = 0;
    m_bConnect = 1;
    EnableWindow(m_hClientWnd, TRUE);
    if (m_tJoinTime == 0) {
        m_tJoinTime = static_cast<DWORD>(time(nullptr));
    }
    if (m_bEnrollFlag != 0) {
        PublishDefaultResources();
    }
    if (IsSubConf() && m_pMainConf != nullptr) {
        m_pMainConf->m_bVideoUnloaded = 0;
        m_pMainConf->m_bVoiceUnloaded = 0;
        if (m_pMainConf->m_VideoManage.HasComponent()) {
            m_pMainConf->m_VideoManage.UnloadDevice();
            m_pMainConf->m_bVideoUnloaded = 1;
        }
        if (m_pMainConf->m_VoiceManage.HasComponent()) {
            m_pMainConf->m_VoiceManage.UnloadDevice();
            m_pMainConf->m_bVoiceUnloaded = 1;
        }
    }
    m_ToolBar.UpdateButtons();
    m_StatusBar.SetStatusText(CKwString());
    m_SubConfManage.UpdateSubConfList();
    if (m_bEnrollFlag != 0) {
        CreateAllSessions();
    }
    m_nConfState = KW_CONF_STATE_SESSIONS_REQUESTED;
    UpdateNetworkIndicator();
    m_bReconnectTimerSet = 0;
    m_bFirstJoin = 0;
    if (!m_strDetectServerAddr.empty() && m_strDetectServerAddr != "Default") {
        CConfNetworkDetector::Instance()->StartDetect(m_strDetectServerAddr, this);
    }
    SetTimer(m_hMainWnd, kNetworkTimer, 1000, nullptr);
    if ((info.m_UserInfo.GetRole() & KW_ROLE_AUDIENCE) != 0) {
        DisableConfUI();
    }
    if (IsSubConf() && m_pMainConf != nullptr) {
        PostMessageA(m_pMainConf->m_hMainWnd, kSubConfJoinedMessage, 0, 0);
    }
    KW_INFO_TRACE("CConfManage::Enroll Success");
}

void CConfManage::OnJoinFailed(int aResult)
{
    m_bCreating = 0;
    m_bCloseConfirmed = 1;
    const CKwString caption = LoadResString(66);
    const CFailure* failure = nullptr;
    for (const CFailure& f : kFailures) {
        if (f.m_nCode == aResult) {
            failure = &f;
        }
    }
    if (failure != nullptr) {
        KW_INFO_TRACE("CConfManage::OnJoinConferenceConfirm " << failure->m_Name);
    } else {
        KW_INFO_TRACE("CConfManage::OnJoinConferenceConfirm default = " << aResult);
    }

    if (failure != nullptr && failure->m_nMessage != 0) {
        const CKwString message = LoadResString(failure->m_nMessage);
        KillTimer(m_hMainWnd, kConnectTimer);
        KillTimer(m_hMainWnd, kRetryTimer);
        if (IsWindowVisible(m_hMainWnd)) {
            RemoveAllModules();
        }
        KW_ERROR_TRACE("CConfManage::OnJoinConferenceConfirm KW_FAILED = " << aResult);
        KW_ERROR_TRACE("CConfManage::OnJoinConferenceConfirm KW_FAILED = " << message);
        MessageBoxA(m_hMainWnd, message.c_str(), caption.c_str(), MB_ICONHAND);
        OnLeave(TRUE);
        m_VLWindow.ResetList();
        EnableWindow(m_hMainWnd, FALSE);
        m_bClosing = 1;
        SetTimer(m_hMainWnd, kCloseTimer, 5000, nullptr);
        return;
    }

    KW_ERROR_TRACE("CConfManage::OnJoinConferenceConfirm KW_FAILED = " << aResult);
    KW_ERROR_TRACE("CConfManage::OnJoinConferenceConfirm KW_FAILED = No Define");
    KW_ERROR_TRACE("CConfManage::JoinConferenceConfirm Error");
    m_nConfState = KW_CONF_STATE_RETRYING;
    UpdateNetworkIndicator();
    m_StatusBar.SetStatusText(LoadResString(36));
    EnableWindow(m_hClientWnd, m_bConnect != 0 ? TRUE : FALSE);
    if (m_bReconnectTimerSet != 0) {
        return;
    }
    m_bReconnectTimerSet = 1;
    const bool host = IsHostRole(m_ConfCreateInfo.m_UserInfo.GetRole()) || m_bHostByFile != 0;
    SetTimer(m_hMainWnd, kRetryTimer, host ? 5000 : 10000, nullptr);
}

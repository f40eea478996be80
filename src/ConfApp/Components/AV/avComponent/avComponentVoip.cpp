#include "avComponentVoip.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformClock.h"
#include "QuenAVCPdu.h"

namespace {

int g_nHardwareAudioCodec = 46;
int g_nVoipMaxNum = 16;
// Send statistics of the process (the engine's thread only).
DWORD g_nSendCount = 0;
DWORD g_nSendLogTime = 0;
constexpr DWORD kSendLogEveryMs = 50000;

// The dialog's range of each voice parameter.
int ClampParam(DWORD aIndex, int aValue)
{
    if (aIndex <= KW_VOIP_VOLUME_OUT) {
        return std::clamp(aValue, 0, 100);
    }
    if (aIndex == KW_VOIP_QUALITY) {
        return std::clamp(aValue, 0, 2);
    }
    return aValue != 0 ? 1 : 0;
}

} // namespace

const CQuenSID& KwVoipDataSid()
{
    static const CQuenSID sid(CQuenSID::SID_TYPE_SERVICE, 0, 3, 0,
                              static_cast<LONGLONG>((0xFFFFFFFFull << 32) | 0xFFFFC001ull));
    return sid;
}

int KwVoipHardwareAudioCodec()
{
    return g_nHardwareAudioCodec;
}

int KwVoipMaxNum()
{
    return g_nVoipMaxNum;
}

CVoipComponent::CVoipComponent(HWND aParent) : CAVComponentBase(aParent)
{
    m_nModule = 16;
    m_nMeetingType = 0;
}

CVoipComponent::~CVoipComponent()
{
    m_pVoipVolumeCtrlPanel.reset();
    CKwMutexGuard guard(m_voipLock);
    m_pVoipChannel.reset();
}

bool CVoipComponent::IsLocalNode(DWORD aId) const
{
    return SameNode(aId, m_myRosterInfo.GetUserId().GetBuffer());
}

// The host, the presenter, or the local user itself.
bool CVoipComponent::MayCommand(const CQuenSID& aSource) const
{
    const DWORD source = aSource.GetBuffer();
    if (source == 0) {
        return false;
    }
    return IsLocalNode(source) || (m_hostSID.GetBuffer() != 0 && SameNode(source, m_hostSID.GetBuffer())) ||
           (m_presenterSID.GetBuffer() != 0 && SameNode(source, m_presenterSID.GetBuffer()));
}

int CVoipComponent::Initialize(IContainerBase* aContainer, int aComponentType)
{
    int rv = CAVComponentBase::Initialize(aContainer, aComponentType);
    if (rv != 0) {
        return rv;
    }
    {
        CKwMutexGuard guard(m_voipLock);
        m_pVoipChannel.reset();
    }
    int codec = KwAVReadSettingInt("hardwareaudiocodec", 1);
    switch (codec) {
    case 0:
        codec = 46;
        break;
    case 8:
        codec = 45;
        break;
    case 18:
        codec = 40;
        break;
    default:
        break;
    }
    g_nHardwareAudioCodec = codec;
    CreatePresentPanel();
    if (m_nMeetingType != KW_MEETING_EMBEDDED) {
        CreateChannelEngine();
    }
    return 0;
}

int CVoipComponent::CreatePresentPanel()
{
    if (m_hWndTopParent == nullptr) {
        KW_AV_ERROR(" CVoipComponent::CreatePresentPanel, m_hWndTopParent is NULL.");
        return KW_ERROR_NULL_POINTER;
    }
    if (m_pVoipVolumeCtrlPanel && ::IsWindow(m_pVoipVolumeCtrlPanel->m_hWnd)) {
        ::SetParent(m_pVoipVolumeCtrlPanel->m_hWnd, m_hWndTopParent);
        KW_AV_WARN(" CVoipComponent::CreatePresentPanel, the panel exists already.");
        return 0;
    }
    m_pVoipVolumeCtrlPanel = std::make_unique<CPresentVoip>(this);
    if (m_pVoipVolumeCtrlPanel->Create(m_hWndTopParent) == nullptr) {
        KW_AV_ERROR(" CVoipComponent::CreatePresentPanel, create the panel failed: " << ::GetLastError());
        m_pVoipVolumeCtrlPanel.reset();
        return KW_ERROR_FAILURE;
    }
    RECT client{};
    ::GetClientRect(m_hWndTopParent, &client);
    ::MoveWindow(m_pVoipVolumeCtrlPanel->m_hWnd, 0, 0, client.right, client.bottom, FALSE);
    return 0;
}

int CVoipComponent::VoipWndCallBack(VoipWndCmd* aCmd)
{
    if (aCmd == nullptr) {
        return 0;
    }
    if (!m_pVoipChannel) {
        KW_AV_WARN(" CVoipComponent::VoipWndCallBack voipchannel null, type: " << aCmd->m_nCmd);
        return 0;
    }
    int* volume = reinterpret_cast<int*>(aCmd->m_nValue);
    switch (aCmd->m_nCmd) {
    case KW_VOIP_CMD_MUTE_MICROPHONE:
        m_pVoipChannel->MuteMicrophone(1, static_cast<int>(aCmd->m_nValue));
        break;
    case KW_VOIP_CMD_MUTE_SPEAKER:
        m_pVoipChannel->MuteMicrophone(0, static_cast<int>(aCmd->m_nValue));
        break;
    case KW_VOIP_CMD_GET_MICROPHONE:
    case KW_VOIP_CMD_GET_SPEAKER:
        if (volume != nullptr && m_pVoipChannel->HasEngine()) {
            m_pVoipChannel->GetVolume(volume, aCmd->m_nCmd == KW_VOIP_CMD_GET_MICROPHONE ? 1 : 0);
        }
        break;
    case KW_VOIP_CMD_SET_MICROPHONE:
        m_pVoipChannel->SetVolume(static_cast<int>(aCmd->m_nValue), 1);
        break;
    case KW_VOIP_CMD_SET_SPEAKER:
        m_pVoipChannel->SetVolume(static_cast<int>(aCmd->m_nValue), 0);
        break;
    default:
        break;
    }
    KW_AV_INFO(" CVoipComponent::VoipWndCallBack (" << aCmd->m_nCmd << ") leave.");
    return 0;
}

int CVoipComponent::CreateChannelEngine()
{
    if (m_pVoipChannel) {
        KW_AV_INFO(" CVoipComponent::CreateChannelEngine, voipchannel arleady exist.");
    } else {
        std::unique_ptr<CVoIPChannel> channel(new (std::nothrow) CVoIPChannel);
        if (!channel) {
            KW_AV_ERROR(" CVoipComponent::CreateChannelEngine, m_pVoipChannel");
            return KW_ERROR_OUT_OF_MEMORY;
        }
        {
            CKwMutexGuard guard(m_voipLock);
            m_pVoipChannel = std::move(channel);
        }
        int rv = m_pVoipChannel->Initlize(this, m_pVoipVolumeCtrlPanel ? m_pVoipVolumeCtrlPanel->m_hWnd : nullptr);
        if (rv != 0) {
            KW_AV_ERROR(" CVoipComponent::CreateChannelEngine, Initlize failed. rv: " << rv);
            return rv;
        }
    }
    const DWORD id = m_myRosterInfo.GetUserId().GetBuffer();
    m_pVoipChannel->SetLocalUserId(&id);
    m_pVoipChannel->OpenMediaDevice();
    if (m_pResForSendTo323) {
        SyncVoipCodec(static_cast<int>(m_pResForSendTo323->GetValue()));
    }
    ReportVoipStatus(m_myRosterInfo.GetUserId());
    return 0;
}

void CVoipComponent::ReportVoipStatus(const CQuenSID& aUser)
{
    const CQuenSID node = aUser.GetNodeId();
    DWORD status = 0;
    if (IsLocalNode(node.GetBuffer())) {
        status = m_myRosterInfo.GetStatus();
        if (m_pVoipChannel && m_pVoipChannel->IsAudioDeviceNormal()) {
            status |= KW_VOIP_STATUS_DEVICE;
        } else {
            status &= ~(KW_VOIP_STATUS_DEVICE | KW_VOIP_STATUS_MICRO);
        }
        m_myRosterInfo.SetStatus(status);
    } else if (const CSessRosterInfo* record = FindSessRoster(node)) {
        status = record->GetSessWord();
    }
    DWORD block[3] = {aUser.GetBuffer(), status, KwVoipDataSid().GetBuffer()};
    SendUpCommand(KW_AV_CMD_DEVICE_STATUS, block);
}

void CVoipComponent::OnUserJoinSession(int aResult)
{
    DWORD state = 0;
    GetDeviceState(0, &state);
    if (m_pContainerAV != nullptr) {
        m_pContainerAV->OnAVComponentReady(m_myRosterInfo.GetUserId().GetBuffer(), state, static_cast<DWORD>(aResult));
    }
    if (SendVoipNumInfo() != 0) {
        KW_AV_WARN(" CVoipComponent::OnUserJoinSession, SendVoipNumInfo failed.");
    }
}

int CVoipComponent::SendVoipNumInfo()
{
    CQuenResource resource(static_cast<RESOURCE_TYPE>(KW_VOIP_RESOURCE_MAX), CKwString(),
                           static_cast<DWORD>(g_nVoipMaxNum));
    CUpdateResource update(resource, UPDATE_TYPE_ADD);
    return UpdateResource(&update);
}

void CVoipComponent::RoleChange(DWORD, DWORD aNewRole)
{
    m_myRosterInfo.SetRole(aNewRole);
}

void CVoipComponent::OnUserStatus(const CQuenSID&, const CQuenSID& aUpdatedID, DWORD, DWORD aNewStatus)
{
    CSessRosterInfo* record = FindSessRoster(aUpdatedID.GetNodeId());
    if (record == nullptr) {
        KW_AV_WARN(" CVoipComponent::OnUserStatus, user not found: " << aUpdatedID.GetBuffer());
        return;
    }
    record->SetSessWord(aNewStatus);
    ReportVoipStatus(aUpdatedID);
}

void CVoipComponent::OnUpdateResource(WORD aCount, CUpdateResource* aResources)
{
    CAVComponentBase::OnUpdateResource(aCount, aResources);
    for (WORD i = 0; aResources != nullptr && i < aCount; ++i) {
        int rv = 0;
        if (aResources[i].m_UpdateType == UPDATE_TYPE_ADD) {
            rv = AddResource(aResources[i].m_Resource);
        } else if (aResources[i].m_UpdateType == UPDATE_TYPE_MODIFY) {
            rv = ModifyResource(aResources[i].m_Resource);
        }
        if (rv != 0) {
            KW_AV_WARN(" CVoipComponent::OnUpdateResource, failed. rv: " << rv);
        }
    }
}

int CVoipComponent::AddResource(const CQuenResource& aResource)
{
    if (aResource.GetType() != KW_VOIP_RESOURCE_H323_CODEC) {
        return 0;
    }
    if (!m_pResForSendTo323) {
        m_pResForSendTo323.reset(new (std::nothrow) CQuenResource);
        if (!m_pResForSendTo323) {
            KW_AV_ERROR(" CVoipComponent::AddResource, new CQuenResource failed.");
            return KW_ERROR_OUT_OF_MEMORY;
        }
    }
    *m_pResForSendTo323 = aResource;
    SyncVoipCodec(static_cast<int>(m_pResForSendTo323->GetValue()));
    return 0;
}

int CVoipComponent::ModifyResource(const CQuenResource& aResource)
{
    if (aResource.GetType() != KW_VOIP_RESOURCE_H323_CODEC) {
        return 0;
    }
    if (!m_pResForSendTo323) {
        KW_AV_WARN(" CVoipComponent::ModifyResource, no resource to modify.");
        return KW_ERROR_NULL_POINTER;
    }
    *m_pResForSendTo323 = aResource;
    SyncVoipCodec(static_cast<int>(m_pResForSendTo323->GetValue()));
    return 0;
}

void CVoipComponent::SyncVoipCodec(int aCodec)
{
    if (!m_pVoipChannel) {
        KW_AV_WARN(" CVoipComponent::SyncVoipCodec, m_pVoipChannel is NULL.");
        return;
    }
    m_pVoipChannel->SetCodec(aCodec);
}

void CVoipComponent::UpdateConfVoipCodec(int aCodec)
{
    CUpdateType kind = UPDATE_TYPE_MODIFY;
    if (!m_pResForSendTo323) {
        m_pResForSendTo323.reset(new (std::nothrow) CQuenResource);
        if (!m_pResForSendTo323) {
            KW_AV_ERROR(" CVoipComponent::UpdateConfVoipCodec, new CQuenResource failed.");
            return;
        }
        kind = UPDATE_TYPE_ADD;
    }
    m_pResForSendTo323->Reset(static_cast<RESOURCE_TYPE>(KW_VOIP_RESOURCE_H323_CODEC), m_pResForSendTo323->GetName(),
                              static_cast<DWORD>(aCodec) & 0xFF, m_myRosterInfo.GetUserId().GetBuffer(),
                              m_pResForSendTo323->GetParam2());
    CUpdateResource update(*m_pResForSendTo323, kind);
    if (UpdateResource(&update) != 0) {
        KW_AV_WARN(" CVoipComponent::UpdateConfVoipCodec, UpdateResource failed.");
    }
}

int CVoipComponent::Is323Enrolled(const CSessRosterInfo& aInfo)
{
    if (m_pContainerBase == nullptr) {
        KW_AV_WARN(" CVoipComponent::Is323Enrolled, m_pContainerBase is NULL.");
        return 0;
    }
    CQuenRosterInfo record;
    if (m_pContainerBase->GetUserInfo(aInfo.User2NodeId(), record) != 0) {
        KW_AV_WARN(" CVoipComponent::Is323Enrolled, GetUserInfo failed: " << aInfo.User2NodeId());
        return 0;
    }
    if ((record.GetRole() & KW_AV_ROLE_H323_TERMINAL) == 0) {
        return 0;
    }
    KW_AV_INFO(" CVoipComponent::Is323Enrolled is 323 user.");
    if (m_myRosterInfo.GetRole() & ROLE_PRESENTOR) {
        UpdateConfVoipCodec(g_nHardwareAudioCodec);
        PassMicro(aInfo.User2NodeId());
    }
    ReportVoipStatus(aInfo.GetUserId());
    return 1;
}

void CVoipComponent::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    CAVComponentBase::OnChannelUpdate(aCount, aChannels);
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        if (aChannels[i].m_UpdateType != UPDATE_TYPE_ADD) {
            continue;
        }
        const CQuenChannel& channel = aChannels[i].m_Channel;
        KW_AV_INFO(" CVoipComponent::OnChannelUpdate, channel: " << channel.GetChannelId().GetBuffer() << " type: "
                                                                 << static_cast<int>(channel.GetChannelType()));
        if (channel.GetChannelType() != KW_VOIP_COMMAND_CHANNEL) {
            continue;
        }
        m_voipCmdChannel = channel;
        if ((m_myRosterInfo.GetRole() & ROLE_HOST) || m_nMeetingType == KW_MEETING_EMBEDDED) {
            CSessRosterInfo me(m_myRosterInfo.GetUserId(), m_myRosterInfo.GetStatus(), CKwString());
            SendPassOrBackMicroPdu(me, 1);
        }
    }
}

int CVoipComponent::GetDeviceState(DWORD, DWORD* aState)
{
    if (aState != nullptr) {
        *aState = 0;
    }
    int rv = CreateChannelEngine();
    if (!m_pVoipChannel) {
        return rv;
    }
    m_pVoipChannel->OpenMediaDevice();
    BOOL normal = m_pVoipChannel->IsAudioDeviceNormal();
    if (aState != nullptr) {
        *aState = static_cast<DWORD>(normal);
    }
    return normal;
}

int CVoipComponent::LoadDevice()
{
    return CreateChannelEngine();
}

int CVoipComponent::UnloadDevice()
{
    CKwMutexGuard guard(m_voipLock);
    m_pVoipChannel.reset();
    ReportVoipStatus(m_myRosterInfo.GetUserId());
    return 0;
}

int CVoipComponent::VolumeControl(DWORD aNode, int)
{
    KW_AV_INFO(" CVoipComponent::VolumeControl, userid: " << aNode);
    const CSessRosterInfo* record = FindSessRoster(CQuenSID(aNode));
    if (record == nullptr) {
        KW_AV_WARN(" CVoipComponent::VolumeControl, can not find id: " << aNode);
        return 0;
    }
    if (m_setVoipPanel.m_hWnd == nullptr || !::IsWindow(m_setVoipPanel.m_hWnd)) {
        KW_AV_INFO(" CVoipComponent::PopUpSetWindow, create pop window.");
        if (m_setVoipPanel.Create(::GetDesktopWindow()) == nullptr) {
            KW_AV_ERROR(" CVoipComponent::PopUpSetWindow, create popwnd error.");
            return 0;
        }
    }
    m_setVoipPanel.SetUserId(aNode);
    const CSessRosterInfo shown = *record;
    for (int i = 0; i < KW_VOIP_SETTING_COUNT; ++i) {
        int value = 0;
        GetVoipParam(i, &value, shown);
        m_setVoipPanel.SetParam(i, value);
    }
    m_setVoipPanel.SetSink(this);
    HWND dialog = m_setVoipPanel.m_hWnd;
    ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RECT area{};
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT own{};
    ::GetWindowRect(dialog, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    return 0;
}

void CVoipComponent::GetVoipParam(int aIndex, int* aValue, const CSessRosterInfo& aRecord)
{
    if (IsLocalNode(aRecord.GetUserId().GetBuffer())) {
        if (m_pVoipChannel) {
            m_pVoipChannel->GetParam(aIndex, aValue);
        }
        return;
    }
    CQuenAVCPduVoipParam request(m_myRosterInfo.GetUserId(), aRecord.GetUserId(), 1, 0, static_cast<DWORD>(aIndex),
                                 static_cast<DWORD>(aValue != nullptr ? *aValue : 0));
    SendVoipParamPdu(request, aRecord.GetUserId());
}

void CVoipComponent::OnSetVoipParam(int aIndex, int aValue, DWORD aUserId)
{
    KW_AV_INFO(" CVoipComponent::OnSetVoipParam, Enter. userid:" << aUserId);
    if (IsLocalNode(aUserId)) {
        if (m_pVoipChannel) {
            m_pVoipChannel->SetParam(aIndex, aValue);
        }
        return;
    }
    const CSessRosterInfo* record = FindSessRoster(CQuenSID(aUserId));
    if (record == nullptr) {
        return;
    }
    CQuenAVCPduVoipParam request(m_myRosterInfo.GetUserId(), record->GetUserId(), 0, 1, static_cast<DWORD>(aIndex),
                                 static_cast<DWORD>(aValue));
    SendVoipParamPdu(request, record->GetUserId());
}

int CVoipComponent::HandleAVCmd(DWORD aType, DWORD_PTR aValue)
{
    switch (aType) {
    case KW_AV_CMD_WIZARD_CLOSED:
        AfterWizardClose();
        break;
    case KW_AV_CMD_WIZARD_OPEN:
        PrapareWizardOpen();
        break;
    case KW_AV_CMD_VOIP_MAX:
        if (aValue != 0) {
            g_nVoipMaxNum = *reinterpret_cast<const int*>(aValue);
            KW_AV_INFO(" CVoipComponent::HandleAVCmd VoipMaxNum: " << g_nVoipMaxNum);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CVoipComponent::PrapareWizardOpen()
{
    if (!m_pVoipChannel) {
        KW_AV_WARN(" CVoipComponent::PrapareWizardOpen, m_pVoipChannel is NULL.");
        return;
    }
    m_pVoipChannel->WizardOpen();
}

void CVoipComponent::AfterWizardClose()
{
    KW_AV_INFO(" CVoipComponent::AfterWizardClose, Enter. time: " << GetTickCount());
    if (!m_pVoipChannel) {
        KW_AV_WARN(" CVoipComponent::AfterWizardClose, m_pVoipChannel is NULL.");
        return;
    }
    if (KwAVReadSettingInt("AudioSettingChanged", 0) == 0) {
        return;
    }
    m_pVoipChannel->WizardClose();
    if (HasMicro()) {
        if (m_pVoipChannel->Start() == 0) {
            KW_AV_ERROR(" CVoipComponent::AfterWizardClose, voip start failed.");
        }
    } else {
        m_pVoipChannel->Stop();
    }
}

int CVoipComponent::PositionChanged(HWND, const RECT*)
{
    if (!m_pVoipVolumeCtrlPanel || !::IsWindow(m_pVoipVolumeCtrlPanel->m_hWnd)) {
        KW_AV_WARN(" CVoipComponent::PositionChanged, no panel.");
        return 0;
    }
    HWND panel = m_pVoipVolumeCtrlPanel->m_hWnd;
    ::ShowWindow(panel, SW_SHOWNORMAL);
    RECT client{};
    ::GetClientRect(::GetParent(panel), &client);
    ::MoveWindow(panel, 0, 0, client.right, client.bottom, TRUE);
    ::SendMessageW(panel, WM_SIZE, 0, 0);
    return 0;
}

void CVoipComponent::OnDetach(int aReason)
{
    if (m_pVoipChannel) {
        PassBackMicro(m_myRosterInfo.GetUserId().GetNodeId().GetBuffer());
        m_pVoipChannel->Stop();
        m_pVoipChannel->CloseMediaDevice();
    }
    CAVComponentBase::OnDetach(aReason);
}

// --- voice traffic -------------------------------------------------------------------------------------------------

int CVoipComponent::SendComponentData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority aPriority,
                                      DWORD aType)
{
    if (m_nEnrollStatus != 2 || m_pSessionClient == nullptr) {
        return KW_ERROR_NOT_AVAILABLE;
    }
    if (aType != KW_AV_DATA_VOICE) {
        KW_AV_WARN(" CVoipComponent::SendComponentData, type: " << aType << " should not come here.");
        return 0;
    }
    if (aDst.GetBuffer() == 0xFFFFFFFFu) {
        SendToRecord(aData);
        return 0;
    }
    char* packet = const_cast<char*>(aData);
    if (aLength > KW_VOIP_CLEAR_HEAD && NeedEncryptData()) {
        const DWORD payload = aLength - KW_VOIP_CLEAR_HEAD;
        // The cipher buffer's size bounds the payload; a longer one is not sent at all.
        if (payload > KW_VOIP_CIPHER_MAX) {
            KW_AV_ERROR(" CVoipComponent::SendComponentData, voip payload too long: " << payload);
            return KW_ERROR_INVALID_ARG;
        }
        char buffer[KW_VOIP_CIPHER_MAX] = {};
        DWORD outLength = KW_VOIP_CIPHER_MAX;
        int rv = m_pSessionClient->EncryptData(packet + KW_VOIP_CLEAR_HEAD, payload, buffer, outLength);
        if (rv != 0) {
            KW_AV_ERROR(" CVoipComponent::SendComponentData, EncryptData voip error.");
            return rv;
        }
        memcpy(packet + KW_VOIP_CLEAR_HEAD, buffer, payload);
    }
    int rv = m_pSessionClient->SendData(KwVoipDataSid(), aPriority, KW_AV_DATA_VOICE, aLength, packet);
    if (rv != 0) {
        KW_AV_ERROR(" CVoipComponent::SendComponentData, send data failed.");
        return rv;
    }
    ++g_nSendCount;
    const DWORD now = timeGetTime();
    if (now - g_nSendLogTime > kSendLogEveryMs) {
        KW_AV_INFO(" CVoipComponent::SendComponentData, send voip data: " << g_nSendCount);
        g_nSendCount = 0;
        g_nSendLogTime = now;
    }
    return 0;
}

void CVoipComponent::SendToRecord(const char* aData)
{
    try {
        SendUpCommand(KW_AV_CMD_RECORD_VOICE, const_cast<char*>(aData));
    } catch (...) {
        KW_AV_ERROR(" CVoipComponent::SendToRecord catch error.");
    }
}

void CVoipComponent::HandleVoipData(const CKwString& aPacket)
{
    CKwMutexGuard guard(m_voipLock);
    if (m_pVoipChannel) {
        m_pVoipChannel->OnRecvData(aPacket);
    }
}

void CVoipComponent::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD aDataFlag,
                                   DWORD aLength, const char* aData)
{
    KW_ASSERTE_RETURN_VOID(aData);
    if (aDataFlag == KW_AV_DATA_VOICE) {
        CKwMutexGuard guard(m_sessionLock);
        CKwString packet(aData, aLength);
        if (aLength > KW_VOIP_CLEAR_HEAD && m_pSessionClient != nullptr && m_nEnrollStatus == 2 && NeedEncryptData()) {
            const DWORD payload = aLength - KW_VOIP_CLEAR_HEAD;
            // A peer's length: what the cipher buffer cannot hold is dropped, never read past.
            if (payload > KW_VOIP_CIPHER_MAX) {
                KW_AV_ERROR(" CVoipComponent::OnReceiveData, voip payload too long: " << payload);
                return;
            }
            char buffer[KW_VOIP_CIPHER_MAX] = {};
            DWORD outLength = KW_VOIP_CIPHER_MAX;
            if (m_pSessionClient->DecryptData(aData + KW_VOIP_CLEAR_HEAD, payload, buffer, outLength) != 0) {
                KW_AV_ERROR(" CVoipComponent::OnReceiveData, DecryptData voip error.");
                return;
            }
            memcpy(packet.data() + KW_VOIP_CLEAR_HEAD, buffer, payload);
        }
        HandleVoipData(packet);
        return;
    }
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CQuenAVCPduBase* raw = nullptr;
    int rv = CQuenAVCPduBase::DecodePDU(block, raw);
    std::unique_ptr<CQuenAVCPduBase> pdu(raw);
    if (rv != 0 || !pdu) {
        KW_AV_ERROR(" CVoipComponent::OnReceiveData, CQuenAVCPduBase::DecodePDU() fail. Len:" << aLength << ". Flag:"
                                                                                              << aDataFlag);
        return;
    }
    try {
        switch (pdu->GetType()) {
        case QUEN_AVC_SPEAKER_ACTIVE_NOTIFY:
            HandleAduioSpeakerNotify(static_cast<CQuenAVCPduSpeakerActiveNotify*>(pdu.get()));
            break;
        case QUEN_AVC_PASS_OR_BACK_MICRO:
            HandlePassOrBackMicro(static_cast<CQuenAVCPduPassOrBackMicro*>(pdu.get()), aSrcID);
            break;
        case QUEN_AVC_AUDIO_CODEC_CHANGE_RQST:
            break;
        case QUEN_AVC_VOIP_PARAM:
            HandleVoipParam(static_cast<CQuenAVCPduVoipParam*>(pdu.get()), aSrcID);
            break;
        default:
            KW_AV_WARN(" CVoipComponent::OnReceiveData, type(" << static_cast<int>(pdu->GetType()) << ") not support.");
            break;
        }
    } catch (...) {
        KW_AV_ERROR(" CVoipComponent::OnReceiveData, CQuenAVCPduBase::GetType() error.");
    }
}

// --- microphone passing --------------------------------------------------------------------------------------------

int CVoipComponent::PassMicro(DWORD aNode)
{
    const CSessRosterInfo* record = FindSessRoster(CQuenSID(aNode));
    if (record == nullptr) {
        KW_AV_WARN(" CVoipComponent::PassMicro userId: " << aNode << " not found.");
        return 0;
    }
    return SendPassOrBackMicroPdu(*record, 1);
}

int CVoipComponent::PassBackMicro(DWORD aNode)
{
    const CSessRosterInfo* record = FindSessRoster(CQuenSID(aNode));
    if (record == nullptr) {
        KW_AV_WARN(" CVoipComponent::PassBackMicro userId: " << aNode << " not found.");
        return 0;
    }
    return SendPassOrBackMicroPdu(*record, 0);
}

int CVoipComponent::SendPassOrBackMicroPdu(const CSessRosterInfo& aRecord, int aPass)
{
    KW_AV_INFO(" CVoipComponent::SendPassOrBackMicroPdu, request (" << aRecord.GetUserId().GetBuffer() << ") open("
                                                                    << aPass << ")");
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CVoipComponent::SendPassOrBackMicroPdu, HasUserEnrolled false.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    CQuenAVCPduPassOrBackMicro pdu(m_myRosterInfo.GetUserId(), aRecord.GetUserId(), aPass);
    CKwMessageBlock block(pdu.GetLength());
    if (pdu.Encode(block) != 0) {
        KW_AV_ERROR(" CVoipComponent::SendPassOrBackMicroPdu, Encode block failed.");
        return KW_ERROR_FAILURE;
    }
    CKwString bytes = block.FlattenChained();
    (void)SendData(m_voipCmdChannel.GetChannelId(), bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH,
                   KW_AV_DATA_UNIT);
    return 0;
}

int CVoipComponent::HandlePassOrBackMicro(const CQuenAVCPduPassOrBackMicro* aPdu, const CQuenSID& aSource)
{
    if (aPdu == nullptr) {
        KW_AV_ERROR(" CVoipComponent::HandlePassOrBackMicro pdu is NULL.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    // Only a pass meant for this participant, from the host, the presenter or the user itself, opens a microphone.
    if (!IsLocalNode(aPdu->GetDstId().GetBuffer()) || !MayCommand(aSource) || !MayCommand(aPdu->GetRqstId())) {
        KW_AV_WARN(" CVoipComponent::HandlePassOrBackMicro refused: from " << aSource.GetBuffer() << " request "
                                                                           << aPdu->GetRqstId().GetBuffer() << " for "
                                                                           << aPdu->GetDstId().GetBuffer());
        return KW_ERROR_INVALID_ARG;
    }
    if (!m_pVoipChannel) {
        KW_AV_WARN(" CVoipComponent::HandlePassOrBackMicro m_pVoipChannel is NULL.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    const DWORD oldStatus = m_myRosterInfo.GetStatus();
    DWORD newStatus = oldStatus;
    if (aPdu->IsPassMicro()) {
        KW_AV_INFO(" CVoipComponent::HandlePassOrBackMicro request to open audio.");
        if (m_pVoipChannel->Start() == 0) {
            KW_AV_ERROR(" CVoipComponent::HandlePassOrBackMicro voip start failed.");
            return KW_ERROR_FAILURE;
        }
        newStatus |= KW_VOIP_STATUS_MICRO;
    } else {
        KW_AV_INFO(" CVoipComponent::HandlePassOrBackMicro request to close audio.");
        m_pVoipChannel->Stop();
        newStatus &= ~KW_VOIP_STATUS_MICRO;
    }
    m_myRosterInfo.SetStatus(newStatus);
    UpdateUserStatus(m_myRosterInfo.GetUserId(), oldStatus, newStatus);
    return 0;
}

int CVoipComponent::HandleAduioSpeakerNotify(const CQuenAVCPduSpeakerActiveNotify* aPdu)
{
    if (m_pContainerAV == nullptr) {
        KW_AV_ERROR(" CVoipComponent::HandleAduioSpeakerNotify ContainerAV NULL.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    const int count = aPdu != nullptr ? aPdu->GetActiveNum() : 0;
    if (count == 0 || count > KW_VOIP_MAX_SPEAKERS) {
        KW_AV_ERROR(" CAVCompSession::HandleAduioSpeakerNotify, Num is zero " << count);
        return KW_ERROR_INVALID_ARG;
    }
    std::vector<CActiveUserInfo> users(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        aPdu->GetActiveUserInfo(users[static_cast<size_t>(i)], static_cast<BYTE>(i));
        m_pContainerAV->SetSpeakerState(users[static_cast<size_t>(i)].m_dwUserId, 1,
                                        static_cast<int>(users[static_cast<size_t>(i)].m_dwPrivilege));
    }
    return 0;
}

// --- remote voice parameters ---------------------------------------------------------------------------------------

int CVoipComponent::SendVoipParamPdu(const CQuenAVCPduVoipParam& aPdu, const CQuenSID& aDst)
{
    CKwMessageBlock block(aPdu.GetLength());
    if (aPdu.Encode(block) != 0) {
        return KW_ERROR_FAILURE;
    }
    CKwString bytes = block.FlattenChained();
    (void)SendData(aDst, bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH, KW_AV_DATA_UNIT);
    return 0;
}

int CVoipComponent::HandleVoipParam(const CQuenAVCPduVoipParam* aPdu, const CQuenSID& aSource)
{
    KW_AV_INFO(" CVoipComponent::HandleVoipParam, Enter. ");
    if (aPdu == nullptr || !IsLocalNode(aPdu->GetDestId().GetBuffer())) {
        return 0;
    }
    const DWORD index = aPdu->GetType();
    if (aPdu->IsGet()) {
        int value = static_cast<int>(aPdu->GetValue());
        if (m_pVoipChannel) {
            m_pVoipChannel->GetParam(static_cast<int>(index), &value);
        }
        CQuenAVCPduVoipParam answer(aPdu->GetDestId(), aPdu->GetSrcId(), 0, 0, index, static_cast<DWORD>(value));
        return SendVoipParamPdu(answer, aPdu->GetSrcId());
    }
    if (index >= KW_VOIP_SETTING_COUNT) {
        KW_AV_WARN(" CVoipComponent::HandleVoipParam, index out of range: " << index);
        return 0;
    }
    if (aPdu->IsSet()) {
        // Another participant's settings change only at the host's or the presenter's word, within the dialog's
        // ranges.
        if (!MayCommand(aSource)) {
            KW_AV_WARN(" CVoipComponent::HandleVoipParam, set refused from " << aSource.GetBuffer());
            return KW_ERROR_INVALID_ARG;
        }
        if (m_pVoipChannel) {
            m_pVoipChannel->SetParam(static_cast<int>(index), ClampParam(index, static_cast<int>(aPdu->GetValue())));
        }
        return 0;
    }
    // An answer counts only from the user whose parameters are shown.
    const DWORD shown = m_setVoipPanel.GetUserId();
    if (shown == 0 || !SameNode(aSource.GetBuffer(), shown) || !SameNode(aPdu->GetSrcId().GetBuffer(), shown)) {
        KW_AV_WARN(" CVoipComponent::HandleVoipParam, answer refused from " << aSource.GetBuffer());
        return KW_ERROR_INVALID_ARG;
    }
    m_setVoipPanel.SetParam(static_cast<int>(index), ClampParam(index, static_cast<int>(aPdu->GetValue())));
    return 0;
}

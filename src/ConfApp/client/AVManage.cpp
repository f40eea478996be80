#include "AVManage.h"

#include "CVLWindow.h"
#include "ConfManage.h"
#include "IConference.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserInput.h"

namespace {

constexpr DWORD kVideoAllowed = 0x80000000u;
constexpr DWORD kAudioAllowed = 0x40000000u;
constexpr DWORD kVideoOn = 0x20000000u;
constexpr DWORD kAudioOn = 0x08000000u;
constexpr DWORD kAudioMute = 0x02000000u;
constexpr DWORD kDeviceBit24 = 0x01000000u;
constexpr DWORD kDeviceBit23 = 0x00800000u;
constexpr UINT kCmdStopAllVideo = 40012;
constexpr UINT kCmdStopAllAudio = 40013;

// The row of a camera: "└" and the owner's name, then the camera's friendly name, all UTF-16LE bytes.
CKwString CameraRowName(const CKwString& aOwner, const CKwString& aFriendName)
{
    CKwString name("\x14\x25", 2);
    name += aOwner;
    name += aFriendName;
    return name;
}

} // namespace

CAVManage::CAVManage(CConfManage* aManage, DWORD aSessionType)
    : CComponentManage(aManage, ".\\kwav.dll"), m_dwSessionType(aSessionType)
{}

CAVManage::~CAVManage()
{
    RemoveComponent(0);
}

int CAVManage::CreateComponent(HWND aParent, const CSessionKey* aKey, ISessionClient* aSession,
                               const CQuenRosterInfo* aUserInfo, DWORD aMeetingType, const CQuenSID* aFirst,
                               const CQuenSID* aSecond)
{
    const int type = m_bVideo ? KW_COMPONENT_TYPE_VIDEO : KW_COMPONENT_TYPE_VOICE;
    return CComponentManage::CreateComponent(KW_IID_COMPONENT_AV, type, aParent, aKey, aSession, aUserInfo,
                                             aMeetingType, aFirst, aSecond) != 0
               ? 0
               : KW_ERROR_FAILURE;
}

void CAVManage::RemoveComponent(int aReason)
{
    RemoveComponentBase(aReason);
}

void CAVManage::UnloadDevice()
{
    if (IComponentAV* av = GetFeature<IComponentAV>()) {
        av->UnloadDevice();
    }
}

void CAVManage::Pause(BOOL aPause, BOOL aForced)
{
    if (!aForced) {
        m_bPause = aPause;
        if (m_pManage && m_pManage->m_bSecondScreen != 0 && aPause) {
            return;
        }
    }
    IComponentAV* av = GetFeature<IComponentAV>();
    if (!av || !m_pManage) {
        return;
    }
    const DWORD self = m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    for (VistorList* node = m_pManage->m_ConfVLManage.GetHead(); node; node = node->pNext) {
        if (node->userInfo.GetUserId().GetBuffer() == self || !node->pChildList) {
            continue;
        }
        for (VistorList* camera = node->pChildList->GetHead(); camera; camera = camera->pNext) {
            av->PauseVideo(camera->userInfo.GetUserId().GetBuffer(), aPause);
        }
    }
}

BOOL CAVManage::IsPause() const
{
    KW_INFO_TRACE("CAVManage::IsPause m_bPause = " << m_bPause);
    return m_bPause;
}

void CAVManage::MoveVideo(HWND aWindow, const RECT* aRect)
{
    if (IComponentAV* av = GetFeature<IComponentAV>()) {
        av->PositionChanged(aWindow, aRect);
    }
}

void CAVManage::OnCommand(UINT aCommand, HMENU)
{
    if (!GetFeature<IComponentAV>() || !m_pManage) {
        return;
    }
    UINT request = 0;
    DWORD bit = 0;
    if (m_bVideo && aCommand == kCmdStopAllVideo) {
        request = IDM_POP_VIDEO_CANCEL;
        bit = kVideoOn;
    } else if (!m_bVideo && aCommand == kCmdStopAllAudio) {
        request = IDM_POP_AUDIO_CANCEL;
        bit = kAudioOn;
    } else {
        return;
    }
    // Collected first: a request may change the list it walks.
    std::vector<VistorList*> nodes;
    for (VistorList* node = m_pManage->m_ConfVLManage.GetHead(); node; node = node->pNext) {
        const DWORD role = node->userInfo.GetRole();
        if (!CConfManage::IsHostRole(role) && !CConfManage::IsPresentorRole(role) &&
            (node->userInfo.GetStatus() & bit) != 0) {
            nodes.push_back(node);
        }
    }
    for (VistorList* node : nodes) {
        m_pManage->m_VLWindow.RequestOP(request, node, TRUE);
    }
}

int CAVManage::QueryInterface(int aId, void** aOut)
{
    if (aOut && aId == KW_IID_CONTAINER_AV) {
        *aOut = static_cast<IContainerAV*>(this);
        return 0;
    }
    return CComponentManage::QueryInterface(aId, aOut);
}

int CAVManage::OnComponentNotify(int, void*)
{
    if (m_pManage) {
        m_pManage->StartFlashTimer();
    }
    return 0;
}

int CAVManage::SetSpeakerState(DWORD aNode, DWORD aReserved, int aSpeaking)
{
    if (m_pManage) {
        m_pManage->SetSpeakingIcon(aNode, aReserved, aSpeaking);
    }
    return 0;
}

int CAVManage::OnAVComponentReady(DWORD, DWORD, DWORD)
{
    m_bAttached = TRUE;
    if (m_pManage) {
        m_pManage->OnAVComponentAttached(m_bVideo);
    }
    return 0;
}

int CAVManage::OnAVCommand(int aType, void* aData)
{
    if (!m_pManage) {
        return 0;
    }
    switch (aType) {
    case AV_DEVICE_STATUS:
        if (aData) {
            const DWORD* words = static_cast<const DWORD*>(aData);
            OnDeviceStatus(words[0], words[1], words[2]);
        }
        break;
    case AV_STOP_USER_VIDEO: {
        const DWORD node = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(aData));
        VistorList* found = node != 0 ? m_pManage->m_ConfVLManage.FindVisitorList(CQuenSID(node)) : nullptr;
        if (found) {
            m_pManage->m_VLWindow.RequestOP(IDM_POP_VIDEO_CANCEL, found, FALSE);
        }
        break;
    }
    case AV_PASS_ON_FIRST:
    case AV_PASS_ON_SECOND:
        if (IComponentAV* video = m_pManage->m_VideoManage.GetComponentAV()) {
            video->HandleAVCmd(static_cast<DWORD>(aType), reinterpret_cast<DWORD_PTR>(aData));
        }
        break;
    case AV_AUDIO_FRAME:
        if (aData && m_pManage->m_RecordManage.IsCreated()) {
            m_pManage->m_RecordManage.PutAudioData(static_cast<const BYTE*>(aData));
        }
        break;
    case AV_DEVICE_BIT_23:
    case AV_DEVICE_BIT_24:
        if (aData) {
            ShowDeviceBit(aType == AV_DEVICE_BIT_23 ? kDeviceBit23 : kDeviceBit24, *static_cast<const int*>(aData));
        }
        break;
    case AV_WINDOW_MIN_SIZE:
        if (aData) {
            m_pManage->m_AVWindow.SetMinSizeMark(*static_cast<const int*>(aData) == 0 ? TRUE : FALSE);
        }
        break;
    case AV_CHOOSE_USERS:
    case AV_CHOOSE_USER:
        if (aData) {
            m_hChoiceAnchor = static_cast<HWND>(aData);
        }
        m_nChoiceMode = aType == AV_CHOOSE_USERS ? 1 : 0;
        break;
    default:
        break;
    }
    return 0;
}

// The attendee list shows the local row with the device bit and gives the word to the conference.
void CAVManage::ShowDeviceBit(DWORD aBit, BOOL aOn)
{
    const CQuenSID& self = m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId();
    VistorList* node = m_pManage->m_ConfVLManage.FindVisitorList(self);
    if (!node) {
        return;
    }
    const DWORD old = node->userInfo.GetStatus();
    const DWORD status = aOn ? (old | aBit) : (old & ~aBit);
    if (status == old) {
        return;
    }
    m_pManage->m_VLWindow.UpdateVisitor(m_pManage->m_ConfVLManage.UpdateStatus(self, status), FALSE);
    m_pManage->m_VLWindow.SetDeviceStatus(self, status);
}

void CAVManage::OnDeviceStatus(DWORD aNode, DWORD aStatus, DWORD aChannel)
{
    CConfManage& manage = *m_pManage;
    VistorList* node = manage.m_ConfVLManage.FindVisitorList(CQuenSID(aNode));
    if (node && m_bVideo) {
        VistorList* camera = nullptr;
        for (VistorList* child = node->pChildList ? node->pChildList->GetHead() : nullptr; child;
             child = child->pNext) {
            if (child->userInfo.GetUserId().GetBuffer() == aChannel) {
                camera = child;
                break;
            }
        }
        node = camera;
    }
    if (!node || !node->pParent) {
        return;
    }
    const CQuenSID owner = node->pParent->userInfo.GetUserId();
    const CQuenRosterInfo& local = manage.m_ConfCreateInfo.m_UserInfo;
    const bool ownsLocal = owner.GetBuffer() == local.GetUserId().GetBuffer();
    const DWORD mask = m_bVideo ? KW_AV_VIDEO_MASK : KW_AV_VOICE_MASK;
    const DWORD permission = m_bVideo ? kVideoAllowed : kAudioAllowed;
    const DWORD old = node->userInfo.GetStatus();
    DWORD fresh = aStatus & mask;
    if (!ownsLocal) {
        // Only the server grants the permission bit; a participant's report keeps what the row had.
        fresh = (fresh & ~permission) | (old & permission);
    }
    DWORD status = (old & ~mask) | fresh;
    if ((status & kVideoAllowed) == 0 && (status & kVideoOn) != 0) {
        status &= ~(kVideoOn | kDeviceBit24 | kDeviceBit23);
    }
    if ((status & kAudioAllowed) == 0 && (status & kAudioOn) != 0) {
        status &= ~(kAudioOn | kAudioMute);
    }
    if (ownsLocal) {
        const DWORD localStatus = local.GetStatus();
        bool notify = false;
        if (m_bVideo) {
            notify = (localStatus & (kDeviceBit23 | kDeviceBit24)) == 0;
        } else {
            notify = ((status & kAudioOn) != 0 && (localStatus & kAudioOn) == 0) ||
                     ((status & kVideoOn) != 0 && (localStatus & kVideoOn) == 0);
        }
        if (notify) {
            DWORD foreground = 0;
            DWORD ours = 0;
            GetWindowThreadProcessId(GetForegroundWindow(), &foreground);
            GetWindowThreadProcessId(manage.m_hMainWnd, &ours);
            if (foreground != ours) {
                manage.StartFlashTimer();
            }
        }
    }
    const CKwString& name = node->userInfo.GetImUserName();
    const DWORD id = node->userInfo.GetUserId().GetBuffer();
    KW_INFO_TRACE(((status & kVideoOn) ? "AVManage HAVE VIDEO " : "AVManage NO VIDEO ") << name << "  " << id);
    KW_INFO_TRACE(((status & kAudioOn) ? "AVManage HAVE AUDIO " : "AVManage NO AUDIO ") << name << "  " << id);
    KW_INFO_TRACE(((status & kAudioMute) ? "AVManage KW_STATE_NEW_AUDIO_MUTE " : "AVManage NO KW_STATE_NEW_AUDIO_MUTE ")
                  << name << "  " << id);
    if (status == old) {
        return;
    }
    if (!m_bVideo) {
        const CQuenSID nodeId = node->userInfo.GetUserId();
        if (nodeId.GetBuffer() == local.GetUserId().GetBuffer()) {
            manage.m_ConfCreateInfo.m_UserInfo.SetStatus(status);
            if (IConference* conference = manage.GetConference()) {
                const int result = conference->SetUserStatus(old, status, nodeId);
                if (result != 0) {
                    KW_ERROR_TRACE(
                        "CAVManage::OnAVCommand AV_DEVICE_STATUS == commdType SetUserStatus rt = " << result);
                }
            }
        }
        manage.m_VLWindow.UpdateVisitor(manage.m_ConfVLManage.UpdateStatus(nodeId, status), FALSE);
        return;
    }
    CQuenRosterInfo record = node->userInfo;
    record.SetStatus(status);
    manage.m_VLWindow.UpdateVisitor(manage.m_ConfVLManage.UpdateChildVisitor(owner, record), TRUE);
    manage.m_VLWindow.UpdateButtons();
}

int CAVManage::OnCameraInfoUpdate(int aKind, DWORD aNode, void* aCamera)
{
    if (!aCamera || !m_pManage) {
        return 0;
    }
    const CAVCameraInfo& camera = *static_cast<const CAVCameraInfo*>(aCamera);
    KW_INFO_TRACE("CAVManage::OnCameraInfoUpdate userId = " << aNode << ", camInfo.channelID = " << camera.channelID
                                                            << ", camInfo.friendName = " << camera.friendName
                                                            << ", camInfo.cameraName = " << camera.cameraName);
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    const CQuenSID owner(aNode);
    VistorList* user = model.FindVisitorList(owner);
    if (!user) {
        return 0;
    }
    CQuenRosterInfo record;
    record.SetUserId(CQuenSID(camera.channelID));
    record.SetImUserId(CCmUserID(0, camera.channelID));
    record.SetImUserName(CameraRowName(user->userInfo.GetImUserName(), camera.friendName));
    record.SetExtension(camera.cameraName);
    VLChange none;
    const VLChange* change = &none;
    switch (aKind) {
    case 0:
        change = &model.AddChildVisitor(owner, record);
        break;
    case 2:
        for (VistorList* child = user->pChildList ? user->pChildList->GetHead() : nullptr; child;
             child = child->pNext) {
            if (child->userInfo.GetUserId().GetBuffer() == camera.channelID) {
                record.SetStatus(child->userInfo.GetStatus());
                change = &model.UpdateChildVisitor(owner, record);
                break;
            }
        }
        break;
    case 1:
        change = &model.DelChildVisitor(owner, record.GetUserId());
        break;
    default:
        break;
    }
    m_pManage->m_VLWindow.UpdateVisitor(*change, 0);
    return 0;
}

/*
 * Runs the video side of a conference node: local cameras are announced as session channels, and
 * the bits in each channel record's word tie subscriptions, play windows and the media engine
 * together. Session callbacks bring channel, resource and data changes, which update the maps
 * first and then the panel and engine. Panel commands enter through VideoWndCallBack and leave as
 * channel or resource updates. The host's synchronised view travels as resources and channel words
 * that other nodes mirror. The channel map owns the records while the rotation list holds bare
 * pointers to them, so a record has to leave that list before it is destroyed.
 */
#include "avComponentVideo.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformClock.h"
#include "KwUserWindows.h"
#include "QuenAVCPdu.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"
#include "avDialogPlace.h"

namespace {

// These two kinds extend the add, remove and modify kinds used on channels. Their numbers also
// index the prefix table in OnChannelUpdate, where 3 selects the subscribe text and 4 the
// unsubscribe text, so the numbers and the table have to stay in step.
constexpr CUpdateType kUpdateSubscribe = static_cast<CUpdateType>(3);
constexpr CUpdateType kUpdateUnsubscribe = static_cast<CUpdateType>(4);
// Read once per CreateChannelEngine call: a value of 0 gives the engine transport type 1, and a
// nonzero value gives type 2.
constexpr DWORD kOptionTransport = 4353;
constexpr DWORD kStatIntervalSeconds = 2;
// Length in bytes of the fixed RTP header. HandleVideoData reads the SSRC from bytes 8 to 11, so a
// shorter packet has no complete SSRC to read.
constexpr int kVideoRtpHead = 12;
constexpr int kIgnoredWord = 66;
// Received parameter units describe the picture by a size type and bring no width or height, so
// the set built from them gets this fixed pair.
constexpr int kUnitWidth = 320;
constexpr int kUnitHeight = 240;
// Values of the "hardwarevideocodec" setting, not the codec numbers the engine takes; Initialize
// translates 34 to 1 and 98 to 0.
constexpr int kHardwareCodecH263 = 34;
constexpr int kHardwareCodecH264 = 98;
constexpr DWORD kModuleVideo = 32;

// Codec number that SyncVideoCodec4Send323 gives a local camera while it is sent to the gateway.
// It lives at file scope, so the components of one process share it and the last Initialize
// decides its value.
int g_hardwareVideoCodec = 1;
// A timeGetTime value in milliseconds, which wraps to 0. SubVideoChannel subtracts it as an
// unsigned number, so the difference survives the wrap: a start at 0xFFFFFF00 and a reading of
// 0x100 give 512 ms.
DWORD g_lastCameraStart = 0;
// Tells a start at time 0 from no start so far. Without it the first subscriber would be measured
// against a time that was not recorded.
bool g_lastCameraStartSet = false;

// Serialises a unit into contiguous bytes. The block is sized by the unit's own length, and an
// encoding failure comes back as an empty string, which is what the callers test before they send.
template <class Unit>
std::string EncodeUnit(const Unit& aUnit)
{
    CKwMessageBlock block(aUnit.GetLength());
    if (aUnit.Encode(block) != 0) {
        return std::string();
    }
    return block.FlattenChained();
}

} // namespace

// Called with the current time when SubVideoChannel starts a camera, and once more at the first
// subscription, which then measures an elapsed time of 0.
void CVideoComponent::SetLastCameraStart(DWORD aTime)
{
    g_lastCameraStart = aTime;
    g_lastCameraStartSet = true;
}

CVideoComponent::CVideoComponent(HWND aParent) : CAVComponentBase(aParent)
{
    // The log macros print this number as the "Module:" prefix, so it tells these lines from those
    // of another component.
    m_nModule = kModuleVideo;
    m_nMeetingType = 0;
    m_nPrivilege = 0;
}

// The engine goes before the panel because it was initialised with the panel's window and may
// still hold play windows given through SetShowWnd. Its device change handler also captures this
// object, so it has to go while the object is whole. The timers are cancelled so that OnTimer is
// not called on a destroyed component, and the kept loop pictures are freed by hand because the
// map holds bare pointers.
CVideoComponent::~CVideoComponent()
{
    m_pVideoChannel.reset();
    m_pVideoPresentPanel.reset();
    if (m_statTimer.IsScheduled()) {
        m_statTimer.Cancel();
    }
    if (m_loopTimer.IsScheduled()) {
        m_loopTimer.Cancel();
    }
    FreeLoopPictures();
    KW_AV_STAT(" CVideoComponent::~CVideoComponent() leave.");
}

// The base runs first because it supplies the meeting type and parent window used below; its error
// is returned before any video state changes. An embedded meeting gets no panel and no engine
// here: its windows come from SetVideoWnd, and the engine is made later by CheckDevice or
// LoadDevice.
int CVideoComponent::Initialize(IContainerBase* aContainer, int aComponentType)
{
    KW_AV_STAT(" CVideoComponent::Initialize. Enter");
    int rv = CAVComponentBase::Initialize(aContainer, aComponentType);
    if (rv != 0) {
        return rv;
    }
    m_pVideoChannel.reset();
    if (m_nMeetingType == KW_VIDEO_MEETING_EMBEDDED) {
        SaveSettingInt(KW_AV_SETTINGS_SECTION, "MultiCameraEnable", 0);
        SaveSettingInt(KW_AV_SETTINGS_SECTION, "cloudEnable", 0);
    }
    const int integrate = KwAVReadSettingInt("IntergrateValue", 0);
    KW_AV_STAT(" CVideoComponent::Initialize. IntergrateValue: " << integrate);
    // Bit 0x20 decides between several cameras and one. A stored value of 0x30 contains it and
    // writes MultiCameraEnable 1; 0x10, or the default 0 of a missing setting, writes
    // MultiCameraEnable 0 and UsingSignleCamera 1.
    if ((integrate & 0x20) == 0) {
        SaveSettingInt(KW_AV_SETTINGS_SECTION, "MultiCameraEnable", 0);
        SaveSettingInt(KW_AV_SETTINGS_SECTION, "UsingSignleCamera", 1);
    } else {
        SaveSettingInt(KW_AV_SETTINGS_SECTION, "MultiCameraEnable", 1);
    }
    const int codec = KwAVReadSettingInt("hardwarevideocodec", 1);
    // 34 becomes 1, 98 becomes 0, and another number passes through unchanged, so a missing
    // setting, read as 1, stays 1.
    g_hardwareVideoCodec = codec == kHardwareCodecH263 ? 1 : (codec == kHardwareCodecH264 ? 0 : codec);
    // The panel has to come first because CreateChannelEngine passes the panel's window to the
    // engine. Initialize returns 0 even when one of these steps fails; AttachPlayWnd tries again
    // to create a missing panel when a video is opened.
    CreatePresentPanel(m_hWndTopParent);
    if (m_nMeetingType != KW_VIDEO_MEETING_EMBEDDED) {
        CreateChannelEngine();
    }
    KW_AV_STAT(" CVideoComponent::Initialize. Leave");
    return 0;
}

// Creates the panel, or moves an existing one under the new parent. A result of 0 does not prove
// that a panel exists: an embedded meeting returns 0 without one, so users of m_pVideoPresentPanel
// still check it for null.
int CVideoComponent::CreatePresentPanel(HWND aParent)
{
    KW_AV_STAT(" CVideoComponent::CreatePresentPanel. Enter");
    if (m_nMeetingType == KW_VIDEO_MEETING_EMBEDDED) {
        KW_AV_INFO(" CVideoComponent::CreatePresentPanel. YP conf type, not create panel self.");
        return 0;
    }
    if (aParent == nullptr || !IsWindow(aParent)) {
        KW_AV_ERROR(" CVideoComponent::CreatePresentPanel, m_hWndTopParent is NULL.");
        return KW_ERROR_NULL_POINTER;
    }
    // An existing panel is given a new parent instead of being rebuilt, which keeps its play
    // windows and the engine's links to them.
    if (m_pVideoPresentPanel != nullptr && m_pVideoPresentPanel->GetHwnd() != nullptr) {
        SetParent(m_pVideoPresentPanel->GetHwnd(), aParent);
        KW_AV_WARN(" CVideoComponent::CreatePresentPanel, m_pVideoPresentPanel exist.");
        return 0;
    }
    m_pVideoPresentPanel = std::make_unique<CVideoPresentWnd>(this);
    if (m_pVideoPresentPanel->Create(aParent) == nullptr) {
        KW_AV_ERROR(" CVideoComponent::CreatePresentPanel, can not create VideoPresentWnd.");
        // A panel object without a window is dropped, so a null member keeps meaning that there is
        // no panel and the next call starts afresh.
        m_pVideoPresentPanel.reset();
        return KW_ERROR_FAILURE;
    }
    KW_AV_STAT(" CVideoComponent::CreatePresentPanel. Leave");
    return 0;
}

// Can be called repeatedly: the engine is built once, while the transport type and the reported
// device status are refreshed on each call that gets past initialisation. LoadDevice, CheckDevice
// and Initialize all come here.
int CVideoComponent::CreateChannelEngine()
{
    KW_AV_STAT(" CVideoComponent::CreateChannelEngine Enter");
    if (m_pVideoChannel != nullptr) {
        KW_AV_INFO(" CVideoComponent::CreateChannelEngine, videoChannel arleady exist.");
    } else {
        m_pVideoChannel = std::make_unique<CVideoChannel>();
        // The handler captures this component, which is sound because the component owns the
        // engine and destroys it in its own destructor.
        m_pVideoChannel->SetDeviceChangeHandler([this] { ReassignCameras(); });
        HWND panel = m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->GetHwnd() : nullptr;
        int rv = m_pVideoChannel->Initlize(this, panel);
        if (rv != 0) {
            KW_AV_ERROR(" CVideoComponent::CreateChannelEngine, m_pVideoChannel->Initlize failed. ");
            return rv;
        }
    }
    if (m_pSessionClient != nullptr && m_pVideoChannel->GetEngine() != nullptr) {
        // Starts at 0, so transport type 1 is used when the session leaves the value untouched.
        DWORD transport = 0;
        m_pSessionClient->GetOpt(kOptionTransport, &transport);
        m_pVideoChannel->SetTansPortType(transport != 0 ? 2 : 1);
    }
    // The second argument 0 asks for the user form of the status record, which also counts the
    // devices again.
    UpdateDeviceStatus(m_myRosterInfo.GetUserId().GetBuffer(), 0);
    KW_AV_STAT(" CVideoComponent::CreateChannelEngine Leave");
    return 0;
}

// Runs from the engine's device change handler. The slots are reset first, so the status report
// that follows counts devices against the new assignment.
void CVideoComponent::ReassignCameras()
{
    // A camera came or went: the slots follow the devices, and the announced channels follow the slots.
    if (m_pVideoChannel == nullptr) {
        return;
    }
    m_pVideoChannel->ResetCameraIndex();
    UpdateDeviceStatus(m_myRosterInfo.GetUserId().GetBuffer(), 0);
}

// Sends the container a record of three words in one of two forms. With flag 0 it is user id,
// status, 0. Otherwise aId is a channel, and the record is owner id, state bits, channel id. For a
// viewed channel 0x1201 owned by 0x1200 that gives 0x1200, 0xA0000000, 0x1201. The record lives on
// the stack and is gone once this method returns.
void CVideoComponent::UpdateDeviceStatus(DWORD aId, DWORD aChannelFlag)
{
    DWORD record[3] = {aId, 0, 0};
    if (aChannelFlag == 0) {
        if (SameNode(CQuenSID(aId), m_myRosterInfo.GetUserId())) {
            DWORD status = m_myRosterInfo.GetStatus();
            const bool device = m_pVideoChannel != nullptr && m_pVideoChannel->GetEngine() != nullptr &&
                                m_pVideoChannel->UpdateDeviceCount() > 0;
            // The device bit of this node's own roster entry is recomputed from the current device
            // count while its other status bits are kept. No engine counts as no device.
            status = device ? (status | KW_VIDEO_STATUS_DEVICE) : (status & ~KW_VIDEO_STATUS_DEVICE);
            m_myRosterInfo.SetStatus(status);
            record[1] = status;
        } else {
            const CSessRosterInfo* roster = FindSessRoster(CQuenSID(aId));
            if (roster == nullptr) {
                // An unknown user has no status to report: a record with empty fields would clear theirs.
                KW_AV_WARN(" CVideoComponent::UpdateDeviceStatus, user not in roster: " << aId);
                return;
            }
            record[1] = roster->GetSessWord();
        }
    } else {
        const CQuenChannel* channel = FindChannel(CQuenSID(aId));
        if (channel == nullptr) {
            KW_AV_WARN(" CVideoComponent::UpdateDeviceStatus, channel not found: " << aId);
            return;
        }
        record[0] = channel->GetOwnerId().GetBuffer();
        // 0x80000000 marks the record as the channel form; 0x20000000 is added while this node
        // views the channel.
        record[1] = 0x80000000u | ((channel->GetChannelWord() & av_Channel_subed) != 0 ? 0x20000000u : 0u);
        record[2] = aId;
    }
    KW_AV_STAT(" CVideoComponent::UpdateDeviceStatus, id: " << record[0] << ", status: " << record[1]);
    SendUpCommand(KW_VIDEO_CMD_DEVICE_STATUS, record);
}

// Creates the engine on demand and reports the device count both as the result and in aState. When
// the engine cannot be made, the result is the error of CreateChannelEngine instead of a count, so
// a caller that needs a plain count reads aState, which was cleared first.
int CVideoComponent::CheckDevice(DWORD, DWORD* aState)
{
    if (aState != nullptr) {
        *aState = 0;
    }
    int rv = 0;
    if (m_pVideoChannel == nullptr) {
        rv = CreateChannelEngine();
    }
    if (m_pVideoChannel != nullptr && m_pVideoChannel->GetEngine() != nullptr) {
        const int count = m_pVideoChannel->UpdateDeviceCount();
        if (aState != nullptr) {
            *aState = static_cast<DWORD>(count);
        }
        return count;
    }
    return rv;
}

// Takes different data in the two meeting kinds. Normally the first entry is the parent window for
// the panel, and a failure to build it is logged while 0 is still returned. In an embedded meeting
// the array holds aCount window records, which are copied and replace the earlier list.
int CVideoComponent::SetVideoWnd(HWND* aWindows, int aCount)
{
    // Only the low byte counts: 0x0102 means 2 entries, and 0x0100 means none and is turned away
    // below.
    const int count = aCount & 0xFF;
    if (aWindows == nullptr || count == 0) {
        KW_AV_WARN(" CVideoComponent::SetVideoWnd param NULL or num zero.");
        return 0;
    }
    if (m_nMeetingType != KW_VIDEO_MEETING_EMBEDDED) {
        if (CreatePresentPanel(aWindows[0]) != 0) {
            KW_AV_ERROR(" CVideoComponent::SetVideoWnd createpresentpanel failed.");
        }
        return 0;
    }
    // The host program's records: a window and the participant whose video belongs in it.
    const YPPlayWnd* records = reinterpret_cast<const YPPlayWnd*>(aWindows);
    m_ypWnds.assign(records, records + count);
    return 0;
}

// Brings video back after UnloadDevice. The engine has to exist before the cameras can be listed,
// so it comes first, then the local channels are announced, and then the views that were open are
// restored.
int CVideoComponent::LoadDevice()
{
    KW_AV_STAT(" CVideoComponent::LoadDevice.");
    CreateChannelEngine();
    CreateLocalVideoChannel();
    for (auto& entry : m_mapVideoChannel) {
        CQuenChannel* record = entry.second.get();
        // The viewed bit outlives UnloadDevice and serves here as the list of videos to reopen. A
        // new engine knows none of the windows, so each such channel is subscribed again and
        // attached to its window again.
        if ((record->GetChannelWord() & av_Channel_subed) == 0) {
            continue;
        }
        CUpdateChannel update(*record, kUpdateSubscribe);
        if (UpdateChannel(&update) != 0) {
            KW_AV_WARN(" CVideoComponent::LoadDevice subChannel failed.");
        }
        AttachPlayWnd(record);
    }
    if (m_pVideoPresentPanel != nullptr && m_pVideoChannel != nullptr) {
        // A new engine does not know the panel's 4:3 choice, so it is handed over here.
        m_pVideoChannel->SetView43Mode(m_pVideoPresentPanel->Is43());
    }
    return 0;
}

// The removal of the local channels is requested before the engine goes. Records and their viewed
// bits are left alone here, which is what LoadDevice relies on.
int CVideoComponent::UnloadDevice()
{
    KW_AV_STAT(" CVideoComponent::UnloadDevice.");
    DestroyLocalVideoChannel();
    m_pVideoChannel.reset();
    return 0;
}

// The container hears the join result and device count even when the join failed. After a
// successful join, local channels are announced if there is a camera, and the rate timer starts.
// The last part is for the host and clears view resources left on the server.
void CVideoComponent::OnUserJoinSession(int aResult)
{
    DWORD devices = 0;
    CheckDevice(0, &devices);
    if (m_pContainerAV != nullptr) {
        m_pContainerAV->OnAVComponentReady(m_myRosterInfo.GetUserId().GetBuffer(), devices,
                                           static_cast<DWORD>(aResult));
    }
    if (aResult == 0) {
        if (devices != 0) {
            CreateLocalVideoChannel();
        }
        m_statTimer.Schedule(this, CKwTimeValue(kStatIntervalSeconds, 0), 0);
        // Start of the first measuring period, so the first rate covers the time since the join
        // and not since system start.
        m_statTick = GetTickCount64();
    }
    if (!GetPriviledge(2)) {
        return;
    }
    // The host takes back the view it may have left synchronised on the server.
    const DWORD self = m_myRosterInfo.GetUserId().GetBuffer();
    // The removal carries an empty name, value 0 and this node's id. If it fails, the loop count's
    // removal is not attempted.
    CUpdateResource sync(CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SYNC), CKwString(), 0, self),
                         UPDATE_TYPE_REMOVE);
    if (UpdateResource(&sync) != 0) {
        KW_AV_ERROR(" CVideoComponent::OnUserJoinSession UpdateResource for sync failed.");
        return;
    }
    CUpdateResource loop(CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_LOOP_NUM), CKwString(), 0, self),
                         UPDATE_TYPE_REMOVE);
    if (UpdateResource(&loop) != 0) {
        KW_AV_ERROR(" CVideoComponent::OnUserJoinSession UpdateResource for loop failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::OnUserJoinSession remove sync and loop res from svr.");
}

// Asks the session to add one channel per usable camera slot. Nothing is stored here: the record
// appears when the session reports the new channel and AddVideoChannel runs. An audience member
// announces no camera, and neither does a node without an engine.
int CVideoComponent::CreateLocalVideoChannel()
{
    KW_AV_INFO(" CVideoComponent::CreateLocalVideoChannel()");
    if ((m_myRosterInfo.GetRole() & KW_VIDEO_ROLE_AUDIENCE) != 0 || m_pVideoChannel == nullptr) {
        return 0;
    }
    std::vector<CCameraChannelInfo> cameras;
    m_pVideoChannel->GetCameraChannelInfo(cameras);
    for (size_t p = 0; p < cameras.size(); ++p) {
        const CCameraChannelInfo& camera = cameras[p];
        KW_AV_INFO(" CVideoChannel::CreateLocalVideoChannel, ("
                   << camera.cameraIndex << " | " << camera.channelId.GetBuffer() << " | " << camera.cameraName.size()
                   << ")");
        // A negative index means the slot has no camera. It is skipped but still uses up its
        // position, so the encode id below remains the slot number.
        if (camera.cameraIndex < 0) {
            continue;
        }
        // The channel's name field starts with one byte holding the slot number plus one, followed
        // by the camera name in two-byte characters. Slot 0 is written as 1, and
        // GetEncodeIdFromData subtracts the one again, which leaves -1 free for "no id".
        CKwString data(1, static_cast<char>(p + 1));
        data += camera.cameraName;
        // The channel id is left empty in the request. The id reported back by the session is tied
        // to the camera in PushInVideoUserMap.
        CQuenChannel channel(CQuenSID(), m_myRosterInfo.GetUserId(), KW_VIDEO_CHANNEL_TYPE, data, 0);
        CUpdateChannel update(channel, UPDATE_TYPE_ADD);
        if (UpdateChannel(&update) != 0) {
            KW_AV_WARN(" CVideoComponent::CreateLocalVideoChannel add a channnel failed.");
        }
    }
    return 0;
}

// Sends a removal request for every channel owned by this node and goes on after a failure. The
// map itself is not changed; the records go when the session reports the removal, or when OnDetach
// clears the map.
int CVideoComponent::DestroyLocalVideoChannel()
{
    KW_AV_INFO(" CVideoComponent::DestroyLocalVideoChannel()");
    for (auto& entry : m_mapVideoChannel) {
        const CQuenChannel& record = *entry.second;
        if (!SameNode(record.GetOwnerId(), m_myRosterInfo.GetUserId())) {
            continue;
        }
        CUpdateChannel update(record, UPDATE_TYPE_REMOVE);
        if (UpdateChannel(&update) != 0) {
            KW_AV_WARN(" CVideoComponent::DestroyLocalVideoChannel del a channnel failed.");
        } else {
            KW_AV_INFO(" CVideoComponent::DestroyLocalVideoChannel del: " << record.GetChannelId().GetBuffer());
        }
    }
    return 0;
}

// Leaves the session in an order that matters: sending stops, the local channels are withdrawn
// while the base still holds the session, and windows are detached while their records exist. The
// rotation list is cleared before the map because its pointers refer to the map's records. The
// base runs last.
void CVideoComponent::OnDetach(int aReason)
{
    KW_AV_STAT(" CVideoComponent::OnDetach enter.");
    if (m_pVideoChannel != nullptr) {
        m_pVideoChannel->StopSend(TRUE, static_cast<DWORD>(-1));
    }
    DestroyLocalVideoChannel();
    for (auto& entry : m_mapVideoChannel) {
        DetachPlayWnd(entry.second.get());
    }
    m_vecLoopChannel.clear();
    m_mapVideoChannel.clear();
    m_mapVideoUser.clear();
    // Empty slots make OwnResource answer with an add in the next session, instead of modifying a
    // resource that session does not have.
    for (auto& resource : m_resources) {
        resource.reset();
    }
    if (m_statTimer.IsScheduled()) {
        m_statTimer.Cancel();
    }
    CAVComponentBase::OnDetach(aReason);
    KW_AV_STAT(" CVideoComponent::OnDetach enter.");
}

// One callback serves both timers, told apart by address. The loop timer advances the camera
// rotation; the other turns the byte counts into the rate text on the play windows.
void CVideoComponent::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_loopTimer) {
        KW_AV_INFO(" CVideoComponent::OnTimer loopTimer, time: " << timeGetTime());
        LoopingVideoProc();
        return;
    }
    if (aId != &m_statTimer) {
        return;
    }
    // The received bit rates since the last refresh (the first since the timer started); the counts start again.
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG elapsed = now - m_statTick;
    std::vector<std::pair<DWORD, uint64_t>> rates;
    {
        // The rates are collected under the lock and written to the windows after it is released,
        // so threads that call AddRecvBytes do not wait for window work.
        CKwMutexGuard guard(m_bytesLock);
        // Leaving here keeps both the counts and the start tick, so the next refresh spreads the
        // bytes over the longer time. The check for 0 also protects the division below.
        if (elapsed == 0 || m_pVideoPresentPanel == nullptr || m_mapRecvBytes.empty()) {
            return;
        }
        for (auto& entry : m_mapRecvBytes) {
            // Bits per millisecond equal kilobits per second: 250000 bytes in 2000 ms give 250000
            // * 8 / 2000 = 1000 kbps.
            rates.emplace_back(entry.first.GetBuffer(), entry.second * 8 / elapsed);
            entry.second = 0;
        }
        m_statTick = now;
    }
    for (const auto& rate : rates) {
        if (CVideoPlayWnd* wnd = m_pVideoPresentPanel->FindPlayWnd(rate.first, nullptr, FALSE); wnd != nullptr) {
            wnd->SetStatText(std::to_string(rate.second) + " kbps");
        }
    }
}

// Adds to the count of one id, creating it at zero on first use. Received video is counted under
// its SSRC and data sent by SendComponentData under its destination, and since sending may happen
// on another thread the map is guarded by m_bytesLock.
void CVideoComponent::AddRecvBytes(DWORD aChannelId, uint64_t aBytes)
{
    CKwMutexGuard guard(m_bytesLock);
    m_mapRecvBytes[CQuenSID(aChannelId)] += aBytes;
}

// Gives the bytes counted since the rate timer last reset them, not a total for the session. An
// unknown id gives 0.
uint64_t CVideoComponent::RecvBytes(DWORD aChannelId)
{
    CKwMutexGuard guard(m_bytesLock);
    auto it = m_mapRecvBytes.find(CQuenSID(aChannelId));
    return it != m_mapRecvBytes.end() ? it->second : 0;
}

// Maps a resource type to its slot. Null means either a type outside the supported range or a
// resource that is not set. The slot keeps ownership, and the pointer dies when AddResource
// replaces the object or RemoveResource clears it, so it is looked up afresh for each use.
CQuenResource* CVideoComponent::ResourceOf(DWORD aType)
{
    if (aType < KW_VIDEO_RES_SEND_TO_323 || aType > KW_VIDEO_RES_PIP) {
        return nullptr;
    }
    return m_resources[aType - KW_VIDEO_RES_SEND_TO_323].get();
}

// Applies the session's resource changes in order. A failed entry is logged and the next one is
// still handled, and an update kind without a case is skipped.
void CVideoComponent::OnUpdateResource(WORD aCount, CUpdateResource* aResources)
{
    KW_AV_INFO(" CVideoComponent::OnUpdateResource Enter.");
    for (WORD i = 0; aResources != nullptr && i < aCount; ++i) {
        const CUpdateResource& update = aResources[i];
        switch (update.m_UpdateType) {
        case UPDATE_TYPE_ADD:
            if (AddResource(update.m_Resource) != 0) {
                KW_AV_WARN(" CVideoComponent::OnUpdateResource, add res failed.");
            }
            break;
        case UPDATE_TYPE_REMOVE:
            RemoveResource(update.m_Resource);
            break;
        case UPDATE_TYPE_MODIFY:
            if (ModifyResource(update.m_Resource) != 0) {
                KW_AV_WARN(" CVideoComponent::OnUpdateResource, modify res failed.");
            }
            break;
        default:
            break;
        }
    }
}

// Turns sending to the gateway on or off for one channel. Values up to 10 are not taken as channel
// ids, the same limit AddVideoChannel uses for "nothing chosen". A local camera may need another
// codec and goes through SyncVideoCodec4Send323; for a remote one the engine's mark is enough.
void CVideoComponent::PutOn323(DWORD aChannelId, BOOL aOn)
{
    if (aChannelId <= 10) {
        return;
    }
    if (IsLocalChannel(CQuenSID(aChannelId))) {
        SyncVideoCodec4Send323(CQuenSID(aChannelId), aOn);
    } else if (m_pVideoChannel != nullptr) {
        m_pVideoChannel->SetSend2323(aChannelId, aOn);
    }
}

// A count of 0 is how the end of a rotation is published, so it removes the loop windows instead
// of creating none.
void CVideoComponent::ApplyLoopNum(DWORD aCount)
{
    if (aCount != 0) {
        CreateLoopPlayWnd(static_cast<int>(aCount));
    } else {
        DestroyLoopPlayWnd();
    }
}

// Stores the resource and then acts on it. The order is needed because IsSyncVideo and the two
// mirror methods read the slots and not the argument. A type outside the range is ignored and
// reported as success.
int CVideoComponent::AddResource(const CQuenResource& aRecord)
{
    const DWORD type = aRecord.GetType();
    const DWORD value = aRecord.GetValue();
    KW_AV_INFO(" CVideoComponent::AddResource, value: " << value << ", ownid: " << aRecord.GetParam1()
                                                        << ", type: " << type);
    if (type < KW_VIDEO_RES_SEND_TO_323 || type > KW_VIDEO_RES_PIP) {
        KW_AV_INFO(" CVideoComponent::AddResource no use or not support now.");
        return 0;
    }
    m_resources[type - KW_VIDEO_RES_SEND_TO_323] = std::make_unique<CQuenResource>(aRecord);
    const bool host = GetPriviledge(2) != 0;
    switch (type) {
    case KW_VIDEO_RES_SEND_TO_323:
        KW_AV_INFO(" CVideoComponent::AddResource m_pResForSendTo323: " << value);
        PutOn323(value, TRUE);
        break;
    case KW_VIDEO_RES_LOOP_NUM:
        ApplyLoopNum(value);
        break;
    case KW_VIDEO_RES_SYNC: {
        // Bit 8 of the value says that the view is synchronised. The host answers by publishing
        // its channel words for others to follow; the others stop their own rotation and copy the
        // host's layout.
        if ((value & 8) != 0) {
            if (host) {
                ModifyAllVideoChannels(FALSE);
            } else {
                if (m_pVideoPresentPanel != nullptr) {
                    m_pVideoPresentPanel->GetCaptionWnd().StopLoop(FALSE);
                }
                SyncVideoLayout();
            }
        }
        // The container receives 8 or 0, so the word has to be tested for nonzero and not compared
        // with 1.
        DWORD sync = value & 8;
        SendUpCommand(KW_VIDEO_CMD_SYNC, &sync);
        break;
    }
    case KW_VIDEO_RES_LAYOUT:
        if (!host) {
            SyncVideoLayout();
        }
        break;
    default:
        if (!host) {
            SyncVideoPip();
        }
        break;
    }
    return 0;
}

// Changes a resource already stored here and reports an error for one that was not added before.
// The stored object is overwritten in place, so its address stays the same.
int CVideoComponent::ModifyResource(const CQuenResource& aRecord)
{
    const DWORD type = aRecord.GetType();
    const DWORD value = aRecord.GetValue();
    KW_AV_INFO(" CVideoComponent::ModifyResource, value: " << value << ", ownid: " << aRecord.GetParam1()
                                                           << ", type: " << type);
    if (type < KW_VIDEO_RES_SEND_TO_323 || type > KW_VIDEO_RES_PIP) {
        return 0;
    }
    std::unique_ptr<CQuenResource>& slot = m_resources[type - KW_VIDEO_RES_SEND_TO_323];
    if (slot == nullptr) {
        static const char* const kMissing[] = {" CVideoComponent::ModifyResource m_pResForSendTo323 NULL.",
                                               " CVideoComponent::ModifyResource m_pResForLoopNum NULL.",
                                               " CVideoComponent::ModifyResource m_pResForSyncVideo NULL."};
        // The table has texts for the first three types; a missing layout or picture-in-picture
        // resource returns the same error without a log line.
        if (type <= KW_VIDEO_RES_SYNC) {
            KW_AV_ERROR(kMissing[type - KW_VIDEO_RES_SEND_TO_323]);
        }
        return KW_ERROR_NULL_POINTER;
    }
    // Taken before the record is overwritten, because the channel that loses the gateway is known
    // from the old value alone.
    const DWORD before = slot->GetValue();
    *slot = aRecord;
    const bool host = GetPriviledge(2) != 0;
    switch (type) {
    case KW_VIDEO_RES_SEND_TO_323:
        KW_AV_INFO(" CVideoComponent::ModifyResource RESOURCE_SENDTO323_INFO: " << value);
        // An update with the same channel is skipped, which spares the camera a needless restart.
        // On a change the new channel is put on the gateway before the old one is taken off.
        if (value != before) {
            PutOn323(value, TRUE);
            PutOn323(before, FALSE);
        }
        break;
    case KW_VIDEO_RES_LOOP_NUM:
        ApplyLoopNum(value);
        if (m_pVideoPresentPanel != nullptr && !host) {
            m_pVideoPresentPanel->GetCaptionWnd().SetLoopStatus(value, IsSyncVideo());
        }
        break;
    case KW_VIDEO_RES_SYNC: {
        if ((value & 8) != 0) {
            if (host) {
                ModifyAllVideoChannels(FALSE);
            } else if (m_pVideoPresentPanel != nullptr) {
                m_pVideoPresentPanel->GetCaptionWnd().StopLoop(FALSE);
            }
        }
        // Runs with the bit set and with it cleared: SyncVideoLayout has a branch for each, and
        // the second one undoes the mirrored view.
        if (!host) {
            SyncVideoLayout();
        }
        DWORD sync = value & 8;
        SendUpCommand(KW_VIDEO_CMD_SYNC, &sync);
        break;
    }
    case KW_VIDEO_RES_LAYOUT:
        if (!host) {
            SyncVideoLayout();
        }
        break;
    default:
        if (!host) {
            SyncVideoPip();
        }
        break;
    }
    return 0;
}

// Empties the slot before the mirror methods run, so they see the resource as gone and fall back
// to their unsynchronised state. The loop windows need no slot and are removed first.
int CVideoComponent::RemoveResource(const CQuenResource& aRecord)
{
    const DWORD type = aRecord.GetType();
    KW_AV_INFO(" CVideoComponent::RemoveResource, value: " << aRecord.GetValue() << ", ownid: " << aRecord.GetParam1()
                                                           << ", type: " << type);
    if (type < KW_VIDEO_RES_SEND_TO_323 || type > KW_VIDEO_RES_PIP) {
        KW_AV_INFO(" CVideoComponent::RemoveResource no use or not support now.");
        return 0;
    }
    if (type == KW_VIDEO_RES_LOOP_NUM) {
        DestroyLoopPlayWnd();
    }
    m_resources[type - KW_VIDEO_RES_SEND_TO_323].reset();
    const bool host = GetPriviledge(2) != 0;
    if (type == KW_VIDEO_RES_SYNC) {
        if (m_pVideoPresentPanel != nullptr) {
            m_pVideoPresentPanel->GetCaptionWnd().SetSyncStatus(FALSE);
        }
        DWORD sync = 0;
        SendUpCommand(KW_VIDEO_CMD_SYNC, &sync);
    } else if (type == KW_VIDEO_RES_LAYOUT && !host) {
        SyncVideoLayout();
    } else if (type == KW_VIDEO_RES_PIP && !host) {
        SyncVideoPip();
    }
    return 0;
}

// Makes a non-host panel follow the host's resources, or returns it to a free view once
// synchronisation has ended. It can be called after any change of the layout, sync or loop
// resource because it rebuilds the whole state from the slots.
void CVideoComponent::SyncVideoLayout()
{
    if (m_pVideoPresentPanel == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SyncVideoLayout panel NULL.");
        return;
    }
    CVideoCaptionWnd& caption = m_pVideoPresentPanel->GetCaptionWnd();
    if (IsSyncVideo()) {
        // The host's own view is the model; everybody else mirrors it.
        if (GetPriviledge(2)) {
            return;
        }
        caption.SetSyncStatus(TRUE);
        // The sync slot is certain to be filled here, since IsSyncVideo was just true. Bit 0x20 of
        // the same word carries the host's 4:3 choice.
        const BOOL b43 = (ResourceOf(KW_VIDEO_RES_SYNC)->GetValue() & 0x20) != 0;
        caption.SetView43Status(b43, FALSE);
        if (m_pVideoChannel != nullptr) {
            m_pVideoChannel->SetView43Mode(b43);
        }
        if (const CQuenResource* layout = ResourceOf(KW_VIDEO_RES_LAYOUT); layout != nullptr) {
            // The layout value is 0 for a flat view, and otherwise names the video in the first
            // window. NotifyVideoLayout writes it by the same rule.
            m_pVideoPresentPanel->GetClientWnd().SetFirstWnd(layout->GetValue());
            caption.SetFlatStatus(layout->GetValue() == 0, FALSE);
        } else {
            KW_AV_WARN(" CVideoComponent::SyncVideoLayout m_pResForVLayout null");
        }
        const CQuenResource* loop = ResourceOf(KW_VIDEO_RES_LOOP_NUM);
        // A missing loop resource counts as no rotation.
        caption.SetLoopStatus(loop != nullptr ? loop->GetValue() : 0, TRUE);
        m_pVideoPresentPanel->RelayoutVideo();
        m_pVideoPresentPanel->UpdateButtonState();
    } else {
        // Leaving the synchronised view puts back the flat 4:3 defaults. A non-host also ends the
        // mirrored rotation and closes its videos, unless the host still forces a channel on it;
        // that channel has to stay open.
        caption.SetSyncStatus(FALSE);
        caption.SetFlatStatus(TRUE, TRUE);
        caption.SetView43Status(TRUE, TRUE);
        m_pVideoPresentPanel->UpdateButtonState();
        if (!GetPriviledge(2)) {
            CancelSyncLoop();
            if (!HasMustSubChannel()) {
                CloseAllVideo();
            }
        }
    }
    // Comes last because the topmost state depends on the full-screen bits and on the sync state
    // settled above. A host in the synchronised view has returned earlier.
    SyncVideoPip();
}

// Needs both the resource and its bit 8. A value of 0x28 is synchronised in 4:3, while 0x20
// remembers the 4:3 choice with synchronisation off.
BOOL CVideoComponent::IsSyncVideo()
{
    const CQuenResource* sync = ResourceOf(KW_VIDEO_RES_SYNC);
    return sync != nullptr && (sync->GetValue() & 8) != 0;
}

// Answers whether this node may do a kind of action, from its role, its privilege bits and the
// present view. Kinds 2, 4 and 32 belong to the host. Kinds 1 and 8 are also open to presenters,
// assistants and holders of the matching privilege bit while nothing is forced. Kind 16 ignores
// the view state, and 64 and 128 are closed by synchronisation. An unknown kind is refused.
BOOL CVideoComponent::GetPriviledge(int aKind)
{
    KW_AV_INFO(" CVideoComponent::GetPriviledge type: " << aKind);
    const DWORD role = m_myRosterInfo.GetRole();
    const bool host = (role & ROLE_HOST) != 0;
    const bool audience = (role & KW_VIDEO_ROLE_AUDIENCE) != 0;
    const bool presenter = (role & (ROLE_PRESENTOR | ROLE_ASSISTANT)) != 0;
    // Forced viewing in either form, a synchronised view or a must-see channel, suspends the
    // rights that depend on this. An attendee with privilege 0x20000000 has kind 1 until the host
    // synchronises, and has it again afterwards.
    const bool free = !IsSyncVideo() && !HasMustSubChannel();
    switch (aKind) {
    case 1:
        return !audience && (host || (free && (presenter || (m_nPrivilege & 0x20000000u) != 0)));
    case 2:
    case 4:
    case 32:
        return host;
    case 8:
        return !audience && (host || (free && (presenter || (m_nPrivilege & 0x40000000u) != 0)));
    case 16:
        return !audience && (host || presenter);
    case 64:
    case 128:
        return !audience && (host || !IsSyncVideo());
    default:
        return FALSE;
    }
}

// Both ids have to be nonzero before they are compared. Before a host is known its id is 0, and a
// sender id of 0 would then match it.
bool CVideoComponent::FromHost(const CQuenSID& aSender)
{
    return aSender.GetBuffer() != 0 && m_hostSID.GetBuffer() != 0 && SameNode(aSender, m_hostSID);
}

// ---- channel records and the video user map ----

CQuenChannel* CVideoComponent::FindChannel(const CQuenSID& aChannelId)
{
    // The map owns the record through a pointer, so the returned address holds until the channel
    // is removed, however many others are added meanwhile.
    auto it = m_mapVideoChannel.find(aChannelId);
    return it != m_mapVideoChannel.end() ? it->second.get() : nullptr;
}

// A channel that is not in the map counts as not local. Callers that must tell an unknown channel
// from a remote one use FindChannel first.
BOOL CVideoComponent::IsLocalChannel(const CQuenSID& aChannelId)
{
    const CQuenChannel* record = FindChannel(aChannelId);
    return record != nullptr && SameNode(record->GetOwnerId(), m_myRosterInfo.GetUserId());
}

// Tells whether the host forces at least one channel on the viewers. The answer comes from the
// stored channel words, so the bit has to be written to the record before methods that ask this
// are called.
BOOL CVideoComponent::HasMustSubChannel()
{
    for (auto& entry : m_mapVideoChannel) {
        if ((entry.second->GetChannelWord() & av_Channel_mustsub) != 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// Extracts the camera name from the channel's name field: byte 0 is the encode id, then come
// two-byte characters, low byte first, up to a zero pair or the end. A field of 8 bytes gives (8 -
// 1) / 2 = 3 characters and its odd last byte is dropped. The result keeps two bytes per
// character.
CKwString CVideoComponent::GetCameraNameFromData(const CQuenChannel& aChannel)
{
    const CKwString& data = aChannel.GetName();
    CKwString name;
    const size_t chars = data.size() > 1 ? (data.size() - 1) / 2 : 0;
    for (size_t i = 0; i < chars; ++i) {
        const char low = data[1 + 2 * i];
        const char high = data[2 + 2 * i];
        if (low == 0 && high == 0) {
            break;
        }
        name.push_back(low);
        name.push_back(high);
    }
    return name;
}

// Reverses the plus one applied when the channel was announced: a first byte of 1 gives id 0. An
// empty field and a first byte of 0 both give -1.
int CVideoComponent::GetEncodeIdFromData(const CQuenChannel& aChannel)
{
    const CKwString& data = aChannel.GetName();
    return data.empty() ? -1 : static_cast<signed char>(data[0]) - 1;
}

// Hands every change to the base first and then works through the video channels. A failing entry
// is logged and the loop goes on, but an unsupported update kind ends the whole batch, so entries
// behind it are not handled.
void CVideoComponent::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    KW_AV_STAT(" CVideoComponent::OnChannelUpdate. Enter");
    CAVComponentBase::OnChannelUpdate(aCount, aChannels);
    // Indexed below with the number of the update kind, so the order of these texts has to follow
    // the kinds' numbers.
    static const char* const kPrefixes[] = {
        " CVideoComponent::OnChannelUpdate, add channel: ", " CVideoComponent::OnChannelUpdate, remove channel: ",
        " CVideoComponent::OnChannelUpdate, modify channel: ", " CVideoComponent::OnChannelUpdate, sub channel: ",
        " CVideoComponent::OnChannelUpdate, unsub channel: "};
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CUpdateChannel& entry = aChannels[i];
        int rv = 0;
        switch (static_cast<int>(entry.m_UpdateType)) {
        case UPDATE_TYPE_ADD:
            rv = AddVideoChannel(entry.m_Channel);
            break;
        case UPDATE_TYPE_REMOVE:
            rv = RemoveVideoChannel(entry.m_Channel);
            break;
        case UPDATE_TYPE_MODIFY:
            rv = ModifyVideoChannel(entry.m_Channel);
            break;
        case kUpdateSubscribe:
            rv = SubVideoChannel(entry);
            break;
        case kUpdateUnsubscribe:
            rv = UnSubVideoChannel(entry);
            break;
        default:
            KW_AV_ERROR(" CVideoComponent::OnChannelUpdate, CUpdateType is not support. ");
            return;
        }
        if (rv != 0) {
            KW_AV_WARN(kPrefixes[static_cast<int>(entry.m_UpdateType)] << entry.m_Channel.GetChannelId().GetBuffer()
                                                                       << " failed.");
        }
    }
}

// Stores a new video channel and brings it into the state its sender describes. Channels of
// another type are accepted without a record. The record is built with an empty word, and the bits
// are taken over step by step as the matching action is carried out.
int CVideoComponent::AddVideoChannel(const CQuenChannel& aChannel)
{
    const CQuenSID& id = aChannel.GetChannelId();
    KW_AV_STAT(" CVideoComponent::AddVideoChannel channel: " << id.GetBuffer() << ", type: "
                                                             << static_cast<int>(aChannel.GetChannelType())
                                                             << ", ownid: " << aChannel.GetOwnerId().GetBuffer());
    if (aChannel.GetChannelType() != KW_VIDEO_CHANNEL_TYPE) {
        KW_AV_INFO(" CVideoComponent::AddVideoChannel no need to save.");
        return 0;
    }
    if (FindChannel(id) != nullptr) {
        // The rotation's list and the camera list hold the stored record: it is changed, never replaced.
        KW_AV_WARN(" CVideoComponent::AddVideoChannel channel: " << id.GetBuffer() << " exists, changed instead.");
        return ModifyVideoChannel(aChannel);
    }
    auto record = std::make_unique<CQuenChannel>(aChannel);
    // The viewed bit must not be copied from the message. SwitchVideo and SyncVideoBaseOnSetter
    // compare it with the wanted state, and a bit already set would make them skip the
    // subscription and the window.
    record->SetChannelWord(0);
    const DWORD incoming = aChannel.GetChannelWord();
    // The unique pointer is moved into the map on the next line; this address remains usable for
    // the rest of the method.
    CQuenChannel* stored = record.get();
    m_mapVideoChannel[id] = std::move(record);
    if ((incoming & av_Channel_263video) != 0) {
        KW_AV_INFO(" VideoComponent::AddVideoChannel av_Channel_263video addin: " << id.GetBuffer());
        stored->SetChannelWord(av_Channel_263video);
        // Only the first H.323 channel triggers the choice of a camera for the gateway. A stored
        // choice above 10 is kept, and if it names a local camera that camera is switched over
        // now; otherwise a default is picked.
        if (!m_b263ChannelAdded) {
            m_b263ChannelAdded = TRUE;
            const CQuenResource* gateway = ResourceOf(KW_VIDEO_RES_SEND_TO_323);
            if (gateway == nullptr || gateway->GetValue() <= 10) {
                ChooseDefault323(" CVideoComponent::AddVideoChannel set 323user's default watch channel: ",
                                 " CVideoComponent::AddVideoChannel 323user coming but local presentor hasn't camera.");
            } else {
                if (IsLocalChannel(CQuenSID(gateway->GetValue()))) {
                    SyncVideoCodec4Send323(CQuenSID(gateway->GetValue()), TRUE);
                }
                KW_AV_INFO(" VideoComponent::AddVideoChannel sendTo323id: " << gateway->GetValue());
            }
        }
    }
    // The gateway resource may name this channel before the channel exists here. Publishing the
    // choice again once the local channel is stored makes it take effect.
    if (IsLocalChannel(id) && Names323(aChannel)) {
        SetSend323sChannel(id.GetBuffer());
    }
    // Has to follow the insertion into the map, since the rotation list takes the stored record
    // and looks it up by id.
    PushInVideoUserMap(aChannel);
    if (!GetPriviledge(2) && IsSyncVideo()) {
        // In the synchronised view a late channel is opened or left closed as the host's word
        // says, and it becomes the first window if the layout resource already names it.
        SyncVideoBaseOnSetter(aChannel);
        const CQuenResource* layout = ResourceOf(KW_VIDEO_RES_LAYOUT);
        if (layout != nullptr && m_pVideoPresentPanel != nullptr && SameNode(CQuenSID(layout->GetValue()), id)) {
            KW_AV_INFO(" CVideoComponent::AddVideoChannel set to first for sync");
            m_pVideoPresentPanel->GetClientWnd().SetFirstWnd(layout->GetValue());
        }
    }
    if ((incoming & av_Channel_pause) != 0) {
        stored->SetChannelWord(stored->GetChannelWord() | av_Channel_pause);
    }
    UpdateDeviceStatus(id.GetBuffer(), 1);
    if ((incoming & av_Channel_mustsub) != 0) {
        stored->SetChannelWord(stored->GetChannelWord() | av_Channel_mustsub);
        // The control argument is FALSE, so a channel forced by the host is not held back by this
        // node's limit on open videos.
        SwitchVideo(stored, (incoming & av_Channel_subed) != 0, FALSE, FALSE);
        DWORD bound = 1;
        SendUpCommand(KW_VIDEO_CMD_SYNC, &bound);
    }
    if ((incoming & av_Channel_fullscreen) != 0) {
        stored->SetChannelWord(stored->GetChannelWord() | av_Channel_fullscreen);
    }
    if (m_pVideoPresentPanel != nullptr) {
        m_pVideoPresentPanel->GetClientWnd().SetVideoUserCount(static_cast<DWORD>(m_mapVideoChannel.size()));
    }
    KW_AV_STAT(" CVideoComponent::AddVideoChannel Leave.");
    return 0;
}

// The record is moved out of the map before anything else, so walks over the map no longer meet
// it. It stays alive until the method ends because the window code reads it and the rotation list
// still points to it until PopFromVideoUserMap has run. An id without a record is tolerated.
int CVideoComponent::RemoveVideoChannel(const CQuenChannel& aChannel)
{
    KW_AV_STAT(" CVideoComponent::RemoveVideoChannel channel: " << aChannel.GetChannelId().GetBuffer());
    auto it = m_mapVideoChannel.find(aChannel.GetChannelId());
    std::unique_ptr<CQuenChannel> record;
    if (it != m_mapVideoChannel.end()) {
        record = std::move(it->second);
        m_mapVideoChannel.erase(it);
        DetachPlayWnd(record.get());
    }
    if (m_b263ChannelAdded && Names323(aChannel)) {
        KW_AV_INFO(" VideoComponent::RemoveVideoChannel: " << aChannel.GetChannelId().GetBuffer()
                                                           << " was setted send to 323");
        ChooseDefault323(" CVideoComponent::RemoveVideoChannel set 323 to receive presentor's channel: ",
                         " CVideoComponent::RemoveVideoChannel 323user coming but local presentor hasn't camera.");
    }
    PopFromVideoUserMap(aChannel);
    if (m_pVideoPresentPanel != nullptr) {
        m_pVideoPresentPanel->GetClientWnd().SetVideoUserCount(static_cast<DWORD>(m_mapVideoChannel.size()));
    }
    KW_AV_STAT(" CVideoComponent::RemoveVideoChannel Leave.");
    return 0;
}

// Applies a changed channel word to the stored record. Renaming and the pause bit concern
// everyone; the must-see and synchronised parts are for non-hosts, since the host is the one who
// publishes them. The stored viewed bit is not overwritten but changed through SwitchVideo, so
// that subscription and window follow it.
int CVideoComponent::ModifyVideoChannel(const CQuenChannel& aChannel)
{
    KW_AV_STAT(" CVideoComponent::ModifyVideoChannel channel: " << aChannel.GetChannelId().GetBuffer()
                                                                << ", status: " << aChannel.GetChannelWord());
    CQuenChannel* stored = FindChannel(aChannel.GetChannelId());
    if (stored == nullptr) {
        KW_AV_ERROR(" CVideoComponent::ModifyVideoChannel no channel exist.");
        return KW_ERROR_NULL_POINTER;
    }
    // The whole name field is compared, encode byte included. A new name is stored first because
    // ModifyCameraInfo reads it from the record.
    if (stored->GetName() != aChannel.GetName()) {
        stored->SetName(aChannel.GetName());
        ModifyCameraInfo(*stored);
    }
    const DWORD incoming = aChannel.GetChannelWord();
    if (!GetPriviledge(2)) {
        if ((incoming & av_Channel_mustsub) != 0) {
            DWORD word = stored->GetChannelWord() | av_Channel_mustsub;
            // The full-screen bit is replaced by the host's, while the other stored bits are kept.
            // It has to be in place before SwitchVideo, which passes it on to the play window.
            word = (word & ~av_Channel_fullscreen) | (incoming & av_Channel_fullscreen);
            stored->SetChannelWord(word);
            if (m_pVideoPresentPanel != nullptr) {
                m_pVideoPresentPanel->GetCaptionWnd().StopLoop(FALSE);
            }
            // The must-see mark and the viewed bit are separate: the host may hold a channel under
            // its control and still have it closed.
            SwitchVideo(stored, (incoming & av_Channel_subed) != 0, FALSE, FALSE);
            DWORD bound = 1;
            SendUpCommand(KW_VIDEO_CMD_SYNC, &bound);
            SyncVideoPip();
        } else if ((stored->GetChannelWord() & av_Channel_mustsub) != 0) {
            stored->SetChannelWord(stored->GetChannelWord() & ~av_Channel_mustsub);
            // When the must-see mark is withdrawn the video closes, except where a synchronised
            // view still shows this channel.
            if (!IsSyncVideo() || (incoming & av_Channel_subed) == 0) {
                TurnOffChannel(stored, FALSE);
            }
            // The container is told whether this node is still bound by anything, since another
            // must-see channel or the synchronised view may remain.
            DWORD bound = HasMustSubChannel() || IsSyncVideo() ? 1 : 0;
            SendUpCommand(KW_VIDEO_CMD_SYNC, &bound);
            SyncVideoPip();
        } else if (HasMustSubChannel()) {
            // While some other channel is must-see, an ordinary channel reported here is closed.
            SwitchVideo(stored, FALSE, FALSE, FALSE);
        }
    }
    // Read again, because the branches above may have changed the stored word through SwitchVideo.
    const DWORD word = stored->GetChannelWord();
    stored->SetChannelWord((incoming & av_Channel_pause) != 0 ? (word | av_Channel_pause) : (word & ~av_Channel_pause));
    UpdateVideoDisplayName(stored);
    if (!GetPriviledge(2) && IsSyncVideo()) {
        const DWORD now = stored->GetChannelWord();
        stored->SetChannelWord((now & ~av_Channel_fullscreen) | (incoming & av_Channel_fullscreen));
        // A channel that is open in its own window and now joins the host's rotation is closed as
        // an ordinary video first. Closing it without the loop mark removes that window; opened
        // with the mark, it belongs in a loop window.
        if ((now & av_Channel_loop) == 0 && (incoming & av_Channel_loop) != 0 && (now & av_Channel_subed) != 0) {
            SwitchVideo(stored, FALSE, FALSE, FALSE);
        } else {
            SwitchVideo(stored, (incoming & av_Channel_subed) != 0, FALSE, (incoming & av_Channel_loop) != 0);
        }
        SyncVideoPip();
    }
    KW_AV_STAT(" CVideoComponent::ModifyVideoChannel Leave.");
    return 0;
}

// Registers the channel's camera under its owner and tells the container. It starts the byte count
// at zero, offers the channel to the rotation list, and for a local camera gives the engine the
// channel id that belongs to the camera's slot.
int CVideoComponent::PushInVideoUserMap(const CQuenChannel& aChannel)
{
    KW_AV_INFO(" CVideoComponent::PushInVideoUserMap user: " << aChannel.GetOwnerId().GetBuffer()
                                                             << ", channel: " << aChannel.GetChannelId().GetBuffer());
    {
        CKwMutexGuard guard(m_bytesLock);
        m_mapRecvBytes[aChannel.GetChannelId()] = 0;
    }
    AddtoLoopChannelList(aChannel.GetChannelId().GetBuffer());
    auto info = std::make_unique<CCameraChannelInfo>();
    info->channelId = aChannel.GetChannelId();
    info->cameraName = GetCameraNameFromData(aChannel);
    info->encodeId = GetEncodeIdFromData(aChannel);
    // Taken before the object is moved into the vector. The object itself does not move, so the
    // pointer stays good for the calls below.
    CCameraChannelInfo* camera = info.get();
    m_mapVideoUser[aChannel.GetOwnerId()].push_back(std::move(info));
    if (m_pVideoChannel != nullptr && SameNode(aChannel.GetOwnerId(), m_myRosterInfo.GetUserId())) {
        // Joins the session's channel id to the camera slot named by the encode id. The channel
        // was announced without an id, so this is where the engine learns it.
        m_pVideoChannel->SetCameraSsrcId(camera->channelId, static_cast<unsigned>(camera->encodeId),
                                         camera->cameraName);
    }
    if (m_pContainerAV == nullptr) {
        KW_AV_WARN(" CVideoComponent::PushInVideoUserMap m_pContainerAV NULL.");
    } else {
        CCameraInfo notice{camera->channelId.GetBuffer(), camera->cameraName, CKwString()};
        // The first argument tells the container what happened to the camera: 0 for added here, 1
        // for removed in PopFromVideoUserMap and 2 for renamed in ModifyCameraInfo.
        m_pContainerAV->OnCameraInfoUpdate(0, aChannel.GetOwnerId().GetBuffer(), &notice);
    }
    KW_AV_INFO(" CVideoComponent::PushInVideoUserMap Leave.");
    return 0;
}

// Undoes PushInVideoUserMap. The rotation list is cleaned first, also when the camera is not found
// later, because its pointer must not outlive the record. An unknown owner counts as success, a
// known owner without this camera as an error.
int CVideoComponent::PopFromVideoUserMap(const CQuenChannel& aChannel)
{
    KW_AV_INFO(" CVideoComponent::PopFromVideoUserMap user: " << aChannel.GetOwnerId().GetBuffer()
                                                              << ", channel: " << aChannel.GetChannelId().GetBuffer());
    DelfromLoopChannelList(aChannel.GetChannelId().GetBuffer(), TRUE);
    auto user = m_mapVideoUser.find(aChannel.GetOwnerId());
    if (user == m_mapVideoUser.end()) {
        KW_AV_WARN(" CVideoComponent::PopFromVideoUserMap not find this camera's info.");
        KW_AV_INFO(" CVideoComponent::PopFromVideoUserMap Leave.");
        return 0;
    }
    auto& cameras = user->second;
    auto it = std::find_if(cameras.begin(), cameras.end(), [&](const std::unique_ptr<CCameraChannelInfo>& aInfo) {
        return aInfo->channelId == aChannel.GetChannelId();
    });
    if (it == cameras.end()) {
        KW_AV_WARN(" CVideoComponent::PopFromVideoUserMap not find this camera's info1.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    // Moved out of the vector so that the id, name and encode id can still be read after the entry
    // is erased.
    std::unique_ptr<CCameraChannelInfo> camera = std::move(*it);
    cameras.erase(it);
    if (m_pVideoChannel != nullptr && SameNode(aChannel.GetOwnerId(), m_myRosterInfo.GetUserId())) {
        KW_AV_INFO(" CVideoComponent::PopFromVideoUserMap remove local channel.");
        // An empty id releases the camera slot in the engine.
        m_pVideoChannel->SetCameraSsrcId(CQuenSID(), static_cast<unsigned>(camera->encodeId), camera->cameraName);
    }
    KW_AV_INFO(" CVideoComponent::PopFromVideoUserMap erase channel: " << camera->channelId.GetBuffer());
    if (m_pContainerAV == nullptr) {
        KW_AV_WARN(" CVideoComponent::PopFromVideoUserMap m_pContainerAV NULL.");
    } else {
        CCameraInfo notice{camera->channelId.GetBuffer(), camera->cameraName, CKwString()};
        m_pContainerAV->OnCameraInfoUpdate(1, aChannel.GetOwnerId().GetBuffer(), &notice);
    }
    KW_AV_INFO(" CVideoComponent::PopFromVideoUserMap Leave.");
    return 0;
}

// Takes over the camera name alone; the encode id remains as it was when the channel was added.
// The record's name has to be updated before the call.
void CVideoComponent::ModifyCameraInfo(const CQuenChannel& aChannel)
{
    KW_AV_INFO(" CVideoComponent::ModifyCameraInfo user: " << aChannel.GetOwnerId().GetBuffer());
    CCameraChannelInfo* camera = FindCamChannel(aChannel.GetOwnerId(), aChannel.GetChannelId());
    if (camera == nullptr) {
        KW_AV_ERROR(" CVideoComponent::ModifyCameraInfo cannot find CameraInfo.");
        return;
    }
    camera->cameraName = GetCameraNameFromData(aChannel);
    if (m_pContainerAV == nullptr) {
        KW_AV_WARN(" CVideoComponent::ModifyCameraInfo m_pContainerAV NULL.");
    } else {
        CCameraInfo notice{camera->channelId.GetBuffer(), camera->cameraName, CKwString()};
        m_pContainerAV->OnCameraInfoUpdate(2, aChannel.GetOwnerId().GetBuffer(), &notice);
    }
    KW_AV_STAT(" CVideoComponent::ModifyCameraInfo Leave.");
}

// Finds a camera by owner and channel. A channel id of 0 matches the owner's first camera, which
// is how ChooseDefault323 asks for some camera of this node. The pointer is good until the camera
// is taken out of the user map.
CCameraChannelInfo* CVideoComponent::FindCamChannel(const CQuenSID& aUser, const CQuenSID& aChannel)
{
    CCameraChannelInfo* found = nullptr;
    auto user = m_mapVideoUser.find(aUser);
    if (user != m_mapVideoUser.end()) {
        for (auto& camera : user->second) {
            if (aChannel.GetBuffer() == 0 || camera->channelId == aChannel) {
                found = camera.get();
                break;
            }
        }
    }
    KW_AV_INFO(" CVideoComponent::FindCamChannel Leave.");
    return found;
}

// ---- viewing ----

int CVideoComponent::GetMaxVideoNum()
{
    KW_AV_INFO(" CVideoComponent::GetMaxVideoNum attendee: " << m_nMaxVideoNumAttendee
                                                             << ", host: " << m_nMaxVideoNumHost);
    // Both limits are set through HandleAVCmd, by commands 19 and 20, and apply where
    // TurnOnChannel is called with its control argument set.
    return (m_myRosterInfo.GetRole() & KW_VIDEO_ROLE_HOST) != 0 ? m_nMaxVideoNumHost : m_nMaxVideoNumAttendee;
}

// Opens a video at the user's wish, so the limit on open videos applies. For a video already open
// the window is just brought in line with the record's full-screen bit. The channel decides which
// video is meant; the user id is used for the log.
int CVideoComponent::OpenUserVideo(DWORD aUserId, DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::SwitchVideo Enter. On: " << 1);
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CVideoComponent::SwitchVideo, HasUserEnrolled false.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SwitchVideo, channel: " << aChannelId << " not exist.");
        return KW_ERROR_FAILURE;
    }
    if ((record->GetChannelWord() & av_Channel_subed) != 0) {
        KW_AV_INFO(" CVideoComponent::SwitchVideo, channel already subed, return.");
        FullScreenVideo(record);
        return 0;
    }
    if (TurnOnChannel(record, TRUE, FALSE) != 0) {
        KW_AV_ERROR(" CVideoComponent::SwitchVideo, TurnOnChannel: " << aUserId << " failed.");
        return KW_ERROR_FAILURE;
    }
    KW_AV_INFO(" CVideoComponent::SwitchVideo Leave.");
    return 0;
}

// A channel shown by the rotation is left alone and 0 is returned, because closing it here would
// disturb the slots the rotation manages.
int CVideoComponent::CloseUserVideo(DWORD aUserId, DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::SwitchVideo Enter. On: " << 0);
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CVideoComponent::SwitchVideo, HasUserEnrolled false.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SwitchVideo, channel: " << aChannelId << " not exist.");
        return KW_ERROR_FAILURE;
    }
    if ((record->GetChannelWord() & av_Channel_loop) != 0) {
        KW_AV_INFO(" CVideoComponent::SwitchVideo, channel is in loop, can not close from here.");
        return 0;
    }
    if (TurnOffChannel(record, FALSE) != 0) {
        KW_AV_ERROR(" CVideoComponent::SwitchVideo, TurnOffChannel: " << aUserId << " failed.");
        return KW_ERROR_FAILURE;
    }
    KW_AV_INFO(" CVideoComponent::SwitchVideo Leave.");
    return 0;
}

// The common switch for changes that come from the session. Switching on an open video does not
// subscribe again. When switching off, aLoop restricts the call to channels that carry the loop
// bit, while FALSE closes the video whichever way it was opened.
int CVideoComponent::SwitchVideo(CQuenChannel* aRecord, BOOL aOn, BOOL aCtrl, BOOL aLoop)
{
    KW_AV_INFO(" CVideoComponent::SwitchVideo Enter. Id|On|Ctrl|Loop: " << aRecord->GetChannelId().GetBuffer() << "| "
                                                                        << aOn << "| " << aCtrl << "| " << aLoop);
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CVideoComponent::SwitchVideo, HasUserEnrolled false.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    if (!aOn) {
        return TurnOffChannel(aRecord, aLoop);
    }
    if ((aRecord->GetChannelWord() & av_Channel_subed) != 0) {
        KW_AV_INFO(" CVideoComponent::SwitchVideo, channel already subed, return.");
        FullScreenVideo(aRecord);
        return 0;
    }
    return TurnOnChannel(aRecord, aCtrl, aLoop);
}

// Opens a video in a fixed order: check the limit, start a local camera, mark the record,
// subscribe, publish if others mirror this node, and then attach the window. The record has to be
// marked before the window step, since AttachPlayWnd reads the loop and full-screen bits to choose
// and set up the window.
int CVideoComponent::TurnOnChannel(CQuenChannel* aRecord, BOOL aCtrl, BOOL aLoop)
{
    const CQuenSID id = aRecord->GetChannelId();
    KW_AV_INFO(" CVideoComponent::TurnOnChannel (" << id.GetBuffer() << ") bCtrl: " << aCtrl);
    if (aCtrl) {
        int viewed = 0;
        for (auto& entry : m_mapVideoChannel) {
            viewed += (entry.second->GetChannelWord() & av_Channel_subed) != 0 ? 1 : 0;
        }
        // With a limit of 4 and 4 videos open the request is refused, and the record is left
        // unchanged. Forced views pass FALSE for aCtrl and skip this count.
        if (viewed >= GetMaxVideoNum()) {
            KW_AV_WARN(" CVideoComponent::TurnOnChannel, already end to max video num");
            return KW_ERROR_INVALID_ARG;
        }
    }
    if (m_pVideoChannel == nullptr) {
        KW_AV_WARN(" CVideoComponent::TurnOnChannel m_pVideoChannel is NULL.");
    } else if (IsLocalChannel(id)) {
        m_pVideoChannel->StartSend(FALSE, id.GetBuffer());
    }
    DWORD word = aRecord->GetChannelWord() | av_Channel_subed;
    // The loop bit records how the video was opened. It is cleared for an ordinary view, so a
    // channel opened from the rotation and then chosen by the user stops being a rotation channel.
    word = aLoop ? (word | av_Channel_loop) : (word & ~av_Channel_loop);
    aRecord->SetChannelWord(word);
    if (!aLoop) {
        // A channel the user opened must not be switched by the rotation as well. FALSE keeps this
        // removal from starting another rotation step in the middle of the present one.
        DelfromLoopChannelList(id.GetBuffer(), FALSE);
    }
    CUpdateChannel update(*aRecord, kUpdateSubscribe);
    if (UpdateChannel(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::TurnOnChannel UpdateChannel failed.");
        return KW_ERROR_FAILURE;
    }
    // The host's record is what other nodes mirror, so it is sent out while the view is
    // synchronised or the channel is must-see. In a free view the change stays on this node.
    if (GetPriviledge(2) && (IsSyncVideo() || (word & av_Channel_mustsub) != 0)) {
        CUpdateChannel publish(*aRecord, UPDATE_TYPE_MODIFY);
        if (UpdateChannel(&publish) != 0) {
            KW_AV_ERROR(" CVideoComponent::TurnOnChannel UpdateChannel modify failed.");
        }
    }
    if (AttachPlayWnd(aRecord) != 0) {
        KW_AV_ERROR(" CVideoComponent::TurnOnChannel AttachPlayWnd failed.");
        return KW_ERROR_FAILURE;
    }
    UpdateDeviceStatus(id.GetBuffer(), 1);
    KW_AV_INFO(" CVideoComponent::TurnOnChannel Leave.");
    return 0;
}

// Closes a video, either for good or for one turn of the rotation. In a rotation step the loop bit
// stays set until DetachPlayWnd, which then keeps the window for the next channel. In an ordinary
// close it is cleared at once, so the window is removed.
int CVideoComponent::TurnOffChannel(CQuenChannel* aRecord, BOOL aLoop)
{
    const CQuenSID id = aRecord->GetChannelId();
    KW_AV_INFO(" CVideoComponent::TurnOffChannel (" << id.GetBuffer() << ") ");
    if (m_pVideoChannel == nullptr) {
        KW_AV_WARN(" CVideoComponent::TurnOffChannel m_pVideoChannel is NULL.");
    }
    DWORD word = aRecord->GetChannelWord() & ~av_Channel_subed;
    aRecord->SetChannelWord(word);
    if (aLoop) {
        // A rotation step also visits channels that are not on show. They carry no loop bit, and
        // nothing has to be unsubscribed or detached for them.
        if ((word & av_Channel_loop) == 0) {
            return 0;
        }
    } else {
        word &= ~av_Channel_loop;
        aRecord->SetChannelWord(word);
        // A closed video can take part in the rotation again. AddtoLoopChannelList refuses viewed
        // channels, so the viewed bit has to be cleared before this call.
        AddtoLoopChannelList(id.GetBuffer());
    }
    // Full screen and pause belong to the view that ends here, so the next opening starts without
    // them.
    word &= ~(av_Channel_fullscreen | av_Channel_pause);
    aRecord->SetChannelWord(word);
    CUpdateChannel update(*aRecord, kUpdateUnsubscribe);
    if (UpdateChannel(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::TurnOffChannel UpdateChannel failed.");
        return KW_ERROR_FAILURE;
    }
    if (GetPriviledge(2) && (IsSyncVideo() || (word & av_Channel_mustsub) != 0)) {
        // When the host closes a must-see channel, the mark is withdrawn in the same message;
        // otherwise the viewers would stay bound to a closed video.
        aRecord->SetChannelWord(word & ~av_Channel_mustsub);
        CUpdateChannel publish(*aRecord, UPDATE_TYPE_MODIFY);
        if (UpdateChannel(&publish) != 0) {
            KW_AV_ERROR(" CVideoComponent::TurnOffChannel UpdateChannel modify failed.");
        }
    }
    if (DetachPlayWnd(aRecord) != 0) {
        KW_AV_ERROR(" CVideoComponent::TurnOffChannel DetachPlayWnd failed.");
    }
    UpdateDeviceStatus(id.GetBuffer(), 1);
    KW_AV_INFO(" CVideoComponent::TurnOffChannel Leave.");
    return 0;
}

// Runs through every record, open or not, and passes FALSE so that rotation channels are closed
// too. Closed channels are offered to the rotation list again.
void CVideoComponent::CloseAllVideo()
{
    KW_AV_INFO(" CVideoComponent::CloseAllVideo enter.");
    for (auto& entry : m_mapVideoChannel) {
        TurnOffChannel(entry.second.get(), FALSE);
    }
    KW_AV_INFO(" CVideoComponent::CloseAllVideo leave.");
}

// Opens or closes the stored channel if the sender's viewed bit differs from the stored one. The
// exclusive or leaves that bit set just when the two words disagree, so equal states cause no new
// subscription.
int CVideoComponent::SyncVideoBaseOnSetter(const CQuenChannel& aChannel)
{
    KW_AV_STAT(" CVideoComponent::SyncVideoBaseOnSetter channel: " << aChannel.GetChannelId().GetBuffer());
    CQuenChannel* stored = FindChannel(aChannel.GetChannelId());
    if (stored == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SyncVideoBaseOnSetter no channel exist.");
        return KW_ERROR_NULL_POINTER;
    }
    const DWORD incoming = aChannel.GetChannelWord();
    // Stored 0 against an incoming viewed bit opens the channel; a set bit against an incoming 0
    // closes it; two equal bits fall through to the end.
    if (((stored->GetChannelWord() ^ incoming) & av_Channel_subed) != 0) {
        return SwitchVideo(stored, (incoming & av_Channel_subed) != 0, FALSE, (incoming & av_Channel_loop) != 0);
    }
    return 0;
}

// ---- play windows ----

int CVideoComponent::AttachPlayWnd(CQuenChannel* aRecord)
{
    const DWORD start = timeGetTime();
    const CQuenSID id = aRecord->GetChannelId();
    KW_AV_INFO(" CVideoComponent::AttachPlayWnd: " << id.GetBuffer() << ". time: " << start);
    // The program that embeds the component brings its own windows, so neither the panel nor the
    // loop windows are involved.
    if (m_nMeetingType == KW_VIDEO_MEETING_EMBEDDED) {
        return AttachYPPlayWnd(*aRecord);
    }
    // A panel that is missing is created again under the top parent, so opening a video can
    // recover from a failed or late panel creation.
    if (m_pVideoPresentPanel == nullptr && CreatePresentPanel(m_hWndTopParent) != 0) {
        KW_AV_ERROR(" CVideoComponent::AttachPlayWnd, panel is NULL and recreate failed.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    const bool loop = (aRecord->GetChannelWord() & av_Channel_loop) != 0;
    CVideoPlayWnd* wnd = nullptr;
    if (loop) {
        // A rotation channel takes one of the loop windows made beforehand by CreateLoopPlayWnd.
        // If none can be found the attach fails; no extra window is created for it as for an
        // ordinary video.
        wnd = m_pVideoPresentPanel->FindPlayWnd(id.GetBuffer(), nullptr, TRUE);
        if (wnd == nullptr) {
            KW_AV_WARN(" CVideoComponent::AttachPlayWnd, can not find a loop wnd for channel: " << id.GetBuffer());
            return KW_ERROR_NOT_INITIALIZED;
        }
    } else {
        wnd = m_pVideoPresentPanel->FindPlayWnd(id.GetBuffer(), nullptr, FALSE);
        if (wnd == nullptr) {
            wnd = m_pVideoPresentPanel->CreateVideoPlayWnd(id.GetBuffer());
        }
        if (wnd == nullptr) {
            KW_AV_WARN(" CVideoComponent::AttachPlayWnd, can not get a wnd: " << id.GetBuffer());
            return KW_ERROR_NOT_AVAILABLE;
        }
    }
    wnd->SetUserFlags(aRecord->GetChannelWord());
    if (m_pVideoChannel != nullptr) {
        const ZrPixmap* last = nullptr;
        if (loop) {
            // Remembers which channel the loop window shows now and fetches the picture kept from
            // the channel before it. That picture is given to the engine together with the window.
            LoopWnd& kept = m_mapWndChannel[wnd->GetHwnd()];
            kept.m_channelId = id.GetBuffer();
            last = kept.m_picture;
        }
        // Remote channels are registered with the engine while they are shown: UpdateUser gets 0
        // here and 1 in DetachPlayWnd. A local preview has no incoming stream to register.
        if (!IsLocalChannel(id)) {
            m_pVideoChannel->UpdateUser(id.GetBuffer(), 0);
        }
        ShowWndEntry entry{wnd->GetHwnd(), id.GetBuffer()};
        m_pVideoChannel->SetShowWnd(&entry, 1, last);
    }
    // Needs the play window to exist, so it follows the window search. It also passes the channel
    // word on to the window again.
    UpdateVideoDisplayName(aRecord);
    wnd->SetFullScreen((aRecord->GetChannelWord() & av_Channel_fullscreen) != 0);
    m_pVideoPresentPanel->RelayoutVideo();
    // The topmost state is worked out from the full-screen bits of the channels, so a new
    // full-screen video calls for a fresh look.
    if ((aRecord->GetChannelWord() & av_Channel_fullscreen) != 0) {
        SyncVideoPip();
    }
    KW_AV_INFO(" CVideoComponent::AttachPlayWnd Leave: " << id.GetBuffer() << ". time: " << timeGetTime() - start);
    return 0;
}

// Ends the display of a channel. An ordinary play window is removed, while a loop window stays and
// keeps its last picture. A channel without a window is no error, so the call can be repeated.
int CVideoComponent::DetachPlayWnd(CQuenChannel* aRecord)
{
    const CQuenSID id = aRecord->GetChannelId();
    KW_AV_INFO(" CVideoComponent::DetachPlayWnd: " << id.GetBuffer());
    if (m_nMeetingType == KW_VIDEO_MEETING_EMBEDDED) {
        return DetachYPPlayWnd(*aRecord);
    }
    if (m_pVideoPresentPanel == nullptr) {
        KW_AV_ERROR(" CVideoComponent::DetachPlayWnd, m_pVideoPresentPanel is NULL.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    CVideoPlayWnd* wnd = m_pVideoPresentPanel->FindPlayWnd(id.GetBuffer(), nullptr, FALSE);
    if (wnd == nullptr) {
        KW_AV_WARN(" CVideoComponent::DetachPlayWnd, wnd not exist.");
        return 0;
    }
    wnd->SetFullScreen(FALSE);
    // Read before the record changes below, because the loop bit is cleared at the end and both
    // later branches depend on it.
    const bool loop = (aRecord->GetChannelWord() & av_Channel_loop) != 0;
    if (m_pVideoChannel != nullptr) {
        if (loop) {
            // The picture has to be copied while the engine still has a view for this channel; the
            // next call takes the window away from it.
            KeepLoopPicture(wnd->GetHwnd(), id.GetBuffer());
        }
        // An entry with a null window tells the engine that the channel has no window any more.
        ShowWndEntry entry{nullptr, id.GetBuffer()};
        m_pVideoChannel->SetShowWnd(&entry, 1, nullptr);
        if (!IsLocalChannel(id)) {
            m_pVideoChannel->UpdateUser(id.GetBuffer(), 1);
        }
    }
    if (loop) {
        // The loop window stays with the picture it showed.
        wnd->SetLoopId(0);
        // The channel gives up its place in the rotation's windows. Until TurnOnChannel sets the
        // bit again, later rotation steps skip it as not on show.
        aRecord->SetChannelWord(aRecord->GetChannelWord() & ~av_Channel_loop);
    } else {
        m_pVideoPresentPanel->RemovePlayWnd(id.GetBuffer());
    }
    m_pVideoPresentPanel->RelayoutVideo();
    KW_AV_INFO(" CVideoComponent::DetachPlayWnd Leave.");
    return 0;
}

// Looks up the embedding program's window by the channel's owner, not by channel, so the first
// record of that participant is used for whichever of their cameras is opened. Without a matching
// record the attach fails.
int CVideoComponent::AttachYPPlayWnd(const CQuenChannel& aRecord)
{
    const CQuenSID id = aRecord.GetChannelId();
    KW_AV_INFO(" CVideoComponent::AttachYPPlayWnd: " << id.GetBuffer());
    const YPPlayWnd* found = nullptr;
    for (const YPPlayWnd& wnd : m_ypWnds) {
        if (SameNode(CQuenSID(wnd.userId), aRecord.GetOwnerId())) {
            found = &wnd;
            break;
        }
    }
    if (found == nullptr) {
        KW_AV_WARN(" CVideoComponent::AttachYPPlayWnd not find this channel's wnd.");
        return KW_ERROR_FAILURE;
    }
    if (m_pVideoChannel != nullptr) {
        if (!IsLocalChannel(id)) {
            m_pVideoChannel->UpdateUser(id.GetBuffer(), 0);
        }
        ShowWndEntry entry{found->hWnd, id.GetBuffer()};
        m_pVideoChannel->SetShowWnd(&entry, 1, nullptr);
    }
    KW_AV_INFO(" CVideoComponent::AttachYPPlayWnd: " << id.GetBuffer() << " leave.");
    return 0;
}

// Needs no window record: the channel id is enough to take the display away, so it also works
// after SetVideoWnd has replaced the list.
int CVideoComponent::DetachYPPlayWnd(const CQuenChannel& aRecord)
{
    const CQuenSID id = aRecord.GetChannelId();
    KW_AV_INFO(" CVideoComponent::DetachYPPlayWnd: " << id.GetBuffer());
    if (m_pVideoChannel != nullptr) {
        ShowWndEntry entry{nullptr, id.GetBuffer()};
        m_pVideoChannel->SetShowWnd(&entry, 1, nullptr);
        if (!IsLocalChannel(id)) {
            m_pVideoChannel->UpdateUser(id.GetBuffer(), 1);
        }
    }
    KW_AV_INFO(" CVideoComponent::DetachYPPlayWnd: " << id.GetBuffer() << " leave.");
    return 0;
}

// Copies the record's full-screen bit to the existing window without subscribing again.
// SwitchVideo uses it when the video is already open.
void CVideoComponent::FullScreenVideo(CQuenChannel* aRecord)
{
    KW_AV_INFO(" CVideoComponent::FullScreenVideo Enter.");
    CVideoPlayWnd* wnd = m_pVideoPresentPanel != nullptr
                             ? m_pVideoPresentPanel->FindPlayWnd(aRecord->GetChannelId().GetBuffer())
                             : nullptr;
    if (wnd == nullptr) {
        KW_AV_WARN(" CVideoComponent::FullScreenVideo can not find play wnd.");
    } else {
        wnd->SetFullScreen((aRecord->GetChannelWord() & av_Channel_fullscreen) != 0);
        wnd->SetUserFlags(aRecord->GetChannelWord());
    }
    KW_AV_INFO(" CVideoComponent::FullScreenVideo leave.");
}

// The meaning of aValue depends on the command. The layout command and 25 pass a plain number; 19,
// 20 and 27 pass a pointer to a word, which is read or filled and may be null. Unknown commands
// are logged and still return 0.
int CVideoComponent::HandleAVCmd(DWORD aType, DWORD_PTR aValue)
{
    KW_AV_INFO(" CVideoComponent::HandleAVCmd, Enter. type:" << aType);
    DWORD* value = reinterpret_cast<DWORD*>(aValue);
    switch (aType) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
        break;
    case 9:
        AfterWizardClose();
        break;
    case 10:
        PrapareWizardOpen();
        break;
    case 14:
        if (m_pVideoPresentPanel != nullptr) {
            // The hidden state follows the number of open videos: with none open the caption is
            // set to hidden.
            m_pVideoPresentPanel->GetCaptionWnd().SetHideStatus(SubscribedCount() == 0, TRUE);
        }
        break;
    case KW_AV_VIDEO_LAYOUT:
        m_dwWindowsLayout = static_cast<DWORD>(aValue);
        if (m_pVideoPresentPanel != nullptr) {
            KW_AV_INFO(" CVideoComponent::HandleAVCmd AV_VIDEO_LAYOUT change info coming.");
            m_pVideoPresentPanel->GetClientWnd().ResetFullScreen();
            CVideoCaptionWnd& caption = m_pVideoPresentPanel->GetCaptionWnd();
            caption.ResetPopState();
            // Layouts 4 and 7 pass TRUE as the second argument, and layouts 0 to 2 keep the pop
            // button enabled. Layout 4 therefore gives TRUE here and a disabled button on the next
            // line.
            caption.SetHideStatus(FALSE, aValue == 4 || aValue == 7);
            caption.EnablePopButton(aValue < 3);
        }
        break;
    case 19:
        if (value != nullptr) {
            m_nMaxVideoNumAttendee = static_cast<int>(*value);
            KW_AV_INFO(" CVideoComponent::HandleAVCmd, VideoMaxNum: " << *value);
        }
        break;
    case 20:
        if (value != nullptr) {
            m_nMaxVideoNumHost = static_cast<int>(*value);
            KW_AV_INFO(" CVideoComponent::HandleAVCmd, VideoMax4Host: " << *value);
        }
        break;
    case 25: {
        // The roster entry is a carrier for the user id. UpdateVideoUserName reads nothing else
        // from it and fetches the displayed name from the container.
        CSessRosterInfo user;
        user.SetUserId(CQuenSID(static_cast<DWORD>(aValue)));
        UpdateVideoUserName(user);
        break;
    }
    case 27:
        if (value != nullptr) {
            *value = SubscribedCount();
        }
        break;
    default:
        KW_AV_INFO(" CVideoComponent::HandleAVCmd, not use type:" << aType);
        break;
    }
    KW_AV_INFO(" CVideoComponent::HandleAVCmd, Leave. type:" << aType);
    return 0;
}

DWORD CVideoComponent::SubscribedCount() const
{
    DWORD count = 0;
    for (const auto& entry : m_mapVideoChannel) {
        count += (entry.second->GetChannelWord() & av_Channel_subed) != 0 ? 1 : 0;
    }
    return count;
}

void CVideoComponent::PrivilegeUpdate(DWORD)
{
    if (m_pVideoPresentPanel == nullptr) {
        KW_AV_WARN(" CVideoComponent::PrivilegeUpdate m_pVideoPresentPanel is NULL.");
        return;
    }
    m_pVideoPresentPanel->UpdateButtonState();
}

// Ignores the rectangle it is given and fits the panel to the client area of its actual parent, so
// the parent has to have its new size before this call.
int CVideoComponent::PositionChanged(HWND, const RECT*)
{
    HWND panel = m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->GetHwnd() : nullptr;
    if (panel == nullptr) {
        KW_AV_WARN(" CVideoComponent::PositionChanged NULL.");
        return 0;
    }
    RECT client{};
    ::GetClientRect(::GetParent(panel), &client);
    ::MoveWindow(panel, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
    return 0;
}

// Command 10 leads here and command 9 to AfterWizardClose, which gives the cameras back; the two
// belong together.
void CVideoComponent::PrapareWizardOpen()
{
    KW_AV_INFO(" CVideoComponent::PrapareWizardOpen Enter.");
    if (m_pVideoChannel == nullptr) {
        KW_AV_WARN(" CVideoComponent::PrapareWizardOpen pVideoChannel is null.");
        return;
    }
    // No camera starts until the wizard gives them back; the session's channels stay.
    m_pVideoChannel->EnterWizard();
}

// Brings the announced channels in line with the cameras after the wizard. The first loop compares
// each slot with its channel and requests a removal, a rename or an addition. The second restores
// windows and sending for the channels that exist, since the wizard had taken the cameras.
void CVideoComponent::AfterWizardClose()
{
    KW_AV_INFO(" CVideoComponent::AfterWizardClose Enter. time: " << timeGetTime());
    if (m_pVideoChannel == nullptr) {
        KW_AV_WARN(" CVideoComponent::AfterWizardClose pVideoChannel is null.");
        return;
    }
    m_pVideoChannel->LeaveWizard();
    m_pVideoChannel->ResetCameraIndex(1);
    std::vector<CCameraChannelInfo> cameras;
    m_pVideoChannel->GetCameraChannelInfo(cameras);
    for (const CCameraChannelInfo& camera : cameras) {
        KW_AV_INFO(" CVideoChannel::AfterWizardClose [cameraindex|channelID||encodeId|name]: ("
                   << camera.cameraIndex << " | " << camera.channelId.GetBuffer() << " | " << camera.encodeId << " | "
                   << camera.cameraName.size() << ")");
        const bool named = camera.channelId.GetBuffer() != 0;
        CQuenChannel* stored = named ? FindChannel(camera.channelId) : nullptr;
        // Built in the same format as in CreateLocalVideoChannel, so comparing it with the stored
        // name detects a new encode id as well as a new camera name.
        CKwString data(1, static_cast<char>(camera.encodeId + 1));
        data += camera.cameraName;
        // The slot has lost its camera but still has a channel, so the channel is withdrawn.
        if (camera.cameraIndex == -1 && named) {
            if (stored == nullptr) {
                KW_AV_WARN(" CVideoComponent::AfterWizardClose can not find should removed channel.");
                continue;
            }
            KW_AV_INFO(" CVideoComponent::AfterWizardClose remove channel: " << stored->GetName().size() << ", "
                                                                             << camera.channelId.GetBuffer());
            // A copy, because the removal may lead to the stored record being destroyed while the
            // id is still needed for the gateway check.
            const CQuenChannel gone = *stored;
            CUpdateChannel update(gone, UPDATE_TYPE_REMOVE);
            if (UpdateChannel(&update) != 0) {
                KW_AV_WARN(" CVideoComponent::AfterWizardClose remove a channnel failed.");
            } else if (const CQuenResource* gateway = ResourceOf(KW_VIDEO_RES_SEND_TO_323);
                       gateway != nullptr && SameNode(CQuenSID(gateway->GetValue()), gone.GetChannelId())) {
                // The gateway was watching the removed camera; 0 clears that choice.
                SetSend323sChannel(0);
            }
            continue;
        }
        if (camera.cameraIndex < 0) {
            continue;
        }
        if (named && stored != nullptr) {
            if (stored->GetName() == data) {
                continue;
            }
            KW_AV_INFO(" CVideoComponent::AfterWizardClose name change: " << stored->GetName().size() << "->"
                                                                          << camera.cameraName.size());
            // The stored record is left with its old name on purpose of the flow: when the session
            // echoes the change, ModifyVideoChannel sees two different names and updates the
            // camera list and the container.
            CQuenChannel changed = *stored;
            changed.SetName(data);
            CUpdateChannel update(changed, UPDATE_TYPE_MODIFY);
            if (UpdateChannel(&update) != 0) {
                KW_AV_ERROR(" CVideoComponent::AfterWizardClose UPDATE_TYPE_MODIFY failed.");
            }
            continue;
        }
        if (named) {
            KW_AV_WARN(" CVideoComponent::AfterWizardClose can not find should modified channel.");
        }
        // Reached by a camera without a channel, and by one whose channel is no longer in the map;
        // both are announced as new with an empty id.
        CQuenChannel channel(CQuenSID(), m_myRosterInfo.GetUserId(), KW_VIDEO_CHANNEL_TYPE, data, 0);
        CUpdateChannel update(channel, UPDATE_TYPE_ADD);
        if (UpdateChannel(&update) != 0) {
            KW_AV_WARN(" CVideoComponent::AfterWizardClose add a channnel failed.");
        }
    }
    for (auto& entry : m_mapVideoChannel) {
        CQuenChannel& record = *entry.second;
        if ((record.GetChannelWord() & av_Channel_subed) != 0) {
            AttachPlayWnd(&record);
            if ((record.GetChannelWord() & av_Channel_pause) == 0) {
                // The call does nothing for a channel of another node, so the loop need not
                // separate local and remote views here.
                AutoSwitchCamera(record, TRUE);
            }
        }
        if (!SameNode(record.GetOwnerId(), m_myRosterInfo.GetUserId())) {
            continue;
        }
        CCameraChannelInfo* camera = FindCamChannel(record.GetOwnerId(), record.GetChannelId());
        if (camera == nullptr) {
            KW_AV_WARN(" CVideoComponent::AfterWizardClose camerainfo not in list.");
            continue;
        }
        const BOOL paused = IsChannelPaused(record.GetChannelId());
        // A local camera is started again when someone else is watching it and it is not paused. A
        // paused one is stopped explicitly, so closing the wizard does not end a pause.
        if (!camera->subscribers.empty() && !paused) {
            AutoSwitchCamera(record, TRUE);
        } else if (paused) {
            m_pVideoChannel->StopSend(TRUE, record.GetChannelId().GetBuffer());
        }
        // The wizard may have changed the capture values, so they are announced to the whole
        // session again.
        NotifyParamAndProperty(record.GetChannelId(), m_channelAll.GetChannelId());
        KW_AV_INFO(" CVideoComponent::AfterWizardClose local saved channel: "
                   << record.GetChannelId().GetBuffer() << " Remote viewer id: " << camera->subscribers.size());
    }
    KW_AV_INFO(" CVideoComponent::AfterWizardClose Leave. time: " << timeGetTime());
}

// ---- subscriptions and sending ----

int CVideoComponent::SubVideoChannel(const CUpdateChannel& aUpdate)
{
    const CQuenChannel& channel = aUpdate.m_Channel;
    KW_AV_STAT(" CVideoComponent::SubVideoChannel channel: " << channel.GetChannelId().GetBuffer()
                                                             << ", status: " << channel.GetChannelWord()
                                                             << ", ownid: " << channel.GetOwnerId().GetBuffer());
    // Only a foreign node's subscription to a camera of this node matters. A subscription by this
    // node itself is a local preview and must not count as a remote viewer.
    if (!SameNode(channel.GetOwnerId(), m_myRosterInfo.GetUserId()) ||
        SameNode(aUpdate.m_Id, m_myRosterInfo.GetUserId())) {
        return 0;
    }
    CCameraChannelInfo* camera = FindCamChannel(channel.GetOwnerId(), channel.GetChannelId());
    if (camera == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SubVideoChannel camerainfo not in list.");
        return 0;
    }
    // The viewers are a set, so a repeated subscription changes nothing but the log. The newcomer
    // still gets the parameters below.
    if (!camera->subscribers.insert(aUpdate.m_Id).second) {
        KW_AV_WARN(" CVideoComponent::SubVideoChannel user(" << aUpdate.m_Id.GetBuffer() << ") already in subed list.");
    }
    // Sent to the new viewer alone, and before the pause check, so the viewer knows the camera's
    // values even if no picture comes yet.
    NotifyInitParamAndProperty(channel.GetChannelId(), aUpdate.m_Id);
    const DWORD now = timeGetTime();
    if (!g_lastCameraStartSet) {
        SetLastCameraStart(now);
    }
    // Unsigned milliseconds since the last granted start. The first subscription set that time
    // just above, so it measures 0.
    const DWORD elapsed = now - g_lastCameraStart;
    KW_AV_INFO(" CVideoComponent::SubVideoChannel local channel: " << channel.GetChannelId().GetBuffer()
                                                                   << ", remote size: " << camera->subscribers.size()
                                                                   << ", elips: " << elapsed);
    if (camera->subscribers.empty()) {
        return 0;
    }
    const CQuenChannel* stored = FindChannel(channel.GetChannelId());
    // A paused camera remains paused when viewers arrive. They stay in the list, and
    // AfterWizardClose reads that list when it restarts the cameras.
    if (stored != nullptr && (stored->GetChannelWord() & av_Channel_pause) != 0) {
        return 0;
    }
    // The first few viewers each cause a start. Beyond KW_VIDEO_FREE_STARTS a start is granted if
    // the last one is at least KW_VIDEO_RESTART_PAUSE_MS old, so a crowd joining together does not
    // restart the camera again and again. A viewer whose start is skipped is still recorded and
    // joins the running stream.
    if (camera->subscribers.size() <= KW_VIDEO_FREE_STARTS || elapsed >= KW_VIDEO_RESTART_PAUSE_MS) {
        SetLastCameraStart(now);
        AutoSwitchCamera(channel, TRUE);
    } else {
        KW_AV_INFO(" CVideoComponent::SubVideoChannel local channel: " << channel.GetChannelId().GetBuffer()
                                                                       << " already open and too much to open.");
    }
    return 0;
}

int CVideoComponent::UnSubVideoChannel(const CUpdateChannel& aUpdate)
{
    const CQuenChannel& channel = aUpdate.m_Channel;
    KW_AV_STAT(" CVideoComponent::UnSubVideoChannel channel: " << channel.GetChannelId().GetBuffer()
                                                               << ", status: " << channel.GetChannelWord()
                                                               << ", ownid: " << channel.GetOwnerId().GetBuffer());
    // The same filter as for subscriptions, so the viewer set holds remote nodes and its being
    // empty really means that nobody else watches.
    if (!SameNode(channel.GetOwnerId(), m_myRosterInfo.GetUserId()) ||
        SameNode(aUpdate.m_Id, m_myRosterInfo.GetUserId())) {
        return 0;
    }
    CCameraChannelInfo* camera = FindCamChannel(channel.GetOwnerId(), channel.GetChannelId());
    if (camera == nullptr) {
        KW_AV_WARN(" CVideoComponent::UnSubVideoChannel camerainfo not in list.");
        return 0;
    }
    if (camera->subscribers.erase(aUpdate.m_Id) == 0) {
        KW_AV_WARN(" CVideoComponent::UnSubVideoChannel user(" << aUpdate.m_Id.GetBuffer() << ") not in subed list.");
    }
    // The camera stops sending when its last remote viewer has gone. With viewers remaining it is
    // left untouched.
    if (camera->subscribers.empty()) {
        AutoSwitchCamera(channel, FALSE);
    }
    KW_AV_INFO(" CVideoComponent::UnSubVideoChannel local channel: " << channel.GetChannelId().GetBuffer());
    int index = 1;
    for (const CQuenSID& viewer : camera->subscribers) {
        KW_AV_INFO("  Remote viewer id: " << viewer.GetBuffer() << ", index: " << index++);
    }
    return 0;
}

// Starts or stops sending for a camera of this node, one call at a time under m_lock. A foreign
// channel is ignored, which lets callers pass a record without checking its owner.
void CVideoComponent::AutoSwitchCamera(const CQuenChannel& aChannel, BOOL aOn)
{
    CKwMutexGuard guard(m_lock);
    const CQuenSID id = aChannel.GetChannelId();
    KW_AV_INFO(" CVideoComponent::AutoSwitchCamera, bOn = " << aOn << ", channelId: " << id.GetBuffer());
    if (m_pVideoChannel == nullptr) {
        KW_AV_ERROR(" CVideoComponent::AutoSwitchCamera, videochannel is NULL.");
        return;
    }
    if (!SameNode(aChannel.GetOwnerId(), m_myRosterInfo.GetUserId())) {
        KW_AV_INFO(" CVideoComponent::AutoSwitchCamera, not local channel, return it.");
        return;
    }
    if (aOn) {
        m_pVideoChannel->StartSend(TRUE, id.GetBuffer());
    } else {
        m_pVideoChannel->StopSend(FALSE, id.GetBuffer());
    }
}

// Gives one new viewer all capture values in a single unit, in contrast to NotifyParamAndProperty,
// which sends one unit per property to everybody. HandleVideoParamInit on the other side unpacks
// it. Without an engine there are no values and nothing is sent.
void CVideoComponent::NotifyInitParamAndProperty(const CQuenSID& aChannelId, const CQuenSID& aSubscriber)
{
    KW_AV_INFO(" CVideoComponent::NotifyInitParamAndProperty, id: " << aChannelId.GetBuffer()
                                                                    << ", destid: " << aSubscriber.GetBuffer());
    if (m_pVideoChannel != nullptr) {
        VideoCaptureParam param{};
        m_pVideoChannel->GetCaptureParam(&param, aChannelId.GetBuffer());
        int properties[KW_FILTER_COUNT] = {};
        for (int i = 0; i < KW_FILTER_COUNT; ++i) {
            m_pVideoChannel->GetCaptureProperty(i, &properties[i], aChannelId.GetBuffer());
        }
        // Four on and off values share one byte: 1 for variable bit rate, 2 for noise reduction, 4
        // for vertical flip and 8 for deinterlacing. Variable bit rate with flip gives 5.
        BYTE flags = static_cast<BYTE>((param.bVBR != 0 ? 1 : 0) | (properties[KW_FILTER_NOISE] > 0 ? 2 : 0) |
                                       (properties[KW_FILTER_FLIPV] != 0 ? 4 : 0) |
                                       (properties[KW_FILTER_DEINTERLACE] != 0 ? 8 : 0));
        CQuenAVCPduVideoParamInit unit(m_myRosterInfo.GetUserId(), aChannelId, static_cast<BYTE>(param.nResolution),
                                       static_cast<DWORD>(param.nBitRate), static_cast<BYTE>(param.nFps),
                                       static_cast<BYTE>(param.nCodecType), static_cast<short>(properties[1]),
                                       static_cast<char>(properties[2]), static_cast<char>(properties[3]),
                                       static_cast<char>(properties[4]), static_cast<char>(properties[5]), flags);
        const std::string bytes = EncodeUnit(unit);
        if (bytes.empty()) {
            KW_AV_WARN(" CVideoComponent::NotifyInitParamAndProperty, Encode failed.");
            return;
        }
        SendData(aSubscriber, bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH, KW_AV_DATA_UNIT);
    }
    KW_AV_INFO(" CVideoComponent::NotifyInitParamAndProperty, leave. ");
}

// Reads the values back from the engine and announces them as one parameter unit, followed by one
// unit for each capture property.
void CVideoComponent::NotifyParamAndProperty(const CQuenSID& aChannelId, const CQuenSID& aDestination)
{
    KW_AV_INFO(" CVideoComponent::NotifyParamAndProperty, id: " << aChannelId.GetBuffer()
                                                                << ", destid: " << aDestination.GetBuffer());
    if (m_pVideoChannel != nullptr) {
        VideoCaptureParam param{};
        m_pVideoChannel->GetCaptureParam(&param, aChannelId.GetBuffer());
        NotifyCapParam(&param, aChannelId);
        for (int i = 0; i < KW_FILTER_COUNT; ++i) {
            int value = 0;
            m_pVideoChannel->GetCaptureProperty(i, &value, aChannelId.GetBuffer());
            NotifyCapProperty(i, value, aChannelId);
        }
    }
    KW_AV_INFO(" CVideoComponent::NotifyParamAndProperty, leave. ");
}

// Announces one property to the session with this node as the source. Both request marks are 0, so
// receivers treat the unit as a report and not as an order to change a camera.
void CVideoComponent::NotifyCapProperty(int aIndex, int aValue, const CQuenSID& aChannelId)
{
    KW_AV_INFO(" CVideoComponent::NotifyCapProperty, id: " << aChannelId.GetBuffer() << ", " << aIndex << "-"
                                                           << aValue);
    const std::string bytes = EncodeUnit(
        CQuenAVCPduVideoFilterParam(m_myRosterInfo.GetUserId(), aChannelId, 0, 0, static_cast<DWORD>(aIndex), aValue));
    if (bytes.empty()) {
        KW_AV_WARN(" CVideoComponent::NotifyCapProperty, Encode failed.");
        return;
    }
    SendData(m_channelAll.GetChannelId(), bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH,
             KW_AV_DATA_UNIT);
}

// Decides whether OnSetVideoParam touches the camera. Fields that are not compared here do not
// count as a change, so a set that differs in those alone does not restart the camera.
BOOL CVideoComponent::CaptureParamDiffers(const VideoCaptureParam& aFirst, const VideoCaptureParam& aSecond)
{
    return aFirst.nCodecType != aSecond.nCodecType || aFirst.nWidth != aSecond.nWidth ||
           aFirst.nHeight != aSecond.nHeight || aFirst.nBitRate != aSecond.nBitRate || aFirst.nFps != aSecond.nFps ||
           aFirst.bVBR != aSecond.bVBR;
}

// Stops a sending camera, changes its values and starts it again, so that the values do not change
// under a running stream. The engine has to exist; both callers check that before they come here.
void CVideoComponent::ApplyOwnCaptureParam(const VideoCaptureParam& aParam, DWORD aChannelId)
{
    // A change keeps the camera's sending state: a paused or unwatched camera stays so.
    BOOL local = FALSE;
    CameraChannel* camera = m_pVideoChannel->FindChannel(aChannelId, &local);
    const BOOL sending = camera != nullptr && camera->m_bsendind;
    if (sending) {
        m_pVideoChannel->StopSend(TRUE, aChannelId);
    }
    m_pVideoChannel->SetCaptureParam(&aParam, aChannelId);
    if (sending) {
        m_pVideoChannel->StartSend(TRUE, aChannelId);
    }
}

// A change made in the settings dialog. For a camera of this node it is applied directly, if it
// differs. For a remote one the owner is asked to change it, and the engine's copy here is
// updated. In both cases the new values are then announced to the session.
void CVideoComponent::OnSetVideoParam(const VideoCaptureParam* aParam, DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::OnSetVideoParam, Enter. id:" << aChannelId);
    // A null parameter set is treated like an unknown channel, so the one check below covers both.
    const CQuenChannel* record = aParam != nullptr ? FindChannel(CQuenSID(aChannelId)) : nullptr;
    if (record == nullptr) {
        KW_AV_WARN(" CVideoComponent::OnSetVideoParam can not find channel: " << aChannelId);
        return;
    }
    if (SameNode(record->GetOwnerId(), m_myRosterInfo.GetUserId())) {
        if (m_pVideoChannel == nullptr) {
            KW_AV_WARN(" CVideoComponent::OnSetVideoParam videochannel is null.");
            return;
        }
        VideoCaptureParam current{};
        m_pVideoChannel->GetCaptureParam(&current, aChannelId);
        if (CaptureParamDiffers(*aParam, current)) {
            ApplyOwnCaptureParam(*aParam, aChannelId);
        }
    } else {
        // Addressed to the owner with the set mark, unlike the reports sent by NotifyCapParam. The
        // owner applies it if this node is the host.
        const std::string bytes = EncodeUnit(CQuenAVCPduVideoParam(
            record->GetOwnerId(), record->GetChannelId(), 1, 0, static_cast<WORD>(aParam->nResolution),
            static_cast<DWORD>(aParam->nBitRate), static_cast<WORD>(aParam->nFps), aParam->bVBR,
            static_cast<WORD>(aParam->nCodecType)));
        if (bytes.empty()) {
            KW_AV_WARN(" CVideoComponent::OnSetVideoParam, Encode failed.");
            return;
        }
        SendData(record->GetOwnerId(), bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH,
                 KW_AV_DATA_UNIT);
        if (m_pVideoChannel != nullptr) {
            m_pVideoChannel->SetCaptureParam(aParam, aChannelId);
        }
    }
    // The report names this node as its source. HandleVideoParam uses that to skip the echo when
    // the unit comes back.
    NotifyCapParam(aParam, CQuenSID(aChannelId));
}

// Sets one picture property in the engine for a local or a remote channel. For a remote camera the
// owner additionally gets a set request, and the session is told the new value at the end. If the
// request cannot be encoded, the announcement is dropped too.
void CVideoComponent::OnSetVideoFilterParam(int aIndex, int aValue, DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::OnSetVideoFilterParam, Enter. userid:" << aChannelId);
    const CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_WARN(" CVideoComponent::OnSetVideoFilterParam can not find channel: " << aChannelId);
        return;
    }
    if (m_pVideoChannel != nullptr) {
        m_pVideoChannel->SetCaptureProperty(aIndex, aValue, aChannelId);
    } else {
        KW_AV_WARN(" CVideoComponent::OnSetVideoFilterParam videochannel is null.");
    }
    if (!SameNode(record->GetOwnerId(), m_myRosterInfo.GetUserId())) {
        const std::string bytes = EncodeUnit(CQuenAVCPduVideoFilterParam(record->GetOwnerId(), record->GetChannelId(),
                                                                         0, 1, static_cast<DWORD>(aIndex), aValue));
        if (bytes.empty()) {
            KW_AV_WARN(" CVideoComponent::OnSetVideoFilterParam, Encode failed.");
            return;
        }
        SendData(record->GetOwnerId(), bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH,
                 KW_AV_DATA_UNIT);
    }
    NotifyCapProperty(aIndex, aValue, CQuenSID(aChannelId));
}

// Takes the unit types 4 to 8; type 1 is sent by the base's SendData. Another type is logged and
// reported as 0 although nothing was sent. The bytes are counted after a successful send, under
// the destination's id.
int CVideoComponent::SendComponentData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority aPriority,
                                       DWORD aType)
{
    if (!HasUserEnrolled()) {
        KW_AV_WARN(" CVideoComponent::SendComponentData, HasUserEnrolled false.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    if (aType < 4 || aType > 8) {
        KW_AV_WARN(" CVideoComponent::SendComponentData, type: " << aType << " should not come here.");
        return 0;
    }
    int rv = m_pSessionClient->SendData(aDst, aPriority, aType, aLength, aData);
    if (rv != 0) {
        KW_AV_ERROR(" CVideoComponent::SendComponentData, send data failed.");
        return rv;
    }
    AddRecvBytes(aDst.GetBuffer(), aLength);
    return 0;
}

// ---- units ----

void CVideoComponent::OnReceiveData(const CQuenSID& aSrc, const CQuenSID&, DATA_Priority, DWORD aFlag, DWORD aLength,
                                    const char* aData)
{
    KW_ASSERTE_RETURN_VOID(aData);
    // The block refers to the caller's buffer without taking it over, so the bytes have to stay
    // valid until the handlers below have returned.
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CQuenAVCPduBase* raw = nullptr;
    int rv = CQuenAVCPduBase::DecodePDU(block, raw);
    // Takes ownership before the result is checked, so a unit that was created by a failed
    // decoding is released as well.
    std::unique_ptr<CQuenAVCPduBase> pdu(raw);
    if (rv != 0) {
        KW_AV_ERROR(" CVideoComponent::OnReceiveData, CQuenAVCPduBase::DecodePDU() fail. Len:" << aLength
                                                                                               << ". Flag:" << aFlag);
        return;
    }
    // A successful decoding without a unit gives type 0 and falls into the default branch, so the
    // handlers are not called with a null unit from here.
    const int type = pdu != nullptr ? pdu->GetType() : 0;
    switch (type) {
    case QUEN_AVC_VIDEO_DATA:
        HandleVideoData(pdu.get());
        break;
    // These kinds are recognised but need no action in this component; listing them keeps them out
    // of the warning for unknown types.
    case QUEN_AVC_SUBSCRIBE:
        KW_AV_INFO(" CVideoComponent::HandleVideoSubscribe, Enter.");
        break;
    case QUEN_AVC_VIDEO_LOOP:
    case QUEN_AVC_VIDEO_H323_INDICATION:
    case QUEN_AVC_VIDEO_SYNC_INDICATION:
    case QUEN_AVC_START_VIDEO_BFRAME:
        break;
    case QUEN_AVC_VIDEO_PARAM:
        HandleVideoParam(aSrc, pdu.get());
        break;
    case QUEN_AVC_VIDEO_FILTER_PARAM:
        HandleVideoFilterParam(aSrc, pdu.get());
        break;
    case QUEN_AVC_VIDEO_CTRL_INDICATION:
        HandleVideoCtrlIndication(aSrc, pdu.get());
        break;
    case QUEN_AVC_VIDEO_PARAM_INIT:
        HandleVideoParamInit(aSrc, pdu.get());
        break;
    default:
        KW_AV_WARN(" CVideoComponent::OnReceiveData, type(" << type << ") not support.");
        break;
    }
}

// Hands a received RTP packet to the engine under its SSRC, which in this session is the channel
// id, and counts its video bytes for the rate display. The count is kept even while there is no
// engine.
int CVideoComponent::HandleVideoData(const CQuenAVCPduBase* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    const auto* unit = static_cast<const CQuenAVCPduVideoData*>(aPdu);
    const CKwMessageBlock* data = unit->GetData();
    // The data may be spread over chained blocks; it is joined first because the header is read by
    // fixed offsets and the engine takes one contiguous buffer.
    const CKwString packet = data != nullptr ? data->FlattenChained() : CKwString();
    // The SSRC comes from the peer's RTP head: a packet without one is refused before it is read.
    if (packet.size() < static_cast<size_t>(kVideoRtpHead)) {
        KW_AV_ERROR(" CVideoComponent::HandleVideoData, Error to get video data. ");
        return KW_ERROR_FAILURE;
    }
    uint32_t ssrc = 0;
    // The SSRC stands in bytes 8 to 11 in network byte order and is copied out, as the buffer need
    // not be aligned. The bytes 00 00 12 01 become 0x1201.
    memcpy(&ssrc, packet.data() + 8, sizeof(ssrc));
    ssrc = ntohl(ssrc);
    if (m_pVideoChannel != nullptr) {
        m_pVideoChannel->OnReceivedPacket(ssrc, reinterpret_cast<const uint8_t*>(packet.data()),
                                          static_cast<int>(packet.size()));
    }
    AddRecvBytes(ssrc, unit->GetVideoDataLen());
    return 0;
}

// Fills the engine's copy of a remote camera's values, sent by its owner when this node
// subscribed. Units from this node and units about a local camera are left out.
int CVideoComponent::HandleVideoParamInit(const CQuenSID&, const CQuenAVCPduBase* aPdu)
{
    const auto* unit = static_cast<const CQuenAVCPduVideoParamInit*>(aPdu);
    KW_AV_INFO(" CVideoComponent::HandleVideoParamInit, [srcid|ssrcid]: " << unit->GetSrcId().GetBuffer() << " | "
                                                                          << unit->GetDestId().GetBuffer());
    if (m_pVideoChannel == nullptr || SameNode(unit->GetSrcId(), m_myRosterInfo.GetUserId())) {
        return 0;
    }
    // Only a remote camera's copy is filled: a local camera's values are its owner's.
    if (IsLocalChannel(unit->GetDestId())) {
        return 0;
    }
    VideoCaptureParam param{unit->GetFps(),
                            kIgnoredWord,
                            unit->GetSizeType(),
                            kUnitWidth,
                            kUnitHeight,
                            static_cast<int32_t>(unit->GetBitType()),
                            0,
                            unit->GetCodec(),
                            unit->IsVBRFlag() ? 1 : 0};
    const DWORD dest = unit->GetDestId().GetBuffer();
    m_pVideoChannel->SetCaptureParam(&param, dest);
    // The position in this array is the property index passed to SetCaptureProperty, so the order
    // has to match the one used by NotifyInitParamAndProperty: noise first, deinterlacing last.
    const int properties[KW_FILTER_COUNT] = {
        unit->GetNoiseReduction(), unit->GetBrightness(), unit->GetContrast(),     unit->GetHue(),
        unit->GetSaturation(),     unit->GetSharpness(),  unit->IsFlipV() ? 1 : 0, unit->IsDeinterlace() ? 1 : 0};
    for (int i = 0; i < KW_FILTER_COUNT; ++i) {
        m_pVideoChannel->SetCaptureProperty(i, properties[i], dest);
    }
    return 0;
}

// One unit type carries three meanings. A get is ignored. A set is an order and is obeyed for a
// camera of this node if the host sent it. With neither mark it is a report, which updates the
// copy of a remote camera and, if open on that channel, the settings dialog.
int CVideoComponent::HandleVideoParam(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu)
{
    const auto* unit = static_cast<const CQuenAVCPduVideoParam*>(aPdu);
    KW_AV_INFO(" CVideoComponent::HandleVideoParam, [srcid|ssrcid|bset|bget]: "
               << unit->GetSrcId().GetBuffer() << " | " << unit->GetDestId().GetBuffer() << " | " << unit->IsSet()
               << " | " << unit->IsGet());
    if (unit->IsGet() != 0) {
        return 0;
    }
    VideoCaptureParam param{unit->GetFps(),
                            kIgnoredWord,
                            unit->GetSizeType(),
                            kUnitWidth,
                            kUnitHeight,
                            static_cast<int32_t>(unit->GetBitType()),
                            0,
                            unit->GetCodec(),
                            unit->IsVBRFlag() != 0 ? 1 : 0};
    const DWORD dest = unit->GetDestId().GetBuffer();
    if (unit->IsSet() != 0) {
        // An order reaches the owner of the camera; on another node the channel is not local and
        // the unit is dropped.
        if (m_pVideoChannel == nullptr || !IsLocalChannel(unit->GetDestId())) {
            return 0;
        }
        // Only the host changes a camera.
        if (!FromHost(aSender)) {
            KW_AV_WARN(" CVideoComponent::HandleVideoParam, set from " << aSender.GetBuffer() << " refused.");
            return 0;
        }
        ApplyOwnCaptureParam(param, dest);
        return 0;
    }
    // A report must not overwrite a local camera, whose true values are in this node's engine, nor
    // be taken from this node's own announcement.
    if (m_pVideoChannel != nullptr && !SameNode(unit->GetSrcId(), m_myRosterInfo.GetUserId()) &&
        !IsLocalChannel(unit->GetDestId())) {
        m_pVideoChannel->SetCaptureParam(&param, dest);
    }
    // An echo of this node's own change would make it the value Cancel goes back to.
    if (!SameNode(unit->GetSrcId(), m_myRosterInfo.GetUserId()) && SettingsShown(dest)) {
        m_setVideoPanel.SetCaptureParamShown(param);
    }
    return 0;
}

// The counterpart of HandleVideoParam for a single property, with the same split into get, set and
// report. An order for a camera of this node is refused unless it comes from the host.
int CVideoComponent::HandleVideoFilterParam(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu)
{
    const auto* unit = static_cast<const CQuenAVCPduVideoFilterParam*>(aPdu);
    if (unit->IsGet() != 0 || m_pVideoChannel == nullptr) {
        return 0;
    }
    const DWORD dest = unit->GetDestId().GetBuffer();
    if (unit->IsSet() != 0) {
        if (IsLocalChannel(unit->GetDestId()) && !FromHost(aSender)) {
            KW_AV_WARN(" CVideoComponent::HandleVideoFilterParam, set from " << aSender.GetBuffer() << " refused.");
            return 0;
        }
        m_pVideoChannel->SetCaptureProperty(static_cast<int>(unit->GetType()), unit->GetValue(), dest);
        return 0;
    }
    if (!SameNode(unit->GetSrcId(), m_myRosterInfo.GetUserId()) && !IsLocalChannel(unit->GetDestId())) {
        m_pVideoChannel->SetCaptureProperty(static_cast<int>(unit->GetType()), unit->GetValue(), dest);
    }
    // The dialog is updated separately from the engine's copy, so a report about a local channel
    // made by another node still shows there.
    if (!SameNode(unit->GetSrcId(), m_myRosterInfo.GetUserId()) && SettingsShown(dest)) {
        m_setVideoPanel.SetPropertyShown(static_cast<int>(unit->GetType()), unit->GetValue());
    }
    return 0;
}

// The stored handle can outlive its window, so it is checked with IsWindow too. The dialog serves
// one channel at a time, and a report about a different one must not change its fields.
bool CVideoComponent::SettingsShown(DWORD aChannelId) const
{
    return m_setVideoPanel.m_hWnd != nullptr && ::IsWindow(m_setVideoPanel.m_hWnd) &&
           m_setVideoPanel.GetChannelId() == aChannelId;
}

// Camera movement is sent to the whole session by CloudCtrlCamera. The node that owns the channel
// acts on it, and it does so for the host alone.
int CVideoComponent::HandleVideoCtrlIndication(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu)
{
    const auto* unit = static_cast<const CQuenAVCPduVideoCtrlIndication*>(aPdu);
    if (!IsLocalChannel(unit->GetDestId()) || m_pVideoChannel == nullptr) {
        return 0;
    }
    if (!FromHost(aSender)) {
        KW_AV_WARN(" CVideoComponent::HandleVideoCtrlIndication, control from " << aSender.GetBuffer() << " refused.");
        return 0;
    }
    m_pVideoChannel->CloudCtrlCamera(static_cast<int>(unit->GetAction()), unit->GetDestId().GetBuffer());
    return 0;
}

// ---- the panel's commands and queries ----

int CVideoComponent::VideoWndCallBack(VideoWndCmd* aCmd)
{
    if (aCmd == nullptr) {
        return 0;
    }
    // Codes outside the panel's range are answered with 1, the same as a handled command; 0 is
    // returned for a missing command record.
    if (aCmd->m_dwCmd < 3 || aCmd->m_dwCmd > 83) {
        return 1;
    }
    const DWORD code = aCmd->m_dwCmd;
    // The parameter is a pointer for some commands and a number for others, so both readings are
    // prepared. The pointer reading is used just in the branches whose commands pass one, after a
    // check for null.
    auto* words = reinterpret_cast<DWORD*>(aCmd->m_dwParam);
    const auto value = static_cast<DWORD>(aCmd->m_dwParam);
    switch (code) {
    case 3:
    case 4:
        NotifyVideoLayout();
        break;
    case 6:
        if (words != nullptr) {
            // The two words are the interval in seconds and the number of cameras shown at once.
            SetLoopVideo(words[0], words[1]);
        }
        break;
    case 8:
        NotifyViewSizeChange();
        break;
    case 53:
        PopUpSetWindow(value);
        break;
    case 54:
        SetSend323sChannel(value);
        break;
    case 83:
        SyncVideoPipToHost();
        break;
    case 5:
        if (words != nullptr) {
            // The second word selects the target: 0 switches the synchronised view, and a channel
            // id sets or clears the must-see mark of that one channel. The first word is on or
            // off.
            if (words[1] == 0) {
                SetSyncVideo(words[0]);
            } else {
                SetMustSubChannel(words[0], words[1]);
            }
        }
        break;
    case 7: {
        DWORD hide = value;
        SendUpCommand(21, &hide);
        break;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        // Codes 11 to 16 become camera actions 1 to 6; 19 and 20 continue as 7 and 8. Code 13
        // gives action 3.
        CloudCtrlCamera(static_cast<int>(code - 10), value);
        break;
    case 19:
        CloudCtrlCamera(7, value);
        break;
    case 20:
        CloudCtrlCamera(8, value);
        break;
    case KW_VIDEO_WND_PAUSE:
        if (words != nullptr) {
            PauseView(words[0], words[1]);
        }
        break;
    case KW_VIDEO_WND_FULL_SCREEN:
        if (words != nullptr) {
            // The words arrive as state and then channel, the reverse of the pause command above,
            // hence the swapped arguments.
            FullScreenMode(words[1], words[0]);
        }
        break;
    case KW_VIDEO_WND_TURN_OFF:
        if (CQuenChannel* record = FindChannel(CQuenSID(value)); record != nullptr) {
            TurnOffChannel(record, FALSE);
        }
        break;
    case KW_VIDEO_WND_PIP_SYNC:
        if (words != nullptr) {
            NotifyPipSync(words[0], words[1]);
        }
        break;
    case KW_VIDEO_WND_PIP_VIEW:
        if (words != nullptr) {
            NotifyPipView(words[0]);
        }
        break;
    case KW_VIDEO_WND_CORE_REQUEST: {
        HWND panel = m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->GetHwnd() : nullptr;
        SendUpCommand(23, panel);
        break;
    }
    case KW_VIDEO_QUERY_VIEW:
        // The view object needs the whole pointer-wide word.
        if (auto* slot = reinterpret_cast<DWORD_PTR*>(aCmd->m_dwParam); slot != nullptr) {
            *slot = reinterpret_cast<DWORD_PTR>(GetVideoViewPoint(static_cast<DWORD>(*slot)));
        }
        break;
    default:
        // For queries the word is both input and output: it holds the id or kind asked about and
        // is overwritten with the answer.
        if (code >= 61 && code <= 72 && words != nullptr) {
            *words = AnswerQuery(code, *words);
        }
        break;
    }
    return 1;
}

// Answers a panel query with one word. Codes without a case give 0, which the panel cannot tell
// from a genuine 0.
DWORD CVideoComponent::AnswerQuery(DWORD aCode, DWORD aIn)
{
    const bool host = (m_myRosterInfo.GetRole() & ROLE_HOST) != 0;
    switch (aCode) {
    case 61:
        return IsLocalChannel(CQuenSID(aIn));
    case 63:
        return static_cast<DWORD>(GetMaxVideoNum());
    case 64:
        return static_cast<DWORD>(m_mapVideoChannel.size());
    case 65: {
        const CQuenResource* gateway = ResourceOf(KW_VIDEO_RES_SEND_TO_323);
        return gateway != nullptr ? gateway->GetValue() : 0;
    }
    case 66:
        return m_b263ChannelAdded;
    case 67:
        return m_dwWindowsLayout;
    case KW_VIDEO_QUERY_PRIVILEGE:
        return GetPriviledge(static_cast<int>(aIn));
    case KW_VIDEO_QUERY_SYNC_NOT_HOST:
        return !host && IsSyncVideo() ? 1 : 0;
    case 70:
        return IsPipSync();
    case 72:
        return !host && HasMustSubChannel() ? 1 : 0;
    default:
        // 71: a view object does not fit the answer word.
        return 0;
    }
}

VideoView* CVideoComponent::GetVideoViewPoint(DWORD aUserId)
{
    if (m_pVideoChannel == nullptr) {
        KW_AV_WARN(" CVideoComponent::GetVideoViewPoint failed.");
        return nullptr;
    }
    return m_pVideoChannel->GetViewPoint(aUserId);
}

// Returns the bit itself, so the answer is 0x100 or 0 and has to be tested for nonzero.
DWORD CVideoComponent::IsPipSync()
{
    const CQuenResource* pip = ResourceOf(KW_VIDEO_RES_PIP);
    return pip != nullptr ? (pip->GetValue() & 0x100) : 0;
}

// An unknown channel counts as not paused.
BOOL CVideoComponent::IsChannelPaused(const CQuenSID& aChannelId)
{
    const CQuenChannel* record = FindChannel(aChannelId);
    return record != nullptr && (record->GetChannelWord() & av_Channel_pause) != 0;
}

// ---- roles and names ----

void CVideoComponent::RoleChange(DWORD aOldRole, DWORD aNewRole)
{
    KW_AV_INFO(" CVideoComponent::RoleChange, role: " << aOldRole << " -> " << aNewRole);
    // An unchanged role must not run the steps below, since becoming host resets the rotation.
    if (aOldRole == aNewRole) {
        KW_AV_INFO(" CVideoComponent::RoleChange, role is same.");
        return;
    }
    if ((aNewRole & ROLE_HOST) != 0) {
        // The stored role is still the old one at this point, so the host steps run just when this
        // node was not host before.
        if ((m_myRosterInfo.GetRole() & ROLE_HOST) == 0) {
            RoleChangeToHost();
        }
    } else if (GetPriviledge(2) && m_pVideoPresentPanel != nullptr) {
        // GetPriviledge reads the old role too: a node that is losing the host role stops its
        // rotation while it still holds the right to do so.
        m_pVideoPresentPanel->GetCaptionWnd().StopLoop(FALSE);
    }
    if ((aNewRole & ROLE_PRESENTOR) != 0) {
        RoleChangeToPresentor();
    }
    if ((aNewRole & ROLE_ASSISTANT) != 0) {
        RoleChangeToAssistant();
    }
    if ((aNewRole & (ROLE_HOST | ROLE_PRESENTOR | ROLE_ASSISTANT)) == 0 && (aNewRole & ROLE_ATTENDEE) != 0) {
        RoleReduceToAttendee();
    }
    // Stored after the handlers, which rely on the old role, and before the buttons are refreshed,
    // which should show the new one.
    m_myRosterInfo.SetRole(aNewRole);
    if (m_pVideoPresentPanel != nullptr) {
        m_pVideoPresentPanel->UpdateButtonState();
    }
}

// Gives a new host a clean start without a rotation inherited from the old one. If this node's own
// timer runs, StopVideoLoop does the same work. Otherwise the rotation being shown was mirrored
// and is undone by hand.
void CVideoComponent::RoleChangeToHost()
{
    KW_AV_INFO(" CVideoComponent::RoleChangeToHost enter.");
    if (m_loopTimer.IsScheduled()) {
        StopVideoLoop();
        return;
    }
    m_nLoopVideoNum = 0;
    m_nLoopInterval = 0;
    // The role is set before the rotation step, because TurnOffChannel publishes the closed
    // channels for a host only.
    m_myRosterInfo.SetRole(m_myRosterInfo.GetRole() | ROLE_HOST);
    // With a loop count of 0 the step switches off every rotation channel in the list instead of
    // advancing it.
    LoopingVideoProc();
    if (m_pVideoPresentPanel != nullptr) {
        m_pVideoPresentPanel->GetCaptionWnd().SetLoopStatus(FALSE, FALSE);
    }
    // FALSE skips the privilege check, so the count of 0 goes out to the session unconditionally.
    SetVideoLoopNum(0, FALSE);
    KW_AV_INFO(" CVideoComponent::RoleChangeToHost leave.");
}

void CVideoComponent::RoleChangeToPresentor()
{
    KW_AV_INFO(" CVideoComponent::RoleChangeToPresentor enter.");
}

void CVideoComponent::RoleChangeToAssistant()
{
    KW_AV_INFO(" CVideoComponent::RoleChangeToAssistant enter.");
    m_myRosterInfo.SetRole(m_myRosterInfo.GetRole() | ROLE_ASSISTANT);
}

void CVideoComponent::RoleReduceToAttendee()
{
    KW_AV_INFO(" CVideoComponent::RoleReduceToAttendee enter.");
}

// The new name in the argument is not used: UpdateVideoDisplayName asks the container for it, so
// the container has to hold the new name before this call. The roster is searched by node id.
int CVideoComponent::UpdateUserName(DWORD aUserId, const CKwString&)
{
    KW_AV_INFO(" CVideoComponent::UpdateUserName enter, id: " << aUserId);
    const CSessRosterInfo* record = FindSessRoster(CQuenSID(aUserId).GetNodeId());
    if (record == nullptr) {
        KW_AV_WARN(" CVideoComponent::UpdateUserName not in rostermap.");
        return 0;
    }
    UpdateVideoUserName(*record);
    return 0;
}

// Refreshes the text on the windows of all of the user's cameras. Cameras without an open window
// are skipped further down.
void CVideoComponent::UpdateVideoUserName(const CSessRosterInfo& aInfo)
{
    KW_AV_INFO(" CVideoComponent::UpdateVideoUserName usr: " << aInfo.GetUserId().GetBuffer());
    auto user = m_mapVideoUser.find(aInfo.GetUserId());
    if (user == m_mapVideoUser.end()) {
        KW_AV_WARN(" CVideoComponent::UpdateVideoUserName, can not find videouser.");
    } else {
        KW_AV_INFO(" CVideoComponent::UpdateVideoUserName camera count: " << user->second.size());
        for (const auto& camera : user->second) {
            CQuenChannel* record = FindChannel(camera->channelId);
            if (record == nullptr) {
                KW_AV_WARN(
                    " CVideoComponent::UpdateVideoUserName, can not find channel: " << camera->channelId.GetBuffer());
                continue;
            }
            UpdateVideoDisplayName(record);
        }
    }
    KW_AV_INFO(" CVideoComponent::UpdateVideoUserName Leave.");
}

// Removes a user in both of their roles. Channels they own are detached and deleted; on cameras of
// this node they are struck from the viewers, and a camera left without viewers stops sending. The
// base runs last.
int CVideoComponent::RemoveRoster(const CSessRosterInfo& aInfo)
{
    const CQuenSID& leaving = aInfo.GetUserId();
    KW_AV_INFO(" CVideoComponent::RemoveRoster, id: " << leaving.GetBuffer());
    for (auto it = m_mapVideoChannel.begin(); it != m_mapVideoChannel.end();) {
        CQuenChannel* record = it->second.get();
        if (SameNode(record->GetOwnerId(), leaving)) {
            // Out of the map first: detaching and the loop list may walk it again.
            std::unique_ptr<CQuenChannel> gone = std::move(it->second);
            it = m_mapVideoChannel.erase(it);
            DetachPlayWnd(gone.get());
            PopFromVideoUserMap(*gone);
            if (m_pVideoPresentPanel != nullptr) {
                m_pVideoPresentPanel->GetClientWnd().SetVideoUserCount(static_cast<DWORD>(m_mapVideoChannel.size()));
            }
            // Whatever ran above may have changed the map: go on after the erased key.
            it = m_mapVideoChannel.upper_bound(gone->GetChannelId());
            continue;
        }
        if (SameNode(record->GetOwnerId(), m_myRosterInfo.GetUserId())) {
            CCameraChannelInfo* camera = FindCamChannel(record->GetOwnerId(), record->GetChannelId());
            if (camera == nullptr) {
                KW_AV_WARN(" CVideoComponent::RemoveRoster camerainfo not in list.");
            } else {
                if (camera->subscribers.erase(leaving) == 0) {
                    KW_AV_WARN(" CVideoComponent::RemoveRoster user(" << leaving.GetBuffer() << ") not in subed list.");
                }
                if (camera->subscribers.empty()) {
                    AutoSwitchCamera(*record, FALSE);
                }
                KW_AV_INFO(" CVideoComponent::RemoveRoster local channel: " << record->GetChannelId().GetBuffer());
                int index = 1;
                for (const CQuenSID& viewer : camera->subscribers) {
                    KW_AV_INFO("  Remote viewer id: " << viewer.GetBuffer() << ", index: " << index++);
                }
            }
        }
        ++it;
    }
    CAVComponentBase::RemoveRoster(aInfo);
    return 0;
}

// Rebuilds a play window's caption from the container's user name and the camera name, and passes
// the channel word to the window. Without an open window there is nothing to do, so it can be
// called after any change to the record.
void CVideoComponent::UpdateVideoDisplayName(CQuenChannel* aRecord)
{
    KW_AV_INFO(" CVideoComponent::UpdateVideoDisplayName channel: " << aRecord->GetChannelId().GetBuffer());
    if (m_pVideoPresentPanel == nullptr) {
        KW_AV_WARN(" CVideoComponent::UpdateVideoDisplayName m_pVideoPresentPanel NULL. ");
        return;
    }
    CVideoPlayWnd* wnd = m_pVideoPresentPanel->FindPlayWnd(aRecord->GetChannelId().GetBuffer(), nullptr, FALSE);
    if (wnd == nullptr) {
        return;
    }
    wnd->SetUserFlags(aRecord->GetChannelWord());
    CKwString name;
    if (m_pContainerBase == nullptr) {
        KW_AV_WARN(" CVideoComponent::AttachPlayWnd, m_pContainerBase is null.");
    } else {
        // The low byte of the owner id is cleared before the name is asked for: 0x1203 becomes
        // 0x1200.
        m_pContainerBase->GetUserName(aRecord->GetOwnerId().GetBuffer() & 0xFFFFFF00u, name);
    }
    // An H.323 channel is shown under the user name alone; other channels get the camera name
    // appended.
    if ((aRecord->GetChannelWord() & av_Channel_263video) == 0) {
        name += GetCameraNameFromData(*aRecord);
    }
    // The string holds two bytes per UTF-16 unit, so its size in bytes is halved: 10 bytes are 5
    // units.
    wnd->SetVideoDispName(std::u16string(reinterpret_cast<const char16_t*>(name.data()), name.size() / 2));
}

// Returns the local copy of a resource and says whether the session must be told to add or modify
// it. A missing copy is created at once, so the kind has to be kept from this call; a second call
// would already say modify. The type is used as an index without a check and has to lie in the
// supported range.
CQuenResource* CVideoComponent::OwnResource(DWORD aType, CUpdateType& aKind)
{
    std::unique_ptr<CQuenResource>& slot = m_resources[aType - KW_VIDEO_RES_SEND_TO_323];
    aKind = slot != nullptr ? UPDATE_TYPE_MODIFY : UPDATE_TYPE_ADD;
    if (slot == nullptr) {
        slot = std::make_unique<CQuenResource>(static_cast<RESOURCE_TYPE>(aType), CKwString(), 0);
    }
    return slot.get();
}

// Switches the synchronised view for everybody. The word combines bit 8 for synchronisation with
// bit 0x20 for 4:3 and keeps its other bits: from 0, turning it on in 4:3 gives 0x28.
int CVideoComponent::SetSyncVideo(BOOL aSync)
{
    KW_AV_INFO(" CVideoComponent::SetSyncVideo, bSync: " << aSync);
    CUpdateType kind = UPDATE_TYPE_ADD;
    CQuenResource* sync = OwnResource(KW_VIDEO_RES_SYNC, kind);
    DWORD word = sync->GetValue();
    if (m_pVideoPresentPanel != nullptr) {
        word = m_pVideoPresentPanel->Is43() ? (word | 0x20) : (word & ~0x20u);
    }
    word = aSync ? (word | 8) : (word & ~8u);
    sync->Reset(sync->GetType(), sync->GetName(), word, m_myRosterInfo.GetUserId().GetBuffer(), sync->GetParam2());
    CUpdateResource update(*sync, kind);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::SetSyncVideo UpdateResource failed.");
        return KW_ERROR_FAILURE;
    }
    // The local copy already has the new bit, so this publishes the layout when synchronisation
    // was switched on and returns at once when it was switched off.
    NotifyVideoLayout();
    KW_AV_INFO(" CVideoComponent::SetSyncVideo Leave.");
    return 0;
}

// Marks one channel as must-see or lifts the mark, and publishes it. A pause on the host's own
// window is ended first. Afterwards ModifyAllVideoChannels tells the viewers to close the channels
// that are not must-see.
void CVideoComponent::SetMustSubChannel(BOOL aSet, DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::SetMustSubChannel channel(" << aChannelId << ") set: " << aSet);
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SetMustSubVideo, channel: " << aChannelId << " not exist.");
        return;
    }
    CVideoPlayWnd* wnd = m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->FindPlayWnd(aChannelId) : nullptr;
    if (wnd != nullptr && wnd->IsPause()) {
        wnd->SetPause(FALSE);
        KW_AV_INFO(" CVideoComponent::SetMustSubVideo, un-pause pause status.");
    }
    const DWORD word = record->GetChannelWord();
    record->SetChannelWord(aSet ? (word | av_Channel_mustsub) : (word & ~av_Channel_mustsub));
    UpdateVideoDisplayName(record);
    CUpdateChannel update(*record, UPDATE_TYPE_MODIFY);
    if (UpdateChannel(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::SetMustSubVideo UpdateChannel failed.");
        return;
    }
    ModifyAllVideoChannels(TRUE);
    KW_AV_INFO(" CVideoComponent::SetMustSubChannel Leave.");
}

// A local camera is moved directly. For a remote one the order goes to the whole session with the
// channel id, and HandleVideoCtrlIndication on the owning node picks it up.
void CVideoComponent::CloudCtrlCamera(int aAction, DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::CloudCtrlCamera, dwuserid: " << aChannelId);
    if (IsLocalChannel(CQuenSID(aChannelId))) {
        if (m_pVideoChannel != nullptr) {
            m_pVideoChannel->CloudCtrlCamera(aAction, aChannelId);
        }
    } else {
        const std::string bytes =
            EncodeUnit(CQuenAVCPduVideoCtrlIndication(CQuenSID(aChannelId), static_cast<DWORD>(aAction)));
        if (bytes.empty()) {
            KW_AV_ERROR(" CVideoComponent::CloudCtrlCamera, Encode block failed.");
            return;
        }
        SendData(m_channelAll.GetChannelId(), bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH, 1);
    }
    KW_AV_INFO(" CVideoComponent::CloudCtrlCamera, Leave.");
}

// The panel's way to pause a video. It pauses local cameras in the synchronised view too, where
// PauseVideo leaves them running.
int CVideoComponent::PauseView(DWORD aChannelId, BOOL aPause)
{
    KW_AV_INFO(" CVideoComponent::PauseView, Enter.");
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_ERROR(" CVideoComponent::PauseView, channel: " << aChannelId << " not exist.");
        return KW_ERROR_FAILURE;
    }
    return IsLocalChannel(record->GetChannelId()) ? PauseLocalChannel(record, aPause)
                                                  : PauseRemoteChannel(record, aPause);
}

int CVideoComponent::PauseVideo(DWORD aChannelId, int aPause)
{
    KW_AV_INFO(" CVideoComponent::PauseVideo, Enter. id|pause: " << aChannelId << " | " << aPause);
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_ERROR(" CVideoComponent::PauseVideo, channel: " << aChannelId << " not exist.");
        return 0;
    }
    if (!IsLocalChannel(record->GetChannelId())) {
        return PauseRemoteChannel(record, aPause);
    }
    // In the synchronised view the client core cannot pause a local camera.
    return IsSyncVideo() ? 0 : PauseLocalChannel(record, aPause);
}

// Pausing a local camera stops it for every viewer. The pause bit is published because the other
// nodes take it from the channel word in ModifyVideoChannel and show it there.
int CVideoComponent::PauseLocalChannel(CQuenChannel* aRecord, BOOL aPause)
{
    if (m_pVideoChannel == nullptr) {
        KW_AV_ERROR(" CVideoComponent::PauseLocalChannel m_pVideoChannel NULL.");
        return KW_ERROR_NULL_POINTER;
    }
    const DWORD id = aRecord->GetChannelId().GetBuffer();
    const DWORD word = aRecord->GetChannelWord();
    if (aPause) {
        m_pVideoChannel->StopSend(TRUE, id);
        aRecord->SetChannelWord(word | av_Channel_pause);
    } else {
        m_pVideoChannel->StartSend(FALSE, id);
        aRecord->SetChannelWord(word & ~av_Channel_pause);
    }
    CUpdateChannel update(*aRecord, UPDATE_TYPE_MODIFY);
    if (UpdateChannel(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::PauseLocalChannel UpdateChannel failed.");
        return KW_ERROR_FAILURE;
    }
    UpdateVideoDisplayName(aRecord);
    return 0;
}

// Pausing a remote video affects this node alone: it unsubscribes but keeps the viewed bit, so the
// window stays and the video still counts as open. The word is changed after the request has been
// accepted, which leaves it untouched on failure.
int CVideoComponent::PauseRemoteChannel(CQuenChannel* aRecord, BOOL aPause)
{
    KW_AV_INFO(" CVideoComponent::PauseRemoteChannel Enter.");
    const DWORD word = aRecord->GetChannelWord();
    if ((word & av_Channel_subed) == 0) {
        KW_AV_INFO(" CVideoComponent::PauseRemoteChannel channel not subed, no senses for pause.");
        return 0;
    }
    CUpdateChannel update(*aRecord, aPause ? kUpdateUnsubscribe : kUpdateSubscribe);
    if (UpdateChannel(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::PauseRemoteChannel UpdateChannel failed.");
        return KW_ERROR_FAILURE;
    }
    // Still viewed while paused.
    aRecord->SetChannelWord(aPause ? (word | av_Channel_pause) : (word & ~av_Channel_pause));
    UpdateVideoDisplayName(aRecord);
    KW_AV_INFO(" CVideoComponent::PauseRemoteChannel Leave.");
    return 0;
}

// The host's choice is recorded and published first, and that part does not need an engine. The
// switch in the engine follows.
void CVideoComponent::FullScreenMode(DWORD aChannelId, BOOL aScreen)
{
    KW_AV_INFO(" CVideoComponent::FullScreenMode, enter id: " << aChannelId);
    NotifyFullScreen(aChannelId, aScreen);
    if (m_pVideoChannel == nullptr) {
        KW_AV_WARN(" CVideoComponent::FullScreenMode, m_pVideoChannel null.");
        return;
    }
    m_pVideoChannel->FullScreen(aChannelId, aScreen);
}

// Returns at once on a node that is not host, whose full-screen choice stays private. For the host
// the bit is stored in the record, and it is sent out if viewers mirror the whole view or this
// channel.
void CVideoComponent::NotifyFullScreen(DWORD aChannelId, BOOL aScreen)
{
    KW_AV_INFO(" CVideoComponent::NotifyFullScreen, enter id: " << aChannelId << ", bscreen: " << aScreen);
    if (!GetPriviledge(2)) {
        return;
    }
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr) {
        KW_AV_WARN(" CVideoComponent::NotifyFullScreen, can not find channel id: " << aChannelId);
        return;
    }
    const DWORD word = record->GetChannelWord();
    record->SetChannelWord(aScreen ? (word | av_Channel_fullscreen) : (word & ~av_Channel_fullscreen));
    if (IsSyncVideo() || (word & av_Channel_mustsub) != 0) {
        CUpdateChannel update(*record, UPDATE_TYPE_MODIFY);
        if (UpdateChannel(&update) != 0) {
            KW_AV_ERROR(" CVideoComponent::NotifyFullScreen UpdateChannel modify failed.");
        }
    }
    KW_AV_INFO(" CVideoComponent::NotifyFullScreen leave.");
}

// Publishes the host's picture-in-picture state. Both bits are cleared and written anew: 0x100 for
// a synchronised state and 0x200 for the view on top, so both together give 0x300.
void CVideoComponent::NotifyPipSync(BOOL aPip, BOOL aPipView)
{
    KW_AV_INFO(" CVideoComponent::NotifyPipSync, bPip: " << aPip);
    if (!GetPriviledge(2)) {
        KW_AV_WARN(" CVideoComponent::NotifyPipSync, no priviledge to operate here.");
        return;
    }
    CUpdateType kind = UPDATE_TYPE_ADD;
    CQuenResource* pip = OwnResource(KW_VIDEO_RES_PIP, kind);
    DWORD word = pip->GetValue() & ~0x300u;
    word |= (aPip ? 0x100u : 0) | (aPipView ? 0x200u : 0);
    pip->Reset(pip->GetType(), pip->GetName(), word, m_myRosterInfo.GetUserId().GetBuffer(), pip->GetParam2());
    CUpdateResource update(*pip, kind);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::NotifyPipSync UpdateResource failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::NotifyPipSync Leave.");
}

void CVideoComponent::NotifyPipView(BOOL aPipView)
{
    KW_AV_INFO(" CVideoComponent::NotifyPipView, bPip: " << aPipView);
    if (!GetPriviledge(2)) {
        KW_AV_WARN(" CVideoComponent::NotifyPipView, no priviledge to operate here.");
        return;
    }
    // Without the sync bit there is nobody to follow the change. Passing this check also proves
    // that the resource exists, so the pointer fetched below is not null.
    if (IsPipSync() == 0) {
        KW_AV_INFO(" CVideoComponent::NotifyPipView, not sync pip view.");
        return;
    }
    CQuenResource* pip = ResourceOf(KW_VIDEO_RES_PIP);
    const DWORD word = aPipView ? (pip->GetValue() | 0x200u) : (pip->GetValue() & ~0x200u);
    pip->Reset(pip->GetType(), pip->GetName(), word, m_myRosterInfo.GetUserId().GetBuffer(), pip->GetParam2());
    CUpdateResource update(*pip, UPDATE_TYPE_MODIFY);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::NotifyPipView UpdateResource failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::NotifyPipView Leave.");
}

// ---- publishing the host's view ----

void CVideoComponent::NotifyVideoLayout()
{
    KW_AV_INFO(" CVideoComponent::NotifyVideoLayout Enter.");
    // The layout is published by the host during synchronisation. Outside it the others arrange
    // their windows themselves.
    if (!GetPriviledge(2) || !IsSyncVideo()) {
        return;
    }
    CUpdateType kind = UPDATE_TYPE_ADD;
    CQuenResource* layout = OwnResource(KW_VIDEO_RES_LAYOUT, kind);
    DWORD value = layout->GetValue();
    if (m_pVideoPresentPanel != nullptr) {
        // A flat view is written as 0, otherwise the value names the video in the first window.
        // SyncVideoLayout reads it by the same rule. Without a panel the last value is sent again.
        value = m_pVideoPresentPanel->IsFlat() ? 0 : m_pVideoPresentPanel->GetClientWnd().GetFirstPlayUser();
    }
    layout->Reset(layout->GetType(), layout->GetName(), value, m_myRosterInfo.GetUserId().GetBuffer(),
                  layout->GetParam2());
    CUpdateResource update(*layout, kind);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::NotifyVideoLayout UpdateResource failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::NotifyVideoLayout Leave.");
}

// Applies the panel's 4:3 choice to the engine on any node, and publishes it as bit 0x20 of the
// sync word when the host synchronises. Without a panel 4:3 is assumed.
void CVideoComponent::NotifyViewSizeChange()
{
    KW_AV_INFO(" CVideoComponent::NotifyViewSizeChange Enter.");
    const BOOL b43 = m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->Is43() : TRUE;
    if (m_pVideoChannel != nullptr) {
        m_pVideoChannel->SetView43Mode(b43);
    }
    if (!GetPriviledge(2) || !IsSyncVideo()) {
        return;
    }
    CQuenResource* sync = ResourceOf(KW_VIDEO_RES_SYNC);
    if (sync == nullptr) {
        KW_AV_WARN(" CVideoComponent::NotifyViewSizeChange m_pResForSyncVideo null.");
        return;
    }
    const DWORD value = b43 ? (sync->GetValue() | 0x20u) : (sync->GetValue() & ~0x20u);
    sync->Reset(sync->GetType(), sync->GetName(), value, m_myRosterInfo.GetUserId().GetBuffer(), sync->GetParam2());
    CUpdateResource update(*sync, UPDATE_TYPE_MODIFY);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::NotifyViewSizeChange UpdateResource failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::NotifyViewSizeChange Leave.");
}

// Publishes how many cameras the rotation shows at once, with 0 for none. RoleChangeToHost passes
// FALSE to go past the privilege check; the other callers leave it on.
void CVideoComponent::SetVideoLoopNum(WORD aCount, BOOL aCheckPriviledge)
{
    KW_AV_INFO(" CVideoComponent::SetVideoLoopNum count: " << aCount);
    if (aCheckPriviledge && !GetPriviledge(2)) {
        KW_AV_INFO(" CVideoComponent::SetVideoLoopNum, local hasn't sync priviledge, so not sync to server. ");
        return;
    }
    CUpdateType kind = UPDATE_TYPE_ADD;
    CQuenResource* loop = OwnResource(KW_VIDEO_RES_LOOP_NUM, kind);
    loop->Reset(loop->GetType(), loop->GetName(), aCount, m_myRosterInfo.GetUserId().GetBuffer(), loop->GetParam2());
    CUpdateResource update(*loop, kind);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::SetVideoLoopNum UpdateResource failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::SetVideoLoopNum Leave.");
}

// Chooses the channel that is sent to the gateway, or clears the choice with 0. The real switching
// follows when the session echoes the update and ModifyResource compares the old value with the
// new one.
void CVideoComponent::SetSend323sChannel(DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::SetSend323sChannel channel: " << aChannelId);
    CUpdateType kind = UPDATE_TYPE_ADD;
    CQuenResource* gateway = OwnResource(KW_VIDEO_RES_SEND_TO_323, kind);
    // Clearing the choice takes the local camera off the gateway straight away, while the stored
    // value still says which camera it was.
    if (aChannelId == 0 && gateway->GetValue() != 0 && IsLocalChannel(CQuenSID(gateway->GetValue()))) {
        SyncVideoCodec4Send323(CQuenSID(gateway->GetValue()), FALSE);
    }
    // The copy changes when the session echoes the update.
    CQuenResource record(*gateway);
    record.Reset(record.GetType(), record.GetName(), aChannelId, m_myRosterInfo.GetUserId().GetBuffer(),
                 record.GetParam2());
    CUpdateResource update(record, kind);
    if (UpdateResource(&update) != 0) {
        KW_AV_ERROR(" CVideoComponent::SetSend323sChannel UpdateResource failed.");
        return;
    }
    KW_AV_INFO(" CVideoComponent::SetSend323sChannel Leave.");
}

bool CVideoComponent::Names323(const CQuenChannel& aRecord)
{
    const CQuenResource* gateway = ResourceOf(KW_VIDEO_RES_SEND_TO_323);
    return gateway != nullptr && SameNode(CQuenSID(gateway->GetValue()), aRecord.GetChannelId());
}

// Only a presenter picks the default, so the nodes do not compete with different cameras. The
// empty channel id asks FindCamChannel for this node's first camera; the two texts are log lines
// for success and for a node without a camera.
void CVideoComponent::ChooseDefault323(const char* aFound, const char* aMissing)
{
    if ((m_myRosterInfo.GetRole() & ROLE_PRESENTOR) == 0) {
        return;
    }
    CCameraChannelInfo* camera = FindCamChannel(m_myRosterInfo.GetUserId(), CQuenSID());
    if (camera == nullptr) {
        KW_AV_WARN(aMissing);
        return;
    }
    SetSend323sChannel(camera->channelId.GetBuffer());
    KW_AV_INFO(aFound << camera->channelId.GetBuffer());
}

// Gives a local camera the codec the gateway needs, or returns it to codec 0 afterwards. The
// values are changed and announced just when they differ, but the camera is started in either
// case.
void CVideoComponent::SyncVideoCodec4Send323(const CQuenSID& aChannelId, BOOL aSend)
{
    KW_AV_INFO(" CVideoComponent::SyncVideoCodec4Send323 channelid: " << aChannelId.GetBuffer() << " | " << aSend);
    if (m_pVideoChannel == nullptr) {
        return;
    }
    const DWORD id = aChannelId.GetBuffer();
    VideoCaptureParam param{15, kIgnoredWord, 3, 320, 240, 0, 0, 0, 1};
    m_pVideoChannel->GetCaptureParam(&param, id);
    m_pVideoChannel->SetSend2323(id, aSend);
    // For sending, the codec, the size index plus one and the bit rate in steps of 131072 all have
    // to match. A bit rate of 393216 is 3 steps. When sending ends, a codec other than 0 is reason
    // enough for a change.
    const bool change =
        aSend ? (param.nCodecType != g_hardwareVideoCodec || param.nResolution != KwVideoGatewaySizeIndex() + 1 ||
                 param.nBitRate / 131072 != KwVideoGatewaySteps())
              : param.nCodecType != 0;
    if (change) {
        param.nCodecType = aSend ? g_hardwareVideoCodec : 0;
        // The camera is stopped before its values change; the start at the end brings it back with
        // the new codec.
        m_pVideoChannel->StopSend(TRUE, id);
        m_pVideoChannel->SetCaptureParam(&param, id);
        NotifyCapParam(&param, aChannelId);
    }
    m_pVideoChannel->StartSend(TRUE, id);
    KW_AV_INFO(" CVideoComponent::SyncVideoCodec4Send323 Leave.");
}

// Announces a full set of capture values with both request marks 0, so receivers store it as a
// report. The codec, size and frame rate are cut to 16 bits for the unit.
void CVideoComponent::NotifyCapParam(const VideoCaptureParam* aParam, const CQuenSID& aChannelId)
{
    KW_AV_INFO(" CVideoComponent::NotifyCapParam, id: " << aChannelId.GetBuffer() << ", param: " << aParam->nResolution
                                                        << "-" << aParam->nBitRate << "-" << aParam->nFps << "-"
                                                        << aParam->bVBR << "-" << aParam->nCodecType);
    const std::string bytes = EncodeUnit(
        CQuenAVCPduVideoParam(m_myRosterInfo.GetUserId(), aChannelId, 0, 0, static_cast<WORD>(aParam->nResolution),
                              static_cast<DWORD>(aParam->nBitRate), static_cast<WORD>(aParam->nFps), aParam->bVBR,
                              static_cast<WORD>(aParam->nCodecType)));
    if (bytes.empty()) {
        KW_AV_WARN(" CVideoComponent::NotifyCapParam, Encode failed.");
        return;
    }
    SendData(m_channelAll.GetChannelId(), bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH,
             KW_AV_DATA_UNIT);
}

// Sends every channel's state to the viewers in one of two ways. With FALSE, at the start of a
// synchronised view, must-see marks are dropped and the real viewing state is published. With TRUE
// the channels that are not must-see are reported as closed, while the host's own records and
// views stay as they are.
void CVideoComponent::ModifyAllVideoChannels(BOOL aUse4MustSub)
{
    KW_AV_INFO(" CVideoComponent::ModifyAllVideoChannels enter buse4MustSub: " << aUse4MustSub);
    if (!aUse4MustSub) {
        SetVideoLoopNum(m_nLoopVideoNum, TRUE);
    }
    for (auto& entry : m_mapVideoChannel) {
        CQuenChannel* record = entry.second.get();
        if (record == nullptr) {
            KW_AV_WARN(" CVideoComponent::ModifyAllVideoChannels iter NULL.");
            continue;
        }
        CQuenChannel copy(*record);
        if (!aUse4MustSub) {
            DWORD word = record->GetChannelWord() & ~av_Channel_mustsub;
            // A pause on a remote channel is this viewer's private state and is not passed on. A
            // local pause belongs to the camera and is kept.
            if (!IsLocalChannel(record->GetChannelId())) {
                word &= ~av_Channel_pause;
            }
            record->SetChannelWord(word);
            UpdateVideoDisplayName(record);
            copy = *record;
        } else if ((record->GetChannelWord() & av_Channel_mustsub) == 0) {
            // The viewed bit is cleared in the copy alone, so the viewers close the channel and
            // the host goes on watching it.
            copy.SetChannelWord(record->GetChannelWord() & ~av_Channel_subed);
        } else {
            // A must-see channel was sent by the one who set it; an empty record in its place would wipe it.
            continue;
        }
        CUpdateChannel update(copy, UPDATE_TYPE_MODIFY);
        if (UpdateChannel(&update) != 0) {
            KW_AV_ERROR(" CVideoComponent::ModifyAllVideoChannels UpdateChannel failed.");
        }
    }
    KW_AV_INFO(" CVideoComponent::ModifyAllVideoChannels Leave.");
}

// Brings the first channel marked as full screen in line with its window; later ones are not
// looked at.
void CVideoComponent::SyncVideoPipToHost()
{
    KW_AV_INFO(" CVideoComponent::SyncVideoPipToHost enter.");
    for (auto& entry : m_mapVideoChannel) {
        if ((entry.second->GetChannelWord() & av_Channel_fullscreen) != 0) {
            FullScreenVideo(entry.second.get());
            KW_AV_INFO(" CVideoComponent::SyncVideoPipToHost leave.");
            return;
        }
    }
    KW_AV_INFO(" CVideoComponent::SyncVideoPipToHost no fullscreen channel, no need to sync.");
}

// Keeps a viewer's panel on top if the host asks for it. That needs the sync bit 0x100, a
// full-screen channel and a forced view; then 0x200 decides, so 0x300 puts the panel on top and
// 0x100 does not. In all other cases the topmost state is removed.
void CVideoComponent::SyncVideoPip()
{
    KW_AV_INFO(" CVideoComponent::SyncVideoPip enter.");
    if (m_pVideoPresentPanel == nullptr) {
        KW_AV_ERROR(" CVideoComponent::SyncVideoPip panel NULL.");
        return;
    }
    BOOL top = FALSE;
    bool full = false;
    for (auto& entry : m_mapVideoChannel) {
        full = full || (entry.second->GetChannelWord() & av_Channel_fullscreen) != 0;
    }
    const CQuenResource* pip = ResourceOf(KW_VIDEO_RES_PIP);
    if (pip != nullptr && (pip->GetValue() & 0x100) != 0 && full && (IsSyncVideo() || HasMustSubChannel())) {
        KW_AV_INFO(" CVideoComponent::SyncVideoPip On");
        // The host keeps the window order it chose itself.
        if (GetPriviledge(2)) {
            return;
        }
        top = (pip->GetValue() & 0x200) != 0;
    }
    m_pVideoPresentPanel->SetWndPosTop(top);
    m_pVideoPresentPanel->UpdateButtonState();
    KW_AV_INFO(" CVideoComponent::SyncVideoPip leave.");
}

// Ends a rotation that this node was mirroring. The channels are closed before the windows are
// destroyed, because closing detaches each channel from its loop window. TRUE limits the work to
// rotation channels.
void CVideoComponent::CancelSyncLoop()
{
    for (auto& entry : m_mapVideoChannel) {
        if (entry.second == nullptr) {
            KW_AV_WARN(" CVideoComponent::CancelSyncLoop iter null.");
            continue;
        }
        if ((entry.second->GetChannelWord() & av_Channel_loop) != 0) {
            TurnOffChannel(entry.second.get(), TRUE);
        }
    }
    m_nLoopVideoNum = 0;
    m_nLoopInterval = 0;
    DestroyLoopPlayWnd();
    if (m_pVideoPresentPanel != nullptr) {
        m_pVideoPresentPanel->GetCaptionWnd().SetLoopStatus(FALSE, FALSE);
    }
}

// Opens the settings dialog for a channel, or turns an open one to a new channel. The fields are
// filled from the engine before the window is created, so the dialog starts with the camera's
// present values.
void CVideoComponent::PopUpSetWindow(DWORD aChannelId)
{
    KW_AV_INFO(" CVideoComponent::PopUpSetWindow, enter id: " << aChannelId);
    CVideoPlayWnd* wnd =
        m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->FindPlayWnd(aChannelId, nullptr, FALSE) : nullptr;
    if (wnd != nullptr && wnd->IsPause()) {
        // A paused view is resumed, so that the effect of the settings can be seen while they are
        // changed.
        wnd->SetPause(FALSE);
        KW_AV_INFO(" CVideoComponent::HandleVideoSubscribe, local is pause.");
    }
    HWND panel = m_pVideoPresentPanel != nullptr ? m_pVideoPresentPanel->GetHwnd() : nullptr;
    m_setVideoPanel.SetChannelId(aChannelId);
    m_setVideoPanel.m_pSink = this;
    m_setVideoPanel.m_hPanelWnd = panel;
    if (m_pVideoChannel == nullptr) {
        KW_AV_ERROR(" CVideoComponent::PopUpSetWindow, videochannel is null.");
        return;
    }
    VideoCaptureParam param{};
    m_pVideoChannel->GetCaptureParam(&param, aChannelId);
    m_setVideoPanel.SetCaptureParamShown(param);
    const CQuenResource* gateway = ResourceOf(KW_VIDEO_RES_SEND_TO_323);
    m_setVideoPanel.m_bSend323 = gateway != nullptr && SameNode(gateway->GetValue(), aChannelId) ? TRUE : FALSE;
    for (int i = 0; i < KW_FILTER_COUNT; ++i) {
        int value = 0;
        m_pVideoChannel->GetCaptureProperty(i, &value, aChannelId);
        m_setVideoPanel.SetPropertyShown(i, value);
    }
    // An existing window is used again; IsWindow catches a handle whose window has been closed.
    if (m_setVideoPanel.m_hWnd == nullptr || !::IsWindow(m_setVideoPanel.m_hWnd)) {
        KW_AV_INFO(" CVideoComponent::PopUpSetWindow, create pop window.");
        if (m_setVideoPanel.Create(::GetDesktopWindow()) == nullptr) {
            KW_AV_ERROR(" CVideoComponent::PopUpSetWindow, create popwnd error.");
            return;
        }
    }
    HWND dialog = m_setVideoPanel.m_hWnd;
    ::ShowWindow(dialog, SW_HIDE);
    // The panel's client area in screen coordinates, used to place the dialog. It stays all zero
    // when there is no panel.
    RECT area{};
    if (panel != nullptr) {
        ::GetClientRect(panel, &area);
        ::MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&area), 2);
    }
    RECT client{};
    ::GetClientRect(dialog, &client);
    KW_AV_INFO(" CVideoComponent::PopUpSetWindow, PresentPanel rect: " << area.left << "-" << area.top << "-"
                                                                       << area.right << "-" << area.bottom);
    // Placed while hidden and shown afterwards on top, so the dialog does not jump across the
    // screen.
    KwAVPlaceDialog(dialog, area);
    ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// ---- the video loop ----

void CVideoComponent::SetLoopVideo(DWORD aLoopElips, DWORD aCount)
{
    KW_AV_INFO(" CVideoComponent::SetLoopVideo, dwLoopElips: " << aLoopElips << ", dwCount: " << aCount);
    // Both the interval and the count have to be nonzero to start a rotation; a 0 in either one
    // stops it.
    if (aLoopElips != 0 && aCount != 0) {
        m_nLoopInterval = static_cast<WORD>(aLoopElips);
        m_nLoopVideoNum = static_cast<WORD>(aCount);
        StartVideoLoop();
    } else {
        StopVideoLoop();
    }
    KW_AV_INFO(" CVideoComponent::SetLoopVideo, Leave.");
}

// Starts or restarts the rotation. Pictures of an earlier run are dropped, and the windows are
// created before the first step because AttachPlayWnd does not create loop windows itself. The
// list is rebuilt from the channels that are not open.
void CVideoComponent::StartVideoLoop()
{
    FreeLoopPictures();
    if (IsSyncVideo()) {
        KW_AV_INFO(" CVideoComponent::StartVideoLoop in sync status, so notify loop info.");
        SetVideoLoopNum(m_nLoopVideoNum, TRUE);
    }
    CreateLoopPlayWnd(m_nLoopVideoNum);
    RebuildLoopChannelList();
    // An interval of 10 seconds is kept as 10000 ms and split again below into 10 s and 0
    // microseconds.
    m_nLoopIntervalMs = static_cast<DWORD>(m_nLoopInterval) * 1000;
    if (m_loopTimer.IsScheduled()) {
        m_loopTimer.Cancel();
    }
    m_loopTimer.Schedule(this, CKwTimeValue(m_nLoopIntervalMs / 1000, (m_nLoopIntervalMs % 1000) * 1000), 0);
    // Shows the first group at once; the timer would otherwise leave the loop windows empty for
    // one interval.
    LoopingVideoProc();
}

// Does nothing unless the timer runs, so it can be called again without harm. The count is set to
// 0 before the rotation step, which then switches every listed channel off. Windows go next, and
// the pictures are freed last because closing the channels stores new ones.
void CVideoComponent::StopVideoLoop()
{
    KW_AV_INFO(" CVideoComponent::StopVideoLoop Enter.");
    if (!m_loopTimer.IsScheduled()) {
        KW_AV_INFO(" CVideoComponent::StopVideoLoop not in loop status. return");
        return;
    }
    m_loopTimer.Cancel();
    m_nLoopIntervalMs = 0;
    m_nLoopVideoNum = 0;
    m_nLoopInterval = 0;
    LoopingVideoProc();
    DestroyLoopPlayWnd();
    if (IsSyncVideo()) {
        KW_AV_INFO(" CVideoComponent::StopVideoLoop in sync status, so notify loop info.");
        SetVideoLoopNum(0, TRUE);
    }
    FreeLoopPictures();
}

// Advances the rotation by one group. With A B C D E and 2 at a time the list becomes C D E A B; C
// and D are switched on and the rest off. It also serves to end a rotation, since with a count of
// 0 no channel falls into the group to be shown.
void CVideoComponent::LoopingVideoProc()
{
    KW_AV_STAT(" CVideoComponent::LoopingVideoProc Enter. loopvec size: " << m_vecLoopChannel.size()
                                                                          << ", time: " << timeGetTime());
    const size_t step = m_nLoopVideoNum;
    // A list no longer than the group needs no turning, as all of its channels are shown anyway.
    if (m_vecLoopChannel.size() > step) {
        std::rotate(m_vecLoopChannel.begin(), m_vecLoopChannel.begin() + static_cast<std::ptrdiff_t>(step),
                    m_vecLoopChannel.end());
    }
    // Switching can change the list (a channel that left, the loop's end): every step looks at it again.
    for (size_t i = m_vecLoopChannel.size(); i-- > 0;) {
        // The loop runs from the back, so old channels are switched off and free their windows
        // before new ones are switched on.
        if (i >= m_vecLoopChannel.size()) {
            continue;
        }
        CQuenChannel* entry = m_vecLoopChannel[i];
        // The pointer is looked up by address in the map before it is used, so an entry whose
        // record has gone is dropped without being read.
        auto found = std::find_if(m_mapVideoChannel.begin(), m_mapVideoChannel.end(),
                                  [&](const auto& aPair) { return aPair.second.get() == entry; });
        if (found == m_mapVideoChannel.end()) {
            KW_AV_WARN(" CVideoComponent::LoopingVideoProc channel not in channel map.");
            m_vecLoopChannel.erase(m_vecLoopChannel.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A channel in full screen is passed over and stays as it is, whichever group it falls
        // into.
        if ((entry->GetChannelWord() & av_Channel_fullscreen) != 0) {
            continue;
        }
        if (i < step) {
            TurnOnChannel(entry, TRUE, TRUE);
        } else {
            TurnOffChannel(entry, TRUE);
        }
    }
    KW_AV_STAT(" CVideoComponent::LoopingVideoProc Leave.");
}

// Makes sure the loop windows for the first slots exist. Their ids count up from
// KW_VIDEO_LOOP_FIRST_ID, so they are separate from channel ids, and the number is capped at
// KW_VIDEO_LOOP_SLOTS. Windows that exist already are kept, so a larger count adds the missing
// ones.
void CVideoComponent::CreateLoopPlayWnd(int aTotal)
{
    KW_AV_INFO(" CVideoComponent::CreateLoopPlayWnd, total: " << aTotal);
    const int total = std::min(aTotal, static_cast<int>(KW_VIDEO_LOOP_SLOTS));
    for (int slot = 0; slot < total && m_pVideoPresentPanel != nullptr; ++slot) {
        const DWORD id = static_cast<DWORD>(slot) + KW_VIDEO_LOOP_FIRST_ID;
        if (m_pVideoPresentPanel->FindPlayWnd(id, nullptr, FALSE) != nullptr) {
            continue;
        }
        CVideoPlayWnd* wnd = m_pVideoPresentPanel->CreateVideoPlayWnd(id);
        if (wnd == nullptr) {
            KW_AV_WARN(" CVideoComponent::CreateLoopPlayWnd, can not get a wnd: " << id);
            continue;
        }
        wnd->SetCameraState(0);
    }
    if (m_pVideoPresentPanel != nullptr) {
        m_pVideoPresentPanel->RelayoutVideo();
    }
    KW_AV_INFO(" CVideoComponent::CreateLoopPlayWnd, Leave.");
}

// Removes the loop windows of every slot, not just of the current count, which by now may have
// been reset to 0.
void CVideoComponent::DestroyLoopPlayWnd()
{
    KW_AV_INFO(" CVideoComponent::DestroyLoopPlayWnd");
    if (m_pVideoPresentPanel == nullptr) {
        return;
    }
    for (DWORD id = KW_VIDEO_LOOP_FIRST_ID; id < KW_VIDEO_LOOP_FIRST_ID + KW_VIDEO_LOOP_SLOTS; ++id) {
        CVideoPlayWnd* wnd = m_pVideoPresentPanel->FindPlayWnd(id, nullptr, FALSE);
        if (wnd == nullptr) {
            continue;
        }
        if (m_pVideoChannel != nullptr) {
            // The engine lets go of the window before the window is destroyed, so it does not draw
            // into a dead handle.
            m_pVideoChannel->Detach4Wnd(wnd->GetHwnd());
        }
        // Removed by its handle with id 0, since a loop window may be carrying a channel's id at
        // the time.
        m_pVideoPresentPanel->RemovePlayWnd(0, wnd->GetHwnd());
    }
    m_pVideoPresentPanel->RelayoutVideo();
}

// Adds a channel as a candidate for the rotation. It must not be in the list already, must be
// known, be a video channel and not be open. A channel the user is watching would otherwise lose
// its window at the next step.
void CVideoComponent::AddtoLoopChannelList(DWORD aChannelId)
{
    for (const CQuenChannel* entry : m_vecLoopChannel) {
        if (SameNode(entry->GetChannelId(), CQuenSID(aChannelId))) {
            return;
        }
    }
    CQuenChannel* record = FindChannel(CQuenSID(aChannelId));
    if (record == nullptr || record->GetChannelType() != KW_VIDEO_CHANNEL_TYPE ||
        (record->GetChannelWord() & av_Channel_subed) != 0) {
        return;
    }
    m_vecLoopChannel.push_back(record);
    KW_AV_INFO(" CVideoComponent::AddtoLoopChannelList : " << aChannelId);
}

// Takes a channel out of the rotation and checks whether a rotation still makes sense. aRestart
// asks for an immediate step to fill the gap; TurnOnChannel passes FALSE because it may itself be
// running inside a step.
void CVideoComponent::DelfromLoopChannelList(DWORD aChannelId, BOOL aRestart)
{
    auto it = std::find_if(m_vecLoopChannel.begin(), m_vecLoopChannel.end(), [&](const CQuenChannel* aEntry) {
        return SameNode(aEntry->GetChannelId(), CQuenSID(aChannelId));
    });
    if (it != m_vecLoopChannel.end()) {
        KW_AV_INFO(" CVideoComponent::DelfromLoopChannelList erase: " << aChannelId);
        m_vecLoopChannel.erase(it);
    }
    // When no more channels are left than are shown at once, nothing remains to rotate: with 4 on
    // show, dropping from 5 candidates to 4 ends the loop through the caption.
    if (m_vecLoopChannel.size() <= m_nLoopVideoNum && m_pVideoPresentPanel != nullptr) {
        KW_AV_INFO(" CVideoComponent::DelfromLoopChannelList small than loop num, so stop loop.");
        m_pVideoPresentPanel->GetCaptionWnd().StopLoop(TRUE);
        return;
    }
    if (m_loopTimer.IsScheduled() && aRestart) {
        LoopingVideoProc();
    }
}

// Starts the candidates afresh in the order of the channel map, taking the video channels that are
// not open.
void CVideoComponent::RebuildLoopChannelList()
{
    m_vecLoopChannel.clear();
    for (auto& entry : m_mapVideoChannel) {
        if (entry.second->GetChannelType() == KW_VIDEO_CHANNEL_TYPE &&
            (entry.second->GetChannelWord() & av_Channel_subed) == 0) {
            m_vecLoopChannel.push_back(entry.second.get());
        }
    }
}

// The picture still belongs to the map. The pointer is good until the next picture of another size
// is kept for this window or FreeLoopPictures runs.
const ZrPixmap* CVideoComponent::LoopPicture(HWND aWnd) const
{
    auto it = m_mapWndChannel.find(aWnd);
    return it != m_mapWndChannel.end() ? it->second.m_picture : nullptr;
}

// Copies the picture a loop window shows at the moment its channel leaves, so the window has
// something to show for the next one. AttachPlayWnd must have registered the window before, and
// the engine has to exist; DetachPlayWnd checks the latter. If no picture is available, the
// earlier one stays.
void CVideoComponent::KeepLoopPicture(HWND aWnd, DWORD aChannelId)
{
    auto it = m_mapWndChannel.find(aWnd);
    if (it == m_mapWndChannel.end()) {
        KW_AV_WARN(" CVideoComponent::DetachPlayWnd, wnd not exist in m_mapWndChannel.");
        return;
    }
    VideoView* view = m_pVideoChannel->GetViewPoint(aChannelId);
    const ZrPixmap* current = view != nullptr ? view->GetDisplayImage() : nullptr;
    if (current == nullptr) {
        KW_AV_WARN(" CVideoComponent::DetachPlayWnd, GetPixmap failed!");
        return;
    }
    ZrPixmap*& kept = it->second.m_picture;
    // The buffer is used again while the size stays the same. A different size makes it useless
    // for the copy, so it is destroyed and set to null, which leads to a new one below.
    if (kept != nullptr && (kept->width != current->width || kept->height != current->height)) {
        ZrPixmap_DestroyLinear(kept);
        kept = nullptr;
    }
    if (kept == nullptr) {
        kept = ZrPixmap_CreateLinear(current->format, current->width, current->height, 4);
    }
    if (kept != nullptr) {
        // A copy is needed because the displayed image belongs to the view, which may go away or
        // change after the channel is detached.
        ZrPixmap_BltEz(kept, current);
    }
}

// Destroys the kept pictures and forgets the windows as well, so no entry is left with a pointer
// to a freed picture. The start and end of a rotation and the destructor all use it.
void CVideoComponent::FreeLoopPictures()
{
    for (auto& entry : m_mapWndChannel) {
        if (entry.second.m_picture != nullptr) {
            ZrPixmap_DestroyLinear(entry.second.m_picture);
        }
    }
    m_mapWndChannel.clear();
}

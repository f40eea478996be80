/*
 * Runs the video side of a conference on one engine: a fixed set of slots for local cameras and a
 * map of play channels for received videos. Initlize comes first; it loads the engine, seeds the
 * device settings and gives the enabled cameras to slots. Camera packets come from the engine
 * through OnSendDataIndication and leave through SendPacket, while received packets go through
 * OnReceivedPacket to the engine, which returns the decoded pictures to OnSendPicForLocalDisplay.
 * Channels are found by SSRC from the component's side and by encode id from the engine's side.
 * UpdateUser, CloseDevice and the decoded-picture callback share m_channelLock, so a play channel
 * is not freed while its picture is drawn.
 */
#include "avChannelVideo.h"

#include <string>

#include "DravoToolkit.h"
#include "KWPTZInterface.h"
#include "KwDebug.h"
#include "KwError.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformClock.h"
#include "KwPlatformProfile.h"
#include "KwUserImages.h"
#include "QuenAVCPduVideoData.h"
#include "VideoView.h"
#include "avComponentBase.h"

HINSTANCE KwAVResourceInstance();

namespace {

constexpr int kBackgroundBitmap = 13012;
// Both log limits are compared with "greater than", so the trace comes with the 1501st packet or
// the 1001st frame, and the counter then starts again at 0.
constexpr int kRecvPacketsPerLog = 1500;
constexpr int kPlayFramesPerLog = 1000;
// The stored baud index is a shift of this base rate: index 0 gives 2400, index 2 gives 2400 << 2
// = 9600, and the highest index 4 gives 38400.
constexpr int kBaseBaud = 2400;
constexpr int kMaxBaudIndex = 4;
constexpr int kPixmapRgb888 = 7;

// Process-wide, not per object: a second CVideoChannel does not write the device sections again
// unless ResetSeeding was called in between.
bool g_seeded = false;

int ReadAVInt(const char* aKey, int aDefault)
{
    return KwAVReadSettingInt(aKey, aDefault);
}

// An empty section means that the device has no usable name. It is answered with the default
// before the profile call is made.
int ReadSectionInt(const std::string& aSection, const char* aKey, int aDefault)
{
    if (aSection.empty()) {
        return aDefault;
    }
    return static_cast<int>(GetPrivateProfileIntA(aSection.c_str(), aKey, aDefault, KwAVSettingsPath().c_str()));
}

std::string ReadSectionText(const std::string& aSection, const char* aKey, const char* aDefault)
{
    // A stored text longer than 255 characters is cut to fit, and the profile call still ends it
    // with a zero.
    char text[256] = {};
    if (aSection.empty()) {
        return aDefault;
    }
    GetPrivateProfileStringA(aSection.c_str(), aKey, aDefault, text, sizeof(text), KwAVSettingsPath().c_str());
    return text;
}

// Writes through the component when there is one and straight to the settings file otherwise. An
// empty section is dropped silently, so a nameless device leaves no entry behind.
void WriteSectionInt(CAVComponentBase* aComponent, const std::string& aSection, const char* aKey, int aValue)
{
    if (aSection.empty()) {
        return;
    }
    if (aComponent != nullptr) {
        aComponent->SaveSettingInt(aSection.c_str(), aKey, aValue);
        return;
    }
    std::string text = std::to_string(aValue);
    WritePrivateProfileStringA(aSection.c_str(), aKey, text.c_str(), KwAVSettingsPath().c_str());
}

// The label as UTF-16LE bytes, one unit a character (the labels are ASCII).
CKwString Utf16Bytes(const std::string& aText)
{
    // Each character is followed by a zero byte, so the label "_1" becomes the four bytes 5F 00 31
    // 00. The size of the result is therefore twice the number of characters.
    CKwString bytes;
    for (char c : aText) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

} // namespace

// Makes the next CreateVideoEngine copy the global values into the device sections again, over
// whatever those sections hold by then.
void CVideoChannel::ResetSeeding()
{
    g_seeded = false;
}

CVideoChannel::CVideoChannel()
{
    KW_INFO_TRACE("CVideoChannel::CVideoChannel()");
}

CVideoChannel::~CVideoChannel()
{
    // The play channels must be stopped before the bitmap goes: the picture callback passes
    // m_bkPixmap to the views, and its data pointer leads into the bitmap's own memory.
    CloseDevice();
    if (m_hBackground != nullptr) {
        DeleteObject(m_hBackground);
        m_hBackground = nullptr;
    }
    if (m_pCameraCtrl != nullptr) {
        m_pCameraCtrl->Release();
        m_pCameraCtrl = nullptr;
    }
    // Comes last and works without the engine, which CloseDevice has already let go; what is left
    // to end here are the views of the local slots.
    UnloadEngine();
    KW_INFO_TRACE("CVideoChannel::~CVideoChannel()");
}

// Returns 0 once the engine runs. A missing background picture is no failure: the channel then
// works with m_bkPixmap as it was.
int CVideoChannel::Initlize(CAVComponentBase* aComponent, HWND aPanel)
{
    KW_ASSERTE_RETURN(aComponent, KW_ERROR_NOT_INITIALIZED);
    // Set before the engine is created, because the seeding in CreateVideoEngine saves through the
    // component and would write directly to the file without it.
    m_pAVBase = aComponent;
    m_hPanel = aPanel;
    int rv = CreateVideoEngine();
    if (rv != 0) {
        KW_ERROR_TRACE("CVideoChannel::Initlize, CreateVideoEngine FAILED.");
        return rv;
    }
    // Without stored values the gateway gets size index 2 (352 x 288) and one bandwidth step.
    KwVideoSetGatewayDefaults(ReadAVInt("hardwareresolution", 2), ReadAVInt("hardwarenetbandwidth", 1));
    HINSTANCE resources = KwAVResourceInstance();
    if (resources != nullptr) {
        // LR_CREATEDIBSECTION is needed because the pixels are read through a pointer below; an
        // ordinary device bitmap would not offer one.
        m_hBackground = static_cast<HBITMAP>(
            LoadImageA(resources, MAKEINTRESOURCEA(kBackgroundBitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    }
    if (m_hBackground != nullptr) {
        DIBSECTION section{};
        // GetObjectA fills a whole DIBSECTION only for a DIB section and returns a smaller size
        // for other bitmaps, so the size check also tells whether the bits can be reached.
        if (GetObjectA(m_hBackground, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits) {
            m_bkPixmap.width = section.dsBm.bmWidth;
            m_bkPixmap.height = section.dsBm.bmHeight;
            // Rows of a DIB are padded to 4 bytes. For example 101 pixels of 24 bits are 2424
            // bits; (2424 + 31) / 32 = 76 words, which makes 304 bytes instead of the bare 303.
            m_bkPixmap.pitch = ((section.dsBm.bmWidth * section.dsBm.bmBitsPixel + 31) / 32) * 4;
            m_bkPixmap.format = kPixmapRgb888;
            // The pixels are not copied. The bitmap has to live as long as a view may be given
            // m_bkPixmap, so it is kept in m_hBackground until the destructor.
            m_bkPixmap.data = static_cast<uint8_t*>(section.dsBm.bmBits);
        } else {
            DeleteObject(m_hBackground);
            m_hBackground = nullptr;
        }
    }
    // Needs the engine, since the devices are listed through it. It replaces the plain "slot j is
    // device j" order from CreateVideoEngine with one that holds just the enabled cameras.
    ResetCameraIndex();
    return 0;
}

// Loads the engine once, initializes it with this object as its callback target, seeds the device
// sections on the first run in the process and opens the first devices. If Initialize fails, the
// engine pointer stays, so a later call skips the loading and tries Initialize again.
int CVideoChannel::CreateVideoEngine()
{
    if (m_pVideoEngine == nullptr) {
        const DravoToolkit* toolkit = GetDravoToolkit();
        toolkit->LoadEngine(DRAVO_ENGINE_VIDEO);
        m_pVideoEngine = static_cast<ZrVideoEngine*>(toolkit->GetEngine(DRAVO_ENGINE_VIDEO));
        if (m_pVideoEngine == nullptr) {
            KW_ERROR_TRACE("CVideoChannel::CreateVideoEngine, Error can not create the video enginer. ");
            return KW_ERROR_NOT_INITIALIZED;
        }
    }
    if (m_pVideoEngine->Initialize(this) != 0) {
        KW_ERROR_TRACE("CVideoChannel::CreateVideoEngine, m_pVideoEngine->Initialize FAILED.");
        return KW_ERROR_FAILURE;
    }
    const int count = GetDeviceCount();
    // Copies the global resolution and bandwidth into the section of each device found. Values
    // that a section already had are overwritten, which is why this is done once and not at each
    // engine start.
    if (!g_seeded) {
        const int resolution = ReadAVInt("resolution", 1);
        const int bandwidth = ReadAVInt("netbandwidth", 1);
        // Only the low 16 bits are the device index: 0x10002 selects device 2, and -1 becomes
        // 65535, which no real device matches.
        const int current = ReadAVInt("CurrentDrvieIndex", 0) & 0xFFFF;
        const int single = ReadAVInt("UsingSignleCamera", 1);
        bool anyEnabled = false;
        for (int i = 0; i < count; ++i) {
            const std::string section = KwVideoDeviceSection(m_pVideoEngine->GetDeviceName(i));
            WriteSectionInt(m_pAVBase, section, "resolution", resolution);
            WriteSectionInt(m_pAVBase, section, "netbandwidth", bandwidth);
            // In single-camera mode the current device gets 1 and the others 0. With several
            // cameras the stored choice is left alone and merely looked at in the next step.
            if (single != 0) {
                WriteSectionInt(m_pAVBase, section, "cameraEnable", i == current ? 1 : 0);
            }
            // Must follow the write above, so that in single-camera mode the new value is the one
            // that counts. Once one device is found enabled, the later sections are not read.
            anyEnabled = anyEnabled || ReadSectionInt(section, "cameraEnable", 0) != 0;
            // The number starts at 1 and is used by ResetCameraIndex for the camera's label:
            // device 0 gets the label "_1".
            WriteSectionInt(m_pAVBase, section, "friendName", i + 1);
        }
        // With several cameras and none marked in the file, ResetCameraIndex could find nothing to
        // put into a slot, so the first device is switched on.
        if (count > 0 && !anyEnabled) {
            WriteSectionInt(m_pAVBase, KwVideoDeviceSection(m_pVideoEngine->GetDeviceName(0)), "cameraEnable", 1);
        }
        g_seeded = true;
    }
    // Devices beyond the number of slots are not opened here. The loop does nothing for a count of
    // zero or below.
    for (int j = 0; j < count && j < KW_VIDEO_CAMERA_SLOTS; ++j) {
        CameraChannel& slot = m_cameraChannels[j];
        // The index, the engine and the back pointer are set before InitParam and OpenDevice, so
        // that both calls find the slot bound to its device.
        slot.m_nCameraIndex = j;
        slot.m_pEngine = m_pVideoEngine;
        slot.m_pChannel = this;
        slot.InitParam();
        slot.OpenDevice();
    }
    return 0;
}

// Gives the slots to the enabled cameras without gaps, in device order. With devices 0, 1 and 2
// and device 0 disabled, slot 0 gets device 1 and slot 1 gets device 2. The argument is not used.
void CVideoChannel::ResetCameraIndex(int)
{
    for (int j = 0; j < KW_VIDEO_CAMERA_SLOTS; ++j) {
        CameraChannel& slot = m_cameraChannels[j];
        // Every slot is unbound first, so a camera that was unplugged or disabled does not keep
        // its old slot. The SSRC is left as it is, because SetCameraSsrcId assigns it by slot and
        // not by device.
        slot.m_nCameraIndex = -1;
        slot.m_bEnable = FALSE;
        slot.m_pEngine = m_pVideoEngine;
        // The encode id equals the slot number. The engine's callbacks rely on this: they hand in
        // the id, and the slot is found by comparing it.
        slot.m_nEncodeId = j;
    }
    if (m_pVideoEngine == nullptr) {
        return;
    }
    const int count = GetDeviceCount();
    const int single = ReadAVInt("UsingSignleCamera", 1);
    const int current = ReadAVInt("CurrentDrvieIndex", 0);
    KW_INFO_TRACE("CVideoChannel::ResetCameraIndex devcount|index|single: " << count << "| " << current << "| "
                                                                            << single);
    int next = 0;
    for (int i = 0; i < count && next < KW_VIDEO_CAMERA_SLOTS; ++i) {
        const char* name = m_pVideoEngine->GetDeviceName(i);
        const std::string section = KwVideoDeviceSection(name);
        KW_INFO_TRACE("CVideoChannel::ResetCameraIndex(),device name = " << section);
        // The label is logged in either mode, but it becomes the camera's name just with several
        // cameras; a single camera gets an empty name.
        const std::string label = "_" + ReadSectionText(section, "friendName", " ");
        CKwString cameraName;
        if (single != 0) {
            // Rewritten at each call, so a changed "CurrentDrvieIndex" takes effect here without
            // seeding again. The value is read back a few lines below.
            WriteSectionInt(m_pAVBase, section, "cameraEnable", i == (current & 0xFFFF) ? 1 : 0);
        } else {
            cameraName = Utf16Bytes(label);
        }
        // The default matters for a device without the key: it counts as enabled if it is the only
        // device and as disabled if there are others.
        const int enabled = ReadSectionInt(section, "cameraEnable", count == 1 ? 1 : 0);
        KW_INFO_TRACE("CVideoChannel::ResetCameraIndex saved in local (index|name|enable|setname): "
                      << i << "| " << section << "| " << enabled << "| " << label);
        if (enabled == 0) {
            continue;
        }
        CameraChannel& slot = m_cameraChannels[next];
        slot.m_strName = cameraName;
        slot.m_bEnable = TRUE;
        // The slot number and the device index may differ from here on: m_nEncodeId names the
        // slot, m_nCameraIndex the capture device.
        slot.m_nCameraIndex = i;
        slot.m_pChannel = this;
        // Called after the slot's fields are filled, since the slot has to work with the new
        // device index.
        slot.ResCameraIndex();
        KW_INFO_TRACE("ResetCameraIndex, [name|cameraIndex|ssrdId|enable]("
                      << label << " | " << i << " | " << slot.m_ssrcId.GetBuffer() << " | " << 1 << ")");
        ++next;
    }
}

// Ends the local views and cuts the slots' links to this object. The engine pointer is not
// touched; CloseDevice deals with that. The links come back with the next CreateVideoEngine or,
// for enabled cameras, ResetCameraIndex.
int CVideoChannel::UnloadEngine()
{
    KW_INFO_TRACE_THIS("CVideoChannel::UnloadEngine, Enter.");
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_pView != nullptr) {
            slot.m_pView->Detach();
            // Views come from the toolkit, so they are ended with Destroy and not with delete,
            // after they have let go of their window.
            slot.m_pView->Destroy();
            slot.m_pView = nullptr;
        }
        slot.m_pChannel = nullptr;
    }
    KW_INFO_TRACE_THIS("CVideoChannel::UnloadEngine, Leave.");
    return 0;
}

// Ends the play channels and then the engine. A second call finds the map empty and the engine
// pointer null and returns KW_ERROR_NULL_POINTER, which the destructor ignores.
int CVideoChannel::CloseDevice()
{
    KW_INFO_TRACE_THIS("CVideoChannel::CloseDevice(), Enter.");
    {
        // The engine still decodes into these channels until they are stopped: stop each under the lock that the
        // picture callback takes, before its view goes.
        CKwMutexGuard guard(m_channelLock);
        for (auto it = m_mapRemote.begin(); it != m_mapRemote.end();) {
            // The channel is taken out of the map before it is stopped, and erase returns the next
            // position, so the loop stays valid while the map shrinks.
            std::unique_ptr<CameraChannel> channel = std::move(it->second);
            it = m_mapRemote.erase(it);
            if (channel == nullptr) {
                continue;
            }
            if (m_pVideoEngine != nullptr) {
                m_pVideoEngine->Stop(channel->m_nEncodeId, 0);
                m_pVideoEngine->DeleteChannel(channel->m_nEncodeId);
            }
            try {
                channel.reset();
            } catch (...) {
                KW_WARNING_TRACE_THIS("CVideoChannel::CloseDevice, SAFE_DELETE(pchannel) error.");
            }
        }
    }
    // The lock is released by now, so a picture callback that waited for it can go on; it finds no
    // channel in the map and returns.
    if (m_pVideoEngine == nullptr) {
        return KW_ERROR_NULL_POINTER;
    }
    KW_INFO_TRACE_THIS("CVideoChannel::CloseDevice(), m_pVideoEngine->Destroy start.");
    // The sink is cleared before the engine ends, so that captured data is not handed to an object
    // that is closing.
    m_pVideoEngine->SetCaptureDataSink(-1, nullptr);
    // A positive result is taken as "not gone yet" and Destroy is called again; zero or an error
    // code ends the loop.
    while (m_pVideoEngine->Destroy() > 0) {
    }
    m_pVideoEngine = nullptr;
    // The slots hold copies of the engine pointer, which would otherwise point to the destroyed
    // engine.
    for (CameraChannel& slot : m_cameraChannels) {
        slot.m_pEngine = nullptr;
    }
    KW_INFO_TRACE_THIS("CVideoChannel::CloseDevice(), m_pVideoEngine->Destroy success.");
    return 0;
}

// Hands out a new view that the caller owns and must end with Destroy. On failure the output is
// null and the result is not 0.
int CVideoChannel::CreateVideoView(VideoView** aView)
{
    KW_INFO_TRACE("CVideoChannel::CreateVideoView, Enter. ");
    KW_ASSERTE_RETURN(aView, KW_ERROR_INVALID_ARG);
    const DravoToolkit* toolkit = GetDravoToolkit();
    // The view is made by the toolkit's video engine module, so loading is asked for here as well
    // and does not depend on CreateVideoEngine having run.
    toolkit->LoadEngine(DRAVO_ENGINE_VIDEO);
    *aView = static_cast<VideoView*>(toolkit->CreateSubTool(DRAVO_TOOL_VIDEO_VIEW));
    if (*aView == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::CreateVideoView, Error can not create the VideoView. ");
        return KW_ERROR_NOT_INITIALIZED;
    }
    (*aView)->SetBackgroundColor(0);
    return 0;
}

// The caller owns the control; the one kept in m_pCameraCtrl is given back with Release in the
// destructor.
int CVideoChannel::CreateCameraCtrl(IKWPTZInterface** aControl)
{
    KW_ASSERTE_RETURN(aControl, KW_ERROR_INVALID_ARG);
    *aControl = CreateKWPTZInstance();
    if (*aControl == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::CreateCameraCtrl, Error can not create the CameraControl. ");
        return KW_ERROR_NOT_INITIALIZED;
    }
    return 0;
}

// Without an engine the result is an error code and not a number of devices, so the callers in
// this file that loop over the devices make sure of the engine first.
int CVideoChannel::GetDeviceCount()
{
    KW_ASSERTE_RETURN(m_pVideoEngine, KW_ERROR_NOT_INITIALIZED);
    return m_pVideoEngine->GetCatureDeviceCount();
}

int CVideoChannel::UpdateDeviceCount()
{
    return GetDeviceCount();
}

// Looks through the local slots by the exact SSRC first and then through the received videos by
// RemoteKey, so a local camera wins if both match. The result still belongs to the slot or the
// map; for a received video it is valid until UpdateUser removes the user or CloseDevice runs.
CameraChannel* CVideoChannel::FindChannel(DWORD aChannelId, BOOL* aIsLocal)
{
    if (aChannelId == 0) {
        return nullptr;
    }
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_ssrcId == aChannelId) {
            // The flag is set for a local match and otherwise left alone, so callers must start it
            // with FALSE.
            if (aIsLocal != nullptr) {
                *aIsLocal = TRUE;
            }
            return &slot;
        }
    }
    auto it = m_mapRemote.find(RemoteKey(aChannelId));
    return it != m_mapRemote.end() ? it->second.get() : nullptr;
}

void CVideoChannel::SetCameraSsrcId(const CQuenSID& aSid, unsigned aSlot, const CKwString& aName)
{
    // The slot is unsigned, so a negative number from a caller turns into a very large one and is
    // refused by the same check.
    if (aSlot >= KW_VIDEO_CAMERA_SLOTS) {
        KW_ERROR_TRACE("CVideoChannel::SetCameraSsrcId encode channel id error: " << aSlot);
        return;
    }
    m_cameraChannels[aSlot].m_ssrcId = aSid;
    m_cameraChannels[aSlot].m_strName = aName;
    KW_INFO_TRACE("CVideoChannel::SetCameraSsrcId, [encodecId|ssrdId|name]: (" << aSlot << " | " << aSid.GetBuffer()
                                                                               << " | " << aName.size() << ")");
}

// Appends one entry for each slot, unused ones included; these can be told by the camera index -1.
// The vector is not cleared first.
void CVideoChannel::GetCameraChannelInfo(std::vector<CCameraChannelInfo>& aInfo)
{
    for (CameraChannel& slot : m_cameraChannels) {
        CCameraChannelInfo info;
        info.channelId = slot.m_ssrcId;
        info.cameraName = slot.m_strName;
        info.cameraIndex = slot.m_nCameraIndex;
        info.encodeId = slot.m_nEncodeId;
        KW_INFO_TRACE("CVideoChannel::GetCameraChannelInfo, [cameraIndex|encodeId|ssrcid|name]: ("
                      << info.cameraIndex << " | " << info.encodeId << " | " << info.channelId.GetBuffer() << " | "
                      << info.cameraName.size() << ")");
        aInfo.push_back(std::move(info));
    }
}

// Reaches local cameras only. While the wizard is open, and for an id that no slot has, nothing is
// started and the result is still 0.
int CVideoChannel::StartSend(BOOL aSend, DWORD aChannelId)
{
    KW_INFO_TRACE("CVideoChannel::StartSend ssrdId: " << aChannelId);
    if (m_bInWizard) {
        KW_INFO_TRACE("CVideoChannel::StartSend ssrdId: " << aChannelId << ", in wizard.");
        return 0;
    }
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_ssrcId == aChannelId) {
            return slot.StartSend(aSend);
        }
    }
    return 0;
}

int CVideoChannel::StopSend(BOOL aShutdownCamera, DWORD aChannelId)
{
    if (m_bInWizard) {
        KW_INFO_TRACE("CVideoChannel::StopSend ssrdId: " << aChannelId << ", camera stays as it is in wizard.");
        return 0;
    }
    // The id -1 stands for all local cameras. Here the views are ended too, whereas stopping a
    // single camera leaves its view in place.
    if (aChannelId == static_cast<DWORD>(-1)) {
        for (CameraChannel& slot : m_cameraChannels) {
            slot.StopSend(aShutdownCamera);
            if (slot.m_pView != nullptr) {
                KW_INFO_TRACE("CVideoChannel::StopSend, detach view: " << (const void*)slot.m_pView);
                slot.m_pView->Detach();
                // A slot that had a view also loses its SSRC, so a later StartSend with the old id
                // finds nothing until SetCameraSsrcId is called again.
                slot.m_ssrcId = CQuenSID(static_cast<DWORD>(-1));
                slot.m_pView->Destroy();
                slot.m_pView = nullptr;
            }
        }
        return 0;
    }
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_ssrcId == aChannelId) {
            return slot.StopSend(aShutdownCamera);
        }
    }
    return 0;
}

void CVideoChannel::SetTansPortType(int aType)
{
    KW_ASSERTE_RETURN_VOID(m_pVideoEngine);
    if (m_pVideoEngine->SetSenderTransportType(0, aType) == 0) {
        KW_INFO_TRACE_THIS("CVideoChannel::SetTansPortType, type:" << aType);
    } else {
        KW_ERROR_TRACE("CVideoChannel::SetTansPortType Failed.");
    }
}

// Null means either an unknown id or a channel that has not been given a view yet. The view stays
// the channel's property.
VideoView* CVideoChannel::GetViewPoint(DWORD aChannelId)
{
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::GetViewPoint can not find camera channel: " << aChannelId);
        return nullptr;
    }
    return channel->m_pView;
}

void CVideoChannel::SetSend2323(DWORD aChannelId, BOOL aSend)
{
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::SetSend2323 can not find camera channel: " << aChannelId);
        return;
    }
    channel->m_bSend323 = aSend;
}

// For an unknown id aParam is left as the caller passed it, and there is no return value to tell;
// callers should fill it with defaults beforehand.
void CVideoChannel::GetCaptureParam(VideoCaptureParam* aParam, DWORD aChannelId)
{
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::GetCaptureParam can not find camera channel: " << aChannelId);
        return;
    }
    // The flag tells the channel whether it is a local camera or a received video.
    channel->GetCaptureParam(aParam, local);
}

void CVideoChannel::SetCaptureParam(const VideoCaptureParam* aParam, DWORD aChannelId)
{
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_INFO_TRACE("CVideoChannel::SetCaptureParam not find camera channel: " << aChannelId);
        return;
    }
    channel->SetCaptureParam(aParam, local);
}

void CVideoChannel::GetCaptureProperty(int aType, int* aValue, DWORD aChannelId)
{
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::GetCaptureProperty can not find camera channel: " << aChannelId);
        return;
    }
    channel->GetVideoFilterParam(aType, aValue, local);
}

void CVideoChannel::SetCaptureProperty(int aType, int aValue, DWORD aChannelId)
{
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel != nullptr) {
        channel->SetVideoFilterParam(aType, aValue, local);
    }
}

// Engine callback with an encoded packet. The slot with this encode id gets the tag as its packet
// type and adds its SSRC; packets for other ids are dropped.
void CVideoChannel::OnSendDataIndication(int aChannelId, const uint8_t* aData, int aLength, int aTag)
{
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_nEncodeId == aChannelId) {
            slot.OnSendDataIndication(aTag, aData, aLength);
            return;
        }
    }
}

void CVideoChannel::SendPacket(const CQuenSID& aSid, int aKind, const uint8_t* aPacket, int aLength)
{
    if (m_pAVBase == nullptr) {
        KW_WARNING_TRACE("CVideoChannel::SendPacket m_pAVBase NULL.");
        return;
    }
    // Maps the kind of packet to the flag given to SendData: 0 to 5, 1 to 4, 2 to 8, 3 to 7 and 4
    // to 6. A kind outside 0 to 4, such as 9, is sent with 5 like kind 0.
    static constexpr DWORD kFlags[] = {5, 4, 8, 7, 6};
    const DWORD flag = aKind >= 0 && aKind < 5 ? kFlags[aKind] : 5;
    // The block borrows the caller's buffer and does not free it, so aPacket must stay valid until
    // this method has finished.
    CKwMessageBlock packet(static_cast<DWORD>(aLength), reinterpret_cast<const char*>(aPacket),
                           CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(aLength));
    CQuenAVCPduVideoData unit(packet);
    CKwMessageBlock block(unit.GetLength());
    if (unit.Encode(block) != 0) {
        KW_WARNING_TRACE("CVideoChannel::SendPacket Block Encode failed.");
        return;
    }
    // The encoded unit may be a chain of blocks, but SendData takes one pointer and one length, so
    // the chain is joined into one run of bytes.
    const CKwString bytes = block.FlattenChained();
    m_pAVBase->SendData(aSid, bytes.data(), static_cast<DWORD>(bytes.size()), DATA_PRIORITY_HIGH, flag);
}

void CVideoChannel::OnVideoSrcChanged(int aChannelId, int aState)
{
    KW_INFO_TRACE_THIS("CVideoChannel::OnVideoSrcChanged, channel | state: " << aChannelId << " | " << aState);
    // Only reports for channel 0 are passed on; others end here after the trace.
    if (aChannelId != 0) {
        return;
    }
    if (aState == 0 || aState == 1) {
        KW_INFO_TRACE("CVideoChannel::OnVideoSrcChanged, camera Plug out.");
    } else if (aState == 2) {
        KW_INFO_TRACE("CVideoChannel::OnVideoSrcChanged, camera Plug in.");
    }
    // The state decides just the trace text. Any state leads to the handler, which gets no
    // arguments and has to look up the devices itself.
    if (m_pAVBase != nullptr && m_onDeviceChange) {
        m_onDeviceChange();
    }
}

// Moves a local camera through the serial control, which is created at the first use. Type, port
// and baud rate matter only at that moment; later changes of these settings do not reach a control
// that is already open.
void CVideoChannel::CloudCtrlCamera(int aAction, DWORD aChannelId)
{
    KW_INFO_TRACE("CVideoChannel::CloudCtrlCamera, action: " << aAction);
    if (m_pVideoEngine == nullptr) {
        return;
    }
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_ERROR_TRACE("CVideoChannel::CloudCtrlCamera can not find camera channel: " << aChannelId);
        return;
    }
    // Channels made by UpdateUser keep the default index -1, so received videos end here as well
    // as unbound slots.
    if (channel->m_nCameraIndex < 0) {
        KW_WARNING_TRACE("CVideoChannel::CloudCtrlCamera no camera cloud set.");
        return;
    }
    const int type = ReadAVInt("CloudType", 0);
    const int port = ReadAVInt("CommIndex", 0);
    int baud = ReadAVInt("BaudRate", 2);
    // Read at each call from the camera's own section, so several cameras can share one serial
    // port under different addresses.
    const int address = ReadSectionInt(channel->DeviceSection(), "CloudAddress", 0);
    // If the creation fails the pointer stays null, and the next command tries again.
    if (m_pCameraCtrl == nullptr && CreateCameraCtrl(&m_pCameraCtrl) == 0 && m_pCameraCtrl != nullptr) {
        m_pCameraCtrl->Close();
        PTZSerialSettings settings{};
        m_pCameraCtrl->GetSerialSettings(&settings);
        // A stored index beyond the adapter's rates would overflow the shift.
        baud = baud < 0 ? 0 : (baud > kMaxBaudIndex ? kMaxBaudIndex : baud);
        settings.nBaudRate = kBaseBaud << baud;
        // The stored type and port count from 0 and the control counts from 1, so "CommIndex" 0
        // opens port 1.
        m_pCameraCtrl->Open(type + 1, port + 1, &settings);
    }
    if (m_pCameraCtrl == nullptr) {
        KW_WARNING_TRACE("CVideoChannel::CloudCtrlCamera NULL, action: " << aAction);
        return;
    }
    // Actions 1 to 4 become the pan and tilt codes 2 to 5 and action 7 becomes code 1; 5, 6 and 8
    // go to the lens. For example action 3 calls PanTilt(4, address). Other numbers do nothing.
    switch (aAction) {
    case 1:
        m_pCameraCtrl->PanTilt(2, address);
        break;
    case 2:
        m_pCameraCtrl->PanTilt(3, address);
        break;
    case 3:
        m_pCameraCtrl->PanTilt(4, address);
        break;
    case 4:
        m_pCameraCtrl->PanTilt(5, address);
        break;
    case 5:
        m_pCameraCtrl->Lens(0, 1, address);
        break;
    case 6:
        m_pCameraCtrl->Lens(0, 0, address);
        break;
    case 7:
        m_pCameraCtrl->PanTilt(1, address);
        break;
    case 8:
        m_pCameraCtrl->Lens(1, 0, address);
        break;
    default:
        break;
    }
}

size_t CVideoChannel::RemoteCount()
{
    CKwMutexGuard guard(m_channelLock);
    return m_mapRemote.size();
}

// Full screen and the view43 mode both ask for a filled window, so leaving one of them keeps the
// picture filled while the other is on.
int CVideoChannel::DisplayModeOf(const CameraChannel& aChannel) const
{
    return aChannel.m_bFullScreen || m_bView43 ? KW_VIDEO_DISPLAY_FILL : KW_VIDEO_DISPLAY_FIT;
}

// Type 0 adds a received video and type 1 removes it; other types change nothing.
void CVideoChannel::UpdateUser(DWORD aChannelId, WORD aType)
{
    // The difference at the end is unsigned, so it stays right when the clock wraps: from
    // 0xFFFFFFF0 to 0x10 it gives 32 ms.
    const DWORD start = timeGetTime();
    KW_INFO_TRACE("CVideoChannel::UpdateUser Enter, userid: " << aChannelId << ", type: " << aType
                                                              << ". time: " << start);
    // Held to the end of the method. A picture callback on another thread for a channel that has
    // just been started waits until the channel is in the map.
    CKwMutexGuard guard(m_channelLock);
    KW_ASSERTE_RETURN_VOID(m_pVideoEngine);
    const DWORD key = RemoteKey(aChannelId);
    if (aType == 0) {
        KW_INFO_TRACE("CVideoChannel::UpdateUser Add in.");
        // Adding the same user twice keeps the first channel with its view and counters.
        if (m_mapRemote.count(key) != 0) {
            KW_INFO_TRACE_THIS("CVideoChannel::UpdateUser Add CameraChannel already exist.");
            return;
        }
        auto channel = std::make_unique<CameraChannel>();
        channel->m_ssrcId = CQuenSID(key);
        int error = 0;
        channel->m_nEncodeId = m_pVideoEngine->CreatePlayChannel(&error);
        // Success is judged by the error output and not by the returned id. Nothing has to be
        // undone in the engine here; the channel object is freed by its unique_ptr.
        if (error != 0) {
            KW_ERROR_TRACE_THIS("CVideoChannel::UpdateUser, CreateChannel failed: " << error);
            KW_ERROR_TRACE_THIS("CVideoChannel::UpdateUser, delete channel.");
            return;
        }
        KW_INFO_TRACE("CVideoChannel::UpdateUser CreatePlayChannel channelid: " << channel->m_nEncodeId);
        int rv = m_pVideoEngine->Start(channel->m_nEncodeId);
        if (rv != 0) {
            KW_ERROR_TRACE_THIS("CVideoChannel::UpdateUser, Start (" << channel->m_nEncodeId << ") failed: " << rv);
            // The engine's channel exists by now and is not owned by the unique_ptr, so it has to
            // be deleted by hand.
            m_pVideoEngine->DeleteChannel(channel->m_nEncodeId);
            KW_ERROR_TRACE_THIS("CVideoChannel::UpdateUser, delete channel.");
            return;
        }
        KW_INFO_TRACE("CVideoChannel::UpdateUser Start channelid: " << channel->m_nEncodeId);
        // Entered only after a successful start, so the map holds no channel that the engine
        // refused.
        m_mapRemote[key] = std::move(channel);
    } else if (aType == 1) {
        KW_INFO_TRACE("CVideoChannel::UpdateUser remove in.");
        auto it = m_mapRemote.find(key);
        if (it != m_mapRemote.end()) {
            // Taken out of the map first. Errors from Stop and DeleteChannel are therefore just
            // logged, and the removal goes through in any case.
            std::unique_ptr<CameraChannel> channel = std::move(it->second);
            m_mapRemote.erase(it);
            if (channel == nullptr) {
                KW_ERROR_TRACE_THIS("CVideoChannel::UpdateUser, pchannel is NULL. ");
                return;
            }
            int rv = m_pVideoEngine->Stop(channel->m_nEncodeId, 0);
            if (rv != 0) {
                KW_WARNING_TRACE_THIS("CVideoChannel::UpdateUser, Stop:(" << channel->m_nEncodeId << ")"
                                                                          << " error:" << rv);
            }
            rv = m_pVideoEngine->DeleteChannel(channel->m_nEncodeId);
            if (rv != 0) {
                KW_WARNING_TRACE_THIS("CVideoChannel::UpdateUser, DeleteChannel:(" << channel->m_nEncodeId << ")"
                                                                                   << " error:" << rv);
            }
            try {
                channel.reset();
            } catch (...) {
                KW_WARNING_TRACE_THIS("CVideoChannel::UpdateUser, SAFE_DELETE(pchannel) error.");
            }
        }
    }
    KW_INFO_TRACE("CVideoChannel::UpdateUser Leave, userid: " << aChannelId << ", type: " << aType
                                                              << ". time: " << timeGetTime() - start);
}

void CVideoChannel::OnReceivedPacket(DWORD aChannelId, const uint8_t* aPacket, int aLength)
{
    KW_ASSERTE_RETURN_VOID(m_pVideoEngine);
    auto it = m_mapRemote.find(RemoteKey(aChannelId));
    if (it == m_mapRemote.end()) {
        KW_WARNING_TRACE_THIS("CVideoChannel::OnReceivedPacket not find id: " << aChannelId);
        return;
    }
    CameraChannel* channel = it->second.get();
    if (channel == nullptr) {
        return;
    }
    // Counted before the engine sees the packet, so packets that it refuses are included in the
    // number.
    ++channel->m_nRecvPackets;
    int rv = m_pVideoEngine->ReceiveData(channel->m_nEncodeId, aPacket, aLength);
    if (rv != 0) {
        KW_ERROR_TRACE_THIS("CVideoChannel::OnReceivedPacket, channel:(" << channel->m_nEncodeId << ") error: " << rv);
        return;
    }
    if (channel->m_nRecvPackets > kRecvPacketsPerLog) {
        KW_INFO_TRACE("CVideoChannel::OnReceivedPacket, recv video data 1500 packet from userid: "
                      << channel->m_ssrcId.GetBuffer() << ", channel: " << channel->m_nEncodeId);
        channel->m_nRecvPackets = 0;
    }
}

void CVideoChannel::SetShowWnd(const ShowWndEntry* aEntries, DWORD aCount, const ZrPixmap* aBackground)
{
    const DWORD start = timeGetTime();
    KW_INFO_TRACE("CVideoChannel::SetShowWnd Enter, time: " << start);
    if (aEntries == nullptr) {
        KW_ERROR_TRACE_THIS("CVideoChannel::SetShowWnd, param error.");
        return;
    }
    KW_ASSERTE_RETURN_VOID(m_pVideoEngine);
    // Only the low byte of the count is used, so one call handles at most 255 entries.
    const DWORD count = aCount & 0xFF;
    for (DWORD i = 0; i < count; ++i) {
        // An id of 0 means that the window is to show nothing; whatever channel has the window
        // loses it.
        if (aEntries[i].channelId != 0) {
            AttachWnd(aEntries[i], aBackground);
        } else {
            DetachWnd(aEntries[i]);
        }
    }
    PrintChannelInfo();
    KW_INFO_TRACE("CVideoChannel::SetShowWnd Leave, time: " << timeGetTime() - start);
}

// Binds a window to the channel with this id, or takes the window away when hWnd is null. Local
// slots are tried first and end the search; an id that is neither local nor in the map is ignored.
void CVideoChannel::AttachWnd(const ShowWndEntry& aEntry, const ZrPixmap* aBackground)
{
    KW_INFO_TRACE("CVideoChannel::AttachWnd enter, info: " << (const void*)aEntry.hWnd << "|" << aEntry.channelId);
    for (CameraChannel& slot : m_cameraChannels) {
        // Both sides are reduced with RemoteKey here, while FindChannel compares the local SSRC in
        // full.
        if (RemoteKey(slot.m_ssrcId.GetBuffer()) != RemoteKey(aEntry.channelId)) {
            continue;
        }
        if (slot.m_pView == nullptr && CreateVideoView(&slot.m_pView) != 0) {
            KW_ERROR_TRACE_THIS("CVideoChannel::SetShowWnd, Zr_CreateVideoView failed.");
            return;
        }
        if (aEntry.hWnd != nullptr) {
            KW_INFO_TRACE("CVideoChannel::Attach local, info: " << (const void*)slot.m_hWnd << "-|-"
                                                                << (const void*)slot.m_pView << "-|-"
                                                                << slot.m_ssrcId.GetBuffer());
            // A local view always gets the channel's own background; the caller's aBackground is
            // used for received videos only.
            slot.m_pView->Attach(aEntry.hWnd, slot.m_nViewWidth, slot.m_nViewHeight, DisplayModeOf(slot), &m_bkPixmap);
        } else {
            KW_INFO_TRACE("CVideoChannel::Detach local, info: " << (const void*)slot.m_hWnd << "-|-"
                                                                << (const void*)slot.m_pView << "-|-"
                                                                << slot.m_ssrcId.GetBuffer());
            slot.m_pView->Detach();
        }
        slot.m_pView->SetFullScreen(FALSE);
        slot.m_hWnd = aEntry.hWnd;
        return;
    }
    auto it = m_mapRemote.find(RemoteKey(aEntry.channelId));
    if (it == m_mapRemote.end()) {
        return;
    }
    CameraChannel* channel = it->second.get();
    if (channel == nullptr) {
        KW_WARNING_TRACE_THIS("CVideoChannel::SetShowWnd, can not find channel: " << aEntry.channelId);
        return;
    }
    if (aEntry.hWnd != nullptr) {
        // For a received video the view is made when a window first needs it. It is kept after a
        // detach, so the next attach uses it again.
        if (channel->m_pView == nullptr) {
            VideoView* view = nullptr;
            if (CreateVideoView(&view) != 0) {
                KW_ERROR_TRACE_THIS("CVideoChannel::SetShowWnd, Zr_CreateVideoView failed.");
                return;
            }
            // The view is created outside the lock, and only the pointer is stored under it,
            // because the picture callback reads m_pView under the same lock.
            CKwMutexGuard guard(m_channelLock);
            channel->m_pView = view;
        }
        KW_INFO_TRACE("CVideoChannel::Attach remote, info: " << (const void*)channel->m_hWnd << "-|-"
                                                             << (const void*)channel->m_pView << "-|-"
                                                             << channel->m_ssrcId.GetBuffer());
        channel->m_pView->Attach(aEntry.hWnd, channel->m_nViewWidth, channel->m_nViewHeight, DisplayModeOf(*channel),
                                 aBackground != nullptr ? aBackground : &m_bkPixmap);
    } else {
        KW_INFO_TRACE("CVideoChannel::Detach remote, info: " << (const void*)channel->m_hWnd << "-|-"
                                                             << (const void*)channel->m_pView << "-|-"
                                                             << channel->m_ssrcId.GetBuffer());
        if (channel->m_pView != nullptr) {
            channel->m_pView->Detach();
        }
        channel->m_nRecvPackets = 0;
    }
    if (channel->m_pView != nullptr) {
        channel->m_pView->SetFullScreen(FALSE);
    }
    // Remembered because DetachWnd and Detach4Wnd get no channel id and find the channel by its
    // window.
    channel->m_hWnd = aEntry.hWnd;
}

// Goes through both kinds of channels without stopping at the first match, since more than one may
// have the window on record. The views are only detached and stay for the next AttachWnd.
void CVideoChannel::DetachWnd(const ShowWndEntry& aEntry)
{
    KW_INFO_TRACE("CVideoChannel::DetachWnd enter, info: " << (const void*)aEntry.hWnd << "|" << aEntry.channelId);
    for (auto& entry : m_mapRemote) {
        CameraChannel* channel = entry.second.get();
        if (channel == nullptr || channel->m_hWnd != aEntry.hWnd) {
            continue;
        }
        channel->m_hWnd = nullptr;
        if (channel->m_pView != nullptr) {
            channel->m_pView->SetFullScreen(FALSE);
            channel->m_pView->Detach();
            channel->m_nRecvPackets = 0;
        }
    }
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_hWnd != aEntry.hWnd) {
            continue;
        }
        slot.m_hWnd = nullptr;
        if (slot.m_pView != nullptr) {
            slot.m_pView->SetFullScreen(FALSE);
            slot.m_pView->Detach();
        }
    }
}

// Stops at the first local slot that has the window and does not look at the received videos then.
// Among the received videos every match with a view is detached.
void CVideoChannel::Detach4Wnd(HWND aWnd)
{
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_hWnd != aWnd) {
            continue;
        }
        if (slot.m_pView != nullptr) {
            slot.m_pView->Detach();
            slot.m_hWnd = nullptr;
            KW_INFO_TRACE_THIS("CVideoChannel::Detach4Wnd view: " << (const void*)slot.m_pView
                                                                  << ", ssrcid: " << slot.m_ssrcId.GetBuffer());
        }
        return;
    }
    for (auto& entry : m_mapRemote) {
        CameraChannel* channel = entry.second.get();
        if (channel != nullptr && channel->m_hWnd == aWnd && channel->m_pView != nullptr) {
            channel->m_pView->Detach();
            channel->m_hWnd = nullptr;
            KW_INFO_TRACE_THIS("CVideoChannel::Detach4Wnd view: " << (const void*)channel->m_pView
                                                                  << ", ssrcid: " << channel->m_ssrcId.GetBuffer());
        }
    }
}

void CVideoChannel::FullScreen(DWORD aChannelId, BOOL aOn)
{
    KW_INFO_TRACE("CVideoChannel::FullScreen ssrd: " << aChannelId);
    BOOL local = FALSE;
    CameraChannel* channel = FindChannel(aChannelId, &local);
    if (channel == nullptr) {
        KW_WARNING_TRACE("CVideoChannel::FullScreen can find channel: " << aChannelId);
        return;
    }
    // Without a view the request is dropped and the flag is not stored, so a view made later
    // starts in the normal mode.
    if (channel->m_pView == nullptr) {
        return;
    }
    // Turning full screen off does not always bring back the fitted picture: with m_bView43 set
    // the mode stays KW_VIDEO_DISPLAY_FILL.
    channel->m_pView->SetDisplayMode(aOn || m_bView43 ? KW_VIDEO_DISPLAY_FILL : KW_VIDEO_DISPLAY_FIT);
    channel->m_bFullScreen = aOn;
}

void CVideoChannel::SetView43Mode(BOOL aOn)
{
    KW_INFO_TRACE("CVideoChannel::SetView43Mode, bview43: " << aOn);
    // Set before the loops, because DisplayModeOf reads it. Channels without a view need nothing
    // here; they get the mode when AttachWnd attaches one.
    m_bView43 = aOn;
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_pView != nullptr) {
            slot.m_pView->SetDisplayMode(DisplayModeOf(slot));
        }
    }
    KW_INFO_TRACE("CVideoChannel::SetView43Mode, bview43_2: " << aOn);
    for (auto& entry : m_mapRemote) {
        if (entry.second != nullptr && entry.second->m_pView != nullptr) {
            entry.second->m_pView->SetDisplayMode(DisplayModeOf(*entry.second));
        }
    }
    KW_INFO_TRACE("CVideoChannel::SetView43Mode, leave. ");
}

void CVideoChannel::PrintChannelInfo()
{
    if (!m_mapRemote.empty()) {
        KW_INFO_TRACE("CVideoChannel::PrintChannelInfo, remotemap size: " << m_mapRemote.size());
        for (auto& entry : m_mapRemote) {
            const CameraChannel* channel = entry.second.get();
            if (channel != nullptr) {
                KW_INFO_TRACE("CVideoChannel::PrintChannelInfo, user: " << channel->m_ssrcId.GetBuffer()
                                                                        << ", channel: " << channel->m_nEncodeId
                                                                        << ", wnd: " << (const void*)channel->m_hWnd
                                                                        << ", view: " << (const void*)channel->m_pView);
            }
        }
    }
    for (const CameraChannel& slot : m_cameraChannels) {
        KW_INFO_TRACE("CVideoChannel::PrintChannelInfo, local: " << slot.m_ssrcId.GetBuffer()
                                                                 << ", wnd: " << (const void*)slot.m_hWnd
                                                                 << ", view: " << (const void*)slot.m_pView);
    }
}

// Engine callback with a decoded picture of a received video, which is drawn in that channel's
// view. The last two arguments are not used.
void CVideoChannel::OnSendPicForLocalDisplay(int aChannelId, ZrPixmap* aPicture, float, uint32_t)
{
    if (aPicture == nullptr) {
        KW_ERROR_TRACE_THIS("CVideoChannel::OnSendPicForLocalDisplay, pxData is NULL.");
        return;
    }
    // Held while the picture is drawn, so that UpdateUser and CloseDevice on another thread cannot
    // free the channel in the middle of it.
    CKwMutexGuard guard(m_channelLock);
    CameraChannel* channel = nullptr;
    // The map is keyed by SSRC but the engine knows just its own channel id, so the entries are
    // searched one by one.
    for (auto& entry : m_mapRemote) {
        if (entry.second != nullptr && entry.second->m_nEncodeId == aChannelId) {
            channel = entry.second.get();
            break;
        }
    }
    if (channel == nullptr) {
        KW_WARNING_TRACE_THIS(
            "CVideoChannel::OnSendPicForLocalDisplay, can not find the user's channel: " << aChannelId);
        return;
    }
    // Frames are counted even without a view, so the trace shows that decoding goes on while
    // nothing is displayed.
    if (++channel->m_nPlayFrames > kPlayFramesPerLog) {
        KW_INFO_TRACE(
            "CVideoChannel::OnSendPicForLocalDisplay, play 1000 frames, userid: " << channel->m_ssrcId.GetBuffer());
        channel->m_nPlayFrames = 0;
    }
    if (channel->m_pView == nullptr) {
        return;
    }
    // Exceptions are caught here so that they do not pass into the engine that made the call.
    // Resizing and drawing have separate blocks, so the picture is still drawn if the resize
    // throws.
    try {
        // A channel starts at 320 x 240. If the first picture is 640 x 480, the buffer is resized
        // once and the new size is stored; later pictures of that size go straight to Blt.
        if (aPicture->width != channel->m_nViewWidth || aPicture->height != channel->m_nViewHeight) {
            KW_INFO_TRACE("CVideoChannel::OnSendPicForLocalDisplay, resize the view buffer, from("
                          << channel->m_nViewWidth << "X" << channel->m_nViewHeight << ")to(" << aPicture->width << "X"
                          << aPicture->height << ")."
                          << ", channel id: " << aChannelId);
            if (!channel->m_pView->ResizeBuffer(aPicture->width, aPicture->height, &m_bkPixmap)) {
                KW_WARNING_TRACE_THIS("CVideoChannel::OnSendPicForLocalDisplay, Attach error.");
            }
            // Stored even if ResizeBuffer reports false, so it is not repeated for each picture.
            // If it throws, this line is not reached and the next picture tries again.
            channel->m_nViewWidth = aPicture->width;
            channel->m_nViewHeight = aPicture->height;
            KW_INFO_TRACE("CVideoChannel::OnSendPicForLocalDisplay, resize the view buffer end.");
        }
    } catch (...) {
        KW_ERROR_TRACE_THIS("CVideoChannel::OnSendPicForLocalDisplay, resize catch error.");
    }
    try {
        channel->m_pView->Blt(aPicture);
    } catch (...) {
        KW_ERROR_TRACE_THIS("CVideoChannel::OnSendPicForLocalDisplay, Blt catch error.");
    }
}

// Engine callback with the preview picture of a local camera. The id is the slot number set in
// ResetCameraIndex; without a view the picture is dropped.
void CVideoChannel::OnCapturePicForLocalDisplay(int aChannelId, ZrPixmap* aPicture)
{
    if (aPicture == nullptr) {
        KW_ERROR_TRACE_THIS("CVideoChannel::OnCapturePicForLocalDisplay, pxData is NULL.");
        return;
    }
    for (CameraChannel& slot : m_cameraChannels) {
        if (slot.m_nEncodeId != aChannelId) {
            continue;
        }
        if (slot.m_pView == nullptr) {
            return;
        }
        try {
            if (aPicture->width != slot.m_nViewWidth || aPicture->height != slot.m_nViewHeight) {
                KW_INFO_TRACE_THIS("CVideoChannel::OnCapturePicForLocalDisplay, resize view buffer: "
                                   << aPicture->width << "x" << aPicture->height);
                // No background is passed here, unlike for received videos.
                if (!slot.m_pView->ResizeBuffer(aPicture->width, aPicture->height, nullptr)) {
                    KW_WARNING_TRACE_THIS("CVideoChannel::OnCapturePicForLocalDisplay, Attach error.");
                }
                slot.m_nViewWidth = aPicture->width;
                slot.m_nViewHeight = aPicture->height;
                KW_INFO_TRACE_THIS("CVideoChannel::OnCapturePicForLocalDisplay, resize view buffer end.");
            }
        } catch (...) {
            KW_ERROR_TRACE_THIS("CVideoChannel::OnCapturePicForLocalDisplay ResizeBuffer catch error.");
        }
        // Separate from the resize block for the same reason as with received videos: a failed
        // resize does not keep the picture from being drawn.
        try {
            slot.m_pView->Blt(aPicture);
        } catch (...) {
            KW_ERROR_TRACE_THIS("CVideoChannel::OnCapturePicForLocalDisplay pView->Blt catch error. ssrcid: "
                                << slot.m_ssrcId.GetBuffer());
        }
    }
}

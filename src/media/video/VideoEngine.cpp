#include "VideoEngine.h"

#include "KwCameraRegistry.h"
#include "KwSoundDeviceNotify.h"
#include "CaptureNode.h"
#include "VDCaptureDriverDS.h"
#include "VDCaptureSystemDS.h"
#include "VideoCaptureChannel.h"

#include <algorithm>
#include <new>

#include "DravoToolkit.h"
#include "KwPlatformModules.h"
#include "VideoEngineModule.h"
#include "ZrLog.h"

namespace {
constexpr DWORD kEngineTickMs = 30;
constexpr DWORD kEngineThreadWaitMs = 1000;
constexpr int kFirstPlayChannelId = kVideoCaptureChannelCount;
constexpr int kFpsCheckTicks = 1000; // every 30 s

unsigned EngineTag(const void* aPointer)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(aPointer));
}

const char* EngineYesNo(bool aOn)
{
    return aOn ? "TRUE" : "FALSE";
}

bool IsEngineCaptureChannel(int aChannel)
{
    return aChannel >= 0 && aChannel < kVideoCaptureChannelCount;
}
} // namespace

VideoEngineCommandThread::~VideoEngineCommandThread()
{
    // The loop calls this class's procedure: it ends here, before this part of the object goes.
    if (IsRunning()) {
        PostMsg(kVideoCmdQuit, 0, 0, 0);
        WaitForExit(INFINITE);
    }
}

bool VideoEngineCommandThread::PostChannelMsg(uint32_t aId, VideoPlayChannel* aChannel)
{
    auto word = reinterpret_cast<uint64_t>(aChannel);
    return PostMsg(aId, 0, static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32));
}

int VideoEngineCommandThread::ThreadMessageProc(uint32_t aId, uint32_t, uint32_t aLParam, uint32_t aExtra)
{
    if (m_pEngine == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "CCommandMsgThread::ThreadMessageProc: parameter not right.video engine is 0x%.8x",
                       EngineTag(m_pEngine));
        return 1;
    }
    auto* channel = reinterpret_cast<VideoPlayChannel*>(static_cast<uintptr_t>(uint64_t{aExtra} << 32 | aLParam));
    const char* what = nullptr;
    switch (aId) {
    case kVideoCmdQuit:
        return 1;
    case kVideoCmdShowPictures:
        m_pEngine->OnShowPictures();
        return 0;
    case kVideoCmdStartChannel:
        what = "start channel";
        break;
    case kVideoCmdStopChannel:
        what = "stop channel";
        break;
    case kVideoCmdDeleteChannel:
        what = "delete channel";
        break;
    case kVideoCmdNeedKeyFrame:
        what = "Need_Key_Frame";
        break;
    default:
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CCommandMsgThread::ThreadMessageProc: massege id(%d) not right.",
                       static_cast<int>(aId));
        return 1;
    }
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CCommandMsgThread::ThreadMessageProc:  %s msg's lpParam  is NULL.", what);
        return 0;
    }
    if (aId == kVideoCmdStartChannel)
        m_pEngine->OnStartChannel(channel);
    else if (aId == kVideoCmdStopChannel)
        m_pEngine->OnStopChannel(channel);
    else if (aId == kVideoCmdDeleteChannel)
        m_pEngine->OnDeleteChannel(channel);
    else
        channel->ResetDecoder();
    return 0;
}

VideoEngine::VideoEngine()
    : m_pSink(nullptr), m_defaultParameters{}, m_defaultNetworkStatus{}, m_pCommandThread(nullptr), m_nRefCount(1),
      m_nLastPlayChannelId(kFirstPlayChannelId - 1), m_bInitialed(0), m_bApplyMode(1), m_bSessionModePLC(0)
{
    VideoEngine_SetInstance(this);
    EngineAddRef(1, DRAVO_ENGINE_VIDEO);
    if (HMODULE ntdll = LoadLibraryA("ntdll")) {
        m_pfnQuerySystemInformation =
            reinterpret_cast<PFN_NtQuerySystemInformation>(GetProcAddress(ntdll, "NtQuerySystemInformation"));
    }
    uint8_t basic[44] = {};
    if (m_pfnQuerySystemInformation != nullptr &&
        m_pfnQuerySystemInformation(SYSTEM_BASIC_INFORMATION_CLASS, basic, sizeof(basic), nullptr) == 0 &&
        basic[40] != 0)
        m_nProcessors = basic[40];
}

VideoEngine::~VideoEngine()
{
    VideoEngine_SetInstance(nullptr);
    EngineAddRef(-1, DRAVO_ENGINE_VIDEO);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::~VideoEngine: The instance of VideoEngine is DELETED.");
}

int VideoEngine::Initialize(ZrVideoEngineSink* aSink)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoEngine::Initialize: s_hNotifyWnd:0x%.8x, m_pCapSystem:0x%.8x, m_bInitialed:%d, Version = %s",
                   EngineTag(VideoEngine_GetNotifyWindow()), EngineTag(m_pCapSystem), m_bInitialed.load(),
                   VideoEngine_GetProductText());
    if (aSink == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Initialize: No sink.");
        return VE_BAD_ARGUMENT;
    }
    m_pSink = aSink;
    if (m_pCapSystem == nullptr) {
        EnsureSampleGrabberRegistered();
        m_pCapSystem = CreateCaptureSystem();
        if (m_pCapSystem == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VideoEngine::Initialize: Insufficient memory to initialize capture system.");
        } else {
            m_pCapSystem->Enumerate(1);
        }
        if (HWND window = VideoEngine_GetNotifyWindow()) {
            RegisterVideoDeviceNotify(window);
        }
    }
    if (m_bInitialed.load() != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Initialize: Engine is already initialized.");
    } else {
        m_pCommandThread = new (std::nothrow) VideoEngineCommandThread(this);
        if (m_pCommandThread == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine::Initialize: do not create m_pCommandThread successfully.");
            return VE_OK;
        }
        if (!m_pCommandThread->StartThread())
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Initialize: can not create command thread.");
        m_theDecodeIndicate.SetTimerCallback(MakeDelegate(this, &VideoEngine::OnDisplayTick));
        m_theDecodeIndicate.SetExceptHandler(MakeDelegate(this, &VideoEngine::OnDisplayTimerException));
        m_bInitialed.store(1);
        for (CaptureNode* node : m_captureNodes)
            if (node->m_pChannel.load() != nullptr)
                node->m_bCapFormatChannged.store(1);
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Initialize: succeed.");
    return VE_OK;
}

int VideoEngine::Destroy()
{
    int left = m_nRefCount.fetch_sub(1) - 1;
    if (left > 0) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: destroy video engine, refcount = %d", left);
        return left;
    }
    m_bInitialed.store(0);
    if (m_pCapSystem != nullptr) {
        UnregisterVideoDeviceNotify();
    }
    std::vector<CaptureNode*> nodes;
    {
        std::lock_guard<std::mutex> guard(m_nodeListLock);
        nodes.swap(m_captureNodes);
    }
    for (CaptureNode* node : nodes)
        DestroyCaptureNode(node);
    delete m_pCapSystem;
    m_pCapSystem = nullptr;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: stop smooth play.");
    m_theDecodeIndicate.Shutdown();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: delete all playback channels.");
    if (m_pCommandThread != nullptr) {
        if (m_pCommandThread->IsRunning()) {
            m_pCommandThread->PostMsg(kVideoCmdQuit, 0, 0, 0);
            // A thread is never killed: one still busy is waited for by its destructor.
            if (m_pCommandThread->WaitForExit(kEngineThreadWaitMs) == 0)
                ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine::Destroy: command thread still busy");
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: delete command thread");
        delete m_pCommandThread;
        m_pCommandThread = nullptr;
    }
    DestroyPlayList();
    delete this;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: success");
    return 0;
}

void VideoEngine::DestroyPlayList()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::DestroyPlayList: delete play channel list");
    // Channels stopped or deleted while the command thread was gone are still in the active vector.
    std::vector<VideoPlayChannel*> all = m_playChannels;
    for (VideoPlayChannel* channel : m_activeChannels)
        if (std::find(all.begin(), all.end(), channel) == all.end())
            all.push_back(channel);
    m_playChannels.clear();
    m_activeChannels.clear();
    for (VideoPlayChannel* channel : all) {
        try {
            delete channel;
        } catch (...) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "CVideoEngine::DestroyPlayList, exception.");
        }
    }
}

int VideoEngine::SetEngineApplyMode(uint8_t aPeerToPeer)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetEngineApplyMode: Set apply mode, using p2p mode: %s",
                   EngineYesNo(aPeerToPeer != 0));
    m_bApplyMode.store(aPeerToPeer != 0 ? 1 : 0);
    return VE_OK;
}

VideoPlayChannel* VideoEngine::NewPlayChannel()
{
    return new (std::nothrow) VideoPlayChannel(m_pSink, [this] { return IsPeerToPeer(); });
}

int VideoEngine::CreatePlayChannel(int* aCode)
{
    int ignored = 0;
    int& code = aCode != nullptr ? *aCode : ignored;
    if (m_bInitialed.load() == 0) {
        code = VE_NOT_INITIALISED;
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::CreatePlayChannel: Not initialed.");
        return -1;
    }
    VideoPlayChannel* channel = NewPlayChannel();
    // The id is taken whether the channel comes up or not: a late packet for a failed one finds no other.
    int id = ++m_nLastPlayChannelId;
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::CreatePlayChannel: Insufficient memory to create play channel.");
    } else if (!channel->Init(id)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::CreatePlayChannel:  initialize play channel error.");
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoEngine::CreatePlayChannel: Insufficient memory to initialize play channel.");
        delete channel;
        channel = nullptr;
    } else {
        try {
            m_playChannels.push_back(channel);
        } catch (const std::bad_alloc&) {
            delete channel;
            channel = nullptr;
        }
    }
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "VideoEngine::CreatePlayChannel: Insufficient memory to add a new play channel.");
        code = VE_NO_MEMORY;
        return -1;
    }
    code = VE_OK;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::CreatePlayChannel: success. new channel ID = %d.", id);
    if (!m_theDecodeIndicate.IsTimerRunning() && m_theDecodeIndicate.Start(kEngineTickMs))
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoEngine::CreatePlayChannel: m_theDecodeIndicate start, timer thread ID: %d.",
                       static_cast<int>(m_theDecodeIndicate.GetThreadId()));
    return id;
}

VideoPlayChannel* VideoEngine::FindPlayChannel(int aChannel) const
{
    for (VideoPlayChannel* channel : m_playChannels)
        if (channel->GetChannelId() == aChannel)
            return channel;
    return nullptr;
}

bool VideoEngine::EnsureCommandThread(const char* aWarning, int aChannel)
{
    if (m_pCommandThread == nullptr)
        return false;
    if (m_pCommandThread->IsRunning())
        return true;
    ZR_LOG_WRITE_A(ZrLogLevelWarning, aWarning, aChannel);
    m_pCommandThread->WaitForExit(kEngineThreadWaitMs);
    return m_pCommandThread->StartThread();
}

int VideoEngine::DeleteChannel(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::DeleteChannel(%d)", aChannel);
    if (IsEngineCaptureChannel(aChannel)) {
        CaptureNode* node = FindCaptureNode(aChannel);
        if (node == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::DeleteChannel(%d), cannot find capture channel", aChannel);
            return VE_INVALID_CHANNEL;
        }
        {
            std::lock_guard<std::mutex> guard(m_nodeListLock);
            m_captureNodes.erase(std::find(m_captureNodes.begin(), m_captureNodes.end(), node));
        }
        DestroyCaptureNode(node);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::DeleteChannel(CAPTURE_CHANNEL:%d): stop capture.", aChannel);
        return VE_OK;
    }
    auto at = std::find_if(m_playChannels.begin(), m_playChannels.end(),
                           [aChannel](VideoPlayChannel* aPlay) { return aPlay->GetChannelId() == aChannel; });
    if (at == m_playChannels.end()) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::DeleteChannel(%d), cannot find play channel", aChannel);
        return VE_INVALID_CHANNEL;
    }
    VideoPlayChannel* channel = *at;
    m_playChannels.erase(at);
    if (EnsureCommandThread("VideoEngine::DeleteChannel(%d), m_pCommandThread is not active, so start it", aChannel) &&
        m_pCommandThread->PostChannelMsg(kVideoCmdDeleteChannel, channel))
        return VE_OK;
    // Without a command thread nothing else can reach the channel now.
    delete channel;
    return VE_OK;
}

int VideoEngine::Start(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Start(%d)", aChannel);
    if (m_bInitialed.load() == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start: not initialed");
        return VE_NOT_INITIALISED;
    }
    if (aChannel < 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start: invalid channel:%d", aChannel);
        return VE_INVALID_CHANNEL;
    }
    if (IsEngineCaptureChannel(aChannel)) {
        CaptureNode* node = FindCaptureNode(aChannel);
        if (node == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start(%d): CaptureChannel is invalidate", aChannel);
            return VE_INVALID_CHANNEL;
        }
        VideoCaptureChannel* capture = node->m_pChannel.load();
        if (capture == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start: CaptureChannel(%d) is invalid", aChannel);
            return VE_INVALID_CHANNEL;
        }
        if (node->m_pCapDriver == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start(%d): No capture device.", aChannel);
            return VE_NO_DEVICE;
        }
        const int code = StartPreview(aChannel);
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        if (node->m_pCapDriver == nullptr || !node->m_pCapDriver->IsGraphActive()) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start(%d): CaptureChannel start failed, return value:%d",
                           aChannel, code);
            return code;
        }
        if (capture->IsActive())
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Start(%d): CaptureChannel is active", aChannel);
        else
            capture->SetState(1);
        return VE_OK;
    }
    VideoPlayChannel* channel = FindPlayChannel(aChannel);
    if (channel == nullptr || m_pCommandThread == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Start(%d), cannot start play channel, m_pCommandThread:0x%.8x",
                       aChannel, EngineTag(m_pCommandThread));
        return VE_INVALID_CHANNEL;
    }
    if (EnsureCommandThread("VideoEngine::Start(%d), m_pCommandThread is not active, so start it", aChannel))
        m_pCommandThread->PostChannelMsg(kVideoCmdStartChannel, channel);
    return VE_OK;
}

int VideoEngine::Stop(int aChannel, int aShutdownCamera)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Stop(nChannel = %d, ShutdownCamera=%d)", aChannel, aShutdownCamera);
    if (aChannel < 0) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Stop: invalid channel :%d", aChannel);
        return VE_INVALID_CHANNEL;
    }
    if (IsEngineCaptureChannel(aChannel)) {
        CaptureNode* node = FindCaptureNode(aChannel);
        if (node == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Stop(CaptureChannel:%d),  channel node does not exit",
                           aChannel);
            return VE_INVALID_CHANNEL;
        }
        VideoCaptureChannel* capture = node->m_pChannel.load();
        if (capture == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Stop(CaptureChannel:%d), invalid channel", aChannel);
            return VE_INVALID_CHANNEL;
        }
        if (aShutdownCamera != 0) {
            std::lock_guard<std::recursive_mutex> guard(node->m_lock);
            if (node->m_pCapDriver != nullptr && node->m_pCapDriver->IsGraphActive())
                node->m_pCapDriver->CaptureStop();
        }
        capture->StopChannel(aShutdownCamera);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Stop(nChannel = %d, ShutdownCamera=%d), the encoding is stopped.",
                       aChannel, aShutdownCamera);
        return VE_OK;
    }
    VideoPlayChannel* channel = FindPlayChannel(aChannel);
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::Stop(%d), cannot find play channel", aChannel);
        return VE_INVALID_CHANNEL;
    }
    if (EnsureCommandThread("VideoEngine::Stop(%d), m_pCommandThread is not active, so start it", aChannel))
        m_pCommandThread->PostChannelMsg(kVideoCmdStopChannel, channel);
    return VE_OK;
}

int VideoEngine::OnDeviceChannged(WPARAM aWParam, LPARAM aLParam)
{
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(aLParam);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        if (aWParam == DBT_DEVNODES_CHANGED) {
            ZR_LOG_WRITE_A(
                ZrLogLevelWarning,
                "CVideoEngine::OnDeviceChannged: message's type is not right, wParam is DBT_DEVNODES_CHANGED.");
        } else {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "CVideoEngine::OnDeviceChannged: message's type is not right, wParam:%d, lParam:%d, device "
                           "type:%d.",
                           static_cast<int>(aWParam), static_cast<int>(aLParam),
                           header != nullptr ? static_cast<int>(header->dbch_devicetype) : 0);
        }
        return 0;
    }
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aLParam);
    if (!IsEqualGUID(record->dbcc_classguid, KSCATEGORY_VIDEO)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CVideoEngine::OnDeviceChannged: message's class id is not  right.");
        return 0;
    }
    if (aWParam != DBT_DEVICEARRIVAL && aWParam != DBT_DEVICEREMOVECOMPLETE) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "CVideoEngine::OnDeviceChannged: message's type is not device plus in or out.");
        return 0;
    }
    OnVideoSrcChanged(aWParam == DBT_DEVICEARRIVAL);
    return 1;
}

int VideoEngine::ReceiveData(int aChannel, const uint8_t* aData, int aLength)
{
    if (aData == nullptr || aLength <= 0)
        return VE_BAD_ARGUMENT;
    if (IsEngineCaptureChannel(aChannel)) {
        CaptureNode* node = FindCaptureNode(aChannel);
        VideoCaptureChannel* capture = node != nullptr ? node->m_pChannel.load() : nullptr;
        if (capture != nullptr) {
            try {
                capture->ReceiveRtpOrRtcpPacket(aData, aLength);
            } catch (...) {
                ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::ReceiveData(nChannelID = %d), exception", aChannel);
            }
            return VE_OK;
        }
    }
    VideoPlayChannel* channel = IsEngineCaptureChannel(aChannel) ? nullptr : FindPlayChannel(aChannel);
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::ReceiveData(nChannelID = %d), Invalid channel", aChannel);
        return VE_INVALID_CHANNEL;
    }
    try {
        channel->ReceivePacket(aData, aLength);
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::ReceiveData(nChannelID = %d), exception", aChannel);
    }
    return VE_OK;
}

int VideoEngine::SetPlayChannelNeedKeyFrame(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetPlayChannelNeedKeyFrame(nChannelIndex=%d)", aChannel);
    VideoPlayChannel* channel = IsEngineCaptureChannel(aChannel) ? nullptr : FindPlayChannel(aChannel);
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetPlayChannelNeedKeyFrame(nChannelIndex=%d): invalid channel",
                       aChannel);
        return 0;
    }
    if (EnsureCommandThread("VideoEngine::SetPlayChannelNeedKeyFrame(%d), m_pCommandThread is not active, so start it",
                            aChannel))
        m_pCommandThread->PostChannelMsg(kVideoCmdNeedKeyFrame, channel);
    return 1;
}

int VideoEngine::GetRefCount()
{
    return m_nRefCount.load();
}

int VideoEngine::SetStretchQuality(int aQuality)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetStretchQuality: quality = %d", aQuality);
    VideoEngine_PostNotifyMsg(kVideoMsgStretchQuality, static_cast<WPARAM>(aQuality), 0);
    return VE_OK;
}

void VideoEngine::OnStartChannel(VideoPlayChannel* aChannel)
{
    int id = aChannel->GetChannelId();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnStartChannel(%d): start play channel", id);
    if (std::find(m_activeChannels.begin(), m_activeChannels.end(), aChannel) == m_activeChannels.end())
        m_activeChannels.push_back(aChannel);
    if (!aChannel->IsActive()) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnStartChannel(%d): channel is not active, start it.", id);
        aChannel->SetState(1);
    } else {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnStartChannel(%d): channel is already active.", id);
    }
}

void VideoEngine::OnStopChannel(VideoPlayChannel* aChannel)
{
    int id = aChannel->GetChannelId();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnStopChannel(%d)", id);
    if (aChannel->IsActive()) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnStopChannel(%d): stop it now.", id);
        aChannel->SetState(0);
    } else {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnStopChannel(%d): channel is not active.", id);
    }
    m_activeChannels.erase(std::remove(m_activeChannels.begin(), m_activeChannels.end(), aChannel),
                           m_activeChannels.end());
}

void VideoEngine::OnDeleteChannel(VideoPlayChannel* aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnDeleteChannel(ID = %d)", aChannel->GetChannelId());
    m_activeChannels.erase(std::remove(m_activeChannels.begin(), m_activeChannels.end(), aChannel),
                           m_activeChannels.end());
    delete aChannel;
}

void VideoEngine::OnShowPictures()
{
    for (size_t i = 0; i < m_activeChannels.size();) {
        VideoPlayChannel* channel = m_activeChannels[i];
        if (!channel->IsActive()) {
            m_activeChannels.erase(m_activeChannels.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        channel->ShowNextPicture();
        ++i;
    }
}

DWORD VideoEngine::OnDisplayTick()
{
    VideoEngineCommandThread* thread = m_pCommandThread;
    if (thread != nullptr && thread->IsRunning())
        thread->PostMsg(kVideoCmdShowPictures, 0, 0, 0);
    if (m_bFpsMonitor.load() != 0 && m_nFpsTicks.fetch_add(1) + 1 >= kFpsCheckTicks) {
        m_nFpsTicks.store(0);
        CpuUsageFpsControl(true);
    }
    return 0;
}

DWORD VideoEngine::OnDisplayTimerException()
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine: The player thread exception, recover it.");
    // The timer's own thread is ending: the notify window's thread starts it again.
    VideoEngine_PostNotifyMsg(kVideoMsgRecoverTimer, 0, 0);
    return 0;
}

void VideoEngine::RecoverTimer()
{
    m_theDecodeIndicate.Shutdown();
    m_theDecodeIndicate.SetTimerCallback(MakeDelegate(this, &VideoEngine::OnDisplayTick));
    m_theDecodeIndicate.SetExceptHandler(MakeDelegate(this, &VideoEngine::OnDisplayTimerException));
    m_theDecodeIndicate.Start(kEngineTickMs);
    ZR_LOG_WRITE_A(ZrLogLevelWarning,
                   "VideoEngine: RecoverTimer():display timer thread  exit singularly, so recover it now, new thread "
                   "ID:%d",
                   static_cast<int>(m_theDecodeIndicate.GetThreadId()));
}

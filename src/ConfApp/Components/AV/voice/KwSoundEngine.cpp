#include "KwSoundEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

#include "DravoToolkit.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformProfile.h"
#include "ZrLog.h"

#include <unistd.h>

namespace {

constexpr unsigned kVolumeNotify = 0x662;
constexpr unsigned kMuteNotify = 0x663;
constexpr ULONGLONG kRawReportMs = 60000;
// Blocks between two looks at the clock for that report: a 10 ms block needs no exact report time.
constexpr uint64_t kRawClockEvery = 64;
constexpr const char* kSection = "AVsetting";

int g_avSync = 1;

void OpenMediaLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        time_t now = time(nullptr);
        struct tm local
        {};
        localtime_r(&now, &local);
        char path[1024];
        snprintf(path, sizeof(path), "%s/%s_trace_%04d%02d%02d_%d.log", CKwLog::Instance()->GetLogDir(), "zrbase",
                 local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, static_cast<int>(getpid()));
        (void)ZR_CREATE_FILE_LOG(path);
    });
}

} // namespace

std::string KwVoiceSettingsPath()
{
    if (const char* configured = std::getenv("KW_QUENAV_INI"))
        return configured;
    char folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE))
        return "quenav.ini";
    return std::string(folder) + "\\quenav.ini";
}

#define KW_SOUND_NEED_ENGINE(rv) KW_ASSERTE_RETURN(m_psoundEngine, rv)
#define KW_SOUND_NEED_DEVICES(rv) KW_ASSERTE_RETURN(m_paudioDevManager, rv)

CKwSoundEngine::CKwSoundEngine()
{
    OpenMediaLog();
    m_settingsPath = KwVoiceSettingsPath();
    const DravoToolkit* toolkit = GetDravoToolkit();
    if (toolkit && toolkit->LoadEngine(0))
        m_psoundEngine = static_cast<ISoundEngine*>(toolkit->GetEngine(0));
    KW_ASSERTE_RETURN_VOID(m_psoundEngine);
    KW_INFO_TRACE_THIS("VoipLog_SoundEngine version: " << m_psoundEngine->GetVersion());
    if (toolkit->LoadEngine(0))
        m_paudioDevManager = static_cast<IAudioDevManager*>(toolkit->CreateSubTool(0x10000));
    KW_ASSERTE_RETURN_VOID(m_paudioDevManager);
    WritePrivateProfileStringA(kSection, "PacketPFrame", "3", m_settingsPath.c_str());
}

CKwSoundEngine::~CKwSoundEngine()
{
    KW_STATE_TRACE_THIS("CKwSoundEngine::~CKwSoundEngine");
    if (m_psoundEngine) {
        KW_STATE_TRACE_THIS(
            "CKwSoundEngine::~CKwSoundEngine, Stop channel..., Engine: " << static_cast<const void*>(m_psoundEngine));
        (void)m_psoundEngine->Stop(-1);
        KW_STATE_TRACE_THIS("CKwSoundEngine::~CKwSoundEngine, before Destory channel..., Engine: "
                            << static_cast<const void*>(m_psoundEngine));
        m_psoundEngine->Destroy();
        KW_STATE_TRACE_THIS("CKwSoundEngine::~CKwSoundEngine, after Destory channel..., Engine: "
                            << static_cast<const void*>(m_psoundEngine));
        m_psoundEngine = nullptr;
    }
    if (m_paudioDevManager) {
        m_paudioDevManager->Release();
        m_paudioDevManager = nullptr;
    }
    m_transport = nullptr;
    m_window = nullptr;
    KW_STATE_TRACE_THIS("CKwSoundEngine::~CKwSoundEngine, delete list...");
    {
        std::lock_guard<std::recursive_mutex> held(m_fileLock);
        m_recordedCount = 0;
        if (m_micFile)
            fclose(m_micFile);
        if (m_playFile)
            fclose(m_playFile);
        m_micFile = m_playFile = nullptr;
    }
    KW_STATE_TRACE_THIS("CKwSoundEngine::~CKwSoundEngine, end");
}

int CKwSoundEngine::Initialize(IVETransport* aTransport, void* aWindow)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::Initialize, pTransport " << static_cast<const void*>(aTransport));
    m_window = aWindow;
    m_transport = aTransport;
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    KW_STATE_TRACE_THIS("CKwSoundEngine::Initialize, call m_psoundEngine->Initialize Enter.");
    SoundEngineInitParam param{this, 42, m_packetMode ? 2 : 1, 1};
    int result = m_psoundEngine->Initialize(param);
    if (result != 0) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::Initialize, m_psoundEngine initialize failed at code: " << result);
        return result;
    }
    KW_INFO_TRACE_THIS("CKwSoundEngine::Initialize, m_psoundEngine initialize sucessful.");
    m_g711FramesPerPacket =
        static_cast<int>(GetPrivateProfileIntA(kSection, "PacketPFrame", 3, m_settingsPath.c_str()));
    if (!IsAudioDeviceNormal()) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::Initialize, Device can not work.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    if (InitCodec() != 0) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::Initialize, Error to initCodec. ");
        return KW_ERROR_NOT_INITIALIZED;
    }
    KW_STATE_TRACE_THIS("CKwSoundEngine::Initialize, call m_psoundEngine->SetVBR.");
    result = m_psoundEngine->SetVBR(1);
    if (result != 0)
        KW_WARNING_TRACE_THIS("CKwSoundEngine::Initialize, SetVBR fail. rv: " << result);
    result = m_psoundEngine->SetDenoiseStatus(1);
    if (result != 0)
        KW_WARNING_TRACE_THIS("CKwSoundEngine::Initialize, SetDenoiseStatus fail. rv: " << result);
    (void)SetECStatus(1);
    (void)SetVADStatus(1);
    (void)SetAGCStatus(0);
    (void)SetDenoiseStatue(1);
    if (m_paudioDevManager) {
        for (int kind : {0, 1}) {
            int volume = m_paudioDevManager->GetVolume(kind);
            (void)m_paudioDevManager->SetVolume(kind, volume - 1);
            (void)m_paudioDevManager->SetVolume(kind, volume);
        }
    }
    return result;
}

int CKwSoundEngine::InitCodec()
{
    KW_STATE_TRACE_THIS("CKwSoundEngine::InitCodec, Enter.");
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    m_codecType = 42;
    int result = m_psoundEngine->SetCodecType(42);
    if (result != 0) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::InitCodec, SetCodecType error. rv: " << result);
        return KW_ERROR_INVALID_ARG;
    }
    return 0;
}

int CKwSoundEngine::SetCodecType(int aType)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int type = aType & 0xFFFF;
    if (type == 45 || type == 46)
        (void)m_psoundEngine->SetFramesPerPacket(m_g711FramesPerPacket);
    m_codecType = type;
    int result = m_psoundEngine->SetCodecType(type);
    if (result != 0) {
        KW_WARNING_TRACE_THIS("CKwSoundEngine::SetCodecType, SetCodecType error. rv: " << result);
        return KW_ERROR_INVALID_ARG;
    }
    return 0;
}

int CKwSoundEngine::SetQuality(int aQuality)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::SetQuality(): " << aQuality);
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    m_quality = aQuality;
    static const int kRates[] = {16000, 32000, 42000};
    if (aQuality < 0 || aQuality > 2)
        return 0;
    int result = m_psoundEngine->SetBitRate(kRates[aQuality]);
    if (result != 0) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::SetQuality, error. rv: " << result);
        return KW_ERROR_INVALID_ARG;
    }
    return 0;
}

#define KW_SOUND_SWITCH(method, call, text)         \
    int CKwSoundEngine::method(int aOn)             \
    {                                               \
        KW_INFO_TRACE_THIS(text);                   \
        KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG); \
        return m_psoundEngine->call(aOn);           \
    }
KW_SOUND_SWITCH(SetECStatus, SetEchoCancellationStatus, "CKwSoundEngine::SetECStatus().")
KW_SOUND_SWITCH(SetVADStatus, SetVADStatus, "CKwSoundEngine::SetVADStatus().")
KW_SOUND_SWITCH(SetAGCStatus, SetAGCStatus, "CKwSoundEngine::SetAGCStatus().")
KW_SOUND_SWITCH(SetDenoiseStatue, SetDenoiseStatus, "CKwSoundEngine::SetDenoiseStatue().")
#undef KW_SOUND_SWITCH

#define KW_SOUND_GETTER(method, call)               \
    int CKwSoundEngine::method()                    \
    {                                               \
        KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG); \
        return m_psoundEngine->call();              \
    }
KW_SOUND_GETTER(GetECStatus, GetEchoCancellationStatus)
KW_SOUND_GETTER(GetVADStatus, GetVADStatus)
KW_SOUND_GETTER(GetAGCStatus, GetAGCStatus)
KW_SOUND_GETTER(GetNRStatus, GetDenoiseStatus)
#undef KW_SOUND_GETTER

int CKwSoundEngine::SetAvSync(int aValue)
{
    g_avSync = aValue;
    return 0;
}

int CKwSoundEngine::GetAvSync()
{
    return g_avSync;
}

int CKwSoundEngine::SetPacketMode(int aFlag)
{
    m_packetMode = aFlag;
    return 0;
}

int CKwSoundEngine::GetRecCodec(VoiceCodecDesc* aCodec)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    if (aCodec)
        aCodec->codecType = m_psoundEngine->GetCodecType();
    return 0;
}

int CKwSoundEngine::GetPlayCodec(int aChannel, VoiceCodecDesc* aCodec)
{
    (void)aChannel;
    return GetRecCodec(aCodec);
}

int CKwSoundEngine::SetSoundDevice(int aInput, int aOutput)
{
    KW_SOUND_NEED_DEVICES(KW_ERROR_INVALID_ARG);
    m_inputDevice = (aInput & 0xFFFF) + 1;
    m_outputDevice = (aOutput & 0xFFFF) + 1;
    if (!IsAudioDeviceNormal()) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::SetSoundDevice, Device can not work.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    int result = m_paudioDevManager->SetDefaultAudioDevice(m_inputDevice, m_outputDevice);
    AudioDeviceInfo input = m_paudioDevManager->GetDeviceInfo(1, m_inputDevice);
    AudioDeviceInfo output = m_paudioDevManager->GetDeviceInfo(2, m_outputDevice);
    // The manager takes a number past its list as the default device; only a description says the device is there.
    if (result == 0 && input.kind == 1 && output.kind == 2) {
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::SetSoundDevice, waveIn " << input.name << " waveOut " << output.name
                                                                             << " are setted.");
        return 0;
    }
    KW_WARNING_TRACE_THIS("CKwSoundEngine::SetSoundDevice, InDevice " << input.name << " OutDevice " << output.name
                                                                      << " not work. rv: " << result);
    return KW_ERROR_FAILURE;
}

int CKwSoundEngine::CreateRecordChannel()
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int result = m_psoundEngine->CreateRecordChannel(m_ssrc);
    if (result != 0) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::CreateRecordChannel(), create failed.");
        return result;
    }
    KW_INFO_TRACE_THIS("CKwSoundEngine::CreateRecordChannel(), success. ");
    m_recordChannel = SOUNDENGINE_RECORD_CHANNEL_ID;
    return 0;
}

int CKwSoundEngine::CreatePlayChannel()
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::CreatePlayChannel(), enter.");
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int code = 0;
    int channel = m_psoundEngine->CreatePlaybackChannel(&code);
    if (channel > 0) {
        KW_INFO_TRACE_THIS("CKwSoundEngine::CreatePlayChannel(), channelId: " << channel);
        return channel;
    }
    KW_ERROR_TRACE_THIS("CKwSoundEngine::CreatePlayChannel(), create failed. rv: " << code);
    return -1;
}

int CKwSoundEngine::DestoryRecordChannel(int aChannel)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int result = m_psoundEngine->EnableRawDataIndicate(SOUNDENGINE_RECORD_CHANNEL_ID, 0);
    if (result != 0)
        KW_WARNING_TRACE_THIS("CKwSoundEngine::DestoryRecordChannel(), channel: "
                              << aChannel << ". EnableRawDataIndicate rv: " << result);
    result = m_psoundEngine->DeleteChannel(SOUNDENGINE_RECORD_CHANNEL_ID);
    if (result != 0) {
        KW_WARNING_TRACE_THIS("CKwSoundEngine::DestoryRecordChannel, channelid: " << aChannel
                                                                                  << " unsuccess. rv: " << result);
        return result;
    }
    KW_INFO_TRACE_THIS("CKwSoundEngine::DestoryRecordChannel, channelid: " << aChannel << " success.");
    return 0;
}

int CKwSoundEngine::DestoryPlayChannel(int aChannel)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int result = m_psoundEngine->EnableRawDataIndicate(SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID, 0);
    if (result != 0)
        KW_WARNING_TRACE_THIS(
            "CKwSoundEngine::DestoryPlayChannel(), channel: " << aChannel << ". EnableRawDataIndicate rv: " << result);
    result = m_psoundEngine->DeleteChannel(aChannel);
    if (result != 0) {
        KW_WARNING_TRACE_THIS("CKwSoundEngine::DestoryPlayChannel, channelid: " << aChannel
                                                                                << " unsuccess. rv: " << result);
        return result;
    }
    KW_INFO_TRACE_THIS("CKwSoundEngine::DestoryPlayChannel, channelid: " << aChannel << " success.");
    return 0;
}

int CKwSoundEngine::StartSend()
{
    return StartPlay(m_recordChannel);
}

int CKwSoundEngine::StopSend(int aChannel)
{
    (void)aChannel;
    m_firstDataSeen = 0;
    m_sendPaused = 1;
    return StopPlay(m_recordChannel);
}

int CKwSoundEngine::StartPlay(int aChannel)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::StartPlay(), channelid:" << aChannel);
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int result = m_psoundEngine->Start(aChannel);
    int indicate = aChannel == m_recordChannel ? SOUNDENGINE_RECORD_CHANNEL_ID : SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID;
    int raw = m_psoundEngine->EnableRawDataIndicate(indicate, 1);
    if (raw != 0)
        KW_WARNING_TRACE_THIS("CKwSoundEngine::StartPlay(), channel: " << aChannel
                                                                       << ". EnableRawDataIndicate rv: " << raw);
    switch (result) {
    case 8210:
        KW_INFO_TRACE_THIS("CKwSoundEngine::StartPlay(), channel: " << aChannel << " is already started.");
        return 0;
    case 8208:
        KW_ERROR_TRACE_THIS("CKwSoundEngine::StartPlay(), channel: " << aChannel << " is error.");
        return 8208;
    case 0:
        KW_INFO_TRACE_THIS("CKwSoundEngine::StartPlay(), channel: " << aChannel << " started success.");
        return 0;
    default:
        KW_ERROR_TRACE_THIS("CKwSoundEngine::StartPlay(), channel: " << aChannel << " unknow error. rv: " << result);
        return result;
    }
}

int CKwSoundEngine::StopPlay(int aChannel)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::StopPlay(), channelid:" << aChannel);
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int result = m_psoundEngine->Stop(aChannel);
    switch (result) {
    case 8209:
        KW_INFO_TRACE_THIS("CKwSoundEngine::StopPlay(), channel: " << aChannel << " is already stoped.");
        return 0;
    case 8208:
        KW_ERROR_TRACE_THIS("CKwSoundEngine::StopPlay(), channel: " << aChannel << " is error.");
        return 8208;
    case 0:
        KW_INFO_TRACE_THIS("CKwSoundEngine::StopPlay(), channel: " << aChannel << " stoped success.");
        return 0;
    default:
        KW_ERROR_TRACE_THIS("CKwSoundEngine::StopPlay(), channel: " << aChannel << " rv: " << result);
        return result;
    }
}

int CKwSoundEngine::PauseRecord(int aPaused)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::PauseRecord, bPaused:" << aPaused);
    m_sendPaused = aPaused;
    return 0;
}

int CKwSoundEngine::PausePlay(int aPaused)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    KW_INFO_TRACE_THIS("CKwSoundEngine::PausePlay, bPaused:" << aPaused);
    m_playPaused = aPaused;
    return 0;
}

int CKwSoundEngine::OnReceivedRTPData(int aChannel, const void* aPacket, int aLength)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    if (m_playPaused)
        return 0;
    if (m_psoundEngine->ReceivePacket(aChannel, static_cast<const uint8_t*>(aPacket), aLength) != 0) {
        KW_WARNING_TRACE_THIS("CKwSoundEngine::OnReceivedRTPData, m_psoundEngine->ReceivePacket() failed.");
        return KW_ERROR_FAILURE;
    }
    CountReceived(static_cast<const uint8_t*>(aPacket), aLength);
    if (++m_receivedPackets > 1500) {
        KW_INFO_TRACE_THIS("CKwSoundEngine::OnReceivedRTPData, recv voip data 1500 packet");
        m_receivedPackets = 0;
    }
    return 0;
}

void CKwSoundEngine::CountReceived(const uint8_t* aPacket, int aLength)
{
    if (aPacket == nullptr || aLength < 12 || (aPacket[0] & 0xC0) != 0x80)
        return;
    const uint16_t sequence = static_cast<uint16_t>(aPacket[2] << 8 | aPacket[3]);
    const uint32_t ssrc = static_cast<uint32_t>(aPacket[8]) << 24 | static_cast<uint32_t>(aPacket[9]) << 16 |
                          static_cast<uint32_t>(aPacket[10]) << 8 | aPacket[11];
    CKwMutexGuard held(m_streamsLock);
    ++m_receiveStats.m_received;
    Stream* stream = nullptr;
    for (size_t i = 0; i < m_streamCount && !stream; ++i) {
        if (m_streams[i].m_ssrc == ssrc)
            stream = &m_streams[i];
    }
    if (!stream) {
        const size_t slot = m_streamCount < kMaxStreams ? m_streamCount++ : m_streamNext++ % kMaxStreams;
        m_streams[slot] = {ssrc, sequence};
        return;
    }
    const int16_t ahead = static_cast<int16_t>(sequence - stream->m_highest);
    if (ahead < 0) {
        ++m_receiveStats.m_late;
        return;
    }
    if (ahead > 1) {
        // The packets between carried as many frames as this end packs.
        const int frames = m_psoundEngine->GetFramesPerPacket();
        m_receiveStats.m_concealed += static_cast<uint64_t>(ahead - 1) * static_cast<uint64_t>(frames > 0 ? frames : 1);
    }
    stream->m_highest = sequence;
}

KwVoiceReceiveStats CKwSoundEngine::ReceiveStats()
{
    CKwMutexGuard held(m_streamsLock);
    return m_receiveStats;
}

int CKwSoundEngine::SetRTCPId(uint32_t aId)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::SetRTCPId, UserID " << aId);
    m_ssrc = aId;
    return 0;
}

int CKwSoundEngine::GetLevel(uint16_t* aLevel, int aInput)
{
    KW_SOUND_NEED_ENGINE(KW_ERROR_INVALID_ARG);
    int level = aInput ? (m_sendPaused ? 0 : m_psoundEngine->GetRecordLevel()) : m_psoundEngine->GetPlaybackLevel();
    if (aLevel)
        *aLevel = static_cast<uint16_t>(level);
    return 0;
}

int CKwSoundEngine::SetVolume(int aVolume, int aInput)
{
    KW_SOUND_NEED_DEVICES(KW_ERROR_INVALID_ARG);
    (void)m_paudioDevManager->SetVolume(aInput ? 1 : 0, aVolume);
    return 0;
}

int CKwSoundEngine::GetVolume(uint16_t* aVolume, int aInput)
{
    KW_SOUND_NEED_DEVICES(KW_ERROR_INVALID_ARG);
    int volume = m_paudioDevManager->GetVolume(aInput ? 1 : 0);
    if (aVolume)
        *aVolume = static_cast<uint16_t>(volume);
    return 0;
}

int CKwSoundEngine::GetNoOfMics()
{
    KW_SOUND_NEED_DEVICES(KW_ERROR_INVALID_ARG);
    return m_paudioDevManager->GetDeviceMicphoneCount();
}

int CKwSoundEngine::GetMicName(int aIndex, void* aName)
{
    if (!m_paudioDevManager) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::GetMicName, m_paudioDevManager is NULL.");
        return 0;
    }
    int selected = 0;
    const char* name = m_paudioDevManager->GetDeviceMicphoneName(aIndex, &selected);
    if (!name)
        return KW_ERROR_FAILURE;
    if (aName) {
        KwVoiceMicInfo* info = static_cast<KwVoiceMicInfo*>(aName);
        std::snprintf(info->m_szName, sizeof(info->m_szName), "%s", name);
        info->m_dwSelected = selected != 0 ? 1 : 0;
    }
    return 0;
}

int CKwSoundEngine::SetMicIndex(int aIndex)
{
    KW_SOUND_NEED_DEVICES(KW_ERROR_INVALID_ARG);
    (void)m_paudioDevManager->SelectDefaultMicphone(aIndex);
    return 0;
}

void CKwSoundEngine::OnBufferOverflow(int aChannel)
{
    KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnBufferOverflow, lost one voip frame from channel: " << aChannel);
}

void CKwSoundEngine::OnRecordedDataIndicate(const uint8_t* aPacket, int aLength, int aLevel)
{
    if (aPacket && aLength > 0 && !m_firstDataSeen) {
        KW_INFO_TRACE_THIS("VoidLog_CKwSoundEngine::OnRecordedDataIndicate, come record data.");
        m_firstDataSeen = 1;
    }
    if (m_transport && !m_sendPaused)
        (void)m_transport->SendPacket(0, aPacket, aLength, static_cast<uint32_t>(aLevel));
}

void CKwSoundEngine::SendPcm(const int16_t* aBlock, const char* aFailure)
{
    if (!m_transport)
        return;
    try {
        (void)m_transport->SendPacket(-1, aBlock, kBlockBytes, 0);
    } catch (const std::exception&) {
        KW_WARNING_TRACE_THIS(aFailure);
    }
}

void CKwSoundEngine::CountRaw(const char* aWhat)
{
    if (++m_rawCount % kRawClockEvery != 0 && m_rawSince != 0)
        return;
    ULONGLONG now = GetTickCount64();
    if (m_rawSince == 0)
        m_rawSince = now;
    if (now - m_rawSince >= kRawReportMs) {
        KW_INFO_TRACE_THIS("Voip Rec info- " << aWhat << m_rawCount
                                             << ", buffer list size: " << static_cast<unsigned>(m_recordedCount));
        m_rawCount = 0;
        m_rawSince = now;
    }
}

void CKwSoundEngine::OnRawDataForChannel(int aChannel, const int16_t* aSamples, int aCount)
{
    if (aCount != kBlockSamples || !aSamples)
        return;
    std::lock_guard<std::recursive_mutex> held(m_fileLock);
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID) {
        CountRaw(". coming rec pcm data: ");
        if (m_sendPaused)
            return;
        if (m_micFile)
            (void)fwrite(aSamples, 1, kBlockBytes, m_micFile);
        PushRecorded(aSamples);
        if (m_playPaused && m_recordedCount > 0) {
            SendPcm(OldestRecorded(),
                    "CKwSoundEngine::OnRawDataForPlay, rec stop SendPCMData SOUNDENGINE_RECORD_CHANNEL_ID catch "
                    "error.");
            PopRecorded();
        }
    } else if (aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID) {
        CountRaw(". coming mix play pcm data: ");
        if (m_playPaused) {
            if (m_sendPaused) {
                int16_t silence[kBlockSamples] = {};
                SendPcm(silence, "CKwSoundEngine::OnRecordedRawData, both stop SendPCMData "
                                 "SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID catch error.");
                m_recordedCount = 0;
            }
            return;
        }
        int16_t mixed[kBlockSamples];
        if (m_recordedCount > 0) {
            const int16_t* recorded = OldestRecorded();
            for (int i = 0; i < kBlockSamples; ++i)
                mixed[i] = static_cast<int16_t>(std::clamp(aSamples[i] + recorded[i], -32768, 32767));
            PopRecorded();
        } else {
            std::memcpy(mixed, aSamples, kBlockBytes);
        }
        SendPcm(mixed, "CKwSoundEngine::OnRecordedRawData, SendPCMData SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID catch "
                       "error.");
    } else if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID) {
        CountRaw(". coming all mix pcm data: ");
        SendPcm(aSamples, "CKwSoundEngine::OnRecordedRawData, SendPCMData SOUNDENGINE_ALL_CHANNEL_ID catch error.");
    }
}

size_t CKwSoundEngine::RecordedBlocks()
{
    std::lock_guard<std::recursive_mutex> held(m_fileLock);
    return m_recordedCount;
}

void CKwSoundEngine::PushRecorded(const int16_t* aBlock)
{
    // Nothing may take blocks for a while (playback stopped): only the newest ones are kept.
    if (m_recordedCount == kMaxRecordedBlocks)
        PopRecorded();
    std::memcpy(m_recorded[(m_recordedFirst + m_recordedCount) % kMaxRecordedBlocks], aBlock, kBlockBytes);
    ++m_recordedCount;
}

void CKwSoundEngine::PopRecorded()
{
    m_recordedFirst = (m_recordedFirst + 1) % kMaxRecordedBlocks;
    --m_recordedCount;
}

void CKwSoundEngine::OnChannelStarted(int aChannel)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::OnChannelStarted(), channel: " << aChannel);
    if (aChannel == m_recordChannel) {
        KW_INFO_TRACE_THIS("CKwSoundEngine::OnChannelStarted(), record.");
        m_sendPaused = 0;
    } else {
        m_playPaused = 0;
    }
}

void CKwSoundEngine::OnChannelStopped(int aChannel)
{
    KW_INFO_TRACE_THIS("CKwSoundEngine::OnChannelStopped(), channel: " << aChannel);
    if (aChannel == m_recordChannel)
        KW_INFO_TRACE_THIS("CKwSoundEngine::OnChannelStopped(), record");
}

void CKwSoundEngine::OnQOSReport_LostRate(uint32_t aSource, float aLossRate, int aPackets)
{
    KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnQOSReport, ssrc: " << aSource << ". packetLostRate: " << aLossRate
                                                                     << ". calcPackets: " << aPackets);
}

void CKwSoundEngine::OnQOSReport_Jitter(uint32_t aSource, int aMaxJitter, int aAverageJitter, int aPackets)
{
    KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnQOSReport, ssrc: " << aSource << ". maxJitter: " << aMaxJitter
                                                                     << ". avgJitter: " << aAverageJitter
                                                                     << ". calcPackets: " << aPackets);
}

void CKwSoundEngine::Notify(unsigned aMessage, uintptr_t aWParam, intptr_t aLParam)
{
    // Posted, so the engine's thread never waits for the host's.
    if (m_window)
        (void)PostMessageA(static_cast<HWND>(m_window), aMessage, aWParam, aLParam);
}

void CKwSoundEngine::OnSysVolumeChanged(int aType, int aVolume)
{
    if (aType == 1) {
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnSysVolumeChanged, master input volume: " << aVolume);
        Notify(kVolumeNotify, 1, aVolume);
    } else if (aType == 0) {
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnSysVolumeChanged, master output volume: " << aVolume);
        Notify(kVolumeNotify, 0, aVolume);
    }
}

void CKwSoundEngine::OnSysMute(int aType, const char* aLineName, int aMute)
{
    const char* name = aLineName ? aLineName : "";
    switch (aType) {
    case 0:
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnSysMute, waveout Line name: " << name
                                                                                    << ", mute status: " << aMute);
        break;
    case 1:
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnSysMute, wavein Line name: " << name
                                                                                   << ", mute status: " << aMute);
        break;
    case 2:
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnSysMute, Master Output volume control's mute status: " << aMute);
        Notify(kMuteNotify, 0, aMute);
        break;
    case 3:
        KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnSysMute, Master Input volume control's mute status: " << aMute);
        Notify(kMuteNotify, 1, aMute);
        break;
    default:
        break;
    }
}

void CKwSoundEngine::OnSysInputChanged(const char* aLineName)
{
    KW_INFO_TRACE_THIS(
        "VoipLog_CKwSoundEngine::OnSysInputChanged, wavein Line selected name: " << (aLineName ? aLineName : ""));
}

void CKwSoundEngine::OnMicBoostOnOff(const char* aControlName, const char* aLineName, int aOn)
{
    KW_INFO_TRACE_THIS("VoipLog_CKwSoundEngine::OnMicBoostOnOff, Linename: "
                       << (aLineName ? aLineName : "") << ", option name : " << (aControlName ? aControlName : "")
                       << ", bTurnOn: " << aOn);
}

int CKwSoundEngine::StartRecordMicrophone(const char* aFile)
{
    KW_STATE_TRACE_THIS("CKwSoundEngine::StartRecordMicrophone, enter.");
    std::lock_guard<std::recursive_mutex> held(m_fileLock);
    if (!aFile || !*aFile) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::StartRecordMicrophone, file name error.");
        return KW_ERROR_INVALID_ARG;
    }
    if (m_micFile)
        fclose(m_micFile);
    m_micFile = fopen(aFile, "wb");
    if (!m_micFile) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::StartRecordMicrophone, create record file error.");
        return KW_ERROR_FAILURE;
    }
    return 0;
}

int CKwSoundEngine::StopRecordMicrophone()
{
    KW_STATE_TRACE_THIS("CKwSoundEngine::StopRecordMicrophone, enter.");
    std::lock_guard<std::recursive_mutex> held(m_fileLock);
    if (m_micFile)
        fclose(m_micFile);
    m_micFile = nullptr;
    return 0;
}

int CKwSoundEngine::PlayaPcmfile(const char* aFile)
{
    KW_STATE_TRACE_THIS("CKwSoundEngine::PlayaPcmfile, enter.");
    if (!aFile || !*aFile) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::PlayaPcmfile, file name error.");
        return KW_ERROR_FAILURE;
    }
    if (m_psoundEngine) {
        if (m_pcmChannel == 0) {
            int code = 0;
            int channel = m_psoundEngine->CreatePcmDataChannel(&RetriveRawdataCallback, this, 16000, &code);
            if (channel <= 0) {
                KW_ERROR_TRACE_THIS("CKwSoundEngine::PlayaPcmfile, create pcm channel error. rv: " << code);
                return KW_ERROR_FAILURE;
            }
            m_pcmChannel = channel;
        }
        (void)m_psoundEngine->Start(m_pcmChannel);
    }
    std::lock_guard<std::recursive_mutex> held(m_fileLock);
    if (m_playFile)
        fclose(m_playFile);
    m_playFile = fopen(aFile, "rb");
    if (!m_playFile) {
        KW_ERROR_TRACE_THIS("CKwSoundEngine::PlayaPcmfile, create record file error.");
        return KW_ERROR_FAILURE;
    }
    fseek(m_playFile, 0, SEEK_END);
    long length = ftell(m_playFile);
    fseek(m_playFile, 0, SEEK_SET);
    return static_cast<int>(length);
}

int CKwSoundEngine::RetriveRawdataCallback(void* aUser, int16_t* aBuffer, int aLength)
{
    (void)aLength;
    CKwSoundEngine* self = static_cast<CKwSoundEngine*>(aUser);
    if (!self) {
        KW_ERROR_TRACE("CKwSoundEngine::RetriveRawdataCallback, param is NULL.");
        return KW_ERROR_FAILURE;
    }
    // Under the file lock: StopPlayPCM and PlayaPcmfile close the file on another thread.
    std::lock_guard<std::recursive_mutex> held(self->m_fileLock);
    if (!self->m_playFile || feof(self->m_playFile))
        return 0;
    return fread(aBuffer, 1, kBlockBytes, self->m_playFile) == static_cast<size_t>(kBlockBytes) ? kBlockSamples : 0;
}

int CKwSoundEngine::StopPlayPCM(int aDelete)
{
    KW_STATE_TRACE_THIS("CKwSoundEngine::StopPlayPCM, enter.");
    if (m_pcmChannel && m_psoundEngine) {
        (void)m_psoundEngine->Stop(m_pcmChannel);
        if (aDelete) {
            (void)m_psoundEngine->DeleteChannel(m_pcmChannel);
            m_pcmChannel = 0;
        }
    }
    std::lock_guard<std::recursive_mutex> held(m_fileLock);
    if (m_playFile)
        fclose(m_playFile);
    m_playFile = nullptr;
    return 0;
}

#include "KwVoiceEngineManager.h"

#include <new>

#include "KwDebug.h"
#include "KwGipsEngine.h"
#include "KwLog.h"
#include "KwSoundEngine.h"
#include "KwVoiceEngineManagerForTesting.h"
#include "KwVoiceKitControl.h"
#include "KwVoiceReceiveStats.h"

namespace {

bool g_failCreate[2] = {false, false};

} // namespace

void KwVoiceEngineManagerFailCreateForTesting(CodecEngineType aType, bool aFail)
{
    if (aType < 2)
        g_failCreate[aType] = aFail;
}

// Forwarding: to the kit's back end for type 0, to the audio engine's for type 1; 10002 when it is missing.
#define KW_NEED_GIPS() KW_ASSERTE_RETURN(m_pGipsEngine, KW_ERROR_NOT_INITIALIZED)
#define KW_NEED_SOUND() KW_ASSERTE_RETURN(m_pSoundEngine, KW_ERROR_NOT_INITIALIZED)
#define KW_FORWARD(gipsCall, soundCall)          \
    do {                                         \
        if (m_engineType == CODEC_ENGINE_GIPS) { \
            KW_NEED_GIPS();                      \
            return m_pGipsEngine->gipsCall;      \
        }                                        \
        KW_NEED_SOUND();                         \
        return m_pSoundEngine->soundCall;        \
    } while (0)
// The kit's back end answers with a constant, without a check (PLAIN) or once it exists (CHECKED).
#define KW_FORWARD_PLAIN(value, soundCall)     \
    do {                                       \
        if (m_engineType == CODEC_ENGINE_GIPS) \
            return value;                      \
        KW_NEED_SOUND();                       \
        return m_pSoundEngine->soundCall;      \
    } while (0)
#define KW_FORWARD_CHECKED(value, soundCall)     \
    do {                                         \
        if (m_engineType == CODEC_ENGINE_GIPS) { \
            KW_NEED_GIPS();                      \
            return value;                        \
        }                                        \
        KW_NEED_SOUND();                         \
        return m_pSoundEngine->soundCall;        \
    } while (0)

CKwVoiceEngineManager::~CKwVoiceEngineManager()
{
    (void)IVETerminate();
    m_transport = nullptr;
}

int CKwVoiceEngineManager::SetTransport(IVETransport* aTransport)
{
    m_transport = aTransport;
    return 0;
}

int CKwVoiceEngineManager::SetPacketMode(int aDoubleFrame)
{
    m_doubleFrame = aDoubleFrame;
    return 0;
}

int CKwVoiceEngineManager::IVETerminate()
{
    if (m_pSoundEngine) {
        delete m_pSoundEngine;
        m_pSoundEngine = nullptr;
    }
    if (m_pGipsEngine) {
        CKwGipsEngine::DestroyAudioChannelInstance(m_pGipsEngine);
        m_pGipsEngine = nullptr;
    }
    return 0;
}

int CKwVoiceEngineManager::IVEInit(CodecEngineType aType, void* aWindow)
{
    if (!m_transport)
        KW_WARNING_TRACE("CKwVoiceEngineManager::IVEInit, type: " << static_cast<unsigned>(aType)
                                                                  << " error. pTransport is NULL.");
    if (aType == CODEC_ENGINE_GIPS) {
        m_engineType = aType;
        KW_INFO_TRACE("CKwVoiceEngineManager::IVEInit, CODEC_ENGINE_GIPS.");
        if (!m_pGipsEngine && !g_failCreate[CODEC_ENGINE_GIPS])
            m_pGipsEngine = CKwGipsEngine::CreateAudioChannelInstance();
        KW_NEED_GIPS();
        (void)m_pGipsEngine->SetPacketMode(m_doubleFrame);
        return m_pGipsEngine->Initialize(m_transport);
    }
    if (aType == CODEC_ENGINE_VXWC) {
        m_engineType = aType;
        KW_INFO_TRACE("CKwVoiceEngineManager::IVEInit, CODEC_ENGINE_VXWC.");
        if (!m_pSoundEngine && !g_failCreate[CODEC_ENGINE_VXWC])
            m_pSoundEngine = new (std::nothrow) CKwSoundEngine;
        KW_NEED_SOUND();
        (void)m_pSoundEngine->SetPacketMode(m_doubleFrame);
        return m_pSoundEngine->Initialize(m_transport, aWindow);
    }
    KW_INFO_TRACE("CKwVoiceEngineManager::IVEInit, Unknow codec_engine type.");
    return KW_ERROR_FAILURE;
}

int CKwVoiceEngineManager::IVESetQuality(int aQuality)
{
    KW_FORWARD_PLAIN(0, SetQuality(aQuality));
}

int CKwVoiceEngineManager::IVEGetQuality()
{
    KW_FORWARD_PLAIN(0, GetQuality());
}

int CKwVoiceEngineManager::IVESetAGCStatus(int aEnable)
{
    KW_FORWARD(SetAGCStatus(aEnable), SetAGCStatus(aEnable));
}

int CKwVoiceEngineManager::IVEGetAGCStatus()
{
    KW_FORWARD(GetAGCStatus(), GetAGCStatus());
}

int CKwVoiceEngineManager::IVESetVADStatus(int aEnable)
{
    KW_FORWARD(SetVADStatus(aEnable), SetVADStatus(aEnable));
}

int CKwVoiceEngineManager::IVEGetVADStatus()
{
    KW_FORWARD(GetVADStatus(), GetVADStatus());
}

int CKwVoiceEngineManager::IVESetECStatus(int aEnable)
{
    KW_FORWARD(SetECStatus(aEnable), SetECStatus(aEnable));
}

int CKwVoiceEngineManager::IVEGetECStatus()
{
    KW_FORWARD(GetECStatus(), GetECStatus());
}

int CKwVoiceEngineManager::IVESetNRStatus(int aEnable)
{
    KW_FORWARD(SetNRStatus(aEnable), SetDenoiseStatue(aEnable));
}

int CKwVoiceEngineManager::IVEGetNRStatus()
{
    KW_FORWARD_PLAIN(1, GetNRStatus());
}

int CKwVoiceEngineManager::IVESetAvSync(int aValue)
{
    KW_FORWARD_PLAIN(0, SetAvSync(aValue));
}

int CKwVoiceEngineManager::IVEGetAvSync()
{
    KW_FORWARD_PLAIN(0, GetAvSync());
}

int CKwVoiceEngineManager::IVECreateRecordChannel()
{
    KW_FORWARD(CreateRecordChannel(), CreateRecordChannel());
}

int CKwVoiceEngineManager::IVECreatePlayChannel()
{
    KW_FORWARD(CreatePlayChannel(), CreatePlayChannel());
}

int CKwVoiceEngineManager::IVEDeleteRecordChannel(int aChannel)
{
    KW_FORWARD(DestoryRecordChannel(aChannel), DestoryRecordChannel(aChannel));
}

int CKwVoiceEngineManager::IVEDeletePlayChannel(int aChannel)
{
    KW_FORWARD(DestoryPlayChannel(aChannel), DestoryPlayChannel(aChannel));
}

int CKwVoiceEngineManager::IVEGetPlayCodec(int aChannel, VoiceCodecDesc* aCodec)
{
    KW_FORWARD(GetPlayCodecType(aChannel, aCodec), GetPlayCodec(aChannel, aCodec));
}

int CKwVoiceEngineManager::IVESetPlayCodec(int aChannel, VoiceCodecDesc aCodec)
{
    KW_FORWARD(SetPlayCodecType(aChannel, aCodec), SetCodecType(aCodec.codecType));
}

int CKwVoiceEngineManager::IVESetSendCodec(int aChannel, VoiceCodecDesc aCodec)
{
    (void)aChannel;
    KW_FORWARD(SetRecordCodecType(aCodec), SetCodecType(aCodec.codecType));
}

int CKwVoiceEngineManager::IVEGetRecCodec(int aChannel, VoiceCodecDesc* aCodec)
{
    (void)aChannel;
    KW_FORWARD(GetRecordCodecType(aCodec), GetRecCodec(aCodec));
}

int CKwVoiceEngineManager::IVEStartPlayout(int aChannel)
{
    KW_FORWARD(StartPlay(aChannel), StartPlay(aChannel));
}

int CKwVoiceEngineManager::IVEStartSend(int aChannel)
{
    (void)aChannel;
    KW_FORWARD(StartRecord(), StartSend());
}

int CKwVoiceEngineManager::IVESetRecordStatus(int aPaused)
{
    KW_FORWARD(PauseRecord(aPaused), PauseRecord(aPaused));
}

int CKwVoiceEngineManager::IVESetPlayStatus(int aPaused)
{
    KW_FORWARD(PausePlay(aPaused), PausePlay(aPaused));
}

int CKwVoiceEngineManager::IVEStopPlayout(int aChannel)
{
    KW_FORWARD(StopPlay(aChannel), StopPlay(aChannel));
}

int CKwVoiceEngineManager::IVEStopSend(int aChannel)
{
    KW_FORWARD(StopRecord(aChannel), StopSend(aChannel));
}

int CKwVoiceEngineManager::IVESetSoundDevices(int aWaveIn, int aWaveOut)
{
    KW_FORWARD(SetSoundDevice(aWaveIn, aWaveOut), SetSoundDevice(aWaveIn, aWaveOut));
}

int CKwVoiceEngineManager::IsAudioDeviceNormal()
{
    KW_FORWARD(IsAudioDeviceNormal(), IsAudioDeviceNormal());
}

int CKwVoiceEngineManager::IVEGetLevel(int aInput)
{
    uint32_t value = 0;
    uint16_t* low = reinterpret_cast<uint16_t*>(&value);
    int result = 0;
    if (m_engineType == CODEC_ENGINE_GIPS) {
        KW_NEED_GIPS();
        result = m_pGipsEngine->GetLevel(low, aInput);
    } else {
        KW_NEED_SOUND();
        result = m_pSoundEngine->GetLevel(low, aInput);
    }
    (void)result;
    return *low;
}

int CKwVoiceEngineManager::IVEGetVolume(int aMicrophone)
{
    uint32_t value = 0;
    uint16_t* low = reinterpret_cast<uint16_t*>(&value);
    if (m_engineType == CODEC_ENGINE_GIPS) {
        KW_NEED_GIPS();
        (void)m_pGipsEngine->GetVolume(low, aMicrophone);
    } else {
        KW_NEED_SOUND();
        (void)m_pSoundEngine->GetVolume(low, aMicrophone);
    }
    return *low;
}

int CKwVoiceEngineManager::IVESetVolume(int aVolume, int aMicrophone)
{
    KW_FORWARD(SetVolume(aVolume, aMicrophone), SetVolume(aVolume, aMicrophone));
}

int CKwVoiceEngineManager::IVEGetNoOfMics()
{
    KW_FORWARD_CHECKED(0, GetNoOfMics());
}

int CKwVoiceEngineManager::IVEGetMicInfo(int aIndex, void* aResult)
{
    if (m_engineType == CODEC_ENGINE_GIPS)
        return 0;
    if (!m_pSoundEngine) {
        KW_ERROR_TRACE("CKwVoiceEngineManager::IVEGetMicInfo, is NULL.");
        return 0;
    }
    return m_pSoundEngine->GetMicName(aIndex, aResult);
}

int CKwVoiceEngineManager::IVESetMicIndex(int aIndex)
{
    KW_FORWARD_CHECKED(0, SetMicIndex(aIndex));
}

int CKwVoiceEngineManager::IVEStartRecordMicrophone(const char* aFile)
{
    KW_FORWARD_CHECKED(0, StartRecordMicrophone(aFile));
}

int CKwVoiceEngineManager::IVEStopRecordMicrophone()
{
    KW_FORWARD_CHECKED(0, StopRecordMicrophone());
}

int CKwVoiceEngineManager::IVEPlayPCMFile(const char* aFile)
{
    KW_FORWARD_CHECKED(0, PlayaPcmfile(aFile));
}

int CKwVoiceEngineManager::IVEStopPlayPCM(int aDelete)
{
    KW_FORWARD_CHECKED(0, StopPlayPCM(aDelete));
}

int CKwVoiceEngineManager::IVESetSSRCId(uint32_t aId)
{
    KW_FORWARD(SetRTCPId(aId), SetRTCPId(aId));
}

int CKwVoiceEngineManager::IVEEnablePlayRTCP(int aFirst, int aSecond)
{
    KW_FORWARD(EnablePlayRTCP(aFirst, aSecond), EnablePlayRTCP(aFirst, aSecond));
}

int CKwVoiceEngineManager::IVEEnableRecordRTCP(int aFirst, int aSecond)
{
    KW_FORWARD(EnableRecordRTCP(aFirst, aSecond), EnableRecordRTCP(aFirst, aSecond));
}

int CKwVoiceEngineManager::IVEReceivedRTPPacket(int aChannel, const void* aData, int aLength)
{
    KW_FORWARD(ReceivedRTPPacket(aChannel, aData, aLength), OnReceivedRTPData(aChannel, aData, aLength));
}

bool KwVoiceGetReceiveStats(IVoiceEngine* aEngine, int aChannel, KwVoiceReceiveStats* aStats)
{
    auto* manager = dynamic_cast<CKwVoiceEngineManager*>(aEngine);
    if (!manager || !aStats)
        return false;
    if (manager->EngineType() == CODEC_ENGINE_VXWC) {
        if (!manager->SoundEngine())
            return false;
        *aStats = manager->SoundEngine()->ReceiveStats();
        return true;
    }
    if (!manager->GipsEngine())
        return false;
    const KwVoiceKitChannelStats kit = KwVoiceKitStats(aChannel);
    aStats->m_received = kit.m_received;
    aStats->m_late = kit.m_late;
    aStats->m_concealed = kit.m_concealed;
    aStats->m_decoded = kit.m_decoded;
    return true;
}

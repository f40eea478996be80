#pragma once
// The voice engine: one process-wide object through which the client core and the audio/video component carry
// voice over IP. The caller hands it a transport of its own; every outgoing RTP packet (and, with channel -1, raw
// 16-bit PCM of the conversation) comes back through IVETransport::SendPacket on the back end's threads, and the
// caller feeds every received voice packet in through IVEReceivedRTPPacket. The engine opens no socket.
#include <cstdint>

#define KW_VOIP_EXPORT __attribute__((visibility("default")))

// The back end: the voice kit's engine, or the audio engine.
typedef uint16_t CodecEngineType;
constexpr CodecEngineType CODEC_ENGINE_GIPS = 0;
constexpr CodecEngineType CODEC_ENGINE_VXWC = 1;

// A codec as the back end in use names it; on input only the codec type is read (an RTP payload type for the kit's
// back end, the audio engine's codec type for the other).
// What IVEGetMicInfo fills with the audio engine's back end: the microphone's name and whether it is the selected
// one (the first back end fills nothing).
struct KwVoiceMicInfo
{
    char m_szName[260];
    uint32_t m_dwSelected;
};

struct VoiceCodecDesc
{
    int32_t codecType;
    char name[32];
    int32_t frequency;
    int32_t packetSize;
    int32_t channels;
    int32_t rate;
};

class KW_VOIP_EXPORT IVETransport
{
public:
    // A complete RTP packet of the channel, or with channel -1 raw PCM (level 0).
    virtual int SendPacket(int aChannel, const void* aData, int aLength, uint32_t aLevel) = 0;
};

// The engine's operations, in their fixed order; implemented by the manager and destroyed only through
// DestroyIVoiceEngine.
class KW_VOIP_EXPORT IVoiceEngine
{
public:
    virtual int IVEInit(CodecEngineType aType, void* aWindow) = 0;
    virtual int IVETerminate() = 0;
    virtual int IVESetQuality(int aQuality) = 0;
    virtual int IVEGetQuality() = 0;
    virtual int IVESetAGCStatus(int aEnable) = 0;
    virtual int IVEGetAGCStatus() = 0;
    virtual int IVESetVADStatus(int aEnable) = 0;
    virtual int IVEGetVADStatus() = 0;
    virtual int IVESetECStatus(int aEnable) = 0;
    virtual int IVEGetECStatus() = 0;
    virtual int IVEReserved1() = 0;
    virtual int IVESetNRStatus(int aEnable) = 0;
    virtual int IVEGetNRStatus() = 0;
    virtual int IVESetAvSync(int aValue) = 0;
    virtual int IVEGetAvSync() = 0;
    virtual int IVECreateRecordChannel() = 0;
    virtual int IVECreatePlayChannel() = 0;
    virtual int IVEDeleteRecordChannel(int aChannel) = 0;
    virtual int IVEDeletePlayChannel(int aChannel) = 0;
    virtual int IVEGetPlayCodec(int aChannel, VoiceCodecDesc* aCodec) = 0;
    virtual int IVESetPlayCodec(int aChannel, VoiceCodecDesc aCodec) = 0;
    virtual int IVESetSendCodec(int aChannel, VoiceCodecDesc aCodec) = 0;
    virtual int IVEGetRecCodec(int aChannel, VoiceCodecDesc* aCodec) = 0;
    virtual int IVEStartPlayout(int aChannel) = 0;
    virtual int IVEStartSend(int aChannel) = 0;
    virtual int IVESetRecordStatus(int aPaused) = 0;
    virtual int IVESetPlayStatus(int aPaused) = 0;
    virtual int IVEStopPlayout(int aChannel) = 0;
    virtual int IVEStopSend(int aChannel) = 0;
    virtual int IVEReserved2(int aFirst, int aSecond) = 0;
    virtual int IVEReserved3(int aFirst, int aSecond) = 0;
    virtual int IVEReserved4(int a1, int a2, int a3, int a4, int a5, int a6) = 0;
    virtual int IVESetSoundDevices(int aWaveIn, int aWaveOut) = 0;
    virtual int IsAudioDeviceNormal() = 0;
    virtual int IVEReserved5() = 0;
    virtual int IVEGetLevel(int aInput) = 0;
    virtual int IVEGetVolume(int aMicrophone) = 0;
    virtual int IVESetVolume(int aVolume, int aMicrophone) = 0;
    virtual int IVEGetNoOfMics() = 0;
    virtual int IVEGetMicInfo(int aIndex, void* aResult) = 0;
    virtual int IVESetMicIndex(int aIndex) = 0;
    virtual int IVEStartRecordMicrophone(const char* aFile) = 0;
    virtual int IVEStopRecordMicrophone() = 0;
    virtual int IVEPlayPCMFile(const char* aFile) = 0;
    virtual int IVEStopPlayPCM(int aDelete) = 0;
    virtual int IVESetSSRCId(uint32_t aId) = 0;
    virtual int IVEEnablePlayRTCP(int aFirst, int aSecond) = 0;
    virtual int IVEEnableRecordRTCP(int aFirst, int aSecond) = 0;
    virtual int IVEReserved6(int aFirst, int aSecond) = 0;
    virtual int IVEReserved7(int aFirst, int aSecond) = 0;
    virtual int IVEReceivedRTPPacket(int aChannel, const void* aData, int aLength) = 0;
};

extern "C" {
// 1: the caller is the engine's only user (its transport bound); 2 or more: another user holds it; 0: none made.
KW_VOIP_EXPORT int CreateIVoiceEngine(IVETransport* aTransport, IVoiceEngine** aEngine);
KW_VOIP_EXPORT void DestroyIVoiceEngine(IVoiceEngine* aEngine);
// 1 when the audio engine's devices of these numbers work, 0 when not; the count when another user holds the engine.
KW_VOIP_EXPORT int IsVoiceDeviceEqualNormal(int aWaveIn, int aWaveOut);
}

#pragma once
// The voice back end over the voice kit: configures it, runs its channels with itself as the sending channel's
// transport, joins two frames into one RTP packet on the way out and splits such packets on the way in.
#include <cstdint>

#include "IVoiceEngine.h"
#include "KwUtilClasses.h"
#include "KwVoiceKit.h"

class CQuenGIPS_media_process;

class CKwGipsEngine : public GIPSVE_Transport
{
public:
    // A frame of more bytes than this is never joined (receivers refuse it).
    static constexpr int kMaxJoinedFrame = 128;
    static constexpr int kAssemblyBytes = 1024;

    static CKwGipsEngine* CreateAudioChannelInstance();
    static void DestroyAudioChannelInstance(CKwGipsEngine* aEngine);
    // The process's hook, while an instance exists.
    static CQuenGIPS_media_process* MediaProcess();

    virtual ~CKwGipsEngine();

    int SetPacketMode(int aDoubleFrame);
    int Initialize(IVETransport* aTransport);
    int InitCodec();
    int SetRecordCodecType(VoiceCodecDesc aCodec);
    int SetPlayCodecType(int aChannel, VoiceCodecDesc aCodec);
    int GetRecordCodecType(VoiceCodecDesc* aCodec);
    int GetPlayCodecType(int aChannel, VoiceCodecDesc* aCodec);
    int SetNRStatus(int aEnable);
    int SetECStatus(int aEnable);
    int SetVADStatus(int aEnable);
    int SetAGCStatus(int aEnable);
    int GetAGCStatus() { return 1; }
    int GetVADStatus() { return 1; }
    int GetECStatus() { return 1; }
    int SetSoundDevice(int aWaveIn, int aWaveOut);
    int IsAudioDeviceNormal();
    int CreateRecordChannel();
    int CreatePlayChannel();
    int DestoryRecordChannel(int aChannel);
    int DestoryPlayChannel(int aChannel);
    int StartRecord();
    int StartPlay(int aChannel);
    int StopRecord(int aChannel);
    int StopPlay(int aChannel);
    int PauseRecord(int aPaused);
    int PausePlay(int aPaused);
    int SetRTCPId(uint32_t aId);
    int GetLevel(uint16_t* aLevel, int aInput);
    int GetVolume(uint16_t* aVolume, int aMicrophone);
    int SetVolume(int aVolume, int aMicrophone);
    int EnablePlayRTCP(int, int) { return 0; }
    int EnableRecordRTCP(int, int) { return 0; }
    int ReceivedRTPPacket(int aChannel, const void* aData, int aLength);

    // The kit's transport: every encoded packet of the sending channel.
    void SendPacket(int aChannel, const void* aData, int aLength) override;
    void SendPCMData(int aChannel, const void* aData, int aLength);

    bool PlayStopped() const { return m_playStopped != 0; }
    bool SendStopped() const { return m_sendStopped != 0; }
    int SilenceFrameSize() const { return m_silenceFrameSize; }
    int SendingChannel() const { return m_channel; }

private:
    CKwGipsEngine();
    int FindCodec(int aPayloadType, const char* aNotFound);
    void ReadCodec(const KwVoiceKitCodec& aCodec);
    KwVoiceKitCodec KitCodec() const;
    // Sends the kit packet aData alone (its SSRC ours), with the level halved.
    void SendAlone(const uint8_t* aData, int aLength, uint16_t aLevel);
    void FlushFirstFrame();
    uint16_t LevelOf(int aPayload);

    int m_silenceFrameSize = 0;
    VoiceCodecDesc m_codec{};
    IVETransport* m_transport = nullptr;
    int m_waveIn = 0;
    int m_waveOut = 0;
    int m_channel = -1;
    uint32_t m_rtcpId = 0;
    volatile int m_playStopped = 1;
    volatile int m_sendStopped = 1;
    uint8_t* m_audioBuffer = nullptr;
    int m_framesInPair = 0;
    uint16_t m_firstFrameLength = 0;
    uint16_t m_pairLevel = 0;
    int m_silentPair = 0;
    CKwMutexThread m_lock;
    volatile int m_doubleFrame = 1;
    CKwVoiceKit& m_kit;
};

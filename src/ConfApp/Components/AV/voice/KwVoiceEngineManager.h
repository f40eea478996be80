#pragma once
// The object behind IVoiceEngine: owns at most one back end of each type, chooses one in IVEInit and forwards
// every other operation to it.
#include "IVoiceEngine.h"

class CKwGipsEngine;
class CKwSoundEngine;

class CKwVoiceEngineManager : public IVoiceEngine
{
public:
    CKwVoiceEngineManager() = default;
    CKwVoiceEngineManager(const CKwVoiceEngineManager&) = delete;
    CKwVoiceEngineManager& operator=(const CKwVoiceEngineManager&) = delete;

    int IVEInit(CodecEngineType aType, void* aWindow) override;
    int IVETerminate() override;
    int IVESetQuality(int aQuality) override;
    int IVEGetQuality() override;
    int IVESetAGCStatus(int aEnable) override;
    int IVEGetAGCStatus() override;
    int IVESetVADStatus(int aEnable) override;
    int IVEGetVADStatus() override;
    int IVESetECStatus(int aEnable) override;
    int IVEGetECStatus() override;
    int IVEReserved1() override { return 0; }
    int IVESetNRStatus(int aEnable) override;
    int IVEGetNRStatus() override;
    int IVESetAvSync(int aValue) override;
    int IVEGetAvSync() override;
    int IVECreateRecordChannel() override;
    int IVECreatePlayChannel() override;
    int IVEDeleteRecordChannel(int aChannel) override;
    int IVEDeletePlayChannel(int aChannel) override;
    int IVEGetPlayCodec(int aChannel, VoiceCodecDesc* aCodec) override;
    int IVESetPlayCodec(int aChannel, VoiceCodecDesc aCodec) override;
    int IVESetSendCodec(int aChannel, VoiceCodecDesc aCodec) override;
    int IVEGetRecCodec(int aChannel, VoiceCodecDesc* aCodec) override;
    int IVEStartPlayout(int aChannel) override;
    int IVEStartSend(int aChannel) override;
    int IVESetRecordStatus(int aPaused) override;
    int IVESetPlayStatus(int aPaused) override;
    int IVEStopPlayout(int aChannel) override;
    int IVEStopSend(int aChannel) override;
    int IVEReserved2(int, int) override { return 0; }
    int IVEReserved3(int, int) override { return 0; }
    int IVEReserved4(int, int, int, int, int, int) override { return 0; }
    int IVESetSoundDevices(int aWaveIn, int aWaveOut) override;
    int IsAudioDeviceNormal() override;
    int IVEReserved5() override { return 0; }
    int IVEGetLevel(int aInput) override;
    int IVEGetVolume(int aMicrophone) override;
    int IVESetVolume(int aVolume, int aMicrophone) override;
    int IVEGetNoOfMics() override;
    int IVEGetMicInfo(int aIndex, void* aResult) override;
    int IVESetMicIndex(int aIndex) override;
    int IVEStartRecordMicrophone(const char* aFile) override;
    int IVEStopRecordMicrophone() override;
    int IVEPlayPCMFile(const char* aFile) override;
    int IVEStopPlayPCM(int aDelete) override;
    int IVESetSSRCId(uint32_t aId) override;
    int IVEEnablePlayRTCP(int aFirst, int aSecond) override;
    int IVEEnableRecordRTCP(int aFirst, int aSecond) override;
    int IVEReserved6(int, int) override { return 0; }
    int IVEReserved7(int, int) override { return 0; }
    int IVEReceivedRTPPacket(int aChannel, const void* aData, int aLength) override;

    virtual ~CKwVoiceEngineManager();
    virtual int SetTransport(IVETransport* aTransport);
    virtual int SetPacketMode(int aDoubleFrame);

    CodecEngineType EngineType() const { return m_engineType; }
    CKwGipsEngine* GipsEngine() const { return m_pGipsEngine; }
    CKwSoundEngine* SoundEngine() const { return m_pSoundEngine; }

private:
    CKwGipsEngine* m_pGipsEngine = nullptr;
    CKwSoundEngine* m_pSoundEngine = nullptr;
    IVETransport* m_transport = nullptr;
    CodecEngineType m_engineType = CODEC_ENGINE_GIPS;
    int m_doubleFrame = 1;
};

#pragma once
// The voice back end over the audio engine: drives it through ISoundEngine and its device manager, and as its
// sink hands the caller every RTP packet (channel 0) and the conversation as 10-ms PCM blocks (channel -1).
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "IAudioDevManager.h"
#include "ISoundEngine.h"
#include "ISoundEngineSink.h"
#include "IVoiceEngine.h"
#include "KwVoiceReceiveStats.h"
#include "KwVoiceSettings.h"
#include "KwUtilClasses.h"

class CKwSoundEngine : public ISoundEngineSink
{
public:
    static constexpr int kBlockSamples = 160;
    static constexpr int kBlockBytes = 320;
    // Recorded blocks kept for mixing at most: the playback that takes them may have stopped.
    static constexpr size_t kMaxRecordedBlocks = 16;
    // Received streams followed for the concealment count; a further one takes the oldest one's place.
    static constexpr size_t kMaxStreams = 16;

    CKwSoundEngine();
    ~CKwSoundEngine() override;

    void OnRecordedDataIndicate(const uint8_t* aPacket, int aLength, int aLevel) override;
    void OnRawDataForChannel(int aChannel, const int16_t* aSamples, int aCount) override;
    void OnRawDataForUser(uint32_t, const int16_t*, int) override {}
    void OnChannelStarted(int aChannel) override;
    void OnChannelStopped(int aChannel) override;
    void OnQOSReport_LostRate(uint32_t aSource, float aLossRate, int aPackets) override;
    void OnQOSReport_Jitter(uint32_t aSource, int aMaxJitter, int aAverageJitter, int aPackets) override;
    void OnSysVolumeChanged(int aType, int aVolume) override;
    void OnSysMute(int aType, const char* aLineName, int aMute) override;
    void OnSysInputChanged(const char* aLineName) override;
    void OnMicBoostOnOff(const char* aControlName, const char* aLineName, int aOn) override;

    int Initialize(IVETransport* aTransport, void* aWindow);
    int InitCodec();
    int SetCodecType(int aType);
    int SetQuality(int aQuality);
    int SetECStatus(int aOn);
    int SetVADStatus(int aOn);
    int SetAGCStatus(int aOn);
    int SetDenoiseStatue(int aOn);
    int SetAvSync(int aValue);
    int SetPacketMode(int aFlag);
    int SetSoundDevice(int aInput, int aOutput);
    int GetRecCodec(VoiceCodecDesc* aCodec);
    int GetPlayCodec(int aChannel, VoiceCodecDesc* aCodec);
    int GetQuality() { return m_quality; }
    int GetECStatus();
    int GetVADStatus();
    int GetAGCStatus();
    int GetNRStatus();
    int GetAvSync();
    int IsAudioDeviceNormal() { return 1; }
    int CreateRecordChannel();
    int CreatePlayChannel();
    int DestoryRecordChannel(int aChannel);
    int DestoryPlayChannel(int aChannel);
    int StartSend();
    int StopSend(int aChannel);
    int StartPlay(int aChannel);
    int StopPlay(int aChannel);
    int PauseRecord(int aPaused);
    int PausePlay(int aPaused);
    int GetLevel(uint16_t* aLevel, int aInput);
    int SetVolume(int aVolume, int aInput);
    int GetVolume(uint16_t* aVolume, int aInput);
    int GetNoOfMics();
    // Fills a KwVoiceMicInfo: the name and the selected flag.
    int GetMicName(int aIndex, void* aName);
    int SetMicIndex(int aIndex);
    int StartRecordMicrophone(const char* aFile);
    int StopRecordMicrophone();
    int PlayaPcmfile(const char* aFile);
    int StopPlayPCM(int aDelete);
    int OnReceivedRTPData(int aChannel, const void* aPacket, int aLength);
    int SetRTCPId(uint32_t aId);
    int EnablePlayRTCP(int, int) { return 0; }
    int EnableRecordRTCP(int, int) { return 0; }
    void OnBufferOverflow(int aChannel);
    // The received streams together (the engine mixes them): every packet handed to the engine, the frames of those
    // that had not come when a later one of their stream did (the engine stands in for them: it tells no
    // concealment of its own), and the packets that came after a later one.
    KwVoiceReceiveStats ReceiveStats();

    static int RetriveRawdataCallback(void* aUser, int16_t* aBuffer, int aLength);

    // What tests look at.
    size_t RecordedBlocks();
    bool SendPaused() const { return m_sendPaused != 0; }
    bool PlayPaused() const { return m_playPaused != 0; }
    const std::string& SettingsPath() const { return m_settingsPath; }

private:
    void SendPcm(const int16_t* aBlock, const char* aFailure);
    void CountRaw(const char* aWhat);
    void Notify(unsigned aMessage, uintptr_t aWParam, intptr_t aLParam);
    void PushRecorded(const int16_t* aBlock);
    const int16_t* OldestRecorded() const { return m_recorded[m_recordedFirst]; }
    void PopRecorded();
    void CountReceived(const uint8_t* aPacket, int aLength);

    std::string m_settingsPath;
    int m_g711FramesPerPacket = 3;
    int m_codecType = 42;
    int m_quality = 2;
    ISoundEngine* m_psoundEngine = nullptr;
    IAudioDevManager* m_paudioDevManager = nullptr;
    IVETransport* m_transport = nullptr;
    int m_inputDevice = 0;
    int m_outputDevice = 0;
    int m_recordChannel = 0;
    uint32_t m_ssrc = 0;
    volatile int m_playPaused = 1;
    volatile int m_sendPaused = 1;
    volatile int m_firstDataSeen = 0;
    // The recorded blocks, oldest first, in a ring of kMaxRecordedBlocks (no allocation on the indicate thread).
    int16_t m_recorded[kMaxRecordedBlocks][kBlockSamples];
    size_t m_recordedFirst = 0;
    size_t m_recordedCount = 0;
    void* m_window = nullptr;
    int m_packetMode = 1;
    int m_receivedPackets = 0;
    // Taken on every 10-ms block of both directions: the standard lock, with none of the platform's owner
    // bookkeeping. Re-entrant, as the transport is called under it and may come back.
    std::recursive_mutex m_fileLock;
    FILE* m_micFile = nullptr;
    FILE* m_playFile = nullptr;
    int m_pcmChannel = 0;
    uint64_t m_rawCount = 0;
    uint64_t m_rawSince = 0;
    struct Stream
    {
        uint32_t m_ssrc;
        uint16_t m_highest; // the highest sequence number so far
    };
    CKwMutexThread m_streamsLock;
    Stream m_streams[kMaxStreams] = {};
    size_t m_streamCount = 0;
    size_t m_streamNext = 0; // the slot a new stream takes once all are in use
    KwVoiceReceiveStats m_receiveStats;
};

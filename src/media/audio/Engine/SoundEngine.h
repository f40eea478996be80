#pragma once
// The one audio engine object of the process: engine-wide settings (codec, frames per packet, bit rate, the
// preprocessing switches) and the channels. Made by GetISoundEngine, gone after Destroy. The host's thread calls
// it; the channel pointers and the sink are replaced by atomic exchanges for the engine's threads.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "AudioEncoder.h"
#include "RawDataIndicator.h"
#include "ISoundEngine.h"
#include "KwPlatformTypes.h"

// Preprocessing switch bits.
constexpr int32_t SE_PREPROCESS_ECHO = 1;
constexpr int32_t SE_PREPROCESS_AGC = 2;
constexpr int32_t SE_PREPROCESS_VAD = 4;
constexpr int32_t SE_PREPROCESS_DENOISE = 8;

class MixingChannel;
class PlayChannel;
class RecordChannel;
struct AudioQosReport;

class SoundEngine final : public ISoundEngine
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    // Publishes the object as the engine singleton.
    SoundEngine();

    int Initialize(SoundEngineInitParam aParam) override;
    void Destroy() override;
    void SetSink(ISoundEngineSink* aSink) override;
    int EnableRawDataIndicate(int aChannel, int aEnable) override;
    int EnableRawDataIndicateForUser(uint32_t aUser, int aEnable) override;
    int SetRawDataExportRate(int aRate) override;
    int SetCodecType(int aType) override;
    int GetCodecType() override { return m_codecType; }
    int SetQuality(int aQuality) override;
    int SetBitRate(int aBitRate) override;
    int GetBitRate() override { return m_bitRate; }
    int SetVBR(int aOn) override;
    int GetVBR() override { return 0; }
    int SetFramesPerPacket(int aCount) override;
    int GetFramesPerPacket() override { return m_framesPerPacket; }
    int SetEchoCancellationStatus(int aOn) override;
    int GetEchoCancellationStatus() override { return Switch(SE_PREPROCESS_ECHO); }
    int SetAGCStatus(int aOn) override;
    int GetAGCStatus() override { return Switch(SE_PREPROCESS_AGC); }
    int SetVADStatus(int aOn) override;
    int GetVADStatus() override { return Switch(SE_PREPROCESS_VAD); }
    int SetDenoiseStatus(int aOn) override;
    int GetDenoiseStatus() override { return Switch(SE_PREPROCESS_DENOISE); }
    int CreateRecordChannel(uint32_t aSsrc) override;
    int CreatePlaybackChannel(int* aResult) override;
    int CreatePcmDataChannel(SoundEnginePcmDataCallback aCallback, void* aUserData, int aSampleRate,
                             int* aResult) override;
    int DeleteChannel(int aChannel) override;
    int DeleteAllChannels() override { return DeleteChannel(SOUNDENGINE_ALL_CHANNEL_ID); }
    int Start(int aChannel) override;
    int Stop(int aChannel) override;
    int GetChannelStatus(int aChannel) override;
    int ReceivePacket(int aChannel, const uint8_t* aPacket, int aLength) override;
    int GetRecordLevel() override;
    int GetPlaybackLevel() override;
    const char* GetVersion() override;

    bool IsInitialized() const { return m_initialized != 0; }
    int PreprocessSwitches() const { return m_preprocess; }
    const AudioEncoderSettings* EncoderSettings() const { return &m_encoder; }
    ISoundEngineSink* Sink() const { return m_sink.load(); }
    int TimerPeriods() const { return m_timerPeriods; }
    // The notify window's messages, on its thread (routed by SoundEngine_NotifyProc).
    void OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam);

    // For the record channel: the microphone volume it starts from, its packets for the sink (encode thread), its
    // start and stop.
    int InputVolume() const { return m_systemInputVolume.load(); }
    void SendPacket(const uint8_t* aPacket, int aLength, int aLevel);
    // A system volume for the sink (type 1 the microphone's, which the gain control then starts from).
    void TellSysVolume(int aType, int aVolume);
    void NotifyChannelStarted(int aChannel);
    void NotifyChannelStopped(int aChannel);
    RecordChannel* Record() const { return m_record.load(); }
    MixingChannel* Mixing() const { return m_mixing.load(); }
    // For the mixing channel: the playback channels (a copy), one of them by id, a QoS report for the sink.
    std::vector<PlayChannel*> PlayChannels() const;
    RawDataIndicator* Export() { return &m_export; }
    // Every export switch off (a buffer of the export could not be had).
    void StopAllExport();
    PlayChannel* FindPlayChannel(int aId) const;
    void ReportQos(const AudioQosReport& aReport);

private:
    ~SoundEngine() override = default;
    int SetSwitch(const char* aName, int32_t aBit, int aOn);
    bool Capturing() const;
    void DeleteRecordChannel();
    void DeleteAllPlaybackChannels();
    int AddPlayChannel(SoundEnginePcmDataCallback aCallback, void* aUserData, int aRate, int* aResult);
    int StartMix(int aChannel, PlayChannel* aPlay);
    int StopMix();
    void RestartMixing();
    bool PlaybackDeviceInvalid() const;
    bool RegisterDeviceNotify(HWND aWindow);
    void UnregisterDeviceNotify();
    void OnDeviceChanged(WPARAM aWParam, LPARAM aLParam);
    void OnAudioSrcChanged(bool aPluggedIn);
    int Switch(int32_t aBit) const { return (m_preprocess & aBit) ? 1 : 0; }
    void LoadBitRateLimits();
    void Release();

    int32_t m_initialized = 0;
    int32_t m_framesPerPacket = 1;
    int32_t m_preprocess = SE_PREPROCESS_AGC | SE_PREPROCESS_VAD | SE_PREPROCESS_DENOISE;
    int32_t m_bitRate = -1;
    int32_t m_defaultBitRate = -1;
    int32_t m_maxBitRate = -1;
    int32_t m_minBitRate = -1;
    int32_t m_sinkBudget = 10;
    // Set on the notify window's thread, read on the record channel's.
    std::atomic<int32_t> m_systemInputVolume{0};
    int32_t m_codecType = 42;
    int32_t m_bitRateFloor = 0;
    std::atomic<ISoundEngineSink*> m_sink{nullptr};
    std::atomic<RecordChannel*> m_record{nullptr};
    std::atomic<MixingChannel*> m_mixing{nullptr};
    // Changed on the host's and the notify window's threads, read on the mixing thread.
    mutable std::mutex m_channelsLock;
    std::vector<PlayChannel*> m_channels;
    RawDataIndicator m_export{this};
    AudioEncoderSettings m_encoder;
    int m_timerPeriods = 0;
    void* m_deviceNotify = nullptr;
};

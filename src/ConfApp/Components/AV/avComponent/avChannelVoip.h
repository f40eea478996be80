#pragma once
// The voice channel: the voice engine's transport and the component's handle on it. It chooses the sound devices,
// keeps one record channel and three play channels, applies the voice settings and stamps the local user's id as
// the SSRC of every packet it sends.
#include "IVoiceEngine.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "KwUtilClasses.h"

class CAVComponentBase;

// The voice settings by index.
enum KwVoipSetting
{
    KW_VOIP_VOLUME_IN = 0,
    KW_VOIP_VOLUME_OUT = 1,
    KW_VOIP_QUALITY = 2,
    KW_VOIP_AVSYNC = 3,
    KW_VOIP_AGC = 4,
    KW_VOIP_DENOISE = 5,
    KW_VOIP_EC = 6,
    KW_VOIP_VAD = 7,
    KW_VOIP_SETTING_COUNT = 8
};

// The data type under which voice packets go through the component.
constexpr DWORD KW_AV_DATA_VOICE = 3;

class CVoIPChannel : public IVETransport
{
public:
    static constexpr int kPlayChannels = 3;
    static constexpr int kNameLength = 32;
    static constexpr int kStatsEvery = 1500;
    static constexpr int kRtpHeader = 12;
    static constexpr int kMaxPacket = 2048;

    CVoIPChannel();
    virtual ~CVoIPChannel();
    CVoIPChannel(const CVoIPChannel&) = delete;
    CVoIPChannel& operator=(const CVoIPChannel&) = delete;

    int Initlize(CAVComponentBase* aComponent, HWND aParentWnd);
    void SetLocalUserId(const DWORD* aUserId);
    int OpenMediaDevice();
    void CloseMediaDevice();
    int Start();
    void Stop();
    int SetCodec(int aType);
    void MuteMicrophone(int aMicrophone, int aMute);
    void GetParam(int aIndex, int* aValue);
    void SetParam(int aIndex, int aValue);
    void SetVolume(int aValue, int aSelector);
    void GetVolume(int* aValue, int aSelector);
    BOOL IsAudioDeviceNormal();
    int WizardOpen();
    void WizardClose();
    void ReStartDevice();
    void OnRecvData(const CKwString& aPacket);
    int SendPacket(int aChannel, const void* aData, int aLength, uint32_t aLevel) override;

    BOOL IsInWizard() const { return m_bInWizard; }
    BOOL IsSending() const { return !m_bStopSend; }
    BOOL IsRecvMuted() const { return m_bRecvMuted; }
    BOOL IsDeviceOpened() const { return m_bDeviceOpened; }
    int GetWaveInIndex() const { return m_nWaveInIndex; }
    int GetWaveOutIndex() const { return m_nWaveOutIndex; }
    const char* GetWaveInName() const { return m_szWaveInName; }
    const char* GetWaveOutName() const { return m_szWaveOutName; }
    int GetSetting(int aIndex) const { return aIndex >= 0 && aIndex < KW_VOIP_SETTING_COUNT ? m_settings[aIndex] : 0; }
    const VoiceCodecDesc& GetCodec() const { return m_codec; }
    int GetRecordChannel() const { return m_nRecordChannel; }
    bool HasEngine() const { return m_pVoiceEngine != nullptr; }

private:
    int CreateEngine(const char* aCreateText, const char* aInitText, int aCreateFails);
    void DestroyEngine();
    bool IsOpenDevice();
    void SelectUserDevice();
    void SelectDefaultDevice();
    bool CheckIsSPDIF(int aWaveIn, int aWaveOut);
    void InitVoipSettings();
    void ApplySetting(int aIndex, int aValue);
    int ReadSetting(int aIndex);
    void WriteInt(const char* aKey, int aValue);

    CodecEngineType m_nEngineType = CODEC_ENGINE_VXWC;
    IVoiceEngine* m_pVoiceEngine = nullptr;
    CAVComponentBase* m_pComponent = nullptr;
    HWND m_hParentWnd = nullptr;
    BOOL m_bInWizard = FALSE;
    BOOL m_bRecvMuted = TRUE;
    BOOL m_bStopSend = TRUE;
    int m_nWaveOutIndex = 0;
    int m_nWaveInIndex = 0;
    char m_szWaveOutName[kNameLength] = {};
    char m_szWaveInName[kNameLength] = {};
    int m_settings[KW_VOIP_SETTING_COUNT] = {0, 0, 0, 1, 1, 1, 1, 1};
    VoiceCodecDesc m_codec{};
    int m_nCodecType = 42;
    BOOL m_bVista = FALSE;
    int m_nRecordChannel = -1;
    DWORD m_nLocalUserId = 0;
    int m_nPlayChannel[kPlayChannels] = {-1, -1, -1};
    BOOL m_bAudioDeviceNormal = FALSE;
    BOOL m_bDeviceOpened = FALSE;
    const char* m_settingKeys[KW_VOIP_SETTING_COUNT] = {};
    int m_nRecvCount = 0;
    CKwMutexThread m_engineLock;
};

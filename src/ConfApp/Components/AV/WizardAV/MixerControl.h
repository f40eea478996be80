#pragma once
// CMixerControl: the playback (kind 0) and recording (kind 1) levels of the sound hardware as 0 .. 100, over two
// mixer volume controls in series per kind (main line and partner line) or, in endpoint mode, over the endpoint
// volume objects; the system's change notifications become calls on the owner's sink. Opening it (devices, lines,
// endpoints, callbacks) is left to its maker. UI thread, except the endpoint callbacks.
#include "EndpointVolume.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwSoundMixer.h"

class IMixerControlSink
{
public:
    virtual void OnMuteChanged(int aKind, BOOL aMuted) = 0;
    virtual void OnVolumeChanged(int aKind, int aLevel) = 0;

protected:
    virtual ~IMixerControlSink() = default;
};

class KW_MEETCORE_EXPORT CMixerControl
{
public:
    static constexpr int kPlayback = 0;
    static constexpr int kRecording = 1;
    static constexpr DWORD kFull = 65535;

    CMixerControl() = default;
    CMixerControl(const CMixerControl&) = delete;
    CMixerControl& operator=(const CMixerControl&) = delete;
    ~CMixerControl();

    BOOL SetLevel(int aKind, int aLevel);
    int GetLevel(int aKind) const;
    int OnMixerLineChange(HMIXER aMixer);
    int OnMixerControlChange(HMIXER aMixer, DWORD aControlId);
    BOOL GetPlaybackMute();
    BOOL Close();

    // The two-fader rule: main M and partner S (0 .. 65535) as a level in percent, rounded half up.
    static int LevelOfFaders(DWORD aMain, DWORD aPartner);
    static int LevelOfMain(DWORD aMain);

    // What the maker sets up.
    HMIXER m_hRecordMixer = nullptr;
    HMIXER m_hPlaybackMixer = nullptr;
    IMixerControlSink* m_pSink = nullptr;
    int m_nPlaybackLevel = 0;
    int m_nRecordLevel = 0;
    BOOL m_bRecordSingle = FALSE;
    BOOL m_bPlaybackSingle = FALSE;
    DWORD m_dwPlaybackMainLine = 0;
    DWORD m_dwPlaybackPartnerLine = 0;
    DWORD m_dwRecordPartnerLine = 0;
    DWORD m_dwRecordMainLine = 0;
    BOOL m_bEndpointMode = FALSE;
    IKwUnknown* m_pEnumerator = nullptr;
    IKwUnknown* m_pPlaybackDevice = nullptr;
    IKwUnknown* m_pRecordDevice = nullptr;
    IAudioEndpointVolume* m_pPlaybackVolume = nullptr;
    IAudioEndpointVolume* m_pRecordVolume = nullptr;
    CAudioEndpointVolumeCallback* m_pPlaybackCallback = nullptr;
    CAudioEndpointVolumeCallback* m_pRecordCallback = nullptr;

    // Inner operations: -1 when the control cannot be found or read.
    static long GetLineVolume(HMIXER aMixer, DWORD aLine);
    static long GetLineMute(HMIXER aMixer, DWORD aLine);
    static BOOL SetLineVolume(HMIXER aMixer, DWORD aLine, DWORD aValue);
    BOOL SetLevelByMixer(int aKind, int aScale, int aLevel);

private:
    // The control's line, its component, its first item and the other line's volume; FALSE on any failure.
    BOOL GetControlValue(HMIXER aMixer, DWORD aControlId, int& aKind, DWORD& aComponent, DWORD& aValue, long& aOther);
};

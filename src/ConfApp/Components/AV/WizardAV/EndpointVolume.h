#pragma once
// The endpoint volume objects the mixer control uses in endpoint mode: a reference-counted volume of one audio
// endpoint with its change callback, and the callback that turns its notifications into the owner's sink calls,
// dropping those that carry the mixer control's own (all-zero) event context. Any thread.
#include <atomic>

#include "KwMeetCoreExport.h"
#include "KwPlatformErrors.h"
#include "KwPlatformGuid.h"
#include "KwPlatformTypes.h"

class IMixerControlSink;

struct AUDIO_VOLUME_NOTIFICATION_DATA
{
    GUID guidEventContext;
    BOOL bMuted;
    float fMasterVolume;
    UINT nChannels;
    float afChannelVolumes[1];
};
typedef AUDIO_VOLUME_NOTIFICATION_DATA* PAUDIO_VOLUME_NOTIFICATION_DATA;

// The mixer control's own event context.
KW_MEETCORE_EXPORT const GUID& KwMixerOwnContext();

class IKwUnknown
{
public:
    virtual HRESULT QueryInterface(const GUID& aId, void** aOut) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IKwUnknown() = default;
};

class IAudioEndpointVolumeCallback : public IKwUnknown
{
public:
    virtual HRESULT OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA aData) = 0;
};

class IAudioEndpointVolume : public IKwUnknown
{
public:
    virtual HRESULT RegisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) = 0;
    virtual HRESULT UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) = 0;
    virtual HRESULT SetMasterVolumeLevelScalar(float aLevel, const GUID* aContext) = 0;
    virtual HRESULT GetMasterVolumeLevelScalar(float* aLevel) = 0;
    virtual HRESULT GetMute(BOOL* aMuted) = 0;
};

KW_MEETCORE_EXPORT extern const GUID IID_IKwUnknown;
KW_MEETCORE_EXPORT extern const GUID IID_IAudioEndpointVolumeCallback;

class KW_MEETCORE_EXPORT CAudioEndpointVolumeCallback : public IAudioEndpointVolumeCallback
{
public:
    // aPlayback not 0: a playback endpoint's (kind 0), else a recording one's (kind 1).
    CAudioEndpointVolumeCallback(int aPlayback, IMixerControlSink* aSink) : m_nPlayback(aPlayback), m_pSink(aSink) {}

    HRESULT QueryInterface(const GUID& aId, void** aOut) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA aData) override;

    int m_nPlayback;
    IMixerControlSink* m_pSink;

private:
    std::atomic<ULONG> m_nReferences{1};
};

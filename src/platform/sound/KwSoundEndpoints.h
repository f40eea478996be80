#pragma once
// Endpoint volumes as Core Audio shows them, over the sound layer's devices: MMDeviceEnumerator (in the COM class
// registry while the library is loaded) lists the active render and capture endpoints, whose ids are the wave
// devices' function-instance ids; each has its friendly name (the device name), a scalar master volume and a mute
// state. A change names the event context of whoever made it; the registered callbacks hear of every change on
// the notification thread, one at a time, in the order the changes were made. A test changes them "from elsewhere"
// (the system's volume mixer) with an empty context.
#include <string>

#include "KwPlatformGuid.h"
#include "KwPlatformOle.h"
#include "KwSoundExport.h"

enum EDataFlow
{
    eRender = 0,
    eCapture = 1,
    eAll = 2,
};
enum ERole
{
    eConsole = 0,
    eMultimedia = 1,
    eCommunications = 2,
};
constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr VARTYPE VT_LPWSTR = 31;
constexpr HRESULT KW_E_NOTFOUND = static_cast<HRESULT>(0x80070490u); // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)

struct PROPERTYKEY
{
    GUID fmtid;
    DWORD pid;
};

struct PROPVARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LPWSTR pwszVal; // CoTaskMemAlloc'ed
        ULONGLONG uhVal;
    };
};

struct AUDIO_VOLUME_NOTIFICATION_DATA
{
    GUID guidEventContext;
    BOOL bMuted;
    float fMasterVolume;
    UINT nChannels;
    float afChannelVolumes[1];
};
typedef AUDIO_VOLUME_NOTIFICATION_DATA* PAUDIO_VOLUME_NOTIFICATION_DATA;

extern "C" {
KW_SOUND_EXPORT extern const CLSID CLSID_MMDeviceEnumerator;
KW_SOUND_EXPORT extern const IID IID_IMMDeviceEnumerator;
KW_SOUND_EXPORT extern const IID IID_IAudioEndpointVolume;
KW_SOUND_EXPORT extern const PROPERTYKEY PKEY_Device_FriendlyName;
KW_SOUND_EXPORT void PropVariantInit(PROPVARIANT* aValue);
KW_SOUND_EXPORT HRESULT PropVariantClear(PROPVARIANT* aValue);
}

class IPropertyStore : public IUnknown
{
public:
    virtual HRESULT GetCount(DWORD* aCount) = 0;
    virtual HRESULT GetValue(const PROPERTYKEY& aKey, PROPVARIANT* aValue) = 0;
};

class IMMDevice : public IUnknown
{
public:
    // IID_IAudioEndpointVolume only.
    virtual HRESULT Activate(REFIID aIid, DWORD aContext, PROPVARIANT* aParams, void** aInterface) = 0;
    virtual HRESULT OpenPropertyStore(DWORD aAccess, IPropertyStore** aStore) = 0;
    virtual HRESULT GetId(LPWSTR* aId) = 0; // CoTaskMemFree it
    virtual HRESULT GetState(DWORD* aState) = 0;
};

class IMMDeviceCollection : public IUnknown
{
public:
    virtual HRESULT GetCount(UINT* aCount) = 0;
    virtual HRESULT Item(UINT aIndex, IMMDevice** aDevice) = 0;
};

class IMMDeviceEnumerator : public IUnknown
{
public:
    virtual HRESULT EnumAudioEndpoints(EDataFlow aFlow, DWORD aStateMask, IMMDeviceCollection** aDevices) = 0;
    // KW_E_NOTFOUND without an endpoint of the direction.
    virtual HRESULT GetDefaultAudioEndpoint(EDataFlow aFlow, ERole aRole, IMMDevice** aDevice) = 0;
    virtual HRESULT GetDevice(LPCWSTR aId, IMMDevice** aDevice) = 0;
};

class IAudioEndpointVolumeCallback
{
public:
    virtual HRESULT QueryInterface(REFIID aIid, void** aObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA aNotify) = 0;

protected:
    virtual ~IAudioEndpointVolumeCallback() = default;
};

class IAudioEndpointVolume : public IUnknown
{
public:
    virtual HRESULT RegisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) = 0;
    // When it returns the callback is not being called and will not be (unless called from the callback itself).
    virtual HRESULT UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) = 0;
    virtual HRESULT GetChannelCount(UINT* aCount) = 0;
    // 0.0 .. 1.0, else E_INVALIDARG.
    virtual HRESULT SetMasterVolumeLevelScalar(float aLevel, const GUID* aEventContext) = 0;
    virtual HRESULT GetMasterVolumeLevelScalar(float* aLevel) = 0;
    virtual HRESULT SetMute(BOOL aMute, const GUID* aEventContext) = 0;
    virtual HRESULT GetMute(BOOL* aMute) = 0;
};

// Test: the endpoint's volume and mute changed by someone else (empty event context); false for no such endpoint.
KW_SOUND_EXPORT bool KwSoundTestChangeEndpoint(const std::u16string& aId, float aLevel, bool aMute);
// Test: notifications the thread has delivered so far (progress to wait on).
KW_SOUND_EXPORT unsigned long long KwSoundEndpointNotices();

#pragma once
// DirectSound capture over the sound layer's capture devices (KwSoundBackend.h): the devices by GUID, a looping
// capture buffer that the device fills as its stream moves (with the platform clock for the test devices), its
// notification positions, Lock/Unlock of what was captured.
//
// A device's GUID is made from its instance id, so it names the same device whatever its number. The capture and
// the read position are the same: everything before it is captured whole. Objects are used from any thread.
#include "KwPlatformGuid.h"
#include "KwPlatformMmio.h"
#include "KwPlatformOle.h"
#include "KwSoundExport.h"

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);

constexpr DWORD DSCBSTART_LOOPING = 0x1;
constexpr DWORD DSCBSTATUS_CAPTURING = 0x1;
constexpr DWORD DSCBSTATUS_LOOPING = 0x2;
constexpr DWORD DSCBLOCK_ENTIREBUFFER = 0x1;
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFFu;
constexpr DWORD DSCBSIZE_MIN = 4;
constexpr DWORD DSCBSIZE_MAX = 0x0FFFFFFF;

extern "C" {
KW_SOUND_EXPORT extern const GUID IID_IDirectSoundNotify;
KW_SOUND_EXPORT extern const GUID DSDEVID_DefaultCapture;
KW_SOUND_EXPORT extern const GUID DSDEVID_DefaultVoiceCapture;
}

struct DSCBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    DWORD dwFXCount;
    void* lpDSCFXDesc;
};
typedef const DSCBUFFERDESC* LPCDSCBUFFERDESC;

struct DSCCAPS
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFormats;
    DWORD dwChannels;
};

struct DSBPOSITIONNOTIFY
{
    DWORD dwOffset;
    HANDLE hEventNotify;
};
typedef const DSBPOSITIONNOTIFY* LPCDSBPOSITIONNOTIFY;

class IDirectSoundCaptureBuffer : public IUnknown
{
public:
    virtual HRESULT GetCaps(void* aCaps) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* aCapturePosition, DWORD* aReadPosition) = 0;
    virtual HRESULT GetFormat(WAVEFORMATEX* aFormat, DWORD aSize, DWORD* aWritten) = 0;
    virtual HRESULT GetStatus(DWORD* aStatus) = 0;
    virtual HRESULT Initialize(IUnknown* aCapture, LPCDSCBUFFERDESC aDesc) = 0;
    // aBytes from aOffset as one or two pieces (the second from the buffer's start past its end).
    virtual HRESULT Lock(DWORD aOffset, DWORD aBytes, void** aFirst, DWORD* aFirstBytes, void** aSecond,
                         DWORD* aSecondBytes, DWORD aFlags) = 0;
    virtual HRESULT Start(DWORD aFlags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* aFirst, DWORD aFirstBytes, void* aSecond, DWORD aSecondBytes) = 0;
};
typedef IDirectSoundCaptureBuffer* LPDIRECTSOUNDCAPTUREBUFFER;

class IDirectSoundNotify : public IUnknown
{
public:
    // The events are set when the capture position passes each offset; only while the buffer is stopped.
    virtual HRESULT SetNotificationPositions(DWORD aCount, LPCDSBPOSITIONNOTIFY aPositions) = 0;
};

class IDirectSoundCapture : public IUnknown
{
public:
    // DSERR_BADFORMAT for a format the device does not take; DSERR_ALLOCATED when it is busy.
    virtual HRESULT CreateCaptureBuffer(LPCDSCBUFFERDESC aDesc, LPDIRECTSOUNDCAPTUREBUFFER* aBuffer,
                                        IUnknown* aOuter) = 0;
    virtual HRESULT GetCaps(DSCCAPS* aCaps) = 0;
    virtual HRESULT Initialize(const GUID* aDevice) = 0;
};
typedef IDirectSoundCapture* LPDIRECTSOUNDCAPTURE;

typedef BOOL(CALLBACK* LPDSENUMCALLBACKW)(GUID* aGuid, LPCWSTR aDescription, LPCWSTR aModule, void* aContext);

extern "C" {
// The primary device first (a null GUID), then every capture device; stops when the callback answers FALSE.
KW_SOUND_EXPORT HRESULT DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW aCallback, void* aContext);
// aDevice null or DSDEVID_DefaultCapture: the default device. DSERR_NODRIVER for a GUID of no device.
KW_SOUND_EXPORT HRESULT DirectSoundCaptureCreate(const GUID* aDevice, LPDIRECTSOUNDCAPTURE* aCapture, IUnknown* aOuter);
}

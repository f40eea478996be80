#pragma once
// The wave-in and wave-out calls with their WinMM names, over the back end in use (KwSoundBackend.h): ALSA, or the
// test devices paced by the platform clock.
//
// Devices: 0 .. waveInGetNumDevs() - 1 (waveOut... for playback); WAVE_MAPPER (-1) is the system's default device.
// Handles are small ids (from 0x1000 up, never a device number) and are not handed out again. waveOutGetVolume and
// waveOutSetVolume take a handle or a device number cast to HWAVEOUT, as WinMM does.
//
// Buffers: a header must be prepared before it is queued and may not be unprepared or changed while it is queued
// (WAVERR_STILLPLAYING). A returned buffer has WHDR_DONE set and WHDR_INQUEUE cleared; a capture buffer's
// dwBytesRecorded says how much it holds. The notification goes as the open asked: CALLBACK_EVENT sets the event
// for every returned buffer, CALLBACK_WINDOW posts MM_WIM_DATA / MM_WOM_DONE (wParam the handle, lParam the header)
// and the open and close messages, CALLBACK_FUNCTION calls the function (on the device's thread) with WIM_/WOM_
// messages.
//
// Capture starts with waveInStart and fills the queued buffers in order; waveInStop returns the partly filled one
// and keeps the empty ones; waveInReset returns every buffer. Playback plays what is written, in order, from the
// open on unless paused; waveOutReset returns every buffer and plays from the start again.
//
// All calls may come from any thread; a stream belongs to one caller at a time.
#include "KwPlatformMmio.h"
#include "KwPlatformTypes.h"
#include "KwSoundExport.h"

typedef struct KwHWaveIn__* HWAVEIN;
typedef struct KwHWaveOut__* HWAVEOUT;
typedef HWAVEIN* LPHWAVEIN;
typedef HWAVEOUT* LPHWAVEOUT;
typedef UINT MMVERSION;

#define MAXPNAMELEN 32
#define WAVE_MAPPER (static_cast<UINT>(-1))

// Result codes beyond MMSYSERR_NOERROR (KwPlatformMmio.h).
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NOTENABLED 3u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_BADERRNUM 9u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define MMSYSERR_HANDLEBUSY 12u
#define MMSYSERR_MOREDATA 21u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u
#define WAVERR_SYNC 35u

// Open flags.
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_ALLOWSYNC 0x0002u
#define WAVE_MAPPED 0x0004u
#define WAVE_FORMAT_DIRECT 0x0008u
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_THREAD 0x00020000u
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u

// Header flags.
#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

// Messages to a callback window or function.
#define MM_WOM_OPEN 0x3BBu
#define MM_WOM_CLOSE 0x3BCu
#define MM_WOM_DONE 0x3BDu
#define MM_WIM_OPEN 0x3BEu
#define MM_WIM_CLOSE 0x3BFu
#define MM_WIM_DATA 0x3C0u
#define WOM_OPEN MM_WOM_OPEN
#define WOM_CLOSE MM_WOM_CLOSE
#define WOM_DONE MM_WOM_DONE
#define WIM_OPEN MM_WIM_OPEN
#define WIM_CLOSE MM_WIM_CLOSE
#define WIM_DATA MM_WIM_DATA

// Standard formats of the capabilities (rate in kHz: 1 = 11.025, 2 = 22.05, 4 = 44.1, 48, 96; M/S mono/stereo).
#define WAVE_INVALIDFORMAT 0x00000000u
#define WAVE_FORMAT_1M08 0x00000001u
#define WAVE_FORMAT_1S08 0x00000002u
#define WAVE_FORMAT_1M16 0x00000004u
#define WAVE_FORMAT_1S16 0x00000008u
#define WAVE_FORMAT_2M08 0x00000010u
#define WAVE_FORMAT_2S08 0x00000020u
#define WAVE_FORMAT_2M16 0x00000040u
#define WAVE_FORMAT_2S16 0x00000080u
#define WAVE_FORMAT_4M08 0x00000100u
#define WAVE_FORMAT_4S08 0x00000200u
#define WAVE_FORMAT_4M16 0x00000400u
#define WAVE_FORMAT_4S16 0x00000800u
#define WAVE_FORMAT_48M08 0x00001000u
#define WAVE_FORMAT_48S08 0x00002000u
#define WAVE_FORMAT_48M16 0x00004000u
#define WAVE_FORMAT_48S16 0x00008000u
#define WAVE_FORMAT_96M08 0x00010000u
#define WAVE_FORMAT_96S08 0x00020000u
#define WAVE_FORMAT_96M16 0x00040000u
#define WAVE_FORMAT_96S16 0x00080000u

// waveOut capability bits.
#define WAVECAPS_PITCH 0x0001u
#define WAVECAPS_PLAYBACKRATE 0x0002u
#define WAVECAPS_VOLUME 0x0004u
#define WAVECAPS_LRVOLUME 0x0008u
#define WAVECAPS_SYNC 0x0010u
#define WAVECAPS_SAMPLEACCURATE 0x0020u

// Driver messages (waveInMessage / waveOutMessage).
#define DRV_RESERVED 0x0800u
#define DRV_QUERYDEVICEINTERFACE (DRV_RESERVED + 12) // dw1 WCHAR buffer, dw2 its size in bytes
#define DRV_QUERYDEVICEINTERFACESIZE (DRV_RESERVED + 13) // dw1 ULONG* size in bytes, the zero included
#define DRV_QUERYFUNCTIONINSTANCEID (DRV_RESERVED + 17) // dw1 WCHAR buffer, dw2 its size in bytes
#define DRV_QUERYFUNCTIONINSTANCEIDSIZE (DRV_RESERVED + 18) // dw1 ULONG* size in bytes, the zero included
#define DRVM_MAPPER 0x2000u
#define DRVM_MAPPER_PREFERRED_GET (DRVM_MAPPER + 21) // on WAVE_MAPPER: dw1 DWORD* device (-1 none), dw2 DWORD* flags
// Ours: dw1 DWORD* the largest channel count the device's hardware takes (0 when it cannot say). It stands where
// a Windows caller walks the kernel-streaming pins of the device interface, which has no meaning here.
#define KW_DRV_QUERYMAXCHANNELS (DRV_RESERVED + 0x100)

struct WAVEHDR
{
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;
typedef WAVEHDR* PWAVEHDR;

struct WAVEINCAPSA
{
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
typedef WAVEINCAPSA* LPWAVEINCAPSA;

struct WAVEOUTCAPSA
{
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
typedef WAVEOUTCAPSA* LPWAVEOUTCAPSA;
typedef WAVEINCAPSA WAVEINCAPS;
typedef WAVEOUTCAPSA WAVEOUTCAPS;

// A CALLBACK_FUNCTION callback: (handle, message, instance, parameter 1, parameter 2).
typedef void(CALLBACK* KwWaveInProc)(HWAVEIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
typedef void(CALLBACK* KwWaveOutProc)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

extern "C" {
KW_SOUND_EXPORT UINT waveInGetNumDevs();
KW_SOUND_EXPORT MMRESULT waveInGetDevCapsA(UINT_PTR aDeviceId, LPWAVEINCAPSA aCaps, UINT aSize);
// With WAVE_FORMAT_QUERY only asks whether the device takes the format (aWaveIn may be null): MMSYSERR_NOERROR or
// WAVERR_BADFORMAT. Formats: PCM, 8 or 16 bits; the device's hardware decides the rates and channel counts.
KW_SOUND_EXPORT MMRESULT waveInOpen(LPHWAVEIN aWaveIn, UINT aDeviceId, const WAVEFORMATEX* aFormat, DWORD_PTR aCallback,
                                    DWORD_PTR aInstance, DWORD aFlags);
// WAVERR_STILLPLAYING while buffers are queued.
KW_SOUND_EXPORT MMRESULT waveInClose(HWAVEIN aWaveIn);
KW_SOUND_EXPORT MMRESULT waveInPrepareHeader(HWAVEIN aWaveIn, LPWAVEHDR aHeader, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveInUnprepareHeader(HWAVEIN aWaveIn, LPWAVEHDR aHeader, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveInAddBuffer(HWAVEIN aWaveIn, LPWAVEHDR aHeader, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveInStart(HWAVEIN aWaveIn);
KW_SOUND_EXPORT MMRESULT waveInStop(HWAVEIN aWaveIn);
KW_SOUND_EXPORT MMRESULT waveInReset(HWAVEIN aWaveIn);
KW_SOUND_EXPORT MMRESULT waveInGetID(HWAVEIN aWaveIn, UINT* aDeviceId);
// aDevice is a handle or a device number (WAVE_MAPPER among them) cast to HWAVEIN.
KW_SOUND_EXPORT MMRESULT waveInMessage(HWAVEIN aDevice, UINT aMessage, DWORD_PTR aParam1, DWORD_PTR aParam2);

KW_SOUND_EXPORT UINT waveOutGetNumDevs();
KW_SOUND_EXPORT MMRESULT waveOutGetDevCapsA(UINT_PTR aDeviceId, LPWAVEOUTCAPSA aCaps, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveOutOpen(LPHWAVEOUT aWaveOut, UINT aDeviceId, const WAVEFORMATEX* aFormat,
                                     DWORD_PTR aCallback, DWORD_PTR aInstance, DWORD aFlags);
KW_SOUND_EXPORT MMRESULT waveOutClose(HWAVEOUT aWaveOut);
KW_SOUND_EXPORT MMRESULT waveOutPrepareHeader(HWAVEOUT aWaveOut, LPWAVEHDR aHeader, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveOutUnprepareHeader(HWAVEOUT aWaveOut, LPWAVEHDR aHeader, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveOutWrite(HWAVEOUT aWaveOut, LPWAVEHDR aHeader, UINT aSize);
KW_SOUND_EXPORT MMRESULT waveOutPause(HWAVEOUT aWaveOut);
KW_SOUND_EXPORT MMRESULT waveOutRestart(HWAVEOUT aWaveOut);
KW_SOUND_EXPORT MMRESULT waveOutReset(HWAVEOUT aWaveOut);
KW_SOUND_EXPORT MMRESULT waveOutGetID(HWAVEOUT aWaveOut, UINT* aDeviceId);
// Low word the left channel, high word the right (0 .. 0xFFFF); a handle or a device number.
KW_SOUND_EXPORT MMRESULT waveOutGetVolume(HWAVEOUT aWaveOut, LPDWORD aVolume);
KW_SOUND_EXPORT MMRESULT waveOutSetVolume(HWAVEOUT aWaveOut, DWORD aVolume);
KW_SOUND_EXPORT MMRESULT waveOutMessage(HWAVEOUT aDevice, UINT aMessage, DWORD_PTR aParam1, DWORD_PTR aParam2);
}

// A PCM format record: block alignment and byte rate from the channels, rate and bits.
inline WAVEFORMATEX KwSoundPcmFormat(WORD aChannels, DWORD aRate, WORD aBits = 16)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = aChannels;
    format.nSamplesPerSec = aRate;
    format.wBitsPerSample = aBits;
    format.nBlockAlign = static_cast<WORD>(aChannels * aBits / 8);
    format.nAvgBytesPerSec = aRate * format.nBlockAlign;
    return format;
}

inline MMRESULT waveInGetDevCaps(UINT_PTR aDeviceId, LPWAVEINCAPSA aCaps, UINT aSize)
{
    return waveInGetDevCapsA(aDeviceId, aCaps, aSize);
}
inline MMRESULT waveOutGetDevCaps(UINT_PTR aDeviceId, LPWAVEOUTCAPSA aCaps, UINT aSize)
{
    return waveOutGetDevCapsA(aDeviceId, aCaps, aSize);
}

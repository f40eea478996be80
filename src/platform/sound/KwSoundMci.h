#pragma once
// The MCI command calls for the play length of a sound file: open a "waveaudio" (RIFF WAVE) or "sequencer"
// (standard MIDI file) element, set the time format to milliseconds, ask for the length, close. The length of a
// WAVE file comes from its header (data bytes x 1000 / bytes per second), that of a MIDI file from its tempo map
// and its last event. Other device types fail with MCIERR_INVALID_DEVICE_NAME; nothing is played. Any thread.
#include "KwPlatformTypes.h"
#include "KwSoundExport.h"

typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;

#define MCI_OPEN 0x0803u
#define MCI_CLOSE 0x0804u
#define MCI_SET 0x080Du
#define MCI_STATUS 0x0814u

#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_OPEN_ELEMENT 0x00000200u
#define MCI_OPEN_TYPE 0x00002000u
#define MCI_SET_TIME_FORMAT 0x00000400u
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_FORMAT_MILLISECONDS 0u

#define MCIERR_BASE 256u
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 61)

struct MCI_OPEN_PARMSA
{
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID; // out
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName; // a Windows-form path
    LPCSTR lpstrAlias;
};

struct MCI_SET_PARMS
{
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};

struct MCI_STATUS_PARMS
{
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn; // out
    DWORD dwItem;
    DWORD dwTrack;
};

struct MCI_GENERIC_PARMS
{
    DWORD_PTR dwCallback;
};

extern "C" {
// MCI_OPEN (MCI_OPEN_TYPE and MCI_OPEN_ELEMENT needed; the file is read and measured then: a missing one gives
// MCIERR_FILE_NOT_FOUND, one that is not of its type MCIERR_INVALID_FILE), MCI_SET (time format milliseconds
// only), MCI_STATUS (MCI_STATUS_LENGTH), MCI_CLOSE. Ids are not handed out again.
KW_SOUND_EXPORT MCIERROR mciSendCommandA(MCIDEVICEID aDevice, UINT aMessage, DWORD_PTR aFlags, DWORD_PTR aParams);
}

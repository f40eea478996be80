/*
 * Picks the wave devices the sound engine uses and answers questions about them through the WinMM
 * wave calls. Init reads the preferred devices into two numbers, on Vista and later also their
 * function instance strings, then opens a mixer on them. SetDefaultAudioDevice moves the numbers
 * and reopens that mixer, whose state sets the two usable flags. InputChanges and OutputChanges
 * compare a proposed number with the stored device, so they have to run before
 * SetDefaultAudioDevice overwrites the numbers. The format search works on the device passed to it
 * and leaves the object's state alone.
 */
#include "AudioDev.h"

#include <cstring>
#include <cwctype>

#include "AudioWave.h"
#include "Mixer_Api.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

// Order is preference: FindFormat returns the first rate that passes, so moving an entry changes
// which format a device gets.
const DWORD kRates[] = {48000, 44100, 32000, 24000, 88200, 96000, 192000, 16000, 12000, 9600, 8000};

// The capabilities' bit for 16-bit mono or stereo at the rates they name, 0 for the others.
DWORD CapsBit(DWORD aRate, int aChannels)
{
    // Anything but 1 counts as stereo, so the caller must keep counts above 2 away.
    bool mono = aChannels == 1;
    switch (aRate) {
    case 48000:
        return mono ? WAVE_FORMAT_48M16 : WAVE_FORMAT_48S16;
    case 44100:
        return mono ? WAVE_FORMAT_4M16 : WAVE_FORMAT_4S16;
    case 22050:
        return mono ? WAVE_FORMAT_2M16 : WAVE_FORMAT_2S16;
    case 11025:
        return mono ? WAVE_FORMAT_1M16 : WAVE_FORMAT_1S16;
    default:
        return 0;
    }
}

// Each text begins with "): " because it closes the parenthesis that Query's log line leaves open.
// Null makes Query log the bare error number instead.
const char* Reason(MMRESULT aResult)
{
    switch (aResult) {
    case MMSYSERR_BADDEVICEID:
        return "): Specified device identifier is out of range.";
    case MMSYSERR_ALLOCATED:
        return "): Specified resource is already allocated.";
    case MMSYSERR_NODRIVER:
        return "): No device driver is present.";
    case MMSYSERR_NOMEM:
        return "): Unable to allocate or lock memory.";
    case WAVERR_BADFORMAT:
        return "): Attempted to open with an unsupported waveform-audio format.";
    default:
        return nullptr;
    }
}

// Asks whether a device takes a format without opening it: WAVE_FORMAT_QUERY yields no handle,
// hence the null pointer and nothing to close. A refusal is logged as an error, even when it is
// just one step of FindFormat's search.
BOOL Query(bool aCapture, const WAVEFORMATEX& aFormat, int aDeviceId)
{
    // Device −1 turns into 0xFFFFFFFF, which is WAVE_MAPPER.
    UINT id = static_cast<UINT>(aDeviceId);
    MMRESULT result = aCapture ? waveInOpen(nullptr, id, &aFormat, 0, 0, WAVE_FORMAT_QUERY)
                               : waveOutOpen(nullptr, id, &aFormat, 0, 0, WAVE_FORMAT_QUERY);
    if (result == MMSYSERR_NOERROR)
        return TRUE;
    const char* which = aCapture ? "AudioDev::QueryInputFormatSupported" : "AudioDev::QueryOutputFormatSupported";
    const char* reason = Reason(result);
    if (reason) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "%s(Rate = %u, ChannelNum = %u, BitsPerSample = %u%s", which,
                       aFormat.nSamplesPerSec, aFormat.nChannels, aFormat.wBitsPerSample, reason);
    } else {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "%s(Rate = %u, ChannelNum = %u, BitsPerSample = %u): Unanticipated error, error code = %u",
                       which, aFormat.nSamplesPerSec, aFormat.nChannels, aFormat.wBitsPerSample, result);
    }
    return FALSE;
}

// Compares identifiers without regard to case. Two empty strings are equal, so two devices without
// an identifier count as the same one.
bool SameInstance(const std::u16string& aFirst, const std::u16string& aSecond)
{
    if (aFirst.size() != aSecond.size())
        return false;
    for (size_t i = 0; i < aFirst.size(); ++i) {
        if (std::towlower(aFirst[i]) != std::towlower(aSecond[i]))
            return false;
    }
    return true;
}

AudioMixer* MakeWinMmMixer()
{
    return new Mixer_Api();
}

// Atomic, so the factory can be replaced while another thread is in OpenMixer; it is never null,
// as AudioDev_SetMixerFactory swaps null for the default.
std::atomic<AudioMixerFactory> g_mixerFactory{MakeWinMmMixer};

} // namespace

std::u16string AudioDev_FunctionInstance(bool aCapture, int aDeviceId)
{
    // The size comes back in bytes, not characters. WinMM accepts a device number cast to a handle
    // for these messages, so no device has to be open.
    ULONG size = 0;
    DWORD_PTR sizeOut = reinterpret_cast<DWORD_PTR>(&size);
    MMRESULT result = aCapture ? waveInMessage(reinterpret_cast<HWAVEIN>(static_cast<intptr_t>(aDeviceId)),
                                               DRV_QUERYFUNCTIONINSTANCEIDSIZE, sizeOut, 0)
                               : waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(aDeviceId)),
                                                DRV_QUERYFUNCTIONINSTANCEIDSIZE, sizeOut, 0);
    // A size below one character would make the terminator's index below negative.
    if (result != MMSYSERR_NOERROR || size < sizeof(WCHAR))
        return std::u16string();
    WCHAR* text = static_cast<WCHAR*>(Zr_MempoolAlloc(nullptr, size));
    if (!text)
        return std::u16string();
    DWORD_PTR buffer = reinterpret_cast<DWORD_PTR>(text);
    result = aCapture ? waveInMessage(reinterpret_cast<HWAVEIN>(static_cast<intptr_t>(aDeviceId)),
                                      DRV_QUERYFUNCTIONINSTANCEID, buffer, size)
                      : waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(aDeviceId)),
                                       DRV_QUERYFUNCTIONINSTANCEID, buffer, size);
    std::u16string id;
    if (result == MMSYSERR_NOERROR) {
        // Ends the text whatever the driver wrote: 10 bytes are 5 characters, so index 4 becomes
        // the terminator.
        text[size / sizeof(WCHAR) - 1] = 0;
        id = text;
    }
    Zr_MempoolFree(nullptr, text);
    return id;
}

// Being noexcept, a null from the pool makes the new expression yield null without running the
// constructor, so callers test the pointer.
void* AudioDev::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void AudioDev::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

// Each call adds a reference and reads the preferred devices afresh. The order matters: the
// instance strings and the mixer are both taken from the numbers set first.
int AudioDev::Init()
{
    ++m_references;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDev::Init");
    DWORD device = 0;
    DWORD flags = 0;
    if (waveInMessage(reinterpret_cast<HWAVEIN>(static_cast<intptr_t>(-1)), DRVM_MAPPER_PREFERRED_GET,
                      reinterpret_cast<DWORD_PTR>(&device), reinterpret_cast<DWORD_PTR>(&flags)) == MMSYSERR_NOERROR) {
        // Wave device 0 becomes number 1. A preferred device of 0xFFFFFFFF is −1 as an int and
        // gives 0, the mapper. When the call fails, the earlier number stays.
        int number = static_cast<int>(device) + 1;
        m_input = number < 0 ? 0 : number;
    }
    if (waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(-1)), DRVM_MAPPER_PREFERRED_GET,
                       reinterpret_cast<DWORD_PTR>(&device), reinterpret_cast<DWORD_PTR>(&flags)) == MMSYSERR_NOERROR) {
        int number = static_cast<int>(device) + 1;
        m_output = number < 0 ? 0 : number;
    }
    if (SoundEngine_IsVistaOrLater()) {
        // These must match the numbers just read, since Changes compares later choices with them.
        m_inputInstance = AudioDev_FunctionInstance(true, InputDeviceId());
        m_outputInstance = AudioDev_FunctionInstance(false, OutputDeviceId());
        m_deviceRate = 16000;
    } else {
        m_deviceRate = 48000;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDev::Init: Open the mixer device.");
    OpenMixer();
    return SE_OK;
}

// A mixer is kept only when one was found; without one both devices count as usable.
void AudioDev::OpenMixer()
{
    // An existing mixer is reused, so a newly set factory takes effect only once m_mixer is null
    // again.
    if (!m_mixer) {
        m_mixer = g_mixerFactory.load()();
        m_mixerMissing = m_mixer == nullptr;
    }
    // A mixer that fails to open is deleted at once, so after this method a non-null m_mixer is an
    // open one. m_mixerMissing stays false in that case, which tells it from a factory that
    // returned nothing.
    if (m_mixer && !m_mixer->Open(SoundEngine_GetNotifyWindow(), InputDeviceId(), OutputDeviceId())) {
        delete m_mixer;
        m_mixer = nullptr;
    }
    m_inputOk = !m_mixer || m_mixer->IsInputOpen();
    m_outputOk = !m_mixer || m_mixer->IsOutputOpen();
}

void AudioDev_SetMixerFactory(AudioMixerFactory aFactory)
{
    g_mixerFactory.store(aFactory ? aFactory : MakeWinMmMixer);
}

// Clears the count however many Init calls were made. The numbers, instances and usable flags keep
// their last values.
void AudioDev::Close()
{
    m_references = 0;
    delete m_mixer;
    m_mixer = nullptr;
}

// Returns a zeroed record when the kind is unknown or the device can't be read. Index 0 and below
// ask for the mapper, index 3 for wave device 2.
AudioDeviceInfo AudioDev::GetDeviceInfo(int aKind, int aIndex)
{
    AudioDeviceInfo info{};
    UINT_PTR id = aIndex <= 0 ? WAVE_MAPPER : static_cast<UINT_PTR>(aIndex - 1);
    MMRESULT result;
    if (aKind == AUDIODEV_KIND_RECORD) {
        WAVEINCAPSA caps{};
        result = waveInGetDevCapsA(id, &caps, sizeof(caps));
        if (result != MMSYSERR_NOERROR) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioDev::GetDeviceInfo(Record, %d): failed to get DevCaps, err = %d",
                           aIndex, static_cast<int>(result));
            return info;
        }
        std::memcpy(m_name, caps.szPname, sizeof(m_name));
        info.current = aIndex == m_input;
    } else if (aKind == AUDIODEV_KIND_PLAYBACK) {
        WAVEOUTCAPSA caps{};
        result = waveOutGetDevCapsA(id, &caps, sizeof(caps));
        if (result != MMSYSERR_NOERROR) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioDev::GetDeviceInfo(Playback, %d): failed to get DevCaps, err = %d",
                           aIndex, static_cast<int>(result));
            return info;
        }
        std::memcpy(m_name, caps.szPname, sizeof(m_name));
        info.current = aIndex == m_output;
    } else {
        ZR_LOG_WRITE_A(ZrLogLevelError, "AudioDev::GetDeviceInfo(Unknown, %d): Invalid parameter.", aIndex);
        return info;
    }
    // The name is copied as a full-size block, so its end is forced here before it goes to the
    // caller.
    m_name[sizeof(m_name) - 1] = 0;
    std::memcpy(info.name, m_name, sizeof(m_name));
    info.kind = aKind;
    return info;
}

// Counts the default entry too: two wave devices give 3, with valid indices 0 to 2.
int AudioDev::GetDeviceCount(int aKind) const
{
    if (aKind == AUDIODEV_KIND_RECORD)
        return static_cast<int>(waveInGetNumDevs()) + 1;
    if (aKind == AUDIODEV_KIND_PLAYBACK)
        return static_cast<int>(waveOutGetNumDevs()) + 1;
    return 0;
}

// On Vista and later this is a test with a side effect: a differing device replaces aCurrent, so
// asking again with the same number returns false. Before Vista it just compares numbers and
// records nothing.
bool AudioDev::Changes(bool aCapture, int aNumber, std::u16string& aCurrent, int aCurrentNumber)
{
    if (!SoundEngine_IsVistaOrLater())
        return aNumber != aCurrentNumber;
    std::u16string wanted = AudioDev_FunctionInstance(aCapture, aNumber - 1);
    if (SameInstance(wanted, aCurrent))
        return false;
    aCurrent = wanted;
    return true;
}

bool AudioDev::InputChanges(int aInput)
{
    return Changes(true, aInput, m_inputInstance, m_input);
}

bool AudioDev::OutputChanges(int aOutput)
{
    return Changes(false, aOutput, m_outputInstance, m_output);
}

int AudioDev::SetDefaultAudioDevice(int aInput, int aOutput)
{
    // With a count of 3, numbers 0 to 2 stand, while 3 and −1 fall back to 0. The numbers must be
    // settled before OpenMixer, which reads them.
    m_input = aInput < 0 || aInput >= GetDeviceCount(AUDIODEV_KIND_RECORD) ? 0 : aInput;
    m_output = aOutput < 0 || aOutput >= GetDeviceCount(AUDIODEV_KIND_PLAYBACK) ? 0 : aOutput;
    if (m_mixer) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDev::SetDefaultAudioDevice: close the mixer and re-init it.");
        // Closed but not deleted, so OpenMixer opens the same object on the new devices. Without a
        // mixer this block is skipped and the usable flags keep their values.
        m_mixer->Close();
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDev::SetDefaultAudioDevice: re-open mixer.");
        OpenMixer();
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "AudioDev::SetDefaultAudioDevice: re-open mixer. IsInputDeviceOk = %s, IsOutputDeviceOk = %s",
                       m_inputOk ? "true" : "false", m_outputOk ? "true" : "false");
    }
    if (m_inputOk && m_outputOk)
        return SE_OK;
    if (m_inputOk)
        return SE_ERR_ONLY_INPUT;
    return m_outputOk ? SE_ERR_ONLY_OUTPUT : SE_ERR_PLAYBACK_DEVICE;
}

BOOL AudioDev::QueryInputFormatSupported(const WAVEFORMATEX& aFormat, int aDeviceId)
{
    return Query(true, aFormat, aDeviceId);
}

BOOL AudioDev::QueryOutputFormatSupported(const WAVEFORMATEX& aFormat, int aDeviceId)
{
    return Query(false, aFormat, aDeviceId);
}

// Tries the rates in table order and writes aFormat only on success. A device that refuses
// everything costs 22 queries, 11 rates in mono and stereo, each with its own log line.
BOOL AudioDev::FindFormat(bool aCapture, WAVEFORMATEX* aFormat, int aDeviceId)
{
    // The step through UINT matters in 64-bit builds: −1 has to arrive as 0xFFFFFFFF, not widened
    // to 64 one bits.
    UINT_PTR id = static_cast<UINT_PTR>(static_cast<UINT>(aDeviceId));
    DWORD formats = 0;
    int capsChannels = 0;
    if (aCapture) {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
            return FALSE;
        formats = caps.dwFormats;
        capsChannels = caps.wChannels;
    } else {
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
            return FALSE;
        formats = caps.dwFormats;
        capsChannels = caps.wChannels;
    }
    // The hardware's own channel count where it can say, else the capabilities', else stereo.
    DWORD hardware = 0;
    MMRESULT asked = aCapture ? waveInMessage(reinterpret_cast<HWAVEIN>(static_cast<intptr_t>(aDeviceId)),
                                              KW_DRV_QUERYMAXCHANNELS, reinterpret_cast<DWORD_PTR>(&hardware), 0)
                              : waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(aDeviceId)),
                                               KW_DRV_QUERYMAXCHANNELS, reinterpret_cast<DWORD_PTR>(&hardware), 0);
    // An answer of 0 or 0xFFFF and above is treated as no answer.
    int channels = asked == MMSYSERR_NOERROR && hardware > 0 && hardware < 0xFFFF ? static_cast<int>(hardware) : 0;
    if (channels == 0)
        channels = capsChannels >= 1 && capsChannels <= 255 ? capsChannels : 2;
    for (DWORD rate : kRates) {
        // The capability bits cover mono and stereo only; a 6-channel device gets 0 here and is
        // settled by the queries.
        DWORD bit = channels <= 2 ? CapsBit(rate, channels) : 0;
        if (bit && (formats & bit)) {
            *aFormat = AudioWave_Format(channels, static_cast<int>(rate));
            return TRUE;
        }
        // Both counts are queried before the next rate, so rate outranks channel count. A stereo
        // device whose bits include 44100 but not 48000 is still asked for 48000 mono, then
        // stereo, and gets 44100 only when both are refused.
        for (WORD count : {WORD{1}, WORD{2}}) {
            WAVEFORMATEX format = AudioWave_Format(count, static_cast<int>(rate));
            if (Query(aCapture, format, aDeviceId)) {
                *aFormat = format;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL AudioDev::FindInputFormat(WAVEFORMATEX* aFormat, int aDeviceId)
{
    return FindFormat(true, aFormat, aDeviceId);
}

// The output search asks the output device (the wave-out query), not the input device of the same number.
BOOL AudioDev::FindOutputFormat(WAVEFORMATEX* aFormat, int aDeviceId)
{
    return FindFormat(false, aFormat, aDeviceId);
}

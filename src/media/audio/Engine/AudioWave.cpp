#include "AudioWave.h"

#include "AudioDev.h"
#include "SoundEngineModule.h"

WAVEFORMATEX AudioWave_Format(int aChannels, int aRate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(aChannels);
    format.nSamplesPerSec = static_cast<DWORD>(aRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(aChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// The device's format for the request: the one asked for, else what the device offers.
int AudioWave_ChooseFormat(bool aCapture, int aDeviceId, int aChannels, int aRate, WAVEFORMATEX* aFormat)
{
    AudioDev local;
    AudioDev* device = SoundEngine_GetDevice() ? SoundEngine_GetDevice() : &local;
    WAVEFORMATEX format = AudioWave_Format(aChannels, aRate);
    auto query = [&](const WAVEFORMATEX& aAsked) {
        return aCapture ? device->QueryInputFormatSupported(aAsked, aDeviceId)
                        : device->QueryOutputFormatSupported(aAsked, aDeviceId);
    };
    if (!query(format)) {
        WAVEFORMATEX found{};
        if (!(aCapture ? device->FindInputFormat(&found, aDeviceId) : device->FindOutputFormat(&found, aDeviceId)))
            return AUDIO_ERR_NO_FORMAT;
        format = found;
        if (found.nChannels != aChannels) {
            WAVEFORMATEX asked = AudioWave_Format(aChannels, static_cast<int>(found.nSamplesPerSec));
            if (query(asked))
                format = asked;
        }
    }
    *aFormat = format;
    return 0;
}

/*
 * Settles what a wave device is opened with: a 16-bit PCM format that the device accepts, and a
 * ring of headers over one block of sample memory. The format comes from queries to the device,
 * first for the request and then for the device's own offer. The ring takes its buffer size from
 * the caller, so a size that depends on rate or channels has to be computed from the format chosen
 * here.
 */
#include "AudioWave.h"

#include <cstring>

#include "AudioDev.h"
#include "SoundEngineModule.h"
#include "ZrLog.h"
#include "ZrMempool.h"

WAVEFORMATEX AudioWave_Format(int aChannels, int aRate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(aChannels);
    format.nSamplesPerSec = static_cast<DWORD>(aRate);
    format.wBitsPerSample = 16;
    // Two bytes per 16-bit sample: 2 channels at 48000 give blocks of 4 bytes and 192000 bytes per
    // second.
    format.nBlockAlign = static_cast<WORD>(aChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// The device's format for the request: the one asked for, else what the device offers.
int AudioWave_ChooseFormat(bool aCapture, int aDeviceId, int aChannels, int aRate, WAVEFORMATEX* aFormat)
{
    AudioDev local;
    // Without an engine device the queries run on a local one that lives for this call only.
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
        // A request for 1 channel at 16000 answered by an offer of 2 at 48000 leads to one more
        // query, 1 at 48000. If that is refused the offer stands, so the caller must read channels
        // and rate back from aFormat.
        if (found.nChannels != aChannels) {
            WAVEFORMATEX asked = AudioWave_Format(aChannels, static_cast<int>(found.nSamplesPerSec));
            if (query(asked))
                format = asked;
        }
    }
    *aFormat = format;
    return 0;
}

int AudioWave_AllocateRing(const char* aOwner, int aDeviceId, int aCount, int aBytes, WAVEHDR** aHeaders, char** aData)
{
    *aHeaders = static_cast<WAVEHDR*>(Zr_MempoolCalloc(nullptr, static_cast<uint32_t>(aCount), sizeof(WAVEHDR)));
    if (!*aHeaders) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "%s::Open(%d): Insufficient memory to allocate wave handles.", aOwner,
                       aDeviceId);
        return AUDIO_ERR_RESOURCE;
    }
    size_t total = static_cast<size_t>(aCount) * static_cast<size_t>(aBytes);
    *aData = static_cast<char*>(Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(total)));
    // The headers stay in *aHeaders on this failure, for the caller's cleanup to free.
    if (!*aData) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "%s::Open(%d): Insufficient memory to allocate wave buffer.", aOwner,
                       aDeviceId);
        return AUDIO_ERR_RESOURCE;
    }
    std::memset(*aData, 0, total);
    for (int i = 0; i < aCount; ++i) {
        (*aHeaders)[i].lpData = *aData + static_cast<size_t>(i) * static_cast<size_t>(aBytes);
        (*aHeaders)[i].dwBufferLength = static_cast<DWORD>(aBytes);
        (*aHeaders)[i].dwUser = AUDIO_HEADER_FREE;
    }
    return 0;
}

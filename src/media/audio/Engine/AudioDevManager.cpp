/*
 * Forwards the host's device, microphone, volume and option calls to the shared AudioDev and its
 * mixer, fetched anew on each call. When either is absent, a call returns a fallback value instead
 * of failing hard. Changing the default devices is the one operation with a sequence of its own:
 * it is refused while channels run, then compares, releases the capture device and switches.
 */
#include "AudioDevManager.h"

#include "AudioDev.h"
#include "DravoToolkit.h"
#include "RecordChannel.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

constexpr int kDefaultVolume = 95;

} // namespace

void* AudioDevManager::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void AudioDevManager::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

// The object deletes itself after handing back its audio engine count, so the pointer is dead once
// this returns.
void AudioDevManager::Release()
{
    EngineAddRef(-1, DRAVO_ENGINE_AUDIO);
    delete this;
}

// 0 means there is no device object; a machine without sound hardware still gives 1, for the
// default entry.
int AudioDevManager::GetDeviceCount(int aKind)
{
    AudioDev* device = SoundEngine_GetDevice();
    return device ? device->GetDeviceCount(aKind) : 0;
}

AudioDeviceInfo AudioDevManager::GetDeviceInfo(int aKind, int aIndex)
{
    AudioDev* device = SoundEngine_GetDevice();
    return device ? device->GetDeviceInfo(aKind, aIndex) : AudioDeviceInfo{};
}

int AudioDevManager::SetDefaultAudioDevice(int aInput, int aOutput)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDevManager::SetDefaultAudioDevice(%d, %d)", aInput, aOutput);
    AudioDev* device = SoundEngine_GetDevice();
    if (!device)
        return SE_ERR_NOT_INITIALIZED;
    SoundEngine* engine = SoundEngine_GetInstance();
    // This has to come before the change tests: they record the new instances, so a refused call
    // would otherwise make the next attempt look like no change.
    if (engine && engine->GetChannelStatus(SOUNDENGINE_ALL_CHANNEL_ID) != SE_STATUS_NOT_RUNNING) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDevManager::SetDefaultAudioDevice(%d, %d): Device is busy.", aInput,
                       aOutput);
        return SE_STATUS_RUNNING;
    }
    // Both tests run, so that each records the instance it now stands for.
    bool input = device->InputChanges(aInput);
    bool output = device->OutputChanges(aOutput);
    // The next start opens the new device.
    if (input && engine && engine->Record())
        (void)engine->Record()->ReleaseCaptureDevice();
    // The numbers follow the devices either way; only a change of device closes anything.
    int result = device->SetDefaultAudioDevice(aInput, aOutput);
    // The mixer's verdict on the devices is passed on only when one of them changed; choosing the
    // same pair again gives SE_OK even if one is unusable.
    return input || output ? result : SE_OK;
}

namespace {

// Null stands for both no device object and a device without a mixer; the callers treat the two
// alike.
AudioMixer* TheMixer()
{
    AudioDev* device = SoundEngine_GetDevice();
    return device ? device->Mixer() : nullptr;
}

} // namespace

int AudioDevManager::GetDeviceMicphoneCount()
{
    if (AudioMixer* mixer = TheMixer())
        return mixer->GetMicphoneCount();
    ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine is not initialized properly, get device micphone count failed!");
    return 0;
}

const char* AudioDevManager::GetDeviceMicphoneName(int aIndex, int* aSelected)
{
    if (AudioMixer* mixer = TheMixer())
        return mixer->GetDeviceMicphoneName(aIndex, aSelected);
    ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine is not initialized properly, get device micphone name failed!");
    return nullptr;
}

int AudioDevManager::SelectDefaultMicphone(int aIndex)
{
    if (AudioMixer* mixer = TheMixer())
        return mixer->SelectDefaultMicphone(aIndex);
    ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine is not initialized properly, select default micphone failed!");
    return SE_ERR_NOT_INITIALIZED;
}

// Kind 0 is the output and 1 the input, a different numbering from the record (1) and playback (2)
// kinds of the device calls. A percentage of 130 becomes 100; lower values pass through as given.
// An unknown kind or no mixer returns 0.
int AudioDevManager::SetVolume(int aKind, int aPercent)
{
    AudioMixer* mixer = TheMixer();
    int percent = aPercent > 100 ? 100 : aPercent;
    if (!mixer || (aKind != 0 && aKind != 1))
        return 0;
    return aKind == 0 ? mixer->SetOutputVolume(percent) : mixer->SetInputVolume(percent);
}

// Uses SetVolume's kinds. Without a mixer, or for another kind, the answer is the fixed default
// and not a measured level.
int AudioDevManager::GetVolume(int aKind)
{
    AudioMixer* mixer = TheMixer();
    if (!mixer || (aKind != 0 && aKind != 1))
        return kDefaultVolume;
    return aKind == 0 ? mixer->GetOutputVolume() : mixer->GetInputVolume();
}
// Returns 1 when a switch was set and 0 otherwise. The switches are atomics in the device object,
// so this works while channels run; it needs an engine instance to exist all the same.
int AudioDevManager::SetOption(int aType, int aOn)
{
    AudioDev* device = SoundEngine_GetDevice();
    if (!device || !SoundEngine_GetInstance())
        return 0;
    if (aType == AUDIODEV_OPTION_INPUT_OFF)
        device->SetInputOff(aOn != 0);
    else if (aType == AUDIODEV_OPTION_OUTPUT_OFF)
        device->SetOutputOff(aOn != 0);
    else
        return 0;
    return 1;
}

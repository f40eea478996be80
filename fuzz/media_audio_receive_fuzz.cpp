// Arbitrary bytes as received packets into a running engine on the test devices: the mixing channel routes them
// to two playback channels, whose jitter buffers decode them while the speaker asks for blocks. The first byte
// picks the engine's codec; then per packet one byte of channel and blocks to play and two of length.
#include <cstddef>
#include <cstdint>

#include "ISoundEngine.h"
#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwSoundTestDevices.h"
#include "MixingChannel.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"

namespace {

class QuietSink : public ISoundEngineSink
{
public:
    void OnRecordedDataIndicate(const uint8_t*, int, int) override {}
    void OnRawDataForChannel(int, const int16_t*, int) override {}
    void OnRawDataForUser(uint32_t, const int16_t*, int) override {}
    void OnChannelStarted(int) override {}
    void OnChannelStopped(int) override {}
    void OnQOSReport_LostRate(uint32_t, float, int) override {}
    void OnQOSReport_Jitter(uint32_t, int, int, int) override {}
    void OnSysVolumeChanged(int, int) override {}
    void OnSysMute(int, const char*, int) override {}
    void OnSysInputChanged(const char*) override {}
    void OnMicBoostOnOff(const char*, const char*, int) override {}
};

constexpr int kCodecs[] = {SE_CODEC_PCMA,          SE_CODEC_PCMU,          SE_CODEC_G729,         SE_CODEC_VXWC_8K,
                           SE_CODEC_VXWC_16K_20MS, SE_CODEC_VXWC_16K_30MS, SE_CODEC_VXWC_32K_20MS};

// One speaker period once the playback waits for it; a stuck engine is a fault.
void PlayOne(MixingChannel* aMixing)
{
    HANDLE event = aMixing->Playback()->DataEvent();
    if (!KwPlatformPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, 10000, "the playback's wait"))
        __builtin_trap();
    const uint64_t played = aMixing->BlocksPlayed();
    KwPlatformClockAdvance(10);
    if (!KwPlatformPumpUntil([&] { return aMixing->BlocksPlayed() > played; }, 10000, "a block played"))
        __builtin_trap();
    aMixing->Sync();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KwPlatformClockSetManual(true);
    KwSoundUseTestDevices();
    KwSoundTestDevice speaker;
    speaker.m_name = "speaker";
    speaker.m_capture = false;
    KwSoundTestPlug(speaker);
    // As the runtime loads the library: the system flags pick the engine's device paths.
    SoundEngine_Attach(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 20000)
        return 0;
    auto* engine = static_cast<ISoundEngine*>(GetISoundEngine());
    if (!engine)
        return 0;
    QuietSink sink;
    const int codec = kCodecs[aData[0] % (sizeof(kCodecs) / sizeof(kCodecs[0]))];
    int result = 0;
    if (engine->Initialize({&sink, codec, 1 + aData[0] / 64, 0}) != 0 || engine->CreatePlaybackChannel(&result) <= 0 ||
        engine->CreatePlaybackChannel(&result) <= 0 || engine->Start(-1) != SE_OK) {
        engine->Destroy();
        return 0;
    }
    MixingChannel* mixing = static_cast<SoundEngine*>(engine)->Mixing();
    size_t at = 1;
    while (at + 3 <= aSize) {
        const int channel = (aData[at] & 3) - 1; // -1: the payload head's source
        const int blocks = aData[at] >> 6;
        const size_t length = ((size_t{aData[at + 1]} << 8) | aData[at + 2]) % 1500;
        at += 3;
        const size_t take = length < aSize - at ? length : aSize - at;
        engine->ReceivePacket(channel, aData + at, static_cast<int>(take));
        at += take;
        for (int i = 0; i < blocks; ++i)
            PlayOne(mixing);
    }
    mixing->Sync();
    engine->Destroy();
    return 0;
}

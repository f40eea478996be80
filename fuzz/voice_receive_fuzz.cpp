// Arbitrary bytes as received voice packets into both back ends of the voice engine: the voice kit's, which splits
// joined packets and feeds its jitter buffer (pulled by hand), and the audio engine's on the test devices. The first
// byte picks the back end and the kit's packing; then per packet two bytes of length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "IVoiceEngine.h"
#include "KwGipsEngine.h"
#include "KwSoundTestDevices.h"
#include "KwVoiceEngineManager.h"
#include "KwVoiceKitControl.h"

namespace {

class QuietTransport : public IVETransport
{
public:
    int SendPacket(int, const void*, int, uint32_t) override { return 0; }
};

QuietTransport g_transport;
CKwVoiceEngineManager* g_kit = nullptr;
CKwVoiceEngineManager* g_audio = nullptr;
int g_kitChannel = -1;
int g_audioChannel = -1;

// Both engines stop and free what they hold before the process's leak check.
void Close()
{
    delete g_audio;
    delete g_kit;
    g_audio = g_kit = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    KwSoundUseTestDevices();
    KwSoundTestDevice speaker;
    speaker.m_name = "speaker";
    speaker.m_capture = false;
    KwSoundTestPlug(speaker);
    KwVoiceKitUseDevices(false);
    g_kit = new CKwVoiceEngineManager;
    g_kit->SetTransport(&g_transport);
    if (g_kit->IVEInit(CODEC_ENGINE_GIPS, nullptr) != 0)
        __builtin_trap();
    g_kitChannel = g_kit->IVECreatePlayChannel();
    if (g_kitChannel < 0 || g_kit->IVEStartPlayout(g_kitChannel) != 0)
        __builtin_trap();
    g_audio = new CKwVoiceEngineManager;
    g_audio->SetTransport(&g_transport);
    if (g_audio->IVEInit(CODEC_ENGINE_VXWC, nullptr) != 0)
        __builtin_trap();
    g_audioChannel = g_audio->IVECreatePlayChannel();
    if (g_audioChannel <= 0 || g_audio->IVEStartPlayout(g_audioChannel) != 0)
        __builtin_trap();
    (void)g_audio->IVESetPlayStatus(0);
    std::atexit(&Close);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    const bool kit = (aData[0] & 1) == 0;
    if (kit)
        (void)g_kit->GipsEngine()->SetPacketMode(aData[0] & 2);
    size_t at = 1;
    while (at + 2 <= aSize) {
        size_t length = static_cast<size_t>((aData[at] << 8) | aData[at + 1]) % 1600;
        at += 2;
        length = length < aSize - at ? length : aSize - at;
        if (kit) {
            (void)g_kit->IVEReceivedRTPPacket(g_kitChannel, aData + at, static_cast<int>(length));
            KwVoiceKitStep(nullptr, nullptr);
        } else {
            (void)g_audio->IVEReceivedRTPPacket(-1, aData + at, static_cast<int>(length));
        }
        at += length;
    }
    return 0;
}

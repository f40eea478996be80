#include "KwVoiceKit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "KwVoiceKitChannel.h"
#include "KwVoiceKitCodec.h"
#include "KwVoiceKitControl.h"
#include "KwVoiceKitDevices.h"

namespace {

constexpr int kMaxChannels = 32;

// The kit's state. m_deliver is held while transports and hooks run (and by the calls that take a transport or a
// hook away, so that none is called after they return); m_lock guards the rest and is never held across a call out.
struct KitState
{
    std::mutex m_deliver;
    std::mutex m_lock;
    std::mutex m_devicesLock;
    bool m_inited = false;
    int m_lastError = 0;
    KwVoiceKitSettings m_settings;
    std::map<int, std::unique_ptr<CKwVoiceKitChannel>> m_channels;
    std::map<std::string, int> m_failures;
    bool m_useDevices = true;
    CKwVoiceKitDevices m_devices;
    int m_inputLevel = 0;
    int m_outputLevel = 0;
};

KitState& Kit()
{
    static KitState* state = new KitState; // outlives every caller's static objects
    return *state;
}

int Fail(int aReason)
{
    Kit().m_lastError = aReason;
    return -1;
}

bool Injected(const char* aCall)
{
    KitState& kit = Kit();
    std::lock_guard<std::mutex> guard(kit.m_lock);
    auto found = kit.m_failures.find(aCall);
    if (found == kit.m_failures.end() || found->second == 0)
        return false;
    if (found->second > 0)
        --found->second;
    kit.m_lastError = KW_VOICEKIT_ERR_INJECTED;
    return true;
}

// The common start of a call: -1 when injected or before GIPSVE_Init.
#define KW_VOICEKIT_ENTER(name)                               \
    do {                                                      \
        if (Injected(name))                                   \
            return -1;                                        \
        std::lock_guard<std::mutex> enterGuard(Kit().m_lock); \
        if (!Kit().m_inited)                                  \
            return Fail(KW_VOICEKIT_ERR_NOT_INITED);          \
    } while (0)

CKwVoiceKitChannel* ChannelOf(int aChannel)
{
    auto found = Kit().m_channels.find(aChannel);
    return found == Kit().m_channels.end() ? nullptr : found->second.get();
}

int LevelOf(const int16_t* aSamples, int aCount)
{
    int peak = 0;
    for (int i = 0; i < aCount; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(aSamples[i])));
    return std::min(9, peak * 10 / 32768);
}

void RunStep(const int16_t* aCapture, int16_t* aPlayout)
{
    KitState& kit = Kit();
    std::lock_guard<std::mutex> deliver(kit.m_deliver);
    int16_t silence[160] = {};
    const int16_t* capture = aCapture ? aCapture : silence;
    struct Outgoing
    {
        int m_channel;
        GIPSVE_Transport* m_transport;
        std::vector<std::vector<uint8_t>> m_packets;
    };
    std::vector<Outgoing> outgoing;
    std::vector<std::pair<int, GIPSVE_MediaProcess*>> recordHooks;
    std::set<GIPSVE_MediaProcess*> playHooks;
    int32_t mix[160] = {};
    {
        std::lock_guard<std::mutex> guard(kit.m_lock);
        kit.m_inputLevel = LevelOf(capture, 160);
        for (auto& [id, channel] : kit.m_channels) {
            if (channel->m_sending) {
                if (channel->m_recordProcess)
                    recordHooks.emplace_back(id, channel->m_recordProcess);
                Outgoing out{id, channel->m_transport, {}};
                channel->Capture(capture, kit.m_settings.m_vad, out.m_packets);
                if (out.m_transport && !out.m_packets.empty())
                    outgoing.push_back(std::move(out));
            }
            if (channel->m_playing) {
                channel->Play(mix);
                if (channel->m_playProcess)
                    playHooks.insert(channel->m_playProcess);
            }
        }
    }
    int16_t played[160];
    for (int i = 0; i < 160; ++i)
        played[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
    for (auto& [id, hook] : recordHooks) {
        int16_t frame[160];
        std::copy(capture, capture + 160, frame);
        hook->process(id, frame, 160, 16000);
    }
    for (Outgoing& out : outgoing) {
        for (const std::vector<uint8_t>& packet : out.m_packets)
            out.m_transport->SendPacket(out.m_channel, packet.data(), static_cast<int>(packet.size()));
    }
    for (GIPSVE_MediaProcess* hook : playHooks) {
        int16_t frame[160];
        std::copy(played, played + 160, frame);
        hook->process(-1, frame, 160, 16000);
    }
    {
        std::lock_guard<std::mutex> guard(kit.m_lock);
        kit.m_outputLevel = LevelOf(played, 160);
    }
    if (aPlayout)
        std::copy(played, played + 160, aPlayout);
}

// Starts the devices for a channel that began to send or play; false when they cannot run.
bool EnsureDevices()
{
    KitState& kit = Kit();
    std::lock_guard<std::mutex> devices(kit.m_devicesLock);
    int waveIn, waveOut;
    {
        std::lock_guard<std::mutex> guard(kit.m_lock);
        if (!kit.m_useDevices)
            return true;
        waveIn = kit.m_settings.m_waveIn;
        waveOut = kit.m_settings.m_waveOut;
    }
    return kit.m_devices.Start(waveIn, waveOut, &RunStep);
}

// Stops the devices when no channel is left (never from a call a transport may be waiting on).
void ReleaseDevices(bool aAlways)
{
    KitState& kit = Kit();
    std::lock_guard<std::mutex> devices(kit.m_devicesLock);
    {
        std::lock_guard<std::mutex> guard(kit.m_lock);
        if (!aAlways && !kit.m_channels.empty())
            return;
    }
    kit.m_devices.Stop();
}

} // namespace

CKwVoiceKit& CKwVoiceKit::Instance()
{
    static CKwVoiceKit* kit = new CKwVoiceKit;
    return *kit;
}

int CKwVoiceKit::GIPSVE_Init()
{
    if (Injected("GIPSVE_Init"))
        return -1;
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    KitState& kit = Kit();
    if (!kit.m_inited) {
        kit.m_inited = true;
        kit.m_settings = KwVoiceKitSettings{};
        kit.m_settings.m_inited = true;
        kit.m_settings.m_micVolume = 128;
        kit.m_settings.m_speakerVolume = 200;
    }
    kit.m_lastError = 0;
    return 0;
}

int CKwVoiceKit::GIPSVE_Terminate()
{
    KW_VOICEKIT_ENTER("GIPSVE_Terminate");
    ReleaseDevices(true);
    KitState& kit = Kit();
    std::lock_guard<std::mutex> deliver(kit.m_deliver);
    std::lock_guard<std::mutex> guard(kit.m_lock);
    kit.m_channels.clear();
    kit.m_inited = false;
    kit.m_settings.m_inited = false;
    return 0;
}

int CKwVoiceKit::GIPSVE_GetLastError()
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    return Kit().m_lastError;
}

int CKwVoiceKit::GIPSVE_SetNetworkStatus(int aStatus)
{
    KW_VOICEKIT_ENTER("GIPSVE_SetNetworkStatus");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    Kit().m_settings.m_networkStatus = aStatus;
    return 0;
}

int CKwVoiceKit::GIPSVE_GetNofCodecs()
{
    KW_VOICEKIT_ENTER("GIPSVE_GetNofCodecs");
    return CKwVoiceKitCodec::Count();
}

int CKwVoiceKit::GIPSVE_GetCodec(int aIndex, KwVoiceKitCodec& aCodec)
{
    KW_VOICEKIT_ENTER("GIPSVE_GetCodec");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    if (aIndex < 0 || aIndex >= CKwVoiceKitCodec::Count())
        return Fail(KW_VOICEKIT_ERR_ARGUMENT);
    aCodec = CKwVoiceKitCodec::At(aIndex);
    return 0;
}

int CKwVoiceKit::GIPSVE_SetSendCodec(int aChannel, const KwVoiceKitCodec& aCodec)
{
    KW_VOICEKIT_ENTER("GIPSVE_SetSendCodec");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    if (aCodec.rate <= 0 || !channel->SetSendCodec(aCodec))
        return Fail(KW_VOICEKIT_ERR_CODEC);
    return 0;
}

#define KW_VOICEKIT_SWITCH(call, field)                  \
    int CKwVoiceKit::call(bool aEnable)                  \
    {                                                    \
        KW_VOICEKIT_ENTER(#call);                        \
        std::lock_guard<std::mutex> guard(Kit().m_lock); \
        Kit().m_settings.field = aEnable;                \
        return 0;                                        \
    }
KW_VOICEKIT_SWITCH(GIPSVE_SetNRStatus, m_nr)
KW_VOICEKIT_SWITCH(GIPSVE_SetECStatus, m_ec)
KW_VOICEKIT_SWITCH(GIPSVE_SetVADStatus, m_vad)
KW_VOICEKIT_SWITCH(GIPSVE_SetAGCStatus, m_agc)
#undef KW_VOICEKIT_SWITCH

int CKwVoiceKit::GIPSVE_SetSoundDevices(int aWaveIn, int aWaveOut)
{
    KW_VOICEKIT_ENTER("GIPSVE_SetSoundDevices");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    Kit().m_settings.m_waveIn = aWaveIn;
    Kit().m_settings.m_waveOut = aWaveOut;
    return 0;
}

int CKwVoiceKit::GIPSVE_CheckIfAudioIsAvailable(int aCheckCapture, int aCheckPlayout)
{
    KW_VOICEKIT_ENTER("GIPSVE_CheckIfAudioIsAvailable");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    if (!Kit().m_useDevices)
        return 0;
    if ((aCheckCapture && waveInGetNumDevs() == 0) || (aCheckPlayout && waveOutGetNumDevs() == 0))
        return Fail(KW_VOICEKIT_ERR_DEVICE);
    return 0;
}

#define KW_VOICEKIT_VOLUME(get, set, field)              \
    int CKwVoiceKit::get()                               \
    {                                                    \
        KW_VOICEKIT_ENTER(#get);                         \
        std::lock_guard<std::mutex> guard(Kit().m_lock); \
        return Kit().m_settings.field;                   \
    }                                                    \
    int CKwVoiceKit::set(int aVolume)                    \
    {                                                    \
        KW_VOICEKIT_ENTER(#set);                         \
        std::lock_guard<std::mutex> guard(Kit().m_lock); \
        if (aVolume < 0 || aVolume > 255)                \
            return Fail(KW_VOICEKIT_ERR_ARGUMENT);       \
        Kit().m_settings.field = aVolume;                \
        return 0;                                        \
    }
KW_VOICEKIT_VOLUME(GIPSVE_GetMicVolume, GIPSVE_SetMicVolume, m_micVolume)
KW_VOICEKIT_VOLUME(GIPSVE_GetSpeakerVolume, GIPSVE_SetSpeakerVolume, m_speakerVolume)
#undef KW_VOICEKIT_VOLUME

int CKwVoiceKit::GIPSVE_GetInputLevel()
{
    KW_VOICEKIT_ENTER("GIPSVE_GetInputLevel");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    return Kit().m_inputLevel;
}

int CKwVoiceKit::GIPSVE_GetOutputLevel()
{
    KW_VOICEKIT_ENTER("GIPSVE_GetOutputLevel");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    return Kit().m_outputLevel;
}

int CKwVoiceKit::GIPSVE_CreateChannel()
{
    KW_VOICEKIT_ENTER("GIPSVE_CreateChannel");
    KitState& kit = Kit();
    std::lock_guard<std::mutex> guard(kit.m_lock);
    for (int id = 0; id < kMaxChannels; ++id) {
        if (!kit.m_channels.count(id)) {
            kit.m_channels[id] = std::make_unique<CKwVoiceKitChannel>(id);
            kit.m_settings.m_channels = static_cast<int>(kit.m_channels.size());
            return id;
        }
    }
    return Fail(KW_VOICEKIT_ERR_STATE);
}

int CKwVoiceKit::GIPSVE_DeleteChannel(int aChannel)
{
    KW_VOICEKIT_ENTER("GIPSVE_DeleteChannel");
    KitState& kit = Kit();
    {
        std::lock_guard<std::mutex> deliver(kit.m_deliver);
        std::lock_guard<std::mutex> guard(kit.m_lock);
        if (!kit.m_channels.erase(aChannel))
            return Fail(KW_VOICEKIT_ERR_CHANNEL);
        kit.m_settings.m_channels = static_cast<int>(kit.m_channels.size());
    }
    ReleaseDevices(false);
    return 0;
}

int CKwVoiceKit::GIPSVE_SetSendTransport(int aChannel, GIPSVE_Transport* aTransport)
{
    KW_VOICEKIT_ENTER("GIPSVE_SetSendTransport");
    KitState& kit = Kit();
    std::lock_guard<std::mutex> deliver(kit.m_deliver);
    std::lock_guard<std::mutex> guard(kit.m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    channel->m_transport = aTransport;
    return 0;
}

int CKwVoiceKit::GIPSVE_StartSend(int aChannel)
{
    KW_VOICEKIT_ENTER("GIPSVE_StartSend");
    {
        std::lock_guard<std::mutex> guard(Kit().m_lock);
        CKwVoiceKitChannel* channel = ChannelOf(aChannel);
        if (!channel)
            return Fail(KW_VOICEKIT_ERR_CHANNEL);
        if (!channel->m_transport)
            return Fail(KW_VOICEKIT_ERR_STATE);
        if (channel->m_sending)
            return 0;
    }
    if (!EnsureDevices())
        return Fail(KW_VOICEKIT_ERR_DEVICE);
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    channel->ResetSend();
    channel->m_sending = true;
    return 0;
}

int CKwVoiceKit::GIPSVE_StopSend(int aChannel)
{
    KW_VOICEKIT_ENTER("GIPSVE_StopSend");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    channel->m_sending = false;
    return 0;
}

int CKwVoiceKit::GIPSVE_StartPlayout(int aChannel)
{
    KW_VOICEKIT_ENTER("GIPSVE_StartPlayout");
    {
        std::lock_guard<std::mutex> guard(Kit().m_lock);
        if (!ChannelOf(aChannel))
            return Fail(KW_VOICEKIT_ERR_CHANNEL);
    }
    if (!EnsureDevices())
        return Fail(KW_VOICEKIT_ERR_DEVICE);
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    channel->m_playing = true;
    return 0;
}

int CKwVoiceKit::GIPSVE_StopPlayout(int aChannel)
{
    KW_VOICEKIT_ENTER("GIPSVE_StopPlayout");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    channel->m_playing = false;
    channel->ResetPlay();
    return 0;
}

int CKwVoiceKit::GIPSVE_EnableExternalMediaProcessing(bool aEnable, int aKind, int aChannel,
                                                      GIPSVE_MediaProcess* aProcess)
{
    KW_VOICEKIT_ENTER("GIPSVE_EnableExternalMediaProcessing");
    KitState& kit = Kit();
    std::lock_guard<std::mutex> deliver(kit.m_deliver);
    std::lock_guard<std::mutex> guard(kit.m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    if (aKind != KW_VOICEKIT_PROCESS_PLAY && aKind != KW_VOICEKIT_PROCESS_RECORD)
        return Fail(KW_VOICEKIT_ERR_ARGUMENT);
    if (aEnable && !aProcess)
        return Fail(KW_VOICEKIT_ERR_ARGUMENT);
    GIPSVE_MediaProcess*& slot = aKind == KW_VOICEKIT_PROCESS_PLAY ? channel->m_playProcess : channel->m_recordProcess;
    slot = aEnable ? aProcess : nullptr;
    return 0;
}

int CKwVoiceKit::GIPSVE_ReceivedRTPPacket(int aChannel, const void* aData, int aLength)
{
    KW_VOICEKIT_ENTER("GIPSVE_ReceivedRTPPacket");
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    if (!channel)
        return Fail(KW_VOICEKIT_ERR_CHANNEL);
    if (!aData || aLength <= 0)
        return Fail(KW_VOICEKIT_ERR_ARGUMENT);
    if (!channel->Receive(static_cast<const uint8_t*>(aData), static_cast<size_t>(aLength)))
        return Fail(KW_VOICEKIT_ERR_PACKET);
    return 0;
}

void KwVoiceKitFail(const std::string& aCall, int aCount)
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    Kit().m_failures[aCall] = aCount;
}

void KwVoiceKitClearFailures()
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    Kit().m_failures.clear();
}

void KwVoiceKitUseDevices(bool aUse)
{
    if (!aUse)
        ReleaseDevices(true);
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    Kit().m_useDevices = aUse;
}

void KwVoiceKitStep(const int16_t* aCapture, int16_t* aPlayout)
{
    RunStep(aCapture, aPlayout);
}

int KwVoiceKitScriptSend(int aChannel, const std::vector<int>& aPayloadSizes, uint8_t aFill)
{
    KitState& kit = Kit();
    std::lock_guard<std::mutex> deliver(kit.m_deliver);
    std::vector<std::vector<uint8_t>> packets;
    GIPSVE_Transport* transport;
    {
        std::lock_guard<std::mutex> guard(kit.m_lock);
        CKwVoiceKitChannel* channel = ChannelOf(aChannel);
        if (!channel || !channel->m_transport)
            return -1;
        transport = channel->m_transport;
        uint8_t fill = aFill;
        for (int size : aPayloadSizes) {
            std::vector<uint8_t> payload(static_cast<size_t>(std::max(size, 0)));
            for (uint8_t& byte : payload)
                byte = fill++;
            packets.push_back(channel->MakePacket(payload, static_cast<uint32_t>(channel->SendCodec().pacsize)));
        }
    }
    for (const std::vector<uint8_t>& packet : packets)
        transport->SendPacket(aChannel, packet.data(), static_cast<int>(packet.size()));
    return 0;
}

std::vector<std::vector<uint8_t>> KwVoiceKitReceived(int aChannel)
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    return channel ? channel->m_log : std::vector<std::vector<uint8_t>>{};
}

void KwVoiceKitClearReceived(int aChannel)
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    if (CKwVoiceKitChannel* channel = ChannelOf(aChannel))
        channel->m_log.clear();
}

KwVoiceKitChannelStats KwVoiceKitStats(int aChannel)
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    CKwVoiceKitChannel* channel = ChannelOf(aChannel);
    return channel ? channel->m_stats : KwVoiceKitChannelStats{};
}

KwVoiceKitSettings KwVoiceKitState()
{
    std::lock_guard<std::mutex> guard(Kit().m_lock);
    return Kit().m_settings;
}

#pragma once
// What tests and tools do to the kit beyond its calls: make calls fail, send scripted packets, drive the audio
// by hand in place of the devices, and read what the channels received and played.
#include <cstdint>
#include <string>
#include <vector>

#include "KwVoiceKitExport.h"

// The next aCount calls of the named kit call (e.g. "GIPSVE_StartSend") fail with -1; a count below 0: every
// call until cleared. KwVoiceKitClearFailures clears every injection.
KW_VOICEKIT_EXPORT void KwVoiceKitFail(const std::string& aCall, int aCount = 1);
KW_VOICEKIT_EXPORT void KwVoiceKitClearFailures();

// Without the device loop (the default while tests run is the loop on), sending and playing open no device: the
// caller moves the audio with KwVoiceKitStep.
KW_VOICEKIT_EXPORT void KwVoiceKitUseDevices(bool aUse);
// One 10-ms step: aCapture (160 samples at 16 kHz, null: silence) goes to the sending channels, the played mix is
// written to aPlayout (160 samples, may be null).
KW_VOICEKIT_EXPORT void KwVoiceKitStep(const int16_t* aCapture, int16_t* aPlayout);

// The channel's transport gets one RTP packet per size: payload type of the channel's send codec, sequence
// numbers and timestamps going on from the channel's own, payload bytes (aFill + i) of the given length. -1 when
// the channel has no transport.
KW_VOICEKIT_EXPORT int KwVoiceKitScriptSend(int aChannel, const std::vector<int>& aPayloadSizes, uint8_t aFill = 1);

// The packets fed to a channel since it was created (or the log was cleared), as they came.
KW_VOICEKIT_EXPORT std::vector<std::vector<uint8_t>> KwVoiceKitReceived(int aChannel);
KW_VOICEKIT_EXPORT void KwVoiceKitClearReceived(int aChannel);

struct KwVoiceKitChannelStats
{
    uint64_t m_sent = 0; // packets to the transport
    uint64_t m_received = 0; // packets fed in and taken
    uint64_t m_refused = 0; // not RTP, an unknown payload type, a duplicate
    uint64_t m_late = 0; // came after their turn to play
    uint64_t m_decoded = 0; // packets played
    uint64_t m_concealed = 0; // packets that were missing at their turn
};
KW_VOICEKIT_EXPORT KwVoiceKitChannelStats KwVoiceKitStats(int aChannel);

// The switches and settings as the calls left them.
struct KwVoiceKitSettings
{
    bool m_inited = false;
    bool m_nr = false, m_ec = false, m_vad = false, m_agc = false;
    int m_networkStatus = -1;
    int m_waveIn = -1, m_waveOut = -1;
    int m_micVolume = 0, m_speakerVolume = 0;
    int m_channels = 0; // channels that exist
};
KW_VOICEKIT_EXPORT KwVoiceKitSettings KwVoiceKitState();

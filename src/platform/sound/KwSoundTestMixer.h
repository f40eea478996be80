#pragma once
// A sound card's mixer as the test devices give it (KwSoundTestDevice::m_mixer): a speaker destination with master
// level and mute, the wave-out source and the microphone's monitor path on it, and a recording destination whose
// recording source is a MUX (or MIXER) list over microphones, line-in and CD, with or without a level of its own.
// Levels are 0 .. 65535 (32768 at start), mutes and boosts off.
#include <memory>
#include <string>
#include <vector>

#include "KwSoundExport.h"
#include "KwSoundMixerModel.h"

struct KwSoundTestMixerLayout
{
    std::string m_name = "Test Mixer";
    DWORD m_waveInDevice = 0; // the wave devices the destinations stand for
    DWORD m_waveOutDevice = 0;
    bool m_recordLevel = false; // the recording destination has a level of its own
    bool m_mux = true; // else a MIXER list
    std::vector<std::string> m_microphones{"Microphone"};
    bool m_lineIn = true;
    bool m_cd = true;
    size_t m_selected = 0; // the input on at start: microphones first, then line-in, then CD
    bool m_boost = true; // an ONOFF boost on every microphone
    bool m_monitor = true; // the microphone's monitor source on the speakers
};

// The ids of what was built (0 where the layout has none).
struct KwSoundTestMixer
{
    std::shared_ptr<CKwSoundMixerModel> m_model;
    DWORD m_speakers = 0, m_master = 0, m_masterMute = 0;
    DWORD m_wave = 0, m_waveLevel = 0, m_waveMute = 0;
    DWORD m_monitor = 0, m_monitorLevel = 0, m_monitorMute = 0;
    DWORD m_recording = 0, m_recordLevel = 0, m_source = 0;
    std::vector<DWORD> m_inputs, m_inputLevels, m_inputMutes, m_boosts; // in the list's order (no boost: 0)
};

KW_SOUND_EXPORT KwSoundTestMixer KwSoundTestMakeMixer(const KwSoundTestMixerLayout& aLayout);

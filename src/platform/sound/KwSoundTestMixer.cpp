// The test devices' sound card mixer.
#include "KwSoundTestMixer.h"

// Builds a mixer model out of a layout and hands back the ids of its parts. The speaker
// destination comes first with its sources, then the recording destination with its inputs, and
// last the source list, which needs the ids of the finished inputs. The model is shared through
// the result, so it lives as long as a copy of that result does.
KwSoundTestMixer KwSoundTestMakeMixer(const KwSoundTestMixerLayout& aLayout)
{
    KwSoundTestMixer m;
    m.m_model = std::make_shared<CKwSoundMixerModel>(aLayout.m_name);
    CKwSoundMixerModel& model = *m.m_model;
    const LONG half = 32768;
    m.m_speakers = model.AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", 2,
                                        MIXERLINE_TARGETTYPE_WAVEOUT, aLayout.m_waveOutDevice);
    m.m_master = model.AddControl(m.m_speakers, MIXERCONTROL_CONTROLTYPE_VOLUME, "Master Volume", 0, 65535, half);
    m.m_masterMute = model.AddControl(m.m_speakers, MIXERCONTROL_CONTROLTYPE_MUTE, "Master Mute", 0, 1, 0, true);
    m.m_wave = model.AddSource(m.m_speakers, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", 2);
    m.m_waveLevel = model.AddControl(m.m_wave, MIXERCONTROL_CONTROLTYPE_VOLUME, "Wave Volume", 0, 65535, half);
    m.m_waveMute = model.AddControl(m.m_wave, MIXERCONTROL_CONTROLTYPE_MUTE, "Wave Mute", 0, 1, 0, true);
    if (aLayout.m_monitor) {
        m.m_monitor = model.AddSource(m.m_speakers, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1);
        m.m_monitorLevel =
            model.AddControl(m.m_monitor, MIXERCONTROL_CONTROLTYPE_VOLUME, "Microphone Volume", 0, 65535, half);
        m.m_monitorMute =
            model.AddControl(m.m_monitor, MIXERCONTROL_CONTROLTYPE_MUTE, "Microphone Mute", 0, 1, 0, true);
    }
    m.m_recording = model.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control", 2,
                                         MIXERLINE_TARGETTYPE_WAVEIN, aLayout.m_waveInDevice);
    // Adds one recording input and one entry to each of the four input vectors, so a single index
    // names the same input in all of them.
    auto input = [&](DWORD aType, const std::string& aName, bool aMicrophone) {
        DWORD line = model.AddSource(m.m_recording, aType, aName, aMicrophone ? 1 : 2);
        m.m_inputs.push_back(line);
        m.m_inputLevels.push_back(
            model.AddControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, aName + " Volume", 0, 65535, half));
        m.m_inputMutes.push_back(model.AddControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, aName + " Mute", 0, 1, 0, true));
        // An input without a boost still gets an entry. The default layout gives three inputs and
        // boosts of {id, 0, 0}.
        m.m_boosts.push_back(aMicrophone && aLayout.m_boost ? model.AddControl(line, MIXERCONTROL_CONTROLTYPE_ONOFF,
                                                                               aName + " Boost", 0, 1, 0, true)
                                                            : 0);
    };
    for (const std::string& name : aLayout.m_microphones) {
        input(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, name, true);
    }
    if (aLayout.m_lineIn) {
        input(MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", false);
    }
    if (aLayout.m_cd) {
        input(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", false);
    }
    if (aLayout.m_recordLevel) {
        m.m_recordLevel =
            model.AddControl(m.m_recording, MIXERCONTROL_CONTROLTYPE_VOLUME, "Recording Volume", 0, 65535, half);
    }
    std::vector<bool> on(m.m_inputs.size(), false);
    // A selection past the last input leaves them all off: with one microphone, no line-in and no
    // CD, m_selected = 1 selects nothing.
    if (aLayout.m_selected < on.size()) {
        on[aLayout.m_selected] = true;
    }
    // The ids and the on flags go in as parallel vectors, so this has to follow the last input.
    m.m_source =
        model.AddList(m.m_recording, aLayout.m_mux ? MIXERCONTROL_CONTROLTYPE_MUX : MIXERCONTROL_CONTROLTYPE_MIXER,
                      "Recording Source", m.m_inputs, on);
    return m;
}

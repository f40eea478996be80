#pragma once
// The sound layer's test devices a voice tool talks and listens through: a microphone that plays a WAVE file or a
// tone (silence with neither) and a speaker that writes a WAVE file (or discards what it plays). Capture and
// playback devices are listed apart, so each is device 0 of its list whatever the order they are plugged in.
#include <string>

#include "KwSoundTestDevices.h"

inline bool KwVoicePlugToolDevices(const std::string& aMicrophone, const std::string& aIn, double aTone,
                                   const std::string& aSpeaker, const std::string& aOut)
{
    KwSoundUseTestDevices();
    KwSoundTestDevice microphone;
    microphone.m_name = aMicrophone;
    if (!aIn.empty()) {
        microphone.m_source = KwSoundTestDevice::Source::WaveFile;
        microphone.m_file = aIn;
    } else if (aTone > 0) {
        microphone.m_source = KwSoundTestDevice::Source::Tone;
        microphone.m_frequency = aTone;
    }
    KwSoundTestDevice speaker;
    speaker.m_name = aSpeaker;
    speaker.m_capture = false;
    speaker.m_file = aOut;
    return KwSoundTestPlug(microphone) && KwSoundTestPlug(speaker);
}

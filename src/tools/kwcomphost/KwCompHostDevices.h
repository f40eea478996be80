#pragma once
// The test devices kwcomphost plugs before the component comes: the sound layer's (a microphone that plays a WAVE
// file or a tone, silence without either; a speaker that writes a WAVE file or discards; both paced by the clock)
// and a synthetic camera. Apart from the host's file: the camera's and the render graph's headers do not meet.
#include <string>

bool KwCompHostPlugSound(const std::string& aIn, double aTone, const std::string& aOut);
void KwCompHostPlugCamera(const std::string& aName);

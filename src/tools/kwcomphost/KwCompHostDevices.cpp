/*
 * Plugs the sound layer's test microphone and speaker under fixed names, and a synthetic USB
 * camera under the caller's name.
 */
#include "KwCompHostDevices.h"

#include "CKwSyntheticCamera.h"
#include "KwCameraRegistry.h"
#include "KwVoiceToolDevices.h"

bool KwCompHostPlugSound(const std::string& aIn, double aTone, const std::string& aOut)
{
    return KwVoicePlugToolDevices("Microphone", aIn, aTone, "Speakers", aOut);
}

void KwCompHostPlugCamera(const std::string& aName)
{
    KwCameraPlug(CKwSyntheticCamera::MakeUsb(aName), false);
}

/*
 * Holds the callback object for endpoint volume notifications: it counts its own references,
 * answers interface queries and passes mute and volume changes on to a sink.
 * CMixerControl::SetLevel sends its changes with the context from KwMixerOwnContext and OnNotify
 * compares against the same one, so the owner does not hear of its own changes.
 */
#include "EndpointVolume.h"

#include <cstring>

#include "MixerControl.h"

const GUID IID_IKwUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID IID_IAudioEndpointVolumeCallback = {
    0x657804FA, 0xD6AD, 0x4496, {0x8A, 0x60, 0x35, 0x27, 0x52, 0xAF, 0x4F, 0x89}};

const GUID& KwMixerOwnContext()
{
    static const GUID s_context{};
    return s_context;
}

HRESULT CAudioEndpointVolumeCallback::QueryInterface(const GUID& aId, void** aOut)
{
    if (aOut == nullptr) {
        return E_INVALIDARG;
    }
    if (std::memcmp(&aId, &IID_IKwUnknown, sizeof(GUID)) == 0 ||
        std::memcmp(&aId, &IID_IAudioEndpointVolumeCallback, sizeof(GUID)) == 0) {
        AddRef();
        *aOut = static_cast<IAudioEndpointVolumeCallback*>(this);
        return 0;
    }
    *aOut = nullptr;
    return E_NOINTERFACE;
}

ULONG CAudioEndpointVolumeCallback::AddRef()
{
    return ++m_nReferences;
}

ULONG CAudioEndpointVolumeCallback::Release()
{
    // The count is kept in a local because the member is gone after delete this.
    const ULONG left = --m_nReferences;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CAudioEndpointVolumeCallback::OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA aData)
{
    if (aData == nullptr) {
        return E_INVALIDARG;
    }
    // A null sink is the detached state left by CMixerControl::Close.
    if (m_pSink == nullptr || std::memcmp(&aData->guidEventContext, &KwMixerOwnContext(), sizeof(GUID)) == 0) {
        return 0;
    }
    const int kind = m_nPlayback != 0 ? CMixerControl::kPlayback : CMixerControl::kRecording;
    m_pSink->OnMuteChanged(kind, aData->bMuted);
    // Rounds to the nearest percent: 0.426 gives 42.6 + 0.5 = 43.1, cut to 43.
    m_pSink->OnVolumeChanged(kind, static_cast<int>(aData->fMasterVolume * 100.0f + 0.5f));
    return 0;
}

// The device base: identity and controls.
#include "CKwCameraDevice.h"

// Keeps a device's identity, its control models and the unplugged flag; each setter takes
// ownership and destroys the model it replaces, so a pointer taken earlier from a getter goes
// stale.
CKwCameraDevice::CKwCameraDevice(KwCameraIdentity aIdentity) : m_identity(std::move(aIdentity)) {}

CKwCameraDevice::~CKwCameraDevice() = default;

void CKwCameraDevice::SetCrossbar(std::unique_ptr<CKwCameraCrossbar> aCrossbar,
                                  std::unique_ptr<CKwCameraCrossbar> aUpstream)
{
    m_crossbar = std::move(aCrossbar);
    m_upstream = std::move(aUpstream);
    if (m_crossbar) {
        // The crossbar only gets a raw pointer, null without an upstream; the device keeps
        // ownership.
        m_crossbar->SetUpstream(m_upstream.get());
    }
}

void CKwCameraDevice::SetTuner(std::unique_ptr<CKwCameraTuner> aTuner)
{
    m_tuner = std::move(aTuner);
}

void CKwCameraDevice::SetAmplifier(std::unique_ptr<CKwCameraAmplifier> aAmplifier)
{
    m_amplifier = std::move(aAmplifier);
}

void CKwCameraDevice::MarkGone()
{
    // Ending a running stream is left to overrides.
    m_gone = true;
}

bool CKwCameraDevice::IsGone() const
{
    return m_gone;
}

void CKwCameraDevice::SetAudio(std::unique_ptr<CKwCameraAudio> aAudio)
{
    m_audio = std::move(aAudio);
}

// The capture driver's audio devices, their mixer inputs and formats.
#include <algorithm>
#include <cstring>

#include "KwCameraRegistry.h"
#include "KwPlatformErrors.h"
#include "VDCaptureDriverDS.h"
#include "ZrLog.h"

namespace {

constexpr size_t kWaveFormatBytes = 18; // WAVEFORMATEX up to and with cbSize
constexpr uint16_t kWaveFormatPcm = 1;

// A format block as the driver keeps it: PCM its first 18 bytes, other tags with their cbSize extra bytes; empty
// for a block too short for either.
std::vector<uint8_t> CopyOfFormat(const std::vector<uint8_t>& aBlock)
{
    if (aBlock.size() < kWaveFormatBytes) {
        return {};
    }
    uint16_t tag = 0, extra = 0;
    std::memcpy(&tag, aBlock.data(), sizeof(tag));
    // cbSize sits at byte 16. memcpy is used because a byte vector promises no alignment or type
    // for a direct read.
    std::memcpy(&extra, aBlock.data() + 16, sizeof(extra));
    // PCM ignores cbSize. Another tag with cbSize 12 needs 18 + 12 = 30 bytes, so a block of 28 is
    // dropped.
    const size_t length = tag == kWaveFormatPcm ? kWaveFormatBytes : kWaveFormatBytes + extra;
    if (length > aBlock.size()) {
        return {};
    }
    return {aBlock.begin(), aBlock.begin() + ptrdiff_t(length)};
}

} // namespace

void VDCaptureDriverDS::BuildAudioDevices()
{
    m_audioDevices.clear();
    // The capture device's own audio comes first if it exists. Its null m_device is the mark that
    // IsAudioDeviceIntegrated and SetAudioDevice test.
    if (CKwCameraAudio* own = m_device->Audio()) {
        m_audioDevices.push_back({nullptr, own->Name()});
    }
    for (const auto& device : KwCameraAudioDevices()) {
        m_audioDevices.push_back({device, device->Name()});
    }
}

const char* VDCaptureDriverDS::GetAudioDeviceName(int aIndex) const
{
    // The returned text belongs to m_audioDevices and becomes invalid when BuildAudioDevices
    // refills the list.
    return aIndex >= 0 && aIndex < GetAudioDeviceCount() ? m_audioDevices[size_t(aIndex)].m_name.c_str() : nullptr;
}

bool VDCaptureDriverDS::IsAudioDeviceIntegrated(int aIndex) const
{
    return aIndex >= 0 && aIndex < GetAudioDeviceCount() && m_audioDevices[size_t(aIndex)].m_device == nullptr;
}

bool VDCaptureDriverDS::SetAudioDevice(int aIndex)
{
    if (aIndex == m_audioDevice) {
        return true;
    }
    // An index outside the list means "no audio device": the old one is still released, the graph
    // restarted and true returned.
    if (aIndex < 0 || aIndex >= GetAudioDeviceCount()) {
        aIndex = -1;
    }
    // The graph stops before the filter it may be using is released. m_audioPin is a plain pointer
    // that can point into m_audioFilter, so both are cleared together.
    StopGraph();
    m_audioFilter.reset();
    m_audioPin = nullptr;
    m_audioDevice = m_audioInput = -1;
    m_audioInputs.clear();
    if (aIndex >= 0) {
        const AudioDevice& entry = m_audioDevices[size_t(aIndex)];
        if (entry.m_device == nullptr) {
            // Integrated audio has no filter of its own, so m_audioFilter stays null and the mixer
            // input list empty.
            m_audioPin = m_device->Audio();
        } else if (HRESULT hr = entry.m_device->Faults().Check("create audio filter"); FAILED(hr)) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "Failed to create audio filter: %d", static_cast<int>(hr));
        } else {
            m_audioFilter = entry.m_device;
            // If this fails, the filter is kept but m_audioPin stays null; the input getters then
            // report no inputs and the format list remains empty.
            if (FAILED(hr = m_audioFilter->Faults().Check("find audio output pin"))) {
                ZR_LOG_WRITE_A(ZrLogLevelError, "Couldn't find audio output pin: %d", static_cast<int>(hr));
            } else {
                m_audioPin = m_audioFilter.get();
            }
            for (int input = 0; input < m_audioFilter->InputCount(); ++input) {
                m_audioInputs.push_back(m_audioFilter->InputName(input));
                // The first input found enabled counts as the current one; -1 remains if none is.
                if (m_audioInput < 0 && m_audioFilter->IsEnabled(input)) {
                    m_audioInput = input;
                }
            }
        }
    }
    // Stored even when the filter or pin could not be had; a null m_audioPin tells that case
    // apart.
    m_audioDevice = aIndex;
    m_audioFormats.clear();
    if (m_audioPin != nullptr) {
        for (const auto& block : m_audioPin->Formats()) {
            std::vector<uint8_t> copy = CopyOfFormat(block);
            // Compares with the last kept format only, so neighbouring duplicates vanish: A, A, B,
            // A becomes A, B, A.
            if (!copy.empty() && (m_audioFormats.empty() || m_audioFormats.back() != copy)) {
                m_audioFormats.push_back(std::move(copy));
            }
        }
    }
    // The first usable format becomes the current one; an empty vector stands for none.
    m_audioFormat = m_audioFormats.empty() ? std::vector<uint8_t>() : m_audioFormats.front();
    Restart();
    return true;
}

int VDCaptureDriverDS::GetAudioInputCount() const
{
    return m_audioPin != nullptr ? static_cast<int>(m_audioInputs.size()) : 0;
}

const char* VDCaptureDriverDS::GetAudioInputName(int aIndex) const
{
    return aIndex >= 0 && aIndex < GetAudioInputCount() ? m_audioInputs[size_t(aIndex)].c_str() : nullptr;
}

int VDCaptureDriverDS::GetAudioInput() const
{
    return m_audioPin != nullptr ? m_audioInput : -1;
}

bool VDCaptureDriverDS::SetAudioInput(int aIndex)
{
    // -1 is accepted and switches every input off. For integrated audio the count is 0, so -1 is
    // the one valid index.
    if (m_audioPin == nullptr || aIndex < -1 || aIndex >= GetAudioInputCount()) {
        return false;
    }
    if (aIndex == m_audioInput) {
        return true;
    }
    // One mixer input on, every other off.
    for (int input = 0; input < GetAudioInputCount(); ++input) {
        if (m_audioFilter != nullptr) {
            m_audioFilter->Enable(input, input == aIndex);
        }
    }
    m_audioInput = aIndex;
    return true;
}

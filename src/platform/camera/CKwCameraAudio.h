#pragma once
// An audio capture device that can go with a camera (a camcorder's or capture card's own sound, or a separate audio
// input device): its name, its mixer inputs each enabled or not, and the audio formats its output lists (each a
// WAVEFORMATEX block as a driver reports it, the extra bytes after it included).
// All calls may come from any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "KwCameraControls.h"
#include "KwCameraExport.h"

class KW_CAMERA_EXPORT CKwCameraAudio
{
public:
    struct Input
    {
        std::string m_name;
        bool m_enabled = false;
    };

    CKwCameraAudio(std::string aName, std::vector<Input> aInputs, std::vector<std::vector<uint8_t>> aFormats);

    const std::string& Name() const { return m_name; }
    int InputCount() const;
    // Empty for an index out of range.
    std::string InputName(int aInput) const;
    bool IsEnabled(int aInput) const;
    // E_INVALIDARG for an index out of range.
    HRESULT Enable(int aInput, bool aEnabled);
    std::vector<std::vector<uint8_t>> Formats() const;
    CKwCameraFaults& Faults() { return m_faults; }

private:
    mutable std::mutex m_lock;
    std::string m_name;
    std::vector<Input> m_inputs;
    std::vector<std::vector<uint8_t>> m_formats;
    CKwCameraFaults m_faults;
};

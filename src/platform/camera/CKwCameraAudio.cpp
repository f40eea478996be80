// The audio capture device model.
#include "CKwCameraAudio.h"

#include "KwPlatformErrors.h"

// No lock is needed here, as no other thread can have the object yet.
CKwCameraAudio::CKwCameraAudio(std::string aName, std::vector<Input> aInputs,
                               std::vector<std::vector<uint8_t>> aFormats)
    : m_name(std::move(aName)), m_inputs(std::move(aInputs)), m_formats(std::move(aFormats))
{}

int CKwCameraAudio::InputCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_inputs.size());
}

// The range check and the read share one lock. An index out of range gives an empty name.
std::string CKwCameraAudio::InputName(int aInput) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return aInput >= 0 && size_t(aInput) < m_inputs.size() ? m_inputs[size_t(aInput)].m_name : std::string();
}

bool CKwCameraAudio::IsEnabled(int aInput) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return aInput >= 0 && size_t(aInput) < m_inputs.size() && m_inputs[size_t(aInput)].m_enabled;
}

HRESULT CKwCameraAudio::Enable(int aInput, bool aEnabled)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The negative test comes first because the cast would turn -1 into a huge index. A refused
    // call changes nothing.
    if (aInput < 0 || size_t(aInput) >= m_inputs.size()) {
        return E_INVALIDARG;
    }
    m_inputs[size_t(aInput)].m_enabled = aEnabled;
    return S_OK;
}

// Returns a copy made under the lock, which the caller may use freely afterwards.
std::vector<std::vector<uint8_t>> CKwCameraAudio::Formats() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_formats;
}

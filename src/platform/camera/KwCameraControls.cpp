// Crossbar, tuner, amplifier and dialog models.
#include "KwCameraControls.h"

#include "KwPlatformErrors.h"

namespace {

// Keeps the state of simulated capture controls in memory and answers queries from it. Setters
// check their input against the pins or ranges given at setup and change nothing when they refuse
// it. Each object guards its state with its own mutex, which is not recursive, so a method must
// not call another locking method while holding it. Dialogs and faults work from what was
// registered beforehand: a script chosen by the caller, and results stored under step names.
constexpr int kAudioTypes = 4096;

// Types from 4096 up count as audio and those below as video. Output 12 therefore matches input 3
// but not input 4097.
bool SameKind(int aOutputType, int aInputType)
{
    return (aOutputType >= kAudioTypes) == (aInputType >= kAudioTypes);
}

} // namespace

// The routing table is sized from m_outputTypes, since aOutputTypes has already been moved from.
// This relies on m_outputTypes being declared before m_routing. Every output starts disconnected.
CKwCameraCrossbar::CKwCameraCrossbar(std::vector<Pin> aInputs, std::vector<int> aOutputTypes)
    : m_inputs(std::move(aInputs)), m_outputTypes(std::move(aOutputTypes)), m_routing(m_outputTypes.size(), -1)
{}

int CKwCameraCrossbar::InputCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_inputs.size());
}

int CKwCameraCrossbar::OutputCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_outputTypes.size());
}

// aType is written only when the index is valid, so a caller must look at the result first.
bool CKwCameraCrossbar::InputType(int aInput, int* aType) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aInput < 0 || aInput >= static_cast<int>(m_inputs.size())) {
        return false;
    }
    *aType = m_inputs[aInput].m_type;
    return true;
}

bool CKwCameraCrossbar::OutputType(int aOutput, int* aType) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aOutput < 0 || aOutput >= static_cast<int>(m_outputTypes.size())) {
        return false;
    }
    *aType = m_outputTypes[aOutput];
    return true;
}

bool CKwCameraCrossbar::CanRoute(int aOutput, int aInput) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aOutput < 0 || aOutput >= static_cast<int>(m_outputTypes.size()) || aInput < 0 ||
        aInput >= static_cast<int>(m_inputs.size())) {
        return false;
    }
    return m_inputs[aInput].m_routable && SameKind(m_outputTypes[aOutput], m_inputs[aInput].m_type);
}

HRESULT CKwCameraCrossbar::Route(int aOutput, int aInput)
{
    // CanRoute takes m_lock itself, so it has to finish before the guard below is created; calling
    // it under the guard would lock the same mutex twice.
    if (aInput != -1 && !CanRoute(aOutput, aInput)) {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Disconnecting with -1 skips CanRoute, so the output index still needs its own check here.
    if (aOutput < 0 || aOutput >= static_cast<int>(m_outputTypes.size())) {
        return E_INVALIDARG;
    }
    // Only this output's entry changes, so several outputs may take the same input.
    m_routing[aOutput] = aInput;
    return S_OK;
}

HRESULT CKwCameraCrossbar::Routed(int aOutput, int* aInput) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aOutput < 0 || aOutput >= static_cast<int>(m_outputTypes.size())) {
        return E_INVALIDARG;
    }
    *aInput = m_routing[aOutput];
    return S_OK;
}

// Only the pointer is stored, so the upstream crossbar must outlive its use through this one.
void CKwCameraCrossbar::SetUpstream(CKwCameraCrossbar* aUpstream)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_upstream = aUpstream;
}

CKwCameraCrossbar* CKwCameraCrossbar::Upstream() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_upstream;
}

// Starts at the bottom of both ranges: channel 2 and 44000000 Hz with the default setup. These
// starting values do not count as writes.
CKwCameraTuner::CKwCameraTuner(const Setup& aSetup)
    : m_setup(aSetup), m_channel(aSetup.m_minChannel), m_frequency(aSetup.m_minFrequency)
{}

// Both limits are allowed values. A refused channel is neither stored nor counted, while setting
// the current channel again does count.
HRESULT CKwCameraTuner::SetChannel(long aChannel)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aChannel < m_setup.m_minChannel || aChannel > m_setup.m_maxChannel) {
        return E_INVALIDARG;
    }
    m_channel = aChannel;
    ++m_writes;
    return S_OK;
}

long CKwCameraTuner::Channel() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channel;
}

// Frequency and channel are stored separately, so changing one does not move the other.
HRESULT CKwCameraTuner::SetFrequency(long aHz)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aHz < m_setup.m_minFrequency || aHz > m_setup.m_maxFrequency) {
        return E_INVALIDARG;
    }
    m_frequency = aHz;
    ++m_writes;
    return S_OK;
}

long CKwCameraTuner::Frequency() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frequency;
}

void CKwCameraTuner::SetCable(bool aCable)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_cable = aCable;
}

bool CKwCameraTuner::Cable() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cable;
}

// Accepted channel and frequency changes share this one count; SetCable does not add to it.
int CKwCameraTuner::Writes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writes;
}

// Adding an id again replaces the whole property, including its current value and flags.
void CKwCameraAmplifier::Add(int aId, const Property& aProperty)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_properties[aId] = aProperty;
}

// The output parameters stay untouched when the id is unknown.
HRESULT CKwCameraAmplifier::Range(int aId, long* aMin, long* aMax, long* aStep, long* aDefault, long* aCaps) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_properties.find(aId);
    if (it == m_properties.end()) {
        return E_PROP_ID_UNSUPPORTED;
    }
    *aMin = it->second.m_min;
    *aMax = it->second.m_max;
    *aStep = it->second.m_step;
    *aDefault = it->second.m_default;
    *aCaps = it->second.m_caps;
    return S_OK;
}

HRESULT CKwCameraAmplifier::Get(int aId, long* aValue, long* aFlags) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_properties.find(aId);
    if (it == m_properties.end()) {
        return E_PROP_ID_UNSUPPORTED;
    }
    *aValue = it->second.m_value;
    *aFlags = it->second.m_flags;
    return S_OK;
}

HRESULT CKwCameraAmplifier::Set(int aId, long aValue, long aFlags)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_properties.find(aId);
    if (it == m_properties.end()) {
        return E_PROP_ID_UNSUPPORTED;
    }
    // The check comes before both assignments, so a refused value also leaves the old flags in
    // place.
    if (aValue < it->second.m_min || aValue > it->second.m_max) {
        return E_INVALIDARG;
    }
    it->second.m_value = aValue;
    it->second.m_flags = aFlags;
    return S_OK;
}

void CKwCameraDialogs::SetVfwDialogs(unsigned aMask)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_vfw = aMask;
}

bool CKwCameraDialogs::HasVfwDialog(int aDialog) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The range test comes first because a negative shift count is undefined. With mask 5, dialogs
    // 0 and 2 exist, while 1 does not: 5 >> 1 is 2, whose lowest bit is 0.
    return aDialog >= 0 && aDialog < 3 && (m_vfw >> aDialog & 1u) != 0;
}

void CKwCameraDialogs::SetPages(const std::string& aObject, std::vector<std::string> aPages)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pages[aObject] = std::move(aPages);
}

// Returns a copy, so later SetPages calls do not affect it. An unknown object gives the same empty
// list as one without pages.
std::vector<std::string> CKwCameraDialogs::Pages(const std::string& aObject) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_pages.find(aObject);
    return it == m_pages.end() ? std::vector<std::string>() : it->second;
}

HRESULT CKwCameraDialogs::Show(const std::string& aDialog)
{
    // The script is copied under the lock and run after it is released, so it can call back into
    // this object without a deadlock. The dialog is recorded first, so Shown already lists it
    // while the script runs.
    std::function<HRESULT(const std::string&)> script;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_shown.push_back(aDialog);
        script = m_script;
    }
    return script ? script(aDialog) : S_OK;
}

void CKwCameraDialogs::SetScript(std::function<HRESULT(const std::string& aDialog)> aScript)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script = std::move(aScript);
}

std::vector<std::string> CKwCameraDialogs::Shown() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_shown;
}

// Injecting the same step again replaces both its result and its remaining count.
void CKwCameraFaults::Inject(const std::string& aStep, HRESULT aResult, int aTimes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults[aStep] = {aResult, aTimes};
}

void CKwCameraFaults::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults.clear();
}

HRESULT CKwCameraFaults::Check(const std::string& aStep)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_faults.find(aStep);
    if (it == m_faults.end()) {
        return S_OK;
    }
    // The result is copied out before the entry may be erased. With a count of 2, two checks
    // return it and the third finds no entry and gives S_OK; a negative count is never
    // decremented.
    HRESULT result = it->second.m_result;
    if (it->second.m_times > 0 && --it->second.m_times == 0) {
        m_faults.erase(it);
    }
    return result;
}

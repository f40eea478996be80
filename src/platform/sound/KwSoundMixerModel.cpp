// One mixer's lines, controls and values.
#include "KwSoundMixerModel.h"

#include <algorithm>

#include "internal/KwSoundInternal.h"

namespace {

// Line ids: destinations 0xFFFF0000 + index, sources (destination << 16) + index.
constexpr DWORD kDestinationBase = 0xFFFF0000u;

// Only the class bits are compared, so single-select and multiple-select list types both count.
bool IsList(DWORD aType)
{
    return (aType & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST;
}

} // namespace

CKwSoundMixerModel::CKwSoundMixerModel(const std::string& aName) : m_name(aName) {}

DWORD CKwSoundMixerModel::AddDestination(DWORD aComponentType, const std::string& aName, DWORD aChannels,
                                         DWORD aTargetType, DWORD aTargetDevice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Line line;
    MIXERLINEA& info = line.m_info;
    // The number is the position in m_destinations, so the second destination added gets
    // dwDestination 1 and line id 0xFFFF0001.
    info.dwDestination = static_cast<DWORD>(m_destinations.size());
    info.dwLineID = kDestinationBase + info.dwDestination;
    info.fdwLine = MIXERLINE_LINEF_ACTIVE;
    info.dwComponentType = aComponentType;
    info.cChannels = aChannels;
    KwSoundCopyName(info.szShortName, sizeof(info.szShortName), aName);
    KwSoundCopyName(info.szName, sizeof(info.szName), aName);
    info.Target.dwType = aTargetType;
    info.Target.dwDeviceID = aTargetDevice;
    // The target carries the mixer's name, not the line's.
    KwSoundCopyName(info.Target.szPname, sizeof(info.Target.szPname), m_name);
    // The id list and the line map grow under the same lock. The lookups below rely on each listed
    // id having a line and do not test what Find returns.
    m_destinations.push_back(info.dwLineID);
    m_lines[info.dwLineID] = line;
    return info.dwLineID;
}

DWORD CKwSoundMixerModel::AddSource(DWORD aDestinationId, DWORD aComponentType, const std::string& aName,
                                    DWORD aChannels)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_lines.find(aDestinationId);
    // Sources hang only below destinations. The SOURCE flag tells the two apart, so a source given
    // as the parent is refused like an unknown id.
    if (it == m_lines.end() || (it->second.m_info.fdwLine & MIXERLINE_LINEF_SOURCE) != 0) {
        return 0;
    }
    Line& destination = it->second;
    Line line;
    MIXERLINEA& info = line.m_info;
    info.dwDestination = destination.m_info.dwDestination;
    info.dwSource = static_cast<DWORD>(destination.m_sources.size());
    // The index counts within its destination, so source 2 of destination 1 gets 0x00010002.
    info.dwLineID = (info.dwDestination << 16) + info.dwSource;
    info.fdwLine = MIXERLINE_LINEF_ACTIVE | MIXERLINE_LINEF_SOURCE;
    info.dwComponentType = aComponentType;
    info.cChannels = aChannels;
    KwSoundCopyName(info.szShortName, sizeof(info.szShortName), aName);
    KwSoundCopyName(info.szName, sizeof(info.szName), aName);
    // Device and name of the target are taken over from the destination, but the type is then set
    // to undefined: only the destination itself stands for the wave device.
    info.Target = destination.m_info.Target;
    info.Target.dwType = MIXERLINE_TARGETTYPE_UNDEFINED;
    destination.m_sources.push_back(info.dwLineID);
    // Kept equal to the number of sources, so that callers can run dwSource from 0 to cConnections
    // - 1.
    destination.m_info.cConnections = static_cast<DWORD>(destination.m_sources.size());
    m_lines[info.dwLineID] = line;
    return info.dwLineID;
}

DWORD CKwSoundMixerModel::AddControl(DWORD aLineId, DWORD aType, const std::string& aName, LONG aMin, LONG aMax,
                                     LONG aValue, bool aUniform)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_lines.find(aLineId);
    if (it == m_lines.end()) {
        return 0;
    }
    Control control;
    MIXERCONTROLA& info = control.m_info;
    info.cbStruct = sizeof(MIXERCONTROLA);
    // Control ids are counted per mixer across all its lines, so an id alone is enough to find a
    // control.
    info.dwControlID = m_nextControl++;
    info.dwControlType = aType;
    info.fdwControl = aUniform ? MIXERCONTROL_CONTROLF_UNIFORM : 0;
    KwSoundCopyName(info.szShortName, sizeof(info.szShortName), aName);
    KwSoundCopyName(info.szName, sizeof(info.szName), aName);
    info.Bounds.lMinimum = aMin;
    info.Bounds.lMaximum = aMax;
    // One step for each unit of the range: bounds 0 to 65535 give 65535 steps.
    info.Metrics.cSteps = static_cast<DWORD>(aMax - aMin);
    control.m_lineId = aLineId;
    // A uniform control holds one value whatever the line has; otherwise there is one per channel,
    // and a line with 0 channels still gets one. The size of m_values is what later writes are
    // measured against.
    DWORD channels = aUniform ? 1 : std::max<DWORD>(1, it->second.m_info.cChannels);
    control.m_values.assign(channels, aValue);
    // mixerGetLineControlsA wants the exact number of controls from its caller, who learns it from
    // this count, so it must grow with each control.
    ++it->second.m_info.cControls;
    m_controls[info.dwControlID] = control;
    return info.dwControlID;
}

DWORD CKwSoundMixerModel::AddList(DWORD aLineId, DWORD aType, const std::string& aName,
                                  const std::vector<DWORD>& aItemLines, const std::vector<bool>& aOn)
{
    // AddControl takes m_lock itself, so it has to return before the lock below is taken. Its 0
    // for an unknown line finds no control as long as ids start above 0.
    DWORD id = AddControl(aLineId, aType, aName, 0, 1, 0, true);
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_controls.find(id);
    if (it == m_controls.end()) {
        return 0;
    }
    Control& control = it->second;
    control.m_info.fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
    control.m_info.cMultipleItems = static_cast<DWORD>(aItemLines.size());
    // A list holds one value per item instead of one per channel, so the single value made by
    // AddControl is replaced.
    control.m_values.assign(aItemLines.size(), 0);
    for (size_t i = 0; i < aItemLines.size(); ++i) {
        MIXERCONTROLDETAILS_LISTTEXTA item{};
        item.dwParam1 = aItemLines[i];
        // An item whose line is unknown stays in the list with an empty name and component type 0,
        // which keeps items and values at matching positions.
        auto line = m_lines.find(aItemLines[i]);
        if (line != m_lines.end()) {
            item.dwParam2 = line->second.m_info.dwComponentType;
            KwSoundCopyName(item.szName, sizeof(item.szName), line->second.m_info.szName);
        }
        control.m_items.push_back(item);
        // Items past the end of aOn start switched off: three lines with aOn {false, true} give
        // {0, 1, 0}.
        control.m_values[i] = i < aOn.size() && aOn[i] ? 1 : 0;
    }
    return id;
}

void CKwSoundMixerModel::SetLineFlags(DWORD aLineId, DWORD aFlags)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_lines.find(aLineId);
    if (it != m_lines.end()) {
        DWORD& flags = it->second.m_info.fdwLine;
        // The SOURCE bit always stays as the line was created, whatever aFlags holds, because
        // AddSource tells destinations from sources by it. The other bits are replaced, so ACTIVE
        // has to be passed again to remain set.
        flags = (flags & MIXERLINE_LINEF_SOURCE) | (aFlags & ~MIXERLINE_LINEF_SOURCE);
    }
}

void CKwSoundMixerModel::SetControlFlags(DWORD aControlId, DWORD aFlags)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_controls.find(aControlId);
    if (it != m_controls.end()) {
        // The whole word is replaced, including the UNIFORM and MULTIPLE bits set at creation; a
        // caller that wants them kept passes them again.
        it->second.m_info.fdwControl = aFlags;
    }
}

void CKwSoundMixerModel::SetWriteHook(WriteHook aHook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Store copies the hook under this lock, so a write already under way finishes with the hook
    // it started with. An empty hook lets writes through unasked.
    m_hook = std::move(aHook);
}

std::string CKwSoundMixerModel::Name() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_name;
}

DWORD CKwSoundMixerModel::Destinations() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<DWORD>(m_destinations.size());
}

// Callers hold m_lock, which is not recursive, so it is not taken here. The pointer leads into the
// map; the callers copy the line before they release the lock.
const CKwSoundMixerModel::Line* CKwSoundMixerModel::Find(DWORD aLineId) const
{
    auto it = m_lines.find(aLineId);
    return it == m_lines.end() ? nullptr : &it->second;
}

bool CKwSoundMixerModel::LineByDestination(DWORD aDestination, MIXERLINEA* aLine) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aDestination >= m_destinations.size()) {
        return false;
    }
    *aLine = Find(m_destinations[aDestination])->m_info;
    return true;
}

bool CKwSoundMixerModel::LineBySource(DWORD aDestination, DWORD aSource, MIXERLINEA* aLine) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (aDestination >= m_destinations.size()) {
        return false;
    }
    const Line* destination = Find(m_destinations[aDestination]);
    // aSource counts within this destination, not across the mixer.
    if (aSource >= destination->m_sources.size()) {
        return false;
    }
    *aLine = Find(destination->m_sources[aSource])->m_info;
    return true;
}

bool CKwSoundMixerModel::LineById(DWORD aLineId, MIXERLINEA* aLine) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Line* line = Find(aLineId);
    if (line == nullptr) {
        return false;
    }
    *aLine = line->m_info;
    return true;
}

bool CKwSoundMixerModel::LineByComponentType(DWORD aComponentType, MIXERLINEA* aLine) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Each destination is tested before its own sources, and those before the next destination.
    // The first match wins, so a source of destination 0 comes ahead of destination 1 itself.
    for (DWORD id : m_destinations) {
        const Line* destination = Find(id);
        if (destination->m_info.dwComponentType == aComponentType) {
            *aLine = destination->m_info;
            return true;
        }
        for (DWORD source : destination->m_sources) {
            if (Find(source)->m_info.dwComponentType == aComponentType) {
                *aLine = Find(source)->m_info;
                return true;
            }
        }
    }
    return false;
}

bool CKwSoundMixerModel::LineByTarget(DWORD aTargetType, DWORD aTargetDevice, MIXERLINEA* aLine) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (DWORD id : m_destinations) {
        const Line* destination = Find(id);
        // Sources are not searched, as their target type is undefined. A device of -1 matches
        // whichever device the destination names.
        if (destination->m_info.Target.dwType == aTargetType &&
            (aTargetDevice == static_cast<DWORD>(-1) || destination->m_info.Target.dwDeviceID == aTargetDevice)) {
            *aLine = destination->m_info;
            return true;
        }
    }
    return false;
}

std::vector<CKwSoundMixerModel::Control> CKwSoundMixerModel::ControlsOf(DWORD aLineId) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Control> out;
    for (const auto& [id, control] : m_controls) {
        if (control.m_lineId == aLineId) {
            // The controls are copies, so the caller can use them without the lock, but they do
            // not follow later changes.
            out.push_back(control);
        }
    }
    return out;
}

bool CKwSoundMixerModel::ControlById(DWORD aControlId, Control* aControl) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_controls.find(aControlId);
    if (it == m_controls.end()) {
        return false;
    }
    *aControl = it->second;
    return true;
}

MMRESULT CKwSoundMixerModel::Get(DWORD aControlId, std::vector<LONG>* aValues) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_controls.find(aControlId);
    if (it == m_controls.end()) {
        return MIXERR_INVALCONTROL;
    }
    *aValues = it->second.m_values;
    return MMSYSERR_NOERROR;
}

MMRESULT CKwSoundMixerModel::Set(DWORD aControlId, const std::vector<LONG>& aValues)
{
    // The path for mixer callers: the write hook is asked first and can refuse the value.
    return Store(aControlId, aValues, true);
}

MMRESULT CKwSoundMixerModel::SetFromOutside(DWORD aControlId, const std::vector<LONG>& aValues)
{
    // The path for changes that already happened elsewhere: the same checks and messages, but the
    // hook is skipped, so the change is not handed back to it.
    return Store(aControlId, aValues, false);
}

// Checks the values, asks the hook, stores and then notifies. A refusal at any step leaves the old
// values in place and sends no message.
MMRESULT CKwSoundMixerModel::Store(DWORD aControlId, const std::vector<LONG>& aValues, bool aHook)
{
    bool changed = false;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        auto it = m_controls.find(aControlId);
        if (it == m_controls.end()) {
            return MIXERR_INVALCONTROL;
        }
        Control& control = it->second;
        std::vector<LONG> values = aValues;
        if (values.size() != control.m_values.size()) {
            // One value for every channel of a uniform write.
            if (values.size() != 1 || control.m_items.size() > 0) {
                return MIXERR_INVALVALUE;
            }
            values.assign(control.m_values.size(), aValues[0]);
        }
        bool list = IsList(control.m_info.dwControlType);
        int on = 0;
        for (LONG value : values) {
            // List values are strictly 0 or 1. Other values must lie within the bounds, both ends
            // included; one bad channel refuses the whole write.
            if (list ? (value != 0 && value != 1)
                     : (value < control.m_info.Bounds.lMinimum || value > control.m_info.Bounds.lMaximum)) {
                return MIXERR_INVALVALUE;
            }
            on += value != 0;
        }
        // A mux selects exactly one item: {0, 1, 0} passes, while {0, 0, 0} and {1, 1, 0} are
        // refused.
        if (control.m_info.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX && on != 1) {
            return MIXERR_INVALVALUE;
        }
        if (aHook && m_hook) {
            WriteHook hook = m_hook;
            // The hook gets copies and runs without the lock, so it may call back into this model;
            // with the lock held, such a call would deadlock.
            Control copy = control;
            guard.unlock();
            if (MMRESULT refused = hook(copy, values); refused != MMSYSERR_NOERROR) {
                return refused;
            }
            guard.lock();
            // The map may have changed while the lock was released, so the control is looked up
            // again instead of trusting the old iterator.
            it = m_controls.find(aControlId);
            if (it == m_controls.end()) {
                return MIXERR_INVALCONTROL;
            }
        }
        // Compared with the values held now, not those from before the hook. If the hook has
        // already stored the same values through SetFromOutside, this write adds no second
        // message.
        changed = it->second.m_values != values;
        it->second.m_values = values;
    }
    if (changed) {
        // Sent after the scope above has released the lock, because Tell takes it again. Writing
        // the same values again sends nothing.
        Tell(MM_MIXM_CONTROL_CHANGE, aControlId);
    }
    return MMSYSERR_NOERROR;
}

void CKwSoundMixerModel::LineChangedFromOutside(DWORD aLineId, DWORD aFlags)
{
    // The flags are stored first, so a listener that asks for the line on this message sees the
    // new state. Unlike a control write, this notifies even if nothing changed.
    SetLineFlags(aLineId, aFlags);
    Tell(MM_MIXM_LINE_CHANGE, aLineId);
}

void CKwSoundMixerModel::Tell(UINT aMessage, DWORD aId)
{
    std::map<int, Listener> listeners;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Listeners are called from a copy with the lock released, so they may query the model or
        // add and remove listeners. Such changes count from the next message on; a listener
        // removed meanwhile can still get this one.
        listeners = m_listeners;
    }
    for (auto& [id, listener] : listeners) {
        listener(aMessage, aId);
    }
}

int CKwSoundMixerModel::AddListener(Listener aListener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Ids are counted up and not reused after a removal, so a stale id cannot remove someone
    // else's listener.
    int id = m_nextListener++;
    m_listeners[id] = std::move(aListener);
    return id;
}

void CKwSoundMixerModel::RemoveListener(int aId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An unknown id is ignored.
    m_listeners.erase(aId);
}

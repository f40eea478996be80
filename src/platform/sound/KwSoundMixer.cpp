// The mixer calls over the back end's mixer models.
#include "KwSoundMixer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "KwPlatformMsgQueue.h"
#include "KwSoundBackend.h"
#include "KwSoundMixerModel.h"
#include "internal/KwSoundInternal.h"

namespace {

// What one mixerOpen leaves behind until mixerClose. The shared pointer keeps the model alive
// while the handle is open, even if the back end lets go of it.
struct CKwOpenMixer
{
    std::shared_ptr<CKwSoundMixerModel> m_model;
    UINT m_index = 0;
    // The id from AddListener, or 0 when the open asked for no window messages. mixerClose reads 0
    // as nothing to remove, so a listener's id must not be 0.
    int m_listener = 0;
};

// Guards the table of open mixers. It is not recursive, so code that holds it must not call
// Resolve with a mixer handle.
std::mutex& MixerLock()
{
    static std::mutex lock;
    return lock;
}
std::map<UINT_PTR, CKwOpenMixer>& OpenMixers()
{
    static std::map<UINT_PTR, CKwOpenMixer> table;
    return table;
}

// The mixer an object names: a mixer number or handle, or the mixer of a wave device (number or handle).
MMRESULT Resolve(UINT_PTR aObject, DWORD aFlags, std::shared_ptr<CKwSoundMixerModel>* aModel, UINT* aIndex)
{
    DWORD kind = aFlags & MIXER_OBJECTF_TYPEMASK;
    if (kind == MIXER_OBJECTF_HMIXER) {
        // A handle is answered from the table alone: it gives the model and index recorded at
        // mixerOpen and needs no current back end.
        std::lock_guard<std::mutex> guard(MixerLock());
        auto it = OpenMixers().find(aObject);
        if (it == OpenMixers().end()) {
            return MMSYSERR_INVALHANDLE;
        }
        *aModel = it->second.m_model;
        *aIndex = it->second.m_index;
        return MMSYSERR_NOERROR;
    }
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    if (!backend) {
        return MMSYSERR_NODRIVER;
    }
    // This one copy of the list serves both the range checks and the final pick, so a checked
    // index stays valid for it even if the back end's mixers change meanwhile.
    std::vector<std::shared_ptr<CKwSoundMixerModel>> mixers = backend->Mixers();
    int index = -1;
    if (kind == MIXER_OBJECTF_MIXER) {
        index = static_cast<int>(aObject);
        // The whole aObject is compared, not the narrowed index, so a value too large for int is
        // turned down before index is used. With two mixers, 0 and 1 pass and 2 gives
        // MMSYSERR_BADDEVICEID.
        if (aObject >= mixers.size()) {
            return MMSYSERR_BADDEVICEID;
        }
    } else if (kind == MIXER_OBJECTF_WAVEIN || kind == MIXER_OBJECTF_HWAVEIN || kind == MIXER_OBJECTF_WAVEOUT ||
               kind == MIXER_OBJECTF_HWAVEOUT) {
        bool capture = kind == MIXER_OBJECTF_WAVEIN || kind == MIXER_OBJECTF_HWAVEIN;
        // For a device number this is already the answer; for a wave handle the call below
        // replaces it with the number of the device behind that handle.
        UINT device = static_cast<UINT>(aObject);
        if ((kind & MIXER_OBJECTF_HANDLE) != 0) {
            MMRESULT found = capture ? waveInGetID(reinterpret_cast<HWAVEIN>(aObject), &device)
                                     : waveOutGetID(reinterpret_cast<HWAVEOUT>(aObject), &device);
            if (found != MMSYSERR_NOERROR) {
                return MMSYSERR_INVALHANDLE;
            }
        } else if (device != WAVE_MAPPER && device >= backend->Devices(capture).size()) {
            return MMSYSERR_BADDEVICEID;
        }
        // WAVE_MAPPER skips the range check and reaches MixerOf as -1, while a real device keeps
        // its number. An answer outside the mixer list counts as no driver.
        index = backend->MixerOf(capture, device == WAVE_MAPPER ? -1 : static_cast<int>(device));
        if (index < 0 || static_cast<size_t>(index) >= mixers.size()) {
            return MMSYSERR_NODRIVER;
        }
    } else {
        return MMSYSERR_INVALFLAG;
    }
    *aModel = mixers[index];
    *aIndex = static_cast<UINT>(index);
    return MMSYSERR_NOERROR;
}

// Object arguments are numbers carried in a pointer type. The calls here turn them back into
// numbers and never dereference them.
UINT_PTR MixerId(const void* aHandle)
{
    return reinterpret_cast<UINT_PTR>(aHandle);
}

// The control a details record names and its layout (items per channel, channels), after the checks both detail
// calls make.
struct CKwDetailsTarget
{
    std::shared_ptr<CKwSoundMixerModel> m_model;
    CKwSoundMixerModel::Control m_control;
    size_t m_items = 1;
    size_t m_channels = 1;
};

MMRESULT DetailsTarget(HMIXEROBJ aObject, const MIXERCONTROLDETAILS* aDetails, DWORD aFlags, CKwDetailsTarget* aTarget)
{
    // The null test has to come first, since the other tests read the record. cbDetails is left to
    // the callers because its minimum depends on the query.
    if (aDetails == nullptr || aDetails->cbStruct < sizeof(MIXERCONTROLDETAILS) || aDetails->paDetails == nullptr ||
        aDetails->cChannels == 0) {
        return MMSYSERR_INVALPARAM;
    }
    UINT index = 0;
    if (MMRESULT found = Resolve(MixerId(aObject), aFlags & MIXER_OBJECTF_TYPEMASK, &aTarget->m_model, &index);
        found != MMSYSERR_NOERROR) {
        return found;
    }
    // m_control is a copy, good for the layout and the item texts. Current values are read and
    // written through the model again.
    if (!aTarget->m_model->ControlById(aDetails->dwControlID, &aTarget->m_control)) {
        return MIXERR_INVALCONTROL;
    }
    const CKwSoundMixerModel::Control& control = aTarget->m_control;
    // The layout follows from the two vectors: 2 values and no items give 1 item and 2 channels, a
    // list of 3 items with 3 values gives 3 items and 1 channel.
    aTarget->m_items = std::max<size_t>(1, control.m_items.size());
    aTarget->m_channels = control.m_values.size() / aTarget->m_items;
    // cMultipleItems counts only for controls with items and is ignored otherwise. Besides the
    // full channel count, a count of 1 is accepted: reading then gives the first channel, writing
    // sets them all.
    if ((!control.m_items.empty() && aDetails->cMultipleItems != aTarget->m_items) ||
        (aDetails->cChannels != 1 && aDetails->cChannels != aTarget->m_channels)) {
        return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

} // namespace

extern "C" {

UINT mixerGetNumDevs()
{
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    // No current back end means no mixers, not an error.
    return backend ? static_cast<UINT>(backend->Mixers().size()) : 0;
}

MMRESULT mixerGetDevCapsA(UINT_PTR aMixerId, LPMIXERCAPSA aCaps, UINT aSize)
{
    // An injected result comes before everything else: it is returned without looking at the
    // arguments or writing to them. The other calls that ask KwSoundInjected keep the same order.
    if (MMRESULT injected = KwSoundInjected("mixerGetDevCapsA"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if (aCaps == nullptr || aSize < sizeof(MIXERCAPSA)) {
        return MMSYSERR_INVALPARAM;
    }
    std::shared_ptr<CKwSoundMixerModel> model;
    UINT index = 0;
    // There is no flags argument, so the value itself decides: 0x0FFF and below is a mixer number,
    // 0x1000 and above is looked up as an open handle.
    DWORD kind = aMixerId >= 0x1000 ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER;
    if (MMRESULT found = Resolve(aMixerId, kind, &model, &index); found != MMSYSERR_NOERROR) {
        return found;
    }
    *aCaps = MIXERCAPSA{};
    aCaps->wMid = 1;
    aCaps->wPid = 3;
    aCaps->vDriverVersion = 0x0100;
    KwSoundCopyName(aCaps->szPname, sizeof(aCaps->szPname), model->Name());
    aCaps->cDestinations = model->Destinations();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER aMixer, UINT aMixerId, DWORD_PTR aCallback, DWORD_PTR, DWORD aFlags)
{
    if (MMRESULT injected = KwSoundInjected("mixerOpen"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if (aMixer == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    DWORD callback = aFlags & CALLBACK_TYPEMASK;
    if (callback != CALLBACK_NULL && callback != CALLBACK_WINDOW) {
        return MMSYSERR_INVALFLAG;
    }
    HWND window = reinterpret_cast<HWND>(aCallback);
    // CALLBACK_WINDOW with a null window is accepted and gets no messages. A window that is given
    // must exist at this moment.
    if (callback == CALLBACK_WINDOW && aCallback != 0 && !IsWindow(window)) {
        return MMSYSERR_INVALPARAM;
    }
    CKwOpenMixer entry;
    // Resolve may take MixerLock itself, so it runs before the lock is held below. It is also the
    // last check, so a refused open leaves neither a listener nor a table entry behind.
    if (MMRESULT found = Resolve(aMixerId, aFlags & MIXER_OBJECTF_TYPEMASK, &entry.m_model, &entry.m_index);
        found != MMSYSERR_NOERROR) {
        return found;
    }
    // The id is drawn before the listener is made, because the lambda captures it by value and
    // sends it as the message's WPARAM.
    UINT_PTR id = KwSoundNextHandleId();
    if (callback == CALLBACK_WINDOW && aCallback != 0) {
        // The lambda holds the window and id but not the model; a model owning a listener that
        // shares ownership of it would never be freed. Posting only queues the message, so the
        // thread that made the change does not wait for the window.
        entry.m_listener = entry.m_model->AddListener([window, id](UINT aMessage, DWORD aChanged) {
            PostMessageA(window, aMessage, static_cast<WPARAM>(id), static_cast<LPARAM>(aChanged));
        });
    }
    {
        std::lock_guard<std::mutex> guard(MixerLock());
        OpenMixers()[id] = entry;
    }
    *aMixer = reinterpret_cast<HMIXER>(id);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER aMixer)
{
    CKwOpenMixer entry;
    {
        std::lock_guard<std::mutex> guard(MixerLock());
        auto it = OpenMixers().find(MixerId(aMixer));
        if (it == OpenMixers().end()) {
            return MMSYSERR_INVALHANDLE;
        }
        // Copying and erasing under one lock lets just one of two racing closes find the handle;
        // the other gets MMSYSERR_INVALHANDLE. The copy keeps the model alive for RemoveListener,
        // which runs after this lock is released.
        entry = it->second;
        OpenMixers().erase(it);
    }
    if (entry.m_listener != 0) {
        entry.m_model->RemoveListener(entry.m_listener);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetID(HMIXEROBJ aObject, UINT* aMixerId, DWORD aFlags)
{
    if (MMRESULT injected = KwSoundInjected("mixerGetID"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if (aMixerId == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    std::shared_ptr<CKwSoundMixerModel> model;
    // Resolve writes its outputs only on success, so a failure leaves *aMixerId as it was. The
    // model is received because Resolve needs somewhere to put it.
    return Resolve(MixerId(aObject), aFlags & MIXER_OBJECTF_TYPEMASK, &model, aMixerId);
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ aObject, LPMIXERLINEA aLine, DWORD aFlags)
{
    if (MMRESULT injected = KwSoundInjected("mixerGetLineInfoA"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if (aLine == nullptr || aLine->cbStruct < sizeof(MIXERLINEA)) {
        return MMSYSERR_INVALPARAM;
    }
    std::shared_ptr<CKwSoundMixerModel> model;
    UINT index = 0;
    if (MMRESULT found = Resolve(MixerId(aObject), aFlags & MIXER_OBJECTF_TYPEMASK, &model, &index);
        found != MMSYSERR_NOERROR) {
        return found;
    }
    // The answer is built in a local, since the caller's record holds the search keys and has to
    // stay unchanged when the search fails.
    MIXERLINEA line{};
    bool found = false;
    switch (aFlags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        found = model->LineByDestination(aLine->dwDestination, &line);
        break;
    case MIXER_GETLINEINFOF_SOURCE:
        found = model->LineBySource(aLine->dwDestination, aLine->dwSource, &line);
        break;
    case MIXER_GETLINEINFOF_LINEID:
        found = model->LineById(aLine->dwLineID, &line);
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        found = model->LineByComponentType(aLine->dwComponentType, &line);
        break;
    case MIXER_GETLINEINFOF_TARGETTYPE:
        // The target type alone is the key: -1 lets any device match, and the first such
        // destination wins.
        found = model->LineByTarget(aLine->Target.dwType, static_cast<DWORD>(-1), &line);
        break;
    default:
        return MMSYSERR_INVALFLAG;
    }
    if (!found) {
        return MIXERR_INVALLINE;
    }
    // The caller's own size goes back into the record, also when it is larger than MIXERLINEA; the
    // bytes beyond the structure are not written.
    line.cbStruct = aLine->cbStruct;
    line.dwUser = 0;
    *aLine = line;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ aObject, LPMIXERLINECONTROLSA aControls, DWORD aFlags)
{
    if (MMRESULT injected = KwSoundInjected("mixerGetLineControlsA"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if (aControls == nullptr || aControls->cbStruct < sizeof(MIXERLINECONTROLSA) ||
        aControls->cbmxctrl < sizeof(MIXERCONTROLA) || aControls->pamxctrl == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    std::shared_ptr<CKwSoundMixerModel> model;
    UINT index = 0;
    if (MMRESULT found = Resolve(MixerId(aObject), aFlags & MIXER_OBJECTF_TYPEMASK, &model, &index);
        found != MMSYSERR_NOERROR) {
        return found;
    }
    // Records lie cbmxctrl bytes apart, which may be more than the structure's size: with cbmxctrl
    // 160, record 2 starts at byte 320. The check above ensures that a record fits its slot.
    auto put = [&](size_t aAt, const MIXERCONTROLA& aInfo) {
        auto* slot =
            reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<BYTE*>(aControls->pamxctrl) + aAt * aControls->cbmxctrl);
        *slot = aInfo;
        slot->cbStruct = aControls->cbmxctrl;
    };
    DWORD query = aFlags & MIXER_GETLINECONTROLSF_QUERYMASK;
    // This query finds the control by its id alone and returns the line id, so it has to be
    // handled before dwLineID is used as a key below.
    if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        CKwSoundMixerModel::Control control;
        if (!model->ControlById(aControls->dwControlID, &control)) {
            return MIXERR_INVALCONTROL;
        }
        aControls->dwLineID = control.m_lineId;
        put(0, control.m_info);
        return MMSYSERR_NOERROR;
    }
    MIXERLINEA line{};
    if (!model->LineById(aControls->dwLineID, &line)) {
        return MIXERR_INVALLINE;
    }
    std::vector<CKwSoundMixerModel::Control> controls = model->ControlsOf(aControls->dwLineID);
    if (query == MIXER_GETLINECONTROLSF_ALL) {
        // The count must match exactly, as that many records are written: for 3 controls, both 2
        // and 4 are refused. A line without controls is refused here too.
        if (aControls->cControls != controls.size() || controls.empty()) {
            return MMSYSERR_INVALPARAM;
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            put(i, controls[i].m_info);
        }
        return MMSYSERR_NOERROR;
    }
    if (query == MIXER_GETLINECONTROLSF_ONEBYTYPE) {
        // The first control of the wanted type wins; further ones of that type are not reported.
        for (const auto& control : controls) {
            if (control.m_info.dwControlType == aControls->dwControlType) {
                put(0, control.m_info);
                return MMSYSERR_NOERROR;
            }
        }
        return MIXERR_INVALCONTROL;
    }
    return MMSYSERR_INVALFLAG;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ aObject, LPMIXERCONTROLDETAILS aDetails, DWORD aFlags)
{
    if (MMRESULT injected = KwSoundInjected("mixerGetControlDetailsA"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    CKwDetailsTarget target;
    if (MMRESULT checked = DetailsTarget(aObject, aDetails, aFlags, &target); checked != MMSYSERR_NOERROR) {
        return checked;
    }
    const CKwSoundMixerModel::Control& control = target.m_control;
    const size_t items = target.m_items;
    const bool multiple = !control.m_items.empty();
    DWORD query = aFlags & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        // Only controls with items have texts, and each slot must hold a whole text record.
        if (!multiple || aDetails->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA)) {
            return MMSYSERR_INVALPARAM;
        }
        for (size_t i = 0; i < items; ++i) {
            std::memcpy(static_cast<BYTE*>(aDetails->paDetails) + i * aDetails->cbDetails, &control.m_items[i],
                        sizeof(MIXERCONTROLDETAILS_LISTTEXTA));
        }
        return MMSYSERR_NOERROR;
    }
    if (query != MIXER_GETCONTROLDETAILSF_VALUE) {
        return MMSYSERR_INVALFLAG;
    }
    if (aDetails->cbDetails < sizeof(LONG)) {
        return MMSYSERR_INVALPARAM;
    }
    std::vector<LONG> values;
    if (MMRESULT got = target.m_model->Get(aDetails->dwControlID, &values); got != MMSYSERR_NOERROR) {
        return got;
    }
    // Channel-major: every item of the first channel, then of the next.
    size_t count = aDetails->cChannels * items;
    // Slots are cbDetails apart but only a LONG is written to each: with cbDetails 8, value 1 goes
    // to bytes 8 to 11. memcpy keeps this independent of the buffer's alignment.
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(static_cast<BYTE*>(aDetails->paDetails) + i * aDetails->cbDetails, &values[i], sizeof(LONG));
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ aObject, LPMIXERCONTROLDETAILS aDetails, DWORD aFlags)
{
    if (MMRESULT injected = KwSoundInjected("mixerSetControlDetails"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if ((aFlags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) {
        return MMSYSERR_INVALFLAG;
    }
    CKwDetailsTarget target;
    if (MMRESULT checked = DetailsTarget(aObject, aDetails, aFlags, &target); checked != MMSYSERR_NOERROR) {
        return checked;
    }
    if (aDetails->cbDetails < sizeof(LONG)) {
        return MMSYSERR_INVALPARAM;
    }
    const size_t items = target.m_items;
    const size_t channels = target.m_channels;
    std::vector<LONG> values(aDetails->cChannels * items);
    for (size_t i = 0; i < values.size(); ++i) {
        std::memcpy(&values[i], static_cast<const BYTE*>(aDetails->paDetails) + i * aDetails->cbDetails, sizeof(LONG));
    }
    // On a two-channel control, a single value 300 becomes {300, 300}, which is the full count the
    // model stores.
    if (aDetails->cChannels == 1 && channels > 1) {
        // One channel's values stand for every channel.
        std::vector<LONG> all;
        for (size_t c = 0; c < channels; ++c) {
            all.insert(all.end(), values.begin(), values.end());
        }
        values = all;
    }
    // The model checks the range, asks the write hook and notifies listeners, so a caller that
    // opened the mixer with a window also hears of its own change.
    return target.m_model->Set(aDetails->dwControlID, values);
}

} // extern "C"

/*
 * Maps a level of 0 .. 100 onto either two mixer faders in series or an endpoint volume, and turns
 * hardware changes back into levels and sink calls. SetLevel stores the level and picks the path
 * by m_bEndpointMode; on the mixer path SetLevelByMixer splits the level over the faders. Mixer
 * messages enter through OnMixerLineChange and OnMixerControlChange, which stay silent in endpoint
 * mode, where the callback objects talk to the sink instead. Close lets go of what the current
 * mode uses and clears the sink, which also silences both handlers.
 */
#include "MixerControl.h"

#include <cstdint>
#include <vector>

namespace {

constexpr uint64_t kMixerFaderTop = 65535;
constexpr uint64_t kMixerFaderSpan = 65536;
// Times 16 this is nearly 2^32, the size of the product of two full faders.
constexpr uint64_t kMixerQuarterScale = 268435455; // 2^28 - 1

HMIXEROBJ MixerObject(HMIXER aMixer)
{
    return reinterpret_cast<HMIXEROBJ>(aMixer);
}

// FALSE covers a line without such a control as well as any other mixer error, so callers cannot
// tell the two apart.
BOOL MixerFindControl(HMIXER aMixer, DWORD aLine, DWORD aType, MIXERCONTROLA& aControl)
{
    aControl = MIXERCONTROLA{};
    aControl.cbStruct = sizeof(aControl);
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = aLine;
    controls.dwControlType = aType;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(aControl);
    controls.pamxctrl = &aControl;
    return ::mixerGetLineControlsA(MixerObject(aMixer), &controls,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}

long MixerReadFirstItem(HMIXER aMixer, DWORD aControlId)
{
    MIXERCONTROLDETAILS_UNSIGNED value{};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = aControlId;
    // With one channel the mixer treats all channels of the control alike, so a stereo fader is a
    // single value here.
    details.cChannels = 1;
    details.cbDetails = sizeof(value);
    details.paDetails = &value;
    if (::mixerGetControlDetailsA(MixerObject(aMixer), &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
        return -1;
    }
    // Volumes lie in 0 .. 65535 and a mute is 0 or 1, which leaves -1 free as the failure mark.
    return static_cast<long>(value.dwValue);
}

// Scales aLevel / aScale to a fader value, rounded by adding half the divisor: 50 of 100 gives
// (3276750 + 50) / 100 = 32768. Zero or negative input gives 0, and a level above the scale is
// capped at the top.
DWORD MixerMulDivLevel(int aLevel, int aScale)
{
    if (aScale <= 0 || aLevel <= 0) {
        return 0;
    }
    const uint64_t value = (static_cast<uint64_t>(aLevel) * kMixerFaderTop + static_cast<uint64_t>(aScale) / 2) /
                           static_cast<uint64_t>(aScale);
    return static_cast<DWORD>(value > kMixerFaderTop ? kMixerFaderTop : value);
}

} // namespace

CMixerControl::~CMixerControl() = default;

int CMixerControl::LevelOfFaders(DWORD aMain, DWORD aPartner)
{
    if (aMain >= kMixerFaderTop && aPartner >= kMixerFaderTop) {
        return 100;
    }
    // 64-bit, since two full faders times 100 do not fit in 32 bits. Faders 32768 and 65535 give
    // exactly 50.
    const uint64_t product = static_cast<uint64_t>(aMain) * aPartner * 100;
    const uint64_t span = kMixerFaderTop * kMixerFaderSpan;
    return static_cast<int>((2 * product + span) / (2 * span));
}

int CMixerControl::LevelOfMain(DWORD aMain)
{
    // Adding half the divisor rounds to nearest: 32768 gives 6619135 / 131070 = 50, and 65535
    // gives 100.
    return static_cast<int>((static_cast<uint64_t>(aMain) * 200 + kMixerFaderTop) / (2 * kMixerFaderTop));
}

long CMixerControl::GetLineVolume(HMIXER aMixer, DWORD aLine)
{
    MIXERCONTROLA control{};
    if (!MixerFindControl(aMixer, aLine, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
        return -1;
    }
    return MixerReadFirstItem(aMixer, control.dwControlID);
}

long CMixerControl::GetLineMute(HMIXER aMixer, DWORD aLine)
{
    MIXERCONTROLA control{};
    if (!MixerFindControl(aMixer, aLine, MIXERCONTROL_CONTROLTYPE_MUTE, control)) {
        return -1;
    }
    return MixerReadFirstItem(aMixer, control.dwControlID);
}

BOOL CMixerControl::SetLineVolume(HMIXER aMixer, DWORD aLine, DWORD aValue)
{
    MIXERCONTROLA control{};
    // A fader that cannot be read is not written either; the value read here is dropped.
    if (!MixerFindControl(aMixer, aLine, MIXERCONTROL_CONTROLTYPE_VOLUME, control) ||
        MixerReadFirstItem(aMixer, control.dwControlID) < 0) {
        return FALSE;
    }
    MIXERCONTROLDETAILS_UNSIGNED value{aValue};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cbDetails = sizeof(value);
    details.paDetails = &value;
    return ::mixerSetControlDetails(MixerObject(aMixer), &details,
                                    MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// Sets the main fader so that its product with the partner fader matches aLevel / aScale. The
// partner keeps its place as long as the main fader can reach the level alone; it is moved for
// level 0, or when the main fader would pass its top or drop to its lowest step.
BOOL CMixerControl::SetLevelByMixer(int aKind, int aScale, int aLevel)
{
    const bool playback = aKind == kPlayback;
    HMIXER mixer = playback ? m_hPlaybackMixer : m_hRecordMixer;
    const DWORD main = playback ? m_dwPlaybackMainLine : m_dwRecordMainLine;
    const DWORD partner = playback ? m_dwPlaybackPartnerLine : m_dwRecordPartnerLine;
    const BOOL single = playback ? m_bPlaybackSingle : m_bRecordSingle;
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwLineID = main;
    // Checks that the main line still answers before any fader is moved.
    if (::mixerGetLineInfoA(MixerObject(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID) !=
        MMSYSERR_NOERROR) {
        return FALSE;
    }
    // Fallback for a main line without a usable volume control: the partner then carries the whole
    // level.
    auto partnerOnly = [&]() -> BOOL {
        if (GetLineVolume(mixer, partner) < 0) {
            return FALSE;
        }
        return SetLineVolume(mixer, partner, MixerMulDivLevel(aLevel, aScale));
    };
    MIXERCONTROLA control{};
    if (!MixerFindControl(mixer, main, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
        return partnerOnly();
    }
    const DWORD channels = (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0 ? 1 : 1;
    const DWORD items = (control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) != 0 && control.cMultipleItems > 0
                            ? control.cMultipleItems
                            : 1;
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(static_cast<size_t>(items) * channels);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = control.dwControlID;
    details.cChannels = channels;
    // The mixer expects 0 here for a control that is not a multiple-item one.
    details.cMultipleItems = items > 1 ? items : 0;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = values.data();
    // Reading first fills in all items, so the write at the end changes the first and puts the
    // others back as they were.
    if (::mixerGetControlDetailsA(MixerObject(mixer), &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
        return FALSE;
    }
    if (!playback && GetLineVolume(mixer, main) < 0) {
        return partnerOnly();
    }
    long s = GetLineVolume(mixer, partner);
    // The partner value is a divisor below. Counting 0 as 1 drives the main fader past its top,
    // and that branch then raises the partner.
    if (s == 0) {
        s = 1;
    }
    uint64_t m = 0;
    // Without a readable partner, or in single mode, the main fader carries the level alone.
    if (s < 0 || single) {
        m = MixerMulDivLevel(aLevel, aScale);
    } else if (aLevel <= 0) {
        // Silence sets both faders to 0; the main one follows in the common write at the end.
        SetLineVolume(mixer, partner, 0);
        m = 0;
    } else {
        // About level / scale x 2^32, split over the two faders; 64-bit so that no step wraps.
        const uint64_t t = static_cast<uint64_t>(aLevel) * kMixerQuarterScale / static_cast<uint64_t>(aScale) * 16;
        // Level 50 of 100 gives t = 2147483632; with the partner at 65535 the main fader becomes
        // 32768.
        m = t / static_cast<uint64_t>(s);
        // The partner is too low: at 16384 the same t asks for 131071, so the main fader goes to
        // its top and the partner is raised to t / 65535 = 32768.
        if (m > kMixerFaderTop) {
            m = kMixerFaderTop;
            const uint64_t rest = t / kMixerFaderTop;
            SetLineVolume(mixer, partner, static_cast<DWORD>(rest > kMixerFaderTop ? kMixerFaderTop : rest));
        } else if (m <= 1) {
            m = 1;
            SetLineVolume(mixer, partner, static_cast<DWORD>(t > kMixerFaderTop ? kMixerFaderTop : t));
        }
    }
    values[0].dwValue = static_cast<DWORD>(m);
    return ::mixerSetControlDetails(MixerObject(mixer), &details,
                                    MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// The level is stored before the hardware is touched, so GetLevel returns it even if the device
// refuses it. The result is TRUE whatever the device answers, and an unknown kind changes nothing.
BOOL CMixerControl::SetLevel(int aKind, int aLevel)
{
    if (aKind != kPlayback && aKind != kRecording) {
        return TRUE;
    }
    (aKind == kPlayback ? m_nPlaybackLevel : m_nRecordLevel) = aLevel;
    if (m_bEndpointMode) {
        IAudioEndpointVolume* volume = aKind == kPlayback ? m_pPlaybackVolume : m_pRecordVolume;
        if (volume != nullptr) {
            // The own context lets OnNotify recognise the resulting notification and drop it.
            volume->SetMasterVolumeLevelScalar(static_cast<float>(aLevel) * 0.01f, &KwMixerOwnContext());
        }
    } else {
        SetLevelByMixer(aKind, 100, aLevel);
    }
    return TRUE;
}

int CMixerControl::GetLevel(int aKind) const
{
    if (aKind == kPlayback) {
        return m_nPlaybackLevel;
    }
    return aKind == kRecording ? m_nRecordLevel : 0;
}

// A missing endpoint, a failed query and a line without a mute control (-1 from GetLineMute) all
// read as not muted.
BOOL CMixerControl::GetPlaybackMute()
{
    if (m_bEndpointMode) {
        BOOL muted = FALSE;
        if (m_pPlaybackVolume == nullptr || m_pPlaybackVolume->GetMute(&muted) < 0) {
            return FALSE;
        }
        return muted;
    }
    return GetLineMute(m_hPlaybackMixer, m_dwPlaybackMainLine) > 0 ? TRUE : FALSE;
}

int CMixerControl::OnMixerLineChange(HMIXER aMixer)
{
    if (m_bEndpointMode || m_pSink == nullptr) {
        return 0;
    }
    if (aMixer == m_hRecordMixer) {
        m_pSink->OnMuteChanged(kRecording, FALSE);
    } else if (aMixer == m_hPlaybackMixer) {
        m_pSink->OnMuteChanged(kPlayback, GetPlaybackMute());
    }
    return 0;
}

BOOL CMixerControl::GetControlValue(HMIXER aMixer, DWORD aControlId, int& aKind, DWORD& aComponent, DWORD& aValue,
                                    long& aOther)
{
    MIXERCONTROLA control{};
    control.cbStruct = sizeof(control);
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwControlID = aControlId;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    if (::mixerGetLineControlsA(MixerObject(aMixer), &controls,
                                MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID) != MMSYSERR_NOERROR) {
        return FALSE;
    }
    // A query by control id makes the mixer fill in the line that owns the control.
    const DWORD line = controls.dwLineID;
    DWORD other = 0;
    if (aMixer == m_hPlaybackMixer && (line == m_dwPlaybackMainLine || line == m_dwPlaybackPartnerLine)) {
        aKind = kPlayback;
        other = line == m_dwPlaybackMainLine ? m_dwPlaybackPartnerLine : m_dwPlaybackMainLine;
    } else if (aMixer == m_hRecordMixer && (line == m_dwRecordMainLine || line == m_dwRecordPartnerLine)) {
        aKind = kRecording;
        other = line == m_dwRecordMainLine ? m_dwRecordPartnerLine : m_dwRecordMainLine;
    } else {
        return FALSE;
    }
    MIXERLINEA info{};
    info.cbStruct = sizeof(info);
    info.dwLineID = line;
    // Other controls of these lines, such as a mute, get this far too; only volume controls go on.
    if (::mixerGetLineInfoA(MixerObject(aMixer), &info, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID) !=
            MMSYSERR_NOERROR ||
        control.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) {
        return FALSE;
    }
    const long value = MixerReadFirstItem(aMixer, aControlId);
    if (value < 0) {
        return FALSE;
    }
    aComponent = info.dwComponentType;
    aValue = static_cast<DWORD>(value);
    // May be -1, which the caller takes as having no partner.
    aOther = GetLineVolume(aMixer, other);
    return TRUE;
}

// Returns 1 once a volume control on one of the four known lines has been read, else 0. The level
// comes from the values in the hardware and replaces the stored one.
int CMixerControl::OnMixerControlChange(HMIXER aMixer, DWORD aControlId)
{
    if (m_pSink == nullptr || m_bEndpointMode) {
        return 0;
    }
    int kind = 0;
    DWORD component = 0;
    DWORD value = 0;
    long other = -1;
    if (!GetControlValue(aMixer, aControlId, kind, component, value, other)) {
        return 0;
    }
    const bool playbackFader =
        (component == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS || component == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) &&
        aMixer == m_hPlaybackMixer;
    const bool recordFader =
        (component == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE || component == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) &&
        aMixer == m_hRecordMixer;
    if (playbackFader || recordFader) {
        const BOOL single = playbackFader ? m_bPlaybackSingle : m_bRecordSingle;
        // The product is symmetrical, so it does not matter which of the two faders moved.
        const int level = (other < 0 || single) ? LevelOfMain(value) : LevelOfFaders(value, static_cast<DWORD>(other));
        if (playbackFader) {
            m_nPlaybackLevel = level;
            m_pSink->OnVolumeChanged(kPlayback, level);
        } else {
            m_nRecordLevel = level;
            m_pSink->OnVolumeChanged(kRecording, level);
        }
    }
    return 1;
}

BOOL CMixerControl::Close()
{
    BOOL ok = TRUE;
    if (m_bEndpointMode) {
        // References to the members, so that one loop can release and clear both sides.
        struct
        {
            IAudioEndpointVolume*& m_pVolume;
            IKwUnknown*& m_pDevice;
            CAudioEndpointVolumeCallback*& m_pCallback;
        } const sides[] = {{m_pPlaybackVolume, m_pPlaybackDevice, m_pPlaybackCallback},
                           {m_pRecordVolume, m_pRecordDevice, m_pRecordCallback}};
        for (const auto& side : sides) {
            if (side.m_pVolume != nullptr && side.m_pCallback != nullptr) {
                // Must come before the releases below, as it needs both objects alive.
                side.m_pVolume->UnregisterControlChangeNotify(side.m_pCallback);
            }
            if (side.m_pDevice != nullptr) {
                side.m_pDevice->Release();
                side.m_pDevice = nullptr;
            }
            if (side.m_pVolume != nullptr) {
                side.m_pVolume->Release();
                side.m_pVolume = nullptr;
            }
            if (side.m_pCallback != nullptr) {
                // The endpoint may hold a reference of its own, so the callback can outlive this
                // Release; without a sink it reports nothing.
                side.m_pCallback->m_pSink = nullptr;
                side.m_pCallback->Release();
                side.m_pCallback = nullptr;
            }
        }
        if (m_pEnumerator != nullptr) {
            m_pEnumerator->Release();
            m_pEnumerator = nullptr;
        }
    } else {
        for (HMIXER* mixer : {&m_hRecordMixer, &m_hPlaybackMixer}) {
            if (*mixer != nullptr) {
                // mixerClose stands first in the condition, so the second handle is closed even
                // when the first one failed.
                ok = ::mixerClose(*mixer) == MMSYSERR_NOERROR && ok;
                *mixer = nullptr;
            }
        }
    }
    // All pointers and handles of the current mode are null by now, so a second Close does nothing
    // and returns TRUE.
    m_pSink = nullptr;
    return ok;
}

/*
 * Controls recording and playback volume, muting and microphone choice through the Windows mixer
 * functions. Open finds the mixers behind the two wave devices, lists their lines and picks the
 * level controls that the volume methods use later. Those controls, the source selector and the
 * mixer handles are shared state that Close resets. The window given to Open is the target of the
 * mixers' change messages; the two handlers at the end compare such a message with that state and
 * report volumes, mutes and sources to the sound engine and its sink. From Windows Vista on,
 * output volume goes through the wave-out device instead.
 */
#include "Mixer_Api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AudioDev.h"
#include "KwPlatformMsgQueue.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

// Marks a missing line, control or mixer id; it fits DWORD and UINT alike, as both are 32 bits
// wide.
constexpr DWORD kNone = static_cast<DWORD>(-1);

HMIXEROBJ Object(HMIXER aMixer)
{
    return reinterpret_cast<HMIXEROBJ>(aMixer);
}

// The fader class holds bass, treble and equaliser controls as well as volume, so several controls
// of one line can match.
bool IsLevel(const MIXERCONTROLA& aControl)
{
    return (aControl.dwControlType & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_FADER;
}

bool Enabled(const MIXERCONTROLA& aControl)
{
    return (aControl.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) == 0;
}

// Active, connected, and no other flag than the source one.
bool Usable(const MIXERLINEA& aLine)
{
    return (aLine.fdwLine & MIXERLINE_LINEF_ACTIVE) && !(aLine.fdwLine & MIXERLINE_LINEF_DISCONNECTED) &&
           (aLine.fdwLine & ~(MIXERLINE_LINEF_ACTIVE | MIXERLINE_LINEF_SOURCE)) == 0;
}

// Rounds to the nearest percent, so the 62258 that SetInputVolume computes for 95 reads back as 95
// and not 94.
int Percent(DWORD aValue)
{
    return static_cast<int>(aValue * 100.0 / 65535.0 + 0.5);
}

} // namespace

// Being noexcept, a null from the pool makes the new expression yield null without running the
// constructor. Blocks must go back through the matching delete below, as they come from the pool.
void* Mixer_Api::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void Mixer_Api::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

Mixer_Api::~Mixer_Api()
{
    Close();
}

// Returns the object to its unopened state and can be called repeatedly. Open relies on it to drop
// the lines and controls of the previous devices.
void Mixer_Api::Close()
{
    // A shared mixer has one handle in both members, so it is closed once, through m_input.
    if (m_output && m_output != m_input)
        (void)mixerClose(m_output);
    if (m_input)
        (void)mixerClose(m_input);
    m_input = nullptr;
    m_output = nullptr;
    m_record = LevelControl();
    m_wave = LevelControl();
    m_master = LevelControl();
    m_sourceControl = kNone;
    m_items = 0;
    m_monitorLine = kNone;
    m_waveOut.clear();
    m_waveIn.clear();
    m_microphones.clear();
    // TRUE means that the recording level belongs to the selected source line; DisableUseless sets
    // FALSE when the recording destination has a level control of its own.
    m_selectedSource = TRUE;
}

BOOL Mixer_Api::Open(HWND aWindow, int aInputDeviceId, int aOutputDeviceId)
{
    if (!IsWindow(aWindow) || mixerGetNumDevs() == 0)
        return FALSE;
    Close();
    UINT inputMixer = kNone;
    UINT outputMixer = kNone;
    // With the WAVEIN flag the handle argument carries a device number, hence the cast. A failure
    // leaves recording without a mixer, and playback is still tried.
    if (mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<intptr_t>(aInputDeviceId)), &inputMixer,
                   MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::Open: Cannot get mixer divece ID associated with input device(%d)",
                       aInputDeviceId);
        inputMixer = kNone;
    }
    if (mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<intptr_t>(aOutputDeviceId)), &outputMixer,
                   MIXER_OBJECTF_WAVEOUT) != MMSYSERR_NOERROR) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::Open: Cannot get mixer divece ID associated with output device(%d)",
                       aOutputDeviceId);
        outputMixer = kNone;
    }
    // When both devices belong to one mixer it is opened once, and that call collects the lines of
    // both directions. m_output then copies m_input, null included if the open failed.
    bool shared = inputMixer != kNone && inputMixer == outputMixer;
    if (inputMixer != kNone)
        m_input = OpenMixerDev(aWindow, inputMixer, true, shared);
    if (outputMixer != kNone)
        m_output = shared ? m_input : OpenMixerDev(aWindow, outputMixer, false, true);
    // Needs the lines gathered above and sets the controls that the volume calls below work on.
    DisableUseless();
    // The recording level is set before the volumes are told, so the engine hears the new value.
    // Channel 0 is output and 1 is input.
    if (SoundEngine* engine = SoundEngine_GetInstance()) {
        (void)SetInputVolume(95);
        engine->TellSysVolume(0, GetOutputVolume());
        engine->TellSysVolume(1, GetInputVolume());
    }
    if (SoundEngine_IsVistaOrLater()) {
        HWAVEOUT device = reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(aOutputDeviceId));
        DWORD volume = 0;
        DWORD both = 0xFFFFFFFFu;
        // Both channels get the louder side's level: left 0x4000 and right 0x8000 become
        // 0x80008000. If the read fails, both go to full.
        if (waveOutGetVolume(device, &volume) == MMSYSERR_NOERROR) {
            DWORD louder = std::max(volume & 0xFFFF, volume >> 16);
            both = louder | (louder << 16);
        }
        (void)waveOutSetVolume(device, both);
    }
    // One open mixer is enough for success, which is why later methods still test the handle they
    // need.
    return m_input || m_output;
}

// Opens one mixer and appends its matching destinations, with their source lines, to m_waveIn or
// m_waveOut. A line that can't be read is logged and left out instead of failing the open.
HMIXER Mixer_Api::OpenMixerDev(HWND aWindow, UINT aMixerId, bool aWaveIn, bool aWaveOut)
{
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, aMixerId, reinterpret_cast<DWORD_PTR>(aWindow), 0, CALLBACK_WINDOW | MIXER_OBJECTF_MIXER) !=
        MMSYSERR_NOERROR) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::OpenMixerDev, failed to open the audio mixer device");
        return nullptr;
    }
    MIXERCAPSA caps{};
    if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)) != MMSYSERR_NOERROR &&
        mixerGetDevCapsA(aMixerId, &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::OpenMixerDev, failed to get info upon mixer");
        (void)mixerClose(mixer);
        return nullptr;
    }
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINEA line{};
        line.cbStruct = sizeof(line);
        line.dwDestination = d;
        if (mixerGetLineInfoA(Object(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) !=
            MMSYSERR_NOERROR) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "Mixer_Api::OpenMixerDev, failed to get info upon dst component %u", d);
            continue;
        }
        // The target type decides the list here; DisableUseless checks the component type later,
        // before it touches a line.
        std::vector<Destination>* list = nullptr;
        if (line.Target.dwType == MIXERLINE_TARGETTYPE_WAVEOUT)
            list = &m_waveOut;
        else if (line.Target.dwType == MIXERLINE_TARGETTYPE_WAVEIN)
            list = &m_waveIn;
        if (!list) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "Mixer_Api::OpenMixerDev, current component is not for waveIn/waveOut %u",
                           d);
            continue;
        }
        // The input mixer gives the wave-in lines, the output mixer the wave-out lines (one mixer may give both).
        if ((list == &m_waveIn && !aWaveIn) || (list == &m_waveOut && !aWaveOut))
            continue;
        Destination entry{line.dwLineID, {}};
        for (DWORD s = 0; s < line.cConnections; ++s) {
            MIXERLINEA source{};
            source.cbStruct = sizeof(source);
            source.dwDestination = d;
            source.dwSource = s;
            if (mixerGetLineInfoA(Object(mixer), &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) !=
                MMSYSERR_NOERROR) {
                ZR_LOG_WRITE_A(ZrLogLevelWarning,
                               "Mixer_Api::OpenMixerDev, failed to get info on src component %u on dst component %u", s,
                               d);
                continue;
            }
            entry.sources.push_back(source.dwLineID);
        }
        list->push_back(entry);
    }
    return mixer;
}

bool Mixer_Api::ReadLine(HMIXER aMixer, DWORD aLineId, MIXERLINEA* aLine)
{
    *aLine = MIXERLINEA{};
    aLine->cbStruct = sizeof(MIXERLINEA);
    aLine->dwLineID = aLineId;
    return mixerGetLineInfoA(Object(aMixer), aLine, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID) ==
           MMSYSERR_NOERROR;
}

// The result is empty when the line has no controls or the query fails, so callers can loop over
// it without a check of their own.
std::vector<MIXERCONTROLA> Mixer_Api::ControlsOf(HMIXER aMixer, const MIXERLINEA& aLine)
{
    std::vector<MIXERCONTROLA> controls(aLine.cControls);
    if (controls.empty())
        return controls;
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof(request);
    request.dwLineID = aLine.dwLineID;
    request.cControls = aLine.cControls;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = controls.data();
    for (MIXERCONTROLA& control : controls)
        control.cbStruct = sizeof(MIXERCONTROLA);
    if (mixerGetLineControlsA(Object(aMixer), &request, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL) !=
        MMSYSERR_NOERROR)
        controls.clear();
    return controls;
}

bool Mixer_Api::ReadValue(HMIXER aMixer, DWORD aControl, LONG* aValue)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = aControl;
    // One channel makes the mixer treat the control as uniform, so a single LONG is enough for a
    // stereo line. A mute switch is read the same way, as 0 or 1.
    details.cChannels = 1;
    details.cbDetails = sizeof(LONG);
    details.paDetails = aValue;
    return mixerGetControlDetailsA(Object(aMixer), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

bool Mixer_Api::WriteValue(HMIXER aMixer, DWORD aControl, LONG aValue)
{
    LONG current = 0;
    // The read tests whether the control can be reached. Its value isn't compared, so an equal
    // value is written too.
    if (!ReadValue(aMixer, aControl, &current))
        return false;
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = aControl;
    details.cChannels = 1;
    details.cbDetails = sizeof(LONG);
    details.paDetails = &aValue;
    return mixerSetControlDetails(Object(aMixer), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

// A line without an enabled mute control stays as it is, and a failed write is ignored.
void Mixer_Api::SetMute(HMIXER aMixer, const MIXERLINEA& aLine, bool aMuted)
{
    for (const MIXERCONTROLA& control : ControlsOf(aMixer, aLine)) {
        if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && Enabled(control))
            (void)WriteValue(aMixer, control.dwControlID, aMuted ? 1 : 0);
    }
}

// Picks the controls that the other methods use and silences unwanted lines. Recording has two
// layouts: a destination with its own level control, where the sources other than microphones are
// muted, and one without, where the level sits on the selected source and the microphones are
// collected for selection.
void Mixer_Api::DisableUseless()
{
    for (const Destination& destination : m_waveIn) {
        MIXERLINEA line{};
        if (!m_input || !ReadLine(m_input, destination.line, &line) ||
            line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN || !Usable(line))
            continue;
        std::vector<MIXERCONTROLA> controls = ControlsOf(m_input, line);
        DWORD mixerList = kNone;
        for (const MIXERCONTROLA& control : controls) {
            if (!Enabled(control))
                continue;
            // There is no break, so the last enabled level control wins. m_selectedSource has to
            // be settled here because the source loop below branches on it.
            if (IsLevel(control)) {
                m_record.line = line.dwLineID;
                m_record.control = control;
                m_selectedSource = FALSE;
            } else if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
                m_sourceControl = control.dwControlID;
            } else if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_MIXER) {
                mixerList = control.dwControlID;
            }
        }
        // A MUX control is preferred to a MIXER list, whichever comes first among the controls.
        if (m_sourceControl == kNone)
            m_sourceControl = mixerList;
        for (DWORD sourceLine : destination.sources) {
            // Counted before the read, so a line that can't be read still adds to the item count
            // later passed to the mixer.
            ++m_items;
            MIXERLINEA source{};
            if (!ReadLine(m_input, sourceLine, &source)) {
                ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::DisableUseless: failed to get info on line %u", sourceLine);
                continue;
            }
            bool microphone = source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
            if (m_selectedSource) {
                if (!microphone)
                    continue;
                m_microphones.push_back(sourceLine);
                // The first microphone with an enabled level supplies the recording control; later
                // ones are just added to the list.
                if (!m_record.Set()) {
                    for (const MIXERCONTROLA& control : ControlsOf(m_input, source)) {
                        if (IsLevel(control) && Enabled(control)) {
                            m_record.line = sourceLine;
                            m_record.control = control;
                            break;
                        }
                    }
                }
            } else {
                SetMute(m_input, source, !microphone);
            }
        }
    }
    if (m_selectedSource && !m_microphones.empty()) {
        // Switches to the first microphone only if a known selection points to a line that isn't
        // one; with no known selection nothing is changed.
        DWORD selected = SelectedSource();
        if (selected != kNone && std::find(m_microphones.begin(), m_microphones.end(), selected) == m_microphones.end())
            (void)SelectSource(m_microphones.front());
    }
    for (const Destination& destination : m_waveOut) {
        MIXERLINEA line{};
        if (!m_output || !ReadLine(m_output, destination.line, &line) ||
            line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS || !Usable(line))
            continue;
        for (const MIXERCONTROLA& control : ControlsOf(m_output, line)) {
            if (IsLevel(control) && Enabled(control)) {
                m_master.line = line.dwLineID;
                m_master.control = control;
            }
        }
        for (DWORD sourceLine : destination.sources) {
            MIXERLINEA source{};
            if (!ReadLine(m_output, sourceLine, &source)) {
                ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::DisableUseless itr output: failed to get info on line %u",
                               sourceLine);
                continue;
            }
            if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
                m_monitorLine = sourceLine;
                // Keeps the microphone from being played straight to the speakers; recording goes
                // through other lines and isn't affected.
                SetMute(m_output, source, true);
            } else if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) {
                SetMute(m_output, source, false);
                // This level and the master one act together, so the output volume methods combine
                // the two when both are found.
                for (const MIXERCONTROLA& control : ControlsOf(m_output, source)) {
                    if (IsLevel(control) && Enabled(control)) {
                        m_wave.line = sourceLine;
                        m_wave.control = control;
                    }
                }
            }
        }
    }
}

// Fetches one text entry per source item; dwParam1 of an entry is the id of the line it stands
// for. Returns false if recording has no source selector.
bool Mixer_Api::ReadSourceItems(std::vector<MIXERCONTROLDETAILS_LISTTEXTA>* aTexts)
{
    if (!m_input || m_sourceControl == kNone || m_items == 0)
        return false;
    aTexts->assign(m_items, MIXERCONTROLDETAILS_LISTTEXTA{});
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = m_sourceControl;
    details.cChannels = 1;
    details.cMultipleItems = m_items;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    details.paDetails = aTexts->data();
    return mixerGetControlDetailsA(Object(m_input), &details,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) == MMSYSERR_NOERROR;
}

// Reads or writes the on/off values in the order of ReadSourceItems' entries. The vector must
// already hold m_items elements, and callers run ReadSourceItems first because it checks the input
// handle and the selector.
bool Mixer_Api::SourceValues(std::vector<LONG>* aValues, bool aWrite)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = m_sourceControl;
    details.cChannels = 1;
    details.cMultipleItems = m_items;
    details.cbDetails = sizeof(LONG);
    details.paDetails = aValues->data();
    return (aWrite
                ? mixerSetControlDetails(Object(m_input), &details,
                                         MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE)
                : mixerGetControlDetailsA(Object(m_input), &details,
                                          MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE)) == MMSYSERR_NOERROR;
}

DWORD Mixer_Api::SelectedSource()
{
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts;
    std::vector<LONG> values(m_items);
    if (!ReadSourceItems(&texts) || !SourceValues(&values, false))
        return kNone;
    // The first item that is on counts, even if a MIXER list has several on.
    for (DWORD i = 0; i < m_items; ++i) {
        if (values[i] == 1)
            return texts[i].dwParam1;
    }
    return kNone;
}

bool Mixer_Api::SelectSource(DWORD aLine)
{
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts;
    if (!ReadSourceItems(&texts))
        return false;
    // The list is written as a whole: with the wanted line second of three it is 0, 1, 0, which
    // also switches the others off.
    std::vector<LONG> values(m_items);
    for (DWORD i = 0; i < m_items; ++i)
        values[i] = texts[i].dwParam1 == aLine ? 1 : 0;
    return SourceValues(&values, true);
}

// Points m_record at the first enabled level of aLine. An unreadable line clears m_record; a
// readable one without such a level returns false and leaves the previous control in place.
bool Mixer_Api::UpdateCurrentInputCtr(DWORD aLine)
{
    MIXERLINEA line{};
    if (!ReadLine(m_input, aLine, &line)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::UpdateCurrentInputCtr: failed to get info on line %u", aLine);
        m_record = LevelControl();
        return false;
    }
    for (const MIXERCONTROLA& control : ControlsOf(m_input, line)) {
        if (IsLevel(control) && Enabled(control)) {
            m_record.line = aLine;
            m_record.control = control;
            return true;
        }
    }
    return false;
}

int Mixer_Api::GetInputVolume()
{
    if (!m_input)
        return -1;
    // The control is looked up on demand if none was found when the mixer was opened.
    if (!m_record.Set() || !IsLevel(m_record.control)) {
        if (!UpdateCurrentInputCtr(SelectedSource()))
            return -1;
    }
    LONG value = 0;
    if (!ReadValue(m_input, m_record.control.dwControlID, &value))
        return -1;
    return Percent(static_cast<DWORD>(value));
}

BOOL Mixer_Api::SetInputVolume(int aPercent)
{
    if (!m_input)
        return FALSE;
    // Requests are held to 5..95: 0 becomes 5, and 100 becomes 95, which is 62258 before the
    // control's own bounds apply.
    int percent = std::clamp(aPercent, 5, 95);
    if ((!m_record.Set() || !IsLevel(m_record.control)) && !UpdateCurrentInputCtr(SelectedSource()))
        return FALSE;
    LONG value = static_cast<LONG>(percent * 655.35);
    value = std::clamp(value, m_record.control.Bounds.lMinimum, m_record.control.Bounds.lMaximum);
    LONG current = 0;
    // Compared after clamping, so a level already at its limit isn't written again.
    if (ReadValue(m_input, m_record.control.dwControlID, &current) && current == value)
        return TRUE;
    return WriteValue(m_input, m_record.control.dwControlID, value) ? TRUE : FALSE;
}

int Mixer_Api::GetOutputVolume()
{
    // Averages the two channels: full left and silent right give 50. A failed read counts as 100.
    // Without a device object, -1 selects the wave mapper.
    if (SoundEngine_IsVistaOrLater()) {
        DWORD volume = 0;
        if (waveOutGetVolume(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(
                                 SoundEngine_GetDevice() ? SoundEngine_GetDevice()->OutputDeviceId() : -1)),
                             &volume) != MMSYSERR_NOERROR)
            return 100;
        return static_cast<int>(((volume & 0xFFFF) + (volume >> 16)) * 100.0 / 131070.0 + 0.5);
    }
    if (!m_output)
        return -1;
    LONG master = 0;
    if (!m_master.Set() || !ReadValue(m_output, m_master.control.dwControlID, &master))
        return -1;
    // A level of -1 marks a missing wave control, in which case the master alone decides; 0 would
    // read as silence.
    LONG wave = -1;
    if (!m_wave.Set() || !ReadValue(m_output, m_wave.control.dwControlID, &wave))
        wave = -1;
    if (master == 0 || wave == 0)
        return 0;
    if (master == 65535 && wave == 65535)
        return 100;
    if (wave < 0)
        return Percent(static_cast<DWORD>(master));
    // The levels multiply as fractions of 65536, so 32768 on both gives 25.
    return static_cast<int>(static_cast<double>(master) * wave * 100.0 / 4294967296.0 + 0.5);
}

BOOL Mixer_Api::SetOutputVolume(int aPercent)
{
    if (SoundEngine_IsVistaOrLater()) {
        // The same level goes to both channels: 20 percent is 13107, or 0x33333333 for the pair.
        DWORD level = static_cast<DWORD>(std::lround(std::min(aPercent, 100) * 655.35));
        int device = SoundEngine_GetDevice() ? SoundEngine_GetDevice()->OutputDeviceId() : -1;
        return waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(device)), level | (level << 16)) ==
               MMSYSERR_NOERROR;
    }
    if (!m_output || !m_master.Set())
        return FALSE;
    const MIXERCONTROLA& master = m_master.control;
    auto masterBound = [&](double aValue) {
        return std::clamp(static_cast<LONG>(aValue), master.Bounds.lMinimum, master.Bounds.lMaximum);
    };
    LONG wave = 0;
    if (!m_wave.Set() || !ReadValue(m_output, m_wave.control.dwControlID, &wave))
        return WriteValue(m_output, master.dwControlID, masterBound(aPercent * 655.35)) ? TRUE : FALSE;
    // Silence is set on the master alone; the wave level stays, and a later call can work from it.
    if (aPercent <= 0)
        return WriteValue(m_output, master.dwControlID, master.Bounds.lMinimum) ? TRUE : FALSE;
    const MIXERCONTROLA& waveControl = m_wave.control;
    auto waveBound = [&](double aValue) {
        return std::clamp(static_cast<LONG>(aValue), waveControl.Bounds.lMinimum, waveControl.Bounds.lMaximum);
    };
    if (aPercent >= 100) {
        // Both writes are attempted even if the first fails, since ok is tested last.
        bool ok = WriteValue(m_output, master.dwControlID, masterBound(65535));
        return (WriteValue(m_output, waveControl.dwControlID, waveBound(65535)) && ok) ? TRUE : FALSE;
    }
    // The two factors make 2^32 / 100 per percent, the scale that GetOutputVolume divides by, so
    // target is the wanted product of master and wave. At 50 with wave at 65535 the master becomes
    // 32768.
    double target = std::round(aPercent * 2684354.55) * 16.0;
    double wanted = wave ? target / wave : target;
    LONG newWave = wave;
    // The master can't make up for a quiet wave level: at 50 with wave at 16384 it would need
    // about 131072, so it goes to 65535 and wave rises to 32768. A wave level of 0 skips the
    // division and ends here too.
    if (wanted > 65535) {
        wanted = 65535;
        newWave = waveBound(std::round(target / 65536.0));
    } else if (wanted < 2) {
        wanted = 1;
        newWave = waveBound(target);
    }
    bool ok = WriteValue(m_output, master.dwControlID, masterBound(wanted));
    if (newWave != wave)
        ok = WriteValue(m_output, waveControl.dwControlID, newWave) && ok;
    return ok ? TRUE : FALSE;
}

// Returns the m_name buffer, so the text lasts until the next call. An index out of range gives
// null and leaves aSelected untouched; a line that can't be read gives an empty name and FALSE.
const char* Mixer_Api::GetDeviceMicphoneName(int aIndex, int* aSelected)
{
    if (aIndex < 0 || aIndex >= GetMicphoneCount()) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "GetDeviceMicphoneName(%d): Out of bound", aIndex);
        return nullptr;
    }
    MIXERLINEA line{};
    if (!ReadLine(m_input, m_microphones[static_cast<size_t>(aIndex)], &line)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "GetDeviceMicphoneName(%d): failed to get mixer line info, error = %d", aIndex,
                       static_cast<int>(MIXERR_INVALLINE));
        m_name[0] = 0;
        if (aSelected)
            *aSelected = FALSE;
        return m_name;
    }
    std::snprintf(m_name, sizeof(m_name), "%s", line.szName);
    if (aSelected)
        *aSelected = SelectedSource() == line.dwLineID;
    return m_name;
}

int Mixer_Api::SelectDefaultMicphone(int aIndex)
{
    if (aIndex < 0 || aIndex >= GetMicphoneCount()) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SelectDefaultMicphone(%d): Out of bound", aIndex);
        return 8215;
    }
    // This changes the mixer's selection but not m_record, which OnMixerControlChanged updates
    // when it is given the selector's change.
    if (!SelectSource(m_microphones[static_cast<size_t>(aIndex)])) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SelectDefaultMicphone(%d): failed to set as current", aIndex);
        return SE_ERR_CAPTURING;
    }
    return 0;
}

// The order matters: a wave-in destination that carries the recording level itself gives 3, not 1.
int Mixer_Api::MuteKind(const MIXERLINEA& aLine) const
{
    if (m_master.Set() && aLine.dwLineID == m_master.line)
        return 2;
    if (m_record.Set() && aLine.dwLineID == m_record.line)
        return 3;
    return aLine.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN ? 1 : 0;
}

// Takes the mixer handle in aWParam and the control id in aLParam. Returns FALSE for a mixer not
// opened here or a failed lookup, and TRUE otherwise, even if the control leads to no report.
BOOL Mixer_Api::OnMixerControlChanged(SoundEngine* aEngine, WPARAM aWParam, LPARAM aLParam)
{
    HMIXER mixer = reinterpret_cast<HMIXER>(aWParam);
    DWORD controlId = static_cast<DWORD>(aLParam);
    if (!mixer || (mixer != m_input && mixer != m_output))
        return FALSE;
    MIXERCONTROLA control{};
    control.cbStruct = sizeof(control);
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof(request);
    request.dwControlID = controlId;
    request.cControls = 1;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = &control;
    // The lookup by control id also fills in request.dwLineID, which the line read below depends
    // on.
    MMRESULT result =
        mixerGetLineControlsA(Object(mixer), &request, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID);
    if (result != MMSYSERR_NOERROR) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "Mixer_Api::OnMixerControlChanged: failed to call mixerGetLineControls, err = %u", result);
        return FALSE;
    }
    MIXERLINEA line{};
    if (!ReadLine(mixer, request.dwLineID, &line)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "Mixer_Api::OnMixerControlChanged: failed to call mixerGetLineInfo, err = %u",
                       static_cast<unsigned>(MIXERR_INVALLINE));
        return FALSE;
    }
    ISoundEngineSink* sink = aEngine ? aEngine->Sink() : nullptr;
    auto tell = [&](const char* aName, auto aCall) {
        if (sink)
            SoundEngine_Guard(aName, [&] { aCall(sink); });
    };
    DWORD kind = control.dwControlType;
    LONG value = 0;
    if ((kind == MIXERCONTROL_CONTROLTYPE_ONOFF || kind == MIXERCONTROL_CONTROLTYPE_LOUDNESS) &&
        line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
        if (ReadValue(mixer, controlId, &value))
            tell("ISoundEngineSink->OnMicBoostOnOff",
                 [&](ISoundEngineSink* aSink) { aSink->OnMicBoostOnOff(control.szName, line.szName, value); });
    } else if (kind == MIXERCONTROL_CONTROLTYPE_MUTE) {
        if (ReadValue(mixer, controlId, &value)) {
            int muteKind = MuteKind(line);
            tell("ISoundEngineSink->OnSysMute",
                 [&](ISoundEngineSink* aSink) { aSink->OnSysMute(muteKind, line.szName, value); });
        }
    } else if (IsLevel(control)) {
        // Matched by line and not by control id, so another fader on the same line also causes a
        // report.
        if (mixer == m_output &&
            ((m_master.Set() && line.dwLineID == m_master.line) || (m_wave.Set() && line.dwLineID == m_wave.line))) {
            if (aEngine)
                aEngine->TellSysVolume(0, GetOutputVolume());
        } else if (mixer == m_input && m_record.Set() && line.dwLineID == m_record.line) {
            if (aEngine)
                aEngine->TellSysVolume(1, GetInputVolume());
        }
    } else if ((kind == MIXERCONTROL_CONTROLTYPE_MUX || kind == MIXERCONTROL_CONTROLTYPE_MIXER) && mixer == m_input &&
               m_selectedSource) {
        DWORD selected = SelectedSource();
        MIXERLINEA source{};
        // m_record has to move to the new source before the volume is read, or the old source's
        // level would be reported.
        if (selected != kNone && UpdateCurrentInputCtr(selected) && ReadLine(m_input, selected, &source)) {
            int volume = GetInputVolume();
            tell("ISoundEngineSink->OnSysInputChanged",
                 [&](ISoundEngineSink* aSink) { aSink->OnSysInputChanged(source.szName); });
            if (aEngine)
                aEngine->TellSysVolume(1, volume);
        }
    }
    return TRUE;
}

// Returns TRUE whatever the line. The playback and recording tests are independent, since a shared
// mixer has the same handle for both.
BOOL Mixer_Api::OnMixerLineChanged(SoundEngine* aEngine, WPARAM aWParam, LPARAM aLParam)
{
    HMIXER mixer = reinterpret_cast<HMIXER>(aWParam);
    DWORD lineId = static_cast<DWORD>(aLParam);
    if (mixer == m_output && ((m_master.Set() && lineId == m_master.line) || (m_wave.Set() && lineId == m_wave.line))) {
        if (aEngine)
            aEngine->TellSysVolume(0, GetOutputVolume());
    }
    // With the level on the source, the selection is read afresh, as it may have changed since
    // m_record was set.
    DWORD recordLine = m_selectedSource ? SelectedSource() : m_record.line;
    if (mixer == m_input && recordLine != kNone && lineId == recordLine) {
        if (m_selectedSource)
            (void)UpdateCurrentInputCtr(recordLine);
        if (aEngine)
            aEngine->TellSysVolume(1, GetInputVolume());
    }
    return TRUE;
}

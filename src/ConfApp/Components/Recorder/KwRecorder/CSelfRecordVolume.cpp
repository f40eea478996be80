/*
 * Reads or sets a capture device's volume through the Windows mixer API, with Get and Set both
 * reduced to one Walk so that the search exists once. Walk goes from wave-in number to mixer, from
 * mixer to destination line, and from line to volume control and its current value. Only the last
 * step differs between reading and setting. The first control that answers ends the search, and no
 * state is kept between calls, so each call finds the device anew.
 */
#include "CSelfRecordVolume.h"

#include <cstring>

#include "CRecorderUi.h"
#include "KwSoundMixer.h"
#include "KwSoundWave.h"
#include "KwTrace.h"

// The fraction is ignored when reading. aPercent is written only on success, so after false the
// caller still has its old value.
bool CSelfRecordVolume::Get(const std::u16string& aDevice, int& aPercent)
{
    return Walk(aDevice, false, 0.0, &aPercent);
}

// A fraction outside the range is pulled to the nearer end rather than refused: 1.2 sets the full
// volume, -0.1 sets silence. Walk can take a null percent pointer here because it writes through
// it only when reading.
bool CSelfRecordVolume::Set(const std::u16string& aDevice, double aFraction)
{
    if (aFraction < 0.0)
        aFraction = 0.0;
    if (aFraction > 1.0)
        aFraction = 1.0;
    return Walk(aDevice, true, aFraction, nullptr);
}

// A device or line that fails a step is skipped and the search goes on, so false means that no
// candidate got through all the steps. Each mixer opened here has to be closed on every way out of
// its pass, the two successful returns included.
bool CSelfRecordVolume::Walk(const std::u16string& aDevice, bool aSet, double aFraction, int* aPercent)
{
    const char* const what = aSet ? "Set" : "Get";
    const std::string device = CRecorderUi::Narrow(aDevice);
    const UINT count = waveInGetNumDevs();
    for (UINT index = 0; index < count; ++index) {
        HMIXER mixer = nullptr;
        // The index is a wave-in device number, not a mixer number; MIXER_OBJECTF_WAVEIN makes the
        // API find the mixer that belongs to that device.
        if (mixerOpen(&mixer, index, 0, 0, MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR) {
            KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record " << what << " Volume::mixerOpen() Failed!");
            continue;
        }
        MIXERCAPSA caps{};
        if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps) != MMSYSERR_NOERROR) {
            KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record " << what << " Volume::mixerGetDevCaps() Failed!");
            mixerClose(mixer);
            continue;
        }
        // Ends the name inside its array whatever the driver filled in, so the comparison below
        // cannot read past it. The match is exact, case included.
        caps.szPname[MAXPNAMELEN - 1] = 0;
        if (device != caps.szPname) {
            mixerClose(mixer);
            continue;
        }
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record "
                      << what << " Volume::Get The Correct Audio Device, Name:" << caps.szPname
                      << " Destinations:" << caps.cDestinations);
        HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
        for (DWORD destination = 0; destination < caps.cDestinations; ++destination) {
            MIXERLINEA line{};
            line.cbStruct = sizeof line;
            line.dwDestination = destination;
            if (mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) !=
                MMSYSERR_NOERROR) {
                KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record " << what
                                                                        << " Volume::mixerGetLineInfo() Failed!");
                continue;
            }
            // Asks for one control by type: cControls is 1 and pamxctrl points at a single
            // structure, which receives the control's id and its range.
            MIXERCONTROLA control{};
            control.cbStruct = sizeof control;
            MIXERLINECONTROLSA controls{};
            controls.cbStruct = sizeof controls;
            controls.dwLineID = line.dwLineID;
            controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
            controls.cControls = 1;
            controls.cbmxctrl = sizeof control;
            controls.pamxctrl = &control;
            if (mixerGetLineControlsA(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
                MMSYSERR_NOERROR) {
                KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record " << what
                                                                        << " Volume::mixerGetLineControls() Failed!");
                continue;
            }
            // One channel means one value for the whole control, so a stereo control is set
            // uniformly. The details point at value, so what is put there later is what the set
            // call sends.
            MIXERCONTROLDETAILS_UNSIGNED value{};
            MIXERCONTROLDETAILS details{};
            details.cbStruct = sizeof details;
            details.dwControlID = control.dwControlID;
            details.cChannels = 1;
            details.cbDetails = sizeof value;
            details.paDetails = &value;
            // The value is read before a set as well, so a control that cannot be read is not
            // written either.
            if (mixerGetControlDetailsA(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
                MMSYSERR_NOERROR) {
                if (aSet)
                    KW_INFO_TRACE(
                        "CAsfSelfRecordMainDlg::Asf Self Record Set Volume::mixerGetControlDetails() Failed!");
                else
                    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record Get Volume Failed!");
                continue;
            }
            const DWORD maximum = control.Bounds.dwMaximum;
            // The result is cut, not rounded: with a maximum of 65535, a value of 32768 gives 50
            // and 32767 gives 49.
            if (!aSet) {
                // A control without a range reads as silent rather than dividing by nothing.
                *aPercent = maximum != 0 ? static_cast<int>(static_cast<double>(value.dwValue) * 100.0 / maximum) : 0;
                KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record Get Volume Success Pencent:" << *aPercent);
                mixerClose(mixer);
                return true;
            }
            // Cut to a whole step as well: half of 65535 is 32767.5 and becomes 32767, which Get
            // would report as 49.
            value.dwValue = static_cast<DWORD>(maximum * aFraction);
            if (mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
                MMSYSERR_NOERROR) {
                KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record Set Volume Success Value:" << value.dwValue);
                mixerClose(mixer);
                return true;
            }
            // A refused set does not end the search; the next destination of the same mixer is
            // tried.
            KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Self Record Set Volume Failed!");
        }
        mixerClose(mixer);
    }
    return false;
}

#pragma once
// One mixer's lines and controls as the mixer calls see them (KwSoundMixer.h). A back end builds it (the test
// devices from a test's description, ALSA from a card's elements) and may watch writes through a hook; changes
// made from outside (the device, a test playing the person at the mixer) come in through SetFromOutside. Every
// change is told to the listeners, who post MM_MIXM_CONTROL_CHANGE / MM_MIXM_LINE_CHANGE.
// All calls may come from any thread.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "KwSoundExport.h"
#include "KwSoundMixer.h"

class KW_SOUND_EXPORT CKwSoundMixerModel
{
public:
    struct Control
    {
        MIXERCONTROLA m_info{};
        DWORD m_lineId = 0;
        std::vector<LONG> m_values; // channels x items, channel-major as MIXERCONTROLDETAILS lays them out
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> m_items; // list controls: dwParam1 the source line's id
    };
    // A write through the mixer calls, before it is kept: anything but MMSYSERR_NOERROR refuses it.
    using WriteHook = std::function<MMRESULT(const Control& aControl, const std::vector<LONG>& aValues)>;
    // aMessage MM_MIXM_CONTROL_CHANGE (aId a control) or MM_MIXM_LINE_CHANGE (aId a line).
    using Listener = std::function<void(UINT aMessage, DWORD aId)>;

    explicit CKwSoundMixerModel(const std::string& aName);
    CKwSoundMixerModel(const CKwSoundMixerModel&) = delete;
    CKwSoundMixerModel& operator=(const CKwSoundMixerModel&) = delete;

    // Building. Destinations are numbered in the order they are added, their sources too; ids are returned.
    DWORD AddDestination(DWORD aComponentType, const std::string& aName, DWORD aChannels, DWORD aTargetType,
                         DWORD aTargetDevice);
    DWORD AddSource(DWORD aDestinationId, DWORD aComponentType, const std::string& aName, DWORD aChannels);
    // A fader, switch or number: values aMin .. aMax, all channels at aValue (a control of one channel when
    // aUniform). 0 when the line is not there.
    DWORD AddControl(DWORD aLineId, DWORD aType, const std::string& aName, LONG aMin, LONG aMax, LONG aValue,
                     bool aUniform = false);
    // A MUX (one item on) or MIXER (any items on) list over source lines of a destination: items in the order
    // given, aOn the items that are on.
    DWORD AddList(DWORD aLineId, DWORD aType, const std::string& aName, const std::vector<DWORD>& aItemLines,
                  const std::vector<bool>& aOn);
    void SetLineFlags(DWORD aLineId, DWORD aFlags); // MIXERLINE_LINEF_ bits (SOURCE kept as it is)
    void SetControlFlags(DWORD aControlId, DWORD aFlags); // MIXERCONTROL_CONTROLF_ bits
    void SetWriteHook(WriteHook aHook);

    // Reading.
    std::string Name() const;
    DWORD Destinations() const;
    // MIXERLINEA records (cbStruct and dwUser left to the caller); false when there is none.
    bool LineByDestination(DWORD aDestination, MIXERLINEA* aLine) const;
    bool LineBySource(DWORD aDestination, DWORD aSource, MIXERLINEA* aLine) const;
    bool LineById(DWORD aLineId, MIXERLINEA* aLine) const;
    bool LineByComponentType(DWORD aComponentType, MIXERLINEA* aLine) const;
    bool LineByTarget(DWORD aTargetType, DWORD aTargetDevice, MIXERLINEA* aLine) const;
    std::vector<Control> ControlsOf(DWORD aLineId) const;
    bool ControlById(DWORD aControlId, Control* aControl) const;

    // Values: MIXERR_INVALCONTROL for no such control, MIXERR_INVALVALUE for a value count that does not fit or
    // a value out of bounds. Set goes through the write hook and tells the listeners when a value changed.
    [[nodiscard]] MMRESULT Get(DWORD aControlId, std::vector<LONG>* aValues) const;
    [[nodiscard]] MMRESULT Set(DWORD aControlId, const std::vector<LONG>& aValues);
    // The same without the hook: the change came from the device or a person.
    [[nodiscard]] MMRESULT SetFromOutside(DWORD aControlId, const std::vector<LONG>& aValues);
    // A line's state changed (active, connected): flags kept and listeners told.
    void LineChangedFromOutside(DWORD aLineId, DWORD aFlags);

    int AddListener(Listener aListener);
    void RemoveListener(int aId);

private:
    struct Line
    {
        MIXERLINEA m_info{};
        std::vector<DWORD> m_sources; // destinations: their sources' ids in order
    };
    [[nodiscard]] MMRESULT Store(DWORD aControlId, const std::vector<LONG>& aValues, bool aHook);
    void Tell(UINT aMessage, DWORD aId);
    const Line* Find(DWORD aLineId) const;

    mutable std::mutex m_lock;
    std::string m_name;
    std::vector<DWORD> m_destinations;
    std::map<DWORD, Line> m_lines;
    std::map<DWORD, Control> m_controls;
    DWORD m_nextControl = 1;
    WriteHook m_hook;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
};

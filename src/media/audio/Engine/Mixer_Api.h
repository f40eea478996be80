#pragma once
// The mixers of the engine's input and output devices, put in a state fit for a call when opened: a microphone as
// the recording source (or every other recording input muted), the recording level control found, the wave-out
// line unmuted and the microphone's monitor path muted. Then volumes in percent and the microphone list. Owned by
// AudioDev; one thread at a time (the notify window's or the device manager's caller).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AudioMixer.h"
#include "KwPlatformTypes.h"
#include "KwSoundMixer.h"

class Mixer_Api final : public AudioMixer
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    Mixer_Api() = default;
    ~Mixer_Api() override;
    Mixer_Api(const Mixer_Api&) = delete;
    Mixer_Api& operator=(const Mixer_Api&) = delete;

    // TRUE when at least one mixer was opened. aWindow gets the mixers' change messages.
    BOOL Open(HWND aWindow, int aInputDeviceId, int aOutputDeviceId) override;
    void Close() override;
    BOOL IsInputOpen() const override { return m_input != nullptr; }
    BOOL IsOutputOpen() const override { return m_output != nullptr; }
    // Percent; −1 without the mixer or its level.
    int GetOutputVolume() override;
    int GetInputVolume() override;
    BOOL SetOutputVolume(int aPercent) override;
    // Held to 5 .. 95 percent.
    BOOL SetInputVolume(int aPercent) override;
    int GetMicphoneCount() const override { return static_cast<int>(m_microphones.size()); }
    const char* GetDeviceMicphoneName(int aIndex, int* aSelected) override;
    // 0, 8201 when the selection failed, 8215 for an index out of range.
    int SelectDefaultMicphone(int aIndex) override;

    // A change of one of this object's mixers (wParam the mixer, lParam the control or line), told to the engine's
    // sink; FALSE for another mixer or a control or line that cannot be read.
    BOOL OnMixerControlChanged(SoundEngine* aEngine, WPARAM aMixer, LPARAM aControlId) override;
    BOOL OnMixerLineChanged(SoundEngine* aEngine, WPARAM aMixer, LPARAM aLineId) override;

    DWORD MonitorLine() const { return m_monitorLine; }

private:
    struct LevelControl
    {
        DWORD line = static_cast<DWORD>(-1);
        MIXERCONTROLA control{};
        bool Set() const { return line != static_cast<DWORD>(-1); }
    };
    struct Destination
    {
        DWORD line;
        std::vector<DWORD> sources;
    };

    HMIXER OpenMixerDev(HWND aWindow, UINT aMixerId, bool aWaveIn, bool aWaveOut);
    void DisableUseless();
    bool ReadLine(HMIXER aMixer, DWORD aLineId, MIXERLINEA* aLine);
    std::vector<MIXERCONTROLA> ControlsOf(HMIXER aMixer, const MIXERLINEA& aLine);
    bool ReadValue(HMIXER aMixer, DWORD aControl, LONG* aValue);
    bool WriteValue(HMIXER aMixer, DWORD aControl, LONG aValue);
    void SetMute(HMIXER aMixer, const MIXERLINEA& aLine, bool aMuted);
    bool ReadSourceItems(std::vector<MIXERCONTROLDETAILS_LISTTEXTA>* aTexts);
    bool SourceValues(std::vector<LONG>* aValues, bool aWrite);
    // The line the recording-source list selects now, or −1.
    DWORD SelectedSource();
    bool SelectSource(DWORD aLine);
    bool UpdateCurrentInputCtr(DWORD aLine);
    int MuteKind(const MIXERLINEA& aLine) const;

    HMIXER m_input = nullptr;
    HMIXER m_output = nullptr;
    BOOL m_selectedSource = TRUE;
    DWORD m_sourceControl = static_cast<DWORD>(-1);
    DWORD m_items = 0;
    DWORD m_monitorLine = static_cast<DWORD>(-1);
    char m_name[64] = {};
    std::vector<DWORD> m_microphones;
    LevelControl m_record;
    LevelControl m_wave;
    LevelControl m_master;
    std::vector<Destination> m_waveOut;
    std::vector<Destination> m_waveIn;
};

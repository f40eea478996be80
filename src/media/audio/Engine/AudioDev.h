#pragma once
// The engine's one view of the sound devices in use: the input and output device numbers (0 the wave mapper, n the
// wave device n − 1), the device rate, the usable flags and the input-off and output-off switches. Made on the
// first engine or manager use; the numbers change only while the channels are stopped, the switches at any time
// (atomic), read by the channels' threads.
#include <cstddef>
#include <atomic>
#include <cstdint>

class AudioDev
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);

    // Takes a reference and reads the device state; 0.
    int Init();
    // Drops every reference.
    void Close();

    int InputNumber() const { return m_input; }
    int OutputNumber() const { return m_output; }
    // For the wave calls: number − 1, or −1 (the mapper) for 0.
    int InputDeviceId() const { return m_input - 1; }
    int OutputDeviceId() const { return m_output - 1; }
    int DeviceRate() const { return m_deviceRate; }
    bool IsInputDeviceOk() const { return m_inputOk; }
    bool IsOutputDeviceOk() const { return m_outputOk; }
    bool InputOff() const { return m_inputOff.load(); }
    bool OutputOff() const { return m_outputOff.load(); }
    void SetInputOff(bool aOff) { m_inputOff.exchange(aOff); }
    void SetOutputOff(bool aOff) { m_outputOff.exchange(aOff); }
    int References() const { return m_references; }

private:
    int m_references = 0;
    int m_input = 0;
    int m_output = 0;
    int m_deviceRate = 48000;
    bool m_inputOk = true;
    bool m_outputOk = true;
    std::atomic<bool> m_inputOff{false};
    std::atomic<bool> m_outputOff{false};
};

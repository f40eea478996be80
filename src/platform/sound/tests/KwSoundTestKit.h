#pragma once
// What the sound layer's tests share: the test devices on a manual clock, and buffers whose returns are counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwSoundMixer.h"
#include "KwSoundTestDevices.h"
#include "KwSoundWave.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"

// A ring of buffers of one stream whose returns come back through a callback function, in order.
class CKwSoundBuffers
{
public:
    CKwSoundBuffers(size_t aCount, size_t aBytes) : m_headers(aCount), m_data(aCount, std::vector<char>(aBytes))
    {
        for (size_t i = 0; i < aCount; ++i) {
            m_headers[i] = WAVEHDR{};
            m_headers[i].lpData = m_data[i].data();
            m_headers[i].dwBufferLength = static_cast<DWORD>(aBytes);
        }
    }

    static void CALLBACK OnIn(HWAVEIN, UINT aMessage, DWORD_PTR aInstance, DWORD_PTR aHeader, DWORD_PTR)
    {
        reinterpret_cast<CKwSoundBuffers*>(aInstance)->Returned(aMessage, aHeader);
    }
    static void CALLBACK OnOut(HWAVEOUT, UINT aMessage, DWORD_PTR aInstance, DWORD_PTR aHeader, DWORD_PTR)
    {
        reinterpret_cast<CKwSoundBuffers*>(aInstance)->Returned(aMessage, aHeader);
    }
    DWORD_PTR In() const { return reinterpret_cast<DWORD_PTR>(&OnIn); }
    DWORD_PTR Out() const { return reinterpret_cast<DWORD_PTR>(&OnOut); }
    DWORD_PTR Self() { return reinterpret_cast<DWORD_PTR>(this); }

    // The indexes of the buffers returned so far, in order.
    std::vector<size_t> Done()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_done;
    }
    bool WaitReturned(size_t aCount, const char* aWhat = "the buffers' return")
    {
        return KwTestPumpUntil(
            [&] {
                std::lock_guard<std::mutex> guard(m_lock);
                return m_done.size() >= aCount;
            },
            aWhat);
    }
    WAVEHDR* Header(size_t aIndex) { return &m_headers[aIndex]; }
    std::vector<UINT> Messages()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }

private:
    void Returned(UINT aMessage, DWORD_PTR aHeader)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back(aMessage);
        if (aHeader != 0) {
            m_done.push_back(reinterpret_cast<WAVEHDR*>(aHeader) - m_headers.data());
        }
    }

    std::vector<WAVEHDR> m_headers;
    std::vector<std::vector<char>> m_data;
    std::mutex m_lock;
    std::vector<size_t> m_done;
    std::vector<UINT> m_messages;
};

// A window of the test's thread whose procedure is aProcedure (its class registered on first use).
inline HWND KwSoundTestWindow(const char* aClass, WNDPROC aProcedure)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = aProcedure;
    windowClass.lpszClassName = aClass;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, aClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// A control's values through the mixer calls: one channel (all items of a list), or aChannels of a level.
inline std::vector<LONG> KwSoundMixerGet(HMIXER aMixer, DWORD aControl, DWORD aChannels = 1, DWORD aItems = 0)
{
    std::vector<LONG> values(aChannels * std::max<DWORD>(1, aItems));
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = aControl;
    details.cChannels = aChannels;
    details.cMultipleItems = aItems;
    details.cbDetails = sizeof(LONG);
    details.paDetails = values.data();
    EXPECT_EQ(MMSYSERR_NOERROR, mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(aMixer), &details,
                                                        MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE));
    return values;
}

// Sets a control: aValues per channel of a level, or (aItems given) the items of a list.
inline MMRESULT KwSoundMixerSet(HMIXER aMixer, DWORD aControl, std::vector<LONG> aValues, DWORD aItems = 0)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = aControl;
    details.cChannels = aItems == 0 ? static_cast<DWORD>(aValues.size()) : 1;
    details.cMultipleItems = aItems;
    details.cbDetails = sizeof(LONG);
    details.paDetails = aValues.data();
    return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(aMixer), &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

inline KwSoundTestDevice KwSoundDevice(const std::string& aName, bool aCapture,
                                       KwSoundTestDevice::Source aSource = KwSoundTestDevice::Source::Silence)
{
    KwSoundTestDevice device;
    device.m_name = aName;
    device.m_capture = aCapture;
    device.m_source = aSource;
    return device;
}

inline int16_t KwSoundSampleAt(const WAVEHDR* aHeader, size_t aIndex)
{
    int16_t value;
    std::memcpy(&value, aHeader->lpData + 2 * aIndex, 2);
    return value;
}

// What the test devices record and play: their sources, the echo path and unplugging.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "KwPlatformClock.h"
#include "KwSoundTestKit.h"

namespace {

// Records from and plays to the test devices through the wave calls, on a clock that moves only
// when a test advances it. A shared recorder queues its buffers, starts the stream and takes one
// buffer per 10 ms step, so sample positions can be worked out exactly. Tests compare the samples
// with a formula per source, with an expected echo, or with what remains after a device is
// unplugged. Each step waits for the devices to catch up before the next, since buffers return
// through a callback.
class KwSoundTestDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override { KwSoundUseTestDevices(); }

    // Records aBuffers buffers of 10 ms (mono, 8000 Hz) from capture device aDevice, one advance each.
    std::vector<int16_t> Record(UINT aDevice, size_t aBuffers)
    {
        const WAVEFORMATEX format = KwSoundPcmFormat(1, 8000);
        // 80 samples of 2 bytes are 10 ms at 8000 Hz, so one advance fills exactly one buffer.
        CKwSoundBuffers buffers(aBuffers, 160);
        HWAVEIN in = nullptr;
        EXPECT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, aDevice, &format, buffers.In(), buffers.Self(), CALLBACK_FUNCTION));
        for (size_t i = 0; i < aBuffers; ++i) {
            EXPECT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
            EXPECT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, buffers.Header(i), sizeof(WAVEHDR)));
        }
        EXPECT_EQ(MMSYSERR_NOERROR, waveInStart(in));
        std::vector<int16_t> samples;
        for (size_t i = 0; i < aBuffers; ++i) {
            KwPlatformClockAdvance(10);
            if (!buffers.WaitReturned(i + 1)) {
                // Gives up on the first missing buffer but still runs the cleanup below. The
                // caller notices by the size, for example 720 samples where 800 are due.
                break;
            }
            for (size_t k = 0; k < 80; ++k) {
                samples.push_back(KwSoundSampleAt(buffers.Header(i), k));
            }
        }
        // Returns whatever is still queued after an early break, since a queued header can't be
        // unprepared.
        EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(in));
        for (size_t i = 0; i < aBuffers; ++i) {
            EXPECT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
        }
        EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
        return samples;
    }

    // A member, so the clock is held before SetUp runs and until the fixture is destroyed.
    CKwTestClockHeld m_clock;
};

TEST_F(KwSoundTestDevicesTest, EachSourceRecordsWhatItDescribes)
{
    using Source = KwSoundTestDevice::Source;
    // One row per source: setUp adjusts a fresh device before it is plugged in, and check receives
    // the 800 samples recorded from it.
    struct Case
    {
        const char* name;
        Source source;
        std::function<void(KwSoundTestDevice&)> setUp;
        std::function<void(const std::vector<int16_t>&)> check;
    } cases[] = {
        {"silence", Source::Silence, [](KwSoundTestDevice&) {},
         [](const std::vector<int16_t>& aSamples) {
             for (int16_t s : aSamples)
                 ASSERT_EQ(0, s);
         }},
        {"tone", Source::Tone, [](KwSoundTestDevice& aDevice) { aDevice.m_frequency = 500; },
         [](const std::vector<int16_t>& aSamples) {
             // At 500 Hz a period is 16 samples: sample 4 is the peak, 8000, and sample 8 is back
             // at zero. The tolerance of 1 leaves room for rounding to integers.
             for (size_t n = 0; n < aSamples.size(); ++n)
                 ASSERT_NEAR(8000 * std::sin(2 * 3.14159265358979 * 500 * n / 8000.0), aSamples[n], 1.0) << n;
         }},
        {"noise", Source::Noise, [](KwSoundTestDevice& aDevice) { aDevice.m_amplitude = 1000; },
         [](const std::vector<int16_t>& aSamples) {
             int distinct = 0;
             for (size_t n = 0; n < aSamples.size(); ++n) {
                 ASSERT_LE(std::abs(aSamples[n]), 1000);
                 // Counts changes between neighbours, at most 799 in 800 samples. A constant or
                 // rarely changing signal stays below the 300 asked for.
                 distinct += n > 0 && aSamples[n] != aSamples[n - 1];
             }
             EXPECT_GT(distinct, 300);
         }},
        {"bursts", Source::Bursts,
         [](KwSoundTestDevice& aDevice) {
             aDevice.m_burstOnMs = 20;
             aDevice.m_burstOffMs = 30;
             aDevice.m_frequency = 1000;
         },
         [](const std::vector<int16_t>& aSamples) {
             for (size_t n = 0; n < aSamples.size(); ++n) {
                 // n / 8 is the time in ms and 50 the length of one on and off cycle. Sample 159
                 // (19 ms) is on, sample 160 (20 ms) off, and sample 400 (50 ms) on again.
                 bool on = (n / 8) % 50 < 20;
                 if (!on) {
                     ASSERT_EQ(0, aSamples[n]) << n;
                 } else if (n % 2 == 1) { // away from the sine's zeros
                     ASSERT_NE(0, aSamples[n]) << n;
                 }
             }
         }},
        {"function", Source::Function,
         [](KwSoundTestDevice& aDevice) {
             aDevice.m_function = [](uint64_t aFrame, DWORD aRate) {
                 // At 8000 Hz the rate cancels out and each sample equals its frame number, which
                 // shows a skipped or repeated frame at once.
                 return static_cast<int16_t>(aFrame * 8000 / aRate);
             };
         },
         [](const std::vector<int16_t>& aSamples) {
             for (size_t n = 0; n < aSamples.size(); ++n)
                 ASSERT_EQ(static_cast<int16_t>(n), aSamples[n]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KwSoundTestDevice device = KwSoundDevice(c.name, true, c.source);
        c.setUp(device);
        ASSERT_TRUE(KwSoundTestPlug(device));
        // Earlier cases' devices stay plugged in, and a new one goes to the end of the list, so
        // the last number is this case's device.
        std::vector<int16_t> first = Record(waveInGetNumDevs() - 1, 10);
        ASSERT_EQ(800u, first.size());
        c.check(first);
        // A new start records the same again (noise from its seed, bursts from their start).
        EXPECT_EQ(first, Record(waveInGetNumDevs() - 1, 10));
    }
}

TEST_F(KwSoundTestDevicesTest, ALoopbackRecordsTheNearEndPlusThePlayedSoundDelayedAndScaled)
{
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("speaker", false)));
    KwSoundTestDevice mic = KwSoundDevice("mic", true, KwSoundTestDevice::Source::Function);
    // A constant near end, so that whatever differs from 7 in the recording is the echo.
    mic.m_function = [](uint64_t, DWORD) { return static_cast<int16_t>(7); };
    mic.m_echoOf = "speaker";
    mic.m_echoGain = 0.5;
    mic.m_echoDelayMs = 30;
    ASSERT_TRUE(KwSoundTestPlug(mic));

    // 10 ms of 2000, then silence: the microphone hears 7 + 1000 from 30 ms to 40 ms, 7 elsewhere.
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 8000);
    CKwSoundBuffers played(1, 160);
    for (size_t k = 0; k < 80; ++k) {
        int16_t value = 2000;
        // The buffer is plain bytes, so the 16-bit samples are copied in at 2 * k.
        std::memcpy(played.Header(0)->lpData + 2 * k, &value, 2);
    }
    CKwSoundBuffers heard(6, 160);
    HWAVEIN in = nullptr;
    HWAVEOUT out = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, 0, &format, heard.In(), heard.Self(), CALLBACK_FUNCTION));
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, heard.Header(i), sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, heard.Header(i), sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, 0, &format, played.Out(), played.Self(), CALLBACK_FUNCTION));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, played.Header(0), sizeof(WAVEHDR)));
    // Queued before the capture starts and without any advance in between, so played and recorded
    // time both begin at zero.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, played.Header(0), sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
    for (size_t i = 0; i < 6; ++i) {
        KwPlatformClockAdvance(10);
        ASSERT_TRUE(heard.WaitReturned(i + 1));
        // Waits for the playback too, so that neither side lags behind. The speaker's frames go on
        // counting after its single buffer has run out.
        ASSERT_TRUE(KwTestPumpUntil([&] { return KwSoundTestFrames("speaker") >= 80 * (i + 1); }, "playback"));
    }
    for (size_t i = 0; i < 6; ++i) {
        for (size_t k = 0; k < 80; ++k) {
            // A delay of 30 ms is three buffers, so the sound played in the first 10 ms arrives in
            // buffer 3: 7 + 2000 * 0.5 = 1007.
            ASSERT_EQ(i == 3 ? 1007 : 7, KwSoundSampleAt(heard.Header(i), k)) << "buffer " << i << " sample " << k;
        }
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, heard.Header(i), sizeof(WAVEHDR)));
    }
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(out, played.Header(0), sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
}

TEST_F(KwSoundTestDevicesTest, AnUnpluggedDeviceLeavesTheListAndItsStreamReturnsNoMoreBuffers)
{
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("built-in", true)));
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("usb", true)));
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 8000);
    // The first buffer returns normally; the second is still queued when the device goes.
    CKwSoundBuffers buffers(2, 160);
    HWAVEIN in = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&in, 1, &format, buffers.In(), buffers.Self(), CALLBACK_FUNCTION));
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, buffers.Header(i), sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(in));
    KwPlatformClockAdvance(10);
    ASSERT_TRUE(buffers.WaitReturned(1));

    ASSERT_TRUE(KwSoundTestUnplug("usb"));
    // The name is gone after the first call, so a second unplug reports false.
    EXPECT_FALSE(KwSoundTestUnplug("usb"));
    EXPECT_EQ(1u, waveInGetNumDevs());
    WAVEINCAPSA caps{};
    EXPECT_EQ(MMSYSERR_BADDEVICEID, waveInGetDevCapsA(1, &caps, sizeof(caps)));
    // The device still there moves on; the stream of the one gone stays, silent, until its reset.
    HWAVEIN other = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&other, 0, &format, 0, 0, CALLBACK_NULL));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(other));
    KwPlatformClockAdvance(50);
    // 50 ms at 8000 Hz are 400 frames. Seeing them on the other device shows that the time was
    // really processed, so the count below isn't just read too early.
    ASSERT_TRUE(KwTestPumpUntil([] { return KwSoundTestFrames("built-in") >= 400; }, "the other device's 50 ms"));
    EXPECT_EQ(1u, buffers.Done().size());
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(other));
    // The stream of a device that is gone can still be reset, and this is what hands back its
    // second buffer. Without it the header couldn't be unprepared.
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    EXPECT_EQ(2u, buffers.Done().size());
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, buffers.Header(i), sizeof(WAVEHDR)));
    }
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
    // Plugged in again, it is the last device.
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("usb", true)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInGetDevCapsA(1, &caps, sizeof(caps)));
    EXPECT_STREQ("usb", caps.szPname);
}

} // namespace

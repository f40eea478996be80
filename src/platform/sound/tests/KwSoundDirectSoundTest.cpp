/*
 * Checks DirectSound capture against fake devices: how they are listed, how a looping buffer
 * fills, and which formats are refused. The fixture installs the test backend before each test and
 * removes it afterwards, with a clock that the tests advance by hand. The fake microphones produce
 * samples computed from the frame number, so a test can tell from a sample which moment of the
 * recording it belongs to. A capture object comes from a GUID found by enumeration, a buffer from
 * the capture object, and the notification positions have to be set before the buffer starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundDirectSound.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"

namespace {

struct CaptureEntry
{
    bool m_primary;
    GUID m_guid;
    std::u16string m_description;
};

// Runs inside the enumeration call, with the caller's vector as context. A null GUID marks the
// primary entry; for the others the GUID is copied, as the pointer is not kept. Returning TRUE
// asks for the next device.
BOOL CALLBACK Collect(GUID* aGuid, LPCWSTR aDescription, LPCWSTR, void* aContext)
{
    static_cast<std::vector<CaptureEntry>*>(aContext)->push_back(
        {aGuid == nullptr, aGuid != nullptr ? *aGuid : GUID{}, aDescription});
    return TRUE;
}

std::vector<CaptureEntry> Enumerate()
{
    std::vector<CaptureEntry> entries;
    EXPECT_EQ(DS_OK, DirectSoundCaptureEnumerateW(Collect, &entries));
    return entries;
}

// Each sample says which frame it is.
KwSoundTestDevice Counting(const std::string& aName)
{
    KwSoundTestDevice device;
    device.m_name = aName;
    device.m_source = KwSoundTestDevice::Source::Function;
    // The modulus keeps values inside the 16-bit range, whose top is 32767: frame 25600 gives
    // 25600, frame 30000 gives 0 again.
    device.m_function = [](uint64_t aFrame, DWORD) { return static_cast<int16_t>(aFrame % 30000); };
    return device;
}

class KwSoundDirectSoundTest : public ::testing::Test
{
protected:
    void SetUp() override { KwSoundUseTestDevices(); }
    void TearDown() override { KwSoundSetBackend(nullptr); }
    // A member, so it is constructed before SetUp and destroyed after TearDown, covering the whole
    // life of the backend in a test.
    CKwTestClockHeld m_clock;
};

} // namespace

TEST_F(KwSoundDirectSoundTest, DevicesAreListedAfterThePrimaryWithGuidsThatStayWithThem)
{
    // With nothing plugged in, even the primary entry is absent, and opening the default device
    // fails in the same way.
    EXPECT_TRUE(Enumerate().empty());
    LPDIRECTSOUNDCAPTURE capture = nullptr;
    EXPECT_EQ(DSERR_NODRIVER, DirectSoundCaptureCreate(nullptr, &capture, nullptr));
    ASSERT_TRUE(KwSoundTestPlug(Counting("Mic A")));
    ASSERT_TRUE(KwSoundTestPlug(Counting("Mic B")));
    std::vector<CaptureEntry> entries = Enumerate();
    ASSERT_EQ(3u, entries.size());
    EXPECT_TRUE(entries[0].m_primary);
    EXPECT_EQ(u"Mic A", entries[1].m_description);
    EXPECT_EQ(u"Mic B", entries[2].m_description);
    EXPECT_NE(entries[1].m_guid, entries[2].m_guid);
    // Another device before them: the GUIDs still name the same devices.
    ASSERT_TRUE(KwSoundTestUnplug("Mic A"));
    // Plugged in again, Mic A goes to the end of the list. Mic B moves from index 2 to 1, yet both
    // keep the GUIDs of the first enumeration.
    ASSERT_TRUE(KwSoundTestPlug(Counting("Mic A")));
    std::vector<CaptureEntry> again = Enumerate();
    ASSERT_EQ(3u, again.size());
    EXPECT_EQ(u"Mic B", again[1].m_description);
    EXPECT_EQ(entries[2].m_guid, again[1].m_guid);
    EXPECT_EQ(entries[1].m_guid, again[2].m_guid);

    ASSERT_EQ(DS_OK, DirectSoundCaptureCreate(&entries[2].m_guid, &capture, nullptr));
    capture->Release();
    GUID unknown = entries[2].m_guid;
    // One flipped bit is enough to match neither device. The pointer still holds the released
    // object from above, so the null check also shows that a failed create clears it.
    unknown.Data1 ^= 1;
    EXPECT_EQ(DSERR_NODRIVER, DirectSoundCaptureCreate(&unknown, &capture, nullptr));
    EXPECT_EQ(nullptr, capture);
}

TEST_F(KwSoundDirectSoundTest, TheLoopingBufferFillsWithTheClockAndSignalsEachPosition)
{
    ASSERT_TRUE(KwSoundTestPlug(Counting("Mic")));
    std::vector<CaptureEntry> entries = Enumerate();
    ASSERT_EQ(2u, entries.size());
    LPDIRECTSOUNDCAPTURE capture = nullptr;
    ASSERT_EQ(DS_OK, DirectSoundCaptureCreate(&entries[1].m_guid, &capture, nullptr));
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
    const DWORD block = 3200; // 100 ms, ten device periods
    // Sixteen blocks of 3200 bytes make 51200 bytes, or 1.6 seconds at 32000 bytes per second.
    DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, block * 16, 0, &format, 0, nullptr};
    LPDIRECTSOUNDCAPTUREBUFFER buffer = nullptr;
    ASSERT_EQ(DS_OK, capture->CreateCaptureBuffer(&desc, &buffer, nullptr));
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(S_OK, buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
    // Auto-reset: a successful wait consumes the signal, so every round of the loop below needs a
    // new one.
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::vector<DSBPOSITIONNOTIFY> positions;
    // Each offset is the last byte of a block, from 3199 to 51199. Without the minus one the last
    // would be 51200, outside the buffer. All share one event, which tells that a block ended but
    // not which.
    for (DWORD i = 1; i <= 16; ++i)
        positions.push_back({i * block - 1, ready});
    ASSERT_EQ(DS_OK, notify->SetNotificationPositions(16, positions.data()));
    ASSERT_EQ(DS_OK, buffer->Start(DSCBSTART_LOOPING));
    // Positions are fixed while the buffer captures; the same array was accepted before Start.
    EXPECT_EQ(DSERR_INVALIDCALL, notify->SetNotificationPositions(16, positions.data()));
    DWORD status = 0;
    ASSERT_EQ(DS_OK, buffer->GetStatus(&status));
    EXPECT_EQ(DSCBSTATUS_CAPTURING | DSCBSTATUS_LOOPING, status);

    // Each 100 ms of the clock is one block and one signal.
    DWORD read = 0;
    // Eighteen rounds go two blocks past the end, so the position wraps: round 16 reads 0, round
    // 17 reads 3200 and round 18 reads 6400. Waiting before the next advance matters because the
    // event can hold just one signal.
    for (int i = 1; i <= 18; ++i) {
        KwPlatformClockAdvance(100);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, INFINITE)) << i;
        DWORD capturePosition = 0;
        ASSERT_EQ(DS_OK, buffer->GetCurrentPosition(&capturePosition, &read));
        EXPECT_EQ(capturePosition, read);
        EXPECT_EQ(i * block % (16 * block), read) << i;
    }
    // The last two blocks before the position: across the buffer's end after the wrap they are one piece here.
    void* first = nullptr;
    DWORD firstBytes = 0;
    void* second = nullptr;
    DWORD secondBytes = 0;
    // Starts one block before the end and asks for three, so the range is split: 3200 bytes up to
    // the end, then 6400 from the start of the buffer. The first piece is left from the first pass
    // and begins at frame 24000; the second was written after the wrap and begins at frame 25600.
    ASSERT_EQ(DS_OK, buffer->Lock(15 * block, 3 * block, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(block, firstBytes);
    EXPECT_EQ(2 * block, secondBytes);
    const int16_t* samples = static_cast<const int16_t*>(second);
    // Frame 16 * 1600 starts the second pass through the buffer.
    EXPECT_EQ(static_cast<int16_t>(16 * 1600 % 30000), samples[0]);
    EXPECT_EQ(static_cast<int16_t>((16 * 1600 + 1599) % 30000), samples[1599]);
    EXPECT_EQ(static_cast<int16_t>(15 * 1600), static_cast<const int16_t*>(first)[0]);
    EXPECT_EQ(DS_OK, buffer->Unlock(first, firstBytes, second, secondBytes));
    // Offset 51200 equals the buffer size, one past the last valid byte, so even a single byte is
    // refused.
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->Lock(16 * block, 1, &first, &firstBytes, nullptr, nullptr, 0));

    // Stopped, the clock moves nothing.
    ASSERT_EQ(DS_OK, buffer->Stop());
    KwPlatformClockAdvance(1000);
    DWORD after = 0;
    ASSERT_EQ(DS_OK, buffer->GetCurrentPosition(nullptr, &after));
    EXPECT_EQ(read, after);
    // The loop consumed its signals, so one found here could only have come after the stop.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(ready, 0));
    notify->Release();
    buffer->Release();
    capture->Release();
    CloseHandle(ready);
}

TEST_F(KwSoundDirectSoundTest, RefusesFormatsTheDeviceDoesNotTake)
{
    KwSoundTestDevice device = Counting("Mic");
    device.m_accepts = [](const WAVEFORMATEX& aFormat) { return aFormat.nSamplesPerSec == 16000; };
    ASSERT_TRUE(KwSoundTestPlug(device));
    LPDIRECTSOUNDCAPTURE capture = nullptr;
    ASSERT_EQ(DS_OK, DirectSoundCaptureCreate(nullptr, &capture, nullptr));
    struct Case
    {
        WAVEFORMATEX m_format;
        DWORD m_bytes;
        HRESULT m_result;
    };
    // Against the accepted first row, the second changes the rate, the third leaves half a frame
    // over, and the fourth uses another format tag. The last asks for a whole frame of 2 bytes but
    // is still too small, which is reported as a bad parameter and not as a bad format.
    const Case cases[] = {
        {{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0}, 64000, DS_OK},
        {{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 64000, DSERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0}, 63999, DSERR_BADFORMAT}, // not whole frames
        {{0x161, 1, 16000, 4000, 512, 16, 0}, 64000, DSERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0}, 2, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        // The descriptor takes a pointer to a non-const format, so the const table row is copied
        // first.
        WAVEFORMATEX format = c.m_format;
        DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, c.m_bytes, 0, &format, 0, nullptr};
        LPDIRECTSOUNDCAPTUREBUFFER buffer = nullptr;
        EXPECT_EQ(c.m_result, capture->CreateCaptureBuffer(&desc, &buffer, nullptr))
            << format.nSamplesPerSec << " " << c.m_bytes;
        if (buffer != nullptr)
            buffer->Release();
    }
    capture->Release();
}

/*
 * Runs a serial port object against a fake camera and checks what its own thread writes, how
 * failures are shown, and how closing ends. Frames are handed over with SendFrame and leave on the
 * port thread, so the tests wait for the camera's bytes rather than for a return value. The last
 * test holds that thread inside a message box and moves a held platform clock by hand to measure
 * how long Close waits.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "PtzTestFixture.h"

namespace {

using CKwBytes = CKwTestFakeCamera::CKwBytes;

class CPtzSerialPortTest : public CPtzTest
{
protected:
    // True only when the port opened and its thread started; StartThread is not tried after a
    // failed open. The 512 passed here is the write buffer size that the long-frame check relies
    // on.
    bool OpenPort(DWORD aMask = EV_RXCHAR | EV_CTS)
    {
        return m_Port.Open(nullptr, kPort, 9600, 'N', 8, 1, aMask, 512) && m_Port.StartThread();
    }
    CPtzSerialPort m_Port;
};

TEST_F(CPtzSerialPortTest, WritesGoOutOnThePortThreadAndAClosedPortDropsThem)
{
    const uint8_t frame[] = {0xA5, 0x00, 0x04, 0x00, 0xA1};
    m_Port.SendFrame(frame, sizeof frame); // not open yet: dropped
    ASSERT_TRUE(OpenPort());
    // Only a running, idle thread can pick up the frame, so the test first waits until it is
    // waiting for work.
    EXPECT_TRUE(KwTestPumpUntil([&] { return m_Port.IsThreadWaiting(); }, "the port thread waits"));
    m_Port.SendFrame(frame, sizeof frame);
    EXPECT_EQ(m_Camera.WaitBytes(sizeof frame), CKwBytes(frame, frame + sizeof frame));
    // A frame longer than the buffer is cut to it, never written past it.
    std::vector<uint8_t> huge(600, 0x11);
    m_Port.SendFrame(huge.data(), static_cast<int>(huge.size()));
    // The camera's count still includes the first frame: 5 bytes plus 512 of the 600 sent makes
    // 517.
    EXPECT_EQ(m_Camera.WaitBytes(sizeof frame + 512).size(), sizeof frame + 512);
    m_Port.Close();
    EXPECT_FALSE(m_Port.IsThreadAlive());
    EXPECT_FALSE(m_Port.IsOpen());
    m_Port.Close(); // twice is harmless
    m_Port.SendFrame(frame, sizeof frame);
    // Clearing after the send drops the bytes of the earlier frames, so anything that arrives from
    // here on could only come from the closed port.
    m_Camera.Clear();
    EXPECT_TRUE(m_Camera.WaitBytes(1, 100).empty());
}

TEST_F(CPtzSerialPortTest, ThePortNumberIsFormedWithoutThePrefix)
{
    // Port 12 leads to the working camera, so the failed open is due to the name the port forms
    // and not to a missing device.
    KwPlatformSerialSetPortPath(12, m_Camera.Path().c_str());
    EXPECT_FALSE(m_Port.Open(nullptr, 12, 9600, 'N', 8, 1, EV_RXCHAR, 512)) << "COM12 exists only as \\\\.\\COM12";
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
    // TearDown resets only kPort, so this test takes back its own mapping.
    KwPlatformSerialSetPortPath(12, nullptr);
}

// Failures on the port thread are shown there; the thread goes on.
TEST_F(CPtzSerialPortTest, AFailedWriteIsShownAndTheNextFrameGoesOut)
{
    ASSERT_TRUE(OpenPort());
    const uint8_t frame[] = {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
    // The injected error hits the next WriteFile only, which is why the second, identical frame
    // gets through.
    KwPlatformSerialFailNext("WriteFile", ERROR_ACCESS_DENIED);
    m_Port.SendFrame(frame, sizeof frame);
    ASSERT_TRUE(KwTestPumpUntil([] { return !KwPlatformMessageBoxRecords().empty(); }, "the box"));
    auto boxes = KwPlatformMessageBoxRecords();
    EXPECT_EQ(boxes[0].m_text, "WARNING:  WriteFile() Failed with the following error: \nAccess is denied.\nPort: 3\n");
    m_Port.SendFrame(frame, sizeof frame);
    EXPECT_EQ(m_Camera.WaitBytes(sizeof frame).size(), sizeof frame);
    EXPECT_TRUE(m_Port.IsThreadAlive());
}

// A box that nobody dismisses holds the port thread; Close waits a bounded time and goes on.
TEST_F(CPtzSerialPortTest, CloseIsBoundedWhileThePortThreadIsHeld)
{
    ASSERT_TRUE(OpenPort());
    std::mutex mutex;
    std::condition_variable changed;
    bool shown = false;
    bool dismissed = false;
    KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord&) {
        std::unique_lock<std::mutex> lock(mutex);
        shown = true;
        changed.notify_all();
        // The wait releases the mutex, so the test can read shown and later set dismissed while
        // the port thread stays in the box.
        changed.wait(lock, [&] { return dismissed; });
    });
    KwPlatformSerialFailNext("WriteFile", ERROR_GEN_FAILURE);
    const uint8_t frame[] = {0x01};
    m_Port.SendFrame(frame, 1);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return shown; }));
    }
    // From here platform time moves only by KwPlatformClockAdvance, which makes the bound of Close
    // exact. The hold starts after the box is up, so opening and sending ran on the normal clock.
    CKwTestClockHeld held;
    // Taken before Close starts, because the closer thread works on m_Port from then on.
    HANDLE thread = m_Port.ThreadHandle();
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        m_Port.Close();
        closed = true;
    });
    // Advancing the clock before Close has begun its wait would not count towards that wait, so
    // the test first polls, in real time, for a waiter on the thread handle.
    for (int i = 0; i < 10000 && KwPlatformWaiterCount(thread) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(KwPlatformWaiterCount(thread), 1u) << "Close waits for the thread";
    // One millisecond short of the limit Close must still be waiting; the next one ends it.
    KwPlatformClockAdvance(CPtzSerialPort::kStopWaitMs - 1);
    EXPECT_FALSE(closed.load());
    KwPlatformClockAdvance(1);
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(m_Port.IsOpen()) << "the port went with the thread that still uses it";
    // The port can be opened again once the held thread lets it go.
    {
        // Set under the mutex so that the held thread cannot check the flag and then miss the
        // notification.
        std::lock_guard<std::mutex> lock(mutex);
        dismissed = true;
    }
    changed.notify_all();
    KwPlatformMessageBoxSetObserver({});
    bool reopened = false;
    // The released thread finishes at its own pace, so an open may fail at first and is retried
    // for up to 10,000 short sleeps.
    for (int i = 0; i < 10000 && !reopened; ++i) {
        reopened = m_Port.Open(nullptr, kPort, 9600, 'N', 8, 1, EV_RXCHAR, 512);
        if (!reopened)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(reopened);
}

} // namespace

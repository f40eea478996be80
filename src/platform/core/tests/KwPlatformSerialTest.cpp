/*
 * Drives Win32-style serial port calls against a pseudo-terminal, with the test playing the device
 * at the far end of the line. The fixture maps one port number to the pseudo-terminal's path; the
 * tests then open that port by name and compare what they pass through the handle with what m_Pty
 * sends or receives. Where a call has to block first, it runs on a second thread and the test
 * polls the number of waiting calls before it moves the clock or sends bytes. Port paths and
 * injected failures are held outside the fixture, so teardown clears them for the next test.
 */
#include "KwPlatformSerial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestPty.h"
#include "KwTestTempDir.h"

namespace {

// Must agree with the digit in Open's default name, since the fixture maps this number while the
// tests open the port by name.
constexpr int kPort = 3;

class CKwSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Pty.Ok());
        KwPlatformSerialSetPortPath(kPort, m_Pty.Path().c_str());
    }
    void TearDown() override
    {
        // A null path drops the mapping and gives the port its default device again, as the later
        // check on port 7 shows.
        KwPlatformSerialSetPortPath(kPort, nullptr);
        KwPlatformSerialFailNext("", 0);
    }

    HANDLE Open(const char* aName = "COM3", DWORD aFlags = 0)
    {
        return CreateFileA(aName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, aFlags, nullptr);
    }

    // The line settings as the kernel holds them, read through a descriptor of our own.
    termios LineSettings()
    {
        termios tio{};
        // O_NOCTTY keeps the terminal from becoming this process's controlling terminal, and
        // O_NONBLOCK keeps the open from waiting for a carrier signal.
        int fd = open(m_Pty.Path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(tcgetattr(fd, &tio), 0);
        close(fd);
        return tio;
    }

    CKwTestPty m_Pty;
};

// Waits in real time (bounded) until a serial call waits for bytes or its time-out.
bool UntilWaiting(DWORD aCalls)
{
    // At most 5000 sleeps of at least 1 ms each, so about five seconds or somewhat more; false
    // tells the caller that too few calls came to wait in that time.
    for (int i = 0; i < 5000; ++i) {
        if (KwPlatformSerialWaitingCalls() >= aCalls)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(CKwSerialTest, NamesOpenTheConfiguredTerminalOrFailAsOnWindows)
{
    // Port 12 gets a working path, so the refusal of plain "COM12" below can come only from its
    // missing device prefix.
    KwPlatformSerialSetPortPath(12, m_Pty.Path().c_str());
    KwPlatformSerialSetPortPath(7, "/nonexistent/tty-for-port-7");
    const std::string dir = KwTestMakeTempDir("kwserial");
    ASSERT_FALSE(dir.empty());
    // This path exists and can be opened, so the failure of COM8 shows that the port must be a
    // terminal and not just a file that is there.
    std::string plain = dir + "/plain-file";
    FILE* f = std::fopen(plain.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    KwPlatformSerialSetPortPath(8, plain.c_str());
    struct Case
    {
        const char* m_Name;
        DWORD m_Error; // 0: opens
    } cases[] = {
        {"COM3", 0},
        {"com3", 0},
        {"\\\\.\\COM3", 0},
        {"\\\\.\\COM12", 0},
        {"COM12", ERROR_FILE_NOT_FOUND}, // two digits need the device prefix
        {"COM7", ERROR_FILE_NOT_FOUND},
        {"COM8", ERROR_FILE_NOT_FOUND}, // not a terminal
        {"COM0", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Clears the error of the previous case, so a call that fails without setting one cannot
        // pass on a stale value.
        SetLastError(0);
        HANDLE h = Open(c.m_Name);
        if (c.m_Error == 0) {
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << c.m_Name << " error " << GetLastError();
            // Several names here lead to the same port, and an open port refuses a second open, so
            // the handle must go before the next case.
            CloseHandle(h);
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.m_Name;
            EXPECT_EQ(GetLastError(), c.m_Error) << c.m_Name;
        }
    }
    KwPlatformSerialSetPortPath(12, nullptr);
    KwPlatformSerialSetPortPath(7, nullptr);
    KwPlatformSerialSetPortPath(8, nullptr);
    KwTestRemoveTree(dir);
    // With the mapping gone, the default device number is one below the port number: 7 gives
    // ttyS6.
    EXPECT_EQ(KwPlatformSerialPortPath(7), "/dev/ttyS6");
    // A port can be opened but not created: CREATE_ALWAYS is refused as a bad parameter even
    // though COM3 is still mapped to a working terminal.
    EXPECT_EQ(CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CKwSerialTest, APortIsNotSharedUntilItsLastHandleCloses)
{
    HANDLE first = Open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Uses the other spelling of the name, so the refusal proves that ownership belongs to the
    // port and not to the text it was opened by.
    EXPECT_EQ(Open("\\\\.\\COM3"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(CloseHandle(first));
    HANDLE again = Open();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(CKwSerialTest, BytesCrossTheLineUnchangedBothWays)
{
    // Line feeds, carriage returns, XON/XOFF, interrupt and end-of-file characters, as a terminal would change them.
    const std::vector<uint8_t> frame = {0xFF, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04, 0x7F, 0x00, 0x1A, 0x80, 0xFE};
    HANDLE port = Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr));
    EXPECT_EQ(written, frame.size());
    EXPECT_EQ(m_Pty.Receive(frame.size()), frame);
    // Nothing sent by the device side has been read yet, so a byte turning up within these 50 ms
    // would be an echo or an expansion such as a line feed turned into two characters.
    EXPECT_FALSE(m_Pty.Readable(50)) << "no echo or extra byte";

    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0}; // what is there now
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    ASSERT_TRUE(m_Pty.Send(frame));
    COMSTAT stat{};
    // Starts at 1 so that the 0 expected below must have been written by ClearCommError.
    DWORD errors = 1;
    // Bytes cross the pseudo-terminal in their own time. With these time-outs a read takes just
    // what has arrived, so reading before all 12 bytes are queued could return part of the frame.
    for (int i = 0; i < 5000 && stat.cbInQue < frame.size(); ++i) {
        ASSERT_TRUE(ClearCommError(port, &errors, &stat));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(errors, 0u);
    ASSERT_EQ(stat.cbInQue, frame.size());
    // Larger than the 12-byte frame on purpose: the read must come back with 12 bytes and not wait
    // for the other 20.
    std::vector<uint8_t> got(32);
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(port, got.data(), static_cast<DWORD>(got.size()), &read, nullptr));
    got.resize(read);
    EXPECT_EQ(got, frame);
    ASSERT_TRUE(ReadFile(port, got.data(), 1, &read, nullptr));
    EXPECT_EQ(read, 0u) << "nothing waits: the read returns at once";
    CloseHandle(port);
}

TEST_F(CKwSerialTest, CommStateSetsTheTerminalAndRefusesWhatItCannotBe)
{
    HANDLE port = Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // A mode text and the terminal settings it must lead to. The rows mix upper and lower case in
    // both keywords and parity letters.
    struct Case
    {
        const char* m_Mode;
        speed_t m_Speed;
        tcflag_t m_Size;
        bool m_Parity, m_TwoStop;
    } cases[] = {
        {"baud=9600 parity=N data=8 stop=1", B9600, CS8, false, false},
        {"baud=19200 parity=E data=7 stop=2", B19200, CS7, true, true},
        {"BAUD=2400 PARITY=o DATA=5 STOP=1", B2400, CS5, true, false},
        {"baud=38400 parity=n data=6 stop=1", B38400, CS6, false, false},
    };
    for (const Case& c : cases) {
        // Starts from the port's current state, because the mode text overwrites just the fields
        // it names and the rest must be valid for SetCommState.
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port, &dcb));
        ASSERT_TRUE(BuildCommDCBA(c.m_Mode, &dcb)) << c.m_Mode;
        ASSERT_TRUE(SetCommState(port, &dcb)) << c.m_Mode;
        termios tio = LineSettings();
        EXPECT_EQ(cfgetospeed(&tio), c.m_Speed) << c.m_Mode;
        if (!c.m_Parity && c.m_Size == CS8) {
            // A pseudo-terminal keeps only 8 data bits without parity (the kernel's rule), so only these show there.
            EXPECT_EQ(tio.c_cflag & CSIZE, c.m_Size) << c.m_Mode;
            EXPECT_EQ(tio.c_cflag & PARENB, 0u) << c.m_Mode;
        }
        // Checked for all rows, unlike data bits and parity, because the pseudo-terminal does keep
        // the stop bit flag.
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.m_TwoStop) << c.m_Mode;
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw line";
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "no output processing";
        // The port must report the settings that were asked for, even the data bits and parity
        // that the pseudo-terminal does not keep, so these cannot be compared through termios.
        DCB back{};
        ASSERT_TRUE(GetCommState(port, &back));
        EXPECT_EQ(back.BaudRate, dcb.BaudRate);
        EXPECT_EQ(back.ByteSize, dcb.ByteSize);
        EXPECT_EQ(back.Parity, dcb.Parity);
        EXPECT_EQ(back.StopBits, dcb.StopBits);
    }
    DCB good{};
    ASSERT_TRUE(GetCommState(port, &good));
    // Each function spoils one field of a copy of an accepted state, so a refusal can be blamed on
    // that field alone: an odd baud rate, nine data bits, one and a half stop bits or an unknown
    // parity.
    for (auto change :
         std::vector<void (*)(DCB&)>{[](DCB& d) { d.BaudRate = 12345; }, [](DCB& d) { d.ByteSize = 9; },
                                     [](DCB& d) { d.StopBits = ONE5STOPBITS; }, [](DCB& d) { d.Parity = 7; }}) {
        DCB bad = good;
        change(bad);
        EXPECT_FALSE(SetCommState(port, &bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    CloseHandle(port);
}

// Needs no port, as BuildCommDCBA just turns text into fields. It accepts stop=1.5, which
// SetCommState refuses above: the text is judged by its grammar, not by what the line can do.
TEST(CKwSerialModeTextTest, BuildCommDcbFillsNamedFieldsAndRefusesOtherWords)
{
    DCB dcb{};
    dcb.BaudRate = 1200;
    dcb.ByteSize = 7;
    ASSERT_TRUE(BuildCommDCBA("parity=e stop=1.5", &dcb));
    EXPECT_EQ(dcb.BaudRate, 1200u) << "unnamed fields stay";
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, ONE5STOPBITS);
    ASSERT_TRUE(BuildCommDCBA("baud=115200 xon=on rts=hs dtr=off", &dcb));
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.fOutX, 1u);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_DISABLE);
    for (const char* bad : {"baud=", "parity=x", "data=9", "stop=3", "speed=9600", "baud=96x0", "9600,n,8,1"}) {
        // A refused text must leave the structure as it was, so the fields are compared with this
        // copy. The last row is the short comma form, which is refused as well.
        DCB before = dcb;
        SetLastError(0);
        EXPECT_FALSE(BuildCommDCBA(bad, &dcb)) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad;
        EXPECT_EQ(dcb.BaudRate, before.BaudRate) << bad;
        EXPECT_EQ(dcb.Parity, before.Parity) << bad;
    }
}

TEST_F(CKwSerialTest, ReadsEndAtTheirTimeOutOnThePlatformClock)
{
    // Declared first so that it covers the whole test: the waits below are meant to end through
    // the explicit advances or through data, not through real time passing.
    CKwTestClockHeld held;
    HANDLE port = Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // The total is the multiplier times the bytes asked for plus the constant: 300 * 1 + 300 = 600
    // ms. The advances of 599 and 1 below stand on either side of that limit.
    COMMTIMEOUTS t{MAXDWORD, 300, 300, 300, 300}; // one byte: at most 600 ms
    ASSERT_TRUE(SetCommTimeouts(port, &t));

    std::atomic<int> state{0}; // 0 waiting, then 1 + bytes read
    uint8_t byte = 0;
    std::thread reader([&] {
        // Starts at 99 so that a time-out has to write 0 for state to become 1; one byte read
        // makes it 2.
        DWORD read = 99;
        ReadFile(port, &byte, 1, &read, nullptr);
        state = 1 + static_cast<int>(read);
    });
    // The read must already be waiting when the clock moves. If it started after the advance, its
    // 600 ms would be counted from the later time and the two advances would not reach the end.
    ASSERT_TRUE(UntilWaiting(1));
    KwPlatformClockAdvance(599);
    EXPECT_EQ(state.load(), 0) << "not yet at its time-out";
    KwPlatformClockAdvance(1);
    reader.join();
    EXPECT_EQ(state.load(), 1) << "no byte within 600 ms of the platform clock";

    // A byte that comes while the read waits ends it with that byte, without moving the clock.
    state = 0;
    std::thread second([&] {
        DWORD read = 0;
        ReadFile(port, &byte, 1, &read, nullptr);
        state = 1 + static_cast<int>(read);
    });
    ASSERT_TRUE(UntilWaiting(1));
    // Sent after the read is known to block, so this covers waking a waiting read and not finding
    // a byte already queued.
    ASSERT_TRUE(m_Pty.Send({0x5A}));
    second.join();
    EXPECT_EQ(state.load(), 2);
    EXPECT_EQ(byte, 0x5A);
    CloseHandle(port);
}

TEST_F(CKwSerialTest, OverlappedEventWaitCompletesWhenBytesArrive)
{
    HANDLE port = Open("COM3", FILE_FLAG_OVERLAPPED);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_CTS));
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(port, &mask));
    EXPECT_EQ(mask, EV_RXCHAR | EV_CTS);

    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr); // signalled: the call must reset it
    // A value that no event bit test here expects, so the result below must have been written when
    // the wait completed.
    DWORD event = 0xDEAD;
    EXPECT_FALSE(WaitCommEvent(port, &event, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_TIMEOUT);
    DWORD n = 0;
    // With FALSE for the wait argument, asking about a pending operation fails with
    // ERROR_IO_INCOMPLETE and does not block.
    EXPECT_FALSE(GetOverlappedResult(port, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    OVERLAPPED other{};
    DWORD otherEvent = 0;
    EXPECT_FALSE(WaitCommEvent(port, &otherEvent, &other)) << "one wait at a time";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Three bytes arrive but the wait completes with the single EV_RXCHAR bit; the event word
    // tells that data came, not how much.
    ASSERT_TRUE(m_Pty.Send({0x90, 0x41, 0xFF}));
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
    EXPECT_EQ(event, EV_RXCHAR);

    // Bytes still waiting: the next wait completes at once.
    event = 0;
    // Even when the call succeeds at once, it leaves the OVERLAPPED event signalled, so code that
    // always waits on the event works on both paths.
    EXPECT_TRUE(WaitCommEvent(port, &event, &ov));
    EXPECT_EQ(event, EV_RXCHAR);
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);

    COMSTAT stat{};
    // All three bytes must be queued before the purge. One that arrived after it would stay in the
    // queue and complete the next wait, which has to stay pending.
    for (int i = 0; i < 5000 && stat.cbInQue < 3; ++i) {
        ClearCommError(port, nullptr, &stat);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(stat.cbInQue, 3u);
    ASSERT_TRUE(PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR));
    ClearCommError(port, nullptr, &stat);
    EXPECT_EQ(stat.cbInQue, 0u);

    // A new mask ends a pending wait with no event.
    event = 0xDEAD;
    // The purge emptied the queue, so this wait pends again and the mask change is what ends it.
    EXPECT_FALSE(WaitCommEvent(port, &event, &ov));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(event, 0u);

    // Closing with a wait pending ends it without touching the caller's word.
    event = 0xBEEF;
    EXPECT_FALSE(WaitCommEvent(port, &event, &ov));
    EXPECT_TRUE(CloseHandle(port));
    EXPECT_EQ(event, 0xBEEFu);
    CloseHandle(ov.hEvent);
}

TEST_F(CKwSerialTest, OverlappedReadsAndWritesCompleteBeforeTheyReturn)
{
    HANDLE port = Open("COM3", FILE_FLAG_OVERLAPPED);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t{1000, 1000, 1000, 1000, 1000};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const uint8_t frame[] = {0xFF, 0x01, 0x00, 0x08, 0x1F, 0x1F, 0x47};
    // The count pointer is null, so the number of bytes comes from GetOverlappedResult. The event
    // is signalled by the time WriteFile returns TRUE, which the zero-time wait checks.
    ASSERT_TRUE(WriteFile(port, frame, sizeof frame, nullptr, &ov));
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
    DWORD n = 0;
    EXPECT_TRUE(GetOverlappedResult(port, &ov, &n, FALSE));
    EXPECT_EQ(n, sizeof frame);
    EXPECT_EQ(m_Pty.Receive(sizeof frame), std::vector<uint8_t>(frame, frame + sizeof frame));

    ASSERT_TRUE(m_Pty.Send({0x42}));
    uint8_t byte = 0;
    // The same OVERLAPPED is used again once the write is complete; n goes from 7 to 1, showing
    // that its result was replaced.
    ASSERT_TRUE(ReadFile(port, &byte, 1, nullptr, &ov));
    EXPECT_TRUE(GetOverlappedResult(port, &ov, &n, FALSE));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(byte, 0x42);
    CloseHandle(ov.hEvent);
    CloseHandle(port);
}

TEST_F(CKwSerialTest, InjectedFailuresHitTheNamedCallOnce)
{
    HANDLE port = Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // Two failures are armed together for different calls. Each stays armed until its own call
    // comes, whatever is called in between, and the repeat of that call succeeds.
    KwPlatformSerialFailNext("SetCommMask", ERROR_GEN_FAILURE);
    KwPlatformSerialFailNext("WriteFile", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetCommMask(port, EV_RXCHAR));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(SetCommMask(port, EV_RXCHAR));
    // Starts at 7 so that the 0 checked below shows the failed write clearing the count.
    DWORD written = 7;
    const uint8_t b = 1;
    EXPECT_FALSE(WriteFile(port, &b, 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(WriteFile(port, &b, 1, &written, nullptr));
    EXPECT_EQ(written, 1u);
    CloseHandle(port);
    DCB dcb{};
    EXPECT_FALSE(GetCommState(port, &dcb)) << "a closed handle";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace

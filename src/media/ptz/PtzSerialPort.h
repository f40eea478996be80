#pragma once
// The serial port of the frame protocols: a COM port opened for overlapped I/O and one thread that waits at once for
// the port's events, a frame to write and the order to stop. Writers never wait for the wire: SendFrame copies the
// frame into the write buffer and signals the thread, which purges the port and sends it (so of a quick burst only
// the last frame is certain to go out). Each byte that arrives is posted to the owner window as WM_USER+7 (byte,
// port number); the port's set event mask adds WM_USER+1, +2, +4, +5, +8 for its BREAK, CTS, ERR, RING and RXFLAG
// bits on every port event. A failing system call is shown in a message box (the thread's boxes on the thread).
//
// Threads: Open, StartThread, SendFrame and Close on the owner's (user-interface) thread; the port thread runs
// alone. The state the thread uses is shared with it, so a thread that does not stop in time (a box that nobody
// dismisses) is left to end on its own: Close waits at most kStopWaitMs of the platform clock, logs, and goes on.
#include <memory>

#include "KwPlatformTypes.h"

class CPtzSerialPort
{
public:
    static constexpr DWORD kStopWaitMs = 2000;

    CPtzSerialPort();
    virtual ~CPtzSerialPort();
    CPtzSerialPort(const CPtzSerialPort&) = delete;
    CPtzSerialPort& operator=(const CPtzSerialPort&) = delete;

    // True when the port handle was obtained (also when a later configuration step failed and was shown).
    [[nodiscard]] bool Open(HWND aOwner, int aPort, int aBaud, char aParity, int aDataBits, int aStopBits,
                            DWORD aEventMask, int aWriteBufferSize);
    bool StartThread();
    // At most the write buffer's size is taken; nothing when the port is not open.
    void SendFrame(const uint8_t* aBytes, int aCount);
    void Close();

    bool IsOpen() const;
    bool IsThreadAlive() const;
    // True while the port thread waits for its events (tests send bytes only then: the thread purges at its start).
    bool IsThreadWaiting() const;
    // The running thread's handle (NULL when none), for tests that wait on it.
    HANDLE ThreadHandle() const { return m_hThread; }

    struct CState;

private:
    // Signals shutdown and waits for the thread within kStopWaitMs; false when it had to be left running.
    bool StopThread();

    std::shared_ptr<CState> m_state;
    HANDLE m_hThread = nullptr;
};

/*
 * Sends frames to a serial port and posts received bytes to a window, with the port's reads and
 * writes done on one worker thread. Open prepares the events and the port, StartThread starts Run,
 * and SendFrame copies a frame into the buffer and signals the thread, which writes it. Close
 * stops the thread before it closes the port. Caller and thread meet in CState, where the lock
 * guards the port and the events wake the thread.
 */
#include "PtzSerialPort.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformSerial.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWinsock.h"

// The port's fields; the thread holds a share, so they outlive a thread that was left running.
struct CPtzSerialPort::CState
{
    CRITICAL_SECTION m_lock; // over the port handle, the overlapped record and every call on the port
    HANDLE m_hShutdownEvent = nullptr;
    HANDLE m_hComm = nullptr;
    HANDLE m_hWriteEvent = nullptr;
    // The order is a priority: when several are signalled, the wait reports the lowest index, so
    // shutdown comes before received data and writes.
    HANDLE m_hEventArray[3] = {nullptr, nullptr, nullptr}; // shutdown, overlapped I/O, write
    OVERLAPPED m_ov{};
    COMMTIMEOUTS m_timeouts{};
    HWND m_hOwner = nullptr;
    int m_nPortNr = 0;
    std::vector<uint8_t> m_writeBuffer;
    DWORD m_nBytesToWrite = 0;
    DWORD m_nWriteBufferSize = 0;
    DWORD m_dwCommEvents = 0;
    DCB m_dcb{};
    std::atomic<int> m_bThreadAlive{0};
    DWORD m_dwEvent = 0; // WaitCommEvent's word: lives here, since a pending wait writes it later

    CState() { InitializeCriticalSection(&m_lock); }
    // Runs when the last share is dropped, so neither side still uses the handles. m_hEventArray
    // only repeats the three event handles and must not be closed as well.
    ~CState()
    {
        if (m_hComm != nullptr) {
            CloseHandle(m_hComm);
        }
        for (HANDLE h : {m_hShutdownEvent, m_ov.hEvent, m_hWriteEvent}) {
            if (h != nullptr) {
                CloseHandle(h);
            }
        }
        DeleteCriticalSection(&m_lock);
    }

    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    // Posts rather than sends, so the thread never waits for the window's thread. The port number
    // travels as the LPARAM.
    void Post(UINT aMessage, WPARAM aWParam)
    {
        if (m_hOwner != nullptr) {
            PostMessageA(m_hOwner, aMessage, aWParam, static_cast<LPARAM>(m_nPortNr));
        }
    }

    // Shows the failure of a call with the system's text of the last error, whatever its length.
    void ProcessErrorMessage(const char* aCall)
    {
        // Read first, before another call can replace it.
        DWORD error = GetLastError();
        char system[1024] = {};
        // A result of 0 means the system has no text for this code; the number is shown instead.
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, system,
                           sizeof system, nullptr) == 0) {
            std::snprintf(system, sizeof system, "error %lu", static_cast<unsigned long>(error));
        }
        std::string text = std::string("WARNING:  ") + aCall + " Failed with the following error: \n" + system +
                           "\nPort: " + std::to_string(m_nPortNr) + "\n";
        MessageBoxA(nullptr, text.c_str(), "Application Error", MB_ICONSTOP);
    }

    // Empties the input queue one byte at a time and posts each byte on its own: three waiting
    // bytes give three WM_USER+7 messages. aStat is a local copy, refreshed here and after each
    // read.
    void Receive(COMSTAT aStat)
    {
        DWORD errors = 0;
        Lock();
        ClearCommError(m_hComm, &errors, &aStat);
        DWORD waiting = aStat.cbInQue;
        Unlock();
        while (waiting != 0) {
            uint8_t byte = 0;
            DWORD read = 0;
            // The lock is taken anew for each byte, so SendFrame can get in between two reads.
            Lock();
            BOOL ok = ReadFile(m_hComm, &byte, 1, &read, &m_ov);
            const char* failed = nullptr;
            if (!ok) {
                // ERROR_IO_PENDING is the normal answer of overlapped I/O: the read has started,
                // and GetOverlappedResult waits for it. With the timeouts set in Open, a one-byte
                // read ends after 1000 x 1 + 1000 = 2000 ms at the latest.
                if (GetLastError() != ERROR_IO_PENDING) {
                    failed = "ReadFile()";
                } else if (!GetOverlappedResult(m_hComm, &m_ov, &read, TRUE)) {
                    failed = "GetOverlappedResults() in ReadFile()";
                }
            }
            Unlock();
            if (failed != nullptr) {
                // The box is shown outside the lock (SendFrame must not wait for a person), and the pass ends: the
                // same failing read would otherwise show box after box.
                ProcessErrorMessage(failed);
                return;
            }
            // A read that timed out succeeds with 0 bytes; then nothing is posted and the queue is
            // asked again.
            if (read == 1) {
                Post(WM_USER + 7, byte);
            }
            Lock();
            ClearCommError(m_hComm, &errors, &aStat);
            waiting = aStat.cbInQue;
            Unlock();
        }
    }

    void Write()
    {
        // The event is manual-reset and is cleared before the buffer is read. A frame queued from
        // here on sets it again and gets its own pass; clearing it after the write could lose that
        // signal.
        ResetEvent(m_hWriteEvent);
        Lock();
        m_ov.Offset = 0;
        m_ov.OffsetHigh = 0;
        // Whatever is still queued in either direction is dropped before the frame goes out.
        PurgeComm(m_hComm, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
        DWORD sent = 0;
        const char* failed = nullptr;
        // The lock is held until the write ends, so SendFrame cannot change the buffer under it. A
        // 7-byte frame may take up to 1000 x 7 + 1000 = 8000 ms before it times out.
        if (!WriteFile(m_hComm, m_writeBuffer.data(), m_nBytesToWrite, &sent, &m_ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                failed = "WriteFile()";
            } else if (!GetOverlappedResult(m_hComm, &m_ov, &sent, TRUE)) {
                failed = "GetOverlappedResults() in WriteFile()";
            }
        }
        Unlock();
        if (failed != nullptr) {
            ProcessErrorMessage(failed);
        }
    }

    // The thread's loop: ask for the next port event, then sleep until shutdown, port activity or
    // a queued frame. It returns 100 both on shutdown and when the wait itself fails.
    DWORD Run()
    {
        m_bThreadAlive = 1;
        Lock();
        if (m_hComm != nullptr) {
            PurgeComm(m_hComm, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
        }
        Unlock();
        COMSTAT stat{};
        for (;;) {
            Lock();
            BOOL armed = WaitCommEvent(m_hComm, &m_dwEvent, &m_ov);
            DWORD error = armed ? 0 : GetLastError();
            if (armed) {
                DWORD errors = 0;
                ClearCommError(m_hComm, &errors, &stat);
            }
            Unlock();
            // The event was there at once but no bytes are waiting, so the loop asks again.
            if (armed && stat.cbInQue == 0) {
                continue;
            }
            // ERROR_IO_PENDING means the event will come later through m_ov.
            // ERROR_INVALID_PARAMETER is what Win32 gives while an earlier wait is still
            // outstanding, as after a pass that only wrote a frame. Neither is a failure.
            if (!armed && error != ERROR_INVALID_PARAMETER && error != ERROR_IO_PENDING) {
                // ProcessErrorMessage reads the last error, which the calls since WaitCommEvent
                // may have changed.
                SetLastError(error);
                ProcessErrorMessage("WaitCommEvent()");
            }
            DWORD which = WaitForMultipleObjects(3, m_hEventArray, FALSE, INFINITE);
            if (which == WAIT_OBJECT_0) {
                m_bThreadAlive = 0;
                return 100;
            }
            if (which == WAIT_OBJECT_0 + 1) {
                DWORD mask = 0;
                Lock();
                GetCommMask(m_hComm, &mask);
                Unlock();
                // The mask that was set, not the event that fired, chooses the notifications.
                if ((mask & EV_CTS) != 0) {
                    Post(WM_USER + 2, 0);
                }
                if ((mask & EV_RXFLAG) != 0) {
                    Post(WM_USER + 8, 0);
                }
                if ((mask & EV_BREAK) != 0) {
                    Post(WM_USER + 1, 0);
                }
                if ((mask & EV_ERR) != 0) {
                    Post(WM_USER + 4, 0);
                }
                if ((mask & EV_RING) != 0) {
                    Post(WM_USER + 5, 0);
                }
                if ((mask & EV_RXCHAR) != 0) {
                    Receive(stat);
                }
            } else if (which == WAIT_OBJECT_0 + 2) {
                Write();
            } else {
                // A wait that fails would fail again at once: end rather than spin.
                OutputDebugStringA("CPtzSerialPort: the port thread's wait failed; the thread ends\n");
                m_bThreadAlive = 0;
                return 100;
            }
        }
    }
};

namespace {

DWORD WINAPI PortThread(LPVOID aParameter)
{
    auto* share = static_cast<std::shared_ptr<CPtzSerialPort::CState>*>(aParameter);
    // Takes over the share that StartThread allocated and frees its holder. The local copy keeps
    // the state alive until Run returns.
    std::shared_ptr<CPtzSerialPort::CState> state = std::move(*share);
    delete share;
    return state->Run();
}

} // namespace

// The state exists from the start and is only ever replaced by a new one, so the other methods use
// m_state without a null check.
CPtzSerialPort::CPtzSerialPort() : m_state(std::make_shared<CState>()) {}

CPtzSerialPort::~CPtzSerialPort()
{
    Close();
}

bool CPtzSerialPort::IsOpen() const
{
    return m_state->m_hComm != nullptr;
}

bool CPtzSerialPort::IsThreadAlive() const
{
    // Run sets this flag itself, so it can still be false just after StartThread has succeeded.
    return m_state->m_bThreadAlive != 0;
}

bool CPtzSerialPort::IsThreadWaiting() const
{
    // The shutdown event is one of the three handles Run waits on, so a waiter on it shows that
    // the thread has reached its wait.
    return m_state->m_hShutdownEvent != nullptr && KwPlatformWaiterCount(m_state->m_hShutdownEvent) > 0;
}

// True means that no thread uses the state any more. False means that the thread was left behind
// with the old state and this object now has a new, empty one.
bool CPtzSerialPort::StopThread()
{
    if (m_hThread == nullptr) {
        return true;
    }
    SetEvent(m_state->m_hShutdownEvent);
    DWORD waited = WaitForSingleObject(m_hThread, kStopWaitMs);
    // Closes only the handle; a thread that is still running goes on.
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    if (waited == WAIT_OBJECT_0) {
        return true;
    }
    // No thread is killed: it keeps its share of the state (and the port) and ends on its own.
    OutputDebugStringA(("CPtzSerialPort: the thread of port " + std::to_string(m_state->m_nPortNr) +
                        " did not stop within " + std::to_string(kStopWaitMs) + " ms; left to end on its own\n")
                           .c_str());
    m_state = std::make_shared<CState>();
    return false;
}

bool CPtzSerialPort::Open(HWND aOwner, int aPort, int aBaud, char aParity, int aDataBits, int aStopBits,
                          DWORD aEventMask, int aWriteBufferSize)
{
    // The thread must be gone before its events are replaced. The reference to the state is taken
    // afterwards, because StopThread may have put a new state in place.
    StopThread();
    CState& s = *m_state;
    // New events start unsignalled. The old shutdown event stays set after a stop and would end
    // the next thread at once.
    for (HANDLE* h : {&s.m_hShutdownEvent, &s.m_ov.hEvent, &s.m_hWriteEvent}) {
        if (*h != nullptr) {
            CloseHandle(*h);
        }
        *h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    s.m_hEventArray[0] = s.m_hShutdownEvent;
    s.m_hEventArray[1] = s.m_ov.hEvent;
    s.m_hEventArray[2] = s.m_hWriteEvent;

    s.m_hOwner = aOwner;
    s.m_nPortNr = aPort;
    s.m_nWriteBufferSize = aWriteBufferSize > 0 ? static_cast<DWORD>(aWriteBufferSize) : 0;
    s.m_writeBuffer.assign(s.m_nWriteBufferSize, 0);
    s.m_nBytesToWrite = 0;
    s.m_dwCommEvents = aEventMask;

    char name[32];
    std::snprintf(name, sizeof name, "COM%d", aPort);
    char mode[64];
    // For instance "baud=9600 parity=N data=8 stop=1", the form BuildCommDCB parses.
    std::snprintf(mode, sizeof mode, "baud=%d parity=%c data=%d stop=%d", aBaud, aParity, aDataBits, aStopBits);

    s.Lock();
    // The port is opened with share mode 0, that is, exclusively, so the old handle has to go
    // before the same port can be opened again.
    if (s.m_hComm != nullptr) {
        CloseHandle(s.m_hComm);
        s.m_hComm = nullptr;
    }
    HANDLE comm =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (comm == INVALID_HANDLE_VALUE) {
        s.Unlock();
        return false;
    }
    s.m_hComm = comm;
    // In order: read interval, read multiplier and constant, write multiplier and constant, in
    // milliseconds.
    s.m_timeouts = {1000, 1000, 1000, 1000, 1000};
    // The first step that fails shows its error and skips the rest. The port stays open and Open
    // still returns true.
    if (!SetCommTimeouts(comm, &s.m_timeouts)) {
        s.ProcessErrorMessage("SetCommTimeouts()");
    } else if (!SetCommMask(comm, aEventMask)) {
        // GetCommState comes before BuildCommDCB so that the record starts from the port's current
        // values and the mode string changes them.
        s.ProcessErrorMessage("SetCommMask()");
    } else if (!GetCommState(comm, &s.m_dcb)) {
        s.ProcessErrorMessage("GetCommState()");
    } else {
        s.m_dcb.fRtsControl = RTS_CONTROL_ENABLE;
        if (!BuildCommDCBA(mode, &s.m_dcb)) {
            s.ProcessErrorMessage("BuildCommDCB()");
        } else if (!SetCommState(comm, &s.m_dcb)) {
            s.ProcessErrorMessage("SetCommState()");
        }
    }
    PurgeComm(comm, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    s.Unlock();
    return true;
}

bool CPtzSerialPort::StartThread()
{
    // One thread at a time; StopThread clears the handle.
    if (m_hThread != nullptr) {
        return false;
    }
    // The thread gets its own share through the heap, because CreateThread passes only a plain
    // pointer. If no thread starts, nobody else frees it, hence the delete below.
    auto* share = new std::shared_ptr<CState>(m_state);
    m_hThread = CreateThread(nullptr, 0, PortThread, share, 0, nullptr);
    if (m_hThread == nullptr) {
        delete share;
        return false;
    }
    return true;
}

void CPtzSerialPort::SendFrame(const uint8_t* aBytes, int aCount)
{
    CState& s = *m_state;
    // A negative count would turn into a huge unsigned one in the cast below.
    if (s.m_hComm == nullptr || aBytes == nullptr || aCount < 0) {
        return;
    }
    s.Lock();
    std::fill(s.m_writeBuffer.begin(), s.m_writeBuffer.end(), 0);
    // A frame longer than the buffer is cut to fit. The adapter opens with 512 bytes, and its
    // longest frame, SYYT's, has 16.
    DWORD count = std::min<DWORD>(static_cast<DWORD>(aCount), s.m_nWriteBufferSize);
    std::memcpy(s.m_writeBuffer.data(), aBytes, count);
    s.m_nBytesToWrite = count;
    s.Unlock();
    // Signalled only after the copy is complete, so the thread finds the whole frame when it
    // wakes.
    SetEvent(s.m_hWriteEvent);
}

void CPtzSerialPort::Close()
{
    if (!StopThread()) {
        return; // the port stays with the thread that still uses it
    }
    // The thread has ended, so no read or write is under way on this handle. The null marks the
    // port as closed for IsOpen and SendFrame.
    CState& s = *m_state;
    s.Lock();
    if (s.m_hComm != nullptr) {
        CloseHandle(s.m_hComm);
        s.m_hComm = nullptr;
    }
    s.Unlock();
}

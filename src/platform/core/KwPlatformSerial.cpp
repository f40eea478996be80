/*
 * Carries the Win32 serial calls over to Linux terminal devices. KwSerialCreateFile turns a COM
 * name into a device path, opens it raw and non-blocking and puts a shared port object behind the
 * handle; the other port calls look that object up and hold a reference while they work. Reads and
 * writes loop over the descriptor under the port's time-outs and are finished when they return,
 * even with an OVERLAPPED. Only WaitCommEvent can stay pending; the port's watcher thread
 * completes it when bytes arrive. Settings and the pending wait are guarded by the port's mutex,
 * path overrides and requested failures by a separate one.
 */
#include "KwPlatformSerial.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "KwPlatformClock.h"
#include "KwPlatformDebug.h"
#include "KwPlatformErrors.h"
#include "KwPlatformThreads.h"
#include "internal/KwPlatformSerialInternal.h"

namespace {

// Given at insert and asked for again at lookup; the unchecked cast in PortOf relies on this
// number standing for CKwSerialPort alone.
constexpr int KwPlatformHandleKindSerial = 101;

struct CKwSerialConfig
{
    std::mutex m_lock;
    std::map<int, std::string> m_paths;
    // One entry per name: asking again for the same call before it runs replaces the error.
    std::map<std::string, DWORD> m_failures; // call name -> error of its next call
};

CKwSerialConfig& Config()
{
    static CKwSerialConfig* config = new CKwSerialConfig; // never destroyed: ports may close during exit
    return *config;
}

// Threads blocked right now in a timed transfer or in a WaitCommEvent without an OVERLAPPED. A
// pending overlapped wait blocks no caller and is not counted.
std::atomic<DWORD> g_waitingCalls{0};

// A failure a test asked for: true (with the last error set) when the call named must fail now.
bool InjectedFailure(const char* aCall)
{
    CKwSerialConfig& config = Config();
    std::lock_guard<std::mutex> guard(config.m_lock);
    auto it = config.m_failures.find(aCall);
    if (it == config.m_failures.end()) {
        return false;
    }
    SetLastError(it->second);
    // Removed on use, so one request fails one call and the next one runs normally.
    config.m_failures.erase(it);
    return true;
}

void Log(const std::string& aText)
{
    OutputDebugStringA(("KwPlatformSerial: " + aText + "\n").c_str());
}

struct CKwSpeed
{
    DWORD m_baud;
    speed_t m_code;
};

// Searched both ways: by rate in SetCommState, which refuses a rate not listed, and by code at
// open to report the device's current speed.
constexpr CKwSpeed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// An open port. The watcher thread completes a pending overlapped WaitCommEvent; it lives as long as the port.
struct CKwSerialPort
{
    int m_fd = -1;
    // An eventfd that gets the watcher out of poll; m_changed gets it out of its idle sleep.
    int m_wakeFd = -1;
    int m_number = 0;
    bool m_overlapped = false;

    // Guards the fields from m_dcb to m_stop. The descriptors, m_number and m_overlapped are set
    // before the watcher starts and stay fixed until the destructor, so they are read without it.
    std::mutex m_lock;
    std::condition_variable m_changed;
    DCB m_dcb{};
    COMMTIMEOUTS m_timeouts{};
    DWORD m_mask = 0;
    DWORD m_inQueue = 0;
    DWORD m_outQueue = 0;
    // While true, the two pointers below refer to the caller's memory, which must stay alive until
    // the wait completes.
    bool m_pending = false;
    LPDWORD m_pendingEvent = nullptr;
    LPOVERLAPPED m_pendingOverlapped = nullptr;
    bool m_hungUp = false; // the other end is gone: the watcher stops polling the line instead of spinning
    bool m_stop = false;
    std::thread m_watcher;

    // The order matters: set the stop flag, wake, join, and only then close, so the watcher never
    // polls a descriptor that is closed or already reused for another file.
    ~CKwSerialPort()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
            m_pending = false; // a wait pending at the last close ends without touching the caller's word
        }
        Wake();
        if (m_watcher.joinable()) {
            m_watcher.join();
        }
        if (m_wakeFd >= 0) {
            close(m_wakeFd);
        }
        if (m_fd >= 0) {
            close(m_fd); // drops the advisory lock too
        }
    }

    void Wake()
    {
        // Both signals are sent because the caller does not know where the watcher sleeps. The
        // eventfd keeps its count, so a wake that comes just before poll starts is not lost.
        m_changed.notify_all();
        if (m_wakeFd >= 0) {
            uint64_t one = 1;
            ssize_t n = write(m_wakeFd, &one, sizeof one);
            (void)n;
        }
    }

    // Under m_lock.
    void CompletePending(DWORD aEvent)
    {
        // The event word and the byte count are written before Internal: the release store pairs
        // with the acquire load in GetOverlappedResult, so whoever sees the wait finished also
        // sees its result. SetEvent comes last because a blocking WaitCommEvent returns on it and
        // its record on the stack is gone.
        m_pending = false;
        if (m_pendingEvent != nullptr) {
            *m_pendingEvent = aEvent;
        }
        m_pendingOverlapped->InternalHigh = 0;
        __atomic_store_n(&m_pendingOverlapped->Internal, 0, __ATOMIC_RELEASE);
        if (m_pendingOverlapped->hEvent != nullptr) {
            SetEvent(m_pendingOverlapped->hEvent);
        }
    }

    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            // Nothing to poll for: sleep on the condition variable. After a hang-up the line would
            // report ready at once on every poll, so a new wait does not restart polling.
            if (!m_pending || m_hungUp) {
                m_changed.wait(lock);
                continue;
            }
            // Polls without the lock; otherwise SetCommMask or a settings call would block until a
            // byte came.
            lock.unlock();
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            int n = poll(fds, 2, -1);
            if (n > 0 && (fds[1].revents & POLLIN) != 0) {
                uint64_t count = 0;
                // Reading sets the eventfd back to zero, so several wakes collapse into one and
                // the next poll can block again.
                ssize_t r = read(m_wakeFd, &count, sizeof count);
                (void)r;
            }
            lock.lock();
            // The state may have changed while unlocked: SetCommMask may have completed the wait,
            // or the destructor may have asked for the stop. An interrupted poll (n < 0) just goes
            // round again.
            if (m_stop || !m_pending || n <= 0) {
                continue;
            }
            // Tested before the hang-up flags, so bytes still buffered when the other end leaves
            // complete the wait.
            if ((fds[0].revents & POLLIN) != 0) {
                CompletePending(EV_RXCHAR);
            } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                m_hungUp = true;
                Log("COM" + std::to_string(m_number) + ": the line hung up; waits for events stay pending");
            }
        }
    }

    DWORD BytesWaiting() const
    {
        int n = 0;
        return ioctl(m_fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
    }
};

std::shared_ptr<CKwSerialPort> PortOf(HANDLE aPort)
{
    // The shared pointer keeps the port and its descriptor alive for the whole call, even when
    // another thread closes the handle meanwhile.
    return std::static_pointer_cast<CKwSerialPort>(KwPlatformHandleLookup(aPort, KwPlatformHandleKindSerial));
}

// The port of a call: null, with the last error set, for an unknown handle, a missing required argument or a
// failure a test asked for that call.
std::shared_ptr<CKwSerialPort> PortForCall(HANDLE aPort, const char* aCall, bool aArgumentsGiven = true)
{
    std::shared_ptr<CKwSerialPort> port = PortOf(aPort);
    if (!port) {
        return nullptr;
    }
    if (!aArgumentsGiven) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Asked last, so a call refused for its handle or arguments does not use up the requested
    // failure. GetCommTimeouts and GetCommMask pass a null name and cannot be made to fail.
    if (aCall != nullptr && InjectedFailure(aCall)) {
        return nullptr;
    }
    return port;
}

// Done at the start of an operation, so an event still set by an earlier one is not taken for the
// completion of this one.
void ResetOverlappedEvent(LPOVERLAPPED aOverlapped)
{
    if (aOverlapped != nullptr && aOverlapped->hEvent != nullptr) {
        ResetEvent(aOverlapped->hEvent);
    }
}

// For operations that end inside the call itself; aError 0 means success. A null record is
// accepted and ignored.
void CompleteOverlapped(LPOVERLAPPED aOverlapped, DWORD aError, DWORD aBytes)
{
    if (aOverlapped != nullptr) {
        aOverlapped->Internal = aError;
        aOverlapped->InternalHigh = aBytes;
        if (aOverlapped->hEvent != nullptr) {
            SetEvent(aOverlapped->hEvent);
        }
    }
}

bool ParseNumber(const char* aText, int& aNumber)
{
    if (*aText == '\0') {
        return false;
    }
    long value = 0;
    for (const char* c = aText; *c != '\0'; ++c) {
        // Only decimal digits pass, no sign or blank. The limit is tested before the
        // multiplication, which keeps the value within int: 100000 may take one more digit
        // (1000009 at most), 100001 may not.
        if (*c < '0' || *c > '9' || value > 100000) {
            return false;
        }
        value = value * 10 + (*c - '0');
    }
    aNumber = static_cast<int>(value);
    return true;
}

// "COMn" -> n with aPrefixed false, "\\.\COMn" -> n with aPrefixed true; false for any other name.
bool ParsePortName(LPCSTR aFileName, int& aNumber, bool& aPrefixed)
{
    aPrefixed = std::strncmp(aFileName, "\\\\.\\", 4) == 0;
    const char* name = aFileName + (aPrefixed ? 4 : 0);
    if (strncasecmp(name, "COM", 3) != 0) {
        return false;
    }
    return ParseNumber(name + 3, aNumber);
}

// Moves bytes in one direction under the port's time-outs on the platform clock.
BOOL TimedTransfer(CKwSerialPort& aPort, char* aBuffer, DWORD aCount, DWORD& aDone, bool aWrite)
{
    aDone = 0;
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> guard(aPort.m_lock);
        // Works on a copy: the lock is not held while waiting, and a SetCommTimeouts from another
        // thread applies from the next transfer on.
        t = aPort.m_timeouts;
    }
    const DWORD multiplier = aWrite ? t.WriteTotalTimeoutMultiplier : t.ReadTotalTimeoutMultiplier;
    const DWORD constant = aWrite ? t.WriteTotalTimeoutConstant : t.ReadTotalTimeoutConstant;
    // MAXDWORD is no real interval: the read returns with the first bytes it gets. With both total
    // values 0 it does not wait at all and returns what is there, perhaps nothing.
    const bool intervalMax = !aWrite && t.ReadIntervalTimeout == MAXDWORD;
    const bool returnAtOnce = intervalMax && multiplier == 0 && constant == 0;
    // Both values 0 mean no total limit, so the transfer may wait forever.
    const bool hasTotal = multiplier != 0 || constant != 0;
    const DWORD interval = aWrite || intervalMax ? 0 : t.ReadIntervalTimeout;
    const ULONGLONG start = GetTickCount64();
    // With a constant of 100, a multiplier of 10 and 20 bytes asked, the deadline is 300 ms after
    // the start. The product is formed in 64 bits because two DWORDs can overflow 32.
    const ULONGLONG deadline = start + constant + static_cast<ULONGLONG>(multiplier) * aCount;
    ULONGLONG lastByte = start;
    while (aDone < aCount) {
        ssize_t n = aWrite ? write(aPort.m_fd, aBuffer + aDone, aCount - aDone)
                           : read(aPort.m_fd, aBuffer + aDone, aCount - aDone);
        if (n > 0) {
            aDone += static_cast<DWORD>(n);
            lastByte = GetTickCount64();
            if (intervalMax) {
                break; // the bytes that came: a reader asked not to wait between them
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN and a result of 0 both mean that nothing can move now, and go on to the time-out
        // checks below.
        if (n < 0 && errno != EAGAIN) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        if (returnAtOnce) {
            break;
        }
        const ULONGLONG now = GetTickCount64();
        ULONGLONG until = hasTotal ? deadline : ~0ull;
        // The interval runs only once a byte has come. With an interval of 50, the last byte at
        // 1000 and a total deadline of 1300, the wait ends at 1050.
        if (interval != 0 && aDone > 0) {
            until = std::min(until, lastByte + interval);
        }
        // A time-out is no failure: the call returns TRUE and aDone tells how many bytes moved.
        if (now >= until) {
            break;
        }
        // The cap keeps a long finite wait from turning into INFINITE when narrowed to DWORD; if
        // it runs out early, the loop simply waits again.
        const DWORD wait = until == ~0ull ? INFINITE : static_cast<DWORD>(std::min<ULONGLONG>(until - now, 0x7FFFFFFF));
        ++g_waitingCalls;
        // A plain time-out is not handled here: the loop tries the descriptor once more, so a byte
        // that came at the last moment still counts, and then stops at the check above.
        DWORD r = KwPlatformWaitObjectsOrFd(0, nullptr, FALSE, wait, aPort.m_fd, aWrite ? POLLOUT : POLLIN);
        --g_waitingCalls;
        if (r == WAIT_FAILED) {
            return FALSE;
        }
        if (r == WAIT_OBJECT_0 && !aWrite && aPort.BytesWaiting() == 0) {
            // Readable with nothing to read: the other end hung up. Nothing more will come.
            pollfd probe{aPort.m_fd, POLLIN, 0};
            // Without this exit the loop would spin, since a hung-up descriptor is ready at once
            // each time. The read ends as a success with the bytes it has.
            if (poll(&probe, 1, 0) > 0 && (probe.revents & POLLHUP) != 0) {
                break;
            }
        }
    }
    return TRUE;
}

} // namespace

bool KwSerialIsPortName(LPCSTR aFileName)
{
    // Judges only the form of the name: "COM0" and "COM12" count as port names here, though
    // KwSerialCreateFile refuses both.
    int number = 0;
    bool prefixed = false;
    return aFileName != nullptr && ParsePortName(aFileName, number, prefixed);
}

HANDLE KwSerialCreateFile(LPCSTR aFileName, DWORD aDesiredAccess, DWORD aCreationDisposition, DWORD aFlags)
{
    int number = 0;
    bool prefixed = false;
    if (!ParsePortName(aFileName, number, prefixed) || number < 1 || (!prefixed && number > 9)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (aCreationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    (void)aDesiredAccess; // a port is always opened both ways
    std::string path = KwPlatformSerialPortPath(number);
    // O_NONBLOCK leaves all waiting to TimedTransfer and keeps open itself from waiting for a
    // carrier; O_NOCTTY keeps the device from becoming the process's controlling terminal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // A device that does not exist reads as a missing port; any other failure, such as missing
        // rights, as one that cannot be had.
        SetLastError(error == ENOENT || error == ENXIO || error == ENODEV ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        close(fd);
        Log(path + " is not a terminal");
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Makes the port exclusive among programs that take this lock, and within this process too, as
    // each open has a lock of its own. It comes before tcsetattr so that a refused open leaves the
    // owner's line settings alone.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Raw mode passes bytes unchanged, without echo, line editing or newline translation. CLOCAL
    // ignores the modem status lines, CREAD enables the receiver.
    cfmakeraw(&tio);
    tio.c_cflag |= CREAD | CLOCAL;
    // With both at 0 a read returns at once with whatever is there; the Win32 time-outs are
    // applied in TimedTransfer instead.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto port = std::make_shared<CKwSerialPort>();
    // From here on the port owns the descriptor, so the failure paths below only return and its
    // destructor closes it.
    port->m_fd = fd;
    port->m_number = number;
    port->m_overlapped = (aFlags & FILE_FLAG_OVERLAPPED) != 0;
    port->m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    port->m_dcb.DCBlength = sizeof(DCB);
    port->m_dcb.fBinary = 1;
    port->m_dcb.fDtrControl = DTR_CONTROL_ENABLE;
    port->m_dcb.fRtsControl = RTS_CONTROL_ENABLE;
    port->m_dcb.XonChar = 0x11;
    port->m_dcb.XoffChar = 0x13;
    // Agrees with cfmakeraw, which sets eight data bits and no parity; Parity is already 0
    // (NOPARITY) from the zeroed DCB.
    port->m_dcb.ByteSize = 8;
    // Stays in place when the device's present speed is not in the table.
    port->m_dcb.BaudRate = CBR_9600;
    speed_t speed = cfgetospeed(&tio);
    for (const CKwSpeed& s : kSpeeds) {
        if (s.m_code == speed) {
            port->m_dcb.BaudRate = s.m_baud;
        }
    }
    if (port->m_wakeFd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // The thread gets a plain pointer on purpose: a shared one would keep the port alive forever,
    // and the destructor that stops the thread would never run.
    CKwSerialPort* raw = port.get();
    port->m_watcher = std::thread([raw] { raw->Watch(); });
    HANDLE handle = KwPlatformHandleInsert(port, KwPlatformHandleKindSerial);
    if (handle == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
}

bool KwSerialTransfer(HANDLE aFile, char* aBuffer, DWORD aCount, LPDWORD aDone, LPOVERLAPPED aOverlapped, bool aWrite,
                      BOOL* aResult)
{
    // The return value only tells whether the handle is a serial port; with false, aResult and the
    // other outputs are untouched. Success or failure of the transfer itself goes to aResult.
    std::shared_ptr<CKwSerialPort> port = PortOf(aFile);
    if (!port) {
        return false;
    }
    if (aDone != nullptr) {
        *aDone = 0;
    }
    ResetOverlappedEvent(aOverlapped);
    // The byte count needs somewhere to go: aDone may be null only when there is an OVERLAPPED to
    // hold it.
    if ((aBuffer == nullptr && aCount > 0) || (aOverlapped == nullptr && aDone == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        *aResult = FALSE;
        return true;
    }
    if (InjectedFailure(aWrite ? "WriteFile" : "ReadFile")) {
        *aResult = FALSE;
        return true;
    }
    DWORD done = 0;
    BOOL ok = TimedTransfer(*port, aBuffer, aCount, done, aWrite);
    // Saved now and set again below, because signalling the event in between may change the last
    // error.
    DWORD error = ok ? 0 : GetLastError();
    if (aDone != nullptr) {
        *aDone = done;
    }
    // Runs for a failed transfer too, so GetOverlappedResult later reports the same error and the
    // bytes moved before it.
    CompleteOverlapped(aOverlapped, error, done);
    if (!ok) {
        SetLastError(error);
    }
    *aResult = ok;
    return true;
}

extern "C" {

BOOL GetCommState(HANDLE aPort, LPDCB aDcb)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, "GetCommState", aDcb != nullptr);
    if (!port) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(port->m_lock);
    *aDcb = port->m_dcb;
    return TRUE;
}

BOOL SetCommState(HANDLE aPort, LPDCB aDcb)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, "SetCommState", aDcb != nullptr);
    if (!port) {
        return FALSE;
    }
    const CKwSpeed* speed = nullptr;
    for (const CKwSpeed& s : kSpeeds) {
        if (s.m_baud == aDcb->BaudRate) {
            speed = &s;
        }
    }
    // Everything is checked before the device is touched. One and a half stop bits are refused,
    // since termios offers only one or two, although BuildCommDCBA accepts "stop=1.5".
    if (speed == nullptr || aDcb->ByteSize < 5 || aDcb->ByteSize > 8 || aDcb->Parity > SPACEPARITY ||
        (aDcb->StopBits != ONESTOPBIT && aDcb->StopBits != TWOSTOPBITS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(port->m_lock);
    termios tio{};
    if (tcgetattr(port->m_fd, &tio) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    cfsetispeed(&tio, speed->m_code);
    cfsetospeed(&tio, speed->m_code);
    constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Clears all the bits decided here first, so nothing of the former setting survives. ByteSize
    // 7 takes index 2, which is CS7.
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) | sizes[aDcb->ByteSize - 5];
    switch (aDcb->Parity) {
    case ODDPARITY:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        tio.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it
        // always 0 (space).
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (aDcb->StopBits == TWOSTOPBITS) {
        tio.c_cflag |= CSTOPB;
    }
    // CRTSCTS switches both directions together, so asking for either CTS or RTS flow control
    // turns on both.
    if (aDcb->fOutxCtsFlow != 0 || aDcb->fRtsControl == RTS_CONTROL_HANDSHAKE) {
        tio.c_cflag |= CRTSCTS;
    }
    // IXON lets a received XOFF stop our output; IXOFF makes the driver send XOFF when its input
    // fills up.
    tio.c_iflag &= ~(IXON | IXOFF | INPCK);
    if (aDcb->fOutX != 0) {
        tio.c_iflag |= IXON;
    }
    if (aDcb->fInX != 0) {
        tio.c_iflag |= IXOFF;
    }
    if (aDcb->fParity != 0 && aDcb->Parity != NOPARITY) {
        tio.c_iflag |= INPCK;
    }
    tio.c_cc[VSTART] = static_cast<cc_t>(aDcb->XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(aDcb->XoffChar);
    if (tcsetattr(port->m_fd, TCSANOW, &tio) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Modem lines: a pseudo-terminal has none (ENOTTY / EINVAL), which is no failure of the settings.
    int rts = TIOCM_RTS;
    int dtr = TIOCM_DTR;
    // The handshake and toggle modes leave the line as it is here; only a fixed on or off is
    // written.
    if (aDcb->fRtsControl == RTS_CONTROL_ENABLE || aDcb->fRtsControl == RTS_CONTROL_DISABLE) {
        (void)ioctl(port->m_fd, aDcb->fRtsControl == RTS_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &rts);
    }
    if (aDcb->fDtrControl == DTR_CONTROL_ENABLE || aDcb->fDtrControl == DTR_CONTROL_DISABLE) {
        (void)ioctl(port->m_fd, aDcb->fDtrControl == DTR_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &dtr);
    }
    // Stored only after the device took the settings, so GetCommState keeps returning the former
    // ones after a failure. The length is our own, whatever the caller put there.
    port->m_dcb = *aDcb;
    port->m_dcb.DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL BuildCommDCBA(LPCSTR aMode, LPDCB aDcb)
{
    if (aMode == nullptr || aDcb == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (InjectedFailure("BuildCommDCB")) {
        return FALSE;
    }
    // Parses into a copy: settings not named in the text keep the caller's values, and a text that
    // fails halfway changes nothing.
    DCB dcb = *aDcb;
    std::string text(aMode);
    size_t at = 0;
    auto fail = [] {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    };
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        if (at >= text.size()) {
            break;
        }
        size_t end = text.find_first_of(" \t", at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
        size_t eq = word.find('=');
        // Each word needs a key and a value, so "baud=", "=8" and the short form "9600,n,8,1" are
        // all refused.
        if (eq == std::string::npos || eq == 0 || eq + 1 >= word.size()) {
            return fail();
        }
        std::string key = word.substr(0, eq);
        std::string value = word.substr(eq + 1);
        for (char& c : key) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (char& c : value) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        int number = 0;
        const bool isNumber = ParseNumber(value.c_str(), number);
        if (key == "baud" && isNumber && number > 0) {
            // Any positive rate is accepted here; whether the port can run at it is decided in
            // SetCommState.
            dcb.BaudRate = static_cast<DWORD>(number);
        } else if (key == "data" && isNumber && number >= 5 && number <= 8) {
            dcb.ByteSize = static_cast<BYTE>(number);
        } else if (key == "parity" && value.size() == 1 && std::strchr("noems", value[0]) != nullptr) {
            // The position in "noems" is the Win32 parity code: "parity=e" gives 2, EVENPARITY,
            // and so sets fParity to 1; "parity=n" gives 0 for both.
            dcb.Parity = static_cast<BYTE>(std::strchr("noems", value[0]) - "noems");
            dcb.fParity = dcb.Parity != NOPARITY ? 1 : 0;
        } else if (key == "stop" && (value == "1" || value == "1.5" || value == "2")) {
            dcb.StopBits = value == "1" ? ONESTOPBIT : (value == "2" ? TWOSTOPBITS : ONE5STOPBITS);
        } else if (key == "xon" && (value == "on" || value == "off")) {
            dcb.fOutX = dcb.fInX = value == "on" ? 1 : 0;
        } else if (key == "dtr" && (value == "on" || value == "off" || value == "hs")) {
            // The final 0, here and for rts, is the DISABLE code and stands for "off".
            dcb.fDtrControl = value == "on" ? DTR_CONTROL_ENABLE : (value == "hs" ? DTR_CONTROL_HANDSHAKE : 0);
        } else if (key == "rts" && (value == "on" || value == "off" || value == "hs" || value == "tg")) {
            dcb.fRtsControl = value == "on"
                                  ? RTS_CONTROL_ENABLE
                                  : (value == "hs" ? RTS_CONTROL_HANDSHAKE : (value == "tg" ? RTS_CONTROL_TOGGLE : 0));
        } else if ((key == "octs" || key == "odsr" || key == "idsr") && (value == "on" || value == "off")) {
            DWORD on = value == "on" ? 1 : 0;
            if (key == "octs") {
                dcb.fOutxCtsFlow = on;
            } else if (key == "odsr") {
                dcb.fOutxDsrFlow = on;
            } else {
                dcb.fDsrSensitivity = on;
            }
        } else {
            return fail();
        }
    }
    dcb.fBinary = 1;
    *aDcb = dcb;
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE aPort, LPCOMMTIMEOUTS aTimeouts)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, nullptr, aTimeouts != nullptr);
    if (!port) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(port->m_lock);
    *aTimeouts = port->m_timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE aPort, LPCOMMTIMEOUTS aTimeouts)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, "SetCommTimeouts", aTimeouts != nullptr);
    if (!port) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(port->m_lock);
    port->m_timeouts = *aTimeouts;
    return TRUE;
}

BOOL SetCommMask(HANDLE aPort, DWORD aMask)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, "SetCommMask");
    if (!port) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(port->m_lock);
        port->m_mask = aMask;
        // A new mask ends a pending wait, with success and event 0, as on Windows. This lets
        // another thread release one blocked in WaitCommEvent.
        if (port->m_pending) {
            port->CompletePending(0);
        }
    }
    // Gets the watcher out of the poll it began for the wait just completed, so it goes back to
    // its idle sleep.
    port->Wake();
    return TRUE;
}

BOOL GetCommMask(HANDLE aPort, LPDWORD aMask)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, nullptr, aMask != nullptr);
    if (!port) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(port->m_lock);
    *aMask = port->m_mask;
    return TRUE;
}

BOOL WaitCommEvent(HANDLE aPort, LPDWORD aEvent, LPOVERLAPPED aOverlapped)
{
    std::shared_ptr<CKwSerialPort> port = PortOf(aPort);
    if (!port) {
        return FALSE;
    }
    ResetOverlappedEvent(aOverlapped);
    // An OVERLAPPED is accepted only on a port opened with FILE_FLAG_OVERLAPPED.
    if (aEvent == nullptr || (aOverlapped != nullptr && !port->m_overlapped)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (InjectedFailure("WaitCommEvent")) {
        return FALSE;
    }
    // A blocking wait uses a record of its own and waits for it here.
    OVERLAPPED own{};
    LPOVERLAPPED record = aOverlapped;
    if (record == nullptr) {
        own.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (own.hEvent == nullptr) {
            return FALSE;
        }
        record = &own;
    }
    {
        std::lock_guard<std::mutex> guard(port->m_lock);
        // One wait per port: there is room for a single pair of caller pointers, so a second wait
        // is refused while the first is pending.
        if (port->m_pending) {
            if (own.hEvent != nullptr) {
                CloseHandle(own.hEvent);
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Bytes that are already there finish the wait at once, without the watcher. A byte
        // arriving just after this check is not missed, because poll reports any unread input.
        if ((port->m_mask & EV_RXCHAR) != 0 && port->BytesWaiting() > 0) {
            *aEvent = EV_RXCHAR;
            CompleteOverlapped(aOverlapped, 0, 0);
            if (own.hEvent != nullptr) {
                CloseHandle(own.hEvent);
            }
            return TRUE;
        }
        port->m_pending = true;
        port->m_pendingEvent = aEvent;
        port->m_pendingOverlapped = record;
        // Set under the lock and before Wake, so the watcher cannot complete the wait first and
        // have its result overwritten by the pending mark.
        record->Internal = STATUS_PENDING;
        record->InternalHigh = 0;
    }
    port->Wake();
    // FALSE with ERROR_IO_PENDING means the wait has started. aEvent and aOverlapped must stay
    // valid until it completes.
    if (aOverlapped != nullptr) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    ++g_waitingCalls;
    // No time limit, and no early exit either: the watcher holds a pointer to the record on this
    // stack until the event is set.
    WaitForSingleObject(own.hEvent, INFINITE);
    --g_waitingCalls;
    CloseHandle(own.hEvent);
    return TRUE;
}

BOOL ClearCommError(HANDLE aPort, LPDWORD aErrors, LPCOMSTAT aStat)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, "ClearCommError");
    if (!port) {
        return FALSE;
    }
    if (aErrors != nullptr) {
        *aErrors = 0;
    }
    if (aStat != nullptr) {
        std::memset(aStat, 0, sizeof *aStat);
        aStat->cbInQue = port->BytesWaiting();
        int out = 0;
        // Bytes written but not yet sent by the driver; a device that cannot tell counts as 0.
        aStat->cbOutQue = ioctl(port->m_fd, TIOCOUTQ, &out) == 0 && out > 0 ? static_cast<DWORD>(out) : 0;
    }
    return TRUE;
}

BOOL PurgeComm(HANDLE aPort, DWORD aFlags)
{
    std::shared_ptr<CKwSerialPort> port = PortOf(aPort);
    if (!port) {
        return FALSE;
    }
    if ((aFlags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (InjectedFailure("PurgeComm")) {
        return FALSE;
    }
    // Only the CLEAR flags pick a queue to discard; both together become one TCIOFLUSH.
    const bool in = (aFlags & PURGE_RXCLEAR) != 0;
    const bool out = (aFlags & PURGE_TXCLEAR) != 0;
    if (in || out) {
        tcflush(port->m_fd, in && out ? TCIOFLUSH : (in ? TCIFLUSH : TCOFLUSH));
    }
    return TRUE;
}

BOOL SetupComm(HANDLE aPort, DWORD aInQueue, DWORD aOutQueue)
{
    std::shared_ptr<CKwSerialPort> port = PortForCall(aPort, "SetupComm");
    if (!port) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(port->m_lock);
    port->m_inQueue = aInQueue;
    port->m_outQueue = aOutQueue;
    return TRUE;
}

BOOL GetOverlappedResult(HANDLE aFile, LPOVERLAPPED aOverlapped, LPDWORD aTransferred, BOOL aWait)
{
    (void)aFile;
    if (aOverlapped == nullptr || aTransferred == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // STATUS_PENDING is found only for a WaitCommEvent still open; reads and writes have stored
    // their final state before they returned.
    if (__atomic_load_n(&aOverlapped->Internal, __ATOMIC_ACQUIRE) == STATUS_PENDING) {
        if (!aWait || aOverlapped->hEvent == nullptr) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        WaitForSingleObject(aOverlapped->hEvent, INFINITE);
    }
    *aTransferred = static_cast<DWORD>(aOverlapped->InternalHigh);
    // By now this is 0 or the Win32 error of a failed transfer. The byte count above is handed out
    // in both cases.
    if (aOverlapped->Internal != 0) {
        SetLastError(static_cast<DWORD>(aOverlapped->Internal));
        return FALSE;
    }
    return TRUE;
}

} // extern "C"

void KwPlatformSerialSetPortPath(int aPort, const char* aPath)
{
    CKwSerialConfig& config = Config();
    std::lock_guard<std::mutex> guard(config.m_lock);
    // Null or empty removes the override. A port already open keeps its device, as the path is
    // looked up only at open.
    if (aPath == nullptr || *aPath == '\0') {
        config.m_paths.erase(aPort);
    } else {
        config.m_paths[aPort] = aPath;
    }
}

std::string KwPlatformSerialPortPath(int aPort)
{
    {
        CKwSerialConfig& config = Config();
        std::lock_guard<std::mutex> guard(config.m_lock);
        auto it = config.m_paths.find(aPort);
        if (it != config.m_paths.end()) {
            return it->second;
        }
    }
    // An override comes first, then the environment, then the standard device. COM3 looks at
    // KW_SERIAL_COM3 and falls back to /dev/ttyS2, since Linux counts from 0.
    std::string name = "KW_SERIAL_COM" + std::to_string(aPort);
    const char* fromEnv = std::getenv(name.c_str());
    if (fromEnv != nullptr && *fromEnv != '\0') {
        return fromEnv;
    }
    return "/dev/ttyS" + std::to_string(aPort - 1);
}

void KwPlatformSerialFailNext(const char* aCall, DWORD aError)
{
    CKwSerialConfig& config = Config();
    std::lock_guard<std::mutex> guard(config.m_lock);
    // Null or empty drops all requests. Otherwise the name must match the text each call asks
    // with, letter for letter: "ReadFile", "WriteFile", or "BuildCommDCB" without the A.
    if (aCall == nullptr || *aCall == '\0') {
        config.m_failures.clear();
    } else {
        config.m_failures[aCall] = aError;
    }
}

DWORD KwPlatformSerialWaitingCalls()
{
    return g_waitingCalls.load();
}

#pragma once
// Serial ports with their Win32 names, over Linux terminals (termios).
//
// Names: CreateFileA("COMn") for n 1 to 9 and CreateFileA("\\.\COMn") for any n >= 1 (any case) open the terminal
// configured for port n: KwPlatformSerialSetPortPath, else env KW_SERIAL_COM<n>, else /dev/ttyS<n-1>. "COMn" with
// n >= 10 and no "\\.\" is no device (ERROR_FILE_NOT_FOUND), as on Windows. A port is opened for reading and
// writing with OPEN_EXISTING only (ERROR_INVALID_PARAMETER otherwise) and is never shared: a second open of the same
// terminal by any program of ours fails with ERROR_ACCESS_DENIED (an advisory lock: other programs, such as stty,
// may still look at the terminal). A missing terminal is ERROR_FILE_NOT_FOUND, a path that is no terminal too.
// The line is raw from the open on (no echo, no line editing, no output processing), so bytes pass unchanged.
//
// Reads and writes (ReadFile, WriteFile on the port's handle) follow the port's time-outs (SetCommTimeouts) on the
// platform clock (KwPlatformClock.h): a read gives what came within ReadTotalTimeoutConstant +
// ReadTotalTimeoutMultiplier x bytes asked, and with ReadIntervalTimeout MAXDWORD and both totals 0 what is there
// now; all five 0 means no time-out. A read that gets no byte in time succeeds with 0 bytes, a write that cannot
// move every byte in time succeeds with what it moved (as on Windows). With an OVERLAPPED (a port opened with
// FILE_FLAG_OVERLAPPED) reads and writes are done before the call returns: it gives TRUE, the record holds the
// result and its event is signalled.
//
// Every call that takes an OVERLAPPED first resets the record's event. WaitCommEvent with an OVERLAPPED completes at
// once when the event mask holds EV_RXCHAR and bytes wait; else it gives FALSE with ERROR_IO_PENDING and a watcher
// completes it (writes the event, EV_RXCHAR, into the caller's word, sets the record's event) when bytes arrive.
// The caller's word and record must live until the wait completes, as on Windows. One wait at a time: another
// WaitCommEvent while one is pending fails with ERROR_INVALID_PARAMETER (87). SetCommMask completes a pending wait
// with the event 0; closing the last handle ends it without touching the caller's word. A terminal has no modem
// lines here: EV_CTS, EV_DSR, EV_RLSD, EV_RING, EV_BREAK, EV_ERR, EV_RXFLAG and EV_TXEMPTY never fire.
//
// All calls may come from any thread.
#include <string>

#include "KwPlatformFiles.h"
#include "KwPlatformTypes.h"

#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u
#define EV_TXEMPTY 0x0004u
#define EV_CTS 0x0008u
#define EV_DSR 0x0010u
#define EV_RLSD 0x0020u
#define EV_BREAK 0x0040u
#define EV_ERR 0x0080u
#define EV_RING 0x0100u

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00u
#define DTR_CONTROL_ENABLE 0x01u
#define DTR_CONTROL_HANDSHAKE 0x02u
#define RTS_CONTROL_DISABLE 0x00u
#define RTS_CONTROL_ENABLE 0x01u
#define RTS_CONTROL_HANDSHAKE 0x02u
#define RTS_CONTROL_TOGGLE 0x03u

#define CE_RXOVER 0x0001u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u
#define CE_FRAME 0x0008u
#define CE_BREAK 0x0010u

#define CBR_110 110u
#define CBR_300 300u
#define CBR_600 600u
#define CBR_1200 1200u
#define CBR_2400 2400u
#define CBR_4800 4800u
#define CBR_9600 9600u
#define CBR_19200 19200u
#define CBR_38400 38400u
#define CBR_57600 57600u
#define CBR_115200 115200u

#define MAXDWORD 0xFFFFFFFFu

// Overlapped results. OVERLAPPED's Internal holds the operation's error (0 when it succeeded, STATUS_PENDING while
// under way) and InternalHigh the bytes moved.
#define STATUS_PENDING 0x00000103u

struct DCB
{
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
typedef DCB* LPDCB;

struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

struct COMSTAT
{
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue; // bytes received and not read yet
    DWORD cbOutQue; // bytes written and not sent yet
};
typedef COMSTAT* LPCOMSTAT;

extern "C" {
// The line settings: speed (the standard rates 50 to 4000000; another is ERROR_INVALID_PARAMETER), ByteSize 5 to 8,
// Parity NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY or SPACEPARITY, StopBits ONESTOPBIT or TWOSTOPBITS
// (ONE5STOPBITS: ERROR_INVALID_PARAMETER), CTS flow control, XON/XOFF, RTS and DTR lines (ignored where the terminal
// has none). GetCommState gives back what was set; the other fields are kept as given. A pseudo-terminal takes the
// speed and stop bits but always stays at 8 data bits without parity (the kernel's rule for them).
KW_PLATFORM_EXPORT BOOL GetCommState(HANDLE aPort, LPDCB aDcb);
KW_PLATFORM_EXPORT BOOL SetCommState(HANDLE aPort, LPDCB aDcb);
// Fills the named fields of aDcb from a mode text "baud=9600 parity=N data=8 stop=1" (keys in any order and case:
// baud, parity n/o/e/m/s, data, stop 1/1.5/2, xon on/off, dtr on/off/hs, rts on/off/hs/tg, octs, odsr, idsr);
// FALSE with ERROR_INVALID_PARAMETER for any other word, leaving aDcb as it was.
KW_PLATFORM_EXPORT BOOL BuildCommDCBA(LPCSTR aMode, LPDCB aDcb);
KW_PLATFORM_EXPORT BOOL GetCommTimeouts(HANDLE aPort, LPCOMMTIMEOUTS aTimeouts);
KW_PLATFORM_EXPORT BOOL SetCommTimeouts(HANDLE aPort, LPCOMMTIMEOUTS aTimeouts);
KW_PLATFORM_EXPORT BOOL SetCommMask(HANDLE aPort, DWORD aMask);
KW_PLATFORM_EXPORT BOOL GetCommMask(HANDLE aPort, LPDWORD aMask);
KW_PLATFORM_EXPORT BOOL WaitCommEvent(HANDLE aPort, LPDWORD aEvent, LPOVERLAPPED aOverlapped);
// No line errors are kept by a terminal here: *aErrors is 0. The queue counts are those of the terminal.
KW_PLATFORM_EXPORT BOOL ClearCommError(HANDLE aPort, LPDWORD aErrors, LPCOMSTAT aStat);
// RXCLEAR drops what was received and not read, TXCLEAR what was written and not sent; the abort flags have
// nothing to abort (reads and writes are done before their call returns).
KW_PLATFORM_EXPORT BOOL PurgeComm(HANDLE aPort, DWORD aFlags);
// The queue sizes are recorded only: a terminal's queues are the kernel's.
KW_PLATFORM_EXPORT BOOL SetupComm(HANDLE aPort, DWORD aInQueue, DWORD aOutQueue);
// The result of an overlapped call (on any handle): FALSE with ERROR_IO_INCOMPLETE while it is pending and aWait
// is FALSE; with aWait it waits on the record's event. FALSE with the operation's error when it failed.
KW_PLATFORM_EXPORT BOOL GetOverlappedResult(HANDLE aFile, LPOVERLAPPED aOverlapped, LPDWORD aTransferred, BOOL aWait);
}

inline BOOL BuildCommDCB(LPCSTR aMode, LPDCB aDcb)
{
    return BuildCommDCBA(aMode, aDcb);
}

// Test and set-up hooks.
// The terminal behind port n (1 and above); a null or empty path takes the mapping back to env / default.
KW_PLATFORM_EXPORT void KwPlatformSerialSetPortPath(int aPort, const char* aPath);
// The terminal port n maps to now.
KW_PLATFORM_EXPORT std::string KwPlatformSerialPortPath(int aPort);
// The next call of that name ("SetCommTimeouts", "SetCommMask", "GetCommState", "SetCommState", "BuildCommDCB",
// "WaitCommEvent", "ReadFile", "WriteFile", "ClearCommError", "PurgeComm", "SetupComm") on a port fails with
// aError, once. An empty name clears every pending failure.
KW_PLATFORM_EXPORT void KwPlatformSerialFailNext(const char* aCall, DWORD aError);
// Reads and writes that are waiting for bytes or their time-out now: a test moves the clock once they wait.
KW_PLATFORM_EXPORT DWORD KwPlatformSerialWaitingCalls();

#pragma once
// WM_COPYDATA between the processes of one user. Win32 lets any process of a desktop find any top-level window and
// send it data; here a window is reachable from other processes only once its program shares it, and only
// processes of the same user reach it (the peer's uid is checked on every connection, and the sockets live in the
// login's private runtime folder).
//  - KwPlatformShareWindow publishes a window under its class and caption of that moment;
//  - FindWindowA in another process falls back to the shared windows when no window of its own matches, and gives
//    a handle that stands for the remote window;
//  - SendMessageA(WM_COPYDATA) to that handle copies dwData and the bytes over, the remote window's thread gets
//    the message as a sent one (InSendMessage is TRUE, ReplyMessage answers early), and the result comes back.
//    A send that gets no answer within the time-out gives 0 with ERROR_TIMEOUT. Other messages do not cross.
#include <cstdint>

#include "KwPlatformExport.h"
#include "KwPlatformTypes.h"

#define WM_COPYDATA 0x004Au

struct COPYDATASTRUCT
{
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

// The most bytes one WM_COPYDATA carries to another process.
constexpr DWORD KwPlatformCopyDataMax = 1u << 20;

// Shares a top-level window of the calling thread with the user's other processes until it is destroyed, under its
// class and the caption its WM_GETTEXT gives at this moment. FALSE
// with the last error when it is no window, a child, or the socket cannot be made.
KW_PLATFORM_EXPORT BOOL KwPlatformShareWindow(HWND aWindow);
// A window a live process of this user (this one too) shares under that class (compared without case) and caption; NULL
// when none. Both names are needed.
KW_PLATFORM_EXPORT HWND KwPlatformFindSharedWindow(LPCSTR aClassName, LPCSTR aWindowName);
// Whether aWindow stands for a window of another process (a handle of KwPlatformFindSharedWindow).
KW_PLATFORM_EXPORT BOOL KwPlatformIsRemoteWindow(HWND aWindow);
// SendMessageA's path for such a handle.
KW_PLATFORM_EXPORT LRESULT KwPlatformSendRemote(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// Test hooks: the time-out of a send in virtual ms (default 10,000; the platform clock moves it), the connections
// refused for another uid so far, and the sends now waiting for their answer.
KW_PLATFORM_EXPORT void KwPlatformSetCopyDataTimeout(DWORD aMilliseconds);
KW_PLATFORM_EXPORT unsigned KwPlatformCopyDataRefusals();
KW_PLATFORM_EXPORT unsigned KwPlatformCopyDataSendsWaiting();

// The hand-over's wire form (little-endian): magic, message, wParam, dwData, cbData, then cbData bytes; the answer
// is the 64-bit result. KwPlatformCopyDataDecode checks a received head: false for a wrong magic or message or a
// length over the maximum. For the broker and its fuzz target.
struct CKwCopyDataHead
{
    uint32_t m_Magic;
    uint32_t m_Message;
    uint64_t m_WParam;
    uint64_t m_Data;
    uint32_t m_Length;
};
constexpr size_t KwPlatformCopyDataHeadSize = 28;
KW_PLATFORM_EXPORT void KwPlatformCopyDataEncode(const CKwCopyDataHead& aHead, unsigned char* aOut);
KW_PLATFORM_EXPORT bool KwPlatformCopyDataDecode(const unsigned char* aIn, size_t aSize, CKwCopyDataHead& aHead);

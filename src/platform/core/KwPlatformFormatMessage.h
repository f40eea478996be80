#pragma once
// The texts of the WinSock and Win32 error codes (FormatMessage). All calls may come from any thread.
#include <cstdarg>

#include "KwPlatformLocale.h" // MAKELANGID for the language argument
#include "KwPlatformTypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u // not served: FALSE with ERROR_INVALID_PARAMETER
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

// Texts for the WinSock and Win32 error codes (FORMAT_MESSAGE_FROM_SYSTEM; inserts are never expanded). Gives the
// number of characters written (without the terminating 0), or 0 with ERROR_MR_MID_NOT_FOUND for an unknown code or
// ERROR_INSUFFICIENT_BUFFER when the text does not fit. Texts end without a line break.
extern "C" KW_PLATFORM_EXPORT DWORD FormatMessageA(DWORD aFlags, LPCVOID aSource, DWORD aMessageId, DWORD aLanguageId,
                                                   LPSTR aBuffer, DWORD aSize, va_list* aArguments);
// The same texts as UTF-16 (FORMAT_MESSAGE_FROM_STRING takes a UTF-16 text); sizes in code units.
extern "C" KW_PLATFORM_EXPORT DWORD FormatMessageW(DWORD aFlags, LPCVOID aSource, DWORD aMessageId, DWORD aLanguageId,
                                                   LPWSTR aBuffer, DWORD aSize, va_list* aArguments);

inline DWORD FormatMessage(DWORD aFlags, LPCVOID aSource, DWORD aMessageId, DWORD aLanguageId, LPSTR aBuffer,
                           DWORD aSize, va_list* aArguments)
{
    return FormatMessageA(aFlags, aSource, aMessageId, aLanguageId, aBuffer, aSize, aArguments);
}

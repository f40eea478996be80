#pragma once
// Code pages: conversion between 8-bit text and UTF-16, the process's ANSI code page, and the UTF-8 decoder that
// every part of the system shares. Every ...A call that hands text to a ...W form converts through here.
//
// The ANSI code page is a process setting: 1252 unless env KW_ANSI_CODEPAGE names another at the first use, or
// KwPlatformSetAnsiCodePage changes it (936 and the other code pages below are available). The OEM code page
// follows it (437 beside the Western pages, else the same page). Conversions run over iconv, except UTF-8 and the
// single-byte pages, which use tables built from iconv at their first use.
//
// Platform differences, on purpose: no best-fit mapping (a character the page lacks becomes the default
// character, as with WC_NO_BEST_FIT_CHARS); the bytes a single-byte page leaves undefined (0x81 in 1252) map to the
// code unit of the same value and back, so that such bytes survive a round trip. All calls may come from any
// thread.
#include <cstddef>
#include <string>

#include "KwPlatformTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

extern "C" {
KW_PLATFORM_EXPORT UINT GetACP();
KW_PLATFORM_EXPORT UINT GetOEMCP();
KW_PLATFORM_EXPORT BOOL IsValidCodePage(UINT aCodePage);
// A byte that starts a two-byte character of the ANSI code page (never in a single-byte page).
KW_PLATFORM_EXPORT BOOL IsDBCSLeadByte(BYTE aByte);
KW_PLATFORM_EXPORT BOOL IsDBCSLeadByteEx(UINT aCodePage, BYTE aByte);

// As on Windows: a length of -1 takes the text up to and including its NUL; a destination size of 0 measures.
// 0 on failure with GetLastError: ERROR_INVALID_PARAMETER (no text, a length of 0, an unknown code page),
// ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER (the destination holds what fitted), or
// ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and a malformed sequence). Without the flag a malformed
// sequence becomes one U+FFFD (each maximal ill-formed part of UTF-8 one U+FFFD, as Unicode recommends).
KW_PLATFORM_EXPORT int MultiByteToWideChar(UINT aCodePage, DWORD aFlags, LPCSTR aMultiByte, int aMultiByteCount,
                                           LPWSTR aWide, int aWideCount);
// The same contract. A character the page lacks becomes aDefaultChar (NULL: "?") and sets *aUsedDefault; both must
// be NULL for UTF-8 and UTF-7, where a lone surrogate becomes U+FFFD (or fails with WC_ERR_INVALID_CHARS).
KW_PLATFORM_EXPORT int WideCharToMultiByte(UINT aCodePage, DWORD aFlags, LPCWSTR aWide, int aWideCount,
                                           LPSTR aMultiByte, int aMultiByteCount, LPCSTR aDefaultChar,
                                           BOOL* aUsedDefault);
}

// Sets the process's ANSI code page; FALSE (and no change) for a page this platform cannot convert or that is not
// an ANSI page (UTF-8, UTF-7, the UTF-16 numbers).
KW_PLATFORM_EXPORT BOOL KwPlatformSetAnsiCodePage(UINT aCodePage);

// The page's 256 byte kinds (1: a lead byte; 0: a character; 2: a byte that starts nothing): NULL for a page without lead bytes
// (every single-byte page) or an unknown one. The table lives as long as the process.
KW_PLATFORM_EXPORT const BYTE* KwPlatformLeadBytes(UINT aCodePage);

// UTF-8 to UTF-16. Each maximal ill-formed part becomes one U+FFFD (overlong forms, surrogates, values past
// U+10FFFF and cut sequences included). Returns the code units the text needs; stores at most aRoom of them in aOut
// (may be NULL); *aMalformed (optional) tells whether a U+FFFD replaced anything.
// KW_UTF8_SURROGATE_FORMS: a three-byte form of a surrogate gives that unit (the script interpreter's strings).
enum
{
    KW_UTF8_STRICT = 0,
    KW_UTF8_SURROGATE_FORMS = 1,
};
KW_PLATFORM_EXPORT size_t KwUtf8Decode(const char* aText, size_t aLength, char16_t* aOut, size_t aRoom,
                                       bool* aMalformed = nullptr, int aOptions = KW_UTF8_STRICT);
KW_PLATFORM_EXPORT std::u16string KwUtf8ToUtf16(const char* aText, size_t aLength, int aOptions = KW_UTF8_STRICT);
inline std::u16string KwUtf8ToUtf16(const std::string& aText, int aOptions = KW_UTF8_STRICT)
{
    return KwUtf8ToUtf16(aText.data(), aText.size(), aOptions);
}

// UTF-16 to UTF-8, appended to aOut. A lone surrogate becomes U+FFFD, or with KW_UTF8_SURROGATE_FORMS its
// three-byte form.
KW_PLATFORM_EXPORT void KwUtf16ToUtf8Append(std::string& aOut, const char16_t* aText, size_t aLength,
                                            int aOptions = KW_UTF8_STRICT);
inline std::string KwUtf16ToUtf8(const char16_t* aText, size_t aLength, int aOptions = KW_UTF8_STRICT)
{
    std::string out;
    KwUtf16ToUtf8Append(out, aText, aLength, aOptions);
    return out;
}

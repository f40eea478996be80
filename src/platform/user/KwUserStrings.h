#pragma once
// The window layer's UTF-16 string calls: formatting by the rules of the system's small formatter (wsprintf), case
// folding, comparison ignoring case and character stepping. All calls may come from any thread.
//
// wvsprintfW: %[-][#][0][width][.precision][h|l|I64]type with c, C, d, i, u, x, X, s, S and %% (no floating point,
// no pointers); in the W form %s and %c take UTF-16 (WCHAR*, int), %S and %C 8-bit text of the ANSI code page
// (%hs, %hc and %ls, %lc name the kind outright). A null string prints "(null)". The output holds at most 1024
// characters and its NUL, as the system's does; the count of characters written (without the NUL) is given.
// CharLowerW folds the letters of Basic Latin, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width forms;
// lstrcmpiW compares what it gives, code unit by code unit.
#include <cstdarg>

#include "KwUserTypes.h"

extern "C" {
KW_USER_EXPORT int wvsprintfW(LPWSTR aOut, LPCWSTR aFormat, va_list aArgs);
KW_USER_EXPORT int wsprintfW(LPWSTR aOut, LPCWSTR aFormat, ...);
KW_USER_EXPORT int lstrlenW(LPCWSTR aText);
// 0 when equal; negative or positive as aFirst sorts before or after aSecond. NULL counts as "".
KW_USER_EXPORT int lstrcmpiW(LPCWSTR aFirst, LPCWSTR aSecond);
// A pointer: the text folded in place (given back); a value below 0x10000: that one character folded.
KW_USER_EXPORT LPWSTR CharLowerW(LPWSTR aText);
KW_USER_EXPORT DWORD CharLowerBuffW(LPWSTR aText, DWORD aLength);
// The next character (a surrogate pair is one), or aText itself at its NUL.
KW_USER_EXPORT LPWSTR CharNextW(LPCWSTR aText);
}

#pragma once
// The runtime's own bounded printf, for 8-bit text and for UTF-16 text (char16_t). It never allocates and never
// writes past the buffer: with a non-zero size the output is cut at size - 1 characters and always NUL-terminated;
// a result of size - 1 means the output filled or overflowed the buffer. With size 0 (or a null buffer) nothing
// is stored and the result is the full length of the output. Any thread may call these; they keep no state.
//
// Conversions: d i u o x X p c C s S e E f g G n %, flags "-+ #0", width and precision (digits or "*"), sizes
// I64/q (64-bit), l, h. In the 8-bit form "l", "C" and "S" take UTF-16 characters; in the UTF-16 form "h" and "S"
// take 8-bit text; both are converted through the ANSI code page. "%p" takes a native pointer. "%n" consumes its
// pointer argument and stores nothing: a format that came from data must never become a write through memory.
// Each media library carries its own copy and exports it by name.
// Doubles are printed by the runtime's own digit generator (not a correctly rounded conversion; halves round up).
#include <cstdarg>

#include "KwPlatformTypes.h"

#define ZR_FORMAT_EXPORT __attribute__((visibility("default")))

extern "C" {
ZR_FORMAT_EXPORT int ZR_SNPRINTF_A(char* aBuffer, int aSize, const char* aFormat, ...);
ZR_FORMAT_EXPORT int ZR_SNPRINTF_W(WCHAR* aBuffer, int aSize, const WCHAR* aFormat, ...);
ZR_FORMAT_EXPORT int ZR_VSNPRINTF_A(char* aBuffer, int aSize, const char* aFormat, va_list aArgs);
ZR_FORMAT_EXPORT int ZR_VSNPRINTF_W(WCHAR* aBuffer, int aSize, const WCHAR* aFormat, va_list aArgs);
}

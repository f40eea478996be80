#pragma once
// Small helpers exported for the rest of the system: Base64 (HTTP authentication), MD5 (Digest authentication),
// a case-insensitive search from the end of a string, the first local IPv4 address, per-thread COM start-up
// counting and a 64-bit millisecond tick. All may be called from any thread.
#include "KwFrameworkExport.h"
#include "KwString.h"
#include "KwPlatformTypes.h"

// Filled by KwMD5Init/Update/Final; callers read the digest from it.
struct KW_MD5_CTX
{
    DWORD count[2]; // bit count, low word first
    DWORD state[4];
    unsigned char buffer[64];
    unsigned char digest[16];
};

KW_FRAMEWORK_EXPORT void KwBase64Encode(const unsigned char* aBytes, unsigned aLength, CKwString& aOut);
// Decodes from the first non-blank up to the first character outside the alphabet ('=', a line break, the end);
// text that is not Base64 decodes to fewer or no bytes. Nothing is reported.
KW_FRAMEWORK_EXPORT void KwBase64Decode(const char* aText, CKwString& aOut);

KW_FRAMEWORK_EXPORT KW_MD5_CTX* KwMD5Init(KW_MD5_CTX* aCtx);
KW_FRAMEWORK_EXPORT void KwMD5Update(KW_MD5_CTX* aCtx, const unsigned char* aBytes, unsigned aLength);
KW_FRAMEWORK_EXPORT void KwMD5Final(KW_MD5_CTX* aCtx);
// The digest of the bytes, written to aOut (16 bytes) or, when aOut is null, to a static buffer that the next such
// call overwrites.
KW_FRAMEWORK_EXPORT unsigned char* KwMD5(const unsigned char* aBytes, unsigned aLength, unsigned char* aOut);

// The last place in aText where aPattern occurs, ASCII case ignored; null when either is null or empty or no match.
KW_FRAMEWORK_EXPORT const char* kw_strcaserstr(const char* aText, const char* aPattern);

// The first IPv4 address of this machine's host name, network byte order; 0 when the look-up fails.
KW_FRAMEWORK_EXPORT DWORD KwGetLocalIP();

// Per-thread COM start-up shared by the libraries of one thread: only the first call on a thread starts COM and
// only the matching last KwCoUninitialize stops it. KwCoInitialize returns 0, or 10001 when COM was already started
// on this thread by other code (no record is kept then).
KW_FRAMEWORK_EXPORT int KwCoInitialize();
KW_FRAMEWORK_EXPORT void KwCoUninitialize();

// Milliseconds of the monotonic clock, a true 64-bit count (it does not wrap after 49.7 days).
KW_FRAMEWORK_EXPORT LONGLONG GetTickCountEx();

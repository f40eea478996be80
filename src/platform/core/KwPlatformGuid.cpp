/*
 * Fills buffers from the kernel's random generator and shapes 16 such bytes into a version 4 GUID.
 */
#include "KwPlatformGuid.h"

#include <sys/random.h>

#include <cerrno>

bool KwPlatformRandomBytes(void* aBuffer, size_t aLength)
{
    unsigned char* bytes = static_cast<unsigned char*>(aBuffer);
    size_t got = 0;
    while (got < aLength) {
        ssize_t n = getrandom(bytes + got, aLength - got, 0);
        // A signal can interrupt the wait; the bytes already received are kept.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // getrandom may deliver fewer bytes than asked for, so the loop requests the rest.
        got += static_cast<size_t>(n);
    }
    return true;
}

HRESULT CoCreateGuid(GUID* aGuid)
{
    if (aGuid == nullptr) {
        return E_POINTER;
    }
    unsigned char bytes[sizeof(GUID)];
    if (!KwPlatformRandomBytes(bytes, sizeof(bytes))) {
        return E_FAIL;
    }
    GUID guid;
    std::memcpy(&guid, bytes, sizeof(guid));
    // RFC 4122: version 4 (random) in the top nibble of Data3, variant 10 in the top bits of Data4[0].
    guid.Data3 = static_cast<WORD>((guid.Data3 & 0x0FFFu) | 0x4000u);
    // For example, 0xFF becomes 0x3F and then 0xBF.
    guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3Fu) | 0x80u);
    *aGuid = guid;
    return S_OK;
}

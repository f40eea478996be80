#pragma once
// Turns a password into a self-checking envelope (CDataBlockEncryptor) under a key of this installation, and
// back. The key is the MD5 digest of a text: the value of PASSWD_KEEPER_TEXT in the section [SECURITY] of the
// framework's settings file, or, when that is absent or empty, the text built into the library (so envelopes
// made before the setting existed still open). Settings values are read up to 255 characters.
//
// This keeps a password from a casual reader only: whoever has the key text can open every envelope.
// No state; any thread. Nothing is logged.
#include <cstdint>

#include "KwSecurityExport.h"

class KW_SECURITY_EXPORT CPasswdKeeper
{
public:
    // Writes the envelope of the password's bytes (without the terminator) to aOut, whose capacity aLength gives
    // in; aLength then holds the envelope's length (the password length plus 6, rounded up to 16). 10001 for a
    // null password or buffer, or a capacity too small (aLength then unchanged); the encryptor's failure else.
    static int EncryptPassword(const char* aPassword, unsigned char* aOut, uint32_t& aLength);
    // Opens aLength bytes of an envelope (decrypted in place: its bytes are destroyed) and copies the password's
    // bytes to aOut, whose capacity aOutLength gives in; aOutLength then holds the password's length. No
    // terminator is written. 10001 for a null envelope or buffer, a capacity below the password's length
    // (aOutLength then unchanged), a bad length or a checksum mismatch.
    [[nodiscard]] static int DecryptPassword(unsigned char* aEnvelope, uint32_t aLength, char* aOut,
                                             uint32_t& aOutLength);
};

/*
 * Encrypts and decrypts a password with an encryptor that is keyed afresh on each call. Both
 * methods set the key through KeyEncryptor, let the encryptor allocate the result and pass that to
 * HandOut, which copies it to the caller and releases it. The settings are read each time, so
 * after a change of the configured text, earlier envelopes are still under the old key.
 */
#include "PasswdKeeper.h"

#include <openssl/crypto.h>

#include <cstring>

#include "DataBlockEncryptor.h"
#include "KwConfigInitFile.h"
#include "KwError.h"
#include "KwMd5.h"

namespace {

const char kKeySection[] = "SECURITY";
const char kKeyName[] = "PASSWD_KEEPER_TEXT";
const char kDefaultKeyText[] =
    "Keep the words of a meeting close: a password written down here is only turned around so that a casual eye "
    "does not read it, and whoever holds this library and this text can turn it back again, so guard both of them "
    "very well";
// Pins the length without the terminator: the key is a digest over all of these characters, so an
// edit to them puts new envelopes under another key than earlier ones.
static_assert(sizeof(kDefaultKeyText) - 1 == 225);

// An encryptor keyed with the MD5 digest of the configured text.
void KeyEncryptor(CDataBlockEncryptor& aEncryptor)
{
    char text[256];
    const char* keyText = kDefaultKeyText;
    if (get_string_param(kKeySection, kKeyName, text, sizeof(text)))
        keyText = text;
    unsigned char key[16];
    MD5(reinterpret_cast<const unsigned char*>(keyText), std::strlen(keyText), key);
    aEncryptor.SetKey(key);
    // Wiped only now, since keyText may point into text and MD5 reads through it.
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(text, sizeof(text));
}

// Copies the encryptor's buffer to the caller's when its capacity (aLength in) is enough, setting aLength to the
// bytes copied; 10001 with aLength unchanged else. The buffer is wiped and released either way.
int HandOut(unsigned char* aBuffer, uint32_t aBufferLength, void* aOut, uint32_t& aLength)
{
    int rv = KW_ERROR_FAILURE;
    // For a 16-byte envelope, a capacity of 15 leaves aOut untouched and fails, while 16 or more
    // copies it and sets aLength to 16.
    if (aLength >= aBufferLength) {
        std::memcpy(aOut, aBuffer, aBufferLength);
        aLength = aBufferLength;
        rv = KW_OK;
    }
    OPENSSL_cleanse(aBuffer, aBufferLength);
    CDataBlockEncryptor::Free(aBuffer);
    return rv;
}

} // namespace

int CPasswdKeeper::EncryptPassword(const char* aPassword, unsigned char* aOut, uint32_t& aLength)
{
    if (aPassword == nullptr || aOut == nullptr)
        return KW_ERROR_FAILURE;
    CDataBlockEncryptor encryptor;
    KeyEncryptor(encryptor);
    unsigned char* envelope = nullptr;
    uint32_t length = 0;
    int rv = encryptor.Encrypt(reinterpret_cast<const unsigned char*>(aPassword),
                               static_cast<uint32_t>(std::strlen(aPassword)), envelope, length);
    if (KW_FAILED(rv))
        return rv;
    return HandOut(envelope, length, aOut, aLength);
}

int CPasswdKeeper::DecryptPassword(unsigned char* aEnvelope, uint32_t aLength, char* aOut, uint32_t& aOutLength)
{
    if (aEnvelope == nullptr || aOut == nullptr)
        return KW_ERROR_FAILURE;
    CDataBlockEncryptor encryptor;
    KeyEncryptor(encryptor);
    unsigned char* password = nullptr;
    uint32_t length = 0;
    int rv = encryptor.Decrypt(aEnvelope, aLength, password, length);
    if (KW_FAILED(rv))
        return rv;
    // Going through HandOut also wipes the encryptor's plain copy of the password before it is
    // freed.
    return HandOut(password, length, aOut, aOutLength);
}

/*
 * Makes a fresh Ed25519 key pair for each object with OpenSSL, signs text with it and hands out
 * the public half, raw or as hex. The object owns the key from constructor to destructor. When no
 * key could be made, signing and both forms of the public key give an empty string instead of
 * failing.
 */
#pragma once
// A signing key of a test's own, standing in for the one the update server keeps.
#include <openssl/evp.h>

#include <memory>
#include <string>

class CUpdaterTestSigner
{
public:
    CUpdaterTestSigner()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        if (context && EVP_PKEY_keygen_init(context.get()) == 1) {
            EVP_PKEY_keygen(context.get(), &m_pKey);
        }
    }
    ~CUpdaterTestSigner() { EVP_PKEY_free(m_pKey); }
    // A copy would hold the same pointer, and the key would be freed twice.
    CUpdaterTestSigner(const CUpdaterTestSigner&) = delete;
    CUpdaterTestSigner& operator=(const CUpdaterTestSigner&) = delete;

    std::string Sign(const std::string& aData) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char signature[64];
        size_t size = sizeof(signature);
        // Ed25519 does its own hashing, so no digest is named and the data goes in with one call.
        // The size is the buffer's on entry and the signature's on return.
        if (m_pKey == nullptr || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_pKey) != 1 ||
            EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(aData.data()),
                           aData.size()) != 1) {
            return std::string();
        }
        return std::string(reinterpret_cast<char*>(signature), size);
    }
    std::string PublicKey() const
    {
        unsigned char key[32];
        size_t size = sizeof(key);
        if (m_pKey == nullptr || EVP_PKEY_get_raw_public_key(m_pKey, key, &size) != 1) {
            return std::string();
        }
        return std::string(reinterpret_cast<char*>(key), size);
    }
    std::string PublicKeyHex() const
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        // The bytes are taken as unsigned because a negative char would index outside the digits.
        // The high half comes first: 0xAF gives "af", and 32 bytes give 64 digits.
        for (unsigned char c : PublicKey()) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }

private:
    EVP_PKEY* m_pKey = nullptr;
};

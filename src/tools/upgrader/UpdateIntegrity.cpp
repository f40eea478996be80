#include "UpdateIntegrity.h"

#include <openssl/evp.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <cctype>
#include <memory>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "KwPlatformRegistry.h"
#include "UpdateFileRecord.h"

namespace {

constexpr char kSettingsKey[] = "Software\\Kw\\Updater";
constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kChunk = 64 * 1024;

int HexValue(char aDigit)
{
    if (aDigit >= '0' && aDigit <= '9') {
        return aDigit - '0';
    }
    if (aDigit >= 'a' && aDigit <= 'f') {
        return aDigit - 'a' + 10;
    }
    if (aDigit >= 'A' && aDigit <= 'F') {
        return aDigit - 'A' + 10;
    }
    return -1;
}

std::string Hex(const unsigned char* aBytes, size_t aSize)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(aSize * 2);
    for (size_t i = 0; i < aSize; ++i) {
        out += digits[aBytes[i] >> 4];
        out += digits[aBytes[i] & 15];
    }
    return out;
}

bool ReadSetting(const char* aName, DWORD* aType, std::vector<BYTE>* aValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    aValue->assign(256, 0);
    DWORD size = static_cast<DWORD>(aValue->size());
    bool ok = RegQueryValueExA(key, aName, nullptr, aType, aValue->data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (ok) {
        aValue->resize(size);
    }
    return ok;
}

} // namespace

std::string CUpdateIntegrity::PinnedPublicKey()
{
    DWORD type = 0;
    std::vector<BYTE> value;
    if (!ReadSetting("PublicKey", &type, &value) || type != REG_SZ) {
        return std::string();
    }
    std::string text(value.begin(), value.end());
    text = text.c_str();
    if (text.size() != kPublicKeyBytes * 2) {
        return std::string();
    }
    std::string key;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexValue(text[i]);
        int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::string();
        }
        key += static_cast<char>(high * 16 + low);
    }
    return key;
}

bool CUpdateIntegrity::HttpAllowed()
{
    DWORD type = 0;
    std::vector<BYTE> value;
    if (!ReadSetting("AllowHttp", &type, &value) || type != REG_DWORD || value.size() != sizeof(DWORD)) {
        return false;
    }
    DWORD allowed = 0;
    memcpy(&allowed, value.data(), sizeof(allowed));
    return allowed != 0;
}

bool CUpdateIntegrity::VerifySignature(const std::string& aData, const std::string& aSignature,
                                       const std::string& aPublicKey)
{
    if (aPublicKey.size() != kPublicKeyBytes || aSignature.size() != static_cast<size_t>(kSignatureBytes)) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(aPublicKey.data()), aPublicKey.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(aSignature.data()), aSignature.size(),
                            reinterpret_cast<const unsigned char*>(aData.data()), aData.size()) == 1;
}

std::string CUpdateIntegrity::Sha256Hex(const void* aData, size_t aSize)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(aData, aSize, digest, &size, EVP_sha256(), nullptr) != 1) {
        return std::string();
    }
    return Hex(digest, size);
}

bool CUpdateIntegrity::Sha256OfFile(const char* aPath, std::string* aHex)
{
    FILE* file = aPath != nullptr ? KwPlatformFopen(aPath, "rb") : nullptr;
    if (file == nullptr) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> chunk(kChunk);
    while (ok) {
        size_t got = fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) {
            ok = ferror(file) == 0;
            break;
        }
        ok = EVP_DigestUpdate(context.get(), chunk.data(), got) == 1;
    }
    fclose(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        return false;
    }
    *aHex = Hex(digest, size);
    return true;
}

bool CUpdateIntegrity::IsAllowedUrl(const char* aUrl, bool aAllowHttp)
{
    if (aUrl == nullptr) {
        return false;
    }
    if (strncasecmp(aUrl, "https://", 8) == 0) {
        return true;
    }
    return aAllowHttp && strncasecmp(aUrl, "http://", 7) == 0;
}

bool CUpdateIntegrity::IsDigestText(const char* aText)
{
    if (aText == nullptr || strlen(aText) != 64) {
        return false;
    }
    for (const char* p = aText; *p != '\0'; ++p) {
        if (HexValue(*p) < 0) {
            return false;
        }
    }
    return true;
}

std::string CUpdateIntegrity::DigestOf(const char* aDescriptionPath, const UpdateFileRecord& aFile)
{
    std::string key = std::string(aFile.subPath) + aFile.fileName;
    char value[128] = {};
    GetPrivateProfileStringA(kDigestSection, key.c_str(), "", value, sizeof(value), aDescriptionPath);
    if (!IsDigestText(value)) {
        return std::string();
    }
    std::string digest = value;
    for (char& c : digest) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return digest;
}

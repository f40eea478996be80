#include "KwPlatformNtlm.h"

#include <sys/random.h>

#include <openssl/md5.h>
#include <openssl/md4.h>

#include <cstring>
#include <mutex>

#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"

namespace {

const char kKwSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr size_t kKwAuthenticateHeader = 64;
constexpr WORD kKwAvEol = 0;
constexpr WORD kKwAvTimestamp = 7;

void KwPut16(std::string& aOut, size_t aAt, WORD aValue)
{
    aOut[aAt] = static_cast<char>(aValue & 0xFF);
    aOut[aAt + 1] = static_cast<char>(aValue >> 8);
}

void KwPut32(std::string& aOut, size_t aAt, DWORD aValue)
{
    for (int i = 0; i < 4; ++i)
        aOut[aAt + i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

void KwAppend64(std::string& aOut, ULONGLONG aValue)
{
    for (int i = 0; i < 8; ++i)
        aOut.push_back(static_cast<char>((aValue >> (8 * i)) & 0xFF));
}

DWORD KwGet32(const std::string& aIn, size_t aAt)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(aIn[aAt + i]);
    return value;
}

WORD KwGet16(const std::string& aIn, size_t aAt)
{
    return static_cast<WORD>(static_cast<unsigned char>(aIn[aAt]) | (static_cast<unsigned char>(aIn[aAt + 1]) << 8));
}

// UTF-8 to UTF-16LE bytes; bytes that are not UTF-8 go as U+FFFD.
std::string KwUtf16le(const std::string& aText)
{
    std::string out;
    for (char16_t unit : KwUtf8ToUtf16(aText)) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// ASCII upper case; the rest as it is (the user name is compared that way by the servers we meet).
std::string KwUpper(const std::string& aText)
{
    std::string out(aText);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string KwMd5(const std::string& aData)
{
    unsigned char digest[MD5_DIGEST_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5(reinterpret_cast<const unsigned char*>(aData.data()), aData.size(), digest);
#pragma GCC diagnostic pop
    return std::string(reinterpret_cast<char*>(digest), sizeof(digest));
}

// HMAC (RFC 2104) over the direct digest call: the library's HMAC goes through its provider machinery, which keeps
// state per calling thread that the network thread never gives back.
std::string KwHmacMd5(const std::string& aKey, const std::string& aData)
{
    const size_t kBlock = 64;
    std::string key = aKey.size() > kBlock ? KwMd5(aKey) : aKey;
    key.resize(kBlock, '\0');
    std::string inner(kBlock, '\0');
    std::string outer(kBlock, '\0');
    for (size_t i = 0; i < kBlock; ++i) {
        inner[i] = static_cast<char>(key[i] ^ 0x36);
        outer[i] = static_cast<char>(key[i] ^ 0x5c);
    }
    return KwMd5(outer + KwMd5(inner + aData));
}

// MD4 is not in OpenSSL 3's default provider; its direct digest call still is.
std::string KwMd4(const std::string& aData)
{
    unsigned char digest[MD4_DIGEST_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD4(reinterpret_cast<const unsigned char*>(aData.data()), aData.size(), digest);
#pragma GCC diagnostic pop
    return std::string(reinterpret_cast<char*>(digest), sizeof(digest));
}

// The time stamp of the target information, when it has one.
bool KwFindTimestamp(const std::string& aInfo, ULONGLONG& aTime)
{
    size_t at = 0;
    while (at + 4 <= aInfo.size()) {
        WORD id = KwGet16(aInfo, at);
        WORD length = KwGet16(aInfo, at + 2);
        if (at + 4 + length > aInfo.size())
            return false;
        if (id == kKwAvEol)
            return false;
        if (id == kKwAvTimestamp && length == 8) {
            aTime = 0;
            for (int i = 7; i >= 0; --i)
                aTime = (aTime << 8) | static_cast<unsigned char>(aInfo[at + 4 + i]);
            return true;
        }
        at += 4 + length;
    }
    return false;
}

struct KwFixedInputs
{
    std::mutex m_lock;
    bool m_bFixed = false;
    BYTE m_challenge[8] = {0};
    ULONGLONG m_time = 0;
};

KwFixedInputs& KwInputs()
{
    static KwFixedInputs* inputs = new KwFixedInputs;
    return *inputs;
}

} // namespace

std::string KwNtlmNegotiateMessage()
{
    std::string message(32, '\0');
    std::memcpy(&message[0], kKwSignature, 8);
    KwPut32(message, 8, 1);
    KwPut32(message, 12, KW_NTLM_CLIENT_FLAGS);
    // The domain and workstation fields stay empty, offsets zero.
    return message;
}

bool KwNtlmParseChallenge(const std::string& aMessage, KwNtlmChallenge& aChallenge)
{
    if (aMessage.size() < 32 || std::memcmp(aMessage.data(), kKwSignature, 8) != 0 || KwGet32(aMessage, 8) != 2)
        return false;
    auto field = [&aMessage](size_t aAt, std::string& aOut) {
        if (aMessage.size() < aAt + 8)
            return false;
        uint64_t length = KwGet16(aMessage, aAt);
        uint64_t offset = KwGet32(aMessage, aAt + 4);
        if (offset + length > aMessage.size())
            return false;
        aOut.assign(aMessage, static_cast<size_t>(offset), static_cast<size_t>(length));
        return true;
    };
    // The target name is only shown, never used in the answer: one that lies outside the message (some servers
    // leave the field unset) is dropped instead of refusing the challenge.
    if (!field(12, aChallenge.m_targetName))
        aChallenge.m_targetName.clear();
    aChallenge.m_flags = KwGet32(aMessage, 20);
    std::memcpy(aChallenge.m_serverChallenge, aMessage.data() + 24, 8);
    aChallenge.m_targetInfo.clear();
    if (aChallenge.m_flags & KW_NTLM_NEGOTIATE_TARGET_INFO)
        return field(40, aChallenge.m_targetInfo);
    return true;
}

std::string KwNtlmResponseKey(const KwNtlmCredentials& aCredentials)
{
    std::string ntHash = KwMd4(KwUtf16le(aCredentials.m_password));
    return KwHmacMd5(ntHash, KwUtf16le(KwUpper(aCredentials.m_user) + aCredentials.m_domain));
}

std::string KwNtlmAuthenticateMessage(const KwNtlmChallenge& aChallenge, const KwNtlmCredentials& aCredentials,
                                      const BYTE aClientChallenge[8], ULONGLONG aTime)
{
    std::string serverChallenge(reinterpret_cast<const char*>(aChallenge.m_serverChallenge), 8);
    std::string clientChallenge(reinterpret_cast<const char*>(aClientChallenge), 8);
    ULONGLONG time = aTime;
    bool serverTime = KwFindTimestamp(aChallenge.m_targetInfo, time);

    std::string key = KwNtlmResponseKey(aCredentials);
    std::string blob;
    blob.push_back(1); // response version
    blob.push_back(1); // highest response version
    blob.append(6, '\0');
    KwAppend64(blob, time);
    blob += clientChallenge;
    blob.append(4, '\0');
    blob += aChallenge.m_targetInfo;
    blob.append(4, '\0');
    std::string proof = KwHmacMd5(key, serverChallenge + blob);
    std::string ntResponse = proof + blob;
    // With the server's own time stamp the LM response is zeros, so that it cannot be replayed alone.
    std::string lmResponse =
        serverTime ? std::string(24, '\0') : KwHmacMd5(key, serverChallenge + clientChallenge) + clientChallenge;

    bool unicode = (aChallenge.m_flags & KW_NTLM_NEGOTIATE_UNICODE) != 0;
    auto text = [unicode](const std::string& aText) { return unicode ? KwUtf16le(aText) : aText; };
    DWORD flags = (aChallenge.m_flags & KW_NTLM_CLIENT_FLAGS & ~(KW_NTLM_NEGOTIATE_UNICODE | KW_NTLM_NEGOTIATE_OEM)) |
                  (unicode ? KW_NTLM_NEGOTIATE_UNICODE : KW_NTLM_NEGOTIATE_OEM);
    if (aChallenge.m_flags & KW_NTLM_NEGOTIATE_TARGET_INFO)
        flags |= KW_NTLM_NEGOTIATE_TARGET_INFO;

    std::string message(kKwAuthenticateHeader, '\0');
    std::memcpy(&message[0], kKwSignature, 8);
    KwPut32(message, 8, 3);
    auto addField = [&message](size_t aAt, const std::string& aValue) {
        KwPut16(message, aAt, static_cast<WORD>(aValue.size()));
        KwPut16(message, aAt + 2, static_cast<WORD>(aValue.size()));
        KwPut32(message, aAt + 4, static_cast<DWORD>(message.size()));
        message += aValue;
    };
    // Payload order as Windows writes it: domain, user, workstation, then the two responses.
    std::string domain = text(aCredentials.m_domain);
    std::string user = text(aCredentials.m_user);
    std::string workstation = text(aCredentials.m_workstation);
    addField(28, domain);
    addField(36, user);
    addField(44, workstation);
    addField(12, lmResponse);
    addField(20, ntResponse);
    addField(52, std::string());
    KwPut32(message, 60, flags);
    return message;
}

void KwNtlmSetFixedInputs(const BYTE* aClientChallenge, ULONGLONG aTime)
{
    KwFixedInputs& inputs = KwInputs();
    std::lock_guard<std::mutex> guard(inputs.m_lock);
    inputs.m_bFixed = aClientChallenge != NULL;
    if (aClientChallenge)
        std::memcpy(inputs.m_challenge, aClientChallenge, 8);
    inputs.m_time = aTime;
}

void KwNtlmNextInputs(BYTE aClientChallenge[8], ULONGLONG& aTime)
{
    KwFixedInputs& inputs = KwInputs();
    {
        std::lock_guard<std::mutex> guard(inputs.m_lock);
        if (inputs.m_bFixed) {
            std::memcpy(aClientChallenge, inputs.m_challenge, 8);
            aTime = inputs.m_time;
            return;
        }
    }
    // The kernel's generator: OpenSSL's would keep a generator per calling thread (the network thread's is never
    // given back before the process ends).
    if (getrandom(aClientChallenge, 8, 0) != 8)
        std::memset(aClientChallenge, 0, 8); // the caller refuses a message without a random challenge
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    aTime = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

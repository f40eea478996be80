#include "KwUtils.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCom.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWinsock.h"
#include "KwThreadManager.h"
#include "KwUtilClasses.h"

namespace {

const char s_base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of an alphabet character, or -1 for anything that ends the encoded text.
int Base64Value(unsigned char aChar)
{
    if (aChar >= 'A' && aChar <= 'Z')
        return aChar - 'A';
    if (aChar >= 'a' && aChar <= 'z')
        return aChar - 'a' + 26;
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0' + 52;
    if (aChar == '+')
        return 62;
    if (aChar == '/')
        return 63;
    return -1;
}

// RFC 1321 transform.
inline DWORD RotateLeft(DWORD aValue, int aBits)
{
    return (aValue << aBits) | (aValue >> (32 - aBits));
}

void Md5Transform(DWORD aState[4], const unsigned char aBlock[64])
{
    static const DWORD k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int r[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                              14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                              4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    DWORD m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = DWORD(aBlock[i * 4]) | (DWORD(aBlock[i * 4 + 1]) << 8) | (DWORD(aBlock[i * 4 + 2]) << 16) |
               (DWORD(aBlock[i * 4 + 3]) << 24);
    DWORD a = aState[0], b = aState[1], c = aState[2], d = aState[3];
    for (int i = 0; i < 64; ++i) {
        DWORD f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        DWORD next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + k[i] + m[g], r[i]);
        a = next;
    }
    aState[0] += a;
    aState[1] += b;
    aState[2] += c;
    aState[3] += d;
}

struct CKwComRecord
{
    DWORD m_dwThreadId;
    WORD m_wCount;
};

// Process-wide: which threads hold COM started through KwCoInitialize, and how often.
struct CKwComRegistry
{
    CKwMutexThread m_Mutex;
    std::vector<CKwComRecord> m_Records;

    CKwComRecord* Find(DWORD aThreadId)
    {
        for (auto& record : m_Records)
            if (record.m_dwThreadId == aThreadId)
                return &record;
        return nullptr;
    }
};

CKwComRegistry& ComRegistry()
{
    static CKwComRegistry s_registry;
    return s_registry;
}

} // namespace

void KwBase64Encode(const unsigned char* aBytes, unsigned aLength, CKwString& aOut)
{
    aOut.clear();
    if (!aBytes || aLength == 0)
        return;
    aOut.reserve((size_t(aLength) + 2) / 3 * 4);
    for (unsigned i = 0; i < aLength; i += 3) {
        unsigned left = aLength - i;
        unsigned char b0 = aBytes[i];
        unsigned char b1 = left > 1 ? aBytes[i + 1] : 0;
        unsigned char b2 = left > 2 ? aBytes[i + 2] : 0;
        aOut += s_base64Alphabet[b0 >> 2];
        aOut += s_base64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        aOut += left > 1 ? s_base64Alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        aOut += left > 2 ? s_base64Alphabet[b2 & 63] : '=';
    }
}

void KwBase64Decode(const char* aText, CKwString& aOut)
{
    aOut.clear();
    if (!aText)
        return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aText);
    while (*p == ' ' || *p == '\t')
        ++p;
    size_t n = 0;
    while (Base64Value(p[n]) >= 0)
        ++n;
    // A lone leftover character cannot make a byte: it is dropped.
    size_t outLen = (n + 3) / 4 * 3;
    if (n % 4 == 3)
        outLen -= 1;
    else if (n % 4 == 2)
        outLen -= 2;
    else if (n % 4 == 1)
        outLen -= 3;
    aOut.reserve(outLen);
    DWORD group = 0;
    int bits = 0;
    for (size_t i = 0; i < n && aOut.size() < outLen; ++i) {
        group = (group << 6) | DWORD(Base64Value(p[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            aOut += char((group >> bits) & 0xFF);
        }
    }
}

KW_MD5_CTX* KwMD5Init(KW_MD5_CTX* aCtx)
{
    if (!aCtx)
        return aCtx;
    aCtx->count[0] = aCtx->count[1] = 0;
    aCtx->state[0] = 0x67452301;
    aCtx->state[1] = 0xefcdab89;
    aCtx->state[2] = 0x98badcfe;
    aCtx->state[3] = 0x10325476;
    memset(aCtx->buffer, 0, sizeof(aCtx->buffer));
    memset(aCtx->digest, 0, sizeof(aCtx->digest));
    return aCtx;
}

void KwMD5Update(KW_MD5_CTX* aCtx, const unsigned char* aBytes, unsigned aLength)
{
    if (!aCtx || (!aBytes && aLength))
        return;
    unsigned used = (aCtx->count[0] >> 3) & 63;
    DWORD addBits = aLength << 3;
    aCtx->count[0] += addBits;
    if (aCtx->count[0] < addBits)
        ++aCtx->count[1];
    aCtx->count[1] += aLength >> 29;
    unsigned i = 0;
    if (used) {
        unsigned room = 64 - used;
        if (aLength < room) {
            memcpy(aCtx->buffer + used, aBytes, aLength);
            return;
        }
        memcpy(aCtx->buffer + used, aBytes, room);
        Md5Transform(aCtx->state, aCtx->buffer);
        i = room;
    }
    for (; i + 64 <= aLength; i += 64)
        Md5Transform(aCtx->state, aBytes + i);
    if (i < aLength)
        memcpy(aCtx->buffer, aBytes + i, aLength - i);
}

void KwMD5Final(KW_MD5_CTX* aCtx)
{
    if (!aCtx)
        return;
    unsigned char lengthBytes[8];
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = (unsigned char)(aCtx->count[0] >> (8 * i));
        lengthBytes[4 + i] = (unsigned char)(aCtx->count[1] >> (8 * i));
    }
    static const unsigned char padding[64] = {0x80};
    unsigned used = (aCtx->count[0] >> 3) & 63;
    unsigned padLen = used < 56 ? 56 - used : 120 - used;
    KwMD5Update(aCtx, padding, padLen);
    KwMD5Update(aCtx, lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            aCtx->digest[i * 4 + j] = (unsigned char)(aCtx->state[i] >> (8 * j));
}

unsigned char* KwMD5(const unsigned char* aBytes, unsigned aLength, unsigned char* aOut)
{
    static unsigned char s_digest[16];
    KW_MD5_CTX ctx;
    KwMD5Init(&ctx);
    KwMD5Update(&ctx, aBytes, aLength);
    KwMD5Final(&ctx);
    unsigned char* out = aOut ? aOut : s_digest;
    memcpy(out, ctx.digest, 16);
    return out;
}

const char* kw_strcaserstr(const char* aText, const char* aPattern)
{
    if (!aText || !aPattern || !*aText || !*aPattern)
        return nullptr;
    size_t textLen = strlen(aText);
    size_t patLen = strlen(aPattern);
    if (patLen > textLen)
        return nullptr;
    for (size_t pos = textLen - patLen + 1; pos-- > 0;) {
        if (strncasecmp(aText + pos, aPattern, patLen) == 0)
            return aText + pos;
    }
    return nullptr;
}

DWORD KwGetLocalIP()
{
    char name[257] = {0};
    if (gethostname(name, 256) != 0)
        return 0;
    hostent* host = gethostbyname(name);
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0])
        return 0;
    DWORD addr;
    memcpy(&addr, host->h_addr_list[0], 4);
    return addr;
}

int KwCoInitialize()
{
    CKwThreadManager::Instance();
    CKwComRegistry& registry = ComRegistry();
    DWORD threadId = GetCurrentThreadId();
    CKwMutexGuard guard(registry.m_Mutex);
    if (CKwComRecord* record = registry.Find(threadId)) {
        ++record->m_wCount;
        return KW_OK;
    }
    HRESULT rv = CoInitialize(nullptr);
    if (rv != S_OK) {
        // S_FALSE: other code started COM here; undo our extra start so its count stays its own.
        if (rv == S_FALSE)
            CoUninitialize();
        KW_WARNING_TRACE("::KwCoInitialize, CoInitialize failed! rv=" << (int)rv << " threadID=" << threadId);
        return KW_ERROR_FAILURE;
    }
    registry.m_Records.push_back({threadId, 1});
    return KW_OK;
}

void KwCoUninitialize()
{
    CKwThreadManager::Instance();
    CKwComRegistry& registry = ComRegistry();
    DWORD threadId = GetCurrentThreadId();
    CKwMutexGuard guard(registry.m_Mutex);
    CKwComRecord* record = registry.Find(threadId);
    if (!record) {
        KW_WARNING_TRACE("::KwCoUninitialize, COM initialization record not found! threadID=" << threadId);
        return;
    }
    if (--record->m_wCount == 0) {
        CoUninitialize();
        registry.m_Records.erase(registry.m_Records.begin() + (record - registry.m_Records.data()));
    }
}

LONGLONG GetTickCountEx()
{
    return (LONGLONG)GetTickCount64();
}

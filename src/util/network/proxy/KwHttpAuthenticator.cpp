#include "proxy/KwHttpAuthenticator.h"

#include <strings.h>

#include <cstring>
#include <random>

#include "http/KwChannelHttpInterface.h"
#include "KwDebug.h"
#include "proxy/KwHttpNTLMAuth.h"
#include "http/KwHttpUrl.h"
#include "KwLog.h"
#include "KwUtils.h"

namespace {

CKwString KwHex(const unsigned char* aBytes, size_t aLen)
{
    static const char s_Digits[] = "0123456789abcdef";
    CKwString strHex;
    strHex.reserve(aLen * 2);
    for (size_t i = 0; i < aLen; ++i) {
        strHex += s_Digits[aBytes[i] >> 4];
        strHex += s_Digits[aBytes[i] & 0xF];
    }
    return strHex;
}

void KwMd5(const CKwString& aText, unsigned char aDigest[16])
{
    KwMD5(reinterpret_cast<const unsigned char*>(aText.data()), (unsigned)aText.size(), aDigest);
}

CKwString KwMd5Hex(const CKwString& aText)
{
    unsigned char digest[16];
    KwMd5(aText, digest);
    return KwHex(digest, sizeof(digest));
}

bool KwIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// 16 lowercase hexadecimal digits from the system's random source: a peer must not be able to guess them.
CKwString KwMakeClientNonce()
{
    std::random_device device;
    unsigned char bytes[8];
    for (size_t i = 0; i < sizeof(bytes); i += 4) {
        unsigned nValue = device();
        for (size_t j = 0; j < 4; ++j)
            bytes[i + j] = (unsigned char)(nValue >> (8 * j));
    }
    return KwHex(bytes, sizeof(bytes));
}

} // namespace

// ---- IKwHttpAuthenticator

IKwHttpAuthenticator::IKwHttpAuthenticator(int aAttempts) : m_nAttemptsLeft(aAttempts), m_nAttemptsGranted(aAttempts) {}

IKwHttpAuthenticator::~IKwHttpAuthenticator() {}

IKwHttpAuthenticator* IKwHttpAuthenticator::GetAuthenticatorFromScheme(const CKwString& aScheme)
{
    if (::strcasecmp(aScheme.c_str(), "Basic") == 0 && aScheme.size() == 5) {
        KW_INFO_TRACE("IKwHttpAuthenticator::GetAuthenticatorFromScheme, Basic");
        return new (std::nothrow) CKwHttpBasicAuth();
    }
    if (::strcasecmp(aScheme.c_str(), "Digest") == 0 && aScheme.size() == 6) {
        KW_INFO_TRACE("IKwHttpAuthenticator::GetAuthenticatorFromScheme, Digest");
        return new (std::nothrow) CKwHttpDigestAuth();
    }
    if (::strcasecmp(aScheme.c_str(), "NTLM") == 0 && aScheme.size() == 4) {
        KW_INFO_TRACE("IKwHttpAuthenticator::GetAuthenticatorFromScheme, NTLM");
        return new (std::nothrow) CKwHttpNTLMAuth();
    }
    return NULL;
}

CKwString IKwHttpAuthenticator::GetSchemeFromChallenge(const CKwString& aChallenge)
{
    CKwString::size_type nBlank = aChallenge.find(' ');
    return nBlank == CKwString::npos ? aChallenge : aChallenge.substr(0, nBlank);
}

CKwString IKwHttpAuthenticator::GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge,
                                                    const char* aUserName, const char* aPassword)
{
    KW_ASSERTE_RETURN(!HaveAuthenticateComplete(), CKwString());
    CKwString strResult = do_GenerateCredentials(aChannel, aChallenge, aUserName, aPassword);
    --m_nAttemptsLeft;
    return strResult;
}

// ---- CKwHttpBasicAuth

CKwHttpBasicAuth::CKwHttpBasicAuth() : IKwHttpAuthenticator(1) {}

CKwHttpBasicAuth::~CKwHttpBasicAuth() {}

CKwString CKwHttpBasicAuth::do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge,
                                                   const char* aUserName, const char* aPassword)
{
    KW_ASSERTE_RETURN(aChannel && aChallenge, CKwString());
    CKwString strUser = aUserName ? aUserName : "";
    KW_INFO_TRACE_THIS("CKwHttpBasicAuth::do_GenerateCredentials, Username=" << strUser);
    if (strUser.empty() || ::strncasecmp(aChallenge, "Basic", 5) != 0)
        return CKwString();
    CKwString strPlain = strUser + ":" + (aPassword ? aPassword : "");
    CKwString strEncoded;
    KwBase64Encode(reinterpret_cast<const unsigned char*>(strPlain.data()), (unsigned)strPlain.size(), strEncoded);
    return "Basic " + strEncoded;
}

// ---- CKwHttpDigestAuth

CKwHttpDigestAuth::CKwHttpDigestAuth() : IKwHttpAuthenticator(1), m_nNonceCount(0) {}

CKwHttpDigestAuth::~CKwHttpDigestAuth() {}

bool CKwHttpDigestAuth::ParseChallenge(const CKwString& aChallenge, CKwString& aRealm, CKwString& aNonce,
                                       CKwString& aOpaque, int& aAlgorithm, int& aQop)
{
    aAlgorithm = ALGO_MD5;
    aQop = 0;
    if (aChallenge.size() <= 7)
        return true;
    const char* p = aChallenge.c_str() + 7;
    const char* pEnd = aChallenge.c_str() + aChallenge.size();
    for (;;) {
        while (p < pEnd && (*p == ',' || KwIsBlank(*p)))
            ++p;
        if (p >= pEnd)
            return true;
        const char* pName = p;
        while (p < pEnd && !KwIsBlank(*p) && *p != '=')
            ++p;
        if (p >= pEnd)
            return false;
        CKwString strName(pName, p - pName);
        while (p < pEnd && (KwIsBlank(*p) || *p == '='))
            ++p;
        if (p >= pEnd)
            return false;
        CKwString strValue;
        if (*p == '"') {
            const char* pQuote = static_cast<const char*>(::memchr(p + 1, '"', pEnd - p - 1));
            if (!pQuote)
                return false;
            strValue.assign(p + 1, pQuote - p - 1);
            p = pQuote + 1;
        } else {
            const char* pValue = p;
            while (p < pEnd && !KwIsBlank(*p) && *p != ',')
                ++p;
            strValue.assign(pValue, p - pValue);
        }

        const char* pszName = strName.c_str();
        if (::strcasecmp(pszName, "realm") == 0) {
            aRealm += strValue;
        } else if (::strcasecmp(pszName, "nonce") == 0) {
            aNonce += strValue;
        } else if (::strcasecmp(pszName, "opaque") == 0) {
            aOpaque += strValue;
        } else if (::strcasecmp(pszName, "algorithm") == 0) {
            aAlgorithm = ALGO_SPECIFIED;
            if (::strcasecmp(strValue.c_str(), "MD5") == 0)
                aAlgorithm |= ALGO_MD5;
            else if (::strcasecmp(strValue.c_str(), "MD5-sess") == 0)
                aAlgorithm |= ALGO_MD5_SESS;
        } else if (::strcasecmp(pszName, "qop") == 0) {
            size_t i = 0;
            while (i < strValue.size()) {
                while (i < strValue.size() && (KwIsBlank(strValue[i]) || strValue[i] == ','))
                    ++i;
                size_t nStart = i;
                while (i < strValue.size() && !KwIsBlank(strValue[i]) && strValue[i] != ',')
                    ++i;
                CKwString strToken = strValue.substr(nStart, i - nStart);
                if (::strcasecmp(strToken.c_str(), "auth") == 0)
                    aQop |= QOP_AUTH;
                else if (::strcasecmp(strToken.c_str(), "auth-int") == 0)
                    aQop |= QOP_AUTH_INT;
            }
        }
        // "domain", "stale" and unknown names are passed over.
    }
}

CKwString CKwHttpDigestAuth::ComputeResponse(const CKwString& aUserName, const CKwString& aRealm,
                                             const CKwString& aPassword, const CKwString& aNonce,
                                             const CKwString& aClientNonce, const CKwString& aNc, const CKwString& aQop,
                                             const CKwString& aMethod, const CKwString& aUri, bool aSession)
{
    unsigned char digest[16];
    KwMd5(aUserName + ":" + aRealm + ":" + aPassword, digest);
    if (aSession) {
        CKwString strSession(reinterpret_cast<const char*>(digest), sizeof(digest));
        strSession += ":" + aNonce + ":" + aClientNonce;
        KwMd5(strSession, digest);
    }
    CKwString strHa1 = KwHex(digest, sizeof(digest));
    CKwString strHa2 = KwMd5Hex(aMethod + ":" + aUri);
    CKwString strResponse = strHa1 + ":" + aNonce + ":";
    if (!aQop.empty())
        strResponse += aNc + ":" + aClientNonce + ":" + aQop + ":";
    strResponse += strHa2;
    return KwMd5Hex(strResponse);
}

CKwString CKwHttpDigestAuth::do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge,
                                                    const char* aUserName, const char* aPassword)
{
    KW_ASSERTE_RETURN(aChannel && aChallenge, CKwString());
    CKwString strUser = aUserName ? aUserName : "";
    KW_INFO_TRACE_THIS("CKwHttpDigestAuth::do_GenerateCredentials, Username=" << strUser);
    if (strUser.empty() || ::strncasecmp(aChallenge, "Digest", 6) != 0)
        return CKwString();

    CKwHttpUrl* pUrl = NULL;
    if (KW_FAILED(aChannel->GetUrl(pUrl)) || !pUrl)
        return CKwString();
    CKwString strUri = pUrl->GetPath();
    pUrl->ReleaseReference();
    CKwString strMethod;
    if (KW_FAILED(aChannel->GetRequestMethod(strMethod)))
        return CKwString();

    CKwString strRealm, strNonce, strOpaque;
    int nAlgorithm = 0;
    int nQop = 0;
    if (!ParseChallenge(aChallenge, strRealm, strNonce, strOpaque, nAlgorithm, nQop)) {
        KW_ERROR_TRACE_THIS("CKwHttpDigestAuth::::do_GenerateCredentials, ParseChallenge() failed!");
        return CKwString();
    }
    nQop &= ~QOP_AUTH_INT;
    CKwString strQop = (nQop & QOP_AUTH) ? "auth" : "";
    if (!(nAlgorithm & (ALGO_MD5 | ALGO_MD5_SESS))) {
        KW_ERROR_TRACE_THIS(
            "CKwHttpDigestAuth::::do_GenerateCredentials, unsupported algorithm requested by Digest authentication");
        return CKwString();
    }

    ++m_nNonceCount;
    char szNc[16];
    ::snprintf(szNc, sizeof(szNc), "%08x", m_nNonceCount);
    CKwString strClientNonce = KwMakeClientNonce();
    bool bSession = (nAlgorithm & ALGO_MD5) == 0;
    CKwString strResponse = ComputeResponse(strUser, strRealm, aPassword ? aPassword : "", strNonce, strClientNonce,
                                            szNc, strQop, strMethod, strUri, bSession);

    CKwString strValue;
    strValue.reserve(256);
    strValue = "Digest username=\"" + strUser + "\", realm=\"" + strRealm + "\", nonce=\"" + strNonce + "\", uri=\"" +
               strUri + "\"";
    if (nAlgorithm & ALGO_SPECIFIED)
        strValue += (nAlgorithm & ALGO_MD5_SESS) ? ", algorithm=MD5-sess" : ", algorithm=MD5";
    strValue += ", response=\"" + strResponse + "\"";
    if (!strOpaque.empty())
        strValue += ", opaque=\"" + strOpaque + "\"";
    if (!strQop.empty())
        strValue += ", qop=" + strQop + ", nc=" + szNc + ", cnonce=\"" + strClientNonce + "\"";
    return strValue;
}

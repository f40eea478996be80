// Basic and Digest answers: the Base64 form, the Digest hash against independently computed vectors, the
// challenge parser, the header's parameter order and quoting, the nonce count, and the one-answer rule.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "http/KwChannelHttpClient.h"
#include "http/KwChannelManager.h"
#include "proxy/KwHttpAuthenticator.h"
#include "http/KwHttpUrl.h"
#include "KwTransportTestUtil.h"

using namespace kwtrtest;

namespace {

// A client channel (never opened) for aUrl on the network thread, as the authenticators ask it for the URL and
// the method; released there too.
class CChannelForAuth
{
public:
    // The work sits in a lambda because a fatal gtest assertion returns from its function with an
    // expression, which a constructor may not do. A failed assertion therefore leaves only the
    // lambda, and m_pChannel can still be null afterwards.
    explicit CChannelForAuth(const char* aUrl, const char* aMethod = "GET")
    {
        CKwThreadManager::Instance();
        OnNetworkVoid([&] {
            CKwHttpUrl* pUrl = nullptr;
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, aUrl));
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateChannelHttpClient(m_pChannel, pUrl, 0));
            // The channel goes on using the URL after this release, for example for the Digest uri
            // parameter, so it relies on the channel holding a reference of its own.
            pUrl->ReleaseReference();
            ASSERT_EQ(KW_OK, m_pChannel->SetRequestMethod(aMethod));
        });
    }
    ~CChannelForAuth()
    {
        OnNetworkVoid([&] {
            // The pointer is null when the constructor's lambda stopped before the channel was
            // made.
            if (m_pChannel)
                m_pChannel->ReleaseReference();
        });
    }
    // The pointer is lent, not handed over: it is valid while this object lives, and the caller
    // must not release it.
    IKwChannelHttpClient* Get() const { return m_pChannel; }

private:
    IKwChannelHttpClient* m_pChannel = nullptr;
};

// Runs one GenerateCredentials of a fresh authenticator of aScheme on the network thread.
std::string Answer(const char* aScheme, IKwChannelHttpClient* aChannel, const char* aChallenge, const char* aUser,
                   const char* aPassword)
{
    // Captured by reference and read right after the call, which depends on OnNetworkVoid
    // returning only when the lambda has finished. If the factory gives null, the string stays
    // empty and the assertion records the failure.
    std::string strAnswer;
    OnNetworkVoid([&] {
        IKwHttpAuthenticator* pAuth = IKwHttpAuthenticator::GetAuthenticatorFromScheme(aScheme);
        ASSERT_NE(nullptr, pAuth);
        // The factory's result is treated like a plain new: the caller takes the first reference
        // before using the object and gives it back at the end.
        pAuth->AddReference();
        strAnswer = pAuth->GenerateCredentials(aChannel, aChallenge, aUser, aPassword);
        pAuth->ReleaseReference();
    });
    return strAnswer;
}

} // namespace

// The scheme name must match as a whole, without regard to case: "basic" works, "Basic2" does not.
// GetScheme answers in the canonical spelling, whatever was asked for.
TEST(CKwHttpAuthenticatorTest, FactoryAndSchemes)
{
    struct CCase
    {
        const char* m_szScheme;
        const char* m_szMade; // null: none
    } cases[] = {{"Basic", "Basic"},     {"basic", "Basic"},  {"DIGEST", "Digest"},
                 {"Negotiate", nullptr}, {"Basic2", nullptr}, {"", nullptr}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szScheme);
        IKwHttpAuthenticator* pAuth = IKwHttpAuthenticator::GetAuthenticatorFromScheme(c.m_szScheme);
        if (!c.m_szMade) {
            EXPECT_EQ(nullptr, pAuth);
            continue;
        }
        ASSERT_NE(nullptr, pAuth);
        pAuth->AddReference();
        EXPECT_EQ(c.m_szMade, pAuth->GetScheme());
        // Basic can answer before any challenge because its credentials depend on nothing the
        // server sends. Digest needs the nonce from the challenge first.
        EXPECT_EQ(std::string(c.m_szMade) == "Basic" ? 1 : 0, pAuth->CanPreAuthenticate());
        EXPECT_EQ(0, pAuth->AllowFirstTryWithoutUserName());
        EXPECT_EQ(0, pAuth->HaveAuthenticateComplete());
        pAuth->ReleaseReference();
    }
    // The scheme is the first word of the challenge, or the whole text when no parameters follow.
    EXPECT_EQ("Digest", IKwHttpAuthenticator::GetSchemeFromChallenge("Digest realm=\"x\""));
    EXPECT_EQ("NTLM", IKwHttpAuthenticator::GetSchemeFromChallenge("NTLM"));
}

// Answer builds a new authenticator for each call, so the one-answer rule does not disturb the
// first four checks. A null password still gets an answer, but an empty user name or a challenge
// of another scheme gives an empty string.
TEST(CKwHttpAuthenticatorTest, BasicEncodesUserAndPasswordOnce)
{
    CChannelForAuth channel("http://server/");
    EXPECT_EQ("Basic dTpw", Answer("Basic", channel.Get(), "Basic realm=\"r\"", "u", "p"));
    EXPECT_EQ("Basic YWxpY2U6", Answer("Basic", channel.Get(), "basic", "alice", nullptr));
    EXPECT_EQ("", Answer("Basic", channel.Get(), "Basic", "", "p"));
    EXPECT_EQ("", Answer("Basic", channel.Get(), "Digest realm=\"r\"", "u", "p"));

    OnNetworkVoid([&] {
        // Made directly and kept across two calls, since the limit on answers belongs to the
        // single object.
        IKwHttpAuthenticator* pAuth = new CKwHttpBasicAuth();
        pAuth->AddReference();
        EXPECT_EQ("Basic dTpw", pAuth->GenerateCredentials(channel.Get(), "Basic", "u", "p"));
        // The first answer already marks the authentication as complete and counts as one try. The
        // same credentials would only be refused again, so the second call returns an empty
        // string.
        EXPECT_EQ(1, pAuth->HaveAuthenticateComplete());
        EXPECT_EQ(1, pAuth->GetTriedTimes());
        EXPECT_EQ("", pAuth->GenerateCredentials(channel.Get(), "Basic", "u", "p")); // one answer only
        pAuth->ReleaseReference();
    });
}

// The arguments are user, realm, password, nonce, client nonce, nonce count, quality, method and
// URI, followed by a flag. Fixed client nonces make the results repeatable, which the generated
// headers are not.
TEST(CKwHttpAuthenticatorTest, DigestResponseMatchesReferenceVectors)
{
    // Computed with another MD5 implementation from the RFC 2617 example's inputs.
    EXPECT_EQ("6629fae49393a05397450978507c4ef1",
              CKwHttpDigestAuth::ComputeResponse("Mufasa", "testrealm@host.com", "Circle Of Life",
                                                 "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", "00000001", "auth",
                                                 "GET", "/dir/index.html", false));
    // Only the last flag differs from the call before, so it alone must account for the different
    // response.
    EXPECT_EQ("68c13aa36c0e5ab2e1e1e684dacc873b",
              CKwHttpDigestAuth::ComputeResponse("Mufasa", "testrealm@host.com", "Circle Of Life",
                                                 "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", "00000001", "auth",
                                                 "GET", "/dir/index.html", true));
    // With an empty quality the RFC 2069 form is used, which leaves client nonce, count and
    // quality out of the hash. The password is also written without spaces here, so this value
    // cannot be compared with the two above.
    EXPECT_EQ("1949323746fe6a43ef61f9606e7febea",
              CKwHttpDigestAuth::ComputeResponse("Mufasa", "testrealm@host.com", "CircleOfLife",
                                                 "dcd98b7102dd2f0e8b11d0f600bfb0c093", "", "", "", "GET",
                                                 "/dir/index.html", false));
}

// A comma inside quotes does not end a parameter, so the realm "a, b" stays whole. Spaces around
// the equals sign are allowed, and parameters without an output, such as stale and domain, are
// passed over. An unclosed quote or a missing value fails the whole parse.
TEST(CKwHttpAuthenticatorTest, DigestChallengeParsing)
{
    struct CCase
    {
        const char* m_szChallenge;
        bool m_bOk;
        const char* m_szRealm;
        const char* m_szNonce;
        const char* m_szOpaque;
        // Bits: ALGO_SPECIFIED says that the challenge named an algorithm, and the others say
        // which one. Without a name, ALGO_MD5 stands alone as the default. SHA-256 sets only
        // ALGO_SPECIFIED: the parse succeeds, and the refusal comes later from
        // GenerateCredentials.
        int m_nAlgorithm;
        // One bit for each quality in the list, so "auth,auth-int" sets both and a challenge
        // without qop gives 0.
        int m_nQop;
    } cases[] = {
        {"Digest realm=\"a, b\", nonce=\"n1\", opaque=\"o\"", true, "a, b", "n1", "o", CKwHttpDigestAuth::ALGO_MD5, 0},
        {"Digest realm=r,nonce=n,algorithm=MD5-sess,qop=\"auth,auth-int\"", true, "r", "n", "",
         CKwHttpDigestAuth::ALGO_SPECIFIED | CKwHttpDigestAuth::ALGO_MD5_SESS,
         CKwHttpDigestAuth::QOP_AUTH | CKwHttpDigestAuth::QOP_AUTH_INT},
        {"Digest realm = \"r\" , algorithm=md5, stale=true, domain=\"/x\"", true, "r", "", "",
         CKwHttpDigestAuth::ALGO_SPECIFIED | CKwHttpDigestAuth::ALGO_MD5, 0},
        {"Digest algorithm=SHA-256", true, "", "", "", CKwHttpDigestAuth::ALGO_SPECIFIED, 0},
        {"Digest", true, "", "", "", CKwHttpDigestAuth::ALGO_MD5, 0},
        {"Digest realm=\"unclosed", false, "", "", "", CKwHttpDigestAuth::ALGO_MD5, 0},
        {"Digest realm", false, "", "", "", CKwHttpDigestAuth::ALGO_MD5, 0},
        {"Digest realm=", false, "", "", "", CKwHttpDigestAuth::ALGO_MD5, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szChallenge);
        CKwString realm, nonce, opaque;
        int nAlgorithm = 0, nQop = 0;
        EXPECT_EQ(c.m_bOk, CKwHttpDigestAuth::ParseChallenge(c.m_szChallenge, realm, nonce, opaque, nAlgorithm, nQop));
        // The outputs of a failed parse are not checked, so callers should not rely on them.
        if (!c.m_bOk)
            continue;
        EXPECT_EQ(c.m_szRealm, realm);
        EXPECT_EQ(c.m_szNonce, nonce);
        EXPECT_EQ(c.m_szOpaque, opaque);
        EXPECT_EQ(c.m_nAlgorithm, nAlgorithm);
        EXPECT_EQ(c.m_nQop, nQop);
    }
}

TEST(CKwHttpAuthenticatorTest, DigestHeaderOrderAndQuoting)
{
    // Port and query are there on purpose: the uri parameter must carry path and query but neither
    // host nor port, and POST must reach the hash.
    CChannelForAuth channel("http://server:8080/dir/index.html?x=1", "POST");
    struct CCase
    {
        const char* m_szChallenge;
        const char* m_szPattern; // the whole header value
    } cases[] = {
        {"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", opaque=\"o\"",
         "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/dir/index.html\\?x=1\", response=\"[0-9a-f]{32}\", "
         "opaque=\"o\", qop=auth, nc=00000001, cnonce=\"[0-9a-f]{16}\""},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess, qop=\"auth\"",
         "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/dir/index.html\\?x=1\", algorithm=MD5-sess, "
         "response=\"[0-9a-f]{32}\", qop=auth, nc=00000001, cnonce=\"[0-9a-f]{16}\""},
        // Only auth-int offered: the RFC 2069 form, without quality, count and client nonce.
        {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5, qop=\"auth-int\"",
         "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/dir/index.html\\?x=1\", algorithm=MD5, "
         "response=\"[0-9a-f]{32}\""},
        {"Digest", "Digest username=\"u\", realm=\"\", nonce=\"\", uri=\"/dir/index.html\\?x=1\", "
                   "response=\"[0-9a-f]{32}\""},
    };
    // The client nonce changes with each answer and the response depends on it, so the patterns
    // fix only their length and digits. An algorithm appears in the header only when the challenge
    // named one.
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szChallenge);
        std::string strAnswer = Answer("Digest", channel.Get(), c.m_szChallenge, "u", "p");
        EXPECT_TRUE(std::regex_match(strAnswer, std::regex(c.m_szPattern))) << strAnswer;
    }
    // The response is the RFC's, over the method and path of the channel.
    std::string strAnswer = Answer("Digest", channel.Get(), "Digest realm=\"r\", nonce=\"n\", qop=auth", "u", "p");
    // The matches point into strAnswer, so the string has to stay alive and unchanged while m is
    // used.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strAnswer, m, std::regex("response=\"([0-9a-f]+)\".*cnonce=\"([0-9a-f]+)\"")));
    // The client nonce is taken from the header, the second group, to recompute the response, the
    // first group. The count is 00000001 because Answer uses a fresh authenticator.
    EXPECT_EQ(CKwHttpDigestAuth::ComputeResponse("u", "r", "p", "n", m[2].str(), "00000001", "auth", "POST",
                                                 "/dir/index.html?x=1", false),
              m[1].str());

    // Four reasons for no answer: an unsupported algorithm, a challenge that does not parse,
    // another scheme, and an empty user name.
    EXPECT_EQ("", Answer("Digest", channel.Get(), "Digest algorithm=SHA-256, realm=\"r\"", "u", "p"));
    EXPECT_EQ("", Answer("Digest", channel.Get(), "Digest realm=\"unclosed", "u", "p"));
    EXPECT_EQ("", Answer("Digest", channel.Get(), "Basic realm=\"r\"", "u", "p"));
    EXPECT_EQ("", Answer("Digest", channel.Get(), "Digest realm=\"r\"", "", "p"));
}

TEST(CKwHttpAuthenticatorTest, DigestNonceCountAndClientNonces)
{
    CChannelForAuth channel("http://server/");
    OnNetworkVoid([&] {
        // Each authenticator answers once, but its count lives as long as it does: count through a subclass
        // that grants more answers.
        class CManyDigest : public CKwHttpDigestAuth
        {
        public:
            // Calls the inner step directly and so passes by the single-answer limit, while the
            // nonce count still advances in the same object.
            CKwString Next(IKwChannelHttpClient* aChannel)
            {
                return do_GenerateCredentials(aChannel, "Digest realm=\"r\", nonce=\"n\", qop=auth", "u", "p");
            }
        };
        CManyDigest* pAuth = new CManyDigest();
        pAuth->AddReference();
        std::set<std::string> nonces;
        for (int i = 1; i <= 3; ++i) {
            std::string strAnswer = pAuth->Next(channel.Get());
            char szNc[16];
            // The count is written as eight hexadecimal digits and starts at 1, so the first
            // answer carries nc=00000001.
            snprintf(szNc, sizeof(szNc), "nc=%08x", i);
            EXPECT_NE(std::string::npos, strAnswer.find(szNc)) << strAnswer;
            std::smatch m;
            ASSERT_TRUE(std::regex_search(strAnswer, m, std::regex("cnonce=\"([0-9a-f]{16})\"")));
            nonces.insert(m[1].str());
        }
        // A set drops duplicates, so three entries prove that no client nonce was used twice.
        EXPECT_EQ(3u, nonces.size());
        pAuth->ReleaseReference();
    });
}

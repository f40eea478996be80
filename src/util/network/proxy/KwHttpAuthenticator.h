#pragma once
// Answers to HTTP authentication challenges: the value of the "Proxy-Authorization" or "Authorization" header for
// one challenge line. Basic sends the user name and password in Base64; Digest (MD5 and MD5-sess, quality "auth")
// proves them with a hash. An empty answer means that no credentials can be made. Each authenticator grants a
// fixed number of answers; a challenge that comes back after the last one means the credentials were refused.
//
// Secrets: only the user name is ever logged. Client nonces come from the system's random source.
//
// Thread: the channel's. Single-thread reference count; the last release deletes at once.
#include "KwNetworkExport.h"
#include "KwReferenceControl.h"
#include "KwString.h"

class IKwChannelHttpClient;

class KW_NETWORK_EXPORT IKwHttpAuthenticator : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // A new authenticator for the scheme (case ignored): "Basic", "Digest", "NTLM"; null for any other. The caller takes
    // the first reference.
    static IKwHttpAuthenticator* GetAuthenticatorFromScheme(const CKwString& aScheme);
    // The text up to the first blank, or the whole line.
    static CKwString GetSchemeFromChallenge(const CKwString& aChallenge);

    // The header value, or empty. Takes one attempt, also when the result is empty; after the last attempt it is
    // an assertion and empty.
    CKwString GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge, const char* aUserName,
                                  const char* aPassword);
    // Whether the scheme may be remembered and its answer sent with later first requests.
    virtual int CanPreAuthenticate() = 0;
    int HaveAuthenticateComplete() const { return m_nAttemptsLeft <= 0 ? 1 : 0; }
    // Whether the logged-on user may be tried before asking for credentials.
    virtual int AllowFirstTryWithoutUserName() = 0;
    virtual CKwString GetScheme() = 0;
    int GetTriedTimes() const { return m_nAttemptsGranted - m_nAttemptsLeft; }

protected:
    explicit IKwHttpAuthenticator(int aAttempts);
    ~IKwHttpAuthenticator() override;
    virtual CKwString do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge,
                                             const char* aUserName, const char* aPassword) = 0;

private:
    int m_nAttemptsLeft;
    int m_nAttemptsGranted;
};

class CKwHttpBasicAuth : public IKwHttpAuthenticator
{
public:
    CKwHttpBasicAuth();
    int CanPreAuthenticate() override { return 1; }
    int AllowFirstTryWithoutUserName() override { return 0; }
    CKwString GetScheme() override { return "Basic"; }

protected:
    ~CKwHttpBasicAuth() override;
    CKwString do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge, const char* aUserName,
                                     const char* aPassword) override;
};

class KW_NETWORK_EXPORT CKwHttpDigestAuth : public IKwHttpAuthenticator
{
public:
    // Algorithm and quality flags of a challenge.
    enum
    {
        ALGO_SPECIFIED = 1,
        ALGO_MD5 = 2,
        ALGO_MD5_SESS = 4,
        QOP_AUTH = 1,
        QOP_AUTH_INT = 2
    };

    CKwHttpDigestAuth();
    int CanPreAuthenticate() override { return 0; }
    int AllowFirstTryWithoutUserName() override { return 0; }
    CKwString GetScheme() override { return "Digest"; }

    // The parameters of a challenge line ("Digest" and its parameters). False for a malformed line.
    static bool ParseChallenge(const CKwString& aChallenge, CKwString& aRealm, CKwString& aNonce, CKwString& aOpaque,
                               int& aAlgorithm, int& aQop);
    // The response of RFC 2617 as 32 lowercase hexadecimal digits; without aQop the RFC 2069 form.
    static CKwString ComputeResponse(const CKwString& aUserName, const CKwString& aRealm, const CKwString& aPassword,
                                     const CKwString& aNonce, const CKwString& aClientNonce, const CKwString& aNc,
                                     const CKwString& aQop, const CKwString& aMethod, const CKwString& aUri,
                                     bool aSession);

protected:
    ~CKwHttpDigestAuth() override;
    CKwString do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge, const char* aUserName,
                                     const char* aPassword) override;

private:
    unsigned m_nNonceCount;
};

#pragma once
// The NTLM authenticator: the negotiate message, then the authenticate message for the server's challenge,
// through the security support provider interface ("security.dll", loaded on first use and kept for the life of
// the process). Two answers per authenticator; the first may use the logged-on user (an empty user name). A user
// name "DOMAIN\user" names its domain; without one the domain is this computer's name.
//
// Secrets: only the user name and the challenge are logged. The security context is deleted with the
// authenticator.
//
// Thread: the channel's (network thread). The process-wide library handle is set once and read without a lock.
#include "proxy/KwHttpAuthenticator.h"
#include "KwPlatformSspi.h"

class KW_NETWORK_EXPORT CKwHttpNTLMAuth : public IKwHttpAuthenticator
{
public:
    CKwHttpNTLMAuth();
    int CanPreAuthenticate() override { return 0; }
    int AllowFirstTryWithoutUserName() override { return 1; }
    CKwString GetScheme() override { return "NTLM"; }

    // Loads the library once per process: 1 when its functions are ready, 0 otherwise.
    int InitAuthorizationHeader();

protected:
    ~CKwHttpNTLMAuth() override;
    CKwString do_GenerateCredentials(IKwChannelHttpClient* aChannel, const char* aChallenge, const char* aUserName,
                                     const char* aPassword) override;

private:
    int m_bFirstStep;
    CredHandle m_hCredentials;
    int m_bHaveCredentials;
    ULONG m_cbMaxToken;
    CtxtHandle m_hContext;
    int m_bHaveContext;
    int m_bEncode;
};

#pragma once
// NTLM messages: the negotiate message, the reading of the server's challenge and the authenticate message with
// the NTLMv2 response (MD4 and MD5 from OpenSSL's libcrypto, HMAC over them here). The security package of
// KwPlatformSspi.h speaks through these; they are exported so that tests can pin their bytes.
//
// What this client offers: Unicode and OEM text, NTLM, "always sign", extended session security, 128- and
// 56-bit keys, and a target name request; no version field, no message integrity code and no key exchange, so
// the authenticate message carries no session key. Every length and offset of a challenge is checked against the
// message before it is read.
#include <cstdint>
#include <string>

#include "KwPlatformTypes.h"

constexpr DWORD KW_NTLM_NEGOTIATE_UNICODE = 0x00000001u;
constexpr DWORD KW_NTLM_NEGOTIATE_OEM = 0x00000002u;
constexpr DWORD KW_NTLM_REQUEST_TARGET = 0x00000004u;
constexpr DWORD KW_NTLM_NEGOTIATE_NTLM = 0x00000200u;
constexpr DWORD KW_NTLM_NEGOTIATE_ALWAYS_SIGN = 0x00008000u;
constexpr DWORD KW_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY = 0x00080000u;
constexpr DWORD KW_NTLM_NEGOTIATE_TARGET_INFO = 0x00800000u;
constexpr DWORD KW_NTLM_NEGOTIATE_128 = 0x20000000u;
constexpr DWORD KW_NTLM_NEGOTIATE_56 = 0x80000000u;
// The flags of the negotiate message.
constexpr DWORD KW_NTLM_CLIENT_FLAGS = KW_NTLM_NEGOTIATE_UNICODE | KW_NTLM_NEGOTIATE_OEM | KW_NTLM_REQUEST_TARGET |
                                       KW_NTLM_NEGOTIATE_NTLM | KW_NTLM_NEGOTIATE_ALWAYS_SIGN |
                                       KW_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY | KW_NTLM_NEGOTIATE_128 |
                                       KW_NTLM_NEGOTIATE_56;

// What a challenge message says.
struct KwNtlmChallenge
{
    DWORD m_flags = 0;
    BYTE m_serverChallenge[8] = {0};
    std::string m_targetName; // as sent (UTF-16LE or OEM bytes)
    std::string m_targetInfo; // the AV pairs, as sent
};

// The inputs of one authenticate message; texts are UTF-8 (converted to UTF-16LE when Unicode is agreed).
struct KwNtlmCredentials
{
    std::string m_user;
    std::string m_domain;
    std::string m_password;
    std::string m_workstation;
};

// The 32-byte negotiate message (no domain, no workstation).
KW_PLATFORM_EXPORT std::string KwNtlmNegotiateMessage();
// False for anything that is not a well-formed challenge message (wrong signature or type, a field outside it).
KW_PLATFORM_EXPORT bool KwNtlmParseChallenge(const std::string& aMessage, KwNtlmChallenge& aChallenge);
// The NTLMv2 proof: HMAC-MD5 keyed with the response key over the server challenge and the client blob.
// aTime: 100 ns since 1601 (the challenge's own time stamp wins when its target information has one).
KW_PLATFORM_EXPORT std::string KwNtlmAuthenticateMessage(const KwNtlmChallenge& aChallenge,
                                                         const KwNtlmCredentials& aCredentials,
                                                         const BYTE aClientChallenge[8], ULONGLONG aTime);
// NTOWFv2: HMAC-MD5(MD4(UTF-16LE(password)), UTF-16LE(upper-case user + domain)).
KW_PLATFORM_EXPORT std::string KwNtlmResponseKey(const KwNtlmCredentials& aCredentials);

// Test hook: fixed client challenge and time for the messages the security package makes (NULL: random bytes
// from the system and the wall clock again).
KW_PLATFORM_EXPORT void KwNtlmSetFixedInputs(const BYTE* aClientChallenge, ULONGLONG aTime);
// The client challenge and time the package uses for its next message.
void KwNtlmNextInputs(BYTE aClientChallenge[8], ULONGLONG& aTime);

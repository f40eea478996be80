#include "KwPlatformNtlm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformSspi.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

std::string Hex(const std::string& aBytes)
{
    static const char s_Digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : aBytes) {
        out.push_back(s_Digits[c >> 4]);
        out.push_back(s_Digits[c & 0xF]);
    }
    return out;
}

std::string Unhex(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Utf16(const std::string& aAscii)
{
    std::string out;
    for (char c : aAscii) {
        out.push_back(c);
        out.push_back(0);
    }
    return out;
}

// The challenge of the published NTLMv2 example: server challenge 0123456789abcdef, target "Domain", target
// information with the NetBIOS domain "Domain" and computer "Server".
std::string ExampleChallenge()
{
    std::string name = Utf16("Domain");
    std::string info = std::string("\x02\x00\x0c\x00", 4) + Utf16("Domain") + std::string("\x01\x00\x0c\x00", 4) +
                       Utf16("Server") + std::string(4, '\0');
    std::string message("NTLMSSP\0", 8);
    auto put32 = [&message](DWORD aValue) {
        for (int i = 0; i < 4; ++i)
            message.push_back(static_cast<char>((aValue >> (8 * i)) & 0xFF));
    };
    auto put16 = [&message](WORD aValue) {
        message.push_back(static_cast<char>(aValue & 0xFF));
        message.push_back(static_cast<char>(aValue >> 8));
    };
    put32(2);
    put16(static_cast<WORD>(name.size()));
    put16(static_cast<WORD>(name.size()));
    put32(56);
    put32(0xE28A8235u);
    message += Unhex("0123456789abcdef");
    message.append(8, '\0');
    put16(static_cast<WORD>(info.size()));
    put16(static_cast<WORD>(info.size()));
    put32(static_cast<DWORD>(56 + name.size()));
    message += Unhex("060070170000000f"); // version
    return message + name + info;
}

const BYTE kClientChallenge[8] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};

KwNtlmCredentials ExampleCredentials()
{
    KwNtlmCredentials credentials;
    credentials.m_user = "User";
    credentials.m_domain = "Domain";
    credentials.m_password = "Password";
    credentials.m_workstation = "COMPUTER";
    return credentials;
}

// Fields of an authenticate message: length and offset at aAt.
std::string Field(const std::string& aMessage, size_t aAt)
{
    size_t length = static_cast<unsigned char>(aMessage[aAt]) | (static_cast<unsigned char>(aMessage[aAt + 1]) << 8);
    size_t offset = 0;
    for (int i = 3; i >= 0; --i)
        offset = (offset << 8) | static_cast<unsigned char>(aMessage[aAt + 4 + i]);
    return offset + length <= aMessage.size() ? aMessage.substr(offset, length) : std::string("<outside>");
}

TEST(KwPlatformNtlmTest, PublishedNtlmV2ExampleGivesItsValues)
{
    KwNtlmChallenge challenge;
    ASSERT_TRUE(KwNtlmParseChallenge(ExampleChallenge(), challenge));
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(challenge.m_serverChallenge), 8)), "0123456789abcdef");
    EXPECT_EQ(challenge.m_targetName, Utf16("Domain"));
    EXPECT_EQ(Hex(KwNtlmResponseKey(ExampleCredentials())), "0c868a403bfd7a93a3001ef22ef02e3f");

    std::string message = KwNtlmAuthenticateMessage(challenge, ExampleCredentials(), kClientChallenge, 0);
    std::string nt = Field(message, 20);
    EXPECT_EQ(Hex(nt.substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c") << "the proof of the example";
    EXPECT_EQ(Hex(Field(message, 12)), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    EXPECT_EQ(Field(message, 28), Utf16("Domain"));
    EXPECT_EQ(Field(message, 36), Utf16("User"));
    EXPECT_EQ(Field(message, 44), Utf16("COMPUTER"));
    EXPECT_EQ(Field(message, 52), "");
}

// The messages again from an independent implementation: impacket builds the negotiate message with our flags
// and the authenticate message from the same challenge and inputs.
TEST(KwPlatformNtlmTest, MessagesEqualAnIndependentReference)
{
    const std::string python = "/usr/bin/python3";
    if (access(python.c_str(), X_OK) != 0 || std::system("/usr/bin/python3 -c 'import impacket' 2>/dev/null") != 0) {
        if (std::getenv("CI"))
            FAIL() << "python3-impacket is not installed";
        GTEST_SKIP() << "python3-impacket is not installed";
    }
    std::string dir = KwTestMakeTempDir("kwntlm");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/reference.py") << R"(import sys, binascii
from impacket import ntlm
NEGOTIATE_OEM = 0x00000002  # impacket has no name for it
ntlm.TEST_CASE = True  # time 0 and the target information as sent, as in the published example
challenge_hex, user, domain, password, workstation, client_hex, ours = sys.argv[1:8]
ours = int(ours)
negotiate = ntlm.NTLMAuthNegotiate()
negotiate['flags'] = ours
print(negotiate.getData().hex())
challenge = ntlm.NTLMAuthChallenge(binascii.unhexlify(challenge_hex))
nt, lm, key = ntlm.computeResponseNTLMv2(challenge['flags'], challenge['challenge'],
                                         binascii.unhexlify(client_hex), challenge['TargetInfoFields'],
                                         domain, user, password)
unicode = challenge['flags'] & ntlm.NTLMSSP_NEGOTIATE_UNICODE
flags = challenge['flags'] & ours & ~(ntlm.NTLMSSP_NEGOTIATE_UNICODE | NEGOTIATE_OEM)
flags |= ntlm.NTLMSSP_NEGOTIATE_UNICODE if unicode else NEGOTIATE_OEM
flags |= challenge['flags'] & ntlm.NTLMSSP_NEGOTIATE_TARGET_INFO
encode = (lambda t: t.encode('utf-16le')) if unicode else (lambda t: t.encode())
answer = ntlm.NTLMAuthChallengeResponse()
answer['flags'] = flags
answer['domain_name'] = encode(domain)
answer['user_name'] = encode(user)
answer['host_name'] = encode(workstation)
answer['lanman'] = lm
answer['ntlm'] = nt
answer['session_key'] = b''
print(answer.getData().hex())
)";
    struct Case
    {
        std::string m_user, m_domain, m_password, m_workstation;
    } cases[] = {
        {"User", "Domain", "Password", "COMPUTER"},
        {"joe", "CORP", "s3cr\xc3\xa9t", "KWHOST"}, // a password beyond ASCII
        {"alice", "", "", "PC"},
    };
    for (const Case& c : cases) {
        KwNtlmCredentials credentials{c.m_user, c.m_domain, c.m_password, c.m_workstation};
        KwNtlmChallenge challenge;
        ASSERT_TRUE(KwNtlmParseChallenge(ExampleChallenge(), challenge));
        std::string ours = KwNtlmAuthenticateMessage(challenge, credentials, kClientChallenge, 0);
        CKwTestProcess reference;
        ASSERT_TRUE(
            reference.Start({python, dir + "/reference.py", Hex(ExampleChallenge()), c.m_user, c.m_domain, c.m_password,
                             c.m_workstation, Hex(std::string(8, '\xaa')), std::to_string(KW_NTLM_CLIENT_FLAGS)},
                            0, dir + "/out.txt"));
        ASSERT_TRUE(reference.Wait(30000));
        std::ifstream in(dir + "/out.txt");
        ASSERT_EQ(reference.ExitCode(), 0) << std::string(std::istreambuf_iterator<char>(in), {});
        std::string negotiate, authenticate;
        std::getline(in, negotiate);
        std::getline(in, authenticate);
        EXPECT_EQ(Hex(KwNtlmNegotiateMessage()), negotiate);
        EXPECT_EQ(Hex(ours), authenticate) << c.m_user;
        std::remove((dir + "/out.txt").c_str());
    }
    KwTestRemoveTree(dir);
}

TEST(KwPlatformNtlmTest, ChallengesThatLieAboutTheirFieldsAreRefusedButAnUnusedNameIsDropped)
{
    std::string good = ExampleChallenge();
    KwNtlmChallenge challenge;
    ASSERT_TRUE(KwNtlmParseChallenge(good, challenge));
    std::string wrongType = good;
    wrongType[8] = 3;
    std::string infoOutside = good;
    infoOutside[44] = '\x7f'; // target information offset far past the end
    for (const std::string& bad : {wrongType, infoOutside, good.substr(0, 31), std::string("NTLMSSP")})
        EXPECT_FALSE(KwNtlmParseChallenge(bad, challenge)) << Hex(bad.substr(0, 48));

    // The target name is never used in the answer: one outside the message (too long, or an offset nobody set,
    // as squid's test helper sends) is dropped and the challenge still answered.
    std::string nameTooLong = good;
    nameTooLong[12] = '\xff';
    std::string nameOffsetUnset = good;
    nameOffsetUnset.replace(16, 4, "\xae\xaa\xaa\xaa");
    for (const std::string& odd : {nameTooLong, nameOffsetUnset}) {
        ASSERT_TRUE(KwNtlmParseChallenge(odd, challenge)) << Hex(odd.substr(0, 48));
        EXPECT_EQ("", challenge.m_targetName);
        EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(challenge.m_serverChallenge), 8)), "0123456789abcdef");
        EXPECT_FALSE(challenge.m_targetInfo.empty());
    }
}

// The security package as a caller loads it by name: negotiate, then authenticate with the server's challenge.
TEST(KwPlatformNtlmTest, SecurityLibraryRunsTheHandshake)
{
    HMODULE library = LoadLibraryA("security.dll");
    ASSERT_NE(library, nullptr);
    auto query =
        reinterpret_cast<QUERY_SECURITY_PACKAGE_INFO_FN_A>(GetProcAddress(library, "QuerySecurityPackageInfoA"));
    auto acquire =
        reinterpret_cast<ACQUIRE_CREDENTIALS_HANDLE_FN_A>(GetProcAddress(library, "AcquireCredentialsHandleA"));
    auto initialize =
        reinterpret_cast<INITIALIZE_SECURITY_CONTEXT_FN_A>(GetProcAddress(library, "InitializeSecurityContextA"));
    auto freeCredentials =
        reinterpret_cast<FREE_CREDENTIALS_HANDLE_FN>(GetProcAddress(library, "FreeCredentialsHandle"));
    auto freeBuffer = reinterpret_cast<FREE_CONTEXT_BUFFER_FN>(GetProcAddress(library, "FreeContextBuffer"));
    auto deleteContext = reinterpret_cast<DELETE_SECURITY_CONTEXT_FN>(GetProcAddress(library, "DeleteSecurityContext"));
    ASSERT_TRUE(query && acquire && initialize && freeCredentials && freeBuffer && deleteContext);

    PSecPkgInfoA info = NULL;
    char package[] = "NTLM";
    ASSERT_EQ(query(package, &info), SEC_E_OK);
    ULONG maxToken = info->cbMaxToken;
    EXPECT_STREQ(info->Name, "NTLM");
    freeBuffer(info);
    char other[] = "Kerberos";
    EXPECT_EQ(query(other, &info), SEC_E_SECPKG_NOT_FOUND);

    std::string user = "User", domain = "Domain", password = "Password";
    SEC_WINNT_AUTH_IDENTITY_A identity = {reinterpret_cast<unsigned char*>(&user[0]),
                                          static_cast<ULONG>(user.size()),
                                          reinterpret_cast<unsigned char*>(&domain[0]),
                                          static_cast<ULONG>(domain.size()),
                                          reinterpret_cast<unsigned char*>(&password[0]),
                                          static_cast<ULONG>(password.size()),
                                          SEC_WINNT_AUTH_IDENTITY_ANSI};
    CredHandle credential;
    TimeStamp expiry;
    ASSERT_EQ(acquire(NULL, package, SECPKG_CRED_OUTBOUND, NULL, &identity, NULL, NULL, &credential, &expiry),
              SEC_E_OK);
    KwNtlmSetFixedInputs(kClientChallenge, 0);

    std::string out(maxToken, '\0');
    SecBuffer outBuffer = {maxToken, SECBUFFER_TOKEN, &out[0]};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, &outBuffer};
    CtxtHandle context;
    ULONG attributes = 0;
    char target[] = "InetSvcs";
    ASSERT_EQ(initialize(&credential, NULL, target, 0, 0, SECURITY_NATIVE_DREP, NULL, 0, &context, &outDesc,
                         &attributes, &expiry),
              SEC_I_CONTINUE_NEEDED);
    EXPECT_EQ(out.substr(0, outBuffer.cbBuffer), KwNtlmNegotiateMessage());

    std::string challengeBytes = ExampleChallenge();
    SecBuffer inBuffer = {static_cast<ULONG>(challengeBytes.size()), SECBUFFER_TOKEN, &challengeBytes[0]};
    SecBufferDesc inDesc = {SECBUFFER_VERSION, 1, &inBuffer};
    outBuffer.cbBuffer = maxToken;
    ASSERT_EQ(initialize(&credential, &context, target, 0, 0, SECURITY_NATIVE_DREP, &inDesc, 0, &context, &outDesc,
                         &attributes, &expiry),
              SEC_E_OK);
    KwNtlmChallenge challenge;
    ASSERT_TRUE(KwNtlmParseChallenge(challengeBytes, challenge));
    KwNtlmCredentials expected = ExampleCredentials();
    char computer[64];
    DWORD size = sizeof(computer);
    ASSERT_TRUE(GetComputerNameA(computer, &size));
    expected.m_workstation = computer;
    EXPECT_EQ(out.substr(0, outBuffer.cbBuffer), KwNtlmAuthenticateMessage(challenge, expected, kClientChallenge, 0));
    outBuffer.cbBuffer = maxToken;
    EXPECT_EQ(initialize(&credential, &context, target, 0, 0, SECURITY_NATIVE_DREP, &inDesc, 0, &context, &outDesc,
                         &attributes, &expiry),
              SEC_E_INVALID_HANDLE)
        << "a finished context answers no second challenge";

    // A challenge that is not one fails the step without an answer.
    CtxtHandle second;
    outBuffer.cbBuffer = maxToken;
    ASSERT_EQ(initialize(&credential, NULL, target, 0, 0, SECURITY_NATIVE_DREP, NULL, 0, &second, &outDesc, &attributes,
                         &expiry),
              SEC_I_CONTINUE_NEEDED);
    std::string junk = "NTLMSSP";
    SecBuffer junkBuffer = {static_cast<ULONG>(junk.size()), SECBUFFER_TOKEN, &junk[0]};
    SecBufferDesc junkDesc = {SECBUFFER_VERSION, 1, &junkBuffer};
    EXPECT_EQ(initialize(&credential, &second, target, 0, 0, SECURITY_NATIVE_DREP, &junkDesc, 0, &second, &outDesc,
                         &attributes, &expiry),
              SEC_E_INVALID_TOKEN);

    EXPECT_EQ(KwPlatformSspiOpenContexts(), 2);
    EXPECT_EQ(deleteContext(&context), SEC_E_OK);
    EXPECT_EQ(deleteContext(&second), SEC_E_OK);
    EXPECT_EQ(freeCredentials(&credential), SEC_E_OK);
    EXPECT_EQ(freeCredentials(&credential), SEC_E_INVALID_HANDLE);
    EXPECT_EQ(KwPlatformSspiOpenCredentials(), 0);
    EXPECT_EQ(KwPlatformSspiOpenContexts(), 0);
    KwNtlmSetFixedInputs(NULL, 0);
    FreeLibrary(library);
}

} // namespace

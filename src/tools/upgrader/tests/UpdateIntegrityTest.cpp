/*
 * Checks what makes an update acceptable: a signature over the description, the scheme of an
 * address, the key and the HTTP allowance kept in the registry, and the SHA-256 digests of files.
 * The signature and address tests pass their inputs as arguments and set up no settings. The other
 * two need the scratch folder: one points the registry at a file in it before reading a setting,
 * the other writes a data file and an INI description there and has both read back. A refusal
 * shows as false or as an empty string.
 */
#include "UpdateIntegrity.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>

#include "KwPlatformProfile.h"
#include "KwPlatformRegistry.h"
#include "UpdateFileRecord.h"
#include "UpdaterTestFolder.h"
#include "UpdaterTestSigner.h"

TEST(UpdateIntegrityTest, OnlyTheDescriptionSignedByThePinnedKeyIsTrusted)
{
    CUpdaterTestSigner signer;
    CUpdaterTestSigner other;
    std::string description = "[RootWebUrl]\r\nUrlCount=1\r\nUrl1=https://127.0.0.1/\r\n";
    std::string signature = signer.Sign(description);
    ASSERT_EQ(signature.size(), static_cast<size_t>(kSignatureBytes));
    // The first row is the good one, and each later row spoils a single input of it: the data, the
    // signature or the key. The cut signature has 63 of its 64 bytes, and an empty key has to
    // refuse even a good signature.
    struct Case
    {
        const char* what;
        std::string data;
        std::string signature;
        std::string key;
        bool trusted;
    } cases[] = {
        {"signed", description, signature, signer.PublicKey(), true},
        {"changed after signing", description + "Url2=https://evil/\r\n", signature, signer.PublicKey(), false},
        {"another key's signature", description, other.Sign(description), signer.PublicKey(), false},
        {"no signature", description, "", signer.PublicKey(), false},
        {"a cut signature", description, signature.substr(0, 63), signer.PublicKey(), false},
        {"no key pinned", description, signature, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUpdateIntegrity::VerifySignature(c.data, c.signature, c.key), c.trusted) << c.what;
    }
}

TEST(UpdateIntegrityTest, OnlyHttpsUnlessAllowed)
{
    // The scheme is matched without regard to case. The allowance opens http and nothing else:
    // ftp, file and an address without a scheme stay refused with it set.
    struct Case
    {
        const char* url;
        bool allowHttp;
        bool allowed;
    } cases[] = {
        {"https://a/f", false, true}, {"HTTPS://a/f", false, true}, {"http://a/f", false, false},
        {"http://a/f", true, true},   {"ftp://a/f", true, false},   {"file:///etc/passwd", true, false},
        {"/f", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUpdateIntegrity::IsAllowedUrl(c.url, c.allowHttp), c.allowed) << c.url << " " << c.allowHttp;
    }
    EXPECT_FALSE(CUpdateIntegrity::IsAllowedUrl(nullptr, true));
}

using UpdateIntegritySettingsTest = CUpdaterTestFolder;

TEST_F(UpdateIntegritySettingsTest, TheKeyAndTheHttpAllowanceComeFromTheSettings)
{
    // Before the first registry call of this process (each case runs in a process of its own).
    setenv("KW_REGISTRY_FILE", (m_Native + "/registry.txt").c_str(), 1);
    // With no settings stored, the strict answers hold: no key and no plain HTTP.
    EXPECT_EQ(CUpdateIntegrity::PinnedPublicKey(), "");
    EXPECT_FALSE(CUpdateIntegrity::HttpAllowed());

    CUpdaterTestSigner signer;
    std::string hex = signer.PublicKeyHex();
    // A REG_SZ value is stored with its closing null, hence the one added to the size.
    UpdaterSetSetting("PublicKey", REG_SZ, hex.c_str(), static_cast<DWORD>(hex.size() + 1));
    EXPECT_EQ(CUpdateIntegrity::PinnedPublicKey(), signer.PublicKey());
    // A key is 64 hex digits. These have 62 digits, 66 digits, and the right length with two
    // characters that are not hex. Each one overwrites the value before it, so the empty result
    // also shows that an earlier good key is not remembered.
    for (std::string bad : {hex.substr(2), hex + "00", "zz" + hex.substr(2)}) {
        UpdaterSetSetting("PublicKey", REG_SZ, bad.c_str(), static_cast<DWORD>(bad.size() + 1));
        EXPECT_EQ(CUpdateIntegrity::PinnedPublicKey(), "") << bad;
    }
    DWORD yes = 1;
    UpdaterSetSetting("AllowHttp", REG_DWORD, &yes, sizeof(yes));
    EXPECT_TRUE(CUpdateIntegrity::HttpAllowed());
}

TEST_F(UpdateIntegritySettingsTest, DigestsComeFromTheirSectionAndMatchTheBytes)
{
    std::ofstream(m_Native + "/abc.bin") << "abc";
    std::string digest;
    ASSERT_TRUE(CUpdateIntegrity::Sha256OfFile((m_Folder + "abc.bin").c_str(), &digest));
    EXPECT_EQ(digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(CUpdateIntegrity::Sha256Hex("abc", 3), digest);
    // The failing call gets the same string, and a comparison further down still needs the digest
    // of "abc" in it, so a failure must leave the output as it was.
    EXPECT_FALSE(CUpdateIntegrity::Sha256OfFile((m_Folder + "missing.bin").c_str(), &digest));

    std::string description = m_Folder + "conf.ini";
    std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // The key in the section is the record's subPath followed by its file name. The value is in
    // upper case here and has to come back in lower case, the form the computed digests have.
    ASSERT_TRUE(WritePrivateProfileStringA(kDigestSection, "bin\\abc.bin", upper.c_str(), description.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(kDigestSection, "lib\\abc.bin", "1234", description.c_str()));
    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    snprintf(record.fileName, sizeof(record.fileName), "%s", "abc.bin");
    snprintf(record.subPath, sizeof(record.subPath), "%s", "bin\\");
    EXPECT_EQ(CUpdateIntegrity::DigestOf(description.c_str(), record), digest);
    snprintf(record.subPath, sizeof(record.subPath), "%s", "lib\\");
    EXPECT_EQ(CUpdateIntegrity::DigestOf(description.c_str(), record), ""); // not a digest
    snprintf(record.subPath, sizeof(record.subPath), "%s", "");
    EXPECT_EQ(CUpdateIntegrity::DigestOf(description.c_str(), record), ""); // none for that folder
}

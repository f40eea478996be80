/*
 * These tests seal passwords into envelopes with CPasswdKeeper and open them again, checking
 * result codes, sizes and text. Keep and Recall wrap the two calls with stack buffers, so most
 * tests handle plain strings. Tests that depend on the key text first make a CSecSettingsFolder,
 * which moves the whole process into a scratch folder. It must stay alive across the calls,
 * because the settings are found through the current folder.
 */
#include "PasswdKeeper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "DataBlockEncryptor.h"
#include "KwMd5.h"
#include "KwTestTempDir.h"
#include "SecurityTestUtil.h"

namespace {

// A current folder of its own with conf/vtorel.ini holding aSettings, for one test.
class CSecSettingsFolder
{
public:
    explicit CSecSettingsFolder(const std::string& aSettings) : m_Dir(KwTestMakeTempDir("kwsecset"))
    {
        std::filesystem::create_directories(m_Dir + "/conf");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any keeper call can look for the file. It does not create folders, hence the conf
        // folder made first.
        std::ofstream(m_Dir + "/conf/vtorel.ini", std::ios::binary) << aSettings;
        // Saved before the switch; afterwards the old path could no longer be asked for.
        m_Old = std::filesystem::current_path().string();
        std::filesystem::current_path(m_Dir);
    }
    ~CSecSettingsFolder()
    {
        std::error_code error;
        // Leaves the scratch folder before it is deleted. The error_code overload keeps a failed
        // switch from throwing out of the destructor.
        std::filesystem::current_path(m_Old, error);
        KwTestRemoveTree(m_Dir);
    }

private:
    std::string m_Dir;
    std::string m_Old;
};

std::string Keep(const std::string& aPassword, int* aResult = nullptr)
{
    unsigned char out[512];
    // Capacity going in, sealed size coming out.
    uint32_t length = sizeof(out);
    int rv = CPasswdKeeper::EncryptPassword(aPassword.c_str(), out, length);
    if (aResult)
        *aResult = rv;
    return rv == 0 ? std::string(reinterpret_cast<char*>(out), length) : std::string();
}

// The result code and the password of a copy of the envelope.
int Recall(std::string aEnvelope, std::string& aPassword, uint32_t aCapacity = 512)
{
    char out[512];
    std::memset(out, 0, sizeof(out));
    uint32_t length = aCapacity;
    // The call takes a non-const pointer, so it gets the by-value copy and the caller's envelope
    // stays usable for further calls.
    int rv = CPasswdKeeper::DecryptPassword(reinterpret_cast<unsigned char*>(aEnvelope.data()),
                                            static_cast<uint32_t>(aEnvelope.size()), out, length);
    aPassword = rv == 0 ? std::string(out, length) : std::string();
    if (rv != 0) {
        // A refused call must leave the length as it was passed in.
        EXPECT_EQ(length, aCapacity);
    }
    return rv;
}

// An envelope made by this library with the built-in key text, as one kept before the setting existed.
const char kStoredEnvelopeHex[] = "bef10196edccb2c77717720c619826b33fae0cc8205457785a0595a2539fd1a0";

} // namespace

TEST(CPasswdKeeperTest, EnvelopeSizesAndRoundTrip)
{
    const struct
    {
        std::string password;
        size_t sealed;
    } cases[] = {{"", 16}, {"123456789", 16}, {"1234567890", 16}, {"12345678901", 32}, {std::string(100, 'p'), 112}};
    for (const auto& c : cases) {
        int rv = -1;
        const std::string envelope = Keep(c.password, &rv);
        ASSERT_EQ(rv, 0);
        EXPECT_EQ(envelope.size(), c.sealed) << c.password;
        std::string back;
        ASSERT_EQ(Recall(envelope, back), 0);
        EXPECT_EQ(back, c.password);
    }
}

TEST(CPasswdKeeperTest, RefusesMissingBuffersAndSmallCapacities)
{
    unsigned char out[64];
    // One byte less than the 16 that this nine-character password seals to.
    uint32_t length = 15;
    EXPECT_EQ(CPasswdKeeper::EncryptPassword("123456789", out, length), 10001);
    EXPECT_EQ(length, 15u);
    // Ample room again, so that the null pointers alone cause the next two refusals.
    length = 64;
    EXPECT_EQ(CPasswdKeeper::EncryptPassword(nullptr, out, length), 10001);
    EXPECT_EQ(CPasswdKeeper::EncryptPassword("x", nullptr, length), 10001);
    EXPECT_EQ(length, 64u);

    const std::string envelope = Keep("twelve chars");
    std::string back;
    // The output must hold the password: one byte short is refused, nothing written past it.
    EXPECT_EQ(Recall(envelope, back, 11), 10001);
    // Exactly the password's length is enough: no room for a terminator is required.
    EXPECT_EQ(Recall(envelope, back, 12), 0);
    EXPECT_EQ(back, "twelve chars");
    char text[16];
    uint32_t textLength = sizeof(text);
    EXPECT_EQ(CPasswdKeeper::DecryptPassword(nullptr, 16, text, textLength), 10001);
    std::string copy = envelope;
    EXPECT_EQ(CPasswdKeeper::DecryptPassword(reinterpret_cast<unsigned char*>(copy.data()), 16, nullptr, textLength),
              10001);
}

TEST(CPasswdKeeperTest, ChangedOrCutEnvelopesAreRefused)
{
    // The stored envelope, not a fresh one: its 32-bit sum catches every single flipped bit, where a random
    // envelope lets about one change in two thousand through.
    CSecSettingsFolder folder("[LOG]\r\nLOG_ENABLE=FALSE\r\n");
    const std::string envelope = SecFromHex(kStoredEnvelopeHex);
    std::string back;
    // The unchanged envelope has to open first, or the refusals below would prove nothing.
    ASSERT_EQ(Recall(envelope, back), 0);
    for (size_t byte = 0; byte < envelope.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = envelope;
            changed[byte] = static_cast<char>(changed[byte] ^ (1 << bit));
            EXPECT_EQ(Recall(changed, back), 10001) << "byte " << byte << " bit " << bit;
        }
    }
    // The envelope has 32 bytes: 16 cuts it at a multiple of 16, 31 leaves an uneven length.
    EXPECT_EQ(Recall(envelope.substr(0, 16), back), 10001);
    EXPECT_EQ(Recall(envelope.substr(0, 31), back), 10001);
}

TEST(CPasswdKeeperTest, KeyIsTheDigestOfTheConfiguredText)
{
    const std::string text = "another key text, chosen for this installation";
    CSecSettingsFolder folder("[SECURITY]\r\nPASSWD_KEEPER_TEXT=" + text + "\r\n");
    const std::string envelope = Keep("open sesame");
    ASSERT_FALSE(envelope.empty());

    unsigned char key[16];
    // Rebuilds the key without the keeper: the 16 raw digest bytes of the text, not their hex
    // form, go to the encryptor.
    MD5(SecU8(text), text.size(), key);
    CDataBlockEncryptor encryptor;
    encryptor.SetKey(key);
    std::string copy = envelope;
    unsigned char* out = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(encryptor.Decrypt(reinterpret_cast<unsigned char*>(copy.data()), uint32_t(copy.size()), out, length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "open sesame");
    // Decrypt sets the output pointer itself, and the buffer goes back through the encryptor's own
    // Free.
    CDataBlockEncryptor::Free(out);

    // The built-in text no longer opens it, and it no longer opens what the built-in text sealed.
    std::string back;
    EXPECT_EQ(Recall(SecFromHex(kStoredEnvelopeHex), back), 10001);
}

TEST(CPasswdKeeperTest, WithoutTheSettingTheBuiltInTextStillOpensStoredEnvelopes)
{
    std::string back;
    {
        CSecSettingsFolder folder("[SECURITY]\r\nPASSWD_KEEPER_TEXT=\r\n");
        ASSERT_EQ(Recall(SecFromHex(kStoredEnvelopeHex), back), 0);
        EXPECT_EQ(back, "kept before");
    }
    // The braces above have ended the first folder, so this one starts from the original current
    // folder. Its file has no SECURITY section at all.
    CSecSettingsFolder folder("[LOG]\r\nLOG_ENABLE=FALSE\r\n");
    ASSERT_EQ(Recall(SecFromHex(kStoredEnvelopeHex), back), 0);
    EXPECT_EQ(back, "kept before");
}

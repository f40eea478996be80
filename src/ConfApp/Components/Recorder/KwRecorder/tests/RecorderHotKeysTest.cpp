/*
 * Checks how the recorder's four hot keys are kept: their defaults, the file they are saved in,
 * the refusal of duplicates and the file's place. Each test works on a path in its own scratch
 * folder, and the last one only asks for the real path without opening it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CRecorderHotKeys.h"
#include "KwTestTempDir.h"

namespace {

using Key = CRecorderHotKeys::Key;

class RecorderHotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = KwTestMakeTempDir("kwhotkeys");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Dir));
        m_Path = m_Dir + "/HotKey.dat";
    }
    void TearDown() override { KwTestRemoveTree(m_Dir); }

    // A missing file reads as empty, so an empty result also serves as proof that nothing was
    // written.
    std::vector<unsigned char> FileBytes()
    {
        std::ifstream in(m_Path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::vector<unsigned char>& aBytes)
    {
        std::ofstream out(m_Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
    }

    std::string m_Dir;
    std::string m_Path;
};

TEST_F(RecorderHotKeysTest, WithoutAFileTheKeysAreAltOneToFour)
{
    CRecorderHotKeys keys;
    EXPECT_FALSE(keys.Load(m_Path));
    EXPECT_TRUE(keys.GetKept().empty());
    const std::vector<Key> got = keys.GetKeys();
    ASSERT_EQ(got.size(), 4u);
    // The expected keys are the digits '1' to '4', each with Alt alone. Stored flags are
    // translated before comparing, because registration uses its own constants.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].m_VirtualKey, '1' + i);
        EXPECT_EQ(CRecorderHotKeys::RegistrationFlags(got[i].m_Flags), CRecorderHotKeys::kModAlt);
    }
}

TEST_F(RecorderHotKeysTest, KeysRoundTripThroughTheFileRecordByRecord)
{
    const std::vector<Key> wanted = {{0x78, CRecorderHotKeys::FLAG_CONTROL | CRecorderHotKeys::FLAG_SHIFT},
                                     {'P', CRecorderHotKeys::FLAG_ALT},
                                     {'S', CRecorderHotKeys::FLAG_ALT | CRecorderHotKeys::FLAG_CONTROL},
                                     {0x1B, 0}};
    CRecorderHotKeys keys;
    ASSERT_TRUE(keys.Save(m_Path, wanted));
    // Four bytes a key, 16 in all, with the key in the first byte and its flags in the third:
    // Control with Shift is 3, Alt is 4, Alt with Control is 6.
    EXPECT_EQ(FileBytes(), (std::vector<unsigned char>{0x78, 0, 3, 0, 'P', 0, 4, 0, 'S', 0, 6, 0, 0x1B, 0, 0, 0}));
    CRecorderHotKeys again;
    ASSERT_TRUE(again.Load(m_Path));
    EXPECT_EQ(again.GetKeys(), wanted);
    EXPECT_EQ(CRecorderHotKeys::RegistrationFlags(wanted[0].m_Flags),
              CRecorderHotKeys::kModControl | CRecorderHotKeys::kModShift);
}

TEST_F(RecorderHotKeysTest, ADuplicateKeyIsRefusedAndNothingIsWritten)
{
    std::vector<Key> twice = CRecorderHotKeys::Defaults();
    // The third key repeats the first, and the index reported is that of the later one, 2.
    twice[2] = twice[0];
    EXPECT_EQ(CRecorderHotKeys::FindDuplicate(twice), 2);
    CRecorderHotKeys keys;
    EXPECT_FALSE(keys.Save(m_Path, twice));
    EXPECT_TRUE(FileBytes().empty());
    EXPECT_TRUE(keys.GetKept().empty());
    twice[2].m_Flags = CRecorderHotKeys::FLAG_CONTROL; // same key, other modifiers: a key of its own
    EXPECT_EQ(CRecorderHotKeys::FindDuplicate(twice), -1);
}

TEST_F(RecorderHotKeysTest, AFileOfAnyOtherLengthLeavesTheDefaults)
{
    // Four records take exactly 16 bytes, so 15 and 17 miss by one either way. The whole file is
    // refused; no complete records are taken from it.
    for (size_t length : {size_t{0}, size_t{5}, size_t{15}, size_t{17}}) {
        SCOPED_TRACE(length);
        WriteFile(std::vector<unsigned char>(length, 0x31));
        CRecorderHotKeys keys;
        EXPECT_FALSE(keys.Load(m_Path));
        EXPECT_EQ(keys.GetKeys(), CRecorderHotKeys::Defaults());
    }
}

TEST_F(RecorderHotKeysTest, TheFileLivesInTheUsersSettingsFolder)
{
    const char* appdata = std::getenv("KW_APPDATA_DIR");
    ASSERT_NE(appdata, nullptr);
    const std::string path = CRecorderHotKeys::FilePath();
    // The 11 characters are the backslash and the ten of the file name.
    EXPECT_EQ(path.substr(path.size() - 11), "\\HotKey.dat");
    std::string leaf = appdata;
    // Only the last folder's name is looked for, because the variable separates folders with
    // slashes and the returned path ends in backslash form.
    leaf = leaf.substr(leaf.find_last_of('/') + 1);
    EXPECT_NE(path.find(leaf), std::string::npos) << path;
}

} // namespace

#include "VersionComparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "KwPlatformProfile.h"
#include "UpdateFileRecord.h"
#include "UpdaterTestFolder.h"

namespace {

UpdateFileRecord Record(const char* aName, const char* aVersion, int aCompareMode, int aSize = 0)
{
    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    record.location = 1;
    snprintf(record.subPath, sizeof(record.subPath), "%s", "bin\\");
    snprintf(record.fileName, sizeof(record.fileName), "%s", aName);
    snprintf(record.version, sizeof(record.version), "%s", aVersion);
    record.compareMode = aCompareMode;
    record.fileSize = aSize;
    return record;
}

} // namespace

TEST(VersionComparisonTest, VersionsCompareAsFourNumbers)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool same;
    } cases[] = {
        {"1.0.0.5", "1,0,0,5", true},
        {"1, 0, 0, 5", "1.0.0.5", true},
        {"1.0.01.5", "1.0.1.5", true},
        {"1.0", "1.0.0.0", true},
        {"0.0.0.0", "0,0,0,0", true},
        // Stripping the separators made these equal and skipped needed updates.
        {"1.0.10.5", "1.0.1.05", false},
        {"1.1.0.0", "11.0.0.0", false},
        {"1.0.0.6", "1.0.0.5", false},
        {"", "0.0.0.0", false},
        {"", "", true},
        {"beta", "BETA", true},
        {"1..2", "1.2", false},
        {"1.2.3.4.5", "1.2.3.4", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVersionComparison::SameVersion(c.left, c.right), c.same) << c.left << " vs " << c.right;
    }
}

using VersionListTest = CUpdaterTestFolder;

TEST_F(VersionListTest, InstalledFilesMatchBySizeOrByTheListedVersion)
{
    std::filesystem::create_directories(m_Native + "/bin");
    std::ofstream(m_Native + "/bin/data.bin") << "12345";
    std::ofstream(m_Native + "/bin/empty.bin");
    CVersionComparison versions(m_Folder.c_str());

    // An empty list: an unversioned file counts as 0.0.0.0.
    UpdateFileRecord zero = Record("data.bin", "0,0,0,0", 1);
    UpdateFileRecord newer = Record("data.bin", "1.0.0.5", 1);
    EXPECT_EQ(versions.IsFileCurrent(&zero, m_Folder.c_str()), 1);
    EXPECT_EQ(versions.IsFileCurrent(&newer, m_Folder.c_str()), 0);

    std::string list = m_Folder + "update.ver";
    ASSERT_TRUE(WritePrivateProfileStringA("file", "bin\\other.bin", "2.0.0.0", list.c_str()));
    // A non-empty list without the file's key: the empty text.
    EXPECT_EQ(versions.IsFileCurrent(&zero, m_Folder.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("file", "bin\\data.bin", "1,0,0,5", list.c_str()));
    EXPECT_EQ(versions.IsFileCurrent(&newer, m_Folder.c_str()), 1);
    UpdateFileRecord tenth = Record("data.bin", "1.0.10.5", 1);
    ASSERT_TRUE(WritePrivateProfileStringA("file", "bin\\data.bin", "1.0.1.05", list.c_str()));
    EXPECT_EQ(versions.IsFileCurrent(&tenth, m_Folder.c_str()), 0);

    struct Case
    {
        UpdateFileRecord record;
        int current;
    } cases[] = {
        {Record("data.bin", "1.0.0.5", 0), 0}, // always downloaded
        {Record("data.bin", "", 2, 5), 1}, // same size
        {Record("data.bin", "", 2, 0), 0},
        {Record("empty.bin", "", 2, 0), 1}, // size 0 matches only an empty file
        {Record("missing.bin", "0.0.0.0", 2, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versions.IsFileCurrent(&c.record, m_Folder.c_str()), c.current)
            << c.record.fileName << " mode " << c.record.compareMode;
    }
    EXPECT_EQ(versions.IsFileCurrent(nullptr, m_Folder.c_str()), 1);
}

TEST_F(VersionListTest, TheUpdatingListMergesIntoTheLastingOneOnSuccess)
{
    std::string updating = m_Native + "/updating.ver";
    {
        CVersionComparison versions(m_Folder.c_str());
        versions.UpdateSuccess(); // nothing to merge, nothing made
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/update.ver"));

        UpdateFileRecord a = Record("a.bin", "1.0.0.2", 1);
        UpdateFileRecord b = Record("a.bin", "3.0.0.0", 1);
        snprintf(b.subPath, sizeof(b.subPath), "%s", "lib\\");
        versions.AddUnversionedFile(&a, (m_Folder + "bin\\a.bin").c_str());
        versions.AddUnversionedFile(&b, (m_Folder + "lib\\a.bin").c_str());
        ASSERT_TRUE(std::filesystem::exists(updating));
        versions.UpdateSuccess();
    }
    EXPECT_FALSE(std::filesystem::exists(updating));
    std::string list = m_Folder + "update.ver";
    char value[64] = {};
    GetPrivateProfileStringA("file", "bin\\a.bin", "", value, sizeof(value), list.c_str());
    EXPECT_STREQ(value, "1.0.0.2");
    // Same name in another folder: an entry of its own.
    GetPrivateProfileStringA("file", "lib\\a.bin", "", value, sizeof(value), list.c_str());
    EXPECT_STREQ(value, "3.0.0.0");

    // An empty section only goes away.
    std::ofstream(updating) << "[file]\n";
    CVersionComparison again(m_Folder.c_str());
    again.UpdateSuccess();
    EXPECT_FALSE(std::filesystem::exists(updating));
    GetPrivateProfileStringA("file", "bin\\a.bin", "", value, sizeof(value), list.c_str());
    EXPECT_STREQ(value, "1.0.0.2");
}

TEST_F(VersionListTest, AModuleWithARecordComparesByItAndStaysOutOfTheLists)
{
    std::filesystem::create_directories(m_Native + "/bin");
    std::filesystem::copy_file(UpdaterBinFolder() + "/libupgrader.so", m_Native + "/bin/upgrader.dll");
    std::ofstream(m_Native + "/bin/plain.dll") << "no record";
    std::string module = m_Folder + "bin\\upgrader.dll";
    std::string plain = m_Folder + "bin\\plain.dll";
    char text[128] = {};
    ASSERT_TRUE(CVersionComparison::GetFileVersionText(module.c_str(), text));
    EXPECT_TRUE(CVersionComparison::SameVersion(text, KW_TEST_RECORDED_VERSION)) << text;
    EXPECT_EQ(strchr(text, '.'), nullptr) << text; // four numbers joined by commas
    EXPECT_FALSE(CVersionComparison::GetFileVersionText(plain.c_str(), text));

    // The list says otherwise: the record wins.
    std::string list = m_Folder + "update.ver";
    ASSERT_TRUE(WritePrivateProfileStringA("file", "bin\\upgrader.dll", "9.9.9.9", list.c_str()));
    CVersionComparison versions(m_Folder.c_str());
    UpdateFileRecord same = Record("upgrader.dll", KW_TEST_RECORDED_VERSION, 1);
    UpdateFileRecord listed = Record("upgrader.dll", "9.9.9.9", 1);
    EXPECT_EQ(versions.IsFileCurrent(&same, m_Folder.c_str()), 1);
    EXPECT_EQ(versions.IsFileCurrent(&listed, m_Folder.c_str()), 0);

    // Only a file without a record is listed.
    versions.AddUnversionedFile(&same, module.c_str());
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/updating.ver"));
    UpdateFileRecord other = Record("plain.dll", "1.0.0.3", 1);
    versions.AddUnversionedFile(&other, plain.c_str());
    char value[64] = {};
    GetPrivateProfileStringA("file", "bin\\plain.dll", "", value, sizeof(value), (m_Folder + "updating.ver").c_str());
    EXPECT_STREQ(value, "1.0.0.3");
}

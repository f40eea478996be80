// Unpacking what a mirror sends: a damaged archive leaves nothing at the target for the installation to pick up.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UpdateZip.h"
#include "UpdaterTestFolder.h"

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class UpdateZipTest : public CUpdaterTestFolder
{
protected:
    // An archive of stored entries, so that their bytes can be spoilt at known places.
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& aEntries)
    {
        // Creating replaces an archive already there, so each case starts again from an undamaged
        // one.
        zipFile zip = zipOpen64((m_Native + "/a.zip").c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        for (const auto& [name, bytes] : aEntries) {
            zip_fileinfo info;
            memset(&info, 0, sizeof(info));
            ASSERT_EQ(ZIP_OK,
                      zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0));
            ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())));
            ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
        }
        ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
    }
    // Overwrites part of the archive at a match of aFind, where aNth counts from 0: 1 means the
    // second match. aWith has to be as long as the bytes it replaces in meaning, since only its
    // own length is written and no offset in the archive may shift.
    void Spoil(const std::string& aFind, const std::string& aWith, size_t aNth)
    {
        std::string bytes = ReadAll(m_Native + "/a.zip");
        size_t at = bytes.find(aFind);
        for (size_t n = 0; n < aNth && at != std::string::npos; ++n) {
            at = bytes.find(aFind, at + 1);
        }
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, aWith.size(), aWith);
        std::ofstream(m_Native + "/a.zip", std::ios::binary) << bytes;
    }
    int Unzip() { return UnzipFile((m_Folder + "a.zip").c_str(), nullptr, (m_Folder + "out.bin").c_str()); }
    bool OutExists() const { return std::filesystem::exists(m_Native + "/out.bin"); }
};

// All entries are unpacked to the same target, so after a success the file holds the last one.
// That is why a failure at the second entry could leave the first one's bytes looking like a
// finished file.
TEST_F(UpdateZipTest, AFailedLastEntryLeavesNoEarlierEntryBehind)
{
    const std::string first = "first entry bytes";
    const std::string second = "the second entry, a little longer";
    MakeArchive({{"a.dll", first}, {"b.dll", second}});
    EXPECT_EQ(0, Unzip());
    EXPECT_EQ(second, ReadAll(m_Native + "/out.bin"));

    struct Case
    {
        const char* what;
        std::string find;
        std::string with;
        size_t nth;
    };
    // The damage hits three stages: finding an entry, checking its content, and opening the
    // archive at all. Replacing "the se" by "THEsec" keeps the length, so only the checksum can
    // tell. In the first row out.bin still exists from the successful run above, so the failure
    // has to remove an older target too.
    const Case cases[] = {
        // The second entry cannot even be opened: the first entry's bytes must not stay behind as the file.
        {"second local header", "PK\x03\x04", "PK\x07\x07", 1},
        {"second entry's bytes (CRC)", second.substr(0, 6), "THEsec", 0},
        {"not an archive", "PK\x05\x06", "XX\x05\x06", 0},
    };
    for (const Case& c : cases) {
        MakeArchive({{"a.dll", first}, {"b.dll", second}});
        Spoil(c.find, c.with, c.nth);
        EXPECT_EQ(1, Unzip()) << c.what;
        EXPECT_FALSE(OutExists()) << c.what;
    }
}

} // namespace

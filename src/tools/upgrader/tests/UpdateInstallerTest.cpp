#include "UpdateInstaller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformFilesExtra.h"
#include "KwTestChild.h"
#include "UpdaterTestFolder.h"

namespace {

// A script and the data file it checks: they must always be of one version.
const char* const kNames[] = {"check.sh", "data.txt"};

std::string Content(const char* aName, int aVersion)
{
    // Large enough that a torn copy would show.
    return std::string(aName) + " v" + std::to_string(aVersion) + "\n" + std::string(200000, 'a' + aVersion);
}

void Prepare(const std::string& aNative)
{
    std::filesystem::create_directories(aNative + "/app");
    std::filesystem::create_directories(aNative + "/temp");
    std::filesystem::create_directories(aNative + "/work");
    for (const char* name : kNames) {
        std::ofstream(aNative + "/app/" + name, std::ios::binary) << Content(name, 1);
        std::ofstream(aNative + "/temp/" + name, std::ios::binary) << Content(name, 2);
    }
}

std::vector<CUpdateInstaller::Item> Items(const std::string& aFolder)
{
    std::vector<CUpdateInstaller::Item> items;
    for (const char* name : kNames) {
        items.push_back({aFolder + "temp\\" + name, aFolder + "app\\" + name});
    }
    return items;
}

// The version every installed file holds, or 0 when they differ or one is torn.
int InstalledVersion(const std::string& aNative)
{
    int version = -1;
    for (const char* name : kNames) {
        std::string bytes = KwTestReadFile(aNative + "/app/" + name);
        int found = bytes == Content(name, 1) ? 1 : (bytes == Content(name, 2) ? 2 : 0);
        if (found == 0 || (version != -1 && found != version)) {
            return 0;
        }
        version = found;
    }
    return version;
}

// Every file whole, old or new.
bool EveryFileWhole(const std::string& aNative)
{
    for (const char* name : kNames) {
        std::string bytes = KwTestReadFile(aNative + "/app/" + name);
        if (bytes != Content(name, 1) && bytes != Content(name, 2)) {
            return false;
        }
    }
    return true;
}

} // namespace

using UpdateInstallerTest = CUpdaterTestFolder;

TEST_F(UpdateInstallerTest, AnInstallationReplacesEveryFileAndKeepsTheOldAsBackup)
{
    Prepare(m_Native);
    CUpdateInstaller installer(m_Folder + "work");
    ASSERT_TRUE(installer.Install(Items(m_Folder)));
    EXPECT_EQ(InstalledVersion(m_Native), 2);
    for (const char* name : kNames) {
        EXPECT_EQ(KwTestReadFile(m_Native + "/app/" + name + ".BACKUP"), Content(name, 1));
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/app/" + name + ".kwnew"));
    }
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/install.journal"));

    // A source that cannot be read: nothing replaced, nothing staged left.
    std::vector<CUpdateInstaller::Item> broken = Items(m_Folder);
    broken[1].source = m_Folder + "temp\\missing";
    std::ofstream(m_Native + "/temp/check.sh", std::ios::binary) << "changed";
    EXPECT_FALSE(installer.Install(broken));
    EXPECT_EQ(InstalledVersion(m_Native), 2);
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/app/check.sh.kwnew"));
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/install.journal"));
}

// Run by the next test in a process of its own, which it kills at the step it names.
TEST(UpdateInstallerChild, DISABLED_InstallCutShort)
{
    const char* at = getenv("KW_UPGRADER_CUT");
    ASSERT_NE(at, nullptr);
    std::string spec = at; // "<folder>|<step>|<index>"
    size_t first = spec.find('|');
    size_t second = spec.find('|', first + 1);
    std::string folder = spec.substr(0, first);
    int step = std::stoi(spec.substr(first + 1, second - first - 1));
    size_t index = std::stoul(spec.substr(second + 1));
    CUpdateInstaller installer(folder + "work");
    installer.SetStepHook([&](CUpdateInstaller::Step aStep, size_t aIndex) {
        if (aStep == step && aIndex == index) {
            raise(SIGKILL);
        }
    });
    installer.Install(Items(folder));
}

TEST_F(UpdateInstallerTest, AKillAtAnyStepLeavesFilesWholeAndTheNextStartMakesThemAgree)
{
    struct Case
    {
        const char* what;
        CUpdateInstaller::Step step;
        size_t index;
        int afterRecovery;
    } cases[] = {
        {"journal written", CUpdateInstaller::kJournalListed, 0, 1},
        {"first file staged", CUpdateInstaller::kStaged, 0, 1},
        {"every file staged", CUpdateInstaller::kStaged, 1, 1},
        {"committed", CUpdateInstaller::kCommitted, 0, 2},
        {"between two renames", CUpdateInstaller::kRenamed, 0, 2},
        {"after the last rename", CUpdateInstaller::kRenamed, 1, 2},
        {"journal removed", CUpdateInstaller::kDone, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_Native + "/app");
        Prepare(m_Native);
        std::string spec = m_Folder + "|" + std::to_string(c.step) + "|" + std::to_string(c.index);
        EXPECT_EQ(KwTestRunChild("UpdateInstallerChild.DISABLED_InstallCutShort", "KW_UPGRADER_CUT", spec.c_str()), -1);
        EXPECT_TRUE(EveryFileWhole(m_Native));
        CUpdateInstaller next(m_Folder + "work");
        EXPECT_TRUE(next.Recover());
        EXPECT_EQ(InstalledVersion(m_Native), c.afterRecovery);
        for (const char* name : kNames) {
            EXPECT_FALSE(std::filesystem::exists(m_Native + "/app/" + name + ".kwnew")) << name;
        }
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/install.journal"));
    }
}

TEST_F(UpdateInstallerTest, AFileHeldWithoutDeleteSharingKeepsEveryOldFileUntilItIsReleased)
{
    struct Case
    {
        const char* what;
        DWORD share;
        bool installs;
    } cases[] = {
        {"held, read sharing only", FILE_SHARE_READ, false},
        {"held, write sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"held, delete sharing", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_Native + "/app");
        Prepare(m_Native);
        std::string held = m_Folder + "app\\data.txt";
        HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        CUpdateInstaller installer(m_Folder + "work");
        EXPECT_EQ(installer.Install(Items(m_Folder)), c.installs);
        EXPECT_EQ(InstalledVersion(m_Native), c.installs ? 2 : 1);
        for (const char* name : kNames) {
            EXPECT_FALSE(std::filesystem::exists(m_Native + "/app/" + name + ".kwnew")) << name;
        }
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/work/install.journal"));
        CloseHandle(holder);
        // Released, the same update goes in.
        EXPECT_TRUE(installer.Install(Items(m_Folder)));
        EXPECT_EQ(InstalledVersion(m_Native), 2);
        EXPECT_EQ(KwTestReadFile(m_Native + "/app/data.txt.BACKUP"), Content("data.txt", c.installs ? 2 : 1));
    }
}

TEST_F(UpdateInstallerTest, DownloadsOnAnotherFileSystemGoInWhole)
{
    // A tmpfs stands for a temporary folder on another drive.
    std::string other = "/dev/shm/kwupgraderXXXXXX";
    struct stat here = {};
    struct stat there = {};
    if (mkdtemp(other.data()) == nullptr || stat(m_Native.c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        rmdir(other.c_str());
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    Prepare(m_Native);
    std::vector<CUpdateInstaller::Item> items = Items(m_Folder);
    for (size_t n = 0; n < items.size(); ++n) {
        std::ofstream(other + "/" + kNames[n], std::ios::binary) << Content(kNames[n], 2);
        items[n].source = KwPlatformFromNativePath((other + "/" + kNames[n]).c_str());
    }
    CUpdateInstaller installer(m_Folder + "work");
    EXPECT_TRUE(installer.Install(items));
    EXPECT_EQ(InstalledVersion(m_Native), 2);
    for (const char* name : kNames) {
        EXPECT_EQ(KwTestReadFile(m_Native + "/app/" + name + ".BACKUP"), Content(name, 1));
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/app/" + name + ".kwnew"));
    }

    // The platform's move: a copy only when allowed, the source gone after it.
    std::string moved = KwPlatformFromNativePath((other + "/" + kNames[0]).c_str());
    std::string target = m_Folder + "app\\moved.sh";
    EXPECT_FALSE(MoveFileExA(moved.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(std::filesystem::exists(other + "/" + kNames[0]));
    EXPECT_TRUE(MoveFileExA(moved.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(KwTestReadFile(m_Native + "/app/moved.sh"), Content(kNames[0], 2));
    EXPECT_FALSE(std::filesystem::exists(other + "/" + kNames[0]));
    EXPECT_TRUE(KwTestRemoveTree(other));
}

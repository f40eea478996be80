#pragma once
// A scratch folder of one test, in the Windows form the updater takes (a drive letter in front).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwTestTempDir.h"

// The folder of the test program, where the build puts the library and the driving program too.
inline std::string UpdaterBinFolder()
{
    char path[4096] = {};
    ssize_t size = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, size > 0 ? static_cast<size_t>(size) : 0);
    return exe.substr(0, exe.rfind('/'));
}

// One of the updater's settings in the registry.
inline void UpdaterSetSetting(const char* aName, DWORD aType, const void* aValue, DWORD aSize)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Updater", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, aName, 0, aType, static_cast<const BYTE*>(aValue), aSize));
    RegCloseKey(key);
}

class CUpdaterTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Native = KwTestMakeTempDir("kwupgrader");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Native));
        m_Folder = KwPlatformFromNativePath(m_Native.c_str());
        ASSERT_EQ(m_Folder.find(':'), 1u) << m_Folder;
        m_Folder += '\\';
    }
    // Before the first registry call of the process (each case runs in a process of its own): the registry in this
    // folder, and no proxy, so that nothing from the machine's settings takes part; child processes inherit both.
    void UseOwnRegistryAndNoProxy()
    {
        setenv("KW_REGISTRY_FILE", (m_Native + "/registry.txt").c_str(), 1);
        setenv("https_proxy", "http://127.0.0.1:9", 1);
        setenv("all_proxy", "http://127.0.0.1:9", 1);
    }
    void TearDown() override
    {
        if (KwTestIsScratchFolder(m_Native)) {
            KwTestRemoveTree(m_Native);
        }
    }

    std::string m_Native; // "/tmp/kwupgraderXXXXXX"
    std::string m_Folder; // the same with a drive and a trailing backslash
};

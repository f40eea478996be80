#pragma once
// A scratch folder of one test, in the Windows form the updater takes (a drive letter in front).
#include <gtest/gtest.h>

#include <string>

#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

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
    void TearDown() override
    {
        if (KwTestIsScratchFolder(m_Native)) {
            KwTestRemoveTree(m_Native);
        }
    }

    std::string m_Native; // "/tmp/kwupgraderXXXXXX"
    std::string m_Folder; // the same with a drive and a trailing backslash
};

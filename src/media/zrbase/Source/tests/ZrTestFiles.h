#pragma once
// Scratch files for the file, stream and sound-file tests: a fresh folder per test and whole-file reads and writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "KwTestTempDir.h"

class ZrTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("zrfiles");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }

    std::string PathOf(const std::string& aName) const { return m_dir + "/" + aName; }

    static void WriteWhole(const std::string& aPath, const std::string& aBytes)
    {
        std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
        out << aBytes;
    }
    static std::string ReadWhole(const std::string& aPath) { return KwTestReadFile(aPath); }
    static bool Exists(const std::string& aPath)
    {
        struct stat st;
        return stat(aPath.c_str(), &st) == 0;
    }
    // Bytes whose value tells their offset (a misplaced window shows at once).
    static std::string Pattern(size_t aSize)
    {
        std::string bytes(aSize, '\0');
        for (size_t i = 0; i < aSize; ++i)
            bytes[i] = static_cast<char>((i * 131 + (i >> 16)) & 0xFF);
        return bytes;
    }

    std::string m_dir;
};

#pragma once
// What the engine's tests share: a fresh cache folder per test (the engine's temp root), bytes of files and
// archives, and the independent file reader run over every file a test writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"
#include "engine/QDXMemArchive.h"

class CQDXTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("qdx-test-");
        ASSERT_FALSE(m_dir.empty());
        // Each test process gets its own temp root, so that one engine's clean-up never meets another test.
        setenv("KW_CACHE_DIR", (m_dir + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A Windows-form path of a file in the test's folder.
    std::string Path(const std::string& aName) const { return KwPlatformFromNativePath((m_dir + "/" + aName).c_str()); }
    std::string NativePath(const std::string& aName) const { return m_dir + "/" + aName; }

    static std::vector<unsigned char> ReadBytes(const std::string& aNativePath)
    {
        std::ifstream in(aNativePath, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& aNativePath, const std::vector<unsigned char>& aBytes)
    {
        std::ofstream out(aNativePath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
    }

    // The outside reader's verdict on a file: true when it agrees with every length, count and offset.
    static bool QdxDumpChecks(const std::string& aNativePath)
    {
        const char* source = std::getenv("KW_TEST_SOURCE_DIR");
        if (source == nullptr)
            return false;
        std::string command = "python3 " + std::string(source) + "/qdxdump.py '" + aNativePath + "' --check";
        return std::system(command.c_str()) == 0;
    }

    std::string m_dir;
};

inline std::vector<unsigned char> QDXArchiveBytes(CQDXMemArchive& aArchive)
{
    const unsigned char* data = aArchive.GetBuffer();
    return std::vector<unsigned char>(data, data + aArchive.GetLength());
}

inline std::vector<unsigned char> QDXHex(const std::string& aHex)
{
    std::vector<unsigned char> bytes;
    int high = -1;
    for (char c : aHex) {
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

// A fixture file of the tests' folder ("fixtures/<aName>"), '#' lines left out.
inline std::vector<std::string> QDXFixtureLines(const std::string& aName)
{
    const char* source = std::getenv("KW_TEST_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/fixtures/" + aName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

inline std::vector<unsigned char> QDXFixtureBytes(const std::string& aName)
{
    std::string all;
    for (const std::string& line : QDXFixtureLines(aName))
        all += line + "\n";
    return QDXHex(all);
}

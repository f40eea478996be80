#pragma once
// Scratch folders for tests: one fresh folder below /tmp per test, removed with all it holds when the test ends;
// and a file of such a folder read back whole.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

// Makes "/tmp/<aPrefix>XXXXXX" with a unique ending; empty when it could not be made.
inline std::string KwTestMakeTempDir(const std::string& aPrefix)
{
    // Appended, not added: g++ 12 sees a false bound overrun in the inlined operator+ (with precompiled headers).
    std::string pattern = "/tmp/";
    pattern += aPrefix;
    pattern += "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern;
}

// True when aFolder can hold a test's files: an absolute path below the root. An empty folder (a fixture whose
// set-up failed) or a relative one would put them at the root or in the current folder.
inline bool KwTestIsScratchFolder(const std::string& aFolder)
{
    return aFolder.size() > 1 && aFolder[0] == '/' && aFolder.find_first_not_of('/') != std::string::npos;
}

// Removes the folder and everything below it; true when nothing of it is left.
inline bool KwTestRemoveTree(const std::string& aFolder)
{
    std::error_code error;
    std::filesystem::remove_all(aFolder, error);
    return !error && !std::filesystem::exists(aFolder, error);
}

// The whole file as bytes; empty when it cannot be read.
inline std::string KwTestReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

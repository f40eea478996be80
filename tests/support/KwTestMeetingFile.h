#pragma once
// The meeting parameter file as the web page leaves it: section "ConfNook" of "Vantorel.ini" in a host folder,
// written from a list of keys (later keys of the same name win).
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using CKwTestMeetingKeys = std::vector<std::pair<std::string, std::string>>;

// Sets aKey to aValue in the list, adding it when missing.
inline void KwTestSetMeetingKey(CKwTestMeetingKeys& aKeys, const std::string& aKey, const std::string& aValue)
{
    for (auto& key : aKeys) {
        if (key.first == aKey) {
            key.second = aValue;
            return;
        }
    }
    aKeys.emplace_back(aKey, aValue);
}

// Writes the file into the (native) folder; its native path, or "" when it cannot be written.
inline std::string KwTestWriteMeetingFile(const std::string& aFolder, const CKwTestMeetingKeys& aKeys)
{
    const std::string path = aFolder + "/Vantorel.ini";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return std::string();
    }
    std::string text = "[ConfNook]\r\n";
    for (const auto& key : aKeys) {
        text += key.first + "=" + key.second + "\r\n";
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok ? path : std::string();
}

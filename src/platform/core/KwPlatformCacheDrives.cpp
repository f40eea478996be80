/*
 * Builds the list of cache root folders anew at each call and lays it out as a Windows
 * drive-string buffer. Candidates from the environment and from the default folder both pass
 * through UsableRoot, which trims or drops them.
 */
#include "KwPlatformCacheDrives.h"

#include <cstdlib>
#include <cstring>

#include "KwPlatformFiles.h"

namespace {

// A native path without a trailing '/'; empty for "/" and for anything that is not absolute.
std::string UsableRoot(const std::string& aPath)
{
    std::string native = KwPlatformToNativePath(aPath.c_str());
    // Stops at one character, so a native "//" shrinks to "/" and is refused below.
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    if (native.empty() || native[0] != '/' || native == "/") {
        return std::string();
    }
    return native;
}

} // namespace

std::vector<std::string> KwPlatformCacheDriveRoots()
{
    std::vector<std::string> roots;
    const char* configured = getenv("KW_CACHE_DRIVES");
    if (configured != nullptr && *configured != '\0') {
        std::string list(configured);
        size_t start = 0;
        // With "/a::/b" the pieces are "/a", an empty one that is dropped, and "/b"; start then
        // passes the list's size and ends the loop.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            std::string root = UsableRoot(list.substr(start, end - start));
            if (!root.empty()) {
                roots.push_back(root);
            }
            start = end + 1;
        }
        // A configured list with no usable entry gives an empty result, not the default folder.
        return roots;
    }
    char folder[MAX_PATH];
    if (SHGetSpecialFolderPathA(NULL, folder, CSIDL_INTERNET_CACHE, TRUE)) {
        std::string root = UsableRoot(folder);
        if (!root.empty()) {
            roots.push_back(root);
        }
    }
    return roots;
}

DWORD GetLogicalDriveStringsA(DWORD aBufferLength, LPSTR aBuffer)
{
    std::string strings;
    for (const std::string& root : KwPlatformCacheDriveRoots()) {
        strings += KwPlatformFromNativePath(root.c_str());
        strings += '\\';
        strings += '\0';
    }
    if (strings.empty()) {
        return 0;
    }
    // A single root taking 8 characters with its backslash makes strings 9 long: 10 are needed,
    // and 9 is returned on success.
    const DWORD needed = static_cast<DWORD>(strings.size() + 1);
    if (aBuffer == nullptr || aBufferLength < needed) {
        return needed;
    }
    std::memcpy(aBuffer, strings.data(), strings.size());
    aBuffer[strings.size()] = '\0';
    return static_cast<DWORD>(strings.size());
}

/*
 * Builds, caches, creates and deletes three nested temporary folders. The engine stamp goes into
 * the names of kinds 1 and 2, the import stamp only into kind 2. A path is formatted on first
 * request and kept in g_paths until a stamping call clears it, so the stamps have to be taken
 * before the paths are asked for. This state is process-wide and has no lock.
 */
#include "util/QDXTempPath.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "util/QDXTrace.h"

namespace {
// One cached path per kind; an empty string means not formatted yet.
char g_paths[3][260] = {};
FILETIME g_engineStamp{};
FILETIME g_importStamp{};
DWORD g_tempCounter = 0;

bool Root(std::string& aRoot)
{
    char cache[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, cache, CSIDL_INTERNET_CACHE, TRUE))
        return false;
    aRoot = std::string(cache) + "\\QDX\\";
    return true;
}

bool Format(int aKind)
{
    std::string root;
    if (!Root(root))
        return false;
    char path[260];
    int n;
    if (aKind == 0)
        n = std::snprintf(path, sizeof(path), "%sPPTemp\\", root.c_str());
    else if (aKind == 1)
        n = std::snprintf(path, sizeof(path), "%sPPTemp\\%x%x\\", root.c_str(), unsigned(g_engineStamp.dwHighDateTime),
                          unsigned(g_engineStamp.dwLowDateTime));
    else
        n = std::snprintf(path, sizeof(path), "%sPPTemp\\%x%x\\%x\\", root.c_str(),
                          unsigned(g_engineStamp.dwHighDateTime), unsigned(g_engineStamp.dwLowDateTime),
                          unsigned(g_importStamp.dwLowDateTime));
    // snprintf returns the length it wanted, so a path that would be cut is refused here and never
    // cached.
    if (n <= 0 || n >= int(sizeof(path)))
        return false;
    std::memcpy(g_paths[aKind], path, size_t(n) + 1);
    return true;
}

FILETIME LocalStamp()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME stamp{};
    SystemTimeToFileTime(&now, &stamp);
    return stamp;
}

// aFolder must end with a separator: the search pattern is made by appending "*", and the last
// character is dropped before the folder itself is removed.
bool RemoveTree(const std::string& aFolder)
{
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((aFolder + "*").c_str(), &data);
    bool ok = true;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
                continue;
            // In the lines below the call stands before "&& ok", so deletion goes on after a
            // failure and the failure is still reported.
            std::string path = aFolder + data.cFileName;
            // A link goes as the link itself, whatever it points to.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                ok = DeleteFileA(path.c_str()) && ok;
            else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                ok = RemoveTree(path + "\\") && ok;
            else
                ok = DeleteFileA(path.c_str()) && ok;
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    std::string folder = aFolder.substr(0, aFolder.size() - 1);
    // The folder can only go once it is empty, hence after the loop and after the search handle is
    // closed.
    return RemoveDirectoryA(folder.c_str()) && ok;
}
} // namespace

bool QDXGetTempPath(char* aOut, int aKind, DWORD aSize)
{
    if (aOut == nullptr || aKind < 0 || aKind > 2 || aSize == 0)
        return false;
    if (g_paths[aKind][0] == 0 && !Format(aKind))
        return false;
    std::snprintf(aOut, aSize, "%s", g_paths[aKind]);
    return true;
}

bool QDXStampSessionTemp()
{
    // A new stamp renames kinds 1 and 2, so their cached text is dropped. The old folder can no
    // longer be reached through its kind after this; RemoveQDXTempPath has to run before
    // restamping.
    g_engineStamp = LocalStamp();
    g_paths[0][0] = 0;
    g_paths[1][0] = 0;
    g_paths[2][0] = 0;
    return g_engineStamp.dwHighDateTime != 0 || g_engineStamp.dwLowDateTime != 0;
}

bool QDXStampImportTemp()
{
    g_importStamp = LocalStamp();
    // Only kind 2 contains the import stamp, so the other two cached paths stay valid.
    g_paths[2][0] = 0;
    return g_importStamp.dwHighDateTime != 0 || g_importStamp.dwLowDateTime != 0;
}

bool QDXGetTempRoot(char* aOut, DWORD aSize)
{
    std::string root;
    if (aOut == nullptr || !Root(root) || root.size() >= aSize)
        return false;
    std::memcpy(aOut, root.c_str(), root.size() + 1);
    return true;
}

bool QDXFileExists(const char* aPath)
{
    // Paths of three characters or fewer, such as a bare drive root, are never files.
    if (aPath == nullptr || std::strlen(aPath) <= 3)
        return false;
    HANDLE file = CreateFileA(aPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void QDXDeleteFile(const char* aPath)
{
    if (QDXFileExists(aPath)) {
        // A read-only file cannot be deleted until that attribute is cleared.
        SetFileAttributesA(aPath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(aPath);
    }
}

DWORD QDXNextTempCounter()
{
    return ++g_tempCounter;
}

bool QDXPptZlibUtil::CreateQDXTempPath(int aKind)
{
    char path[260];
    if (!QDXGetTempPath(path, aKind))
        return false;
    std::string root;
    if (!Root(root))
        return false;
    // Each folder from the root down is made (or taken) only as this user's own.
    std::string full(path);
    // Starts at the root's own trailing separator, so the cache folder above is left alone. For
    // "C:\c\QDX\PPTemp\" it takes "C:\c\QDX", then "C:\c\QDX\PPTemp"; the path's trailing
    // separator is what brings in the last folder.
    for (size_t at = root.size() - 1; at != std::string::npos && at < full.size(); at = full.find('\\', at + 1)) {
        std::string folder = full.substr(0, at);
        if (!KwPlatformTakePrivateFolder(folder.c_str())) {
            QDXTrace("QDXPptZlibUtil::CreateQDXTempPath(). Failed to create directory %s.\n", folder.c_str());
            return false;
        }
    }
    return true;
}

bool QDXPptZlibUtil::RemoveQDXTempPath(int aKind)
{
    char path[260];
    if (!QDXGetTempPath(path, aKind))
        return false;
    // A folder that is not there counts as removed.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return true;
    return RemoveTree(path);
}

bool QDXFormatPath(char* aOut, size_t aSize, const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    int n = std::vsnprintf(aOut, aSize, aFormat, args);
    va_end(args);
    // The terminator needs room too: 8 characters into 8 bytes return 8 and give false.
    return n >= 0 && size_t(n) < aSize;
}

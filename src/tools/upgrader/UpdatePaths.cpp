#include "UpdatePaths.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <vector>

#include "KwPlatformFiles.h"
#include "UpdateFileRecord.h"
#include "UpdateLog.h"

namespace {

constexpr char kTrimSet[] = " \f\n\t\r\v";
constexpr DWORD kDirectoryOnly = FILE_ATTRIBUTE_DIRECTORY;

bool HasDrive(const std::string& aPath)
{
    return aPath.find(':') == 1;
}

std::string ExeFolderWithoutSlash()
{
    std::string folder;
    GetExeFolder(&folder);
    std::string out;
    NormalizePath(folder.c_str(), 0, &out, 0);
    return out;
}

} // namespace

void NormalizePath(const char* aIn, int aTrailing, std::string* aOut, int aDriveCheck)
{
    std::string path = aIn != nullptr ? aIn : "";
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (aDriveCheck != 0) {
        if (!HasDrive(path)) {
            aOut->clear();
            return;
        }
        if (path.size() == 2 || path[2] != '\\') {
            path.insert(2, "\\");
        }
    }
    if (!path.empty()) {
        bool ends = path.back() == '\\';
        if (aTrailing != 0 && !ends) {
            path += '\\';
        } else if (aTrailing == 0 && ends) {
            path.pop_back();
        }
    }
    *aOut = path;
}

bool IsLocalDirectory(const char* aPath)
{
    if (aPath == nullptr) {
        return false;
    }
    std::string path = aPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (!HasDrive(path)) {
        return false;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void GetExeFolder(std::string* aOut)
{
    char path[MAX_PATH + 1] = {};
    DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string whole(path, size < MAX_PATH ? size : MAX_PATH);
    size_t slash = whole.rfind('\\');
    *aOut = slash == std::string::npos ? whole : whole.substr(0, slash + 1);
}

void GetTempRoot(const char* aTempFolder, std::string* aOut)
{
    std::string base;
    if (aTempFolder != nullptr && *aTempFolder != '\0' && IsLocalDirectory(aTempFolder)) {
        NormalizePath(aTempFolder, 0, &base, 1);
    } else {
        base = ExeFolderWithoutSlash() + "\\UpdateTemp";
    }
    NormalizePath(base.c_str(), 1, aOut, 1);
}

std::string GetTempFolder(const UpdateFileRecord* aFile, const char* aTempFolder)
{
    std::string base;
    GetTempRoot(aTempFolder, &base);
    NormalizePath(base.c_str(), 0, &base, 1);
    char kind[16];
    snprintf(kind, sizeof(kind), "%d", aFile->location);
    std::string folder = base + "\\" + kind;
    if (aFile->location != 0) {
        folder += aFile->subPath;
    }
    std::string out;
    NormalizePath(folder.c_str(), 1, &out, 1);
    return out;
}

std::string GetDestFolder(const UpdateFileRecord* aFile, const char* aWorkFolder)
{
    std::string base;
    if (aFile->location == 0) {
        std::string out;
        NormalizePath(aFile->subPath, 1, &out, 1);
        return out;
    }
    if (aFile->location >= 2 && aFile->location <= 4) {
        char folder[261] = {};
        UINT got = aFile->location == 2 ? GetSystemDirectoryA(folder, sizeof(folder))
                                        : GetWindowsDirectoryA(folder, sizeof(folder));
        if (got == 0 || got >= sizeof(folder)) {
            return std::string();
        }
        std::string system = folder;
        if (aFile->location == 4) {
            system += "\\system32\\spool\\drivers\\w32x86";
        }
        NormalizePath(system.c_str(), 0, &base, 0);
    } else if (aWorkFolder != nullptr && *aWorkFolder != '\0' && IsLocalDirectory(aWorkFolder)) {
        NormalizePath(aWorkFolder, 0, &base, 1);
    } else {
        base = ExeFolderWithoutSlash();
    }
    std::string out;
    NormalizePath((base + "\\" + aFile->subPath).c_str(), 1, &out, 1);
    return out;
}

std::string GetTempFile(const UpdateFileRecord* aFile, const char* aTempFolder)
{
    return GetTempFolder(aFile, aTempFolder) + aFile->fileName;
}

std::string GetDestFile(const UpdateFileRecord* aFile, const char* aWorkFolder)
{
    return GetDestFolder(aFile, aWorkFolder) + aFile->fileName;
}

void JoinUrl(const char* aBase, const char* aPath, std::string* aOut)
{
    if (aBase == nullptr || aPath == nullptr) {
        aOut->clear();
        return;
    }
    if (*aBase == '\0') {
        *aOut = aPath;
        return;
    }
    if (*aPath == '\0') {
        *aOut = aBase;
        return;
    }
    std::string url = aBase;
    if (url.back() != '/') {
        url += '/';
    }
    url += aPath[0] == '/' ? aPath + 1 : aPath;
    *aOut = url;
}

void CPath::MakePath(const char* aPath)
{
    if (aPath == nullptr) {
        return;
    }
    std::string path = aPath;
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    if (path.empty() || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return;
    }
    size_t slash = path.rfind('\\');
    if (slash != std::string::npos && slash > 0) {
        MakePath(path.substr(0, slash).c_str());
    }
    WriteUpdateLog("Http", "CPath::MakePath", path.c_str());
    if (!CreateDirectoryA(path.c_str(), nullptr)) {
        WriteUpdateLog("Http", "CPath::MakePath, CreateDirectory Error: ", path.c_str());
    }
}

int DeleteFolderTree(const char* aPath)
{
    if (!IsLocalDirectory(aPath)) {
        return 1;
    }
    std::string folder;
    NormalizePath(aPath, 1, &folder, 1);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        if (strcasecmp(entry.cFileName, ".") == 0 || strcasecmp(entry.cFileName, "..") == 0) {
            continue;
        }
        std::string path = folder + entry.cFileName;
        // A link carries the reparse attribute, so it is removed as an entry and never entered.
        if (entry.dwFileAttributes == kDirectoryOnly) {
            DeleteFolderTree(path.c_str());
        } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                   (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveDirectoryA(path.c_str());
        } else {
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return RemoveDirectoryA(folder.c_str()) ? 1 : 0;
}

void DeleteUpdateTemp(const char* aTempFolder, const UpdateFileRecord* aFiles, size_t aCount)
{
    std::string root;
    GetTempRoot(aTempFolder, &root);
    std::vector<std::string> names;
    for (int kind = 0; kind <= 4; ++kind) {
        names.push_back(std::to_string(kind));
    }
    for (size_t n = 0; aFiles != nullptr && n < aCount; ++n) {
        // The first name under the root of the file's download folder, never the root or anything above it.
        std::string folder = GetTempFolder(&aFiles[n], aTempFolder);
        if (folder.size() > root.size() && strncasecmp(folder.c_str(), root.c_str(), root.size()) == 0) {
            std::string name = folder.substr(root.size(), folder.find('\\', root.size()) - root.size());
            if (!name.empty() && name != "." && name != ".." && name.front() == '0' + aFiles[n].location) {
                names.push_back(name);
            }
        }
    }
    for (const std::string& name : names) {
        std::string folder = root + name;
        DWORD attributes = GetFileAttributesA(folder.c_str());
        // A link the caller put there under one of these names is not the updater's.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            DeleteFolderTree(folder.c_str());
        }
    }
    std::string own = ExeFolderWithoutSlash() + "\\UpdateTemp\\";
    if (strcasecmp(root.c_str(), own.c_str()) == 0) {
        RemoveDirectoryA(root.c_str());
    }
}

void TrimText(std::string* aOut, const std::string& aIn)
{
    size_t first = aIn.find_first_not_of(kTrimSet);
    if (first == std::string::npos) {
        aOut->clear();
        return;
    }
    size_t last = aIn.find_last_not_of(kTrimSet);
    *aOut = aIn.substr(first, last - first + 1);
}

int CountFields(std::string aText, std::string aSeparator)
{
    std::string text;
    TrimText(&text, aText);
    if (text.empty()) {
        return 0;
    }
    if (aSeparator.empty()) {
        return 1;
    }
    int count = 1;
    for (size_t at = text.find(aSeparator); at != std::string::npos;
         at = text.find(aSeparator, at + aSeparator.size())) {
        ++count;
    }
    return count;
}

bool GetField(std::string aText, int aN, std::string aSeparator, std::string* aOut)
{
    if (aN <= 0) {
        return true;
    }
    std::string rest = aText;
    for (int n = 1;; ++n) {
        size_t at = aSeparator.empty() ? std::string::npos : rest.find(aSeparator);
        if (at == std::string::npos) {
            *aOut = rest;
            return false;
        }
        *aOut = rest.substr(0, at);
        rest = rest.substr(at + 1);
        if (n == aN) {
            return true;
        }
    }
}

/*
 * Answers whether an installed file has the version or size that an update's record asks for, from
 * the file's version resource first and from an INI file of kept versions second. The state lies
 * in two INI files of one folder: versions are gathered in "updating.ver" while files go in, and
 * UpdateSuccess moves them to "update.ver", the one that IsFileCurrent reads. An update that ends
 * before UpdateSuccess therefore leaves the kept versions unchanged.
 */
#include "VersionComparison.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <array>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "KwPlatformVersionInfo.h"
#include "UpdateFileRecord.h"
#include "UpdateLog.h"
#include "UpdatePaths.h"

namespace {

constexpr char kSection[] = "file";
constexpr int kCompareAlways = 0;
constexpr int kCompareSize = 2;
constexpr DWORD kMergeKeys = 20480;

// subPath "bin\" and fileName "kwmeet.dll" give "bin\kwmeet.dll". No separator is added, so
// subPath must bring its own backslash or be empty.
std::string KeyOf(const UpdateFileRecord* aFile)
{
    return std::string(aFile->subPath) + aFile->fileName;
}

// The four numbers of a version text; false when it is not one.
bool ParseVersion(const char* aText, std::array<unsigned long, 4>* aOut)
{
    aOut->fill(0);
    int part = 0;
    bool digits = false;
    for (const char* p = aText; *p != '\0'; ++p) {
        if (*p == ' ') {
            continue;
        }
        if (*p >= '0' && *p <= '9') {
            // Each part must fit 32 bits. The check after the multiplication relies on unsigned
            // long being 64 bits wide, as on 64-bit Linux: ten times the largest accepted part
            // still fits there.
            unsigned long value = (*aOut)[part] * 10 + static_cast<unsigned long>(*p - '0');
            if (value > 0xFFFFFFFFul) {
                return false;
            }
            (*aOut)[part] = value;
            digits = true;
        } else if ((*p == '.' || *p == ',') && digits && part < 3) {
            // A separator needs a digit before it and at most three are taken, so ".1", "1..2" and
            // "1.2.3.4.5" are no versions.
            ++part;
            digits = false;
        } else {
            return false;
        }
    }
    // False for a text without digits and after a trailing separator: "1.0." is no version, while
    // "1.0" gives 1, 0, 0, 0.
    return digits;
}

// A call with four nulls is the Windows way to make the profile functions drop their cached copy
// of an INI file.
void FlushProfileCache()
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
}

} // namespace

CVersionComparison::CVersionComparison(const char* aFolder)
{
    std::string folder;
    if (aFolder == nullptr) {
        GetExeFolder(&folder);
    } else {
        // The trailing backslash asked for here lets the two file names be appended directly.
        NormalizePath(aFolder, 1, &folder, 1);
    }
    m_UpdateVer = folder + "update.ver";
    m_UpdatingVer = folder + "updating.ver";
}

CVersionComparison::~CVersionComparison()
{
    std::string backup = m_UpdateVer + ".bak";
    if (GetFileAttributesA(backup.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileA(backup.c_str());
    }
}

bool CVersionComparison::SameVersion(const char* aLeft, const char* aRight)
{
    std::array<unsigned long, 4> left;
    std::array<unsigned long, 4> right;
    bool leftIs = ParseVersion(aLeft, &left);
    bool rightIs = ParseVersion(aRight, &right);
    if (leftIs && rightIs) {
        return left == right;
    }
    return !leftIs && !rightIs && strcasecmp(aLeft, aRight) == 0;
}

// The checks run from cheap to costly, and the first that applies decides. A null record counts as
// current, so there is nothing to fetch for it.
int CVersionComparison::IsFileCurrent(const UpdateFileRecord* aFile, const char* aFolder)
{
    if (aFile == nullptr) {
        return 1;
    }
    if (aFile->compareMode == kCompareAlways) {
        return 0;
    }
    std::string installed = GetDestFile(aFile, aFolder);
    if (!FileExists(installed.c_str())) {
        return 0;
    }
    // In this mode the size alone decides; the record's version is not looked at.
    if (aFile->compareMode == kCompareSize) {
        int size = 0;
        return GetFileSizeOf(installed.c_str(), &size) && size == aFile->fileSize ? 1 : 0;
    }
    char version[1024] = {};
    if (!GetFileVersionText(installed.c_str(), version)) {
        char keys[1024] = {};
        // A null key name asks for the names of all keys; an empty first name means that no
        // version is kept at all.
        GetPrivateProfileStringA(kSection, nullptr, "", keys, sizeof(keys), m_UpdateVer.c_str());
        if (keys[0] == '\0') {
            snprintf(version, sizeof(version), "%s", "0.0.0.0");
        } else {
            GetPrivateProfileStringA(kSection, KeyOf(aFile).c_str(), "", version, sizeof(version), m_UpdateVer.c_str());
        }
    }
    return SameVersion(version, aFile->version) ? 1 : 0;
}

// Files with a version resource are left out, since IsFileCurrent reads theirs directly. For the
// others the record's version is kept, as the file itself cannot tell it.
void CVersionComparison::AddUnversionedFile(const UpdateFileRecord* aFile, const char* aInstalledPath)
{
    char version[128];
    if (aFile == nullptr || GetFileVersionText(aInstalledPath, version)) {
        return;
    }
    if (!FileExists(m_UpdatingVer.c_str())) {
        FlushProfileCache();
    }
    WritePrivateProfileStringA(kSection, KeyOf(aFile).c_str(), aFile->version, m_UpdatingVer.c_str());
}

void CVersionComparison::UpdateSuccess()
{
    const char* method = "CVersionComparison::UpdateSuccess";
    if (!FileExists(m_UpdatingVer.c_str())) {
        WriteUpdateLog("upgrader", method, "no unversion updating.");
        return;
    }
    std::vector<char> keys(kMergeKeys, '\0');
    GetPrivateProfileStringA(kSection, nullptr, "", keys.data(), kMergeKeys, m_UpdatingVer.c_str());
    int count = 0;
    // The names lie one after another, each ended by a NUL, with one more NUL after the last: in
    // "a\0b\0\0" the loop visits offsets 0 and 2 and stops at 4. The bound keeps the index inside
    // the buffer.
    for (DWORD at = 0; at + 1 < kMergeKeys && keys[at] != '\0'; at += static_cast<DWORD>(strlen(&keys[at])) + 1) {
        char value[1024] = {};
        GetPrivateProfileStringA(kSection, &keys[at], "", value, sizeof(value), m_UpdatingVer.c_str());
        if (value[0] == '\0') {
            continue;
        }
        ++count;
        if (!FileExists(m_UpdateVer.c_str())) {
            FlushProfileCache();
        }
        WritePrivateProfileStringA(kSection, &keys[at], value, m_UpdateVer.c_str());
    }
    if (keys[0] != '\0') {
        char buffer[1024];
        CUpdateLogText message(buffer, sizeof(buffer));
        message.Append("move unversion updating to update.ver. count:").Append(count);
        WriteUpdateLog("upgrader", method, message.Text());
    }
    // Deleted only after the merge: if the process ends earlier, the file is still there and the
    // next call writes the same values again.
    DeleteFileA(m_UpdatingVer.c_str());
}

bool CVersionComparison::GetFileVersionText(const char* aPath, char aOut[128])
{
    aOut[0] = '\0';
    DWORD handle = 0;
    DWORD size = aPath != nullptr ? GetFileVersionInfoSizeA(aPath, &handle) : 0;
    if (size == 0) {
        return false;
    }
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(aPath, handle, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    // Each 32-bit half holds two numbers: 0x00010002 gives "1,2". SameVersion accepts the commas.
    snprintf(aOut, 128, "%u,%u,%u,%u", static_cast<unsigned>(fixed->dwFileVersionMS >> 16),
             static_cast<unsigned>(fixed->dwFileVersionMS & 0xFFFF),
             static_cast<unsigned>(fixed->dwFileVersionLS >> 16),
             static_cast<unsigned>(fixed->dwFileVersionLS & 0xFFFF));
    return true;
}

// The test is opening for reading, so a file that exists but cannot be read counts as missing.
bool CVersionComparison::FileExists(const char* aPath)
{
    FILE* file = aPath != nullptr ? KwPlatformFopen(aPath, "rb") : nullptr;
    if (file == nullptr) {
        return false;
    }
    fclose(file);
    return true;
}

bool CVersionComparison::GetFileSizeOf(const char* aPath, int* aSize)
{
    struct stat status;
    if (aPath == nullptr || stat(KwPlatformToNativePath(aPath).c_str(), &status) != 0) {
        return false;
    }
    *aSize = static_cast<int>(status.st_size);
    return true;
}

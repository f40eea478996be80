/*
 * Keeps a log folder small by deleting logs past a cutoff date and packing the remaining closed
 * ones into zip archives. Init must succeed first: it stores the number of days and the two words
 * that, with today's date between them, name the log now being written. Work then makes two passes
 * over the folder, first deleting by the date in the name, then packing, and removes a log only
 * after its archive has closed properly. Native paths serve the system calls, while the zipper
 * gets the folder as the caller wrote it.
 */
#include "TraceSpy.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "LogZipper.h"

namespace {

void Trace(const std::string& aText)
{
    OutputDebugStringA(("TraceSpy, " + aText + "\n").c_str());
}

// Copies one word of at most 31 characters; FALSE when it is longer.
bool TakeWord(const char*& aAt, char (&aOut)[32])
{
    while (*aAt == ' ')
        ++aAt;
    size_t n = 0;
    while (aAt[n] != '\0' && aAt[n] != ' ')
        ++n;
    // 31 characters and the NUL fill the buffer; a word of 32 is refused rather than cut. With no
    // word left, n is 0 and the result is an empty word, not a failure.
    if (n >= sizeof(aOut))
        return false;
    std::memcpy(aOut, aAt, n);
    aOut[n] = '\0';
    aAt += n;
    return true;
}

// A regular file of the folder (not a link), that no program holds: the framework log keeps a lock on the file it
// writes.
bool IsFreeFile(const std::string& aNative)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting when the name
    // belongs to a pipe.
    int fd = ::open(aNative.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // LOCK_NB turns a lock held elsewhere into an immediate "not free". The close below drops the
    // lock taken here.
    bool free = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// lstat does not follow links, so a link in the folder counts as not regular and is neither
// deleted nor packed.
bool IsRegular(const std::string& aNative)
{
    struct stat info
    {};
    return ::lstat(aNative.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EndsWithNoCase(const std::string& aText, const char* aEnd)
{
    size_t n = std::strlen(aEnd);
    // The size test comes first, or the pointer for a short name would lie before its start.
    return aText.size() >= n && strcasecmp(aText.c_str() + aText.size() - n, aEnd) == 0;
}

} // namespace

bool KwTraceSpyIsOld(const char* aName, const char* aCutoffTag)
{
    const char* mark = std::strstr(aName, ".exe_info");
    size_t length = 9;
    if (mark == nullptr) {
        mark = std::strstr(aName, "zrbase_trace");
        length = 12;
    }
    if (mark == nullptr)
        return false;
    // Only a name that carries a date is aged: one the keeper cannot date stays.
    const char* rest = mark + length;
    // The ten characters must read like "_20240301_". A shorter name fails at its NUL, so nothing
    // past the end is read.
    for (int i = 0; i < 10; ++i) {
        bool digit = rest[i] >= '0' && rest[i] <= '9';
        if ((i == 0 || i == 9) ? rest[i] != '_' : !digit)
            return false;
    }
    // Fixed-width dates sort as text. Against "_20240301_", a rest of "_20240229_x.0.log" is
    // smaller and old, while "_20240301_x.0.log" is longer than the tag, compares greater and
    // stays.
    return strcasecmp(rest, aCutoffTag) < 0;
}

// "app.exe_info_20240301_x.12.log" gives the stem "app.exe_info_20240301_x.", the archive
// "app.exe_info_20240301_x.zip" and part 12. The outputs are set only on success.
bool KwTraceSpyPartOf(const std::string& aName, std::string& aArchive, std::string& aStem, int& aPart)
{
    if (aName.size() <= 4 || !EndsWithNoCase(aName, ".log"))
        return false;
    std::string body = aName.substr(0, aName.size() - 4);
    size_t dot = body.rfind('.');
    // At least one digit and at most six, so the number stays below 1000000 and cannot overflow an
    // int.
    if (dot == std::string::npos || dot + 1 >= body.size() || body.size() - dot - 1 > 6)
        return false;
    int part = 0;
    for (size_t i = dot + 1; i < body.size(); ++i) {
        if (body[i] < '0' || body[i] > '9')
            return false;
        part = part * 10 + (body[i] - '0');
    }
    aStem = body.substr(0, dot + 1);
    aArchive = aStem + "zip";
    aPart = part;
    return true;
}

std::string KwTraceSpyTag(const SYSTEMTIME& aDate)
{
    char tag[32];
    std::snprintf(tag, sizeof(tag), "_%04d%02d%02d_", aDate.wYear, aDate.wMonth, aDate.wDay);
    return tag;
}

bool CTraceSpy::Init(int aDays, const char* aCommandLine)
{
    m_nDays = aDays;
    Trace("CTraceSpy::Init, Time: " + std::to_string(aDays) +
          ", CmdParam: " + std::string(aCommandLine != nullptr ? aCommandLine : ""));
    const char* at = aCommandLine != nullptr ? aCommandLine : "";
    while (*at == ' ')
        ++at;
    if (*at == '\0') {
        Trace("No Param, return FALSE");
        return false;
    }
    // The first call leaves the pointer behind its word, so the second goes on from there; a
    // single word leaves the trail empty.
    if (!TakeWord(at, m_szLead) || !TakeWord(at, m_szTrail)) {
        Trace("Param too long, return FALSE");
        return false;
    }
    return true;
}

std::string CTraceSpy::LogFolder()
{
    // Where the framework log writes: the user's application-data folder, "XW\logs".
    char appData[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, FALSE))
        return std::string();
    std::string folder = appData;
    // Trailing separators go so that the join has exactly one. The result ends in one because Work
    // appends file names directly.
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder + "\\XW\\logs\\";
}

void CTraceSpy::Work(const std::string& aFolder, const SYSTEMTIME& aNow)
{
    const std::string today = KwTraceSpyTag(aNow);
    FILETIME now{};
    SystemTimeToFileTime(&aNow, &now);
    ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts steps of 100 nanoseconds, 864000000000 to a day. Going through it lets the
    // calendar handle month ends: three days before 2 March 2024 is 28 February.
    ticks -= static_cast<ULONGLONG>(m_nDays) * 864000000000ULL;
    FILETIME cut{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME cutDate{};
    FileTimeToSystemTime(&cut, &cutDate);
    const std::string cutoff = KwTraceSpyTag(cutDate);
    // With the words "app.exe_info" and "x" on 2 March 2024 this is
    // "app.exe_info_20240302_x.0.log".
    m_strCurrent = std::string(m_szLead) + today + m_szTrail + ".0.log";
    Trace("Current the first log file: " + m_strCurrent);

    const std::string native = KwPlatformToNativePath(aFolder.c_str());
    struct stat info
    {};
    if (::lstat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // Takes the whole listing before anything is changed, since the loops delete and create files
    // in the same folder. Sorting makes the order repeatable.
    auto names = [&native] {
        std::vector<std::string> out;
        DIR* dir = ::opendir(native.c_str());
        if (dir == nullptr)
            return out;
        while (dirent* entry = ::readdir(dir))
            out.push_back(entry->d_name);
        ::closedir(dir);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string base = native.back() == '/' ? native : native + "/";

    // No extension is asked for, so archives made by earlier runs age out as well: their names
    // keep the date.
    for (const std::string& name : names()) {
        if (!IsRegular(base + name) || !KwTraceSpyIsOld(name.c_str(), cutoff.c_str()))
            continue;
        if (::unlink((base + name).c_str()) == 0)
            Trace("Delete old log file: " + name);
    }

    for (const std::string& name : names()) {
        // Parts packed along with an earlier name are still in this listing; IsRegular skips them
        // because they are gone from disk.
        if (!EndsWithNoCase(name, ".log") || strcasecmp(name.c_str(), m_strCurrent.c_str()) == 0 ||
            !IsRegular(base + name) || !IsFreeFile(base + name))
            continue;
        if (name.find("zrbase_trace") != std::string::npos) {
            std::string archive = name.substr(0, name.rfind('.')) + ".zip";
            CLogZipper zipper;
            bool packed = zipper.OpenZip((aFolder + archive).c_str(), nullptr, false) &&
                          zipper.AddFileToZip((aFolder + name).c_str(), true);
            // CloseZip stands first so that it runs even when packing failed.
            if (zipper.CloseZip() && packed)
                ::unlink((base + name).c_str());
            continue;
        }
        std::string archive, stem;
        int part = 0;
        if (name.find(".exe_info") == std::string::npos || !KwTraceSpyPartOf(name, archive, stem, part))
            continue;
        // Parts met later in the listing go into the archive their first part made.
        CLogZipper zipper;
        // Names sort as text, so "x.10.log" comes before "x.2.log". If only these two exist, part
        // 10 makes the archive and part 2 is added to it later.
        if (!zipper.OpenZip((aFolder + archive).c_str(), nullptr, IsRegular(base + archive)))
            continue;
        std::vector<std::string> added;
        for (int next = part; next < part + 1000; ++next) {
            std::string partName = stem + std::to_string(next) + ".log";
            // The first part was checked by the outer loop. A gap ends the run: of parts 0, 1 and
            // 3, the first two go together and 3 gets its own turn.
            if (next != part && (!IsRegular(base + partName) || !IsFreeFile(base + partName)))
                break;
            if (strcasecmp(partName.c_str(), m_strCurrent.c_str()) == 0)
                break;
            // A part that could not be added is not listed, so its file stays.
            if (zipper.AddFileToZip((aFolder + partName).c_str(), true))
                added.push_back(partName);
        }
        // A part goes only once the archive that holds it is complete.
        if (zipper.CloseZip()) {
            for (const std::string& partName : added)
                ::unlink((base + partName).c_str());
        }
    }
}

#include "KwPlatformProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/KwPlatformFilesInternal.h"
#include "internal/KwPlatformProfileText.h"

namespace {

constexpr off_t kMaxProfileBytes = off_t{16} << 20;

std::mutex& ProfileLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// A bare file name lies in the Windows folder, as on Win32.
std::string NativeProfilePath(LPCSTR aFileName)
{
    std::string name = aFileName;
    if (name.find_first_of("\\/") == std::string::npos && name.find(':') == std::string::npos) {
        char folder[MAX_PATH];
        DWORD length = GetWindowsDirectoryA(folder, sizeof(folder));
        if (length > 0 && length < sizeof(folder)) {
            name = std::string(folder) + "\\" + name;
        }
    }
    return KwPlatformToNativePath(name.c_str());
}

bool SameFileState(const struct stat& aLeft, const struct stat& aRight)
{
    return aLeft.st_dev == aRight.st_dev && aLeft.st_ino == aRight.st_ino && aLeft.st_size == aRight.st_size &&
           aLeft.st_mtim.tv_sec == aRight.st_mtim.tv_sec && aLeft.st_mtim.tv_nsec == aRight.st_mtim.tv_nsec &&
           aLeft.st_ctim.tv_sec == aRight.st_ctim.tv_sec && aLeft.st_ctim.tv_nsec == aRight.st_ctim.tv_nsec;
}

// The bytes of an open file; false when it is not a regular file, unreadable or too big (it then reads as empty).
// aState is the file's state once read.
bool ReadOpenFile(int aFd, std::string& aBytes, struct stat& aState)
{
    aBytes.clear();
    if (fstat(aFd, &aState) != 0 || !S_ISREG(aState.st_mode) || aState.st_size > kMaxProfileBytes) {
        return false;
    }
    aBytes.reserve(static_cast<size_t>(aState.st_size));
    char chunk[8192];
    for (;;) {
        ssize_t n = read(aFd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return fstat(aFd, &aState) == 0;
        }
        if (aBytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxProfileBytes)) {
            aBytes.clear();
            return false;
        }
        aBytes.append(chunk, static_cast<size_t>(n));
    }
}

// The file's bytes; false when it is missing, unreadable or too big (it then reads as empty).
bool ReadBytes(const std::string& aNative, std::string& aBytes)
{
    aBytes.clear();
    int fd = open(aNative.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st
    {};
    bool ok = ReadOpenFile(fd, aBytes, st);
    close(fd);
    if (!ok) {
        aBytes.clear();
    }
    return ok;
}

// Replaces the file by a renamed temporary one, so that a failed write leaves the old text whole.
BOOL WriteBytes(const std::string& aNative, const std::string& aBytes)
{
    std::string target = aNative;
    char resolved[PATH_MAX];
    if (realpath(aNative.c_str(), resolved) != nullptr) {
        target = resolved; // a link keeps pointing to the file it names
    }
    struct stat old
    {};
    bool existed = stat(target.c_str(), &old) == 0;
    std::string temporary = target + ".kwtmp" + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0) {
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    }
    if (fd < 0) {
        return KwFilesFailFromErrno(target);
    }
    bool ok = (!existed || fchmod(fd, old.st_mode & 07777) == 0) && KwFilesWriteAll(fd, aBytes.data(), aBytes.size());
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        SetLastError(KwFilesErrorFromErrno(error));
        return FALSE;
    }
    return TRUE;
}

// A parsed file is kept while its state (file, size, change times) stays. A state younger than the file system's
// time step could hide a change of the same size within that step, so such a file is read again and its parse
// reused only when the bytes are the same.
constexpr long long kSettledNs = 50'000'000;
constexpr size_t kMaxCachedBytes = size_t{1} << 20;
constexpr size_t kMaxCachedFiles = 16;

struct CKwCachedProfile
{
    struct stat m_State
    {};
    bool m_bSettled = false;
    bool m_bHeld = false; // read while held: answers without looking at the file
    bool m_bMissing = false; // a held file that was not there
    std::string m_Bytes;
    std::shared_ptr<const CKwProfileText> m_Text;
};

std::map<std::string, CKwCachedProfile>& ProfileCache()
{
    static auto* cache = new std::map<std::string, CKwCachedProfile>;
    return *cache;
}

long long TimeNs(const struct timespec& aTime)
{
    return static_cast<long long>(aTime.tv_sec) * 1'000'000'000LL + aTime.tv_nsec;
}

bool IsSettled(const struct stat& aState)
{
    struct timespec now
    {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long limit = TimeNs(now) - kSettledNs;
    return TimeNs(aState.st_mtim) < limit && TimeNs(aState.st_ctim) < limit;
}

const std::shared_ptr<const CKwProfileText>& EmptyProfile()
{
    static auto* empty = new std::shared_ptr<const CKwProfileText>(std::make_shared<CKwProfileText>(std::string()));
    return *empty;
}

// Hold counts by native path, under the profile lock.
std::map<std::string, int>& HeldProfiles()
{
    static auto* held = new std::map<std::string, int>;
    return *held;
}

// Called with the profile lock held: a write changes the file under it.
void ForgetProfile(const std::string& aNative)
{
    ProfileCache().erase(aNative);
}

std::shared_ptr<const CKwProfileText> ReadProfile(LPCSTR aFileName)
{
    if (aFileName == nullptr || *aFileName == '\0') {
        return EmptyProfile();
    }
    std::string native = NativeProfilePath(aFileName);
    std::lock_guard<std::mutex> guard(ProfileLock());
    auto& cache = ProfileCache();
    auto found = cache.find(native);
    const bool held = HeldProfiles().count(native) != 0;
    if (held && found != cache.end() && found->second.m_bHeld) {
        return found->second.m_Text;
    }
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (found != cache.end()) {
            cache.erase(found);
        }
        if (held) {
            if (cache.size() >= kMaxCachedFiles) {
                cache.clear();
            }
            CKwCachedProfile& entry = cache[native];
            entry.m_bHeld = true;
            entry.m_bMissing = true;
            entry.m_Text = EmptyProfile();
        }
        return EmptyProfile();
    }
    struct stat before
    {};
    if (found != cache.end() && found->second.m_bSettled && fstat(fd, &before) == 0 &&
        SameFileState(before, found->second.m_State)) {
        close(fd);
        return found->second.m_Text;
    }
    std::string bytes;
    struct stat after
    {};
    bool ok = ReadOpenFile(fd, bytes, after);
    close(fd);
    if (!ok) {
        if (found != cache.end()) {
            cache.erase(found);
        }
        return EmptyProfile();
    }
    std::shared_ptr<const CKwProfileText> text;
    if (found != cache.end() && found->second.m_Bytes == bytes) {
        text = found->second.m_Text;
    } else {
        text = std::make_shared<CKwProfileText>(bytes);
    }
    if (bytes.size() > kMaxCachedBytes) {
        if (found != cache.end()) {
            cache.erase(found);
        }
        return text;
    }
    if (found == cache.end()) {
        if (cache.size() >= kMaxCachedFiles) {
            cache.clear();
        }
        found = cache.emplace(native, CKwCachedProfile()).first;
    }
    CKwCachedProfile& entry = found->second;
    entry.m_State = after;
    entry.m_bSettled = IsSettled(after);
    entry.m_bHeld = held;
    entry.m_Bytes = std::move(bytes);
    entry.m_Text = text;
    return text;
}

DWORD CopyValue(const std::string& aText, LPSTR aBuffer, DWORD aSize)
{
    if (aBuffer == nullptr || aSize == 0) {
        return 0;
    }
    size_t n = aText.size() < aSize - 1 ? aText.size() : aSize - 1;
    memcpy(aBuffer, aText.data(), n);
    aBuffer[n] = '\0';
    return static_cast<DWORD>(n);
}

DWORD CopyList(const std::vector<std::string>& aItems, LPSTR aBuffer, DWORD aSize)
{
    if (aBuffer == nullptr || aSize == 0) {
        return 0;
    }
    std::string run;
    for (const std::string& item : aItems) {
        run += item;
        run += '\0';
    }
    if (run.size() + 1 <= aSize) {
        memcpy(aBuffer, run.data(), run.size());
        aBuffer[run.size()] = '\0';
        if (run.empty() && aSize > 1) {
            aBuffer[1] = '\0';
        }
        return static_cast<DWORD>(run.size());
    }
    if (aSize < 2) {
        aBuffer[0] = '\0';
        return 0;
    }
    memcpy(aBuffer, run.data(), aSize - 2);
    aBuffer[aSize - 2] = '\0';
    aBuffer[aSize - 1] = '\0';
    return aSize - 2;
}

std::string DefaultText(LPCSTR aDefault)
{
    std::string text = aDefault != nullptr ? aDefault : "";
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Line breaks inside a written name or value would make new lines of the file: such a text is refused.
bool HasLineBreak(LPCSTR aText)
{
    return aText != nullptr && strpbrk(aText, "\r\n") != nullptr;
}

} // namespace

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aDefault, LPSTR aBuffer, DWORD aSize,
                               LPCSTR aFileName)
{
    if (aBuffer == nullptr || aSize == 0) {
        return 0;
    }
    std::shared_ptr<const CKwProfileText> profile = ReadProfile(aFileName);
    if (aSection == nullptr) {
        return CopyList(profile->SectionNames(), aBuffer, aSize);
    }
    if (aKey == nullptr) {
        std::vector<std::string> keys = profile->KeyNames(aSection);
        return keys.empty() ? CopyValue(DefaultText(aDefault), aBuffer, aSize) : CopyList(keys, aBuffer, aSize);
    }
    const std::string* value = profile->FindValue(aSection, aKey);
    if (value == nullptr) {
        return CopyValue(DefaultText(aDefault), aBuffer, aSize);
    }
    return CopyValue(CKwProfileText::Unquote(*value), aBuffer, aSize);
}

UINT GetPrivateProfileIntA(LPCSTR aSection, LPCSTR aKey, INT aDefault, LPCSTR aFileName)
{
    if (aSection == nullptr || aKey == nullptr) {
        return static_cast<UINT>(aDefault);
    }
    std::shared_ptr<const CKwProfileText> profile = ReadProfile(aFileName);
    const std::string* found = profile->FindValue(aSection, aKey);
    if (found == nullptr) {
        return static_cast<UINT>(aDefault);
    }
    std::string value = CKwProfileText::Unquote(*found);
    if (value.empty()) {
        return static_cast<UINT>(aDefault);
    }
    size_t i = 0;
    bool negative = false;
    if (value[0] == '+' || value[0] == '-') {
        negative = value[0] == '-';
        ++i;
    }
    UINT result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        result = result * 10u + static_cast<UINT>(value[i] - '0');
    }
    return negative ? 0u - result : result;
}

DWORD GetPrivateProfileSectionA(LPCSTR aSection, LPSTR aBuffer, DWORD aSize, LPCSTR aFileName)
{
    if (aBuffer == nullptr || aSize == 0) {
        return 0;
    }
    if (aSection == nullptr) {
        return CopyList({}, aBuffer, aSize);
    }
    return CopyList(ReadProfile(aFileName)->SectionLines(aSection), aBuffer, aSize);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR aBuffer, DWORD aSize, LPCSTR aFileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, aBuffer, aSize, aFileName);
}

BOOL WritePrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aValue, LPCSTR aFileName)
{
    if (aSection == nullptr && aKey == nullptr && aValue == nullptr) {
        return FALSE; // the cache flush of Win32: a kept parse is checked against its file on every read
    }
    if (aSection == nullptr || aFileName == nullptr || *aFileName == '\0' || HasLineBreak(aSection) ||
        HasLineBreak(aKey) || HasLineBreak(aValue) || CKwProfileText::Trim(aSection).empty() ||
        (aKey != nullptr && CKwProfileText::Trim(aKey).empty())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(ProfileLock());
    std::string native = NativeProfilePath(aFileName);
    ForgetProfile(native);
    std::string bytes;
    bool present = ReadBytes(native, bytes);
    struct stat st
    {};
    if (!present && lstat(native.c_str(), &st) == 0) {
        // There but unreadable or too big: rewriting it would lose what it holds.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    CKwProfileText profile(bytes);
    bool changed = false;
    if (aKey == nullptr) {
        changed = profile.RemoveSection(aSection);
    } else if (aValue == nullptr) {
        changed = profile.RemoveKey(aSection, aKey);
    } else {
        changed = profile.SetValue(aSection, aKey, aValue);
    }
    if (!changed && (present || aKey == nullptr || aValue == nullptr)) {
        return TRUE;
    }
    return WriteBytes(native, profile.ToBytes());
}

void KwPlatformHoldProfile(LPCSTR aFileName)
{
    if (aFileName == nullptr || *aFileName == '\0') {
        return;
    }
    std::string native = NativeProfilePath(aFileName);
    std::lock_guard<std::mutex> guard(ProfileLock());
    ++HeldProfiles()[native];
}

void KwPlatformReleaseProfile(LPCSTR aFileName)
{
    if (aFileName == nullptr || *aFileName == '\0') {
        return;
    }
    std::string native = NativeProfilePath(aFileName);
    std::lock_guard<std::mutex> guard(ProfileLock());
    auto held = HeldProfiles().find(native);
    if (held == HeldProfiles().end() || --held->second > 0) {
        return;
    }
    HeldProfiles().erase(held);
    auto found = ProfileCache().find(native);
    if (found == ProfileCache().end()) {
        return;
    }
    if (found->second.m_bMissing) {
        ProfileCache().erase(found);
    } else {
        found->second.m_bHeld = false; // checked against the file again from now on
    }
}
}

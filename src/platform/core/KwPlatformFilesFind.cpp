/*
 * Lists folder entries through find handles. FindFirstFileA does all the disk work: it splits the
 * pattern, collects the matching entries and stores them in a process-wide table under a new id.
 * FindNextFileA only steps through that stored list, and FindClose drops it, so a find that is not
 * closed keeps its entries in memory. One mutex guards the table and the position of every find in
 * it.
 */
#include "KwPlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal/KwPlatformFilesInternal.h"

namespace {

// '*' any run, '?' one character, ASCII case ignored.
bool WildcardMatch(const char* aPattern, const char* aName)
{
    // Where to resume after a mismatch: the pattern behind the last '*', and the name position
    // where that run ends. Only the last '*' is remembered, as a later one can make up for
    // whatever an earlier one took.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*aName != '\0') {
        // Tested before the literal comparison, or a '*' in the name would use up the pattern's
        // '*' as a plain character.
        if (*aPattern == '*') {
            starPattern = ++aPattern;
            starName = aName;
        } else if (*aPattern == '?' ||
                   tolower(static_cast<unsigned char>(*aPattern)) == tolower(static_cast<unsigned char>(*aName))) {
            ++aPattern;
            ++aName;
        } else if (starPattern != nullptr) {
            // The last '*' takes one more character and the rest is tried again. "*ab" on "aab"
            // fails at the second 'a', resumes with "ab" against "ab" and matches.
            aPattern = starPattern;
            aName = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run.
    while (*aPattern == '*') {
        ++aPattern;
    }
    return *aPattern == '\0';
}

// The name with ASCII letters lowered: the key of the listing's order.
std::string LowerKey(const char* aName)
{
    std::string key(aName);
    for (char& c : key) {
        // The cast matters: tolower is undefined for negative char values other than EOF.
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

struct CKwFindState
{
    std::vector<WIN32_FIND_DATAA> m_entries;
    // Index of the entry FindNextFileA hands out next; equal to the size when the list is used up.
    size_t m_next = 0;
};

// Find handles: ids of their own range, from a counter, never a pointer.
constexpr uint32_t kFindIdBase = 0x40000000u;
// Ids run from 0x40000000 to 0x7FFFFFFE, so none is null or INVALID_HANDLE_VALUE.
constexpr uint32_t kFindIdSpan = 0x3FFFFFFFu;

struct CKwFindTable
{
    std::mutex m_lock;
    std::unordered_map<uint32_t, CKwFindState> m_finds;
    uint32_t m_next = 0;
};

CKwFindTable& FindTable()
{
    // Never deleted, so finds still work in code that runs while the process's static objects are
    // destroyed.
    static CKwFindTable* s_table = new CKwFindTable();
    return *s_table;
}

// aDirFd: the folder opened, so each entry is looked up from it rather than by its whole path again.
bool FillEntry(const std::string& aFolder, int aDirFd, const std::string& aName, WIN32_FIND_DATAA& aData)
{
    std::string native = aFolder == "/" ? "/" + aName : aFolder + "/" + aName;
    struct stat st
    {};
    // Neither call follows a link, so both describe the entry itself. A single name comes with -1,
    // as no folder was opened for it.
    int rc = aDirFd >= 0 ? fstatat(aDirFd, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) : lstat(native.c_str(), &st);
    // cFileName needs room for the NUL, so MAX_PATH - 1 characters is the longest name that fits.
    // Callers treat a longer one like an entry that has vanished.
    if (rc != 0 || aName.size() >= MAX_PATH) {
        return false;
    }
    // Also leaves the alternate name empty and the reserved fields 0.
    memset(&aData, 0, sizeof(aData));
    aData.dwFileAttributes = KwFilesAttributesOf(native, aName, st);
    KwFilesToFileTime(st.st_ctim, aData.ftCreationTime);
    KwFilesToFileTime(st.st_atim, aData.ftLastAccessTime);
    KwFilesToFileTime(st.st_mtim, aData.ftLastWriteTime);
    ULONGLONG size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
    // 5 GiB is 0x140000000: high half 1, low half 0x40000000.
    aData.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    aData.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    memcpy(aData.cFileName, aName.c_str(), aName.size() + 1);
    return true;
}

} // namespace

extern "C" {

HANDLE FindFirstFileA(LPCSTR aPattern, LPWIN32_FIND_DATAA aData)
{
    if (aPattern == nullptr || aData == nullptr || *aPattern == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string native = KwPlatformToNativePath(aPattern);
    size_t slash = native.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    // A pattern ending in a separator, such as "C:\logs\", names nothing to look for.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern == "*.*") {
        pattern = "*"; // every name, with or without a dot
    }
    CKwFindState state;
    // A plain name is looked up directly, without reading the folder, so here its case must match;
    // with a wildcard it need not.
    if (pattern.find_first_of("*?") == std::string::npos) {
        WIN32_FIND_DATAA entry;
        if (!FillEntry(folder, -1, pattern, entry)) {
            struct stat st
            {};
            // Asks for the folder itself to tell a missing entry from a missing folder.
            SetLastError(stat(folder.c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        state.m_entries.push_back(entry);
    } else {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        // Each name beside its lowered form, so that sorting compares plain bytes.
        std::vector<std::pair<std::string, std::string>> names;
        while (dirent* item = readdir(dir)) {
            if (WildcardMatch(pattern.c_str(), item->d_name)) {
                names.emplace_back(LowerKey(item->d_name), item->d_name);
            }
        }
        // A snapshot in name order, case ignored (names equal but for case in byte order): deleting entries while
        // listing them is safe and the order is stable.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            WIN32_FIND_DATAA entry;
            // Uses the descriptor of dir, so closedir has to wait until this loop is done.
            if (FillEntry(folder, dirfd(dir), name.second, entry)) {
                state.m_entries.push_back(entry);
            }
        }
        closedir(dir);
    }
    // Also reached when names matched but none of them could be filled in.
    if (state.m_entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *aData = state.m_entries[0];
    // Entry 0 has just been handed out.
    state.m_next = 1;
    CKwFindTable& table = FindTable();
    // Taken only now, so that reading a large folder does not hold up other finds.
    std::lock_guard<std::mutex> guard(table.m_lock);
    for (;;) {
        uint32_t id = kFindIdBase + table.m_next;
        table.m_next = (table.m_next + 1) % kFindIdSpan;
        // After the counter wraps, an id may still belong to an open find; it is skipped.
        if (table.m_finds.find(id) == table.m_finds.end()) {
            table.m_finds.emplace(id, std::move(state));
            return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
        }
    }
}

BOOL FindNextFileA(HANDLE aFind, LPWIN32_FIND_DATAA aData)
{
    CKwFindTable& table = FindTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    auto it = table.m_finds.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(aFind)));
    // The lookup cut the handle to 32 bits, so 0x140000000 would pass for 0x40000000 without the
    // range test.
    if (reinterpret_cast<uintptr_t>(aFind) > 0xFFFFFFFFu || it == table.m_finds.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (aData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwFindState& state = it->second;
    // The find stays open at its end: further calls give the same error until FindClose.
    if (state.m_next >= state.m_entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *aData = state.m_entries[state.m_next++];
    return TRUE;
}

BOOL FindClose(HANDLE aFind)
{
    CKwFindTable& table = FindTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    auto it = table.m_finds.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(aFind)));
    if (reinterpret_cast<uintptr_t>(aFind) > 0xFFFFFFFFu || it == table.m_finds.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Frees the stored entries; the id is then invalid until the counter comes round to it again.
    table.m_finds.erase(it);
    return TRUE;
}

} // extern "C"

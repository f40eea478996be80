/*
 * Provides the Windows module and version calls on top of the Linux dynamic loader. A handle is a
 * number that indexes one process-wide table, where real libraries and registered fake modules
 * live side by side, while the program itself has a fixed id and no entry. Loads check the forced
 * failures and the fakes first, then build candidate paths and try them with dlopen; look-ups find
 * what is already loaded and pass the loader handle through the same registration step. That step
 * settles who owns the dlopen reference, which FreeLibrary later relies on. The version calls are
 * separate and answer from a configurable profile under its own lock.
 */
#include "KwPlatformModules.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "KwPlatformFiles.h"
#include "internal/KwPlatformFilesInternal.h"

namespace {

constexpr uint32_t kModuleIdBase = 0x00010000u; // above MAKEINTRESOURCE values, far below 2^32
// The program owns the base id itself. Table ids start one above it, so an entry can never be
// mistaken for the program.
constexpr uint32_t kProgramId = kModuleIdBase;

// Works on its own copy of the text. The cast to unsigned char matters: tolower is undefined for
// negative values, which bytes above 0x7F would be where char is signed.
std::string Lower(std::string aText)
{
    for (char& c : aText) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return aText;
}

// Just the text is lowered, so aSuffix has to be passed in lower case or it never matches.
bool EndsWithNoCase(const std::string& aText, const char* aSuffix)
{
    size_t n = strlen(aSuffix);
    return aText.size() >= n && Lower(aText.substr(aText.size() - n)) == aSuffix;
}

// Accepts both separators, because callers pass Windows-style names as well as Linux paths.
std::string LastComponent(const std::string& aPath)
{
    size_t slash = aPath.find_last_of("/\\");
    return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

// The key a fake module is known by: file name, lower case, without "lib"/".so" or ".dll".
std::string FakeKey(const char* aName)
{
    std::string base = Lower(LastComponent(aName));
    if (EndsWithNoCase(base, ".dll")) {
        base.resize(base.size() - 4);
    } else if (EndsWithNoCase(base, ".so") && base.compare(0, 3, "lib") == 0) {
        // "libfoo.so" has 9 characters: skipping 3 and keeping 9 - 6 = 3 leaves "foo". "Foo.dll",
        // "foo" and "libfoo.so" therefore share one key.
        base = base.substr(3, base.size() - 6);
    }
    return base;
}

// "X.dll" / "X" -> "libX.so"; "libX.so" and other names as they are.
std::string MapFileName(const std::string& aBase)
{
    // The suffix test ignores case but the stem keeps its own: "Foo.DLL" becomes "libFoo.so".
    // FindInFolder later makes up for files whose case differs.
    if (EndsWithNoCase(aBase, ".dll")) {
        return "lib" + aBase.substr(0, aBase.size() - 4) + ".so";
    }
    // The second test keeps versioned names such as "libm.so.6", which do not end in ".so".
    if (EndsWithNoCase(aBase, ".so") || aBase.find(".so.") != std::string::npos) {
        return aBase;
    }
    if (aBase.find('.') == std::string::npos) {
        return "lib" + aBase + ".so";
    }
    return aBase;
}

// One known module. For a real library the loader references held through this entry are
// m_references plus one if m_pinned; the entry goes away when both are gone. A fake has no loader
// handle and stays until it is unregistered.
struct CKwModuleEntry
{
    void* m_dl = nullptr; // null for a fake module
    std::string m_path; // Linux path of a real library, registered name of a fake one
    std::string m_key; // fake modules: FakeKey of the name
    bool m_fake = false;
    bool m_pinned = false; // first found by a look-up (linked, or loaded by others): keeps one loader reference
    int m_references = 0; // LoadLibraryA references
    std::map<std::string, FARPROC> m_exports;
    // Leads from an ordinal to a name, which is then looked up in m_exports; an ordinal without a
    // matching export resolves to nothing.
    std::map<WORD, std::string> m_ordinals;
};

// The state shared by the module calls of every thread. The methods do not lock, so the caller
// holds m_lock around them and for as long as it uses an entry.
struct CKwModuleTable
{
    std::recursive_mutex m_lock; // never held across dlopen/dlclose (library constructors may call back)
    std::unordered_map<uint32_t, CKwModuleEntry> m_entries;
    std::set<std::string> m_failing; // FakeKey of names whose load is made to fail
    uint32_t m_next = kModuleIdBase + 1;

    // Works because dlopen returns the same handle for an object that is already loaded. 0 can
    // mean "not found" since the ids start far above it.
    uint32_t FindDl(void* aDl)
    {
        for (auto& [id, entry] : m_entries) {
            if (!entry.m_fake && entry.m_dl == aDl) {
                return id;
            }
        }
        return 0;
    }

    uint32_t FindFake(const std::string& aKey)
    {
        for (auto& [id, entry] : m_entries) {
            if (entry.m_fake && entry.m_key == aKey) {
                return id;
            }
        }
        return 0;
    }

    // Ids count upwards and a freed one is not handed out again until the counter has wrapped at
    // 0x7FFFFFFF. A stale handle is thus rejected as unknown instead of soon naming a different
    // module. The search of m_entries skips ids still in use after a wrap.
    uint32_t Add(CKwModuleEntry aEntry)
    {
        for (;;) {
            uint32_t id = m_next;
            m_next = m_next >= 0x7FFFFFFFu ? kModuleIdBase + 1 : m_next + 1;
            if (m_entries.find(id) == m_entries.end()) {
                m_entries.emplace(id, std::move(aEntry));
                return id;
            }
        }
    }
};

CKwModuleTable& Table()
{
    // Allocated once and never deleted, so library destructors that run while the process exits
    // can still use the table.
    static CKwModuleTable* s_table = new CKwModuleTable();
    return *s_table;
}

HMODULE ToHandle(uint32_t aId)
{
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(aId));
}

uint32_t ToId(HMODULE aModule)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(aModule);
    // A value wider than 32 bits cannot be one of these ids; it becomes 0, which no entry has,
    // instead of being cut down to an id that might exist.
    return value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(value);
}

// "/a/b.so" gives "/a", "/b.so" gives "/", and a bare "b.so" gives an empty string, which callers
// treat as no folder.
std::string FolderOf(const std::string& aPath)
{
    size_t slash = aPath.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? "/" : aPath.substr(0, slash);
}

// Callback of dl_iterate_phdr. Names without a leading slash, such as the main program's empty
// one, have no usable folder and are skipped; returning 0 keeps the iteration going.
int CollectFolder(dl_phdr_info* aInfo, size_t aSize, void* aFolders)
{
    (void)aSize;
    if (aInfo->dlpi_name != nullptr && aInfo->dlpi_name[0] == '/') {
        std::string folder = FolderOf(aInfo->dlpi_name);
        auto* folders = static_cast<std::vector<std::string>*>(aFolders);
        if (!folder.empty() && std::find(folders->begin(), folders->end(), folder) == folders->end()) {
            folders->push_back(folder);
        }
    }
    return 0;
}

// The order is the priority, since LoadLibraryA takes the first folder that has the file: the
// program's folder, then those of the objects loaded right now, then the entries of
// KW_MODULE_PATH. The list is rebuilt on each call because loaded objects come and go.
std::vector<std::string> SearchFolders()
{
    std::vector<std::string> folders;
    std::string program = FolderOf(KwPlatformProgramPath());
    if (!program.empty()) {
        folders.push_back(program);
    }
    dl_iterate_phdr(&CollectFolder, &folders);
    const char* extra = getenv("KW_MODULE_PATH");
    if (extra != nullptr) {
        std::string list(extra);
        size_t start = 0;
        // The bound includes size() so that a trailing colon ends cleanly: for "a:" the second
        // round starts at 2, finds no colon, gets an empty folder and leaves the loop. Empty parts
        // are dropped.
        while (start <= list.size()) {
            size_t colon = list.find(':', start);
            std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(folder);
            }
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
    }
    return folders;
}

bool IsFile(const std::string& aPath)
{
    struct stat st
    {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return stat(aPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file in the folder, by exact name first, then by name ignoring case.
std::string FindInFolder(const std::string& aFolder, const std::string& aFile)
{
    std::string exact = aFolder + "/" + aFile;
    if (IsFile(exact)) {
        return exact;
    }
    DIR* dir = opendir(aFolder.c_str());
    if (dir == nullptr) {
        return std::string();
    }
    std::string wanted = Lower(aFile);
    std::string found;
    // If several names differ only in case, the first one in directory order wins, and that order
    // is not defined.
    while (dirent* item = readdir(dir)) {
        if (Lower(item->d_name) == wanted && IsFile(aFolder + "/" + item->d_name)) {
            found = aFolder + "/" + item->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Asks the loader for the path it really used, which may differ from the name passed to dlopen.
// Empty when the loader has no name for the object.
std::string LoadedPath(void* aDl)
{
    link_map* map = nullptr;
    if (dlinfo(aDl, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        return map->l_name;
    }
    return std::string();
}

// Depth of LoadLibraryA's loads on this thread: the libraries' entry code runs inside them.
thread_local int t_nLoading = 0;
// Start-ups that failed inside this thread's loads (KwPlatformModuleAttachFailed).
thread_local int t_nAttachFailed = 0;

// Registers (or finds) a loader handle. aReference: counts a LoadLibraryA reference; otherwise the entry is pinned,
// unless the look-up comes from entry code inside a load on this thread (a library asking for its own handle while
// it attaches): then the load's reference follows, the look-up keeps none, and the library still unloads at its
// last FreeLibrary.
HMODULE Register(void* aDl, bool aReference)
{
    // The caller hands over exactly one dlopen reference. It is either kept, as a load reference
    // or as the pin of a new entry, or given back through surplus; losing track of it would keep
    // the library loaded for good or unload it too early.
    CKwModuleTable& table = Table();
    std::string path = LoadedPath(aDl);
    std::lock_guard<std::recursive_mutex> guard(table.m_lock);
    uint32_t id = table.FindDl(aDl);
    bool surplus = false;
    if (id == 0) {
        // Without this case a library that asks for its own handle while attaching would be
        // pinned, and FreeLibrary could never unload it.
        const bool insideLoad = !aReference && t_nLoading > 0;
        CKwModuleEntry entry;
        entry.m_dl = aDl;
        entry.m_path = path;
        entry.m_pinned = !aReference && !insideLoad;
        entry.m_references = aReference ? 1 : 0;
        id = table.Add(std::move(entry));
        surplus = insideLoad;
    } else {
        CKwModuleEntry& entry = table.m_entries[id];
        if (aReference) {
            ++entry.m_references;
        } else {
            surplus = true; // known already: a look-up adds no reference of its own
        }
    }
    if (surplus) {
        dlclose(aDl); // the entry's reference, or the load in progress, keeps it: this unloads nothing
    }
    return ToHandle(id);
}

// Drops the entry that entry code may have made for a library whose load is refused (it asked for its own handle).
void Forget(void* aDl)
{
    // Has to run before the dlclose of the refused library: the loader may reuse the handle value
    // afterwards, and FindDl would then match a later library to the old entry.
    CKwModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.m_lock);
    uint32_t id = table.FindDl(aDl);
    if (id != 0) {
        table.m_entries.erase(id);
    }
}

// The Windows version that GetVersionExA and GetVersion report, with switches that make the plain
// or the extended form of the query fail.
struct CKwVersionProfile
{
    std::mutex m_lock;
    DWORD m_platformId = VER_PLATFORM_WIN32_NT;
    DWORD m_major = 6;
    DWORD m_minor = 1;
    DWORD m_build = 7601;
    std::string m_csd = "Service Pack 1";
    bool m_failPlain = false;
    bool m_failExtended = false;

    CKwVersionProfile()
    {
        const char* text = getenv("KW_OS_VERSION");
        if (text == nullptr) {
            return;
        }
        unsigned major = 0;
        unsigned minor = 0;
        unsigned build = 0;
        char family[4] = {};
        // "nt:6.1.7601" fills four fields and "9x:4.10" three, in which case the build becomes 0.
        // With fewer than three the defaults above stay. The width 2 keeps the text and its
        // terminator within family.
        int fields = sscanf(text, "%2[a-z0-9]:%u.%u.%u", family, &major, &minor, &build);
        if (fields < 3) {
            fprintf(stderr, "KwPlatform: KW_OS_VERSION \"%s\" not understood (nt:6.1.7601 or 9x:4.10.1998)\n", text);
            return;
        }
        // Any family other than "9x" counts as NT.
        m_platformId = strcmp(family, "9x") == 0 ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
        m_major = major;
        m_minor = minor;
        m_build = fields >= 4 ? build : 0;
        // The default service pack text belongs to the default version, so it is dropped once the
        // variable sets another one.
        m_csd.clear();
    }
};

CKwVersionProfile& Version()
{
    // KW_OS_VERSION is read once, at the first version call; later changes to the environment have
    // no effect.
    static CKwVersionProfile* s_version = new CKwVersionProfile();
    return *s_version;
}

} // namespace

std::string KwPlatformModuleFileName(const char* aName)
{
    if (aName == nullptr) {
        return std::string();
    }
    std::string native = KwPlatformToNativePath(aName);
    size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) {
        return MapFileName(native);
    }
    // Just the last component is mapped and the folder is kept: "plugins/Foo.dll" becomes
    // "plugins/libFoo.so".
    return native.substr(0, slash + 1) + MapFileName(native.substr(slash + 1));
}

// Gives an empty string for an unknown handle, and for a fake module the name it was registered
// under, which need not be a path.
std::string KwPlatformModulePath(HMODULE aModule)
{
    uint32_t id = ToId(aModule);
    if (id == kProgramId) {
        return KwPlatformProgramPath();
    }
    CKwModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.m_lock);
    auto it = table.m_entries.find(id);
    return it == table.m_entries.end() ? std::string() : it->second.m_path;
}

HMODULE KwPlatformModuleFromAddress(const void* aAddress)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (aAddress == nullptr || dladdr1(aAddress, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return nullptr;
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        return ToHandle(kProgramId); // the main program has no name in the loader's list
    }
    // RTLD_NOLOAD loads nothing; it yields a handle, with one reference, for an object that is
    // already present. Register decides whether that reference is kept.
    void* dl = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    if (dl == nullptr) {
        return nullptr;
    }
    return Register(dl, false);
}

HMODULE KwPlatformLoadLibraryBeside(const char* aOwnPath, const char* aName)
{
    if (aName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = aOwnPath != nullptr ? aOwnPath : "";
    const size_t slash = path.find_last_of("/\\");
    // Keeps the slash: "/opt/app/a.so" with "b.dll" gives "/opt/app/b.dll". Without a folder in
    // aOwnPath the name stands alone and LoadLibraryA searches its usual folders.
    path.resize(slash == std::string::npos ? 0 : slash + 1);
    return LoadLibraryA((path + aName).c_str());
}

// A library constructor cannot make dlopen fail, so entry code reports the failure here and
// LoadLibraryA, waiting further up on the same thread, turns it into a refused load. Outside such
// a load there is nobody to refuse, and the message is all that happens.
void KwPlatformModuleAttachFailed(const char* aModuleName)
{
    const char* name = aModuleName != nullptr ? aModuleName : "?";
    if (t_nLoading > 0) {
        ++t_nAttachFailed;
        fprintf(stderr, "KwPlatform: start-up of %s failed\n", name);
        return;
    }
    fprintf(stderr, "KwPlatform: start-up of %s failed; the program goes on without it\n", name);
}

HMODULE KwPlatformRegisterFakeModule(const char* aName, const std::map<std::string, FARPROC>& aExports,
                                     const std::map<WORD, std::string>& aOrdinals)
{
    if (aName == nullptr || *aName == '\0') {
        return nullptr;
    }
    CKwModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.m_lock);
    std::string key = FakeKey(aName);
    uint32_t id = table.FindFake(key);
    if (id != 0) {
        // Registering a name again replaces the exports under the same id, so handles already
        // given out stay valid and see the new functions.
        table.m_entries[id].m_exports = aExports;
        table.m_entries[id].m_ordinals = aOrdinals;
        return ToHandle(id);
    }
    CKwModuleEntry entry;
    entry.m_fake = true;
    entry.m_key = key;
    entry.m_path = aName;
    entry.m_exports = aExports;
    entry.m_ordinals = aOrdinals;
    return ToHandle(table.Add(std::move(entry)));
}

void KwPlatformUnregisterFakeModule(const char* aName)
{
    if (aName == nullptr) {
        return;
    }
    CKwModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.m_lock);
    uint32_t id = table.FindFake(FakeKey(aName));
    if (id != 0) {
        // Erases the entry whatever its reference count; handles still held are rejected as
        // invalid from then on.
        table.m_entries.erase(id);
    }
}

// Names are compared by FakeKey, so any spelling of the module works. It affects later
// LoadLibraryA calls, for fakes too; handles already given out and GetModuleHandleA are untouched.
void KwPlatformSetModuleLoadFails(const char* aName, bool aFails)
{
    if (aName == nullptr) {
        return;
    }
    CKwModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.m_lock);
    if (aFails) {
        table.m_failing.insert(FakeKey(aName));
    } else {
        table.m_failing.erase(FakeKey(aName));
    }
}

void KwPlatformSetVersionProfile(DWORD aPlatformId, DWORD aMajor, DWORD aMinor, DWORD aBuild, const char* aCSDVersion)
{
    CKwVersionProfile& version = Version();
    std::lock_guard<std::mutex> guard(version.m_lock);
    version.m_platformId = aPlatformId;
    version.m_major = aMajor;
    version.m_minor = aMinor;
    version.m_build = aBuild;
    version.m_csd = aCSDVersion != nullptr ? aCSDVersion : "";
}

// aExtended selects the query that fails by the structure size the caller passes to GetVersionExA.
// GetVersion is not affected.
void KwPlatformSetVersionFails(bool aExtended, bool aFails)
{
    CKwVersionProfile& version = Version();
    std::lock_guard<std::mutex> guard(version.m_lock);
    (aExtended ? version.m_failExtended : version.m_failPlain) = aFails;
}

extern "C" {

HMODULE LoadLibraryA(LPCSTR aFileName)
{
    if (aFileName == nullptr || *aFileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CKwModuleTable& table = Table();
    std::string key = FakeKey(aFileName);
    {
        std::lock_guard<std::recursive_mutex> guard(table.m_lock);
        // Tested before the fakes, so a registered fake can be made to fail as well.
        if (table.m_failing.count(key) != 0) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        uint32_t id = table.FindFake(key);
        if (id != 0) {
            ++table.m_entries[id].m_references;
            return ToHandle(id);
        }
    }
    std::string wanted = KwPlatformModuleFileName(aFileName);
    std::vector<std::string> candidates;
    if (wanted.find('/') != std::string::npos) {
        std::string found = FindInFolder(FolderOf(wanted).empty() ? "." : FolderOf(wanted), LastComponent(wanted));
        // A name with a folder is tried in that folder alone. When nothing is found the wanted
        // path is still passed on, so that dlopen supplies the error text.
        candidates.push_back(found.empty() ? wanted : found);
    } else {
        for (const std::string& folder : SearchFolders()) {
            std::string found = FindInFolder(folder, wanted);
            if (!found.empty()) {
                candidates.push_back(found);
                break;
            }
        }
        candidates.push_back(wanted); // the system loader's own search
    }
    std::string lastError;
    for (const std::string& candidate : candidates) {
        ++t_nLoading;
        // Loads can nest, because a constructor may itself call LoadLibraryA. Comparing with the
        // count from before, and restoring it below, ties a failure to the load it happened in: an
        // inner refusal that was dealt with does not refuse the outer one.
        const int failedBefore = t_nAttachFailed;
        // RTLD_NOW makes unresolved symbols fail here, where it can be reported, instead of at the
        // first call of a function.
        void* dl = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        --t_nLoading;
        if (dl != nullptr && t_nAttachFailed != failedBefore) {
            t_nAttachFailed = failedBefore;
            Forget(dl);
            dlclose(dl);
            fprintf(stderr, "KwPlatform: LoadLibraryA(\"%s\") failed: a library's start-up refused the load\n",
                    aFileName);
            // Set last, since the destructors run by dlclose may change the last error. A refused
            // start-up ends the search; the remaining candidates are not tried.
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
        if (dl != nullptr) {
            return Register(dl, true);
        }
        const char* text = dlerror();
        // The message of the last candidate is the one reported.
        lastError = text != nullptr ? text : "unknown";
    }
    fprintf(stderr, "KwPlatform: LoadLibraryA(\"%s\") failed: %s\n", aFileName, lastError.c_str());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE aModule)
{
    uint32_t id = ToId(aModule);
    // The program cannot be unloaded, so this succeeds without releasing anything.
    if (id == kProgramId) {
        return TRUE;
    }
    CKwModuleTable& table = Table();
    void* dl = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(table.m_lock);
        auto it = table.m_entries.find(id);
        // A module known just through look-ups has no load reference to give up. Refusing here
        // protects the pin, which a dlclose would otherwise take away.
        if (it == table.m_entries.end() || it->second.m_references <= 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        CKwModuleEntry& entry = it->second;
        --entry.m_references;
        // A fake stays registered at zero references and can be loaded again.
        if (entry.m_fake) {
            return TRUE;
        }
        // Copied first, because the erase below destroys the entry.
        dl = entry.m_dl;
        if (entry.m_references == 0 && !entry.m_pinned) {
            table.m_entries.erase(it);
        }
    }
    dlclose(dl); // outside the lock: the library's destructors may call back in
    return TRUE;
}

FARPROC GetProcAddress(HMODULE aModule, LPCSTR aProcName)
{
    if (aProcName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint32_t id = ToId(aModule);
    uintptr_t nameValue = reinterpret_cast<uintptr_t>(aProcName);
    // Windows passes an ordinal in place of the name pointer: a value below 0x10000 is a number
    // and must not be read as text.
    bool byOrdinal = nameValue < 0x10000;
    WORD ordinal = static_cast<WORD>(nameValue);
    void* dl = nullptr;
    {
        CKwModuleTable& table = Table();
        std::lock_guard<std::recursive_mutex> guard(table.m_lock);
        if (id != kProgramId) {
            auto it = table.m_entries.find(id);
            if (it == table.m_entries.end()) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            CKwModuleEntry& entry = it->second;
            if (entry.m_fake) {
                std::string name;
                if (byOrdinal) {
                    auto ord = entry.m_ordinals.find(ordinal);
                    name = ord == entry.m_ordinals.end() ? std::string() : ord->second;
                } else {
                    name = aProcName;
                }
                auto found = entry.m_exports.find(name);
                if (name.empty() || found == entry.m_exports.end() || found->second == nullptr) {
                    SetLastError(ERROR_PROC_NOT_FOUND);
                    return nullptr;
                }
                return found->second;
            }
            dl = entry.m_dl;
        }
    }
    if (dl == nullptr) {
        dl = dlopen(nullptr, RTLD_LAZY); // the program and what it is linked with
    }
    std::string name;
    if (byOrdinal) {
        // dlsym cannot look up by number, so a library can export this table of ordinals and
        // names, ended by a null name. Without the table the name stays empty and the call ends in
        // ERROR_PROC_NOT_FOUND.
        auto* ordinals = static_cast<const KwPlatformOrdinal*>(dlsym(dl, "KwPlatformOrdinalTable"));
        for (const KwPlatformOrdinal* o = ordinals; o != nullptr && o->m_name != nullptr; ++o) {
            if (o->m_ordinal == ordinal) {
                name = o->m_name;
                break;
            }
        }
    } else {
        name = aProcName;
    }
    // dlsym on a library handle also searches the libraries it depends on, so the function found
    // may come from one of those.
    void* symbol = name.empty() ? nullptr : dlsym(dl, name.c_str());
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Searches from the cheapest source to the widest: fakes, known entries, the program, then the
// loader's list. The handle carries no load reference, so it must not be passed to FreeLibrary
// unless LoadLibraryA was called too.
HMODULE GetModuleHandleA(LPCSTR aModuleName)
{
    if (aModuleName == nullptr) {
        return ToHandle(kProgramId);
    }
    CKwModuleTable& table = Table();
    std::string wanted = Lower(LastComponent(KwPlatformModuleFileName(aModuleName)));
    {
        std::lock_guard<std::recursive_mutex> guard(table.m_lock);
        uint32_t id = table.FindFake(FakeKey(aModuleName));
        if (id != 0) {
            return ToHandle(id);
        }
        for (auto& [entryId, entry] : table.m_entries) {
            if (!entry.m_fake && Lower(LastComponent(entry.m_path)) == wanted) {
                return ToHandle(entryId);
            }
        }
    }
    // Compared with the name as given, not the mapped one, because the mapping would turn a
    // program called "app" into "libapp.so".
    if (Lower(LastComponent(KwPlatformProgramPath())) == Lower(LastComponent(aModuleName))) {
        return ToHandle(kProgramId);
    }
    // Linked or loaded by someone else: find it among the loaded objects by file name.
    struct CKwSearch
    {
        std::string m_wanted;
        std::string m_found;
    } search{wanted, std::string()};
    dl_iterate_phdr(
        [](dl_phdr_info* aInfo, size_t, void* aSearch) -> int {
            auto* s = static_cast<CKwSearch*>(aSearch);
            if (aInfo->dlpi_name != nullptr && aInfo->dlpi_name[0] != '\0' &&
                Lower(LastComponent(aInfo->dlpi_name)) == s->m_wanted) {
                s->m_found = aInfo->dlpi_name;
                // A non-zero result stops the iteration at the first match.
                return 1;
            }
            return 0;
        },
        &search);
    if (!search.m_found.empty()) {
        void* dl = dlopen(search.m_found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        // Null if the object was unloaded between the search and this call; the module then counts
        // as not found.
        if (dl != nullptr) {
            return Register(dl, false);
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL GetVersionExA(LPOSVERSIONINFOA aVersionInfo)
{
    if (aVersionInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller must fill in the size field beforehand: it tells which of the two structures the
    // memory holds, and any other size is refused before anything is written.
    bool extended = aVersionInfo->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
    if (!extended && aVersionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    CKwVersionProfile& version = Version();
    std::lock_guard<std::mutex> guard(version.m_lock);
    if (extended ? version.m_failExtended : version.m_failPlain) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    aVersionInfo->dwMajorVersion = version.m_major;
    aVersionInfo->dwMinorVersion = version.m_minor;
    aVersionInfo->dwBuildNumber = version.m_build;
    aVersionInfo->dwPlatformId = version.m_platformId;
    memset(aVersionInfo->szCSDVersion, 0, sizeof(aVersionInfo->szCSDVersion));
    // One byte less than the array is copied into cleared memory, so a long text is cut but still
    // terminated.
    strncpy(aVersionInfo->szCSDVersion, version.m_csd.c_str(), sizeof(aVersionInfo->szCSDVersion) - 1);
    if (extended) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(aVersionInfo);
        ex->wServicePackMajor = static_cast<WORD>(version.m_csd.empty() ? 0 : 1);
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = 1; // a workstation
        ex->wReserved = 0;
    }
    return TRUE;
}

DWORD GetVersion()
{
    CKwVersionProfile& version = Version();
    std::lock_guard<std::mutex> guard(version.m_lock);
    // Packed as Windows does it, major in the low byte and minor in the next: 6.1 build 7601 gives
    // 0x1DB10106. For the 9x family the top bit is set and the build left out, so 4.10 gives
    // 0x80000A04.
    DWORD value = (version.m_major & 0xFF) | ((version.m_minor & 0xFF) << 8);
    if (version.m_platformId == VER_PLATFORM_WIN32_NT) {
        value |= (version.m_build & 0x7FFF) << 16;
    } else {
        value |= 0x80000000u;
    }
    return value;
}

} // extern "C"

/*
 * Answers Windows queries about special folders and drives on a POSIX system. Folder names come
 * from KW_ variables through KwFilesEnvOr, with defaults built from XDG variables, the home folder
 * or a fixed Windows path; the profile and program folders have no such variable.
 * SHGetSpecialFolderPathA keeps two spellings of a folder: the native one is checked and created
 * on disk, the Windows one goes to the caller.
 */
#include "KwPlatformFiles.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "internal/KwPlatformFilesInternal.h"

namespace {

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    struct passwd pw
    {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also gives 0 when the user has no entry, and then only found tells, so both are
    // tested.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found != nullptr && pw.pw_dir != nullptr) {
        // pw_dir points into the local buffer; the returned std::string copies it before that goes
        // away.
        return pw.pw_dir;
    }
    return "/tmp";
}

std::string XdgOr(const char* aXdgName, const char* aUnderHome)
{
    const char* value = getenv(aXdgName);
    if (value != nullptr && value[0] == '/') { // XDG: relative values are to be ignored
        return value;
    }
    return HomeFolder() + aUnderHome;
}

// Creates the folder and the missing ones above it, each with mode 0700.
bool MakeFolders(const std::string& aNative)
{
    std::string path = KwFilesStripTrailingSlash(aNative);
    struct stat st
    {};
    if (stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    size_t slash = path.find_last_of('/');
    // With only /a present, /a/b/c climbs to /a, then makes /a/b and /a/b/c on the way back. A
    // slash at position 0 means the parent is the root, which ends the climb.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        return false;
    }
    // Another process can make the folder between the stat and this call, so EEXIST counts as
    // success.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

extern "C" {

UINT GetWindowsDirectoryA(LPSTR aBuffer, UINT aSize)
{
    return KwFilesCopyOut(KwFilesEnvOr("KW_WINDOWS_DIR", "C:\\Windows"), aBuffer, aSize);
}

BOOL SHGetSpecialFolderPathA(HWND aOwner, LPSTR aPath, int aFolder, BOOL aCreate)
{
    (void)aOwner;
    if (aPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool create = aCreate != FALSE || (aFolder & CSIDL_FLAG_CREATE) != 0;
    std::string native;
    std::string windows; // set for kinds that are given in Windows form
    switch (aFolder & 0xFF) {
    case CSIDL_APPDATA:
        native = KwFilesEnvOr("KW_APPDATA_DIR", XdgOr("XDG_CONFIG_HOME", "/.config"));
        break;
    case CSIDL_LOCAL_APPDATA:
        native = KwFilesEnvOr("KW_LOCAL_APPDATA_DIR", XdgOr("XDG_DATA_HOME", "/.local/share"));
        break;
    case CSIDL_COMMON_APPDATA:
        native = KwFilesEnvOr("KW_COMMON_APPDATA_DIR",
                              KwFilesEnvOr("KW_LOCAL_APPDATA_DIR", XdgOr("XDG_DATA_HOME", "/.local/share")));
        break;
    case CSIDL_INTERNET_CACHE:
        native = KwFilesEnvOr("KW_CACHE_DIR", XdgOr("XDG_CACHE_HOME", "/.cache"));
        break;
    case CSIDL_PERSONAL:
        native = KwFilesEnvOr("KW_DOCUMENTS_DIR", HomeFolder() + "/Documents");
        break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        native = KwFilesEnvOr("KW_DESKTOP_DIR", HomeFolder() + "/Desktop");
        break;
    case CSIDL_PROFILE:
        native = HomeFolder();
        break;
    case CSIDL_WINDOWS:
        windows = KwFilesEnvOr("KW_WINDOWS_DIR", "C:\\Windows");
        break;
    case CSIDL_SYSTEM:
        windows = KwFilesEnvOr("KW_WINDOWS_DIR", "C:\\Windows") + "\\system32";
        break;
    case CSIDL_PROGRAM_FILES: {
        std::string program = KwPlatformProgramPath();
        size_t slash = program.find_last_of('/');
        // /opt/kw/app gives /opt/kw, while /app keeps its one slash and gives / instead of an
        // empty name.
        native = slash == std::string::npos ? std::string(".") : program.substr(0, slash == 0 ? 1 : slash);
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An empty windows means that the switch filled native; the form that was filled is the source
    // of the other.
    if (windows.empty()) {
        native = KwFilesStripTrailingSlash(KwFilesCollapseSeparators(native));
        windows = KwPlatformFromNativePath(native.c_str());
    } else {
        native = KwFilesStripTrailingSlash(KwPlatformToNativePath(windows.c_str()));
    }
    struct stat st
    {};
    bool exists = stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!exists && !(create && MakeFolders(native))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // aPath comes without a size, so the caller must provide MAX_PATH bytes; at most MAX_PATH - 1
    // characters pass, to leave room for the terminator.
    if (windows.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(aPath, windows.c_str(), windows.size() + 1);
    return TRUE;
}

DWORD GetLogicalDrives()
{
    // Bit 2 is C, which is reported even without a variable; KW_DRIVE_D_ROOT adds bit 3, giving 4
    // + 8 = 12.
    DWORD drives = 1u << 2;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("KW_DRIVE_") + letter + "_ROOT";
        const char* value = getenv(name.c_str());
        if (value != nullptr && *value != '\0') {
            drives |= 1u << (letter - 'A');
        }
    }
    return drives;
}

UINT GetDriveTypeA(LPCSTR aRootPath)
{
    std::string native = ".";
    if (aRootPath != nullptr) {
        // Only the letter and the colon count. An empty string fails the letter test first, so
        // nothing after its terminator is read.
        if (!(isalpha(static_cast<unsigned char>(aRootPath[0])) && aRootPath[1] == ':')) {
            return DRIVE_NO_ROOT_DIR;
        }
        native = KwFilesDriveRoot(aRootPath[0]);
    }
    struct stat st
    {};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

UINT GetSystemDirectoryA(LPSTR aBuffer, UINT aSize)
{
    return KwFilesCopyOut(KwFilesEnvOr("KW_WINDOWS_DIR", "C:\\Windows") + "\\system32", aBuffer, aSize);
}

} // extern "C"

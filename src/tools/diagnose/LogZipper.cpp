#include "LogZipper.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "internal/DebugText.h"

namespace {

bool StartsWithNoCase(const CKwString& aText, const CKwString& aPrefix)
{
    if (aText.size() < aPrefix.size())
        return false;
    for (size_t i = 0; i < aPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(aText[i])) != std::tolower(static_cast<unsigned char>(aPrefix[i])))
            return false;
    }
    return true;
}

} // namespace

CLogZipper::~CLogZipper()
{
    CloseZip();
}

bool CLogZipper::OpenZip(const char* aPath, const char* aBaseFolder, bool aAppend)
{
    CloseZip();
    if (aPath == nullptr || *aPath == '\0')
        return false;
    std::string native = KwPlatformToNativePath(aPath);
    struct stat info
    {};
    bool exists = ::lstat(native.c_str(), &info) == 0;
    // Never through a link: the archive is written where the name says.
    if (exists && !S_ISREG(info.st_mode))
        return false;
    m_hZip = zipOpen64(native.c_str(), aAppend && exists ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (m_hZip == nullptr)
        return false;
    m_strBase = aBaseFolder != nullptr && *aBaseFolder != '\0' ? CKwString(aBaseFolder) : KwDebugFolderOf(aPath);
    if (!m_strBase.empty() && m_strBase.back() != '\\' && m_strBase.back() != '/')
        m_strBase += '\\';
    return true;
}

bool CLogZipper::AddFileToZip(const char* aPath, bool aIgnorePath)
{
    if (m_hZip == nullptr || aPath == nullptr)
        return false;
    CKwString path = aPath;
    if (!aIgnorePath && (path.rfind("..\\", 0) == 0 || path.find("\\..\\") != CKwString::npos))
        return false;
    bool hasDrive = path.find(':') != CKwString::npos;
    CKwString full = hasDrive ? path : m_strBase + path;
    CKwString name;
    if (aIgnorePath) {
        size_t cut = path.find_last_of("\\/");
        name = cut == CKwString::npos ? path : path.substr(cut + 1);
    } else if (hasDrive) {
        if (!StartsWithNoCase(path, m_strBase))
            return false;
        name = path.substr(m_strBase.size());
    } else {
        name = path.rfind(".\\", 0) == 0 ? path.substr(2) : path;
    }
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    std::string native = KwPlatformToNativePath(full.c_str());
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    zip_fileinfo entry{};
    tm local{};
    localtime_r(&info.st_mtime, &local);
    entry.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    entry.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    entry.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    entry.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    entry.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    entry.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    entry.external_fa = static_cast<uLong>(info.st_mode & 0777) << 16;
    bool ok = zipOpenNewFileInZip64(m_hZip, name.c_str(), &entry, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, info.st_size >= 0xFFFFFFFFLL ? 1 : 0) == ZIP_OK;
    unsigned long long bytes = 0;
    char block[2048];
    while (ok) {
        ssize_t n = ::read(fd, block, sizeof(block));
        if (n == 0)
            break;
        if (n < 0 || zipWriteInFileInZip(m_hZip, block, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
        bytes += static_cast<unsigned long long>(n);
    }
    if (zipCloseFileInZip(m_hZip) != ZIP_OK)
        ok = false;
    ::close(fd);
    if (!ok)
        return false;
    ++m_nFiles;
    m_nTotalBytes += bytes;
    return true;
}

bool CLogZipper::CloseZip()
{
    bool ok = true;
    if (m_hZip != nullptr)
        ok = zipClose(m_hZip, nullptr) == ZIP_OK;
    m_hZip = nullptr;
    m_strBase.clear();
    m_nFiles = 0;
    m_nTotalBytes = 0;
    return ok;
}

bool CLogZipper::GetLastModified(const char* aPath, SYSTEMTIME& aTime, bool aLocal)
{
    std::memset(&aTime, 0, sizeof(aTime));
    if (aPath == nullptr)
        return false;
    struct stat info
    {};
    if (::stat(KwPlatformToNativePath(aPath).c_str(), &info) != 0)
        return false;
    tm parts{};
    if (aLocal)
        localtime_r(&info.st_mtime, &parts);
    else
        gmtime_r(&info.st_mtime, &parts);
    aTime.wYear = static_cast<WORD>(parts.tm_year + 1900);
    aTime.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    aTime.wDay = static_cast<WORD>(parts.tm_mday);
    aTime.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    aTime.wHour = static_cast<WORD>(parts.tm_hour);
    aTime.wMinute = static_cast<WORD>(parts.tm_min);
    aTime.wSecond = static_cast<WORD>(parts.tm_sec);
    return true;
}

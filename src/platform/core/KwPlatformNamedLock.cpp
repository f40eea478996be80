#include "internal/KwPlatformNamedLock.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "KwPlatformFiles.h"
#include "internal/KwPlatformFilesInternal.h"

namespace {

std::string RuntimeFolder()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st
    {};
    std::string folder;
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
        folder = std::string(runtime) + "/kwplatform";
    } else {
        folder = "/tmp/kwplatform-" + std::to_string(getuid());
    }
    return KwPlatformTakePrivateFolder(folder.c_str()) ? folder : std::string();
}

// Names are case-sensitive, as Win32 object names; the session prefixes name the same place here (one login).
std::string FileName(std::string aName)
{
    for (const char* prefix : {"Global\\", "Local\\"}) {
        if (aName.rfind(prefix, 0) == 0) {
            aName.erase(0, std::char_traits<char>::length(prefix));
            break;
        }
    }
    std::string encoded = "mutex-";
    for (unsigned char c : aName) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-') {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", c);
            encoded += hex;
        }
    }
    if (encoded.size() <= 200) {
        return encoded;
    }
    // Past a file name's length: the digest of the name stands for its tail.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(aName.data(), aName.size(), digest, &length, EVP_sha256(), nullptr);
    encoded.resize(120);
    encoded += '#';
    for (unsigned int i = 0; i < length; ++i) {
        char hex[3];
        snprintf(hex, sizeof(hex), "%02x", digest[i]);
        encoded += hex;
    }
    return encoded;
}

int LockRetrying(int aFd, int aOperation)
{
    int result;
    do {
        result = flock(aFd, aOperation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

CKwNamedLock::~CKwNamedLock()
{
    close(m_Fd);
}

std::string CKwNamedLock::Folder()
{
    return RuntimeFolder();
}

std::string CKwNamedLock::FileOf(const std::string& aName)
{
    std::string folder = RuntimeFolder();
    return folder.empty() ? folder : folder + "/" + FileName(aName);
}

std::unique_ptr<CKwNamedLock> CKwNamedLock::Open(const std::string& aName, bool& aExisted)
{
    aExisted = false;
    std::string folder = RuntimeFolder();
    if (folder.empty()) {
        return nullptr; // the last error is set
    }
    int gate = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (gate < 0 || LockRetrying(gate, LOCK_EX) != 0) {
        SetLastError(KwFilesErrorFromErrno(errno));
        if (gate >= 0) {
            close(gate);
        }
        return nullptr;
    }
    std::string path = folder + "/" + FileName(aName);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    std::unique_ptr<CKwNamedLock> share;
    if (fd < 0) {
        SetLastError(KwFilesErrorFromErrno(errno));
    } else {
        // Under the folder's lock nobody else holds the file exclusively, so the shared lock below never waits.
        if (LockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
            aExisted = true;
        }
        if (LockRetrying(fd, LOCK_SH) == 0) {
            share.reset(new CKwNamedLock(fd));
        } else {
            SetLastError(KwFilesErrorFromErrno(errno));
            close(fd);
        }
    }
    close(gate); // lets the folder's lock go
    return share;
}

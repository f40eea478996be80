/*
 * Opens stdio streams on paths given in Windows form, and for text mode translates between CR LF
 * in the file and LF in memory. Without a t in the mode, KwPlatformFopen is a plain fopen; with
 * one it opens a descriptor itself and ties the four Text functions to it through fopencookie,
 * with a CKwTextFile as their shared state. KwPlatformFopenPrivate creates a file for its owner
 * alone, or empties an existing one after checking what it is.
 */
#include "KwPlatformFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "internal/KwPlatformFilesInternal.h"

namespace {

// Text-mode streams: LF <-> CR LF over a descriptor; positions are file bytes.
struct CKwTextFile
{
    // Belongs to the cookie once the stream exists; TextClose closes it.
    int m_fd;
};

// Compacts the buffer in place, which works because out never passes i. The bytes a, CR, LF, b
// become a, LF, b and the result is 3. Each step of the loop keeps at least one byte, so a read
// that got data never returns 0, which stdio would take for the end of the file.
ssize_t TextRead(void* aCookie, char* aBuffer, size_t aSize)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    ssize_t n = read(file->m_fd, aBuffer, aSize);
    if (n <= 0) {
        return n;
    }
    size_t out = 0;
    for (ssize_t i = 0; i < n; ++i) {
        if (aBuffer[i] != '\r') {
            aBuffer[out++] = aBuffer[i];
            continue;
        }
        if (i + 1 < n) {
            if (aBuffer[i + 1] == '\n') {
                aBuffer[out++] = '\n';
                ++i;
            } else {
                aBuffer[out++] = '\r';
            }
            continue;
        }
        // A CR at the end of what was read: look at the next byte.
        char next = 0;
        ssize_t more = read(file->m_fd, &next, 1);
        if (more == 1 && next == '\n') {
            aBuffer[out++] = '\n';
        } else {
            aBuffer[out++] = '\r';
            if (more == 1) {
                // The byte after a lone CR belongs to the next read, so the file offset goes back
                // by one.
                lseek(file->m_fd, -1, SEEK_CUR);
            }
        }
    }
    return static_cast<ssize_t>(out);
}

// Returns the caller's byte count, not the longer count written: a and LF put 3 bytes in the file
// and give 2. Callers pass a bare LF, as a CR LF passed in ends up as CR CR LF.
ssize_t TextWrite(void* aCookie, const char* aBuffer, size_t aSize)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    std::string translated;
    translated.reserve(aSize + aSize / 16 + 2);
    for (size_t i = 0; i < aSize; ++i) {
        if (aBuffer[i] == '\n') {
            translated.push_back('\r');
        }
        translated.push_back(aBuffer[i]);
    }
    if (!KwFilesWriteAll(file->m_fd, translated.data(), translated.size())) {
        return -1;
    }
    return static_cast<ssize_t>(aSize);
}

int TextSeek(void* aCookie, off64_t* aPosition, int aWhence)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    off64_t result = lseek64(file->m_fd, *aPosition, aWhence);
    if (result < 0) {
        return -1;
    }
    *aPosition = result;
    return 0;
}

int TextClose(void* aCookie)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    int rc = close(file->m_fd);
    // The cookie is freed even when close fails, since stdio does not use it again after this
    // call.
    delete file;
    return rc;
}

} // namespace

FILE* KwPlatformFopen(const char* aPath, const char* aMode)
{
    if (aPath == nullptr || aMode == nullptr || *aPath == '\0') {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    char kind = aMode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool plus = false;
    bool text = false;
    bool exclusive = false;
    // The scan stops at a comma, so letters in a suffix such as ", ccs=UTF-8" are not taken for
    // flags.
    for (const char* p = aMode + 1; *p != '\0' && *p != ','; ++p) {
        plus = plus || *p == '+';
        text = text || *p == 't';
        exclusive = exclusive || (*p == 'x' && kind == 'w');
    }
    std::string native = KwPlatformToNativePath(aPath);
    if (!text) {
        std::string mode(1, kind);
        if (plus) {
            mode += '+';
        }
        if (exclusive) {
            mode += 'x';
        }
        mode += 'e'; // not inherited by child programs
        FILE* file = fopen(native.c_str(), mode.c_str());
        if (file == nullptr) {
            KwFilesFailFromErrno(native);
        }
        return file;
    }
    int flags = O_CLOEXEC;
    const char* stdioMode = nullptr;
    switch (kind) {
    case 'r':
        flags |= plus ? O_RDWR : O_RDONLY;
        stdioMode = plus ? "r+" : "r";
        break;
    case 'w':
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (exclusive ? O_EXCL : 0);
        stdioMode = plus ? "w+" : "w";
        break;
    default:
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        stdioMode = plus ? "a+" : "a";
        break;
    }
    int fd = open(native.c_str(), flags, 0666);
    if (fd < 0) {
        KwFilesFailFromErrno(native);
        return nullptr;
    }
    CKwTextFile* cookie = new CKwTextFile{fd};
    cookie_io_functions_t functions{&TextRead, &TextWrite, &TextSeek, &TextClose};
    FILE* file = fopencookie(cookie, stdioMode, functions);
    if (file == nullptr) {
        // Without a stream nobody else will release the descriptor and the cookie. close may
        // change errno, so it is kept across the cleanup.
        int saved = errno;
        close(fd);
        delete cookie;
        errno = saved;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Text in memory is shorter than in the file, so positions that stdio works out from a filled
    // buffer would be off by the dropped CRs. Unbuffered, it holds no such bytes.
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

FILE* KwPlatformFopenPrivate(const char* aPath)
{
    if (aPath == nullptr || *aPath == '\0') {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string native = KwPlatformToNativePath(aPath);
    int fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Non-blocking only while checking: a planted FIFO must not stall the open.
        fd = open(native.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct stat st;
            // A second hard link would let the same data be reached under another name, so just a
            // regular file with one link, owned by the effective user, is accepted.
            bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
            // Emptying comes after the checks, so a file that fails them keeps its content.
            // F_SETFL with 0 turns blocking mode back on.
            if (!ours || ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
                close(fd);
                fd = -1;
                errno = EACCES;
            }
        }
    }
    if (fd < 0) {
        KwFilesFailFromErrno(native);
        return nullptr;
    }
    // fdopen does not truncate, not even with w+, which is why the reopened file is emptied above.
    FILE* file = fdopen(fd, "w+");
    if (file == nullptr) {
        int saved = errno;
        close(fd);
        errno = saved;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return file;
}

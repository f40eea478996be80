/*
 * Builds a fixed-size header from the call's arguments and the crash's exception record, writes it
 * to the caller's open file, and can read such a file back. Process-wide atomics choose an
 * injected failure and switch call recording on; the recorded calls sit in a list behind a mutex.
 * A dump usually starts with KwPlatformDumpCreateFile, whose result goes to MiniDumpWriteDump and
 * is then closed by the caller.
 */
#include "KwPlatformDump.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"

namespace {

std::atomic<int> g_kwDumpFailure{kKwDumpSucceeds};
std::atomic<bool> g_kwDumpRecording{false};

struct KwDumpCalls
{
    std::mutex m_lock;
    std::vector<KwPlatformDumpCall> m_calls;
};

// The first use allocates the list and nothing frees it, so it stays usable during static
// destruction. KwRecord tests the recording flag before calling this, which keeps the allocation
// out of an unrecorded dump.
KwDumpCalls& KwCalls()
{
    static KwDumpCalls* calls = new KwDumpCalls;
    return *calls;
}

void KwRecord(const KwPlatformDumpCall& aCall)
{
    if (!g_kwDumpRecording.load())
        return;
    KwDumpCalls& calls = KwCalls();
    std::lock_guard<std::mutex> guard(calls.m_lock);
    calls.m_calls.push_back(aCall);
}

const char kKwDumpMagic[8] = {'K', 'W', 'D', 'U', 'M', 'P', '1', 0};

} // namespace

BOOL WINAPI MiniDumpWriteDump(HANDLE aProcess, DWORD aProcessId, FILE* aFile, MINIDUMP_TYPE aDumpType,
                              const MINIDUMP_EXCEPTION_INFORMATION* aException, const void* aUserStreams,
                              const void* aCallback)
{
    // The header is filled before the arguments are checked, so a refused call is recorded with
    // its thread and exception details too.
    KwPlatformDumpHeader header;
    std::memset(&header, 0, sizeof(header));
    std::memcpy(header.m_magic, kKwDumpMagic, sizeof(kKwDumpMagic));
    header.m_processId = aProcessId;
    header.m_threadId = GetCurrentThreadId();
    header.m_dumpType = static_cast<DWORD>(aDumpType);
    if (aException) {
        header.m_threadId = aException->ThreadId;
        header.m_flags |= aException->ClientPointers ? KW_DUMP_FLAG_CLIENT_POINTERS : 0;
        // The pointers may be as broken as the thread that crashed: read them without faulting.
        EXCEPTION_POINTERS pointers{};
        EXCEPTION_RECORD record{};
        // Each step depends on the one before: the pointer pair is copied first, and only a
        // complete copy gives a record address to follow. If either copy is short, the exception
        // flag stays clear and code and address stay 0, but the dump is still written.
        if (aException->ExceptionPointers &&
            KwPlatformReadGuarded(&pointers, aException->ExceptionPointers, sizeof(pointers), nullptr) ==
                sizeof(pointers) &&
            pointers.ExceptionRecord &&
            KwPlatformReadGuarded(&record, pointers.ExceptionRecord, sizeof(record), nullptr) == sizeof(record)) {
            header.m_flags |= KW_DUMP_FLAG_EXCEPTION;
            header.m_exceptionCode = record.ExceptionCode;
            header.m_exceptionAddress = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
            // A write to address 0x10 has parameters 1 and 0x10, so the access address becomes
            // 0x10 and the write flag is set. With client pointers the flags then total 0x7.
            if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
                header.m_accessAddress = record.ExceptionInformation[1];
                header.m_flags |= record.ExceptionInformation[0] ? KW_DUMP_FLAG_WRITE_ACCESS : 0;
            }
        }
    }
    KwPlatformDumpCall call{aProcessId,
                            header.m_threadId,
                            header.m_dumpType,
                            header.m_exceptionCode,
                            header.m_exceptionAddress,
                            aException && aException->ClientPointers,
                            aUserStreams != nullptr,
                            aCallback != nullptr,
                            FALSE};
    BOOL result = FALSE;
    int failure = g_kwDumpFailure.load();
    // Arguments are judged before the injected failure, so a bad call gives
    // ERROR_INVALID_PARAMETER even while a test forces failures.
    if (aProcess != INVALID_HANDLE_VALUE || aProcessId != GetCurrentProcessId() || !aFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (failure == kKwDumpFailsAtOnce) {
        SetLastError(ERROR_GEN_FAILURE);
    } else if (failure == kKwDumpFailsAfterWriting) {
        // Half of the header is 24 bytes, ending after the exception code. KwPlatformDumpRead
        // refuses such a file because its read comes up short.
        std::fwrite(&header, 1, sizeof(header) / 2, aFile);
        std::fflush(aFile);
        // The flush is part of the test because buffered output may meet a full disk only when it
        // is pushed out.
        SetLastError(ERROR_GEN_FAILURE);
    } else if (std::fwrite(&header, 1, sizeof(header), aFile) != sizeof(header) || std::fflush(aFile) != 0) {
        SetLastError(ERROR_DISK_FULL);
    } else {
        result = TRUE;
    }
    call.m_result = result;
    KwRecord(call);
    return result;
}

void KwPlatformDumpSetFailure(KwPlatformDumpFailure aFailure)
{
    g_kwDumpFailure.store(aFailure);
}

// Switching recording off only stops new entries; the calls already collected remain in the list.
void KwPlatformDumpRecordCalls(bool aRecord)
{
    g_kwDumpRecording.store(aRecord);
}

std::vector<KwPlatformDumpCall> KwPlatformDumpCalls()
{
    KwDumpCalls& calls = KwCalls();
    std::lock_guard<std::mutex> guard(calls.m_lock);
    return calls.m_calls;
}

bool KwPlatformDumpRead(const char* aNativePath, KwPlatformDumpHeader* aHeader)
{
    FILE* file = aNativePath ? std::fopen(aNativePath, "rb") : nullptr;
    if (!file)
        return false;
    KwPlatformDumpHeader header;
    // The extra fgetc must meet the end of the file, so a file of 49 bytes is refused just as one
    // of 47 is. The caller's header is written only after all three tests pass.
    bool ok = std::fread(&header, 1, sizeof(header), file) == sizeof(header) && std::fgetc(file) == EOF &&
              std::memcmp(header.m_magic, kKwDumpMagic, sizeof(kKwDumpMagic)) == 0;
    std::fclose(file);
    if (ok && aHeader)
        *aHeader = header;
    return ok;
}

FILE* KwPlatformDumpCreateFile(const char* aPath)
{
    if (!aPath || !*aPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string native = KwPlatformToNativePath(aPath);
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        int error = errno;
        SetLastError(error == EEXIST || error == ELOOP                     ? ERROR_FILE_EXISTS
                     : error == ENOENT || error == ENOTDIR                 ? ERROR_PATH_NOT_FOUND
                     : error == EACCES || error == EPERM || error == EROFS ? ERROR_ACCESS_DENIED
                     : error == ENOSPC                                     ? ERROR_DISK_FULL
                                                                           : ERROR_GEN_FAILURE);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "wb");
    // O_EXCL guarantees that this call created the file, so removing it again cannot delete one
    // that was there before.
    if (!file) {
        ::close(fd);
        ::unlink(native.c_str());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return file;
}

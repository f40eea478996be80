#include "KwPlatformDebug.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "KwPlatformCodePages.h"

namespace {

std::atomic<bool> g_kwPipeReads{false};

struct KwDebugSink
{
    std::mutex m_lock;
    bool m_bCapturing = false;
    std::string m_captured;
    int m_fd = -1; // standard error, or the file of env KW_DEBUG_OUTPUT (opened at the first text)
};

KwDebugSink& KwSink()
{
    static KwDebugSink* sink = new KwDebugSink; // never destroyed: output may come from static destructors
    return *sink;
}

void KwSinkWrite(const char* aText, size_t aLength)
{
    KwDebugSink& sink = KwSink();
    std::lock_guard<std::mutex> guard(sink.m_lock);
    if (sink.m_bCapturing) {
        sink.m_captured.append(aText, aLength);
        return;
    }
    if (sink.m_fd < 0) {
        const char* path = std::getenv("KW_DEBUG_OUTPUT");
        sink.m_fd = path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
        if (sink.m_fd < 0)
            sink.m_fd = 2;
    }
    while (aLength > 0) {
        ssize_t written = ::write(sink.m_fd, aText, aLength);
        if (written <= 0)
            return;
        aText += written;
        aLength -= static_cast<size_t>(written);
    }
}

// Where the call above is not allowed (a sandbox may forbid it): the kernel also refuses to write an unreadable
// range into a pipe, with EFAULT instead of a signal. aCount is at most a page, which a pipe always takes.
ssize_t KwReadThroughPipe(void* aDestination, const void* aSource, size_t aCount)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    ssize_t got = ::write(fds[1], aSource, aCount);
    if (got > 0 && ::read(fds[0], aDestination, static_cast<size_t>(got)) != got)
        got = -1;
    ::close(fds[0]);
    ::close(fds[1]);
    return got;
}

} // namespace

void OutputDebugStringA(LPCSTR aText)
{
    if (aText)
        KwSinkWrite(aText, std::strlen(aText));
}

void OutputDebugStringW(LPCWSTR aText)
{
    if (!aText)
        return;
    size_t length = 0;
    while (aText[length] != 0)
        ++length;
    std::string text;
    KwUtf16ToUtf8Append(text, aText, length); // a lone surrogate as U+FFFD
    KwSinkWrite(text.data(), text.size());
}

void KwPlatformDebugCaptureStart()
{
    KwDebugSink& sink = KwSink();
    std::lock_guard<std::mutex> guard(sink.m_lock);
    sink.m_bCapturing = true;
    sink.m_captured.clear();
}

void KwPlatformDebugCaptureStop()
{
    KwDebugSink& sink = KwSink();
    std::lock_guard<std::mutex> guard(sink.m_lock);
    sink.m_bCapturing = false;
}

std::string KwPlatformDebugCaptured()
{
    KwDebugSink& sink = KwSink();
    std::lock_guard<std::mutex> guard(sink.m_lock);
    return sink.m_captured;
}

std::string KwPlatformDebugCaptureTake()
{
    KwDebugSink& sink = KwSink();
    std::lock_guard<std::mutex> guard(sink.m_lock);
    std::string taken;
    taken.swap(sink.m_captured);
    return taken;
}

SIZE_T KwPlatformReadGuarded(void* aDestination, const void* aSource, SIZE_T aCount, EXCEPTION_RECORD* aFault)
{
    // process_vm_readv on our own process reports an unreadable range as a short read or EFAULT instead of
    // raising a signal; read page by page so that the first unreadable byte is known.
    const long page = ::sysconf(_SC_PAGESIZE);
    const uintptr_t source = reinterpret_cast<uintptr_t>(aSource);
    SIZE_T done = 0;
    while (done < aCount) {
        uintptr_t at = source + done;
        SIZE_T chunk = static_cast<SIZE_T>(page - static_cast<long>(at % static_cast<uintptr_t>(page)));
        if (chunk > aCount - done)
            chunk = aCount - done;
        iovec local{static_cast<char*>(aDestination) + done, chunk};
        iovec remote{reinterpret_cast<void*>(at), chunk};
        ssize_t got = g_kwPipeReads.load() ? -1 : ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
        if (got < 0 && (g_kwPipeReads.load() || errno == EPERM || errno == ENOSYS))
            got = KwReadThroughPipe(static_cast<char*>(aDestination) + done, reinterpret_cast<const void*>(at), chunk);
        if (got != static_cast<ssize_t>(chunk)) {
            if (got > 0)
                done += static_cast<SIZE_T>(got);
            if (aFault) {
                std::memset(aFault, 0, sizeof(*aFault));
                aFault->ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
                aFault->ExceptionAddress = __builtin_return_address(0);
                aFault->NumberParameters = 2;
                aFault->ExceptionInformation[0] = 0;
                aFault->ExceptionInformation[1] = source + done;
            }
            return done;
        }
        done += chunk;
    }
    return done;
}

void KwPlatformReadGuardedUsePipe(bool aUsePipe)
{
    g_kwPipeReads.store(aUsePipe);
}

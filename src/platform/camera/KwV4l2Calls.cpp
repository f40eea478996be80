// The real V4L2 system calls.
#include "KwV4l2Calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace {

// Builds the table of V4L2 system calls once, on first use, and hands out a reference to it for
// the rest of the process. The open, close and mapping entries pass straight to the kernel, ioctl
// repeats interrupted calls, poll reduces its events to three answers, and the folder and file
// readers answer empty instead of failing.
KwV4l2Calls MakeSystemCalls()
{
    KwV4l2Calls calls;
    calls.m_open = [](const std::string& aPath) { return ::open(aPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); };
    calls.m_close = [](int aFd) { return ::close(aFd); };
    calls.m_ioctl = [](int aFd, unsigned long aRequest, void* aArgument) {
        int result;
        // A signal can break off an ioctl with EINTR; the loop repeats it, so callers never see
        // that errno.
        do {
            result = ::ioctl(aFd, aRequest, aArgument);
        } while (result == -1 && errno == EINTR);
        return result;
    };
    calls.m_mmap = [](int aFd, size_t aLength, long aOffset) {
        return ::mmap(nullptr, aLength, PROT_READ | PROT_WRITE, MAP_SHARED, aFd, aOffset);
    };
    calls.m_munmap = [](void* aAddress, size_t aLength) { return ::munmap(aAddress, aLength); };
    calls.m_poll = [](int aFd, int aTimeoutMs) {
        pollfd entry{aFd, POLLIN, 0};
        int result = ::poll(&entry, 1, aTimeoutMs);
        // An error or hang-up counts as unplugged only when no frame is waiting: POLLERR together
        // with POLLIN still answers 1.
        if (result > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (entry.revents & POLLIN) == 0) {
            errno = ENODEV;
            return -1;
        }
        return result > 0 ? 1 : result;
    };
    calls.m_list = [](const std::string& aFolder) {
        std::vector<std::string> nodes;
        if (DIR* dir = ::opendir(aFolder.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                if (std::string(entry->d_name).rfind("video", 0) == 0) {
                    nodes.push_back(aFolder + "/" + entry->d_name);
                }
            }
            ::closedir(dir);
        }
        // readdir promises no order. The sort is by text, so video10 comes before video2.
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    };
    calls.m_readLine = [](const std::string& aPath) {
        std::ifstream file(aPath);
        std::string line;
        std::getline(file, line);
        return line;
    };
    return calls;
}

} // namespace

const KwV4l2Calls& KwV4l2SystemCalls()
{
    static const KwV4l2Calls calls = MakeSystemCalls();
    return calls;
}

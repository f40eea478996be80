#pragma once
// The system calls the V4L2 back end makes, as a table: the real one, or a software device's (CKwSoftV4l2Bus.h) so
// the back end's code runs where no camera is. Each call answers as the system call does (-1 and errno on failure).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "KwCameraExport.h"

struct KwV4l2Calls
{
    std::function<int(const std::string& aPath)> m_open; // read-write, non-blocking
    std::function<int(int aFd)> m_close;
    std::function<int(int aFd, unsigned long aRequest, void* aArgument)> m_ioctl;
    // MAP_FAILED on failure.
    std::function<void*(int aFd, size_t aLength, long aOffset)> m_mmap;
    std::function<int(void* aAddress, size_t aLength)> m_munmap;
    // Waits up to aTimeoutMs (real time) for a frame: 1 ready, 0 none yet, -1 with errno (ENODEV when unplugged).
    std::function<int(int aFd, int aTimeoutMs)> m_poll;
    // The device nodes "video*" of a folder, sorted.
    std::function<std::vector<std::string>(const std::string& aFolder)> m_list;
    // A small text file (sysfs attributes), its first line; empty when it cannot be read.
    std::function<std::string(const std::string& aPath)> m_readLine;
};

// The real calls.
KW_CAMERA_EXPORT const KwV4l2Calls& KwV4l2SystemCalls();

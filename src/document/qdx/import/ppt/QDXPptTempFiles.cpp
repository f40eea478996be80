/*
 * Claims a new, empty temp file and hands back its path, trying up to 64 names.
 */
#include "import/ppt/QDXPptTempFiles.h"

#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"

std::string QDXPptTempFile(const char* aName)
{
    if (aName == nullptr || aName[0] == 0 || !QDXPptZlibUtil::CreateQDXTempPath(1))
        return {};
    char folder[260];
    if (!QDXGetTempPath(folder, 1, sizeof(folder)))
        return {};
    const std::string name(aName);
    // The split keeps the extension at the end of the path; a name without a dot, such as "wshp",
    // just gets the suffix.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // Names already taken (or planted) are passed over; a bounded number of tries.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char path[260];
        if (!QDXFormatPath(path, sizeof(path), "%s%s-%lx-%lx%s", folder, stem.c_str(),
                           static_cast<unsigned long>(GetCurrentProcessId()),
                           static_cast<unsigned long>(QDXNextTempCounter()), extension.c_str()))
            return {};
        // CREATE_NEW tests and creates in one step. The handle is closed at once, so the caller
        // reopens the file by its path.
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        const DWORD error = GetLastError();
        // Only a taken name is worth another try, with the next counter value; other errors end
        // the search.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            QDXTrace("QDX QDXPptTempFile(). cannot make %s, error %lu", path, static_cast<unsigned long>(error));
            return {};
        }
    }
    return {};
}

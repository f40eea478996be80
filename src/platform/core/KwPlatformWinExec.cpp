// WinExec and GetCommandLineA. A command line is never given to a shell: a line built from meeting or update data
// would otherwise run whatever its characters say. The program is found by its path or in our own folder only.
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformProcess.h"

extern char** environ;

namespace {

// Shared by WinExec, which records each start, the reaping threads, which record each end, and the
// two query functions at the bottom. An id in m_Order without an exit code belongs to a program
// not yet reaped.
struct CKwStarted
{
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    std::vector<DWORD> m_Order;
    std::map<DWORD, DWORD> m_ExitCodes; // of those that ended
};

CKwStarted& StartedPrograms()
{
    // Never destroyed: reaping threads may still run at exit.
    static CKwStarted* started = new CKwStarted;
    return *started;
}

// Runs on a detached thread for one child, so that the wait does not hold up WinExec and an ended
// child does not stay behind as a zombie.
void Reap(pid_t aPid)
{
    int status = 0;
    // A signal handled on this thread can interrupt the wait with EINTR; the loop then waits
    // again.
    while (waitpid(aPid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention: an exit with 3 gives 3, an end by signal 9 gives 128 + 9 =
    // 137.
    DWORD code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                   : 128u + static_cast<DWORD>(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    CKwStarted& started = StartedPrograms();
    std::lock_guard<std::mutex> lock(started.m_Mutex);
    started.m_ExitCodes[static_cast<DWORD>(aPid)] = code;
    started.m_Ended.notify_all();
}

bool IsProgram(const std::string& aPath)
{
    struct stat st
    {};
    return !aPath.empty() && stat(aPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(aPath.c_str(), X_OK) == 0;
}

std::string OwnFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/') + 1);
}

// The program a token names: a path as given (Windows or Linux form), else a name in our own folder; "X.exe" is
// also found as "X".
std::string FindProgram(const std::string& aToken)
{
    std::vector<std::string> names = {aToken};
    // "Helper.EXE" is tried as given first, then as "Helper"; a token that is just ".exe" is not
    // shortened to nothing.
    if (aToken.size() > 4 && strcasecmp(aToken.c_str() + aToken.size() - 4, ".exe") == 0)
        names.push_back(aToken.substr(0, aToken.size() - 4));
    // A slash, a backslash or a colon in second place, as in C:tool, makes the token a path, which
    // is not looked for in our own folder.
    bool path = aToken.find_first_of("/\\") != std::string::npos || (aToken.size() > 1 && aToken[1] == ':');
    for (const std::string& name : names) {
        std::string candidate = path ? KwPlatformToNativePath(name.c_str()) : OwnFolder() + name;
        if (IsProgram(candidate))
            return candidate;
    }
    return std::string();
}

} // namespace

UINT WinExec(LPCSTR aCmdLine, UINT)
{
    if (aCmdLine == nullptr || aCmdLine[0] == '\0')
        return ERROR_FILE_NOT_FOUND;
    std::string line = aCmdLine;
    // A control character, tabs and line breaks included, refuses the whole line before anything
    // is looked up.
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7F)
            return ERROR_FILE_NOT_FOUND;
    }
    std::string token;
    size_t rest;
    if (line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return ERROR_FILE_NOT_FOUND;
        token = line.substr(1, close - 1);
        rest = close + 1;
    } else {
        rest = line.find(' ');
        token = line.substr(0, rest);
    }
    std::string program = FindProgram(token);
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> arguments = {program};
    // Quotes count only around the program. For "a b" x  y the rest starts after the closing
    // quote, and the arguments are x, an empty one and y.
    if (rest != std::string::npos && rest < line.size()) {
        if (line[rest] == ' ')
            ++rest;
        // Every single space separates: two in a row give an empty argument.
        for (;;) {
            size_t space = line.find(' ', rest);
            arguments.push_back(line.substr(rest, space == std::string::npos ? std::string::npos : space - rest));
            if (space == std::string::npos)
                break;
            rest = space + 1;
        }
    }
    // argv points into the strings of arguments, so that vector must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return ERROR_FILE_NOT_FOUND;
    {
        CKwStarted& started = StartedPrograms();
        std::lock_guard<std::mutex> lock(started.m_Mutex);
        started.m_Order.push_back(static_cast<DWORD>(pid));
    }
    std::thread(Reap, pid).detach();
    // Win32 callers take any value above 31 as success; the error returned above is below that.
    return 33;
}

LPSTR GetCommandLineA()
{
    static std::string line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string joined;
        size_t start = 0;
        for (int index = 0; start < all.size(); ++index) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos)
                end = all.size();
            std::string argument = all.substr(start, end - start);
            // /opt/my app/tool gets quotes so that its end can still be found; later arguments are
            // joined as they are, spaces included.
            if (index == 0 && argument.find(' ') != std::string::npos)
                argument = "\"" + argument + "\"";
            if (index > 0)
                joined += ' ';
            joined += argument;
            start = end + 1;
        }
        return joined;
    }();
    return line.data();
}

std::vector<DWORD> KwPlatformStartedProcesses()
{
    CKwStarted& started = StartedPrograms();
    std::lock_guard<std::mutex> lock(started.m_Mutex);
    return started.m_Order;
}

BOOL KwPlatformWaitStartedProcess(DWORD aProcessId, DWORD aMilliseconds, LPDWORD aExitCode)
{
    CKwStarted& started = StartedPrograms();
    std::unique_lock<std::mutex> lock(started.m_Mutex);
    // The condition is tested before the wait, so a program that already ended answers at once. An
    // id that was not started here runs into the time-out and gives FALSE.
    bool ended = started.m_Ended.wait_for(lock, std::chrono::milliseconds(aMilliseconds),
                                          [&] { return started.m_ExitCodes.count(aProcessId) != 0; });
    if (!ended)
        return FALSE;
    if (aExitCode != nullptr)
        *aExitCode = started.m_ExitCodes[aProcessId];
    return TRUE;
}

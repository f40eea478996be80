#pragma once
// Child processes of tests: one test of the current test program run in a fresh process, and outside programs
// (servers, proxies, reference clients) started without a shell, stopped and reaped when their object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs the (usually disabled) test aTest with the environment variable aVariable set to aValue; its exit status,
// or -1 when it did not exit normally.
inline int KwTestRunChild(const char* aTest, const char* aVariable, const char* aValue)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv(aVariable, aValue, 1);
        std::string filter = std::string("--gtest_filter=") + aTest;
        execl("/proc/self/exe", "child", "--gtest_also_run_disabled_tests", filter.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The full path of a program found on PATH or in the system folders, or "" when it is not installed.
inline std::string KwTestFindProgram(const std::string& aName)
{
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    path += ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(start, end - start) + "/" + aName;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// One outside program: argv as given (no shell), standard output and error into a file (or /dev/null). The
// destructor stops it (SIGTERM, SIGKILL when it does not end within the grace time) and reaps it.
class CKwTestProcess
{
public:
    CKwTestProcess() = default;
    CKwTestProcess(const CKwTestProcess&) = delete;
    CKwTestProcess& operator=(const CKwTestProcess&) = delete;
    ~CKwTestProcess() { Stop(); }

    bool Start(const std::vector<std::string>& aArgv, const std::string& aOutputFile = std::string())
    {
        if (aArgv.empty() || m_Pid > 0)
            return false;
        m_bExited = false;
        m_nStatus = -1;
        pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            int out =
                open(aOutputFile.empty() ? "/dev/null" : aOutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            int in = open("/dev/null", O_RDONLY);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (in >= 0)
                dup2(in, 0);
            std::vector<char*> argv;
            for (const std::string& a : aArgv)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        m_Pid = pid;
        m_nPidFd = (int)syscall(SYS_pidfd_open, pid, 0);
        return true;
    }

    pid_t Pid() const { return m_Pid; }

    // Waits up to aTimeoutMs for the program to end; true when it has (its status is then kept).
    bool Wait(int aTimeoutMs)
    {
        if (m_Pid <= 0)
            return m_bExited;
        if (m_nPidFd >= 0) {
            pollfd fd = {m_nPidFd, POLLIN, 0};
            if (poll(&fd, 1, aTimeoutMs) <= 0)
                return false;
        }
        int status = 0;
        if (waitpid(m_Pid, &status, m_nPidFd >= 0 || aTimeoutMs < 0 ? 0 : WNOHANG) != m_Pid)
            return false;
        m_nStatus = status;
        m_bExited = true;
        Forget();
        return true;
    }
    bool IsRunning() { return m_Pid > 0 && !Wait(0); }
    // The exit code once ended normally, else -1.
    int ExitCode() const { return m_bExited && WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : -1; }

    // SIGTERM, then SIGKILL after aGraceMs; reaps. The exit code, or -1.
    int Stop(int aGraceMs = 5000)
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            if (!Wait(aGraceMs)) {
                kill(m_Pid, SIGKILL);
                Wait(-1);
            }
        }
        return ExitCode();
    }

private:
    void Forget()
    {
        if (m_nPidFd >= 0)
            close(m_nPidFd);
        m_nPidFd = -1;
        m_Pid = -1;
    }

    pid_t m_Pid = -1;
    int m_nPidFd = -1;
    int m_nStatus = -1;
    bool m_bExited = false;
};

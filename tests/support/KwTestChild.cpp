/*
 * Starts a program with fork and execve, talks to it through pipes and collects its exit status;
 * small helpers on top find programs, run them to their end and watch them. Output takes one path:
 * Fill reads it into a pending buffer, and ReadLine and ReadAll hand it out from there. The end
 * takes one path too: Wait reaps the child and keeps the raw status that ExitCode and TermSignal
 * decode, and Finish, Stop and Kill go through it. ReadLine, ReadAll, Finish and KwTestRunCommand
 * note a start time once, so their inner waits share one time-out.
 */
#include "KwTestChild.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

long long NowMs()
{
    // The monotonic clock does not jump when the system's date is set, so a time-out keeps its
    // length.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// What is left of a time-out that started at aStart; -1 stays for ever.
int Remaining(int aTimeoutMs, long long aStart)
{
    if (aTimeoutMs < 0)
        return -1;
    // A time-out of 500 begun at 1000 leaves 300 at 1200. At 1600 the sum is -100 and becomes 0,
    // because poll would take a negative number as "for ever".
    long long left = aStart + aTimeoutMs - NowMs();
    return left > 0 ? (int)left : 0;
}

// In the child, between fork and exec: only calls that are safe there.
void MoveTo(int aFd, int aTarget)
{
    // dup2 onto the same number does nothing and would leave close-on-exec set; onto another
    // number it makes a copy without that flag.
    if (aFd == aTarget)
        fcntl(aFd, F_SETFD, 0); // keep it across exec
    else
        dup2(aFd, aTarget);
}

} // namespace

CKwTestProcess::~CKwTestProcess()
{
    Stop();
}

void CKwTestProcess::SetEnv(const std::string& aName, const std::string& aValue)
{
    m_Env.emplace_back(aName, aValue);
}

bool CKwTestProcess::Start(const std::vector<std::string>& aArgv, int aFlags, const std::string& aOutputFile)
{
    // One child at a time: m_Pid stays above zero until Wait has reaped the child.
    if (aArgv.empty() || m_Pid > 0)
        return false;
    const std::string strPath = KwTestFindProgram(aArgv[0]);
    if (strPath.empty())
        return false;
    m_bExited = false;
    m_nStatus = -1;
    m_strPending.clear();

    // Everything the child needs is made before the fork: after it, the child may only call what is safe there.
    std::vector<std::string> env;
    for (char** p = environ; p && *p; ++p) {
        bool bReplaced = false;
        // The '=' check keeps longer names apart: setting PATH replaces "PATH=/bin" but not
        // "PATHS=x", whose character at index 4 is 'S'.
        for (const auto& kv : m_Env)
            bReplaced =
                bReplaced || (strncmp(*p, kv.first.c_str(), kv.first.size()) == 0 && (*p)[kv.first.size()] == '=');
        if (!bReplaced)
            env.push_back(*p);
    }
    for (const auto& kv : m_Env)
        env.push_back(kv.first + "=" + kv.second);
    // These arrays point into the strings of env and args, so neither vector may change before the
    // fork.
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = aArgv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec: a second child must not keep this one's pipes open.
    if ((aFlags & PIPE_INPUT) && pipe2(in, O_CLOEXEC) != 0)
        return false;
    if ((aFlags & PIPE_OUTPUT) && pipe2(out, O_CLOEXEC) != 0) {
        if (in[0] >= 0) {
            close(in[0]);
            close(in[1]);
        }
        return false;
    }
    const int nSink =
        open(aOutputFile.empty() ? "/dev/null" : aOutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int nNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A child outlives no test: it ends with the thread that started it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, no signal will come any more; the changed
        // parent pid shows it.
        if (getppid() != parent)
            _exit(127);
        MoveTo((aFlags & PIPE_INPUT) ? in[0] : nNull, 0);
        // A pipe wins over INHERIT_OUTPUT. Standard error is not put on the pipe, so ReadLine and
        // ReadAll see standard output alone.
        if (aFlags & PIPE_OUTPUT)
            MoveTo(out[1], 1);
        else if (!(aFlags & INHERIT_OUTPUT) && nSink >= 0)
            MoveTo(nSink, 1);
        if (!(aFlags & INHERIT_ERROR) && nSink >= 0)
            MoveTo(nSink, 2);
        // execve returns only when it failed. Start has reported success by then, so the caller
        // sees exit code 127; _exit leaves the parent's copied stdio buffers unflushed.
        execve(strPath.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (nSink >= 0)
        close(nSink);
    if (nNull >= 0)
        close(nNull);
    // The child's ends must not stay open here: with out[1] open a read would never see the end of
    // the output, and with in[0] open a write to a dead child would not fail.
    if (in[0] >= 0)
        close(in[0]);
    if (out[1] >= 0)
        close(out[1]);
    if (pid < 0) {
        if (in[1] >= 0)
            close(in[1]);
        if (out[0] >= 0)
            close(out[0]);
        return false;
    }
    m_Pid = pid;
    // This descriptor becomes readable when the child ends, so Wait can poll it with a time-out.
    // Where the call fails it is -1 and Wait asks waitpid repeatedly.
    m_nPidFd = (int)syscall(SYS_pidfd_open, pid, 0);
    m_nIn = in[1];
    m_nOut = out[0];
    return true;
}

// Reads what is there within aTimeoutMs into the pending bytes; false at the end of the output or on time-out.
bool CKwTestProcess::Fill(int aTimeoutMs)
{
    if (m_nOut < 0)
        return false;
    pollfd fd = {m_nOut, POLLIN, 0};
    int rv;
    do {
        rv = poll(&fd, 1, aTimeoutMs);
    } while (rv < 0 && errno == EINTR);
    // A time-out leaves m_nOut open, while the end of the output closes it below; ReadLine tells
    // the two apart by that.
    if (rv <= 0)
        return false;
    char buf[4096];
    ssize_t n;
    do {
        n = read(m_nOut, buf, sizeof(buf));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        CloseOutput();
        return false;
    }
    m_strPending.append(buf, (size_t)n);
    return true;
}

bool CKwTestProcess::ReadLine(std::string& aLine, int aTimeoutMs)
{
    const long long start = NowMs();
    for (;;) {
        // One read may bring several lines or part of one: pending "OK\r\nNE" gives "OK" and keeps
        // "NE" for the next call.
        size_t end = m_strPending.find('\n');
        if (end != std::string::npos) {
            aLine = m_strPending.substr(0, end);
            m_strPending.erase(0, end + 1);
            if (!aLine.empty() && aLine.back() == '\r')
                aLine.pop_back();
            return true;
        }
        if (!Fill(Remaining(aTimeoutMs, start))) {
            // Only the end of the output releases an unfinished line. After a time-out it stays
            // pending, so a later call can still return it whole.
            if (m_nOut < 0 && !m_strPending.empty()) {
                aLine.swap(m_strPending);
                m_strPending.clear();
                return true;
            }
            return false;
        }
    }
}

std::string CKwTestProcess::ReadLine(int aTimeoutMs)
{
    std::string line;
    return ReadLine(line, aTimeoutMs) ? line : std::string();
}

std::string CKwTestProcess::ReadAll(int aTimeoutMs)
{
    const long long start = NowMs();
    // Fill appends, so bytes left over from ReadLine come first. On a time-out the caller gets
    // what has arrived so far.
    while (m_nOut >= 0 && Fill(Remaining(aTimeoutMs, start))) {
    }
    std::string all;
    all.swap(m_strPending);
    return all;
}

bool CKwTestProcess::Write(const std::string& aBytes)
{
    size_t done = 0;
    // The pipe may take only part of the bytes, so each round goes on from done. Without an input
    // pipe the result is false even for an empty string.
    while (m_nIn >= 0 && done < aBytes.size()) {
        // A child that has gone makes the write fail with EPIPE instead of ending the caller: SIGPIPE is
        // blocked around it and a pending one dropped.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        ssize_t n = write(m_nIn, aBytes.data() + done, aBytes.size() - done);
        int err = errno;
        if (n < 0 && err == EPIPE) {
            timespec zero = {0, 0};
            sigtimedwait(&block, nullptr, &zero); // drop the pending signal
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (n < 0 && err == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return m_nIn >= 0;
}

std::string CKwTestProcess::Command(const std::string& aLine, int aTimeoutMs)
{
    // A failed write shows only as a missing answer. A line still pending from before would be
    // taken for the answer, so earlier output has to be read first.
    WriteLine(aLine);
    return ReadLine(aTimeoutMs);
}

void CKwTestProcess::CloseInput()
{
    if (m_nIn >= 0)
        close(m_nIn);
    m_nIn = -1;
}

void CKwTestProcess::CloseOutput()
{
    if (m_nOut >= 0)
        close(m_nOut);
    m_nOut = -1;
}

bool CKwTestProcess::Wait(int aTimeoutMs)
{
    // With no child to wait for, this repeats what is known: true after a reap, false when none
    // was started.
    if (m_Pid <= 0)
        return m_bExited;
    if (m_nPidFd >= 0) {
        pollfd fd = {m_nPidFd, POLLIN, 0};
        const long long start = NowMs();
        int rv;
        do {
            rv = poll(&fd, 1, Remaining(aTimeoutMs, start));
        } while (rv < 0 && errno == EINTR);
        if (rv <= 0)
            return false;
    } else if (aTimeoutMs >= 0) {
        // No pid descriptor: look every few milliseconds.
        const long long start = NowMs();
        int status = 0;
        pid_t got;
        // waitpid comes before the time check, so a time-out of 0 still looks once.
        while ((got = waitpid(m_Pid, &status, WNOHANG)) == 0 && Remaining(aTimeoutMs, start) > 0)
            usleep(2000);
        if (got != m_Pid)
            return false;
        m_nStatus = status;
        m_bExited = true;
        Forget();
        return true;
    }
    int status = 0;
    pid_t got;
    // Reached when the descriptor has reported the end, or when there is no descriptor and no time
    // limit. The descriptor only tells of the end; this call reaps.
    do {
        got = waitpid(m_Pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != m_Pid)
        return false;
    m_nStatus = status;
    m_bExited = true;
    Forget();
    return true;
}

int CKwTestProcess::ExitCode() const
{
    // For a child that called exit(3) this gives 3 and TermSignal 0; for one ended by SIGKILL it
    // gives -1 and TermSignal 9.
    return m_bExited && WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : -1;
}

int CKwTestProcess::TermSignal() const
{
    return m_bExited && WIFSIGNALED(m_nStatus) ? WTERMSIG(m_nStatus) : 0;
}

std::string CKwTestProcess::Finish(int aTimeoutMs)
{
    const long long start = NowMs();
    // The order matters: a child that reads to the end of its input needs it closed to finish, and
    // one with much to say would block on a full pipe if it were waited for before being read.
    CloseInput();
    std::string rest = ReadAll(aTimeoutMs);
    if (!Wait(Remaining(aTimeoutMs, start)))
        Stop();
    CloseOutput();
    return rest;
}

int CKwTestProcess::Stop(int aGraceMs)
{
    CloseInput();
    // After a reap m_Pid is -1, so a repeated Stop, such as the destructor's, signals no process
    // that has since been given the same pid.
    if (m_Pid > 0) {
        kill(m_Pid, SIGTERM);
        if (!Wait(aGraceMs)) {
            kill(m_Pid, SIGKILL);
            Wait(-1);
        }
    }
    CloseOutput();
    return ExitCode();
}

void CKwTestProcess::Kill()
{
    // The signal goes out before the pipes close, so the child gets no chance to react to the end
    // of its input.
    if (m_Pid > 0) {
        kill(m_Pid, SIGKILL);
        Wait(-1);
    }
    CloseInput();
    CloseOutput();
}

void CKwTestProcess::Forget()
{
    // Called once the child is reaped. The status and the pipes stay, so output left in the pipe
    // can still be read.
    if (m_nPidFd >= 0)
        close(m_nPidFd);
    m_nPidFd = -1;
    m_Pid = -1;
}

KwTestCommandResult KwTestRunCommand(const std::vector<std::string>& aArgv, int aTimeoutMs)
{
    KwTestCommandResult result;
    CKwTestProcess process;
    if (!process.Start(aArgv, CKwTestProcess::PIPE_OUTPUT))
        return result;
    const long long start = NowMs();
    result.output = process.ReadAll(aTimeoutMs);
    // When reading used up the time, Wait just looks once. A child still running is killed, and
    // status stays -1 beside the output caught so far.
    if (process.Wait(Remaining(aTimeoutMs, start)))
        result.status = process.ExitCode();
    else
        process.Kill();
    return result;
}

int KwTestRunChild(const char* aTest, const char* aVariable, const char* aValue)
{
    CKwTestProcess process;
    process.SetEnv(aVariable, aValue);
    // After the fork /proc/self/exe names the child's own image, which is still this test program.
    // Without the first option gtest would skip a disabled test even when the filter names it.
    if (!process.Start({"/proc/self/exe", "--gtest_also_run_disabled_tests", std::string("--gtest_filter=") + aTest},
                       CKwTestProcess::INHERIT_OUTPUT | CKwTestProcess::INHERIT_ERROR))
        return -1;
    process.Wait(-1);
    return process.ExitCode();
}

std::string KwTestFindProgram(const std::string& aName)
{
    if (aName.empty())
        return std::string();
    if (aName.find('/') != std::string::npos)
        return access(aName.c_str(), X_OK) == 0 ? aName : std::string();
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    // The system folders come last, so PATH wins.
    path += ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(start, end - start) + "/" + aName;
        // Empty entries are skipped; with PATH unset the list begins with ':' and so with an empty
        // entry.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

std::string KwTestBuildProgram(const std::string& aName)
{
    if (const char* pDir = getenv("KW_TEST_BIN_DIR"))
        return std::string(pDir) + "/" + aName;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string(".");
    // "/build/bin/tests" gives "/build/bin/" and the name. If the link could not be read, "." has
    // no slash, stays whole and gives "./" and the name.
    return dir.substr(0, dir.rfind('/')) + "/" + aName;
}

std::string KwTestStartConfServer(CKwTestProcess& aServer, const std::vector<std::string>& aArgs, std::string* aSaid)
{
    std::vector<std::string> argv = {KwTestBuildProgram("kwconfserver")};
    argv.insert(argv.end(), aArgs.begin(), aArgs.end());
    if (!aServer.Start(argv, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT))
        return "";
    const std::string line = aServer.ReadLine();
    if (aSaid != nullptr)
        *aSaid = line;
    // Searching backwards from position 0 tests the prefix alone: "PORT 5000" gives "5000".
    return line.rfind("PORT ", 0) == 0 ? line.substr(5) : std::string();
}

bool KwTestWaitWhileProgressing(const std::function<bool()>& aDone, const std::function<long long()>& aProgress,
                                int aStallMs)
{
    long long last = aProgress();
    timespec since{};
    clock_gettime(CLOCK_MONOTONIC, &since);
    for (;;) {
        if (aDone())
            return true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long progress = aProgress();
        // Any change restarts the time, not only growth: with aStallMs at 30000 and a last change
        // after 20 seconds, giving up comes no sooner than 50 seconds in.
        if (progress != last) {
            last = progress;
            since = now;
        } else if ((now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000 >= aStallMs) {
            // One last look, since the condition may have come true after the check above.
            return aDone();
        }
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

#pragma once
// Child processes of tests and test programs: argv as given (no shell), optional pipes on the child's standard
// input and output, a line read within a time, the exit status. The object stops (SIGTERM, then SIGKILL after a
// grace time) and reaps its child when it goes; a child also ends when the thread that started it ends.
// One thread uses an object.
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CKwTestProcess
{
public:
    enum
    {
        PIPE_INPUT = 1, // the caller writes the child's standard input (else it reads /dev/null)
        PIPE_OUTPUT = 2, // the caller reads the child's standard output
        INHERIT_OUTPUT = 4, // standard output goes to the caller's own
        INHERIT_ERROR = 8, // standard error goes to the caller's own
    };

    CKwTestProcess() = default;
    CKwTestProcess(const CKwTestProcess&) = delete;
    CKwTestProcess& operator=(const CKwTestProcess&) = delete;
    ~CKwTestProcess();

    // Before Start: one more variable of the child's environment.
    void SetEnv(const std::string& aName, const std::string& aValue);
    // aArgv[0] is a path, or a name looked up on PATH. What the flags do not route goes to aOutputFile (appended;
    // standard error too) or, without one, to /dev/null. False when the program is missing or could not start.
    bool Start(const std::vector<std::string>& aArgv, int aFlags = 0, const std::string& aOutputFile = std::string());
    pid_t Pid() const { return m_Pid; }

    // The next line of its output (PIPE_OUTPUT) without its line end. False when none came within aTimeoutMs
    // (real time) or the output ended; an unfinished last line is given when the output ends.
    bool ReadLine(std::string& aLine, int aTimeoutMs = 30000);
    // The same; "" when no line came.
    std::string ReadLine(int aTimeoutMs = 30000);
    // Everything it writes until its output ends or aTimeoutMs passes.
    std::string ReadAll(int aTimeoutMs = 30000);
    // Bytes to its standard input (PIPE_INPUT): true when all were taken.
    bool Write(const std::string& aBytes);
    bool WriteLine(const std::string& aLine) { return Write(aLine + "\n"); }
    // One line out, the next line in.
    std::string Command(const std::string& aLine, int aTimeoutMs = 30000);
    // Ends its input: a child that reads it sees the end.
    void CloseInput();

    // Waits up to aTimeoutMs (-1: for ever) for the child to end; true when it has (its status is then kept).
    bool Wait(int aTimeoutMs);
    bool IsRunning() { return m_Pid > 0 && !Wait(0); }
    // The exit code once it ended normally, else -1.
    int ExitCode() const;
    // The signal that ended it, else 0.
    int TermSignal() const;

    // Closes its input, reads the rest of its output and waits up to aTimeoutMs for it to end by itself (then
    // stops it): the rest of the output.
    std::string Finish(int aTimeoutMs = 30000);
    // SIGTERM, then SIGKILL after aGraceMs; reaps. The exit code, or -1.
    int Stop(int aGraceMs = 5000);
    // Ends it at once, as a crash would, and reaps it.
    void Kill();

private:
    void Forget();
    bool Fill(int aTimeoutMs);
    void CloseOutput();

    std::vector<std::pair<std::string, std::string>> m_Env;
    pid_t m_Pid = -1;
    int m_nPidFd = -1;
    int m_nIn = -1;
    int m_nOut = -1;
    std::string m_strPending; // read, not yet handed out
    int m_nStatus = -1;
    bool m_bExited = false;
};

// What a finished command gave.
struct KwTestCommandResult
{
    int status = -1; // exit status; -1 when it could not run, did not exit normally or overran its time
    std::string output; // its standard output
};

// Runs aArgv (no shell) to its end with its standard output caught; killed after aTimeoutMs.
KwTestCommandResult KwTestRunCommand(const std::vector<std::string>& aArgv, int aTimeoutMs = 120000);

// Runs the (usually disabled) test aTest of this test program in a fresh process with the environment variable
// aVariable set to aValue: its exit status, or -1 when it did not exit normally.
int KwTestRunChild(const char* aTest, const char* aVariable, const char* aValue);

// The full path of a program found on PATH or in the system folders, or "" when it is not there. A name with a
// slash is taken as a path.
std::string KwTestFindProgram(const std::string& aName);

// A program of this build (the folder in KW_TEST_BIN_DIR, else the running program's own folder).
std::string KwTestBuildProgram(const std::string& aName);

// Starts this build's loopback conference server (kwconfserver, aArgs after it) in aServer, its input and output
// piped, and gives the port it announced; "" when it did not start or announced none (aSaid then holds its line).
std::string KwTestStartConfServer(CKwTestProcess& aServer, const std::vector<std::string>& aArgs = {},
                                  std::string* aSaid = nullptr);

// Waits (sleeping a moment between looks, pumping nothing) until aDone holds, for as long as aProgress (what a child
// has written so far, say) keeps moving: false only after aStallMs of real time without progress, so a child on a
// loaded machine may take longer but does not fail the test.
bool KwTestWaitWhileProgressing(const std::function<bool()>& aDone, const std::function<long long()>& aProgress,
                                int aStallMs = 30000);

#pragma once
// Runs an outside tool through the shell and gives back what it wrote to its standard output.
#include <stdio.h>
#include <sys/wait.h>

#include <string>

struct KwTestCommandResult
{
    int status = -1; // exit status, -1 when it could not run or did not exit normally
    std::string output;
};

inline KwTestCommandResult KwTestRunCommand(const std::string& aCommand)
{
    KwTestCommandResult result;
    FILE* pipe = popen(aCommand.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// True when the tool can be found; under CI a missing tool is a failure, never a skip.
inline bool KwTestHaveTool(const char* aTool)
{
    return KwTestRunCommand(std::string("command -v ") + aTool + " >/dev/null 2>&1").status == 0;
}

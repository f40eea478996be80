#pragma once
// Runs one test of the current test program in a child process, for what has to be seen from a fresh start.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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

// From a fault to the end of the process: the crash filter writing its report into the log (memory, registers,
// call stack, computer and conference blocks, modules) and the message box answered Cancel, beside the same fault
// ended by the system's default action with no filter in place. Each run is a fresh process of the helper
// diagnose_crash_child, which prints the monotonic time just before it faults; the bench stops the clock when
// waitpid returns.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string ChildPath()
{
    char self[4096] = {};
    ssize_t size = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, size > 0 ? static_cast<size_t>(size) : 0);
    return path.substr(0, path.rfind('/') + 1) + "diagnose_crash_child";
}

// One run of the child; the seconds from its fault to its end, or a negative value when it did not fault.
double RunOnce(const char* aMode)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string path = ChildPath();
    std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>(aMode), nullptr};
    pid_t pid = 0;
    int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (started != 0) {
        close(out[0]);
        return -1;
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    int status = 0;
    waitpid(pid, &status, 0);
    const double end = Now();
    close(out[0]);
    if (line.empty())
        return -1;
    return end - std::strtod(line.c_str(), nullptr);
}

void Run(benchmark::State& aState, const char* aMode)
{
    // The filter's box takes its answer from the platform's script: Cancel starts no sender.
    setenv("KW_MESSAGEBOX_ANSWERS", "Cancel", 1);
    for (auto _ : aState) {
        double seconds = RunOnce(aMode);
        if (seconds < 0) {
            aState.SkipWithError("the helper did not fault");
            return;
        }
        aState.SetIterationTime(seconds);
    }
}

void BM_FaultToReportAndExit(benchmark::State& aState)
{
    Run(aState, "report");
}
BENCHMARK(BM_FaultToReportAndExit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_FaultByDefaultAction(benchmark::State& aState)
{
    Run(aState, "plain");
}
BENCHMARK(BM_FaultByDefaultAction)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

} // namespace

BENCHMARK_MAIN();

#include "UpdateStopPoint.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>

void CUpdateStopPoint::Reach(const char* aStep, const std::string& aDetail)
{
    static const char* const wanted = getenv("KW_UPGRADER_STOP_AT");
    if (wanted == nullptr || aStep == nullptr) {
        return;
    }
    std::string step = aStep;
    if (wanted != step && wanted != step + ":" + aDetail) {
        return;
    }
    // Only the first thread there speaks; every one that comes waits, so nothing moves on past the step.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        std::string line = "stopped at " + step + (aDetail.empty() ? "" : ":" + aDetail) + "\n";
        ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
        (void)written;
    }
    for (;;) {
        pause();
    }
}

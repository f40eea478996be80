#pragma once
// A switch for tests that kill the updater part way: with KW_UPGRADER_STOP_AT set to "step" or "step:detail", the
// thread that reaches that step says so on the standard output and waits there until the process is killed.
#include <string>

class CUpdateStopPoint
{
public:
    static void Reach(const char* aStep, const std::string& aDetail = std::string());
};

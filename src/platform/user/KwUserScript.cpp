#include "KwUserScript.h"

#include "internal/KwUserInternal.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<KwPlatformUnscriptedHandler> g_Handler{nullptr};

void Write(const std::string& aLine)
{
    ssize_t ignored = ::write(2, aLine.data(), aLine.size());
    (void)ignored;
}

} // namespace

void KwPlatformSetUnscriptedHandler(KwPlatformUnscriptedHandler aHandler)
{
    g_Handler.store(aHandler);
}

void KwUserUnscripted(const std::string& aWhat)
{
    Write("window layer: no scripted answer for the " + aWhat + ": dismissed\n");
    if (std::getenv("KW_TEST_BIN_DIR") == nullptr) {
        return;
    }
    if (KwPlatformUnscriptedHandler handler = g_Handler.load()) {
        handler(aWhat.c_str());
        return;
    }
    Write("FAILED: the test showed the " + aWhat + " without scripting its answer\n");
    ::_exit(86);
}

void KwUserNote(const std::string& aText)
{
    Write("window layer: " + aText + "\n");
}

#include "KwPlatformShell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>

extern char** environ;

namespace {

constexpr intptr_t kStarted = 42;

struct CKwShellState
{
    std::mutex m_Lock;
    bool m_Record = false;
    std::vector<CKwShellCall> m_Calls;
};

CKwShellState& State()
{
    static CKwShellState* state = new CKwShellState;
    return *state;
}

std::string Text(LPCSTR aText)
{
    return aText != nullptr ? aText : "";
}

intptr_t Check(LPCSTR aOperation, LPCSTR aFile, LPCSTR aParameters)
{
    if (aOperation != nullptr && *aOperation != '\0' && strcasecmp(aOperation, "open") != 0) {
        return SE_ERR_NOASSOC;
    }
    if (aParameters != nullptr && *aParameters != '\0') {
        return SE_ERR_NOASSOC;
    }
    if (aFile == nullptr || *aFile == '\0') {
        return SE_ERR_FNF;
    }
    if (aFile[0] == '-') {
        return SE_ERR_ACCESSDENIED;
    }
    for (const char* p = aFile; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            return SE_ERR_ACCESSDENIED;
        }
    }
    return kStarted;
}

intptr_t Start(const char* aFile)
{
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(aFile), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        return SE_ERR_NOASSOC;
    }
    // Not waited for by the caller; a thread of its own reaps it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kStarted;
}

} // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR aOperation, LPCSTR aFile, LPCSTR aParameters, LPCSTR aDirectory, INT aShowCommand)
{
    intptr_t result = Check(aOperation, aFile, aParameters);
    CKwShellState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.m_Lock);
        if (state.m_Record) {
            state.m_Calls.push_back(
                {Text(aOperation), Text(aFile), Text(aParameters), Text(aDirectory), aShowCommand, result});
            return reinterpret_cast<HINSTANCE>(result);
        }
    }
    if (result == kStarted) {
        result = Start(aFile);
    }
    return reinterpret_cast<HINSTANCE>(result);
}

void KwPlatformShellRecord(bool aOn)
{
    CKwShellState& state = State();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    state.m_Record = aOn;
    state.m_Calls.clear();
}

std::vector<CKwShellCall> KwPlatformShellCalls()
{
    CKwShellState& state = State();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return state.m_Calls;
}

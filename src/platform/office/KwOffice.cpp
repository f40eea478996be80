/*
 * Turns office requests into one-line commands for a Python child process and reads one answer
 * line for each. Convert and ExportPagesAsEmf check their paths and go through Ask, which starts
 * the helper when none runs, writes the request to its standard input and reads the reply from its
 * standard output. The process id and both pipe ends are shared state under g_lock, held for the
 * whole exchange, so two callers' requests and replies cannot mix. A broken exchange stops the
 * helper and is tried once more with a new one.
 */
#include "KwOffice.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {
std::mutex g_lock;
pid_t g_helper = -1;
int g_toHelper = -1;
FILE* g_fromHelper = nullptr;

std::string CacheRoot()
{
    if (const char* dir = getenv("KW_CACHE_DIR"); dir != nullptr && *dir != 0)
        return dir;
    // A relative XDG_CACHE_HOME is passed over, as the XDG rules ask, while KW_CACHE_DIR counts
    // whenever it is not empty.
    if (const char* dir = getenv("XDG_CACHE_HOME"); dir != nullptr && *dir == '/')
        return dir;
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/.cache";
}

// The helper script ships beside this library.
std::string HelperPath()
{
    // dladdr finds the file that holds this very function: with the library at /opt/app/libx.so
    // the script is /opt/app/kwoffice_helper.py.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HelperPath), &info) == 0 || info.dli_fname == nullptr)
        return "kwoffice_helper.py";
    std::string self(info.dli_fname);
    size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "kwoffice_helper.py";
}

// Tabs and line ends separate the helper's requests: a path holding one (or any control character) is refused.
bool Clean(const std::string& aText)
{
    for (unsigned char c : aText) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return !aText.empty();
}

void StopLocked()
{
    // The quit line goes out before the pipes close, and waitpid then blocks until the helper has
    // exited, so no zombie stays. Each variable is reset, which makes a second call do nothing.
    // The caller holds g_lock.
    if (g_toHelper >= 0) {
        const char quit[] = "quit\n";
        (void)!write(g_toHelper, quit, sizeof(quit) - 1);
        close(g_toHelper);
        g_toHelper = -1;
    }
    if (g_fromHelper != nullptr) {
        fclose(g_fromHelper);
        g_fromHelper = nullptr;
    }
    if (g_helper > 0) {
        int status = 0;
        waitpid(g_helper, &status, 0);
        g_helper = -1;
    }
}

bool StartLocked(std::string* aError)
{
    if (g_helper > 0)
        return true;
    std::string profile = KwOffice::ProfileFolder();
    std::string parent = profile.substr(0, profile.find_last_of('/'));
    mkdir(parent.c_str(), 0700);
    mkdir(profile.c_str(), 0700);
    int in[2], out[2];
    // Without O_CLOEXEC the helper would inherit the writing end of its own input and never see it
    // end. The dup2 actions below give it copies as descriptors 0 and 1, which stay open across
    // the exec.
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string helper = HelperPath(), pipeName = KwOffice::PipeName();
    // The system's python: python3-uno belongs to it, not to another interpreter first on the PATH.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    char* argv[] = {const_cast<char*>(python), const_cast<char*>(helper.c_str()), const_cast<char*>(pipeName.c_str()),
                    const_cast<char*>(profile.c_str()), nullptr};
    pid_t pid = -1;
    // LibreOffice keeps its dot folders (~/.config) in a home of its own beside its profile, as it keeps its user
    // installation there: the user's home gets nothing of it.
    const std::string home = parent + "/home";
    mkdir(home.c_str(), 0700);
    std::vector<std::string> settings = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"};
    // Holds pointers into the strings of settings, which must stay unchanged until the spawn. The
    // inherited HOME and XDG_CONFIG_HOME are left out below, so each name occurs once.
    std::vector<char*> env;
    for (std::string& s : settings)
        env.push_back(s.data());
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    int rc = posix_spawnp(&pid, python, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    // This process must give up the helper's ends: while it held the writing end of the answers,
    // fgets would not see the end of file when the helper dies.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]), close(out[0]);
        if (aError != nullptr)
            *aError = std::string("cannot start the office helper: ") + strerror(rc);
        return false;
    }
    g_helper = pid;
    g_toHelper = in[1];
    g_fromHelper = fdopen(out[0], "r");
    return g_fromHelper != nullptr;
}

// One request, one answer line; the helper is restarted once when it went away.
bool Ask(const std::string& aRequest, long* aValue, std::string* aError)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!StartLocked(aError))
            return false;
        std::string line = aRequest + "\n";
        // With SIGPIPE ignored, a write to a dead helper fails with EPIPE instead of ending the
        // whole process. The setting is process-wide and stays.
        signal(SIGPIPE, SIG_IGN);
        bool sent = write(g_toHelper, line.data(), line.size()) == ssize_t(line.size());
        char answer[4096];
        if (sent && fgets(answer, sizeof(answer), g_fromHelper) != nullptr) {
            // The answer "ok 12" stores 12. Any other line is the helper's reason for refusing; it
            // is handed on without its line feed and not tried again, since the helper is still
            // there.
            if (std::strncmp(answer, "ok ", 3) == 0) {
                if (aValue != nullptr)
                    *aValue = std::strtol(answer + 3, nullptr, 10);
                return true;
            }
            if (aError != nullptr) {
                *aError = answer;
                while (!aError->empty() && aError->back() == '\n')
                    aError->pop_back();
            }
            return false;
        }
        StopLocked();
    }
    if (aError != nullptr)
        *aError = "the office helper went away";
    return false;
}
} // namespace

namespace KwOffice {
std::string PipeName()
{
    return "kwoffice-" + std::to_string(getuid());
}

std::string ProfileFolder()
{
    return CacheRoot() + "/kwoffice/profile";
}

bool Convert(const std::string& aInput, const std::string& aOutput, std::string* aError)
{
    if (!Clean(aInput) || !Clean(aOutput)) {
        if (aError != nullptr)
            *aError = "refused path";
        return false;
    }
    return Ask("convert\t" + aInput + "\t" + aOutput, nullptr, aError);
}

int ExportPagesAsEmf(const std::string& aInput, const std::string& aFolder, std::string* aError)
{
    if (!Clean(aInput) || !Clean(aFolder)) {
        if (aError != nullptr)
            *aError = "refused path";
        return -1;
    }
    long pages = -1;
    if (!Ask("emf\t" + aInput + "\t" + aFolder, &pages, aError))
        return -1;
    return int(pages);
}

void Shutdown()
{
    std::lock_guard<std::mutex> hold(g_lock);
    StopLocked();
}
} // namespace KwOffice

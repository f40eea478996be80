// kwconfserver: a global controller and a conference server on 127.0.0.1 for tests and the demo.
//   kwconfserver [--port N] [--ignore-stdin] [--voice-tap FILE] [--video-tap FILE] [--advertise-port N]
//                             serves until standard input ends (or SIGTERM; with --ignore-stdin only then); prints
//                             "PORT n" once listening; with --voice-tap every relayed voice packet goes into FILE
//                             as its length (4 bytes, little-endian) and its bytes, with --video-tap every camera
//                             RTP packet relayed to viewers the same way; with --advertise-port its
//                             answers send the members to that port of 127.0.0.1 (a relay in front of it)
//   kwconfserver --demo       serves, starts two kwconfclient processes that meet each other, and reports
// Both serve shared-data sessions from a block store of the process (its folder as the platform chooses it).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "IFileStore.h"
#include "KwConfServer.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"

extern char** environ;

namespace {

std::atomic<bool> g_bStop{false};

// Listens on aPort, or on a free port of the dynamic range when aPort is 0.
int StartOnFreePort(CKwConfServer& aServer, WORD aPort)
{
    if (aPort) {
        return aServer.Start(aPort);
    }
    std::random_device rd;
    std::mt19937 gen(rd());
    std::uniform_int_distribution<int> dist(20000, 60000);
    int ret = -1;
    for (int i = 0; i < 50 && ret != 0; ++i) {
        ret = aServer.Start(static_cast<WORD>(dist(gen)));
    }
    return ret;
}

// One tapped packet: its length (4 bytes, little-endian) and its bytes.
void WriteTapped(FILE* aTap, const std::string& aPacket)
{
    const uint32_t length = static_cast<uint32_t>(aPacket.size());
    const unsigned char head[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                   static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    std::fwrite(head, 1, sizeof(head), aTap);
    std::fwrite(aPacket.data(), 1, aPacket.size(), aTap);
    // Whole packets at once: a reader follows the call while it goes on.
    std::fflush(aTap);
}

std::string BinDir()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
        return ".";
    }
    path[n] = 0;
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

struct CClientProcess
{
    pid_t pid = -1;
    FILE* out = nullptr;
    std::string name;

    bool Start(const std::string& aName, const std::vector<std::string>& aArgs)
    {
        name = aName;
        int pipefd[2];
        if (pipe(pipefd) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipefd[0]);
        const std::string exe = BinDir() + "/kwconfclient";
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : aArgs) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        int rv = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipefd[1]);
        out = fdopen(pipefd[0], "r");
        return rv == 0;
    }
};

int RunDemo()
{
    CKwConfServer server;
    server.ServeSharedData();
    if (StartOnFreePort(server, 0) != 0) {
        std::printf("kwconfserver: could not listen\n");
        return 2;
    }
    const std::string controller = "127.0.0.1:" + std::to_string(server.GetPort());
    std::printf("A meeting on the loopback conference server (controller and conference server at %s):\n",
                controller.c_str());
    std::fflush(stdout);
    // Each client joins, waits for the other, says hello, waits for the other's greeting; Ada leaves first and
    // Bob waits until he sees her go.
    CClientProcess clients[2];
    const char* names[2] = {"Ada", "Bob"};
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> args = {"--controller", controller,
                                         "--conf",       "demo-meeting",
                                         "--user",       std::to_string(101 + i),
                                         "--name",       names[i],
                                         "--expect",     "2",
                                         "--say",        std::string("hello from ") + names[i],
                                         "--messages",   "2"};
        if (i == 1) {
            args.push_back("--wait-removal");
        }
        if (!clients[i].Start(names[i], args)) {
            std::printf("kwconfserver: could not start kwconfclient\n");
            return 2;
        }
    }
    // Serve until both clients are done; their lines are printed as they come, from their own threads.
    std::atomic<int> done{0};
    std::vector<std::thread> readers;
    for (CClientProcess& c : clients) {
        readers.emplace_back([&c, &done] {
            char line[1024];
            while (c.out && std::fgets(line, sizeof(line), c.out)) {
                std::printf("  [%s] %s", c.name.c_str(), line);
                std::fflush(stdout);
            }
            ++done;
        });
    }
    KwPlatformPumpUntil([&] { return done.load() == 2; }, 60000);
    int status = 0;
    int failures = 0;
    for (CClientProcess& c : clients) {
        waitpid(c.pid, &status, 0);
        failures += (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : 1;
    }
    for (std::thread& t : readers) {
        t.join();
    }
    std::printf(failures ? "The meeting did not complete.\n" : "Both clients met, talked and left.\n");
    server.Stop();
    KwPlatformPumpFor(100);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, [](int) { g_bStop = true; });
    WORD port = 0;
    bool demo = false;
    bool ignoreStdin = false;
    std::string voiceTap;
    std::string videoTap;
    WORD advertise = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<WORD>(std::atoi(argv[++i]));
        } else if (arg == "--ignore-stdin") {
            ignoreStdin = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--voice-tap" && i + 1 < argc) {
            voiceTap = argv[++i];
        } else if (arg == "--video-tap" && i + 1 < argc) {
            videoTap = argv[++i];
        } else if (arg == "--advertise-port" && i + 1 < argc) {
            advertise = static_cast<WORD>(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: kwconfserver [--port N] [--ignore-stdin] [--voice-tap FILE] "
                                 "[--video-tap FILE] [--advertise-port N] | --demo\n");
            return 2;
        }
    }
    if (!CKwThreadManager::Instance()) {
        return 2;
    }
    // The meetings' shared blocks live in this process's store, in its serving form.
    IFileStore::Instance()->Initialize("", 1, TRUE);
    if (demo) {
        return RunDemo();
    }
    CKwConfServer server;
    server.m_wAdvertisedPort = advertise;
    server.ServeSharedData();
    FILE* voice = nullptr;
    FILE* video = nullptr;
    for (auto [file, name, hook] :
         {std::tuple{&voice, &voiceTap, &server.m_OnVoice}, {&video, &videoTap, &server.m_OnVideo}}) {
        if (name->empty()) {
            continue;
        }
        *file = std::fopen(name->c_str(), "wb");
        if (*file == nullptr) {
            std::printf("TAP FAILED %s\n", name->c_str());
            return 2;
        }
        *hook = [tap = *file](const CQuenSID&, const std::string& aPacket) { WriteTapped(tap, aPacket); };
    }
    if (StartOnFreePort(server, port) != 0) {
        std::printf("LISTEN FAILED\n");
        return 2;
    }
    std::printf("PORT %u\n", static_cast<unsigned>(server.GetPort()));
    std::fflush(stdout);
    if (!ignoreStdin) {
        std::thread([] {
            while (std::fgetc(stdin) != EOF) {
            }
            g_bStop = true;
        }).detach();
    }
    while (!g_bStop) {
        KwPlatformPumpUntil([] { return g_bStop.load(); }, 200);
    }
    server.Stop();
    KwPlatformPumpFor(100);
    server.m_OnVoice = nullptr;
    server.m_OnVideo = nullptr;
    for (FILE* tap : {voice, video}) {
        if (tap != nullptr) {
            std::fclose(tap);
        }
    }
    return 0;
}

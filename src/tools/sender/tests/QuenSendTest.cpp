// The sender program as its starters run it: by WinExec under the name "kwQuenSend", against the recording server,
// on a clock a hundred times faster (twenty attempts ten seconds apart take about two seconds). The user's
// application-data folder is the test's own, and the files to send lie in its log folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <dirent.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include <fstream>
#include <sstream>
#include <string>

#include "KwPlatformCopyData.h"
#include "KwPlatformProcess.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"
#include "SenderArguments.h"

namespace {

class QuenSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwquensend");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        // The sender names the files it keeps by their resolved paths.
        char* resolved = realpath(m_Folder.c_str(), nullptr);
        ASSERT_NE(resolved, nullptr);
        m_Folder = resolved;
        free(resolved);
        const char* appData = getenv("KW_APPDATA_DIR");
        m_OldAppData = appData != nullptr ? appData : "";
        // The single-instance name and the hand-over's socket stay in this test's folder.
        setenv("XDG_RUNTIME_DIR", m_Folder.c_str(), 1);
        setenv("KW_CLOCK_SPEED", "100", 1);
        setenv("KW_APPDATA_DIR", (m_Folder + "/appdata").c_str(), 1);
        m_Logs = m_Folder + "/appdata/XW/logs";
        for (const char* folder : {"/server", "/appdata", "/appdata/XW", "/appdata/XW/logs"})
            mkdir((m_Folder + folder).c_str(), 0700);
    }
    void TearDown() override
    {
        if (m_OldAppData.empty())
            unsetenv("KW_APPDATA_DIR");
        else
            setenv("KW_APPDATA_DIR", m_OldAppData.c_str(), 1);
        KwTestRemoveTree(m_Folder);
    }

    // A file in the log folder (or below the test's folder when aPath starts with "/"), last changed aAge seconds ago.
    std::string MakeFile(const std::string& aPath, const std::string& aBytes, time_t aAge = 0)
    {
        std::string path = aPath[0] == '/' ? m_Folder + aPath : m_Logs + "/" + aPath;
        std::ofstream(path, std::ios::binary) << aBytes;
        if (aAge != 0) {
            timeval times[2] = {{time(nullptr) - aAge, 0}, {time(nullptr) - aAge, 0}};
            EXPECT_EQ(utimes(path.c_str(), times), 0);
        }
        return path;
    }

    // Everything the programs logged into the user's log folder.
    std::string Logged() const
    {
        std::string all;
        if (DIR* dir = opendir(m_Logs.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
                    all += KwTestReadFile(m_Logs + "/" + name);
            }
            closedir(dir);
        }
        return all;
    }

    // Starts the sender with aTail after its name; its process id, 0 when WinExec refused.
    DWORD Start(const std::string& aTail)
    {
        if (WinExec(("kwQuenSend " + aTail).c_str(), 0 /* SW_HIDE */) <= 31)
            return 0;
        return KwPlatformStartedProcesses().back();
    }

    static DWORD ExitCode(DWORD aProcess)
    {
        DWORD code = 999;
        EXPECT_TRUE(KwPlatformWaitStartedProcess(aProcess, 120000, &code));
        return code;
    }

    static bool Exists(const std::string& aPath) { return std::ifstream(aPath).good(); }
    static bool Has(const std::string& aText, const std::string& aPart)
    {
        return aText.find(aPart) != std::string::npos;
    }

    std::string m_Folder;
    std::string m_Logs;
    std::string m_OldAppData;
    CKwTestRecordingServer m_Server;
};

} // namespace

TEST_F(QuenSendTest, PostsTheFileAtOnceDeletesItAndExitsWithOne)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 200, "body": "ok"}})"), 0);
    std::string bytes("PK\x03\x04 archive\0bytes", 18);
    std::string file = MakeFile("log 1.zip", bytes); // a space in the name: the rest of the line is the name
    DWORD process = Start(m_Server.Url("/") + " /a?x= " + file);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(ExitCode(process), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/a?x=1&");
    EXPECT_NE(requests[0].raw.find("\r\nContent-Type:application/octet-stream\r\n"), std::string::npos)
        << requests[0].raw;
    EXPECT_EQ(requests[0].body, bytes);
    EXPECT_FALSE(Exists(file));
}

// Only an answer of 2xx says the site took the file: a 500 is a failed attempt, and the next one, ten seconds
// later, carries the next count.
TEST_F(QuenSendTest, AServerErrorIsAFailedAttemptAndTheFileStaysUntilPosted)
{
    ASSERT_NE(
        m_Server.Start(m_Folder + "/server",
                       R"({"routes": {"/up": [{"status": 500, "body": "busy"}, {"status": 200, "body": "ok"}]}})"),
        0);
    std::string file = MakeFile("log.zip", "zip");
    DWORD process = Start(m_Server.Url("/") + " /up?n= " + file);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(ExitCode(process), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/up?n=1&");
    EXPECT_EQ(requests[1].target, "/up?n=2&");
    EXPECT_EQ(requests[1].body, "zip");
    EXPECT_FALSE(Exists(file));
}

// Twenty failed attempts end the job, whether the site refuses or nobody answers; the file is kept.
TEST_F(QuenSendTest, TwentyFailedAttemptsEndTheJobAndKeepTheFile)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 503, "body": "no"}})"), 0);
    // A port bound but never listening: every connection is refused.
    int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(closed, reinterpret_cast<sockaddr*>(&address), &size), 0);
    struct Case
    {
        const char* m_what;
        std::string m_url;
        size_t m_requests;
    } cases[] = {
        {"the site refuses", m_Server.Url("/"), 20},
        {"nobody listens", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        std::string file = MakeFile("log.zip", "zip");
        const size_t before = m_Server.Requests().size();
        DWORD process = Start(c.m_url + " /r?a= " + file);
        ASSERT_NE(process, 0u);
        EXPECT_EQ(ExitCode(process), 1u);
        std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(requests.size(), c.m_requests);
        for (size_t i = 0; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].target, "/r?a=" + std::to_string(i + 1) + "&");
        EXPECT_TRUE(Exists(file));
        std::string logged = Logged();
        EXPECT_TRUE(Has(logged, "Call RequestSync to send, count: 20")) << logged;
        EXPECT_FALSE(Has(logged, "Call RequestSync to send, count: 21"));
        KwTestRemoveTree(m_Logs);
        mkdir(m_Logs.c_str(), 0700);
    }
    close(closed);
}

// A second start while the first still sends: it hands its job over and ends with 0; the first posts its own file,
// then the handed-over one, and ends.
TEST_F(QuenSendTest, ASecondStartHandsItsJobToTheRunningOne)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server",
                             R"({"routes": {"/first": {"status": 200, "body": "ok", "mode": "slow", "piece": 1,
                                 "delay_ms": 700}}, "default": {"status": 200, "body": "ok"}})"),
              0);
    std::string first = MakeFile("first.zip", "one");
    std::string second = MakeFile("second.zip", "two");
    DWORD running = Start(m_Server.Url("/") + " /first?f= " + first);
    ASSERT_NE(running, 0u);
    ASSERT_TRUE(m_Server.WaitForRequests(1));
    DWORD another = Start(m_Server.Url("/") + " /second?s= " + second);
    ASSERT_NE(another, 0u);
    EXPECT_EQ(ExitCode(another), 0u);
    EXPECT_EQ(ExitCode(running), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/first?f=1&");
    EXPECT_EQ(requests[1].target, "/second?s=1&");
    EXPECT_EQ(requests[1].body, "two");
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

// A process of another user that reaches the running sender's socket (the test opens the folders up for it) is
// turned away unheard: its job is never posted.
TEST_F(QuenSendTest, AnotherUsersHandOverIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    ASSERT_NE(m_Server.Start(m_Folder + "/server",
                             R"({"routes": {"/slow": {"status": 200, "body": "ok", "mode": "slow", "piece": 1,
                                 "delay_ms": 700}}, "default": {"status": 200, "body": "ok"}})"),
              0);
    std::string own = MakeFile("own.zip", "own");
    DWORD running = Start(m_Server.Url("/") + " /slow?o= " + own);
    ASSERT_NE(running, 0u);
    ASSERT_TRUE(m_Server.WaitForRequests(1));
    std::string windows = m_Folder + "/kwplatform/windows";
    std::string socketPath;
    if (DIR* dir = opendir(windows.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == 'w')
                socketPath = windows + "/" + entry->d_name;
        }
        closedir(dir);
    }
    ASSERT_FALSE(socketPath.empty());
    for (const std::string& folder : {m_Folder, m_Folder + "/kwplatform", windows})
        chmod(folder.c_str(), 0711);
    chmod(socketPath.c_str(), 0666);
    CSenderArguments job;
    job.m_Url = m_Server.Url("/");
    job.m_Location = "/evil?e=";
    std::vector<unsigned char> payload = job.HandOver();
    std::vector<unsigned char> message(KwPlatformCopyDataHeadSize);
    KwPlatformCopyDataEncode({0x4443574Bu, WM_COPYDATA, 0, kSenderHandOverId, static_cast<uint32_t>(payload.size())},
                             message.data());
    message.insert(message.end(), payload.begin(), payload.end());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    pid_t pid = fork();
    if (pid == 0) {
        // Only system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _exit(4);
        send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        char answer[8];
        _exit(recv(fd, answer, sizeof(answer), 0) <= 0 ? 0 : 5); // closed (or reset) without an answer
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& folder : {m_Folder, m_Folder + "/kwplatform", windows})
        chmod(folder.c_str(), 0700);
    EXPECT_EQ(ExitCode(running), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/slow?o=1&");
}

// Any program can start the sender: a file outside the user's log folder is neither read nor posted nor deleted,
// however the name reaches it, and the start ends at once with its own code and a log line.
TEST_F(QuenSendTest, AFileOutsideTheLogAndWorkFoldersIsRefusedUnsent)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 200, "body": "ok"}})"), 0);
    std::string outside = MakeFile("/outside.zip", "secret");
    mkdir((m_Logs + "/sub").c_str(), 0700);
    std::string inner = MakeFile("sub/inner.zip", "inner");
    ASSERT_EQ(symlink(outside.c_str(), (m_Logs + "/link.zip").c_str()), 0);
    struct Case
    {
        const char* m_what;
        std::string m_file;
    } cases[] = {
        {"beside the folders", outside},
        {"climbing out", m_Logs + "/../../../outside.zip"},
        {"climbing out, Windows separators", m_Logs + "\\..\\..\\..\\outside.zip"},
        {"a link to a file outside", m_Logs + "/link.zip"},
        {"in a folder below", inner},
        {"the folder itself", m_Logs + "/.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        DWORD process = Start(m_Server.Url("/") + " /f?n= " + c.m_file);
        ASSERT_NE(process, 0u);
        EXPECT_EQ(ExitCode(process), 3u);
    }
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_EQ(KwTestReadFile(outside), "secret");
    EXPECT_EQ(KwTestReadFile(inner), "inner");
    EXPECT_TRUE(Exists(m_Logs + "/link.zip"));
    std::string logged = Logged();
    size_t refusals = 0;
    for (size_t at = logged.find("refused"); at != std::string::npos; at = logged.find("refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, std::size(cases)) << logged;
}

// The updater runs its copy from its work folder, where the update log's archive lies.
TEST_F(QuenSendTest, AFileInTheSendersOwnFolderIsPosted)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 200, "body": "ok"}})"), 0);
    std::string work = m_Folder + "/work";
    mkdir(work.c_str(), 0700);
    std::string program = work + "/VTLQuenSend";
    {
        std::ifstream in(std::string(getenv("KW_TEST_BIN_DIR")) + "/QuenSend", std::ios::binary);
        std::ofstream(program, std::ios::binary) << in.rdbuf();
    }
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    std::string archive = MakeFile("/work/log_update.zip", "update log");
    ASSERT_GT(WinExec(("\"" + program + "\" " + m_Server.Url("/") + " /u?r= " + archive).c_str(), 0), 31u);
    EXPECT_EQ(ExitCode(KwPlatformStartedProcesses().back()), 1u);
    std::vector<CKwTestRecordingServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "update log");
    EXPECT_FALSE(Exists(archive));
}

// Files kept after twenty refusals do not pile up: at most ten stay, none older than thirty days, the newest
// first; what the list names outside the log folder, and files it does not name, are left alone.
TEST_F(QuenSendTest, KeptFilesAreBoundedByCountAndAge)
{
    ASSERT_NE(m_Server.Start(m_Folder + "/server", R"({"default": {"status": 503, "body": "no"}})"), 0);
    const time_t day = 24 * 3600;
    std::ostringstream list;
    list << MakeFile("old.zip", "old", 31 * day) << "\n";
    std::vector<std::string> kept;
    for (int i = 0; i < 11; ++i) {
        kept.push_back(MakeFile("k" + std::to_string(i) + ".zip", "kept", day + 60 * i)); // k0 the newest
        list << kept.back() << "\n";
    }
    std::string outside = MakeFile("/outside.zip", "outside", 40 * day);
    ASSERT_EQ(symlink(outside.c_str(), (m_Logs + "/link.zip").c_str()), 0);
    std::string unlisted = MakeFile("unlisted.zip", "unlisted", 40 * day);
    list << outside << "\n" << m_Logs << "/link.zip\n" << m_Logs << "/k0.zip\n";
    std::ofstream(m_Logs + "/QuenSend.kept") << list.str();
    std::string file = MakeFile("new.zip", "new");

    DWORD process = Start(m_Server.Url("/") + " /r?a= " + file);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(ExitCode(process), 1u);
    EXPECT_EQ(m_Server.Requests().size(), 20u);
    EXPECT_TRUE(Exists(file));
    EXPECT_FALSE(Exists(m_Logs + "/old.zip"));
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(Exists(kept[i]), i < 9) << kept[i];
    EXPECT_EQ(KwTestReadFile(outside), "outside");
    EXPECT_TRUE(Exists(m_Logs + "/link.zip"));
    EXPECT_TRUE(Exists(unlisted));
    std::string expected = file + "\n";
    for (size_t i = 0; i < 9; ++i)
        expected += kept[i] + "\n";
    EXPECT_EQ(KwTestReadFile(m_Logs + "/QuenSend.kept"), expected);
}

// Downloads from nginx over TLS with the test's own authority trusted.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DownloadClientImp.h"
#include "HttpClient.h"
#include "HttpException.h"
#include "KwInetSettings.h"
#include "KwPlatformClock.h"
#include "KwPlatformRegistry.h"
#include "KwTestCerts.h"
#include "KwTestClockHeld.h"
#include "KwTestDaemons.h"
#include "KwTestTool.h"
#include "UpdateIntegrity.h"
#include "UpdateZip.h"
#include "UpdaterTestFolder.h"

namespace {

struct Report
{
    int code;
    std::string fileName;
    std::string filePath;
    int size;
    std::string description;
};

class CRecordingSink : public IDownloadSink
{
public:
    void OnDownloadComplete(int aCode, const DownloadResult* aResult) override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Reports.push_back({aCode, aResult->fileName, aResult->filePath, aResult->size, aResult->description});
        m_Changed.notify_all();
    }
    // Waits for progress, not for time: the bound only ends a hung test.
    std::vector<Report> WaitFor(size_t aCount)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Changed.wait_for(hold, std::chrono::seconds(120), [&] { return m_Reports.size() >= aCount; });
        return m_Reports;
    }
    // A moment for the workers to act on a step of the held clock; a report ends it early.
    void Pause()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        size_t seen = m_Reports.size();
        m_Changed.wait_for(hold, std::chrono::milliseconds(50), [&] { return m_Reports.size() != seen; });
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Reports;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<Report> m_Reports;
};

// Moves the held clock 10 ms at a time until aDone holds (the step count only ends a hung test).
bool AdvanceUntil(CRecordingSink& aSink, const std::function<bool()>& aDone)
{
    for (int step = 0; step < 3000; ++step) {
        if (aDone()) {
            return true;
        }
        KwPlatformClockAdvance(10);
        aSink.Pause();
    }
    return aDone();
}

// A mirror of one file: the head and the first part go at once, the rest only once released, so a download from
// it stays under way for as long as the test needs, however fast or slow the machine.
class CHeldMirror
{
public:
    explicit CHeldMirror(std::string aBody) : m_Body(std::move(aBody)) {}
    ~CHeldMirror()
    {
        Release();
        if (m_Listen >= 0) {
            shutdown(m_Listen, SHUT_RDWR); // ends an accept that nobody answered
        }
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
        if (m_Listen >= 0) {
            close(m_Listen);
        }
    }
    bool Start()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listen, 4) != 0 || getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
        return true;
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/files/"; }
    bool Holding()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_bHolding;
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_bReleased = true;
        m_Changed.notify_all();
    }

private:
    static void SendAll(int aSocket, const std::string& aBytes)
    {
        for (size_t done = 0; done < aBytes.size();) {
            ssize_t sent = send(aSocket, aBytes.data() + done, aBytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            done += static_cast<size_t>(sent);
        }
    }
    void Serve()
    {
        int client = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = recv(client, chunk, sizeof(chunk), 0);
            if (got <= 0) {
                break;
            }
            request.append(chunk, static_cast<size_t>(got));
        }
        size_t first = m_Body.size() / 4;
        SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_Body.size()) +
                            "\r\nConnection: close\r\n\r\n" + m_Body.substr(0, first));
        {
            std::unique_lock<std::mutex> hold(m_Lock);
            m_bHolding = true;
            m_Changed.wait(hold, [&] { return m_bReleased; });
        }
        SendAll(client, m_Body.substr(first));
        close(client);
    }

    std::string m_Body;
    int m_Listen = -1;
    unsigned short m_Port = 0;
    std::thread m_Thread;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_bHolding = false;
    bool m_bReleased = false;
};

void SetCaFile(const std::string& aPath)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Platform\\Inet", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "CAFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(aPath.c_str()),
                                            static_cast<DWORD>(aPath.size() + 1)));
    RegCloseKey(key);
}

class HttpDownloadTest : public CUpdaterTestFolder
{
protected:
    void SetUp() override
    {
        CUpdaterTestFolder::SetUp();
        UseOwnRegistryAndNoProxy();
        if (!KwTestUseTool("nginx") || !KwTestUseTool("openssl")) {
            GTEST_SKIP() << "nginx or openssl is not installed";
        }
        ASSERT_TRUE(m_Ca.Make(m_Native, "kwtestca"));
        ASSERT_TRUE(m_Ca.Issue("server", "IP:127.0.0.1"));
        ASSERT_TRUE(m_Other.Make(m_Native, "otherca"));
        kwtestdaemon::WriteWholeFile(m_Native + "/htpasswd", "u:{PLAIN}secret\n");
        ASSERT_TRUE(
            kwtestdaemon::StartNginx(m_Nginx, m_Native, true, " ssl",
                                     "    ssl_certificate " + m_Ca.Path("server.pem") + ";\n    ssl_certificate_key " +
                                         m_Ca.Path("server.key") + ";\n    location /files/auth/ { root " + m_Native +
                                         "; auth_basic \"u\"; auth_basic_user_file " + m_Native + "/htpasswd; }\n"))
            << m_Nginx.Output();
        SetCaFile(m_Ca.CaFile());
        std::filesystem::create_directories(m_Native + "/work");
        std::filesystem::create_directories(m_Native + "/temp");
    }
    void TearDown() override
    {
        KwInetSetCredentialsPrompt(nullptr, nullptr);
        m_Nginx.Stop();
        CUpdaterTestFolder::TearDown();
    }

    std::string Root() const { return "https://127.0.0.1:" + std::to_string(m_Nginx.Port()) + "/files/"; }
    // A file on the mirror: aSize bytes of a pattern that shows where a cut falls.
    std::string Serve(const std::string& aName, size_t aSize)
    {
        std::string bytes(aSize, '\0');
        for (size_t i = 0; i < aSize; ++i) {
            bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
        }
        std::filesystem::create_directories(std::filesystem::path(m_Native + "/files/" + aName).parent_path());
        kwtestdaemon::WriteWholeFile(m_Native + "/files/" + aName, bytes);
        return bytes;
    }
    DownloadTask Task(const char* aName, int aFileSize, IDownloadSink* aSink)
    {
        DownloadTask task;
        memset(&task, 0, sizeof(task));
        snprintf(task.file.fileName, sizeof(task.file.fileName), "%s", aName);
        snprintf(task.file.subPath, sizeof(task.file.subPath), "%s", "bin\\");
        task.file.location = 1;
        task.file.fileSize = aFileSize;
        task.file.downloadSize = aFileSize;
        snprintf(task.url, sizeof(task.url), "%s%s", Root().c_str(), aName);
        snprintf(task.tempPath, sizeof(task.tempPath), "%stemp\\%s", m_Folder.c_str(), aName);
        task.sink = aSink;
        task.size = aFileSize;
        return task;
    }

    CKwTestCa m_Ca, m_Other;
    kwtestdaemon::CKwHttpDaemon m_Nginx;
};

// Answers password prompts from a script; once the script is used up every prompt is cancelled.
struct CScriptedPrompt
{
    std::vector<std::pair<std::string, std::string>> answers;
    int asked = 0;
    std::string where;

    static bool Answer(void* aContext, bool aProxy, const char* aHost, WORD aPort, std::string& aUser,
                       std::string& aPassword)
    {
        auto* self = static_cast<CScriptedPrompt*>(aContext);
        self->where = std::string(aProxy ? "proxy " : "") + aHost + ":" + std::to_string(aPort);
        size_t at = static_cast<size_t>(self->asked++);
        if (at >= self->answers.size()) {
            return false;
        }
        aUser = self->answers[at].first;
        aPassword = self->answers[at].second;
        return true;
    }
};

} // namespace

TEST_F(HttpDownloadTest, AFileArrivesWholeAndIsReportedOnce)
{
    std::string bytes = Serve("data.bin", 70000);
    CDownloadClientImp client;
    CRecordingSink sink;
    DownloadTask task = Task("data.bin", 70000, &sink);
    UpdateFileRecord record = task.file;
    ASSERT_EQ(client.AddDLItem(&sink, &record, (m_Folder + "work").c_str(), (m_Folder + "temp").c_str()), 0);
    DownloadTask* queued = nullptr;
    ASSERT_TRUE(client.PopDLItem(&queued));
    delete queued;

    CHttpClient http(&client);
    EXPECT_EQ(http.FetchTask(&task), 0);
    std::vector<Report> reports = sink.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, kDownloadSuccess);
    EXPECT_EQ(reports[0].size, 70000);
    EXPECT_EQ(KwTestReadFile(m_Native + "/temp/data.bin"), bytes);
    // The copy that comes second makes no report.
    EXPECT_EQ(http.FetchTask(&task), 0);
    EXPECT_EQ(sink.Reports().size(), 1u);
}

TEST_F(HttpDownloadTest, FailedAttemptsReportOnTheThirdWithTheirCode)
{
    Serve("long.bin", 100000);
    struct Case
    {
        const char* what;
        const char* name;
        int expected; // announced size
        std::string caFile;
        int code;
        const char* text;
    } cases[] = {
        {"missing", "nothing.bin", 10, m_Ca.CaFile(), kHttpStatusError, "HttpQueryInfo error, status:404"},
        {"untrusted authority", "long.bin", 100000, m_Other.CaFile(), kHttpStatusError, "HttpQueryInfo error"},
        // More than announced: cut at the announced size, never written on.
        {"too long", "long.bin", 2000, m_Ca.CaFile(), kHttpSizeError, "File size error"},
        {"too short", "long.bin", 200000, m_Ca.CaFile(), kHttpSizeError, "File size error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCaFile(c.caFile);
        CDownloadClientImp client;
        CRecordingSink sink;
        DownloadTask task = Task(c.name, c.expected, &sink);
        UpdateFileRecord record = task.file;
        ASSERT_EQ(client.AddDLItem(&sink, &record, (m_Folder + "work").c_str(), (m_Folder + "temp").c_str()), 0);
        CHttpClient http(&client);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            EXPECT_EQ(http.FetchTask(&task), 1);
            EXPECT_EQ(task.tries, attempt);
            EXPECT_EQ(sink.Reports().size(), attempt < 3 ? 0u : 1u) << attempt;
        }
        std::vector<Report> reports = sink.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, c.code);
        EXPECT_EQ(reports[0].description, c.text);
        EXPECT_EQ(reports[0].size, -1);
        std::error_code error;
        uintmax_t written = std::filesystem::file_size(m_Native + "/temp/" + c.name, error);
        if (!error) {
            EXPECT_LE(written, static_cast<uintmax_t>(c.expected));
        }
    }
}

TEST_F(HttpDownloadTest, TwoMirrorsFetchEveryFileAndFilesOfOneNameApart)
{
    std::string small = Serve("a/tool.exe", 3000);
    std::string other = Serve("b/tool.exe", 5000);
    std::string big = Serve("data.bin", 200000);
    CDownloadClientImp client;
    CRecordingSink sink;
    struct File
    {
        const char* name;
        const char* subPath;
        const char* url;
        int size;
    } files[] = {{"tool.exe", "a\\", "a/tool.exe", 3000},
                 {"tool.exe", "b\\", "b/tool.exe", 5000},
                 {"data.bin", "", "data.bin", 200000}};
    std::string work = m_Folder + "work";
    std::string temp = m_Folder + "temp";
    for (const File& f : files) {
        UpdateFileRecord record;
        memset(&record, 0, sizeof(record));
        snprintf(record.fileName, sizeof(record.fileName), "%s", f.name);
        snprintf(record.subPath, sizeof(record.subPath), "%s", f.subPath);
        snprintf(record.url, sizeof(record.url), "%s", f.url);
        record.location = 1;
        record.fileSize = f.size;
        record.downloadSize = f.size;
        ASSERT_EQ(client.AddDLItem(&sink, &record, work.c_str(), temp.c_str()), 0);
    }
    ASSERT_EQ(client.AddSource(Root().c_str(), 1), 0);
    ASSERT_EQ(client.AddSource(("https://127.0.0.1:" + std::to_string(m_Nginx.Port()) + "/files").c_str(), 1), 0);
    std::vector<Report> reports = sink.WaitFor(3);
    client.StopAll();
    ASSERT_EQ(reports.size(), 3u);
    for (const Report& r : reports) {
        EXPECT_EQ(r.code, kDownloadSuccess) << r.filePath << " " << r.description;
    }
    EXPECT_EQ(KwTestReadFile(m_Native + "/temp/1a/tool.exe"), small);
    EXPECT_EQ(KwTestReadFile(m_Native + "/temp/1b/tool.exe"), other);
    EXPECT_EQ(KwTestReadFile(m_Native + "/temp/1/data.bin"), big);
}

TEST_F(HttpDownloadTest, ObjectsThatDifferFromTheSignedDigestAreNeverUnpacked)
{
    // The archive the mirror serves, and the digest of another one (the file changed after signing).
    std::string payload = Serve("payload.src", 4000);
    ASSERT_EQ(ZipFile((m_Folder + "files\\payload.src").c_str(), nullptr, (m_Folder + "files\\payload.zip").c_str()),
              0);
    std::string archive = KwTestReadFile(m_Native + "/files/payload.zip");
    std::string good = CUpdateIntegrity::Sha256Hex(archive.data(), archive.size());
    std::string changed = CUpdateIntegrity::Sha256Hex(payload.data(), payload.size());
    struct Case
    {
        const char* what;
        std::string digest;
        int code;
        const char* text;
    } cases[] = {
        {"signed digest", good, kDownloadSuccess, ""},
        {"changed on the mirror", changed, kHttpDigestError,
         "Digest error: the file differs from the signed description"},
        {"no digest", "", kHttpDigestError, "No digest for the file in the signed description"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_Native + "/temp/payload.bin");
        CDownloadClientImp client;
        CRecordingSink sink;
        DownloadTask task = Task("payload.zip", 4000, &sink);
        snprintf(task.file.fileName, sizeof(task.file.fileName), "%s", "payload.bin");
        snprintf(task.file.archiveName, sizeof(task.file.archiveName), "%s", "payload.zip");
        task.file.zipped = 1;
        task.file.downloadSize = static_cast<int>(archive.size());
        snprintf(task.file.sha256, sizeof(task.file.sha256), "%s", c.digest.c_str());
        UpdateFileRecord record = task.file;
        ASSERT_EQ(client.AddDLItem(&sink, &record, (m_Folder + "work").c_str(), (m_Folder + "temp").c_str()), 0);
        CHttpClient http(&client);
        for (int attempt = 0; attempt < 3 && sink.Reports().empty(); ++attempt) {
            http.FetchTask(&task);
        }
        std::vector<Report> reports = sink.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, c.code);
        EXPECT_EQ(reports[0].description, c.text);
        if (c.code == kDownloadSuccess) {
            EXPECT_EQ(KwTestReadFile(m_Native + "/temp/payload.bin"), payload);
        } else {
            EXPECT_FALSE(std::filesystem::exists(m_Native + "/temp/payload.bin"));
            EXPECT_EQ(task.tries, 3);
        }
    }
}

TEST_F(HttpDownloadTest, PlainHttpAddressesAreRefusedUnlessAllowed)
{
    Serve("data.bin", 10);
    CDownloadClientImp client;
    CRecordingSink sink;
    DownloadTask task = Task("data.bin", 10, &sink);
    std::string url = task.url;
    snprintf(task.url, sizeof(task.url), "http%s", url.c_str() + 5);
    UpdateFileRecord record = task.file;
    ASSERT_EQ(client.AddDLItem(&sink, &record, (m_Folder + "work").c_str(), (m_Folder + "temp").c_str()), 0);
    CHttpClient http(&client);
    EXPECT_EQ(http.FetchTask(&task), 1);
    std::vector<Report> reports = sink.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, kHttpAddressRefused);
    EXPECT_GT(task.tries, 2); // given up at once
    // nginx saw no request.
    EXPECT_EQ(KwTestReadFile(m_Native + "/access.log").find("data.bin"), std::string::npos);
}

TEST_F(HttpDownloadTest, AnArchiveThatCannotBeUnpackedIsStillReported)
{
    // Signed as it is, but no archive: the failure comes after the report has been claimed.
    std::string bytes = Serve("broken.zip", 3000);
    CDownloadClientImp client;
    CRecordingSink sink;
    DownloadTask task = Task("broken.zip", 3000, &sink);
    snprintf(task.file.fileName, sizeof(task.file.fileName), "%s", "broken.bin");
    snprintf(task.file.archiveName, sizeof(task.file.archiveName), "%s", "broken.zip");
    task.file.zipped = 1;
    std::string digest = CUpdateIntegrity::Sha256Hex(bytes.data(), bytes.size());
    snprintf(task.file.sha256, sizeof(task.file.sha256), "%s", digest.c_str());
    UpdateFileRecord record = task.file;
    ASSERT_EQ(client.AddDLItem(&sink, &record, (m_Folder + "work").c_str(), (m_Folder + "temp").c_str()), 0);
    CHttpClient http(&client);
    EXPECT_EQ(http.FetchTask(&task), 1);
    std::vector<Report> reports = sink.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, kHttpUnzipError);
    EXPECT_EQ(reports[0].description, "Unzip file error, True ERROR");
    // A later attempt finds the file reported and adds nothing.
    EXPECT_EQ(http.FetchTask(&task), 0);
    EXPECT_EQ(sink.Reports().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/temp/broken.bin"));
}

TEST_F(HttpDownloadTest, APasswordChallengeIsRetriedWithThePromptsAnswerOrEndsCancelled)
{
    std::string bytes = Serve("auth/member.bin", 5000);
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> answers;
        int code;
        const char* text;
        int asked;
    } cases[] = {
        {"right password", {{"u", "secret"}}, kDownloadSuccess, "", 1},
        {"wrong, then right", {{"u", "nope"}, {"u", "secret"}}, kDownloadSuccess, "", 2},
        // Every attempt asks once and is cancelled; the third reports.
        {"cancelled", {}, kHttpAuthCancelled, "HttpSendRequest error - proxy, man cancel", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_Native + "/temp/member.bin");
        CScriptedPrompt prompt;
        prompt.answers = c.answers;
        KwInetSetCredentialsPrompt(&CScriptedPrompt::Answer, &prompt);
        CDownloadClientImp client;
        CRecordingSink sink;
        DownloadTask task = Task("member.bin", 5000, &sink);
        snprintf(task.url, sizeof(task.url), "%sauth/member.bin", Root().c_str());
        UpdateFileRecord record = task.file;
        ASSERT_EQ(client.AddDLItem(&sink, &record, (m_Folder + "work").c_str(), (m_Folder + "temp").c_str()), 0);
        CHttpClient http(&client);
        for (int attempt = 1; attempt <= 3 && sink.Reports().empty(); ++attempt) {
            http.FetchTask(&task);
        }
        std::vector<Report> reports = sink.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, c.code);
        EXPECT_EQ(reports[0].description, c.text);
        EXPECT_EQ(prompt.asked, c.asked);
        EXPECT_EQ(prompt.where, "127.0.0.1:" + std::to_string(m_Nginx.Port()));
        if (c.code == kDownloadSuccess) {
            EXPECT_EQ(KwTestReadFile(m_Native + "/temp/member.bin"), bytes);
        }
    }
}

TEST_F(HttpDownloadTest, AnIdleFastMirrorTakesOverADownloadStalledPastFiveSeconds)
{
    CKwTestClockHeld clock;
    DWORD yes = 1;
    UpdaterSetSetting("AllowHttp", REG_DWORD, &yes, sizeof(yes));
    std::string bytes = Serve("big.bin", 40000);
    // Large enough that the fast mirror's speed stays far above the average, however long the held clock runs.
    Serve("small.bin", 1000000);
    CHeldMirror stalled(bytes);
    ASSERT_TRUE(stalled.Start());
    CRecordingSink sink;
    CDownloadClientImp client;
    UpdateFileRecord big = Task("big.bin", 40000, &sink).file;
    UpdateFileRecord small = Task("small.bin", 1000000, &sink).file;
    snprintf(big.url, sizeof(big.url), "%s", "big.bin");
    snprintf(small.url, sizeof(small.url), "%s", "small.bin");
    std::string work = m_Folder + "work";
    std::string temp = m_Folder + "temp";

    // The stalled mirror's worker takes the large file alone, not before this reading of the clock.
    const ULONGLONG before = GetTickCount64();
    ASSERT_EQ(client.AddDLItem(&sink, &big, work.c_str(), temp.c_str()), 0);
    ASSERT_EQ(client.AddSource(stalled.Root().c_str(), 1), 0);
    ASSERT_TRUE(AdvanceUntil(sink, [&] { return stalled.Holding(); }));
    // The fast one comes later, fetches the small file and so has a speed; nothing is taken over yet.
    ASSERT_EQ(client.AddDLItem(&sink, &small, work.c_str(), temp.c_str()), 0);
    ASSERT_EQ(client.AddSource(Root().c_str(), 1), 0);
    ASSERT_TRUE(AdvanceUntil(sink, [&] { return sink.Reports().size() == 1; }));
    EXPECT_EQ(sink.Reports()[0].fileName, "small.bin");
    if (GetTickCount64() - before <= 5000) {
        EXPECT_EQ(KwTestReadFile(m_Native + "/access.log").find("big.bin"), std::string::npos);
    }

    // Past five seconds the fast mirror fetches a second copy into its own folder and reports the file.
    KwPlatformClockAdvance(5000);
    ASSERT_TRUE(AdvanceUntil(sink, [&] { return sink.Reports().size() == 2; }));
    std::vector<Report> reports = sink.Reports();
    EXPECT_EQ(reports[1].fileName, "big.bin");
    EXPECT_EQ(reports[1].code, kDownloadSuccess);
    EXPECT_NE(KwTestReadFile(m_Native + "/access.log").find("GET /files/big.bin"), std::string::npos);
    EXPECT_EQ(KwTestReadFile(m_Native + "/temp/1bin/big.bin"), bytes);

    // The stalled copy ends later: no second report, the reported file stays whole, no copy is left over.
    stalled.Release();
    client.StopAll();
    EXPECT_EQ(sink.Reports().size(), 2u);
    EXPECT_EQ(KwTestReadFile(m_Native + "/temp/1bin/big.bin"), bytes);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Native + "/temp/1bin")) {
        EXPECT_TRUE(entry.path() == std::filesystem::path(m_Native + "/temp/1bin/big.bin") ||
                    entry.path().filename() == "small.bin" || entry.is_directory())
            << entry.path();
    }
}

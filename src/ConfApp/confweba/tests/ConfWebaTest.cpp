// The conference web access against nginx: what the invitation and the join send, how their answers are read, and
// the file copy. nginx answers every call of a site path from the file answers/<site>.xml and logs each request's
// method, target and body.
#include "IConfWeba.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ConfWebaError.h"
#include "KwPlatformFiles.h"
#include "KwPlatformLocale.h"
#include "KwPlatformRegistry.h"
#include "KwTestChild.h"
#include "KwTestPorts.h"
#include "KwTestPump.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

class CSink : public IConfWebaSink
{
public:
    void OnInviteByEmails(int aResult) override { m_nInvite = aResult; }
    void OnJoinConference(int aResult, CKwString& aLoaderUrl, CKwString& aLoaderSection,
                          CKwString& aConfSection) override
    {
        m_nJoin = aResult;
        m_LoaderUrl = aLoaderUrl;
        m_LoaderSection = aLoaderSection;
        m_ConfSection = aConfSection;
    }
    int m_nInvite = -1;
    int m_nJoin = -1;
    CKwString m_LoaderUrl;
    CKwString m_LoaderSection;
    CKwString m_ConfSection;
};

bool Answers(unsigned short aPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(aPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

class ConfWebaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwconfweba");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        mkdir((m_Folder + "/answers").c_str(), 0755);
        mkdir((m_Folder + "/files").c_str(), 0755);
        AllowHttpLogin(1);
    }
    void TearDown() override
    {
        m_Nginx.Stop(2000);
        KwTestRemoveTree(m_Folder);
    }

    static void AllowHttpLogin(DWORD aAllow)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\WebClient", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "AllowHttpLogin", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aAllow), sizeof(aAllow));
        RegCloseKey(key);
    }

    bool StartNginx()
    {
        if (!KwTestUseTool("nginx"))
            return false;
        m_nPort = KwTestListenOnSomePort([&](unsigned short aPort) {
            std::string d = m_Folder;
            std::string p = std::to_string(aPort);
            std::ofstream(d + "/nginx.conf")
                << "daemon off; master_process off; worker_processes 1; error_log " << d << "/error.log; pid " << d
                << "/nginx.pid;\nevents { worker_connections 64; }\nhttp {\n  default_type text/xml;\n"
                << "  log_format bodies escape=json '$request_method $request_uri [$request_body]';\n"
                << "  client_body_temp_path " << d << "/t1; proxy_temp_path " << d << "/t2; fastcgi_temp_path " << d
                << "/t3; uwsgi_temp_path " << d << "/t4; scgi_temp_path " << d << "/t5;\n"
                << "  server {\n    listen 127.0.0.1:" << p << ";\n"
                << "    location ~ ^/(?<site>[a-z0-9]+)/external/xml/XmlApiInvoker$ {\n"
                << "      access_log " << d << "/access.log bodies;\n"
                << "      proxy_method GET; proxy_pass_request_body off; proxy_set_header Content-Length \"\";\n"
                << "      proxy_pass http://127.0.0.1:" << p << "/answers/$site.xml;\n    }\n"
                << "    location /answers/ { root " << d << "; access_log off; }\n"
                << "    location /files/ { root " << d << "; access_log " << d << "/files.log bodies; }\n"
                << "  }\n}\n";
            m_Nginx.Stop(2000);
            if (!m_Nginx.Start({"nginx", "-p", d + "/", "-e", d + "/error.log", "-c", d + "/nginx.conf"}, 0,
                               d + "/nginx.out"))
                return false;
            bool listening = KwTestWaitWhileProgressing([&] { return Answers(aPort) || !m_Nginx.IsRunning(); },
                                                        [] { return 0LL; }, 10000);
            return listening && m_Nginx.IsRunning();
        });
        return m_nPort != 0;
    }

    std::string Url(const std::string& aPath) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + aPath; }
    void Answer(const std::string& aSite, const std::string& aXml)
    {
        std::ofstream(m_Folder + "/answers/" + aSite + ".xml", std::ios::binary) << aXml;
    }
    // The lines nginx logged for the interface's calls: method, target and [body]. nginx writes a line once the
    // answer went out, so a test that has its answer waits for at least aAtLeast lines.
    std::vector<std::string> Calls(const std::string& aLog = "access.log", size_t aAtLeast = 0) const
    {
        if (aAtLeast > 0)
            KwTestWaitWhileProgressing([&] { return Calls(aLog).size() >= aAtLeast; }, [] { return 0LL; }, 10000);
        std::vector<std::string> lines;
        std::ifstream in(m_Folder + "/" + aLog);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    IConfWeba* Weba()
    {
        IConfWeba* weba = IConfWeba::Instance();
        EXPECT_NE(weba, nullptr);
        EXPECT_EQ(weba->Initialize(&m_Sink), 0);
        return weba;
    }

    int Join(IConfWeba* aWeba, const std::string& aLink)
    {
        CKwString link = aLink, pass = "p a$s", email = "x@y.z", name = "Zhang San", user = "u", password = "secret";
        m_Sink.m_nJoin = -1;
        int rt = aWeba->JoinConference(link, pass, email, name, user, password);
        if (rt != 0)
            return rt;
        KwTestPumpUntil([&] { return m_Sink.m_nJoin != -1; }, "the join answer", 30000);
        return m_Sink.m_nJoin;
    }

    std::string m_Folder;
    CKwTestProcess m_Nginx;
    unsigned short m_nPort = 0;
    CSink m_Sink;
};

const char kOk[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<root><header><success>true</success></header><body/></root>\n";

} // namespace

TEST_F(ConfWebaTest, InvitationPostsTheEncodedAddressesAndReadsTheAnswer)
{
    ASSERT_TRUE(StartNginx());
    Answer("ok", kOk);
    IConfWeba* weba = Weba();
    CKwString site = Url("/ok/"), siteName = " site1 ", user = "chair", password = "p@ss;1", conf = "12345";
    std::vector<CKwString> users = {"a@b.c", "d.e@f.g"};
    ASSERT_EQ(weba->InviteByEmails(site, siteName, user, password, conf, users), 0);
    KwTestPumpUntil([&] { return m_Sink.m_nInvite != -1; }, "the invitation answer", 30000);
    EXPECT_EQ(m_Sink.m_nInvite, 0);
    std::vector<std::string> calls = Calls("access.log", 1);
    ASSERT_EQ(calls.size(), 1u);
    // The query went into a form body; every "@" and ";" of the list is encoded, the last separator too.
    EXPECT_EQ(calls[0].rfind("POST /ok/external/xml/XmlApiInvoker [method=inviteAttendeeByMail&site=site1&user=chair"
                             "&pass=p%40ss%3B1&confId=12345&emails=a%40b%2Ec%3Bd%2Ee%40f%2Eg%3B\\u0000]",
                             0),
              0u)
        << calls[0];

    // An empty list, or credentials for a plain http site without the setting, send nothing.
    std::vector<CKwString> none;
    EXPECT_EQ(weba->InviteByEmails(site, siteName, user, password, conf, none), 10008);
    AllowHttpLogin(0);
    EXPECT_EQ(weba->InviteByEmails(site, siteName, user, password, conf, users), CONFWEBA_ERROR_NOT_HTTPS);
    CKwString link = Url("/ok/page?confKey=1"), empty, pass = "p";
    EXPECT_EQ(weba->JoinConference(link, pass, empty, empty, empty, empty), CONFWEBA_ERROR_NOT_HTTPS);
    EXPECT_EQ(Calls().size(), 1u);

    // A refused invitation is reported as such.
    AllowHttpLogin(1);
    Answer("no", "<root><header><success>false</success><errorCode>0x1</errorCode></header><body/></root>");
    site = Url("/no/");
    m_Sink.m_nInvite = -1;
    ASSERT_EQ(weba->InviteByEmails(site, siteName, user, password, conf, users), 0);
    KwTestPumpUntil([&] { return m_Sink.m_nInvite != -1; }, "the refusal", 30000);
    EXPECT_EQ(m_Sink.m_nInvite, CONFWEBA_ERROR_REFUSED);
}

TEST_F(ConfWebaTest, JoinSendsTheLinksMeetingAndBuildsTheSections)
{
    ASSERT_TRUE(StartNginx());
    KwPlatformSetDefaultLangID(MAKELANGID(0x11, 1));
    Answer("site", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n <header><success>TRUE</success></header>\n"
                   " <body>\n  <confToken>\n"
                   "   <entry><key>MeetingNo</key><value>123$456</value></entry>\n"
                   "   <entry><key></key><value>dropped</value></entry>\n"
                   "   <entry><key>UserName</key><value>x\r\n[Evil]\x7f\nRun=1</value></entry>\n"
                   "   <entry><key>Topic</key><value>a &amp; b</value></entry>\n"
                   "  </confToken>\n  <downLoad>\n"
                   "   <entry><key>LoaderURL</key><value>https://dl.example/loader.exe</value></entry>\n"
                   "   <entry><key>$ContentLanguage</key><value>en_US</value></entry>\n"
                   "   <entry><key>Version</key><value>2.1</value></entry>\n"
                   "  </downLoad>\n </body>\n</root>\n");
    IConfWeba* weba = Weba();
    EXPECT_EQ(Join(weba, Url("/site/join.aspx?confKey=42&x=1")), 0);
    EXPECT_EQ(m_Sink.m_LoaderUrl, "https://dl.example/loader.exe");
    // Control characters of a value never start a line of their own.
    EXPECT_EQ(m_Sink.m_ConfSection, "[ConfNook]\nMeetingNo=123456\nUserName=x [Evil] Run=1\nTopic=a & b\n");
    EXPECT_EQ(m_Sink.m_LoaderSection, "[vtloader]\nContentLanguage=ja_JP\nVersion=2.1\n");
    std::vector<std::string> calls = Calls("access.log", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "GET /site/external/xml/XmlApiInvoker?method=JoinMeeting&site=&confId=42&confPass=p+a%24s"
                        "&email=x%40y%2Ez&attendeeName=Zhang+San&user=u&pass=secret&osName=vista64 []");

    // Links that name no site or no meeting send nothing.
    EXPECT_EQ(Join(weba, Url("/site")), 10008);
    EXPECT_EQ(Join(weba, Url("/site/join.aspx?id=42")), 10008);
    EXPECT_EQ(Join(weba, ""), 10008);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(ConfWebaTest, JoinAnswersGiveTheirResults)
{
    ASSERT_TRUE(StartNginx());
    auto refused = [](const std::string& aCode) {
        return "<root><header><success>false</success><errorCode> " + aCode +
               " </errorCode><errorMessage>no</errorMessage></header><body/></root>";
    };
    struct Case
    {
        std::string answer;
        int result;
    } cases[] = {
        {refused("0x0604003"), 4020},
        {refused("0x0604008"), 4021},
        {refused("0x0604009"), 4022},
        {refused("0x0604010"), 4023},
        {refused("0x0604006"), 4024},
        {refused("0x0600010"), 4025},
        {refused("0x0600011"), 4026},
        {refused("0x0609999"), 4010},
        {"<root><header><success>true</success></header></root>", 4002}, // no body
        {"<r><header/><body/></r>", 4002}, // no root
        {"this is no XML", 4002},
        {"", 4003},
        {"<root><header><success>true</success></header><body/></root>", 0}, // no loader address: still 0
    };
    IConfWeba* weba = Weba();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string site = "a" + std::to_string(n++);
        Answer(site, c.answer);
        EXPECT_EQ(Join(weba, Url("/" + site + "/p?confKey=7")), c.result);
    }
}

TEST_F(ConfWebaTest, FilesAreCopiedByteForByteUnderPlainNamesOnly)
{
    ASSERT_TRUE(StartNginx());
    std::string bytes(100000, '\0');
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::ofstream(m_Folder + "/files/setup.exe", std::ios::binary) << bytes;
    IConfWeba* weba = Weba();
    CKwString url = Url("/files/setup.exe"), name;
    CKwString folder = KwPlatformFromNativePath((m_Folder + "/out/new").c_str()); // two levels made
    ASSERT_EQ(weba->GetFileFromURL(url, folder, name), 0);
    std::string got = KwTestReadFile(m_Folder + "/out/new/setup.exe");
    EXPECT_TRUE(got == bytes) << got.size() << " bytes written";
    CKwString other = "copy.bin";
    ASSERT_EQ(weba->GetFileFromURL(url, folder, other), 0);
    EXPECT_TRUE(KwTestReadFile(m_Folder + "/out/new/copy.bin") == bytes);
    size_t fetched = Calls("files.log", 2).size();
    EXPECT_EQ(fetched, 2u);

    // Names that reach outside the folder are refused before anything is fetched.
    for (std::string bad : {"..", "../escape.bin", "..\\escape.bin", "sub/x.bin", "a\\b", "x\r\n.bin"}) {
        SCOPED_TRACE(bad);
        CKwString given = bad;
        EXPECT_EQ(weba->GetFileFromURL(url, folder, given), 10008);
    }
    CKwString up = Url("/files/.."), nothing;
    EXPECT_EQ(weba->GetFileFromURL(up, folder, nothing), 10008);
    EXPECT_EQ(Calls("files.log").size(), fetched);
    EXPECT_FALSE(std::ifstream(m_Folder + "/out/escape.bin").good());

    CKwString missing = Url("/files/none.bin");
    EXPECT_EQ(weba->GetFileFromURL(missing, folder, nothing), 0); // nginx's 404 page is content as well
    CKwString empty;
    EXPECT_EQ(weba->GetFileFromURL(empty, folder, nothing), 10008);
}

// What nginx serves as answers keeps to the layout the readers expect.
TEST_F(ConfWebaTest, ServedAnswersPassTheSchema)
{
    KW_TEST_REQUIRE_TOOL("xmllint");
    KW_TEST_REQUIRE_TOOL("curl");
    ASSERT_TRUE(StartNginx());
    Answer("ok", kOk);
    Answer("join", "<root><header><success>true</success></header><body><confToken><entry><key>k</key>"
                   "<value>v</value></entry></confToken><downLoad><entry><key>LoaderURL</key><value>u</value>"
                   "</entry></downLoad></body></root>");
    Answer("refused", "<root><header><success>false</success><errorCode>0x0604006</errorCode>"
                      "<errorMessage>over</errorMessage></header><body/></root>");
    std::string schema = std::string(getenv("KW_TEST_SOURCE_DIR")) + "/data/answer.xsd";
    for (const char* site : {"ok", "join", "refused"}) {
        SCOPED_TRACE(site);
        std::string got = m_Folder + "/" + site + ".got";
        KwTestCommandResult fetch =
            KwTestRunCommand({"curl", "-s", "-o", got, Url(std::string("/") + site + "/external/xml/XmlApiInvoker")});
        ASSERT_EQ(fetch.status, 0);
        KwTestCommandResult lint = KwTestRunCommand({"xmllint", "--noout", "--schema", schema, got});
        EXPECT_EQ(lint.status, 0) << lint.output;
    }
    // The schema is strict enough to tell: an answer without its header fails it.
    Answer("bad", "<root><body/></root>");
    std::string got = m_Folder + "/bad.got";
    KwTestRunCommand({"curl", "-s", "-o", got, Url("/bad/external/xml/XmlApiInvoker")});
    EXPECT_NE(KwTestRunCommand({"xmllint", "--noout", "--schema", schema, got}).status, 0);
}

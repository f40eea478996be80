// The PAC helper functions against an independent implementation: one script calls the helpers for each host and
// joins the results; pacparser (python3-pacparser) runs the same script. Where this system's helpers differ on
// purpose (no name look-ups, the plain-host rule of localHostOrDomainIs) the answers are pinned on their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "proxy/KwHttpAutoConfig.h"
#include "KwTestTempDir.h"

namespace {

// Every call the two implementations must agree on, joined with "|".
const char kSharedScript[] = "function FindProxyForURL(url, host) {\n"
                             "  var r = [];\n"
                             "  r.push(isPlainHostName(host));\n"
                             "  r.push(dnsDomainIs(host, '.example.com'));\n"
                             "  r.push(dnsDomainIs(host, 'Example.com'));\n"
                             "  r.push(dnsDomainLevels(host));\n"
                             "  r.push(localHostOrDomainIs(host, 'www.example.com'));\n"
                             "  r.push(shExpMatch(host, '*.example.*'));\n"
                             "  r.push(shExpMatch(host, 'w?w.*'));\n"
                             "  r.push(shExpMatch(url, 'http://*/a.b'));\n"
                             "  r.push(isInNet(host, '10.0.0.0', '255.0.0.0'));\n"
                             "  r.push(isInNet(host, '192.168.1.0', '255.255.255.0'));\n"
                             "  r.push(weekdayRange('SUN', 'SAT'));\n"
                             "  r.push(weekdayRange('FOO'));\n"
                             "  r.push(dateRange(1, 31));\n"
                             "  r.push(dateRange('JAN', 'DEC'));\n"
                             "  r.push(timeRange(0, 23));\n"
                             "  r.push(timeRange(0, 0, 23, 59));\n"
                             "  return r.join('|');\n"
                             "}\n";

const char* const kHosts[] = {"www",        "www.example.com", "a.b.example.org", "WWW.EXAMPLE.COM", "10.1.2.3",
                              "10.1.2.300", "192.168.1.77",    "192.168.2.1",     "wxw.example.net", "example.com"};

std::string Url(const std::string& aHost)
{
    return "http://" + aHost + "/a.b";
}

// This system's answer for each host.
std::vector<std::string> Ours(const char* aScript)
{
    std::vector<std::string> answers;
    CVTLAutoConfigJSParser parser;
    EXPECT_EQ(0, parser.Init());
    EXPECT_EQ(0, parser.LoadScript(aScript));
    for (const char* szHost : kHosts) {
        char* pAnswer = NULL;
        EXPECT_EQ(0, parser.FindProxyFromURL(Url(szHost).c_str(), szHost, pAnswer)) << szHost;
        answers.push_back(pAnswer ? pAnswer : "");
        delete[] pAnswer;
    }
    return answers;
}

// pacparser's, one line per host; empty when it could not run.
std::vector<std::string> Pacparser(const std::string& aFolder, const char* aScript)
{
    std::string strScript = aFolder + "/helpers.pac";
    std::FILE* fp = std::fopen(strScript.c_str(), "wb");
    std::fputs(aScript, fp);
    std::fclose(fp);
    std::string strHosts;
    for (const char* szHost : kHosts)
        strHosts += std::string(" ") + szHost;
    std::string strCommand = "/usr/bin/python3 -c \"import pacparser, sys\n"
                             "pacparser.init()\n"
                             "pacparser.parse_pac_file(sys.argv[1])\n"
                             "for h in sys.argv[2:]: print(pacparser.find_proxy('http://' + h + '/a.b', h))\n"
                             "\" " +
                             strScript + strHosts + " 2>/dev/null";
    std::vector<std::string> answers;
    std::FILE* pipe = popen(strCommand.c_str(), "r");
    if (!pipe)
        return answers;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        answers.push_back(s);
    }
    pclose(pipe);
    return answers;
}

bool HavePacparser()
{
    return std::system("/usr/bin/python3 -c 'import pacparser' 2>/dev/null") == 0;
}

} // namespace

TEST(CKwPacHelpersTest, AgreeWithPacparser)
{
    if (!HavePacparser()) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "python3-pacparser is not installed";
        GTEST_SKIP() << "python3-pacparser is not installed";
    }
    std::string dir = KwTestMakeTempDir("kwpachelp-");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> theirs = Pacparser(dir, kSharedScript);
    std::vector<std::string> ours = Ours(kSharedScript);
    ASSERT_EQ(sizeof(kHosts) / sizeof(kHosts[0]), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(theirs[i], ours[i]) << kHosts[i];
    KwTestRemoveTree(dir);
}

// Where the helpers differ on purpose: no name is ever looked up (dnsResolve gives the name back, every name is
// "resolvable", isInNet of a name is false), and a plain host name matches any hostdom that begins with it.
TEST(CKwPacHelpersTest, DeliberateDeviationsArePinned)
{
    CVTLAutoConfigJSParser parser;
    ASSERT_EQ(0, parser.Init());
    ASSERT_EQ(0, parser.LoadScript("function FindProxyForURL(url, host) {\n"
                                   "  return [dnsResolve(host), isResolvable('no-such-host.invalid'),\n"
                                   "          isInNet(host, '127.0.0.0', '255.0.0.0'),\n"
                                   "          localHostOrDomainIs('www', 'wwwx.example.com'),\n"
                                   "          localHostOrDomainIs('www', 'www.example.com')].join('|');\n"
                                   "}\n"));
    char* pAnswer = NULL;
    ASSERT_EQ(0, parser.FindProxyFromURL("http://localhost/", "localhost", pAnswer));
    EXPECT_STREQ("localhost|true|false|true|true", pAnswer);
    delete[] pAnswer;
}

#include "proxy/KwHttpProxyManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "proxy/KwHttpAutoConfig.h"
#include "KwHttpProxyTestUtil.h"
#include "proxy/KwHttpProxySetting.h"
#include "KwPlatformRegistry.h"
#include "KwTestTempDir.h"

using kwhttptest::CKwFixedSetting;

namespace {

CKwString Describe(CKwHttpProxyInfo* aPi)
{
    if (!aPi)
        return "DIRECT";
    return aPi->GetHostName() + ":" + std::to_string(aPi->GetPort()) + "/" + std::to_string(aPi->GetProxyType());
}

TEST(CKwHttpProxyManagerTest, ManualProxiesComeHttpsFirstAndRestartMovesOn)
{
    CKwHttpProxyManager manager(new CKwFixedSetting("", "", "http=web:8080;socks=sox:1081;https=sec:8443", "", 0));
    CKwHttpProxyInfo* pi = NULL;
    ASSERT_EQ(manager.GetProxyInfo("dest", 80, pi), 0);
    EXPECT_EQ(Describe(pi), "sec:8443/2");
    CKwHttpProxyInfo* again = NULL;
    ASSERT_EQ(manager.GetProxyInfo("other", 80, again), 0);
    EXPECT_EQ(again, pi) << "every user gets the current proxy until someone restarts";
    again->ReleaseReference();
    pi->SetUserName("alice"); // credentials typed for it stay with it

    EXPECT_EQ(manager.RestartProxyInfo("dest", 80), 10012);
    CKwHttpProxyInfo* next = NULL;
    ASSERT_EQ(manager.GetProxyInfo("dest", 80, next), 0);
    EXPECT_EQ(Describe(next), "web:8080/1");
    next->ReleaseReference();
    EXPECT_EQ(manager.RestartProxyInfo("dest", 80), 10012);
    ASSERT_EQ(manager.GetProxyInfo("dest", 80, next), 0);
    EXPECT_EQ(Describe(next), "sox:1081/3");
    next->ReleaseReference();
    EXPECT_EQ(manager.RestartProxyInfo("dest", 80), 0) << "every source used up; re-armed";
    ASSERT_EQ(manager.GetProxyInfo("dest", 80, next), 0);
    EXPECT_EQ(next, pi) << "the same host and port is the same description";
    EXPECT_EQ(next->GetUserNameA(), "alice");
    next->ReleaseReference();
    pi->ReleaseReference();
}

TEST(CKwHttpProxyManagerTest, ObserversAreToldOnceAndRegisteredOnce)
{
    struct CObserver : IKwObserver
    {
        void OnObserve(const char* aTopic, void*) override
        {
            ++m_nCalls;
            m_strTopic = aTopic;
        }
        int m_nCalls = 0;
        std::string m_strTopic;
    } observer;
    CKwHttpProxyManager manager(new CKwFixedSetting("", "", "", "", 4));
    EXPECT_EQ(manager.AddObserver(&observer), 0);
    EXPECT_EQ(manager.AddObserver(&observer), 10012);
    EXPECT_EQ(manager.AddObserver(NULL), 10008);
    manager.OnObserve("HttpProxyInfoGetterFile", NULL);
    manager.OnObserve("HttpProxyInfoGetterFile", NULL);
    EXPECT_EQ(observer.m_nCalls, 1);
    EXPECT_EQ(observer.m_strTopic, "HttpProxyManager");
    EXPECT_EQ(manager.RemoveObserver(&observer), 10011);
    CKwHttpProxyInfo* pi = NULL;
    EXPECT_EQ(manager.GetProxyInfo("dest", 80, pi), 1) << "no getter: nothing to offer";
}

TEST(CKwHttpProxyManagerTest, PromptTextNamesHostPortAndTheLastRealm)
{
    CKwHttpProxyInfo pi;
    pi.Init("proxy.corp", 3128, CKwHttpProxyInfo::HTTP_PROXY);
    struct Case
    {
        const char* m_challenge;
        const char* m_show;
    } cases[] = {
        {"Basic realm=\"Corp Proxy\"", "proxy.corp:3128\nCorp Proxy"},
        {"Digest REALM=r1, nonce=\"x\"", "proxy.corp:3128\nr1, nonce="}, // unquoted: up to the next quote
        {"Digest realm=\"a\", x, realm=\"b\"", "proxy.corp:3128\nb"},
        {"NTLM", "proxy.corp:3128\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKwHttpProxyManager::MakePromptText(c.m_challenge, pi), c.m_show) << c.m_challenge;
}

TEST(CKwHttpProxyInfoGetterManualTest, BypassRulesOfBothBrowserKinds)
{
    CKwHttpProxyManager manager(new CKwFixedSetting("", "", "", "", 4));
    CKwHttpProxyInfoGetterManual ie(&manager);
    ie.SetByPass("*.corp.com;<local>, 10.*", 0);
    CKwHttpProxyInfoGetterManual other(&manager);
    other.SetByPass(".corp.com host.lan:8080", 1);
    struct Case
    {
        CKwHttpProxyInfoGetterManual* m_getter;
        const char* m_host;
        WORD m_port;
        bool m_bDirect;
    } cases[] = {
        {&ie, "www.corp.com", 80, true},
        {&ie, "www.CORP.com", 80, false}, // case counts for IE
        {&ie, "corp.com", 80, false},
        {&ie, "10.1.2.3", 80, true},
        {&ie, "10.", 80, false}, // a trailing star needs one character
        {&ie, "local", 80, false}, // the special entry is an ordinary pattern
        {&other, "www.CORP.com", 80, true},
        {&other, "corp.com", 80, false},
        {&other, "host.lan", 8080, false}, // the entry keeps ":8080" in its name
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m_getter->IsByPass(c.m_host, c.m_port), c.m_bDirect) << c.m_host;
}

TEST(CPacResultAnalyTest, EntriesInOrderThenExhausted)
{
    CPacResultAnaly analy("PROXY a:1; SOCKS b:2;DIRECT ; HTTPS c:3; DIRECTX; PROXY   ");
    CKwString entry;
    int type = 0;
    ASSERT_EQ(analy.GetAProxy(entry, type), 1);
    EXPECT_EQ(entry, "a:1");
    EXPECT_EQ(type, 1);
    ASSERT_EQ(analy.GetAProxy(entry, type), 1);
    EXPECT_EQ(entry, "b:2");
    EXPECT_EQ(type, 3);
    ASSERT_EQ(analy.GetAProxy(entry, type), 1);
    EXPECT_EQ(entry, "");
    EXPECT_EQ(type, 1);
    EXPECT_EQ(analy.GetAProxy(entry, type), 0) << "unknown keywords and DIRECTX are passed over";
}

TEST(CVTLAutoConfigJSParserTest, ScriptAnswersThroughTheHelpers)
{
    CVTLAutoConfigJSParser parser;
    ASSERT_EQ(parser.Init(), 0);
    ASSERT_EQ(parser.LoadScript("function FindProxyForURL(url, host) {"
                                "  if (isPlainHostName(host) || dnsDomainIs(host, '.intra')) return 'DIRECT';"
                                "  if (shExpMatch(url, 'https://*')) return 'PROXY sec:443';"
                                "  if (isInNet(host, '10.0.0.0', '255.0.0.0')) return 'SOCKS s:1080';"
                                "  return 'PROXY a:1; SOCKS b:2; DIRECT'; }"),
              0);
    struct Case
    {
        const char* m_url;
        const char* m_host;
        const char* m_answer;
    } cases[] = {
        {"http://box", "box", "DIRECT"},
        {"http://w.intra", "w.intra", "DIRECT"},
        {"https://x.com", "x.com", "PROXY sec:443"},
        {"http://10.2.3.4", "10.2.3.4", "SOCKS s:1080"},
        {"http://10.2.3.400", "10.2.3.400", "PROXY a:1; SOCKS b:2; DIRECT"},
    };
    for (const Case& c : cases) {
        char* answer = NULL;
        ASSERT_EQ(parser.FindProxyFromURL(c.m_url, c.m_host, answer), 0);
        EXPECT_STREQ(answer, c.m_answer) << c.m_url;
        delete[] answer;
    }
}

TEST(CKwHttpProxySettingWin32Test, ConnectionSettingsBlobGivesTheWpadAddressOnlyWhenDetecting)
{
    auto blob = [](DWORD aFlags, const std::string& aWpad, size_t aCut) {
        std::string out;
        auto put = [&out](DWORD aValue) { out.append(reinterpret_cast<const char*>(&aValue), 4); };
        put(0x46);
        put(7);
        put(aFlags);
        for (const char* text : {"proxy:80", "<local>", "http://cfg/p.pac"}) {
            put(static_cast<DWORD>(std::strlen(text)));
            out += text;
        }
        put(0);
        put(static_cast<DWORD>(aWpad.size()));
        out += aWpad;
        return out.substr(0, out.size() - aCut);
    };
    CKwString wpad;
    std::string full = blob(0x9, "http://wpad.corp/wpad.dat", 0);
    EXPECT_EQ(CKwHttpProxySettingWin32::ParseConnectionSettings(full.data(), (DWORD)full.size(), wpad), 1);
    EXPECT_EQ(wpad, "http://wpad.corp/wpad.dat");
    std::string off = blob(0x1, "http://wpad.corp/wpad.dat", 0);
    EXPECT_EQ(CKwHttpProxySettingWin32::ParseConnectionSettings(off.data(), (DWORD)off.size(), wpad), 1);
    EXPECT_EQ(wpad, "");
    std::string cut = blob(0x9, "http://wpad.corp/wpad.dat", 5);
    EXPECT_EQ(CKwHttpProxySettingWin32::ParseConnectionSettings(cut.data(), (DWORD)cut.size(), wpad), 0);
    std::string lie = full;
    lie[12] = '\xff'; // a length far beyond the value
    lie[13] = '\xff';
    EXPECT_EQ(CKwHttpProxySettingWin32::ParseConnectionSettings(lie.data(), (DWORD)lie.size(), wpad), 0);
}

TEST(CNetscapePrefGetTest, PreferencesByProxyMode)
{
    CKwString wpad, autoUrl, manual, bypass;
    const char* manualPrefs = "user_pref(\"network.proxy.type\", 1);\n"
                              "user_pref(\"network.proxy.http\", \"web\");\n"
                              "user_pref(\"network.proxy.http_port\", );\n"
                              "user_pref(\"network.proxy.ssl\", \"sec\");\n"
                              "user_pref(\"network.proxy.ssl_port\", 8443);\n"
                              "user_pref(\"network.proxy.socks\", \"sox\");\n"
                              "user_pref(\"network.proxy.socks_version\", 4);\n"
                              "  user_pref(\"network.proxy.socks_port\", 99);\n" // leading blanks: ignored
                              "user_pref(\"network.proxy.no_proxies_on\", \"localhost, .corp\");\n";
    EXPECT_EQ(CNetscapePrefGet::ParsePrefs(manualPrefs, wpad, autoUrl, manual, bypass), 1);
    EXPECT_EQ(manual, "http=web;https=sec:8443;socks=sox;");
    EXPECT_EQ(bypass, "localhost, .corp");
    EXPECT_EQ(CNetscapePrefGet::ParsePrefs("user_pref(\"network.proxy.type\", 2);\n"
                                           "user_pref(\"network.proxy.autoconfig_url\", \"http://c/p.pac\");\n",
                                           wpad, autoUrl, manual, bypass),
              2);
    EXPECT_EQ(autoUrl, "http://c/p.pac");
    EXPECT_EQ(CNetscapePrefGet::ParsePrefs("user_pref(\"network.proxy.type\", 4);\n", wpad, autoUrl, manual, bypass),
              4);
    EXPECT_EQ(wpad, "http://wpad/wpad.dat");
}

TEST(CKwHttpProxySettingWin32Test, InternetExplorerValuesFromTheRegistry)
{
    std::string dir = KwTestMakeTempDir("kwprx");
    ASSERT_FALSE(dir.empty());
    KwPlatformRegistryUseFile(dir + "/registry.txt");
    kwhttptest::WriteIeSettings(0, "proxy:3128", "http://cfg/proxy.ins");
    CKwHttpProxySettingWin32 setting;
    CKwString wpad, autoConfig, manual, bypass;
    int type = -1;
    EXPECT_EQ(setting.GetProxySetting(wpad, autoConfig, manual, bypass, type), 1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(autoConfig, "http://cfg/proxy.ins") << "read whatever ProxyEnable says";
    EXPECT_EQ(manual, "") << "ProxyEnable 0";

    kwhttptest::WriteIeSettings(1, "proxy:3128", "http://cfg/proxy.ins");
    CKwHttpProxySettingWin32 enabled;
    EXPECT_EQ(enabled.GetProxySetting(wpad, autoConfig, manual, bypass, type), 1);
    EXPECT_EQ(manual, "http=proxy:3128") << "a bare address becomes one HTTP entry";
    KwPlatformRegistryUseFile(std::string());
    KwTestRemoveTree(dir);
}

} // namespace

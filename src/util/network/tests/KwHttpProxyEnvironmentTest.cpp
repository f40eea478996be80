#include "proxy/KwHttpProxyEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "proxy/KwHttpProxyManager.h"
#include "proxy/KwHttpProxySetting.h"
#include "KwHttpProxyTestUtil.h"
#include "KwPlatformRegistry.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"

namespace {

typedef std::map<std::string, std::string> CVariables;

// A lookup over a table instead of the process's environment.
CKwHttpProxyEnvironment::Lookup LookupIn(const CVariables& aVariables)
{
    return [&aVariables](const char* aName) -> const char* {
        auto it = aVariables.find(aName);
        return it == aVariables.end() ? nullptr : it->second.c_str();
    };
}

CKwString ManualOf(const CVariables& aVariables)
{
    CKwHttpProxyEnvironment environment(LookupIn(aVariables));
    environment.Read();
    return environment.GetManual();
}

TEST(CKwHttpProxyEnvironmentTest, EachVariableInEitherCaseTheLowerFirst)
{
    struct Case
    {
        CVariables m_vars;
        const char* m_manual;
    } cases[] = {
        {{}, ""},
        {{{"http_proxy", "web:3128"}}, "http=web:3128"},
        {{{"HTTP_PROXY", "http://web:3128/"}}, "http=web:3128"},
        {{{"https_proxy", "http://sec:8443"}}, "https=sec:8443"},
        {{{"HTTPS_PROXY", "HTTP://sec:8443"}}, "https=sec:8443"},
        {{{"all_proxy", "socks5://sox:1081"}}, "socks5=sox:1081"},
        {{{"ALL_PROXY", "socks4://sox"}}, "socks=sox:1080"},
        {{{"all_proxy", "socks5h://a:1"}, {"http_proxy", "socks4a://b:2"}}, "socks=b:2"}, // the specific one first
        {{{"all_proxy", "socks://sox:1082"}}, "socks=sox:1082"},
        {{{"all_proxy", "web"}}, "http=web:80"},
        {{{"http_proxy", "low:1"}, {"HTTP_PROXY", "up:2"}}, "http=low:1"},
        {{{"https_proxy", "low:1"}, {"HTTPS_PROXY", "up:2"}}, "https=low:1"},
        {{{"all_proxy", "socks5://low:1"}, {"ALL_PROXY", "socks5://up:2"}}, "socks5=low:1"},
        {{{"http_proxy", ""}, {"HTTP_PROXY", "up:2"}}, ""}, // set, if empty, the lower case still wins
        {{{"http_proxy", "a:1"}, {"https_proxy", "b:2"}, {"all_proxy", "socks5://c:3"}},
         "https=b:2;http=a:1;socks5=c:3"},
        {{{"https_proxy", "b:2"}, {"all_proxy", "a:1"}}, "https=b:2;http=a:1"},
        {{{"http_proxy", "a:1"}, {"all_proxy", "c:3"}}, "http=a:1"}, // its kind is named already
        {{{"http_proxy", "p:1"}, {"https_proxy", "p:1"}}, "https=p:1"}, // one proxy is offered once
        {{{"http_proxy", "http://u:pw@p:1"}}, "http=p:1"}, // credentials never in the manual text
        {{{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "evil:1"}}, ""}, // a CGI program's HTTP_PROXY
        {{{"REQUEST_METHOD", "GET"}, {"http_proxy", "mine:1"}}, "http=mine:1"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& kv : c.m_vars)
            name += kv.first + "=" + kv.second + " ";
        EXPECT_EQ(ManualOf(c.m_vars), c.m_manual) << name;
    }
}

TEST(CKwHttpProxyEnvironmentTest, MalformedValuesAreRefusedWithALogLine)
{
    const char* values[] = {
        "ftp://u:pw1@p:21",
        "https://u:pw2@p:443",
        "http://",
        "http://u:pw3@",
        "p:0",
        "p:65536",
        "p:12a",
        "p:",
        "http://p:3128/path",
        "p:3128?x",
        "web proxy:1",
        "p:1\r\nX-Injected: 1",
        "http://[::1]:3128",
        "::1",
        "http://u:pw4%zz@p:1",
        "http://u:pw5%0d%0a@p:1",
        "http://:pw6@p:1",
        "http://p/q:1",
        "pr\xc3\xb6xy:1",
    };
    for (const char* value : values) {
        CVariables vars = {{"http_proxy", value}, {"all_proxy", "socks5://fallback:1080"}};
        CKwTestLogProbe probe;
        CKwHttpProxyEnvironment environment(LookupIn(vars));
        EXPECT_EQ(environment.Read(), 1) << value;
        EXPECT_EQ(environment.GetManual(), "socks5=fallback:1080") << value << ": passed over, the next one used";
        size_t nLines = 0;
        for (const std::string& line : probe.Lines()) {
            if (line.rfind("ERROR: CKwHttpProxyEnvironment::Read, http_proxy refused, ", 0) == 0)
                ++nLines;
            EXPECT_EQ(line.find("pw"), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        }
        EXPECT_EQ(nLines, 1u) << value;
    }
    CVariables vars = {{"no_proxy", "a.com\nb.com"}, {"http_proxy", "p:1"}};
    CKwTestLogProbe probe;
    CKwHttpProxyEnvironment environment(LookupIn(vars));
    environment.Read();
    EXPECT_EQ(environment.GetByPass(), "");
    EXPECT_EQ(probe.CountContaining("no_proxy refused"), 1u);
}

TEST(CKwHttpProxyEnvironmentTest, CredentialsStayWithTheirProxyAndAreNeverLogged)
{
    CVariables vars = {{"http_proxy", "http://alice:s%40cr%65t@web:3128"},
                       {"https_proxy", "http://bob@sec:8443"},
                       {"all_proxy", "socks5://carol:pw@sox:1080"}};
    CKwTestLogProbe probe;
    CKwHttpProxyEnvironment environment(LookupIn(vars));
    ASSERT_EQ(environment.Read(), 1);
    EXPECT_EQ(environment.GetManual(), "https=sec:8443;http=web:3128;socks5=sox:1080");
    CKwString user, password;
    ASSERT_EQ(environment.TakeCredentials("web", 3128, user, password), 1);
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "s@cret");
    EXPECT_EQ(environment.TakeCredentials("web", 3128, user, password), 0) << "handed out once";
    ASSERT_EQ(environment.TakeCredentials("sec", 8443, user, password), 1);
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "");
    EXPECT_EQ(environment.TakeCredentials("web", 80, user, password), 0) << "another port is another host";
    EXPECT_EQ(environment.TakeCredentials("sox", 1080, user, password), 0) << "SOCKS proxies get none";
    EXPECT_EQ(probe.CountContaining("not used"), 1u);
    EXPECT_EQ(CKwHttpProxyEnvironment::Masked("http://alice:s%40cret@web:1"), "http://***@web:1");
    EXPECT_EQ(CKwHttpProxyEnvironment::Masked("alice:pw@web:1"), "***@web:1");
    for (const std::string& line : probe.Lines())
        for (const char* secret : {"s%40", "s@c", "secret", ":pw"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST(CKwHttpProxyEnvironmentTest, NoProxyListsBySuffixPortAndStar)
{
    struct Case
    {
        const char* m_list;
        const char* m_host;
        WORD m_port;
        bool m_bDirect;
    } cases[] = {
        {"example.com", "example.com", 80, true},
        {"example.com", "www.Example.COM", 80, true},
        {"example.com", "badexample.com", 80, false},
        {"example.com", "example.com.evil.net", 80, false},
        {".example.com", "example.com", 80, true},
        {".example.com", "a.b.example.com", 80, true},
        {"example.com.", "www.example.com", 80, true},
        {"*", "anything.at.all", 1, true},
        {"a.com, *", "b.com", 1, true},
        {"*.example.com", "www.example.com", 80, false}, // only a lone star is a wildcard
        {"localhost,127.0.0.1", "127.0.0.1", 80, true},
        {"localhost,127.0.0.1", "127.0.0.2", 80, false},
        {"0.0.1", "127.0.0.1", 80, false}, // an address is no domain
        {"host.lan:8080", "host.lan", 8080, true},
        {"host.lan:8080", "host.lan", 80, false},
        {".lan:8080", "a.host.lan", 8080, true},
        {"127.0.0.1:7000", "127.0.0.1", 7000, true},
        {"127.0.0.1:7000", "127.0.0.1", 7001, false},
        {"  a.com ,\tb.com  ", "b.com", 80, true},
        {"", "example.com", 80, false},
        {",,.,", "example.com", 80, false},
    };
    CKwHttpProxyManager manager(new kwhttptest::CKwFixedSetting("", "", "", "", 4));
    for (const Case& c : cases) {
        EXPECT_EQ(CKwHttpProxyEnvironment::IsNoProxy(c.m_list, c.m_host, c.m_port), c.m_bDirect)
            << "'" << c.m_list << "' " << c.m_host << ":" << c.m_port;
        CKwHttpProxyInfoGetterManual getter(&manager);
        getter.SetByPass(c.m_list, KW_PROXY_SETTING_ENVIRONMENT);
        EXPECT_EQ(getter.IsByPass(c.m_host, c.m_port), c.m_bDirect) << "the manual getter: " << c.m_list;
    }
}

// The settings reader of a machine whose registry names no browser: the environment's proxies become the manual
// settings, the manager hands them out with the credentials given for them, and no_proxy's hosts go directly.
// A browser that names a proxy keeps precedence.
TEST(CKwHttpProxyEnvironmentTest, TheSettingsReaderTakesTheEnvironmentWhenNoBrowserNamesAProxy)
{
    std::string dir = KwTestMakeTempDir("kwprxenv");
    ASSERT_FALSE(dir.empty());
    KwPlatformRegistryUseFile(dir + "/registry.txt");
    CVariables vars = {{"http_proxy", "http://alice:secret@web:3128"},
                       {"all_proxy", "socks5://sox:1080"},
                       {"no_proxy", "localhost,.corp.lan"}};
    {
        CKwTestLogProbe probe;
        CKwHttpProxySettingWin32* pSetting = new CKwHttpProxySettingWin32();
        pSetting->m_Environment.SetLookup(LookupIn(vars));
        CKwHttpProxyManager manager(pSetting);
        EXPECT_EQ(manager.GetBrowserType(), KW_PROXY_SETTING_ENVIRONMENT);
        EXPECT_EQ(manager.GetConfigText(2), "http=web:3128;socks5=sox:1080");
        CKwHttpProxyInfo* pi = NULL;
        ASSERT_EQ(manager.GetProxyInfo("dest", 443, pi), 0);
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(pi->GetHostName(), "web");
        EXPECT_EQ(pi->GetPort(), 3128);
        EXPECT_EQ(pi->GetUserNameA(), "alice");
        EXPECT_EQ(pi->GetPasswd(), "secret");
        pi->ReleaseReference();
        EXPECT_EQ(manager.RestartProxyInfo("dest", 443), 10012);
        ASSERT_EQ(manager.GetProxyInfo("dest", 443, pi), 0);
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(pi->GetHostName(), "sox");
        EXPECT_EQ(pi->GetProxyType(), CKwHttpProxyInfo::SOCKS5_PROXY);
        EXPECT_EQ(pi->GetUserNameA(), "") << "alice's credentials are for web:3128 only";
        pi->ReleaseReference();
        EXPECT_EQ(manager.RestartProxyInfo("dest", 443), 0);
        ASSERT_EQ(manager.GetProxyInfo("db.corp.lan", 5432, pi), 0);
        EXPECT_EQ(pi, nullptr) << "no_proxy: directly";
        for (const std::string& line : probe.Lines())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    // Internet Explorer names a manual proxy: the environment is not asked.
    kwhttptest::WriteIeSettings(0, "ieproxy:8080");
    {
        CKwHttpProxySettingWin32 setting;
        setting.m_Environment.SetLookup(LookupIn(vars));
        CKwString wpad, autoConfig, manual, bypass;
        int type = -1;
        EXPECT_EQ(setting.GetProxySetting(wpad, autoConfig, manual, bypass, type), 1);
        EXPECT_EQ(manual, "http=web:3128;socks5=sox:1080") << "the proxy is switched off in the browser";
        EXPECT_EQ(type, KW_PROXY_SETTING_ENVIRONMENT);
    }
    kwhttptest::WriteIeSettings(1, "ieproxy:8080");
    {
        CKwHttpProxySettingWin32 setting;
        setting.m_Environment.SetLookup(LookupIn(vars));
        CKwString wpad, autoConfig, manual, bypass;
        int type = -1;
        EXPECT_EQ(setting.GetProxySetting(wpad, autoConfig, manual, bypass, type), 1);
        EXPECT_EQ(manual, "http=ieproxy:8080");
        EXPECT_EQ(type, 0);
        CKwString user, password;
        EXPECT_EQ(setting.TakeProxyCredentials("web", 3128, user, password), 0);
    }
    KwPlatformRegistryUseFile(std::string());
    KwTestRemoveTree(dir);
}

} // namespace

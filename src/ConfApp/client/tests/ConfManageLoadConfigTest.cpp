// The meeting parameter file as the web page leaves it (written here by crudini), read into the settings record.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "ConfManage.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwTestIconv.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

class ConfManageLoadConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwmeetfile");
        ASSERT_FALSE(m_dir.empty());
        KwPlatformRegistryUseFile(m_dir + "/registry.txt");
        m_file = m_dir + "/Vantorel.ini";
        m_manage.SetHostFolder(KwPlatformFromNativePath(m_dir.c_str()) + "\\");
        // The settings file away from the host folder, where the voice engine reads it.
        ASSERT_EQ(0, mkdir((m_dir + "/home").c_str(), 0700));
        setenv("KW_QUENAV_INI", (m_dir + "/home/quenav.ini").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KW_QUENAV_INI");
        KwPlatformRegistryUseFile(std::string());
        KwTestRemoveTree(m_dir);
    }
    // The file as the web page writes it, one crudini call a key.
    void Write(const std::vector<std::pair<std::string, std::string>>& aKeys)
    {
        for (const auto& key : aKeys) {
            ASSERT_EQ(0, KwTestRunCommand({"crudini", "--set", m_file, "ConfNook", key.first, key.second}).status)
                << key.first;
        }
    }
    void Load() { m_manage.LoadConfig(KwPlatformFromNativePath(m_file.c_str()).c_str()); }
    void Keep(DWORD aValue)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vantorel\\Debug\\Config", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExA(key, "SaveConfig", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aValue), sizeof(aValue));
        RegCloseKey(key);
    }
    std::string Get(const std::string& aFile, const std::string& aSection, const std::string& aKey)
    {
        KwTestCommandResult r = KwTestRunCommand({"crudini", "--get", aFile, aSection, aKey});
        EXPECT_EQ(0, r.status) << aKey;
        while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == '\r'))
            r.output.pop_back();
        return r.output;
    }

    std::string m_dir;
    std::string m_file;
    CConfManage m_manage;
};

TEST_F(ConfManageLoadConfigTest, OnlyMeetingNoGivesTheDefaults)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    Write({{"MeetingNo", "123"}});
    Load();
    const CConfCreateInfo& info = m_manage.m_ConfCreateInfo;
    EXPECT_EQ("123", info.m_strConfID);
    EXPECT_EQ(0x10000000u, info.m_UserInfo.GetRole());
    EXPECT_EQ(0xFFF00000u, info.m_dwSessionLoad);
    EXPECT_EQ(3600u, info.m_dwMeetingDuration);
    EXPECT_EQ(10u, info.m_dwJoinBeforeWaitTime);
    EXPECT_EQ(0u, info.m_dwVideoQuality); // a missing number reads 0 over the reset's 3
    EXPECT_EQ("Default", info.m_strSiteName);
    EXPECT_EQ("Default", m_manage.m_strDetectServerAddr);
    EXPECT_TRUE(info.m_UserInfo.GetImUserName().empty());
    CConfCreateInfo filled = info;
    filled.FillSessionRequests();
    const DWORD expected[KW_SESSION_REQUEST_COUNT] = {0x100, 0x4, 0, 0, 0x8, 0x400, 0x1000, 0x200, 0x800, 0x4000};
    for (int i = 0; i < KW_SESSION_REQUEST_COUNT; ++i) {
        EXPECT_EQ(expected[i], filled.m_SessionRequests[i].m_dwSessionType) << i;
    }
    // Read, then gone: no registry value keeps it.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(KwPlatformFromNativePath(m_file.c_str()).c_str()));
}

TEST_F(ConfManageLoadConfigTest, KeysAndConversions)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    Write({{"UserInfoName", ""},
           {"UserRole", "host"},
           {"srcserver", "https://conf.example.test:443/path"},
           {"MeetingStartTime", "2010-05-06 10:00:30"},
           {"ControllerList", "gc1.test:80;gc2.test:80"},
           {"SessionLoad", "0"},
           {"MeetingDuration", "0"},
           {"JoinBeforeWaitTime", "0"},
           {"DefaultRights", "1"},
           {"ConfRights", "4"},
           {"SingleServer", "1"},
           {"FeedbackWindow", "2"},
           {"WebServiceIP", "http://svc.example/report"},
           {"UserID", "77"},
           {"SiteID", "5"},
           {"VideoChannels", "2"},
           {"SessionLoad", "0"}});
    Load();
    const CConfCreateInfo& info = m_manage.m_ConfCreateInfo;
    EXPECT_EQ(std::string("N\0o\0 \0N\0a\0m\0e\0", 14), info.m_UserInfo.GetImUserName());
    EXPECT_EQ(0xD0000000u, info.m_UserInfo.GetRole());
    EXPECT_EQ(1u, m_manage.m_bHostByFile);
    EXPECT_EQ("HOST PRESENTOR ATTENDEE ", m_manage.m_ConfInfo.m_strRoleName);
    EXPECT_EQ("conf.example.test", info.m_SrcServer.m_strHost);
    EXPECT_EQ(443, info.m_SrcServer.m_wPort);
    EXPECT_EQ(4u, info.m_SrcServer.m_dwProtocol);
    EXPECT_EQ("conf.example.test", info.m_TopServer.m_strHost);
    EXPECT_EQ(4u, info.m_TopServer.m_dwProtocol);
    EXPECT_EQ(1273140030u, info.m_dwStartTime); // 2010-05-06 10:00:30 counted as UTC
    ASSERT_EQ(2u, info.m_dwServerCount);
    EXPECT_EQ("gc2.test:80", info.m_ServerList[1]);
    EXPECT_EQ("gc1.test:80;gc2.test:80", m_manage.m_ConfInfo.m_strServerList);
    EXPECT_EQ(0xFFF00000u, info.m_dwSessionLoad);
    EXPECT_EQ(3600u, info.m_dwMeetingDuration);
    EXPECT_EQ(10u, info.m_dwJoinBeforeWaitTime);
    EXPECT_EQ(5u, info.m_dwDefaultRights);
    EXPECT_EQ(5u, info.m_dwConfRights);
    EXPECT_EQ(5u, info.m_UserInfo.GetPri());
    EXPECT_EQ(1u, info.m_dwSingleServer);
    EXPECT_EQ(0u, info.m_dwFeedbackWindow);
    EXPECT_EQ(CCmUserID(5, 77), info.m_UserInfo.GetImUserId());
    // The diagnostics library reports to the same service.
    EXPECT_EQ("http://svc.example/report", CKwMeetDiagnose::Instance().GetWebService());
    CKwMeetDiagnose::Instance().Reset();
}

TEST_F(ConfManageLoadConfigTest, RolesIgnoreCase)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    for (auto role : {std::make_pair("AUDIENCE", 2u), std::make_pair("Presenter", 0x10000000u)}) {
        Write({{"UserRole", role.first}});
        Load();
        EXPECT_EQ(role.second, m_manage.m_ConfCreateInfo.m_UserInfo.GetRole()) << role.first;
    }
}

TEST_F(ConfManageLoadConfigTest, NamesInCodePage936AndUtf8)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    KW_TEST_REQUIRE_TOOL("iconv");
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    const std::string number = "\xE4\xBC\x9A\xE8\xAE\xAE"
                               "2010"; // "会议2010" in UTF-8
    const std::string name = "\xE5\x91\xA8\xE4\xBC\x9A \xC3\xA9t\xC3\xA9"; // CJK and Latin in UTF-8
    Write({{"MeetingNo", number}, {"CourseNum", number}, {"MeetingName", name}});
    // The page writes the number in the system code page: its two values turned into GBK, the name left in UTF-8.
    KwTestIconvResult gbk = KwTestIconv("UTF-8", "GBK", number);
    ASSERT_TRUE(gbk.m_bClean);
    std::string text = KwTestReadFile(m_file);
    for (size_t at; (at = text.find(number)) != std::string::npos;) {
        text.replace(at, number.size(), gbk.m_strOutput);
    }
    {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    Load();
    const CConfCreateInfo& info = m_manage.m_ConfCreateInfo;
    EXPECT_EQ(number, info.m_strConfID);
    EXPECT_EQ(number, info.m_strCourseNum);
    EXPECT_EQ(KwTestIconv("UTF-8", "UTF-16LE", name).m_strOutput, info.m_strConfName);
    KwPlatformSetAnsiCodePage(1252);
}

TEST_F(ConfManageLoadConfigTest, StartTimeIsTheSameUnderEveryZone)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    std::string saved = getenv("TZ") != nullptr ? getenv("TZ") : "";
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        setenv("TZ", zone, 1);
        tzset();
        Write({{"MeetingStartTime", "2010-07-06 23:59:59.75"}});
        Load();
        EXPECT_EQ(1278460799u, m_manage.m_ConfCreateInfo.m_dwStartTime) << zone;
        EXPECT_EQ("2010-07-06 23:59:59.75", m_manage.m_ConfCreateInfo.m_strStartTime);
    }
    saved.empty() ? unsetenv("TZ") : setenv("TZ", saved.c_str(), 1);
    tzset();
}

TEST_F(ConfManageLoadConfigTest, SettingsFileReadBackByCrudini)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    Write({{"IntergrateValue", "9"},
           {"hardwareresolution", "1"},
           {"hardwarenetbandwidth", "2"},
           {"hardwarevideocodec", "3"},
           {"hardwareaudiocodec", "4"},
           {"VideoQuality", "5"},
           {"netbandwidth", "6"},
           {"resolution", "7"}});
    Load();
    std::string settings = m_dir + "/home/quenav.ini";
    const std::pair<const char*, const char*> expected[] = {
        {"IntergrateValue", "9"},    {"Hardwareresolution", "1"}, {"Hardwarenetbandwidth", "2"},
        {"Hardwarevideocodec", "3"}, {"Hardwareaudiocodec", "4"}, {"VideoQuality", "5"},
        {"Netbandwidth", "6"},       {"Resolution", "7"},         {"AudioQuality", "0"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.second, Get(settings, "AVsetting", e.first));
    }
}

TEST_F(ConfManageLoadConfigTest, KeptFileHasItsSecretsMaskedAndNoneIsLogged)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    Keep(1);
    Write({{"MeetingNo", "5"},
           {"MeetingPassword", "pw-secret-1"},
           {"HostKey", "hk-secret-2"},
           {"KeyWord", "kw-secret-3"},
           {"SiteUserPass", "sp-secret-4"}});
    Load();
    const CConfCreateInfo& info = m_manage.m_ConfCreateInfo;
    EXPECT_EQ("pw-secret-1", info.m_strConfPassword);
    EXPECT_EQ("hk-secret-2", info.m_strHostKey);
    EXPECT_EQ("kw-secret-3", info.m_strKeyWord);
    EXPECT_EQ("sp-secret-4", info.m_strSiteUserPass);
    std::string kept = KwTestReadFile(m_file);
    EXPECT_NE(std::string::npos, kept.find("MeetingNo = 5")); // the rest stays as the page wrote it
    for (const char* key : {"MeetingPassword", "HostKey", "KeyWord", "SiteUserPass"}) {
        EXPECT_EQ("********", Get(m_file, "ConfNook", key));
    }
    EXPECT_EQ(std::string::npos, kept.find("secret"));
    // Nothing of them reached the log folder.
    std::string logs = getenv("KW_APPDATA_DIR") != nullptr ? getenv("KW_APPDATA_DIR") : "";
    ASSERT_FALSE(logs.empty());
    KwTestCommandResult grep = KwTestRunCommand({"grep", "-r", "-l", "-e", "secret-", logs});
    EXPECT_EQ(1, grep.status) << grep.output; // 1: no file holds it

    Keep(2); // any other value: deleted
    Write({{"MeetingNo", "6"}});
    Load();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(KwPlatformFromNativePath(m_file.c_str()).c_str()));
}

TEST_F(ConfManageLoadConfigTest, MissingFileKeepsStringsAndResetsNumbers)
{
    m_manage.m_ConfCreateInfo.m_strClusterID = "kept";
    m_manage.m_ConfCreateInfo.m_dwVideoChannels = 4;
    Load();
    const CConfCreateInfo& info = m_manage.m_ConfCreateInfo;
    EXPECT_EQ("kept", info.m_strClusterID);
    EXPECT_EQ(0u, info.m_dwVideoChannels);
    EXPECT_EQ(3600u, info.m_dwMeetingDuration);
    EXPECT_EQ(10u, info.m_dwJoinBeforeWaitTime);
    EXPECT_EQ(0xFFF00000u, info.m_dwSessionLoad);
    EXPECT_EQ(0x10000000u, info.m_UserInfo.GetRole());
    EXPECT_EQ("Default", info.m_strSiteUserPass);
    EXPECT_EQ("Default", m_manage.m_strDetectServerAddr);
}

} // namespace

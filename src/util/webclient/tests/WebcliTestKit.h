#pragma once
// The kit of the HTTP client's tests: a home of the test's own (settings, log folder, registry file), the recording
// server, a sink that keeps what it was told, and the pump of the framework's main thread (the test thread).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../../framework/tests/KwTestHome.h"
#include "HttpClient.h"
#include "IHttpClient.h"
#include "KwError.h"
#include "KwInetSettings.h"
#include "KwPlatformRegistry.h"
#include "KwPlatformTestPump.h"
#include "KwTestRecordingServer.h"

struct CWebcliSink : ISiteClientSink
{
    struct Answer
    {
        unsigned long request;
        int result;
        std::string content;
    };
    int OnRequest(unsigned long aRequest, int aResult, CKwString& aContent) override
    {
        answers.push_back({aRequest, aResult, aContent});
        return 0;
    }
    std::vector<Answer> answers;
};

class CWebcliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Before the first registry call of this process (each case runs in one of its own). The log is the
        // framework's as it is (its threads already write to it); the records go to this home.
        ::setenv("KW_REGISTRY_FILE", (m_Home.Dir() + "/registry.txt").c_str(), 1);
        SetText("RecordFolder", m_Home.Dir() + "/records");
        ::mkdir((m_Home.Dir() + "/server").c_str(), 0700);
    }
    void TearDown() override
    {
        KwInetSetCredentialsPrompt(nullptr, nullptr);
        IHttpClient::Destroy();
        m_Server.Stop();
    }

    unsigned short StartServer(const std::string& aScript) { return m_Server.Start(m_Home.Dir() + "/server", aScript); }

    static void SetText(const char* aName, const std::string& aValue)
    {
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\WebClient", 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &hKey, NULL));
        RegSetValueExA(hKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()), (DWORD)aValue.size() + 1);
        RegCloseKey(hKey);
    }
    static void SetSetting(const char* aName, DWORD aValue)
    {
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\WebClient", 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &hKey, NULL));
        RegSetValueExA(hKey, aName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aValue), sizeof(aValue));
        RegCloseKey(hKey);
    }

    // A site of the client; synchronous unless aAsync.
    ISiteClient* Site(const std::string& aUrl, bool aAsync = false)
    {
        ISiteClient* pSite = nullptr;
        EXPECT_EQ(KW_OK, IHttpClient::Instance()->InitSite(aUrl, pSite));
        if (pSite && !aAsync) {
            int one = 1;
            EXPECT_EQ(KW_OK, pSite->SetOption(0, &one));
        }
        return pSite;
    }

    std::string RecordPath() const { return m_Home.Dir() + "/records/httpresponse.rrr"; }
    std::string RecordText() const { return KwTestReadFile(RecordPath()); }

    CKwTestHome m_Home;
    CKwTestRecordingServer m_Server;
};

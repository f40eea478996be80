#pragma once
// The kit of the stand-in's tests: a folder of the test's own with its own registry file, the recording server,
// and requests made and read the way the HTTP client and the updater make them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "KwInet.h"
#include "KwPlatformErrors.h"
#include "KwPlatformRegistry.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"

class CKwInetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = KwTestMakeTempDir("kwinet-");
        ASSERT_FALSE(m_strDir.empty());
        // Before the first registry call of this process (each case runs in a process of its own).
        ::setenv("KW_REGISTRY_FILE", (m_strDir + "/registry.txt").c_str(), 1);
        // Never read: a request that took it would fail.
        ::setenv("http_proxy", "http://127.0.0.1:9", 1);
        ::setenv("https_proxy", "http://127.0.0.1:9", 1);
        ::setenv("all_proxy", "http://127.0.0.1:9", 1);
    }
    void TearDown() override
    {
        m_Server.Stop();
        if (!m_strDir.empty())
            KwTestRemoveTree(m_strDir);
    }

    unsigned short StartServer(const std::string& aScript)
    {
        ::mkdir((m_strDir + "/server").c_str(), 0700);
        return m_Server.Start(m_strDir + "/server", aScript);
    }

    static void SetRegistryText(const char* aKey, const char* aName, const std::string& aValue)
    {
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, aKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                                                (DWORD)aValue.size() + 1));
        RegCloseKey(hKey);
    }
    static void SetRegistryNumber(const char* aKey, const char* aName, DWORD aValue)
    {
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, aKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL));
        EXPECT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(hKey, aName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aValue), sizeof(aValue)));
        RegCloseKey(hKey);
    }

    // The three handles of one request, closed in the order the client closes them.
    struct Handles
    {
        HINTERNET hOpen = nullptr, hConnect = nullptr, hRequest = nullptr;
        ~Handles()
        {
            if (hRequest)
                InternetCloseHandle(hRequest);
            if (hConnect)
                InternetCloseHandle(hConnect);
            if (hOpen)
                InternetCloseHandle(hOpen);
        }
    };

    // Opens a request the way the site transport does (accept "*", its flags); false with the failing call's error.
    static bool Open(Handles& aHandles, const char* aHost, INTERNET_PORT aPort, const char* aVerb, const char* aObject,
                     DWORD aAccess = INTERNET_OPEN_TYPE_PRECONFIG, const char* aProxy = nullptr, DWORD aOpenFlags = 0,
                     bool aSecure = false, const char* aUser = "", const char* aPassword = "")
    {
        aHandles.hOpen = InternetOpenA("vantorelAgent", aAccess, aProxy, aProxy ? "<local>" : nullptr, aOpenFlags);
        if (!aHandles.hOpen)
            return false;
        DWORD dwFlags = 0x84480000u | (aSecure ? INTERNET_FLAG_SECURE : 0);
        aHandles.hConnect =
            InternetConnectA(aHandles.hOpen, aHost, aPort, aUser, aPassword, INTERNET_SERVICE_HTTP, dwFlags, 1);
        if (!aHandles.hConnect)
            return false;
        LPCSTR accept[] = {"*", nullptr};
        aHandles.hRequest = HttpOpenRequestA(aHandles.hConnect, aVerb, aObject, "HTTP/1.1", "", accept, dwFlags, 1);
        return aHandles.hRequest != nullptr;
    }

    static void WriteFile(const std::string& aPath, const std::string& aBytes)
    {
        std::ofstream(aPath, std::ios::binary) << aBytes;
    }

    static DWORD Status(HINTERNET aRequest)
    {
        DWORD dwStatus = 0, dwSize = sizeof(dwStatus);
        if (!HttpQueryInfoA(aRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwSize, nullptr))
            return 0;
        return dwStatus;
    }

    // The whole body in reads of aChunk bytes; aReads counts the calls that gave bytes. False on a failed read.
    static bool ReadAll(HINTERNET aRequest, std::string& aBody, DWORD aChunk = 1024, int* aReads = nullptr)
    {
        std::string buf(aChunk, '\0');
        for (;;) {
            DWORD dwRead = 0;
            if (!InternetReadFile(aRequest, buf.data(), aChunk, &dwRead))
                return false;
            if (dwRead == 0)
                return true;
            if (aReads)
                ++*aReads;
            aBody.append(buf.data(), dwRead);
        }
    }

    std::string m_strDir;
    CKwTestRecordingServer m_Server;
};

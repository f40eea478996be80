// The client core's diagnostics calls reach the library: what a crash report prints of the meeting, where reports
// go, and who holds the one-instance mutex.
#include <gtest/gtest.h>

#include <string>

#include "Debug.h"
#include "KwMeetDiagnose.h"
#include "KwPlatformThreads.h"

TEST(CKwMeetDiagnoseTest, TheOptionsReachTheDiagnosticsLibrary)
{
    CKwMeetDiagnose& diagnose = CKwMeetDiagnose::Instance();
    diagnose.Reset();
    _TConInfo info;
    info.m_strConfID = "88120001";
    info.m_strServerList = "10.0.0.1:1089";
    info.m_strUserName = "alice";
    info.m_strUserEmail = "alice@example.org";
    info.m_strRoleName = "host";
    info.m_dwUserID = 7;
    info.m_dwNodeID = 21;
    info.m_dwSiteID = 3;
    info.m_dwConfType = 1;
    info.m_dwRole = 2;
    diagnose.SetOption(KW_DIAG_OPTION_CONF_INFO, &info);
    info.m_strConfID = "changed later";
    EXPECT_STREQ(CDebug::m_ConfInfo.szConfID, "88120001");
    EXPECT_STREQ(CDebug::m_ConfInfo.szServer, "10.0.0.1:1089");
    EXPECT_STREQ(CDebug::m_ConfInfo.szUserName, "alice");
    EXPECT_STREQ(CDebug::m_ConfInfo.szEMail, "alice@example.org");
    EXPECT_STREQ(CDebug::m_ConfInfo.szUserRole, "host");
    EXPECT_EQ(CDebug::m_ConfInfo.nUserID, 7);
    EXPECT_EQ(CDebug::m_ConfInfo.nUserNodeID, 21);
    EXPECT_EQ(CDebug::m_ConfInfo.nSiteID, 3);
    EXPECT_EQ(CDebug::m_ConfInfo.nConfType, 1);
    EXPECT_EQ(CDebug::m_ConfInfo.nReserved, 2);

    CKwString web = "http://127.0.0.1:8080";
    diagnose.SetOption(KW_DIAG_OPTION_WEB_SERVICE, &web);
    EXPECT_STREQ(CDebug::m_pszWebURL, "http://127.0.0.1:8080");
    CKwString tooLong(250, 'a');
    diagnose.SetOption(KW_DIAG_OPTION_WEB_SERVICE, &tooLong);
    EXPECT_STREQ(CDebug::m_pszWebURL, "http://127.0.0.1:8080");

    // While the library holds the mutex the client core must close it; once the library let it go, not again.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    diagnose.SetOption(KW_DIAG_OPTION_MUTEX, &mutex);
    EXPECT_EQ(CDebug::m_confMutex, mutex);
    BOOL givenUp = TRUE;
    EXPECT_TRUE(diagnose.GetOption(KW_DIAG_OPTION_MUTEX, &givenUp));
    EXPECT_FALSE(givenUp);
    CDebug::SetOption(2, nullptr);
    EXPECT_TRUE(diagnose.GetOption(KW_DIAG_OPTION_MUTEX, &givenUp));
    EXPECT_TRUE(givenUp);
    CloseHandle(mutex);

    diagnose.Reset();
    EXPECT_STREQ(CDebug::m_ConfInfo.szConfID, "");
    EXPECT_STREQ(CDebug::m_pszWebURL, "");
}

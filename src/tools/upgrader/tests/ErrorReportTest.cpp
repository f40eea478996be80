#include "ErrorReport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "KwPlatformProcess.h"
#include "UpdaterTestFolder.h"

using ErrorReportTest = CUpdaterTestFolder;

TEST_F(ErrorReportTest, TheLocationCarriesTheEncodedMeetingAndNoLineEnd)
{
    std::ofstream(m_Native + "/VTLoader.ini") << "[ConfNook]\nMeetingNo=12 34\nUserInfoName=Ann B\n"
                                                 "UserInfoEmail=ann@example.com\nUserRole=Default\nMeetingType=3\n"
                                                 "UserID=7\nSiteID=9\n";
    ReportMeetingInfo info = CErrorReport::ReadMeetingInfo((m_Folder + "VTLoader.ini").c_str());
    EXPECT_EQ(info.userRole, "");
    std::string location = CErrorReport::Location(info);
    EXPECT_EQ(location,
              "/customer-support/KWInterface/report?reportTitle=updatefailture&conferenceType=3&reportType=1&"
              "reportContent=Cann%27t+download+conference+client+beacuse+network+error%21+&siteId=9&meetingNo=12+34&"
              "reporterUserNodeId=0&reporterUserId=7&reporterName=Ann+B&reporterEmail=ann%40example%2Ecom&"
              "reporterRole=&reporterLanguage=en&");
    EXPECT_EQ(CErrorReport::UrlEncode("a\tb/\xC3\xA9"), "a+b%2F%C3%A9");
    ReportMeetingInfo none = CErrorReport::ReadMeetingInfo((m_Folder + "missing.ini").c_str());
    EXPECT_EQ(none.meetingNo, "");
    EXPECT_EQ(none.siteId, 0);
}

TEST_F(ErrorReportTest, TheSenderIsStartedWithAddressLocationAndArchive)
{
    std::string sender = m_Native + "/VTLQuenSend";
    std::ofstream(sender) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
    ASSERT_EQ(chmod(sender.c_str(), 0755), 0);
    std::vector<DWORD> before = KwPlatformStartedProcesses();
    ASSERT_TRUE(CErrorReport::Send(m_Folder.c_str(), "https://update.example/", nullptr));
    std::vector<DWORD> started = KwPlatformStartedProcesses();
    ASSERT_EQ(started.size(), before.size() + 1);
    DWORD code = 1;
    ASSERT_TRUE(KwPlatformWaitStartedProcess(started.back(), 120000, &code));
    EXPECT_EQ(code, 0u);
    std::string args = KwTestReadFile(m_Native + "/args.txt");
    std::string location = CErrorReport::Location(ReportMeetingInfo());
    ASSERT_EQ(args.rfind("https://update.example/\n" + location + "\n", 0), 0u) << args;
    std::string archive = args.substr(args.find(location) + location.size() + 1);
    EXPECT_GE(archive.size(), 20u);
    EXPECT_EQ(archive.substr(archive.size() - 5), ".zip\n");

    EXPECT_FALSE(CErrorReport::Send(m_Folder.c_str(), "", nullptr));
    EXPECT_FALSE(CErrorReport::Send(m_Folder.c_str(), "https://a/ b", nullptr));
    EXPECT_EQ(KwPlatformStartedProcesses().size(), started.size());
}

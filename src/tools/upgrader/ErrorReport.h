#pragma once
// The report of a failed update: the update log packed and handed to the sender program, with the meeting's
// details in the request location.
#include <string>

struct ReportMeetingInfo
{
    std::string meetingNo;
    std::string userName;
    std::string userEmail;
    std::string userRole;
    int meetingType = 0;
    int userId = 0;
    int siteId = 0;
};

class CErrorReport
{
public:
    // The request location's template, with no line end (it would end up inside the request line).
    static std::string LocationTemplate();
    // Letters and digits stay, white space becomes '+', every other byte "%XX".
    static std::string UrlEncode(const std::string& aText);
    // Section "ConfNook" of the meeting file; "Default" stands for empty.
    static ReportMeetingInfo ReadMeetingInfo(const char* aMeetingFile);
    static std::string Location(const ReportMeetingInfo& aInfo);
    // "\"<work>VTLQuenSend\" <address> <location> <archive>".
    static std::string CommandLine(const char* aWorkFolder, const std::string& aReportUrl, const std::string& aLocation,
                                   const std::string& aArchive);
    // Packs the update log and starts the sender; false when there is no usable address or the start failed.
    static bool Send(const char* aWorkFolder, const std::string& aReportUrl, const char* aMeetingFile);
};

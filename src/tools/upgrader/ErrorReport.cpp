/*
 * Turns a failed update into a running sender program. Send checks the address, packs the update
 * log into a zip next to it, reads the meeting's details from an ini file, encodes them into one
 * request location and passes address, location and archive as arguments. The texts flow one way,
 * from the ini file through UrlEncode into the printf template, and no state is kept between
 * calls.
 */
#include "ErrorReport.h"

#include <stdio.h>
#include <string.h>

#include <cctype>
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformProcess.h"
#include "KwPlatformProfile.h"
#include "UpdateLog.h"
#include "UpdatePaths.h"
#include "UpdateZip.h"

namespace {

constexpr char kSection[] = "ConfNook";
constexpr char kReportText[] = "Cann't download conference client beacuse network error! ";
constexpr UINT kStarted = 31;

// A missing key and a stored "Default" both come back as an empty text. The buffer cuts longer
// values to 259 characters.
std::string Text(const char* aFile, const char* aKey)
{
    char value[260] = {};
    GetPrivateProfileStringA(kSection, aKey, "Default", value, sizeof(value), aFile);
    return strcmp(value, "Default") == 0 ? std::string() : std::string(value);
}

void Log(const char* aMethod, const std::string& aText)
{
    WriteUpdateLog("upgrader", aMethod, aText.c_str());
}

} // namespace

std::string CErrorReport::LocationTemplate()
{
    // Location fills the placeholders by position, so a change of their order or type here needs
    // the same change in its snprintf call.
    std::string location = "/customer-support/KWInterface/report?reportTitle=updatefailture&conferenceType=%d&"
                           "reportType=1&reportContent=%s&siteId=%d&meetingNo=%s&reporterUserNodeId=%d&"
                           "reporterUserId=%d&reporterName=%s&reporterEmail=%s&reporterRole=%s&reporterLanguage=en&\n";
    while (!location.empty() && (location.back() == '\n' || location.back() == '\r')) {
        location.pop_back();
    }
    return location;
}

std::string CErrorReport::UrlEncode(const std::string& aText)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: isalnum and isspace are undefined for negative values, and c >> 4
    // would index before the table. '@' is 0x40, so it becomes '%', digits[4] and digits[0], that
    // is "%40".
    for (unsigned char c : aText) {
        if (isalnum(c)) {
            out += static_cast<char>(c);
        } else if (isspace(c)) {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

ReportMeetingInfo CErrorReport::ReadMeetingInfo(const char* aMeetingFile)
{
    ReportMeetingInfo info;
    // Without a meeting file the report still goes out, with empty texts and zero numbers.
    if (aMeetingFile == nullptr) {
        return info;
    }
    info.meetingNo = Text(aMeetingFile, "MeetingNo");
    info.userName = Text(aMeetingFile, "UserInfoName");
    info.userEmail = Text(aMeetingFile, "UserInfoEmail");
    info.userRole = Text(aMeetingFile, "UserRole");
    info.meetingType = static_cast<int>(GetPrivateProfileIntA(kSection, "MeetingType", 0, aMeetingFile));
    info.userId = static_cast<int>(GetPrivateProfileIntA(kSection, "UserID", 0, aMeetingFile));
    info.siteId = static_cast<int>(GetPrivateProfileIntA(kSection, "SiteID", 0, aMeetingFile));
    return info;
}

std::string CErrorReport::Location(const ReportMeetingInfo& aInfo)
{
    std::string pattern = LocationTemplate();
    std::string report = UrlEncode(kReportText);
    std::string meetingNo = UrlEncode(aInfo.meetingNo);
    std::string name = UrlEncode(aInfo.userName);
    std::string email = UrlEncode(aInfo.userEmail);
    std::string role = UrlEncode(aInfo.userRole);
    // The spare 80 bytes cover the four %d values, at most 11 characters each, and the terminator.
    size_t size = pattern.size() + report.size() + meetingNo.size() + name.size() + email.size() + role.size() + 80;
    std::vector<char> location(size);
    // The encoded texts are arguments, not part of the pattern, so their '%' signs are not read as
    // placeholders. The literal 0 fills reporterUserNodeId.
    snprintf(location.data(), location.size(), pattern.c_str(), aInfo.meetingType, report.c_str(), aInfo.siteId,
             meetingNo.c_str(), 0, aInfo.userId, name.c_str(), email.c_str(), role.c_str());
    return location.data();
}

std::string CErrorReport::CommandLine(const char* aWorkFolder, const std::string& aReportUrl,
                                      const std::string& aLocation, const std::string& aArchive)
{
    std::string work;
    NormalizePath(aWorkFolder, 1, &work, 1);
    // The program name is joined directly to the folder, so work has to end in a separator.
    return "\"" + work + "VTLQuenSend\" " + aReportUrl + " " + aLocation + " " + aArchive;
}

bool CErrorReport::Send(const char* aWorkFolder, const std::string& aReportUrl, const char* aMeetingFile)
{
    const char* method = "CConfSink::SendLogToWebService";
    Log(method, "send error log to url:" + aReportUrl);
    if (aReportUrl.empty()) {
        return false;
    }
    // The address goes unquoted into the command line, where white space would split it into
    // several arguments.
    for (unsigned char c : aReportUrl) {
        if (isspace(c) || iscntrl(c)) {
            return false;
        }
    }
    std::string log;
    GetUpdateLogPath(&log);
    // Swaps the last three characters, so the log's name needs a three-letter extension:
    // "update.log" would give "update.zip".
    std::string archive = log.substr(0, log.size() - 3) + "zip";
    ZipFile(log.c_str(), nullptr, archive.c_str());
    std::string command = CommandLine(aWorkFolder, aReportUrl, Location(ReadMeetingInfo(aMeetingFile)), archive);
    UINT result = WinExec(command.c_str(), SW_HIDE);
    if (result < kStarted) {
        Log("CConfSink::OnUpdateStatus", "WinExec error: " + command + ", ret=" + std::to_string(result));
        return false;
    }
    return true;
}

// Log collection and the sender's start.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "Debug.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProcess.h"
#include "KwPlatformThreads.h"
#include "LogZipper.h"
#include "internal/DebugText.h"

namespace {

bool HasControl(const CKwString& aText)
{
    for (unsigned char c : aText) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

void CDebug::_RunExec(const CKwString& aText, int aWithLogs)
{
    const CKwString url = m_pszWebURL;
    // The sender splits its line at spaces: an address or a request with one, or a control character, would
    // reach it as other arguments.
    if (url.find(' ') != CKwString::npos || aText.find(' ') != CKwString::npos || HasControl(url) ||
        HasControl(aText)) {
        KW_ERROR_TRACE("CDebug::_RunExec, address or request refused");
        return;
    }
    CKwString line = "kwQuenSend " + url + " " + aText;
    if (aWithLogs) {
        const CKwString log = CKwLog::Instance()->GetFileName();
        const CKwString folder = KwDebugFolderOf(log);
        const CKwString pid = std::to_string(GetCurrentProcessId());
        time_t now = time(nullptr);
        tm utc{};
        gmtime_r(&now, &utc);
        char day[16];
        std::strftime(day, sizeof(day), "%Y%m%d_", &utc);
        const CKwString trace = folder + "zrbase_trace_" + day + pid + ".txt";
        const CKwString first = folder + "1.log";
        const CKwString second = folder + "2.log";
        const CKwString archive = folder + pid + ".zip";
        KW_INFO_TRACE("CDebug::_RunExec, copies " << first.c_str() << " " << second.c_str());
        std::vector<CKwString> listed;
        if (CopyFileA(log.c_str(), first.c_str(), FALSE))
            listed.push_back(first);
        if (CopyFileA(trace.c_str(), second.c_str(), FALSE))
            listed.push_back(second);
        CLogZipper zipper;
        if (!zipper.OpenZip(archive.c_str(), nullptr, false)) {
            KW_ERROR_TRACE("CDebug::_RunExec, archive not created: " << archive.c_str());
            return;
        }
        for (const CKwString& file : listed) {
            if (!zipper.AddFileToZip(file.c_str(), true)) {
                KW_ERROR_TRACE("CDebug::_RunExec, not added: " << file.c_str());
                return;
            }
        }
        if (!zipper.CloseZip())
            return;
        if (HasControl(archive))
            return;
        line += " " + archive;
    }
    KW_INFO_TRACE("Call kwQuenSend to send the trace info file");
    WinExec(line.c_str(), 0 /* hidden */);
}

void CDebug::_SendFeedBack(const char* aRatingText, const char* aComment, WORD aRating)
{
    SendFeedBackUtf8(KwDebugAnsiToUtf8(aRatingText), aComment, aRating);
}

void CDebug::SendFeedBackUtf8(const CKwString& aRatingText, const char* aComment, WORD aRating)
{
    const CKwDebugConfInfo& c = m_ConfInfo;
    // Values in the ANSI code page, sent as their UTF-8 form.
    auto encode = [](const char* aText) { return KwDebugUrlEncode(KwDebugAnsiToUtf8(aText)); };
    const CKwString comment = encode(aComment);
    // A comment of any length goes whole: cut short, the request would lose its last values.
    const std::string request =
        KwDebugFormat(KwDebugText(1104), c.nConfType, static_cast<int>(aRating), comment.c_str(), c.nUserNodeID,
                      KwDebugUrlEncode(aRatingText).c_str(), comment.c_str(), c.nSiteID, encode(c.szConfID).c_str(),
                      c.nUserID, encode(c.szUserName).c_str(), encode(c.szEMail).c_str(), encode(c.szUserRole).c_str(),
                      encode(KwDebugText(1118)).c_str());
    _RunExec(request, aRating > 3 ? 1 : 0);
}

void CDebug::SendReport(const char* aFirst, const char* aSecond)
{
    const CKwString first = aFirst != nullptr ? aFirst : "";
    const CKwString second = aSecond != nullptr ? aSecond : "";
    KW_INFO_TRACE((first + "\n" + second + "\n").c_str());
    SendReportTexts(first.c_str(), second.c_str());
}

void CDebug::SendReportTexts(const CKwString& aFirst, const CKwString& aSecond)
{
    WriteComputerInfo(1);
    const CKwDebugConfInfo& c = m_ConfInfo;
    auto encode = [](const char* aText) { return KwDebugUrlEncode(KwDebugAnsiToUtf8(aText)); };
    const std::string request =
        KwDebugFormat(KwDebugText(1102), encode(aFirst.c_str()).c_str(), c.nConfType, encode(aSecond.c_str()).c_str(),
                      c.nSiteID, encode(c.szConfID).c_str(), c.nUserNodeID, c.nUserID, encode(c.szUserName).c_str(),
                      encode(c.szEMail).c_str(), encode(c.szUserRole).c_str(), encode(KwDebugText(1118)).c_str());
    _RunExec(request, 1);
}

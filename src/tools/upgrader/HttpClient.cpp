/*
 * Downloads one file over WinINet, checks it and puts it in place. FetchTask vets the address and
 * remembers the task, FetchUrl splits the address, and GetPage sends the request, writes the body
 * to disk and hands it to Finish for the digest check, unpacking or moving. Failures travel as
 * exceptions to the end of GetPage, which counts the try and returns 1. Before a result goes to
 * the task's sink, the client's CallBackDLItem has to agree, as several workers may fetch the same
 * file. The current task and the read buffer are members, so one object serves one download at a
 * time.
 */
#include "HttpClient.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "HttpException.h"
#include "IDownloadClient.h"
#include "KwInet.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformFiles.h"
#include "KwPlatformDialog.h"
#include "KwPlatformFilesExtra.h"
#include "UpdateIntegrity.h"
#include "UpdateLog.h"
#include "UpdateStopPoint.h"
#include "UpdatePaths.h"
#include "UpdateZip.h"
#include "VersionComparison.h"

namespace {

constexpr char kModule[] = "Http";
constexpr char kMethod[] = "CHttpClient::GetPage";
constexpr DWORD kBlock = 1024;
// The smallest number of tries that passes the "tries > 2" test in GetPage, so a task set to it
// counts as given up.
constexpr int kGiveUpTries = 3;

void Log(const char* aMessage, const char* aMore = nullptr)
{
    char buffer[1024];
    CUpdateLogText text(buffer, sizeof(buffer));
    text.Append(aMessage).Append(aMore);
    WriteUpdateLog(kModule, kMethod, text.Text());
}

std::string Format(const char* aFormat, unsigned aValue)
{
    char text[128];
    snprintf(text, sizeof(text), aFormat, aValue);
    return text;
}

// Appends the suffix: "a.dll" gives "a.dll.BACKUP". The 16 extra bytes leave room for it after a
// path of MAX_PATH length.
std::string BackupName(const char* aPath)
{
    char name[MAX_PATH + 16];
    snprintf(name, sizeof(name), "%s.BACKUP", aPath);
    return name;
}

// Keeps the trailing backslash, so a file name can be appended directly. A path with no backslash
// gives an empty text.
std::string FolderOf(const std::string& aPath)
{
    size_t slash = aPath.rfind('\\');
    return slash == std::string::npos ? std::string() : aPath.substr(0, slash + 1);
}

// The handles of one request, closed in reverse order whatever happens.
struct Handles
{
    HINTERNET open = nullptr;
    HINTERNET connect = nullptr;
    HINTERNET request = nullptr;

    // Closes all three handles even when one fails, and throws only afterwards with the first
    // failure's message. Each InternetCloseHandle call stands before the test of failed in its
    // condition; the other way round, an earlier failure would skip the close. The members are set
    // to null so that the destructor does not close them again.
    void CloseChecked()
    {
        const char* failed = nullptr;
        if (request != nullptr && !InternetCloseHandle(request)) {
            failed = "InternetCloseHandle(hRequest) error";
        }
        request = nullptr;
        if (connect != nullptr && !InternetCloseHandle(connect) && failed == nullptr) {
            failed = "InternetCloseHandle(hConnect) error";
        }
        connect = nullptr;
        if (open != nullptr && !InternetCloseHandle(open) && failed == nullptr) {
            failed = "InternetCloseHandle(hOpen) error";
        }
        open = nullptr;
        if (failed != nullptr) {
            throw CHttpException(kHttpCloseError, failed);
        }
    }
    // Serves the paths that leave GetPage by an exception. Close errors are ignored here, since a
    // throw during unwinding would end the program.
    ~Handles()
    {
        for (HINTERNET handle : {request, connect, open}) {
            if (handle != nullptr) {
                InternetCloseHandle(handle);
            }
        }
    }
};

// Not a CHttpException, so it lands in the catch (...) of GetPage and is reported, if at all, as
// kDownloadUnexpected.
struct StopRequested
{};

} // namespace

CHttpClient::CHttpClient(IDownloadClient* aClient) : m_pClient(aClient)
{
    memset(buffer, 0, sizeof(buffer));
    char text[1024];
    CUpdateLogText line(text, sizeof(text));
    line.Append("this=").Append(static_cast<const void*>(this));
    WriteUpdateLog(kModule, "CHttpClient::CHttpClient", line.Text());
}

CHttpClient::~CHttpClient()
{
    char text[1024];
    CUpdateLogText line(text, sizeof(text));
    line.Append("this=").Append(static_cast<const void*>(this));
    WriteUpdateLog(kModule, "CHttpClient::~CHttpClient", line.Text());
}

// Returns 0 for a finished download and 1 for a failure. The task is borrowed: the member is set
// only for the length of the call, and GetPage, Finish and Report read it.
int CHttpClient::FetchTask(DownloadTask* aTask)
{
    task = aTask;
    if (!CUpdateIntegrity::IsAllowedUrl(aTask->url, CUpdateIntegrity::HttpAllowed())) {
        // Never tried again: no mirror makes the address safe.
        Log("address refused: ", aTask->url);
        aTask->tries = kGiveUpTries;
        // CallBackDLItem is asked with aSet 0 first and with aSet 1 last, directly before the
        // report, so the claim is made only by a worker that is about to report.
        if (aTask->sink != nullptr && m_pClient != nullptr && m_pClient->CallBackDLItem(aTask, 0, 1) &&
            m_pClient->CallBackDLItem(aTask, 1, 1)) {
            Report(kHttpAddressRefused, aTask->tempPath, -1, "Address refused: https only");
        }
        task = nullptr;
        return 1;
    }
    int result = FetchUrl(aTask->url, aTask->tempPath);
    task = nullptr;
    return result;
}

int CHttpClient::FetchUrl(const char* aUrl, const char* aLocalPath)
{
    UrlParts parts;
    if (!SplitUrl(aUrl, &parts)) {
        return 1;
    }
    int secure = strcasecmp(parts.scheme.c_str(), "https") == 0 ? 1 : 0;
    std::string object = parts.path + parts.extra;
    return GetPage(secure, parts.host.c_str(), object.c_str(), parts.port, aLocalPath);
}

// Writes to aOut only on success. A component that does not fit its 256-byte buffer makes
// InternetCrackUrlA fail, and the address counts as unusable. For an address without a port,
// WinINet fills in the default port of the scheme.
bool CHttpClient::SplitUrl(const char* aUrl, UrlParts* aOut)
{
    if (aUrl == nullptr) {
        return false;
    }
    char scheme[256] = {}, host[256] = {}, path[256] = {}, extra[256] = {};
    URL_COMPONENTSA parts;
    memset(&parts, 0, sizeof(parts));
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof(extra);
    if (!InternetCrackUrlA(aUrl, 0, 0, &parts)) {
        return false;
    }
    aOut->scheme = scheme;
    aOut->host = host;
    aOut->path = path;
    aOut->extra = extra;
    aOut->port = parts.nPort;
    return true;
}

// Needs a task with a sink; the callers check both. The result lives on this stack frame, so a
// sink must copy what it wants to keep after the call.
void CHttpClient::Report(int aCode, const char* aPath, int aSize, const char* aDescription)
{
    DownloadResult result;
    MakeDownloadResult(&result, task->file.fileName, aPath, aSize, aDescription);
    task->sink->OnDownloadComplete(aCode, &result);
}

// Works without a task too: then no size is expected, no try is counted and nothing is reported.
int CHttpClient::GetPage(int aSecure, const char* aHost, const char* aObject, int aPort, const char* aLocalPath)
{
    Handles handles;
    try {
        // Looks for a current copy of the file in the temp folder first; compareMode 0 switches
        // this off. The size reported is the one in the record, as nothing has been received yet.
        if (task != nullptr && task->sink != nullptr && task->file.compareMode != 0 && m_pClient != nullptr) {
            std::string folder = m_pClient->TempFolder();
            if (folder.empty()) {
                folder = GetTempFolder(&task->file, nullptr);
            }
            CVersionComparison versions(m_pClient->WorkFolder().c_str());
            if (versions.IsFileCurrent(&task->file, folder.c_str()) != 0) {
                Log("file in temp dir, _strOriginalName=", task->file.fileName);
                if (m_pClient->CallBackDLItem(task, 0, 1) && m_pClient->CallBackDLItem(task, 1, 1)) {
                    Report(kDownloadSuccess, aLocalPath, task->file.fileSize, "");
                }
            }
        }
        handles.open = InternetOpenA("VANTOREL_HTTP_AGENT", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (handles.open == nullptr) {
            throw CHttpException(kHttpOpenError, Format("InternetOpen error, code:%u", GetLastError()));
        }
        int port = aPort > 0 ? aPort : (aSecure != 0 ? 443 : 80);
        handles.connect = InternetConnectA(handles.open, aHost, static_cast<INTERNET_PORT>(port), "", "",
                                           INTERNET_SERVICE_HTTP, 0, 1);
        if (handles.connect == nullptr) {
            throw CHttpException(kHttpConnectError, Format("InternetConnect error, code:%u", GetLastError()));
        }
        const char* accept[] = {"*/*", nullptr};
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                      INTERNET_FLAG_NO_COOKIES | (aSecure != 0 ? INTERNET_FLAG_SECURE : 0);
        handles.request = HttpOpenRequestA(handles.connect, "GET", aObject, "HTTP/1.1", nullptr, accept, flags, 1);
        if (handles.request == nullptr) {
            throw CHttpException(kHttpRequestError, Format("HttpOpenRequest error, code:%u", GetLastError()));
        }
        DWORD status = 0;
        // Runs again only after a 401 or 407 for which the user has entered new credentials; the
        // same request handle is then sent once more.
        for (;;) {
            // A failed send is only logged here. The status query below then finds no answer and
            // throws.
            if (!HttpSendRequestA(handles.request, nullptr, 0, nullptr, 0) && GetLastError() != ERROR_IO_PENDING) {
                Log(Format("HttpSendRequest error, code:%u", GetLastError()).c_str());
            }
            DWORD size = sizeof(status);
            if (!HttpQueryInfoA(handles.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                                nullptr)) {
                throw CHttpException(kHttpStatusError, "HttpQueryInfo error");
            }
            Log("Begin read file...");
            if (status != 401 && status != 407) {
                break;
            }
            DWORD read = 0;
            // The body of the refusal has to be read to its end before the request handle can be
            // sent again.
            while (InternetReadFile(handles.request, buffer, kBlock, &read) && read > 0) {
            }
            DWORD answer = InternetErrorDlg(GetDesktopWindow(), handles.request, ERROR_INTERNET_INCORRECT_PASSWORD,
                                            FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                                FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                            nullptr);
            // ERROR_INTERNET_FORCE_RETRY is the dialog's answer for entered credentials; any other
            // one ends this try.
            if (answer != ERROR_INTERNET_FORCE_RETRY) {
                throw CHttpException(kHttpAuthCancelled, "HttpSendRequest error - proxy, man cancel");
            }
        }
        // WinINet follows redirects by itself, so what arrives here is the final status. Other
        // success codes, such as 206 for a partial body, are failures too.
        if (status != 200) {
            throw CHttpException(kHttpStatusError, Format("HttpQueryInfo error, status:%u", status));
        }
        long long expected = 0;
        if (task != nullptr) {
            // A packed file is measured by its packed size, because the check below counts the
            // bytes received, not the unpacked ones.
            expected = task->file.zipped == 1 ? task->file.downloadSize : task->file.fileSize;
        }
        // A size of 0 means unknown: kMaxBody then limits the body, and the exact comparison after
        // the download is left out.
        long long bound = expected > 0 ? expected : kMaxBody;
        Log("RemoveFile file.");
        RemoveTargetFile(aLocalPath);
        Log("fopen file.", aLocalPath);
        FILE* file = KwPlatformFopen(aLocalPath, "wb");
        if (file == nullptr) {
            throw StopRequested();
        }
        Log("after fopen file.");
        long long bytes = 0;
        bool over = false;
        bool stopped = false;
        DWORD read = 0;
        while (InternetReadFile(handles.request, buffer, kBlock, &read) && read > 0) {
            // Writes one byte behind the data, so buffer must hold at least kBlock + 1 bytes.
            buffer[read] = '\0';
            // Never more than was announced: a mirror that sends on has sent the wrong file.
            if (bytes + read > bound) {
                over = true;
                break;
            }
            bytes += read;
            if (fwrite(buffer, 1, read, file) != read) {
                break;
            }
            // True for the first block only, since later blocks make bytes larger than read. The
            // flush hands that block to the system before the stop point is reached.
            if (bytes == read) {
                fflush(file);
                const char* name = strrchr(aObject, '/');
                CUpdateStopPoint::Reach("download", name != nullptr ? name + 1 : aObject);
            }
            // Asked after each block, so a stop waits for one read at most and not for the rest of
            // the file.
            if (m_pClient != nullptr && m_pClient->IsStopping()) {
                stopped = true;
                break;
            }
        }
        Log("fclose file.");
        fclose(file);
        Log("End read file.");
        // Thrown only after fclose, because the FILE has no owner that would close it during
        // unwinding.
        if (stopped) {
            throw StopRequested();
        }
        if (task != nullptr) {
            task->startTick = GetTickCount();
        }
        // Comes before Finish, so a failed close counts as a failed try and nothing is unpacked or
        // moved.
        handles.CloseChecked();
        Log("Close Handle.");
        // Also catches a connection that broke off: a failed read ends the loop just like the end
        // of the data, but leaves bytes short of the expected size.
        if (over || (expected != 0 && bytes != expected)) {
            throw CHttpException(kHttpSizeError, "File size error");
        }
        Finish(aLocalPath, bytes);
        return 0;
    } catch (const CHttpException& error) {
        // Exceptions from Finish arrive here as well. The try is always counted, but the report
        // waits until tries goes from 2 to 3, and the claim with aSet 1 stands last so that
        // earlier tries leave it open for another worker.
        if (task != nullptr) {
            ++task->tries;
            if (task->sink != nullptr && m_pClient != nullptr && m_pClient->CallBackDLItem(task, 0, 1) &&
                task->tries > 2 && m_pClient->CallBackDLItem(task, 1, 1)) {
                Report(error.code(), aLocalPath, -1, error.what());
            }
        }
        char text[1024];
        CUpdateLogText line(text, sizeof(text));
        line.Append("Try=").Append(task != nullptr ? task->tries : 0).Append(", err=").Append(error.code());
        line.Append(", msg=").Append(error.what()).Append(", url=").Append(aObject);
        WriteUpdateLog(kModule, kMethod, line.Text());
        return 1;
    } catch (...) {
        Log("catch ..., url=", aObject);
        if (task != nullptr) {
            ++task->tries;
            if (task->sink != nullptr && m_pClient != nullptr && m_pClient->CallBackDLItem(task, 0, 1) &&
                task->tries > 2 && m_pClient->CallBackDLItem(task, 1, 1)) {
                Report(kDownloadUnexpected, aLocalPath, -1, "catch exception.");
            }
        }
        return 1;
    }
}

// Runs after the file and the handles are closed, which it relies on to delete, unpack or move the
// file. It throws on failure, and GetPage turns that into a failed try.
void CHttpClient::Finish(const char* aLocalPath, long long aBytes)
{
    if (task == nullptr) {
        Log("Ready CallBack.");
        return;
    }
    if (task->sink == nullptr) {
        return;
    }
    // Checked before the report is claimed, so that a failed check still ends in a report.
    if (task->file.sha256[0] != '\0' || task->file.zipped == 1) {
        if (!CUpdateIntegrity::IsDigestText(task->file.sha256)) {
            throw CHttpException(kHttpDigestError, "No digest for the file in the signed description");
        }
        std::string digest;
        // The digest covers the file as received, so for a packed file it is that of the archive.
        // The comparison ignores case because hex digits may be written either way.
        if (!CUpdateIntegrity::Sha256OfFile(aLocalPath, &digest) ||
            strcasecmp(digest.c_str(), task->file.sha256) != 0) {
            DeleteFileA(aLocalPath);
            throw CHttpException(kHttpDigestError, "Digest error: the file differs from the signed description");
        }
    }
    // When two workers fetched the same file, the one that is refused here leaves the target alone
    // and returns without an error.
    if (m_pClient == nullptr || !m_pClient->CallBackDLItem(task, 1, 1)) {
        Log("no CallBackDLItem: item=", task->file.fileName);
        return;
    }
    std::string folder = FolderOf(aLocalPath);
    if (task->duplicate != 0) {
        // A duplicate is written one folder deeper, so the target lies one level up: "C:\t\12\"
        // loses its last backslash and FolderOf then gives "C:\t\".
        folder = FolderOf(folder.substr(0, folder.size() - 1));
    }
    std::string target = folder + task->file.fileName;
    if (task->file.zipped == 1) {
        // Clears the way for the unpacked file; a target that cannot be deleted is renamed
        // instead.
        RemoveTargetFile(target.c_str());
        char text[1024];
        CUpdateLogText line(text, sizeof(text));
        line.Append("Unzip file: from=").Append(aLocalPath).Append(", to=").Append(target.c_str());
        WriteUpdateLog(kModule, kMethod, line.Text());
        if (UnzipFile(aLocalPath, nullptr, target.c_str()) != 0) {
            // The report is claimed already: made here, or the file would never be reported.
            Report(kHttpUnzipError, aLocalPath, -1, "Unzip file error, True ERROR");
            throw CHttpException(kHttpUnzipError, "Unzip file error, True ERROR");
        }
        DeleteFileA(aLocalPath);
    } else if (task->duplicate != 0) {
        char text[1024];
        CUpdateLogText line(text, sizeof(text));
        line.Append("Move file: from=").Append(aLocalPath).Append(", to=").Append(target.c_str());
        WriteUpdateLog(kModule, kMethod, line.Text());
        if (!MoveFileWithBackup(aLocalPath, target.c_str())) {
            char error[64];
            // Reads the error code before Log runs, since the calls made there could replace it.
            snprintf(error, sizeof(error), "%u", GetLastError());
            Log("Move File error:", error);
            Report(kHttpMoveError, aLocalPath, -1, "Move File error");
            throw CHttpException(kHttpMoveError, "Move File error");
        }
    }
    Log("Ready CallBack.");
    char text[1024];
    CUpdateLogText line(text, sizeof(text));
    line.Append("_strOriginalName=").Append(task->file.fileName).Append(", outfile=").Append(aLocalPath);
    WriteUpdateLog(kModule, kMethod, line.Text());
    Report(kDownloadSuccess, aLocalPath, static_cast<int>(aBytes), "");
}

// True when the path is free afterwards, also when there was no file at all. The old backup goes
// first, because MoveFileA does not overwrite an existing name.
bool CHttpClient::RemoveTargetFile(const char* aPath)
{
    std::string backup = BackupName(aPath);
    if (GetFileAttributesA(backup.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(backup.c_str());
    }
    if (GetFileAttributesA(aPath) == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // A read-only file cannot be deleted, so the attribute is cleared first. A program or library
    // in use refuses deletion too but can usually be renamed, which is what the backup name is
    // for.
    SetFileAttributesA(aPath, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(aPath) || MoveFileA(aPath, backup.c_str());
}

bool CHttpClient::MoveFileWithBackup(const char* aFrom, const char* aTo)
{
    std::string backup = BackupName(aTo);
    if (GetFileAttributesA(backup.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(backup.c_str());
    }
    // MOVEFILE_COPY_ALLOWED lets the move work between volumes, where a plain rename would fail.
    if (MoveFileExA(aFrom, aTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        return true;
    }
    // The target may be in use and refuse to be replaced, so it is renamed out of the way and the
    // move is tried once more. The second move alone decides the result.
    MoveFileA(aTo, backup.c_str());
    return MoveFileExA(aFrom, aTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
}

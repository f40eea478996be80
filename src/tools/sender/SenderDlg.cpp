#include "SenderDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "IHttpClient.h"
#include "KwPlatformCopyData.h"
#include "KwPlatformFiles.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "SenderTrace.h"

namespace {

// A log archive is small; anything past this is not read into memory.
constexpr DWORD kMaxBody = 256u << 20;

bool HasControl(const std::string& aText)
{
    for (unsigned char c : aText) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The file's bytes when it is a regular file of this user (never through a symbolic link); else empty.
std::string ReadBody(const std::string& aFile)
{
    std::string native = KwPlatformToNativePath(aFile.c_str());
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        return std::string();
    }
    HANDLE file = CreateFileA(aFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string body;
    DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE && size <= kMaxBody) {
        body.resize(size);
        DWORD got = 0;
        if (size > 0 && (!ReadFile(file, body.data(), size, &got, nullptr) || got != size))
            body.clear();
    } else {
        SENDER_TRACE(10, "CSenderDlg::ReadBody, file too large, sent empty: " << aFile.c_str());
    }
    CloseHandle(file);
    return body;
}

} // namespace

CSenderDlg::CSenderDlg() : m_pHttpClient(IHttpClient::Instance()) {}

CSenderDlg::~CSenderDlg()
{
    // A start that refused its job never ran the loop that ends the dialog.
    if (m_hWnd != nullptr) {
        if (m_nTimer != 0)
            KillTimer(m_hWnd, kSenderTimer);
        m_nTimer = 0;
        HWND window = m_hWnd;
        m_hWnd = nullptr;
        DestroyWindow(window);
    }
    if (m_pHttpClient != nullptr)
        IHttpClient::Destroy(); // its destructor closes every site
    m_pHttpClient = nullptr;
    m_Jobs.clear();
}

bool CSenderDlg::Create()
{
    m_hWnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kSenderDialog), nullptr, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (m_hWnd == nullptr)
        return false;
    // A second start finds this dialog by class and caption.
    if (!KwPlatformShareWindow(m_hWnd))
        SENDER_TRACE(0, "CSenderDlg::Create, the dialog could not be shared, err=" << (unsigned long)GetLastError());
    return true;
}

int CSenderDlg::Queue(const CSenderArguments& aArguments)
{
    if (!aArguments.IsJob())
        return kSenderNoJob;
    if (HasControl(aArguments.m_Url) || HasControl(aArguments.m_Location) || HasControl(aArguments.m_LogFile)) {
        SENDER_TRACE(0, "CSenderDlg::Queue, a control character in the job, refused");
        return kSenderBadText;
    }
    std::string file;
    if (aArguments.m_bHasLogFile) {
        int checked = m_Files.Check(aArguments.m_LogFile, file);
        if (checked != kSenderFileAllowed) {
            SENDER_TRACE(0, "CSenderDlg::Queue, the file is not in the log or the work folder, refused ("
                                << checked << "): " << aArguments.m_LogFile);
            return kSenderFileRefused;
        }
    }
    static unsigned long s_nNextId = 0;
    SendItem job;
    job.id = ++s_nNextId;
    job.url = aArguments.m_Url;
    job.location = aArguments.m_Location;
    job.logFile = file;
    job.hasLogFile = aArguments.m_bHasLogFile;
    m_Jobs.push_back(job);
    if (m_nTimer == 0) {
        // The first attempt at once, then every ten seconds.
        PostMessageA(m_hWnd, kSenderTick, 0, 0);
        m_nTimer = SetTimer(m_hWnd, kSenderTimer, 10000, nullptr);
    }
    return kSenderQueued;
}

INT_PTR CALLBACK CSenderDlg::DialogProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG)
        SetWindowLongPtrA(aWindow, DWLP_USER, aLParam);
    auto* self = reinterpret_cast<CSenderDlg*>(GetWindowLongPtrA(aWindow, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    if (aMessage == WM_INITDIALOG)
        self->m_hWnd = aWindow;
    return self->OnMessage(aMessage, aWParam, aLParam);
}

INT_PTR CSenderDlg::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COPYDATA: {
        BOOL taken = OnCopyData(reinterpret_cast<const void*>(aLParam));
        // The other instance waits for this answer, not for the attempt.
        if (InSendMessage())
            ReplyMessage(1);
        SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, taken);
        return taken;
    }
    case WM_TIMER:
        if (aWParam == kSenderTimer)
            OnTick();
        return TRUE;
    case kSenderTick:
        OnTick();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(aWParam) == IDOK) {
            Finish(1);
            return TRUE;
        }
        if (LOWORD(aWParam) == IDCANCEL) {
            Finish(2);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (m_nTimer != 0)
            KillTimer(m_hWnd, kSenderTimer);
        m_nTimer = 0;
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CSenderDlg::OnCopyData(const void* aCopy)
{
    const auto* copy = static_cast<const COPYDATASTRUCT*>(aCopy);
    CSenderArguments arguments;
    if (copy == nullptr || copy->dwData != kSenderHandOverId || copy->lpData == nullptr ||
        !CSenderArguments::FromHandOver(copy->lpData, copy->cbData, arguments))
        return FALSE;
    SENDER_TRACE(20, "QuenSend.exe application already exist");
    SENDER_TRACE(20, "URL: " << arguments.m_Url);
    SENDER_TRACE(20, "Location: " << arguments.m_Location);
    if (arguments.m_bHasLogFile)
        SENDER_TRACE(20, "LogFile: " << arguments.m_LogFile);
    else
        SENDER_TRACE(20, "LogFile: None");
    return Queue(arguments) == kSenderQueued;
}

void CSenderDlg::OnTick()
{
    // Only the first job is ever attempted; the busy mark keeps a tick during an attempt off it.
    if (m_Jobs.empty() || m_Jobs.front().busy)
        return;
    Attempt(m_Jobs.front());
}

void CSenderDlg::Attempt(SendItem& aJob)
{
    aJob.busy = true;
    ++aJob.attempts;
    int result = -1;
    DWORD status = 0;
    ISiteClient* site = nullptr;
    if (m_pHttpClient != nullptr && m_pHttpClient->InitSite(aJob.url, site) == 0 && site != nullptr) {
        int synchronous = 1;
        site->SetOption(0, &synchronous);
        std::string body = aJob.hasLogFile ? ReadBody(aJob.logFile) : std::string();
        SENDER_TRACE(20, "Call RequestSync to send, count: " << aJob.attempts);
        CKwString response;
        CKwString object = aJob.location + std::to_string(aJob.attempts) + "&";
        // Without bytes to post the HTTP client sends the request's query as a form, with the form's content
        // type: a second one that contradicts it would leave the site to guess.
        const char* header = body.empty() ? "" : "Content-Type:application/octet-stream";
        result = site->RequestSync(response, object, "POST", header, body.data(), static_cast<DWORD>(body.size()));
        status = site->GetLastStatus();
        SENDER_TRACE(20, "Call RequestSync to send, end, ret: " << result << ", status: " << status);
        SENDER_TRACE(20, "Result: " << response);
        site->ReleaseReference();
        m_pHttpClient->CloseSite(site);
    }
    // Only an answer of 2xx says the site took the file.
    bool posted = result == 0 && status >= 200 && status < 300;
    if (!posted && aJob.attempts < kSenderMaxAttempts) {
        aJob.busy = false;
        return;
    }
    if (posted) {
        if (aJob.hasLogFile)
            DeleteFileA(aJob.logFile.c_str());
    } else if (aJob.hasLogFile) {
        SENDER_TRACE(10, "Send failed " << aJob.attempts << " times, the file is kept: " << aJob.logFile);
        m_Files.Keep(aJob.logFile, time(nullptr));
    }
    m_Jobs.erase(m_Jobs.begin());
    if (m_Jobs.empty()) {
        // A hand-over sent while the attempt blocked this thread waits in the queue: it is taken before the end.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    if (m_Jobs.empty()) {
        Finish(1);
        SENDER_TRACE(20, "Send end, exit application");
    }
}

void CSenderDlg::Finish(int aExitCode)
{
    if (m_nTimer != 0)
        KillTimer(m_hWnd, kSenderTimer);
    m_nTimer = 0;
    if (m_hWnd != nullptr)
        DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    PostQuitMessage(aExitCode);
}

// Posts one file to a web address and deletes it once the site took it; one instance at a time: a second start
// hands its arguments to the running one and ends.
#include <string>
#include <vector>

#include "KwPlatformCom.h"
#include "KwPlatformCopyData.h"
#include "KwPlatformDialog.h"
#include "KwPlatformProcess.h"
#include "KwThreadManager.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "SenderArguments.h"
#include "SenderDlg.h"
#include "SenderTrace.h"

namespace {

const char kMutexName[] = "OnceQuenSend";
const char kDialogClass[] = "#32770";
const char kDialogCaption[] = "Vantorel Quen Sender";

void TraceJob(const CSenderArguments& aArguments)
{
    SENDER_TRACE(20, "URL: " << aArguments.m_Url);
    SENDER_TRACE(20, "Location: " << aArguments.m_Location);
    if (aArguments.m_bHasLogFile)
        SENDER_TRACE(20, "LogFile: " << aArguments.m_LogFile);
    else
        SENDER_TRACE(20, "LogFile: None");
}

// A second instance: the arguments go to the running one, if it can be found.
int HandOver(const CSenderArguments& aArguments)
{
    if (!aArguments.IsJob())
        return 0;
    HWND running = FindWindowA(kDialogClass, kDialogCaption);
    if (running == nullptr) {
        SENDER_TRACE(10, "QuenSend: another instance holds the name but has no dialog; nothing handed over");
        return 0;
    }
    std::vector<unsigned char> payload = aArguments.HandOver();
    COPYDATASTRUCT copy{kSenderHandOverId, static_cast<DWORD>(payload.size()), payload.data()};
    SendMessageA(running, WM_COPYDATA, reinterpret_cast<WPARAM>(GetDesktopWindow()), reinterpret_cast<LPARAM>(&copy));
    return 0;
}

} // namespace

int main()
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    if (mutex == nullptr)
        return 0;
    bool another = GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS);
    CSenderArguments arguments = CSenderArguments::Split(CSenderArguments::TailOf(GetCommandLineA()));
    if (another) {
        int code = HandOver(arguments);
        CloseHandle(mutex);
        return code;
    }
    // This thread becomes the framework's main thread: the HTTP client's answers come to its queue.
    CKwThreadManager::Instance();
    CoInitialize(nullptr);
    int code = 0;
    {
        CSenderDlg dialog;
        if (dialog.Create()) {
            bool refused = false;
            if (arguments.IsJob()) {
                SENDER_TRACE(20, "First run QuenSend.exe application");
                TraceJob(arguments);
                refused = dialog.Queue(arguments) != kSenderQueued;
            }
            if (refused) {
                code = kSenderExitRefused;
            } else {
                MSG msg{};
                BOOL got;
                while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) {
                    if (dialog.Window() != nullptr && IsDialogMessageA(dialog.Window(), &msg))
                        continue;
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                code = got == 0 ? static_cast<int>(msg.wParam) : 0;
            }
        }
    }
    CoUninitialize();
    CloseHandle(mutex);
    return code;
}

#pragma once
// The sender's dialog: the queue of files to post, one attempt per tick on the first of them (at once, then every
// ten seconds), twenty attempts at most. Only an answer of status 2xx counts as posted: a refused file is kept.
// Everything runs on the program's one user-interface thread, which is the framework's main thread.
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "SendItem.h"
#include "SenderArguments.h"
#include "SenderFiles.h"

class IHttpClient;

constexpr int kSenderDialog = 129;
constexpr UINT_PTR kSenderTimer = 123;
constexpr UINT kSenderTick = WM_USER + 100;
constexpr unsigned kSenderMaxAttempts = 20;

// What Queue made of a job.
constexpr int kSenderQueued = 0;
constexpr int kSenderNoJob = 1; // no address or no object name
constexpr int kSenderBadText = 2; // a control character
constexpr int kSenderFileRefused = 3; // a file the sender may not take (see CSenderFiles)
// The exit code of a first start whose job was refused.
constexpr int kSenderExitRefused = 3;

class CSenderDlg
{
public:
    CSenderDlg();
    ~CSenderDlg(); // closes the client's sites and the client; files of jobs left stay on disk
    CSenderDlg(const CSenderDlg&) = delete;
    CSenderDlg& operator=(const CSenderDlg&) = delete;

    // Makes the dialog (hidden, as both starters ask) and shares it with the user's other processes.
    bool Create();
    HWND Window() const { return m_hWnd; }
    // Queues a job when it has an address and an object name, no control character and, when it names a file, one
    // the sender may take; the job then holds the file's resolved path. A refused job is logged.
    int Queue(const CSenderArguments& aArguments);

private:
    static INT_PTR CALLBACK DialogProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    INT_PTR OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    BOOL OnCopyData(const void* aCopy);
    void OnTick();
    void Attempt(SendItem& aJob);
    void Finish(int aExitCode);

    HWND m_hWnd = nullptr;
    std::vector<SendItem> m_Jobs;
    UINT_PTR m_nTimer = 0;
    IHttpClient* m_pHttpClient = nullptr;
    CSenderFiles m_Files;
};

#pragma once
// The update's progress window: a small modeless dialog with one progress bar, and the thread on which the
// status reports reach the driving program.
#include "KwUserTypes.h"
#include "ProgressSkin.h"
#include "UpdateStatus.h"

// Shows the window top-most without activating it, on the window's own thread (wParam, lParam unused).
constexpr unsigned kWmShowProgress = 0x0400u + 102u;

class CMessageWnd
{
public:
    static constexpr int kTemplate = 103;
    static constexpr int kBarId = 1000;
    // How long a finished update stays at 100 before the window hides.
    static constexpr UINT kFinishedMs = 100;

    CMessageWnd() = default;
    ~CMessageWnd();
    CMessageWnd(const CMessageWnd&) = delete;
    CMessageWnd& operator=(const CMessageWnd&) = delete;

    // Hidden at first; on the calling thread, which must run a message loop.
    bool Create(HWND aOwner);
    void Destroy();
    HWND Window() const { return m_hWnd; }
    HWND Bar() const { return m_hBar; }
    CProgressSkin& Skin() { return m_skin; }
    // Shows the step, calls the message's receiver on this thread and frees the message. 0.
    LRESULT OnUpdateStatus(int aShow, UpdateStatusMessage* aMessage);

private:
    static INT_PTR CALLBACK DialogProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void OnInitDialog();
    void SetBar(int aPos, bool aShow);

    HWND m_hWnd = nullptr;
    HWND m_hBar = nullptr;
    HFONT m_hFont = nullptr;
    CProgressSkin m_skin;
};

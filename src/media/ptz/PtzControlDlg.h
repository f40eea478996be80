#pragma once
// The adapter's hidden dialog (template 201 of the library's own resources): created modeless without a parent and
// never shown, it is the window the serial port's thread posts to. It answers WM_USER+1 to WM_USER+9 with 0 and
// otherwise ignores them; it keeps what it got for tests. Lives on the thread that created it.
#include <vector>

#include "KwPlatformTypes.h"

class CPtzControlDlg
{
public:
    static constexpr int IDD = 201;

    struct CNotification
    {
        UINT m_message;
        WPARAM m_wParam;
        LPARAM m_lParam;
    };

    CPtzControlDlg() = default;
    ~CPtzControlDlg();
    CPtzControlDlg(const CPtzControlDlg&) = delete;
    CPtzControlDlg& operator=(const CPtzControlDlg&) = delete;

    // The window, or NULL when the template cannot be made into one.
    HWND Create();
    void DestroyWindow();

    HWND m_hWnd = nullptr;
    std::vector<CNotification> m_notifications;

private:
    static INT_PTR CALLBACK DialogProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
};

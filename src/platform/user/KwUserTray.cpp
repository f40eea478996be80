#include "KwUserTray.h"

#include <algorithm>
#include <mutex>

#include "KwGdiDraw.h"
#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "internal/KwUserInternal.h"

namespace {

constexpr const char16_t* kTrayClass = u"Shell_TrayWnd";
constexpr int kMargin = 4;
constexpr int kIcon = 16;
constexpr int kStep = kIcon + kMargin;
// Posted to the strip when an icon changed from another thread: it lays itself out on its own.
constexpr UINT kLayoutMessage = WM_USER + 0x100;

class CKwTray : public IKwWindowGoneObserver
{
public:
    CKwTray() { KwPlatformAddWindowGoneObserver(this); }

    void OnWindowGone(HWND aWindow) override
    {
        std::vector<HICON> copies;
        HWND strip;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (aWindow == m_Window)
                m_Window = nullptr;
            for (auto it = m_Icons.begin(); it != m_Icons.end();) {
                if (it->m_Owner == aWindow) {
                    copies.push_back(it->m_Icon);
                    it = m_Icons.erase(it);
                } else {
                    ++it;
                }
            }
            strip = m_Window;
        }
        for (HICON icon : copies)
            DestroyIcon(icon);
        if (!copies.empty())
            Changed(strip);
    }

    // The strip fits its icons and shows while it has any; on its thread, else asked to.
    static void Changed(HWND aStrip)
    {
        if (aStrip == nullptr)
            return;
        if (GetWindowThreadProcessId(aStrip, nullptr) != GetCurrentThreadId()) {
            PostMessageW(aStrip, kLayoutMessage, 0, 0);
            return;
        }
        size_t count = Instance().IconCount();
        if (count == 0) {
            ShowWindow(aStrip, SW_HIDE);
            return;
        }
        int width = kMargin + static_cast<int>(count) * kStep;
        int height = kIcon + 2 * kMargin;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        SetWindowPos(aStrip, HWND_TOPMOST, work.right - width, work.bottom - height, width, height,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(aStrip, nullptr, TRUE);
    }

    static CKwTray& Instance()
    {
        // Never destroyed: windows may go while the process ends.
        static CKwTray* tray = new CKwTray;
        return *tray;
    }

    size_t IconCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Icons.size();
    }

    HWND Strip();

    std::mutex m_Mutex;
    HWND m_Window = nullptr;
    std::vector<KwPlatformTrayIcon> m_Icons;
};

LRESULT CALLBACK TrayProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwTray& tray = CKwTray::Instance();
    if (aMessage == kLayoutMessage) {
        CKwTray::Changed(aWindow);
        return 0;
    }
    if (aMessage == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    if (aMessage == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        std::vector<HICON> icons;
        {
            std::lock_guard<std::mutex> lock(tray.m_Mutex);
            for (const KwPlatformTrayIcon& icon : tray.m_Icons)
                icons.push_back(icon.m_Icon);
        }
        for (size_t i = 0; i < icons.size(); ++i) {
            if (icons[i] != nullptr)
                DrawIconEx(dc, kMargin + static_cast<int>(i) * kStep, kMargin, icons[i], kIcon, kIcon, 0, nullptr,
                           DI_NORMAL);
        }
        EndPaint(aWindow, &ps);
        return 0;
    }
    if (aMessage >= WM_MOUSEMOVE && aMessage <= WM_MBUTTONDBLCLK) {
        int x = static_cast<short>(LOWORD(aLParam));
        int at = x < kMargin ? -1 : (x - kMargin) / kStep;
        HWND owner = nullptr;
        UINT id = 0;
        UINT callback = 0;
        {
            std::lock_guard<std::mutex> lock(tray.m_Mutex);
            if (at >= 0 && static_cast<size_t>(at) < tray.m_Icons.size()) {
                owner = tray.m_Icons[at].m_Owner;
                id = tray.m_Icons[at].m_Id;
                callback = tray.m_Icons[at].m_Callback;
            }
        }
        if (owner != nullptr && callback != 0)
            PostMessageW(owner, callback, id, static_cast<LPARAM>(aMessage));
        return 0;
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

HWND CKwTray::Strip()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TrayProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kTrayClass;
        RegisterClassW(&wc);
    });
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Window != nullptr)
            return m_Window;
    }
    HWND made = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTrayClass, u"", WS_POPUP, 0, 0, kStep, kStep,
                                nullptr, nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Window == nullptr) {
        m_Window = made;
        made = nullptr;
    }
    HWND strip = m_Window;
    if (made != nullptr)
        DestroyWindow(made);
    return strip;
}

BOOL Notify(DWORD aMessage, HWND aOwner, UINT aId, UINT aFlags, UINT aCallback, HICON aIcon, std::u16string aTip)
{
    CKwTray& tray = CKwTray::Instance();
    if (aMessage != NIM_ADD && aMessage != NIM_MODIFY && aMessage != NIM_DELETE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (aMessage == NIM_ADD && !IsWindow(aOwner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (aMessage == NIM_ADD)
        tray.Strip();
    bool takesIcon = aMessage != NIM_DELETE && (aFlags & NIF_ICON) != 0;
    HICON copy = takesIcon && aIcon != nullptr ? CopyIcon(aIcon) : nullptr;
    HICON old = nullptr; // freed after the lock: the copy replaced or refused
    bool done = false;
    HWND strip;
    {
        std::lock_guard<std::mutex> lock(tray.m_Mutex);
        auto it = std::find_if(tray.m_Icons.begin(), tray.m_Icons.end(), [&](const KwPlatformTrayIcon& aEntry) {
            return aEntry.m_Owner == aOwner && aEntry.m_Id == aId;
        });
        bool known = it != tray.m_Icons.end();
        if (known != (aMessage == NIM_ADD)) {
            if (aMessage == NIM_ADD)
                it = tray.m_Icons.insert(tray.m_Icons.end(), KwPlatformTrayIcon{aOwner, aId, 0, nullptr, {}});
            if (aMessage == NIM_DELETE) {
                old = it->m_Icon;
                tray.m_Icons.erase(it);
            } else {
                if ((aFlags & NIF_MESSAGE) != 0)
                    it->m_Callback = aCallback;
                if (takesIcon)
                    std::swap(it->m_Icon, copy);
                if ((aFlags & NIF_TIP) != 0)
                    it->m_Tip = std::move(aTip);
            }
            done = true;
        }
        strip = tray.m_Window;
    }
    for (HICON icon : {old, copy}) {
        if (icon != nullptr)
            DestroyIcon(icon);
    }
    if (!done) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwTray::Changed(strip);
    return TRUE;
}

} // namespace

BOOL Shell_NotifyIconW(DWORD aMessage, PNOTIFYICONDATAW aData)
{
    if (aData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t length = 0;
    while (length < 127 && aData->szTip[length] != 0)
        ++length;
    return Notify(aMessage, aData->hWnd, aData->uID, aData->uFlags, aData->uCallbackMessage, aData->hIcon,
                  std::u16string(aData->szTip, length));
}

BOOL Shell_NotifyIconA(DWORD aMessage, PNOTIFYICONDATAA aData)
{
    if (aData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t length = 0;
    while (length < 127 && aData->szTip[length] != 0)
        ++length;
    return Notify(aMessage, aData->hWnd, aData->uID, aData->uFlags, aData->uCallbackMessage, aData->hIcon,
                  KwUserFromAnsi(aData->szTip, length));
}

std::vector<KwPlatformTrayIcon> KwPlatformTrayIcons()
{
    CKwTray& tray = CKwTray::Instance();
    std::lock_guard<std::mutex> lock(tray.m_Mutex);
    return tray.m_Icons;
}

HWND KwPlatformTrayWindow()
{
    CKwTray& tray = CKwTray::Instance();
    std::lock_guard<std::mutex> lock(tray.m_Mutex);
    return tray.m_Window;
}

bool KwPlatformTrayIconRect(HWND aOwner, UINT aId, RECT& aScreen)
{
    CKwTray& tray = CKwTray::Instance();
    HWND strip;
    int at = -1;
    {
        std::lock_guard<std::mutex> lock(tray.m_Mutex);
        for (size_t i = 0; i < tray.m_Icons.size(); ++i) {
            if (tray.m_Icons[i].m_Owner == aOwner && tray.m_Icons[i].m_Id == aId)
                at = static_cast<int>(i);
        }
        strip = tray.m_Window;
    }
    if (at < 0 || strip == nullptr)
        return false;
    POINT origin{kMargin + at * kStep, kMargin};
    ClientToScreen(strip, &origin);
    aScreen = RECT{origin.x, origin.y, origin.x + kIcon, origin.y + kIcon};
    return true;
}

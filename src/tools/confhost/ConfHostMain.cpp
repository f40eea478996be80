// confhost: the host program of the client core. It loads kwmeetcore and runs one meeting from the meeting
// parameter file the web page leaves beside the program ("Vantorel.ini").
//   confhost [--shot FILE] [--leave MS]             LaunchConf: the client core's own loop, until its window is gone
//   confhost --hosted [--shot FILE] [--leave MS]    LoadConf on this program's loop; when the user asks to leave
//                                                    (message 0x8400 to the host window) RemoveConf ends it
// --shot writes the meeting window's PNG once the meeting is entered and its window has had a second to fill in (or
// just before leaving, if that comes first). --leave closes the window MS after the meeting is entered, as a user
// who confirms.
// Prints one "confhost: ..." line for each thing it sees. Exit status 0 after a meeting window ran, 1 when the
// client did not start, 2 for a usage or loading error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwUserMessageBox.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

typedef int (*LaunchConfProc)(HINSTANCE, DWORD, DWORD);
typedef HWND (*LoadConfProc)(HINSTANCE, HWND);
typedef void (*RemoveConfProc)();

constexpr UINT kLeaveRequest = 0x8400; // from the client core: the user wants to leave
constexpr UINT kRemove = WM_APP + 1; // ours: remove the meeting outside the frame's own handler
constexpr UINT kTickMs = 100;
constexpr long kShotSettleMs = 1000; // the roster and the panes arrive just after the join

struct CHostState
{
    RemoveConfProc m_pRemove = nullptr;
    HWND m_hFrame = nullptr; // the meeting window once seen
    std::string m_strShot;
    long m_nLeaveMs = -1;
    long m_nEnteredMs = -1; // ticks since the meeting was entered, in milliseconds
    bool m_bShown = false;
    bool m_bShotTaken = false;
    bool m_bLeaving = false;
};

CHostState g_State;

// The frame's client view is enabled once the conference is entered.
HWND EnabledView(HWND aFrame)
{
    for (HWND child = GetWindow(aFrame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[32] = {};
        GetWindowTextA(child, text, sizeof(text));
        if (std::strcmp(text, "CMeetCoreView") == 0) {
            return IsWindowEnabled(child) ? child : nullptr;
        }
    }
    return nullptr;
}

BOOL CALLBACK FindFrame(HWND aWindow, LPARAM)
{
    for (HWND child = GetWindow(aWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[32] = {};
        GetWindowTextA(child, text, sizeof(text));
        if (std::strcmp(text, "CMeetCoreView") == 0) {
            g_State.m_hFrame = aWindow;
            return FALSE;
        }
    }
    return TRUE;
}

void Line(const std::string& aText)
{
    std::printf("confhost: %s\n", aText.c_str());
    std::fflush(stdout);
}

void TakeShot()
{
    if (g_State.m_strShot.empty() || g_State.m_bShotTaken) {
        return;
    }
    g_State.m_bShotTaken = true;
    UpdateWindow(g_State.m_hFrame);
    if (KwPlatformSaveWindowPng(g_State.m_hFrame, g_State.m_strShot.c_str())) {
        Line("shot " + g_State.m_strShot);
    } else {
        Line("shot failed " + g_State.m_strShot);
    }
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_State.m_hFrame == nullptr || !IsWindow(g_State.m_hFrame)) {
        g_State.m_hFrame = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindFrame, 0);
        if (g_State.m_hFrame == nullptr) {
            return;
        }
    }
    if (!g_State.m_bShown && IsWindowVisible(g_State.m_hFrame)) {
        g_State.m_bShown = true;
        Line("meeting window shown");
    }
    if (g_State.m_nEnteredMs < 0) {
        if (EnabledView(g_State.m_hFrame) == nullptr) {
            return;
        }
        g_State.m_nEnteredMs = 0;
        Line("meeting entered");
        return;
    }
    g_State.m_nEnteredMs += kTickMs;
    if (g_State.m_nEnteredMs >= kShotSettleMs) {
        TakeShot();
    }
    if (g_State.m_nLeaveMs >= 0 && !g_State.m_bLeaving && g_State.m_nEnteredMs >= g_State.m_nLeaveMs) {
        TakeShot();
        g_State.m_bLeaving = true;
        Line("leaving");
        // The user's confirmation, if the client core asks for one.
        KwPlatformMessageBoxPushAnswer(IDYES);
        PostMessageA(g_State.m_hFrame, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

LRESULT CALLBACK HostWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kLeaveRequest) {
        Line("leave asked");
        PostMessageA(aWindow, kRemove, 0, 0);
        return 0;
    }
    if (aMessage == kRemove) {
        g_State.m_pRemove();
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

int RunHosted(HMODULE aCore, HINSTANCE aInstance)
{
    LoadConfProc load = reinterpret_cast<LoadConfProc>(GetProcAddress(aCore, "LoadConf"));
    g_State.m_pRemove = reinterpret_cast<RemoveConfProc>(GetProcAddress(aCore, "RemoveConf"));
    if (load == nullptr || g_State.m_pRemove == nullptr) {
        Line("kwmeetcore has no LoadConf/RemoveConf");
        return 2;
    }
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = aInstance;
    wc.lpszClassName = "ConfHostWindow";
    RegisterClassExA(&wc);
    HWND host =
        CreateWindowExA(0, "ConfHostWindow", "confhost", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, aInstance, nullptr);
    HWND frame = host != nullptr ? load(aInstance, host) : nullptr;
    if (frame == nullptr) {
        Line("the client did not start");
        g_State.m_pRemove();
        return 1;
    }
    g_State.m_hFrame = frame;
    ShowWindow(frame, SW_SHOWMAXIMIZED);
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyWindow(host);
    Line("left, result " + std::to_string(static_cast<int>(msg.wParam)));
    return 0;
}

int RunLaunched(HMODULE aCore, HINSTANCE aInstance)
{
    LaunchConfProc launch = reinterpret_cast<LaunchConfProc>(GetProcAddress(aCore, "LaunchConf"));
    if (launch == nullptr) {
        Line("kwmeetcore has no LaunchConf");
        return 2;
    }
    const int result = launch(aInstance, 0, 0);
    if (result == 0) {
        Line("the client did not start");
        return 1;
    }
    Line("left, result " + std::to_string(result));
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: confhost [--hosted] [--shot FILE] [--leave MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool hosted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hosted") {
            hosted = true;
        } else if (arg == "--shot" && i + 1 < argc) {
            g_State.m_strShot = argv[++i];
        } else if (arg == "--leave" && i + 1 < argc) {
            char* end = nullptr;
            g_State.m_nLeaveMs = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || g_State.m_nLeaveMs < 0) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HMODULE core = LoadLibraryA("kwmeetcore.dll");
    if (core == nullptr) {
        Line("kwmeetcore could not be loaded");
        return 2;
    }
    SetTimer(nullptr, 0, kTickMs, OnTick);
    const int status = hosted ? RunHosted(core, instance) : RunLaunched(core, instance);
    // The client core stays loaded: its objects may still be in the process's clean-up chain.
    return status;
}

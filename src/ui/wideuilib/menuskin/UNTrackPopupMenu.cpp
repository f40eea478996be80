#include "UNTrackPopupMenu.h"

#include <cstring>
#include <mutex>

#include "CUMenuFrame.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "KwUserHooks.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "UNMenuSkinForTesting.h"

// The version classifier of the library that carries these sources: 3 to 8 for the systems the skin is for.
int GetOSVersionCode();

namespace {

constexpr COLORREF kFrameColor = RGB(120, 180, 100);
constexpr char kMenuClass[] = "#32768";
constexpr char kMenuProcProperty[] = "PELLAM_UI_POPU_MENU_PROC";

// This copy's state: internal linkage, so every library that carries these sources has its own.
struct CUMenuSkinState
{
    std::mutex m_Lock; // guards the frame colour
    COLORREF m_FrameColor = 0;
    HHOOK m_Hook = nullptr;
    BOOL m_Animation = TRUE; // the user's menu animation setting, put back when the hook goes
};

CUMenuSkinState& State()
{
    static CUMenuSkinState state;
    return state;
}

void SetMenuAnimation(BOOL aOn)
{
    SystemParametersInfoA(SPI_SETMENUANIMATION, 0, reinterpret_cast<LPVOID>(static_cast<intptr_t>(aOn)), 0);
}

LRESULT CALLBACK MenuProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(aWindow, kMenuProcProperty));
    LRESULT result = previous != nullptr ? CallWindowProcA(previous, aWindow, aMessage, aWParam, aLParam) : 0;
    if (aMessage == WM_NCDESTROY) {
        RemovePropA(aWindow, kMenuProcProperty);
    }
    return result;
}

LRESULT CALLBACK HookProc(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    CUMenuSkinState& state = State();
    SetMenuAnimation(FALSE);
    if (aCode == HCBT_CREATEWND) {
        auto window = reinterpret_cast<HWND>(aWParam);
        char name[16] = {};
        GetClassNameA(window, name, sizeof(name));
        if (std::strcmp(name, kMenuClass) == 0) {
            if (GetPropA(window, kMenuProcProperty) == nullptr) {
                LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuProc));
                SetPropA(window, kMenuProcProperty, reinterpret_cast<HANDLE>(previous));
            }
            if (GetOSVersionCode() >= 3) {
                COLORREF color = 0;
                {
                    std::lock_guard<std::mutex> lock(state.m_Lock);
                    color = state.m_FrameColor;
                }
                auto* frame = new CUMenuFrame(color);
                if (frame->SubclassWindow(window)) {
                    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
                } else {
                    delete frame;
                }
            }
        }
    }
    return CallNextHookEx(state.m_Hook, aCode, aWParam, aLParam);
}

void InstallHook()
{
    if (GetOSVersionCode() <= 2) {
        return;
    }
    CUMenuSkinState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.m_Lock);
        state.m_FrameColor = kFrameColor;
    }
    if (state.m_Hook == nullptr) {
        BOOL animation = TRUE;
        if (SystemParametersInfoA(SPI_GETMENUANIMATION, 0, &animation, 0)) {
            state.m_Animation = animation;
        }
        HINSTANCE module = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&HookProc));
        state.m_Hook = SetWindowsHookExA(WH_CBT, &HookProc, module, GetCurrentThreadId());
    }
}

void RemoveHook()
{
    CUMenuSkinState& state = State();
    if (GetOSVersionCode() < 3 || state.m_Hook == nullptr) {
        return;
    }
    // The hook switched the animation off; the user's own setting comes back (not simply "on").
    SetMenuAnimation(state.m_Animation);
    UnhookWindowsHookEx(state.m_Hook);
    state.m_Hook = nullptr;
}

} // namespace

int UNTrackPopupMenu(HMENU aMenu, UINT aFlags, int aX, int aY, HWND aOwner, TPMPARAMS* aParams)
{
    InstallHook();
    int result = TrackPopupMenuEx(aMenu, aFlags, aX, aY, aOwner, aParams);
    RemoveHook();
    return result;
}

HHOOK UNMenuSkinHook()
{
    return State().m_Hook;
}

COLORREF UNMenuSkinFrameColor()
{
    CUMenuSkinState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Lock);
    return state.m_FrameColor;
}

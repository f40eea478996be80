#pragma once
// The one sharing manager of the process: the work modes (sharing, viewing, neither), the presenter and viewer
// sides of the screen engine, the sub-conference states, and the comment right given to the others.
// Threads: the user-interface thread.
#include "CAsMgrComp.h"
#include "KwUserHooks.h"

class CAsMgr : public CAsMgrComp
{
public:
    CAsMgr();
    ~CAsMgr() override;

    void LaunchAppShare(DWORD aArgument);
    void StopAppShare();
    void ChangeWorkMode(int aMode) override;
    void ChangeSubState(int aState);
    void Suspend() override;
    void Resume() override;
    void BeginShare(int aNotify);
    void PauseShare() override;
    void StopShare(int aNotify);
    void BeginBrowse();
    void StopBrowse();
    // The viewer's frame in front, full screen, with its toolbar.
    void ShowBrowser();
    void Grant(int aClear) override;
    // The engine's viewer for the view window, null before viewing.
    void SetViewWindow(HWND aWindow) { m_hViewWindow = aWindow; }
    // The low-level keyboard hook: Escape released anywhere ends remote control. It looks at no other key and
    // logs none.
    void InstallHook();
    void RemoveHook();
    bool IsHookInstalled() const { return m_hHook != nullptr; }

    // The visible windows of the shared applications come in front, the last one found on top.
    void BringSharedAppToFront() override;

protected:
    void OnStartAnswer(const CQuenSID& aSource, BYTE aState) override;

private:
    // The capture set up by share type; aPosition names the caller in the failure lines.
    void SetUpCapture(IVideoEngineShare* aEngine, const char* aPosition);

    static LRESULT CALLBACK HookProc(int aCode, WPARAM aWParam, LPARAM aLParam);

    HWND m_hViewWindow = nullptr;
    HHOOK m_hHook = nullptr;
};

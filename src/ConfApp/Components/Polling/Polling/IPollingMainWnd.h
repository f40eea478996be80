#pragma once
// What the polling component asks of the polling main window (CMainWnd): the papers it holds and their pages.
// Thread: the user-interface thread.
#include <utility>
#include <vector>

#include "KwPlatformTypes.h"
#include "PollAnswer.h"
#include "PollDataMgr.h"
#include "PollPaper.h"

class IPollingMainWnd
{
public:
    virtual HWND GetWindowHandle() const = 0;
    virtual void SetRoleAndPriviledge(DWORD aRole, DWORD aPrivilege) = 0;
    // The position of the paper with that handle, or -1.
    virtual int IndexOfPaper(DWORD aHandle) const = 0;
    // Takes the paper (freed when ten papers or one of its handle are held already).
    virtual void OnRecvOnePaper(CPollPaper* aPaper) = 0;
    // Takes the answer.
    virtual void OnRecvOneAnswer(CPollAnswer* aAnswer) = 0;
    virtual CPollDataMgr* FindDataManagerByPaper(DWORD aHandle) const = 0;
    // The data managers in the window's order.
    virtual std::vector<CPollDataMgr*> DataManagers() const = 0;
    // 0 received and running, 2 stopped, -1 not listed.
    virtual int GetPaperStatus(DWORD aHandle) const = 0;
    virtual void ShowResult(CPollDataMgr* aManager, CPollAnswer* aOwnAnswer) = 0;
    // The host view of the paper disables its result-release button.
    virtual void DisableResultRelease(DWORD aHandle) = 0;
    virtual void OnPaperClosed(DWORD aHandle) = 0;
    virtual void OnPaperStopped(DWORD aHandle) = 0;
    virtual void OnPaperTimeUpdate(DWORD aHandle, DWORD aSeconds) = 0;
    // (paper handle, remaining seconds) of every paper one of its host views holds.
    virtual std::vector<std::pair<DWORD, DWORD>> CollectRemainTimes() const = 0;
    // Sends the close of every paper (the host leaves).
    virtual void ClosePapersOnDetach() = 0;

protected:
    ~IPollingMainWnd() = default;
};

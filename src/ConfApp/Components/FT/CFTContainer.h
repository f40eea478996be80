#pragma once
// The component's notification sink inside the library: each notice becomes one CFTNotify record posted to the
// main window (messages 1225 to 1230), which frees it. Without a window nothing is made or posted. The records
// still waiting when the window goes are freed by it (the container keeps count of them). The component's thread.
#include <cstdint>
#include <set>
#include <string>

#include "KwPlatformTypes.h"
#include "QuenSID.h"

constexpr UINT WM_FT_OFFER = 1225;
constexpr UINT WM_FT_ANSWER = 1226;
constexpr UINT WM_FT_WITHDRAW = 1227;
constexpr UINT WM_FT_STATUS = 1229;
constexpr UINT WM_FT_SHARED = 1230;

struct CFTNotify
{
    std::u16string m_first;
    DWORD m_fileHandle = 0;
    uint64_t m_size = 0;
    std::u16string m_second;
    CQuenSID m_user;
    DWORD m_status = 0;
    WORD m_percent = 0;
    DWORD m_accepted = 1;
};

class CFTContainer
{
public:
    CFTContainer() = default;
    virtual ~CFTContainer();
    CFTContainer(const CFTContainer&) = delete;
    CFTContainer& operator=(const CFTContainer&) = delete;

    void SetWindow(HWND aWindow) { m_hWnd = aWindow; }
    HWND Window() const { return m_hWnd; }
    // The window took aRecord from its queue: the container no longer owns it.
    void Received(CFTNotify* aRecord) { m_pending.erase(aRecord); }
    // Frees what was posted and never dispatched (the window is going).
    void FreePending();

    virtual void OnShareAdded(const std::u16string& aPath, const std::u16string& aDescription, DWORD aFileHandle,
                              uint64_t aSize);
    virtual void OnFileOffered(const CQuenSID& aSharer, const std::u16string& aFileName,
                               const std::u16string& aDescription, uint64_t aSize);
    virtual void OnFileWithdrawn(DWORD aSharer, const std::u16string& aFileName);
    virtual void OnFileAnswered(DWORD aReceiver, const std::u16string& aFileName, DWORD aAccepted, DWORD aFileHandle);
    virtual void OnTransferStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent);
    // The user's role and privilege changed (the main window shows the tab of the role); nothing here.
    virtual void OnRights(DWORD, DWORD) {}

private:
    void Post(UINT aMessage, CFTNotify* aRecord);

    HWND m_hWnd = nullptr;
    std::set<CFTNotify*> m_pending;
};

#pragma once
// What the display did, for one thread of the layer's windows: the event thread leaves it here and wakes the
// thread's queue; the thread applies it through the layer's injection entry from inside its own GetMessage, so the
// input takes its place in the queue as injected input does, and no window procedure runs on the event thread.
// At each look of the thread's queue it first presents what its windows painted since the last one.
//
// Threads: Push from the event thread; Collect and Dispatch on the window thread (the queue calls them).
#include <deque>
#include <mutex>

#include "KwPlatformMsgQueueHooks.h"
#include "KwUserTypes.h"

struct CKwX11Input
{
    enum EKind
    {
        MOUSE, // m_Action (KwPlatformMouseAction) at (m_X, m_Y), m_Wheel
        KEY, // m_Key, m_Down
        CHAR, // m_Char
        WINDOW, // m_Action (KwPlatformWindowEvent) with (m_X, m_Y)
        EXPOSE, // (m_X, m_Y) - (m_Right, m_Bottom) of the window's surface to send again
    };
    EKind m_Kind = MOUSE;
    HWND m_Window = nullptr;
    UINT m_Action = 0;
    LONG m_X = 0;
    LONG m_Y = 0;
    LONG m_Right = 0;
    LONG m_Bottom = 0;
    int m_Wheel = 0;
    UINT m_Key = 0;
    bool m_Down = false;
    WCHAR m_Char = 0;
};

class CKwX11Presenter;

class CKwX11ThreadSource : public IKwWaitSource
{
public:
    CKwX11ThreadSource(CKwX11Presenter& aPresenter, DWORD aThreadId);
    CKwX11ThreadSource(const CKwX11ThreadSource&) = delete;
    CKwX11ThreadSource& operator=(const CKwX11ThreadSource&) = delete;
    ~CKwX11ThreadSource() override;

    DWORD ThreadId() const { return m_ThreadId; }
    void Push(const CKwX11Input& aInput);

    void Collect(DWORD aThreadId, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies) override;
    void Dispatch(const pollfd* aFds, const uintptr_t* aCookies, size_t aCount) override;

private:
    CKwX11Presenter& m_Presenter;
    DWORD m_ThreadId;
    int m_nWake = -1;
    std::mutex m_Mutex;
    std::deque<CKwX11Input> m_Pending;
};

#include "KwX11ThreadSource.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "KwPlatformWindowLayer.h"
#include "KwUserInput.h"
#include "KwX11Presenter.h"

CKwX11ThreadSource::CKwX11ThreadSource(CKwX11Presenter& aPresenter, DWORD aThreadId)
    : m_Presenter(aPresenter), m_ThreadId(aThreadId), m_nWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

CKwX11ThreadSource::~CKwX11ThreadSource()
{
    if (m_nWake >= 0)
        close(m_nWake);
}

void CKwX11ThreadSource::Push(const CKwX11Input& aInput)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending.push_back(aInput);
    }
    uint64_t one = 1;
    ssize_t ignored = write(m_nWake, &one, sizeof one);
    (void)ignored;
}

void CKwX11ThreadSource::Collect(DWORD aThreadId, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies)
{
    (void)aThreadId;
    // Once a pass of the thread's loop: what its windows painted goes out now, after its paints.
    m_Presenter.Pass(m_ThreadId);
    bool held;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        held = !m_Pending.empty();
    }
    if (held && !KwPlatformInputWaiting()) {
        // Input held back while the last piece was in the queue: the loop took it, the next may come.
        uint64_t one = 1;
        ssize_t ignored = write(m_nWake, &one, sizeof one);
        (void)ignored;
    }
    aFds.push_back(pollfd{m_nWake, POLLIN, 0});
    aCookies.push_back(0);
}

void CKwX11ThreadSource::Dispatch(const pollfd* aFds, const uintptr_t* aCookies, size_t aCount)
{
    (void)aCookies;
    bool woken = false;
    for (size_t i = 0; i < aCount; ++i)
        woken = woken || (aFds[i].revents & POLLIN) != 0;
    if (!woken)
        return;
    uint64_t count = 0;
    ssize_t ignored = read(m_nWake, &count, sizeof count);
    (void)ignored;
    // A person's input one piece at a time: the next only once the loop took the last one and what that made (a
    // press takes the capture, a key's WM_CHAR is made with the key state of then), as typed input comes.
    for (;;) {
        CKwX11Input in;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Pending.empty())
                return;
            in = m_Pending.front();
            bool input =
                in.m_Kind == CKwX11Input::MOUSE || in.m_Kind == CKwX11Input::KEY || in.m_Kind == CKwX11Input::CHAR;
            if (input && KwPlatformInputWaiting())
                return; // Collect wakes the queue again once it is taken
            m_Pending.pop_front();
        }
        switch (in.m_Kind) {
        case CKwX11Input::MOUSE:
            KwPlatformInjectMouse(in.m_Action, in.m_X, in.m_Y, in.m_Wheel);
            break;
        case CKwX11Input::KEY:
            KwPlatformInjectKey(in.m_Key, in.m_Down);
            break;
        case CKwX11Input::CHAR:
            KwPlatformInjectChar(in.m_Char);
            break;
        case CKwX11Input::WINDOW:
            KwPlatformInjectWindow(in.m_Window, in.m_Action, in.m_X, in.m_Y);
            break;
        case CKwX11Input::EXPOSE:
            m_Presenter.Painted(in.m_Window, RECT{in.m_X, in.m_Y, in.m_Right, in.m_Bottom});
            break;
        }
    }
}

#include "MirrorDriverThread.h"

#include <algorithm>
#include <chrono>

#include "ClippedUpdateTracker.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformScreenSaver.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MirrorDriverBuffer.h"
#include "MirrorDriverImplement.h"
#include "MirrorDriverManager.h"
#include "SimpleUpdateTracker.h"

namespace {

constexpr int kHookTries = 21;
constexpr DWORD kFullPollQuiet = 5000;
constexpr int kStartWaitMs = 5000;

RECT Clip(const RECT& aRect, const RECT& aTo)
{
    RECT r{std::max(aRect.left, aTo.left), std::max(aRect.top, aTo.top), std::min(aRect.right, aTo.right),
           std::min(aRect.bottom, aTo.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return RECT{0, 0, 0, 0};
    return r;
}

bool Empty(const RECT& aRect)
{
    return aRect.right <= aRect.left || aRect.bottom <= aRect.top;
}

bool SameRect(const RECT& aA, const RECT& aB)
{
    return aA.left == aB.left && aA.top == aB.top && aA.right == aB.right && aA.bottom == aB.bottom;
}

RECT Less(const RECT& aRect, const POINT& aOffset)
{
    return RECT{aRect.left - aOffset.x, aRect.top - aOffset.y, aRect.right - aOffset.x, aRect.bottom - aOffset.y};
}

} // namespace

int KwMirrorPollPeriod(int aFrequency)
{
    if (aFrequency > 3)
        return 33;
    return 1000 / (aFrequency == 0 ? 33 : std::max(aFrequency, 1));
}

CMirrorDriverThread::CMirrorDriverThread()
{
    KW_INFO_TRACE_THIS("CMirrorDriverThread::CMirrorDriverThread.");
}

CMirrorDriverThread::~CMirrorDriverThread()
{
    KW_INFO_TRACE_THIS("CMirrorDriverThread::~CMirrorDriverThread.");
}

int CMirrorDriverThread::Init(CMirrorDriverManager* aManager)
{
    KW_INFO_TRACE("CMirrorDriverThread::Init.");
    m_Manager = aManager;
    m_Running.store(false);
    m_LoopActive.store(false);
    m_StartFailed.store(false);
    // Create returns once OnThreadInit has run on the new thread: that is the start-up hand-shake.
    if (Create(KW_MIRROR_THREAD_TYPE, CKwThreadManager::TF_JOINABLE) != 0)
        return 0;
    return 1;
}

int CMirrorDriverThread::Stop(CKwTimeValue* aTimeout)
{
    (void)aTimeout;
    KW_INFO_TRACE("CMirrorDriverThread::Stop.");
    m_Running.store(false);
    return 0;
}

void CMirrorDriverThread::OnThreadInit()
{
    KW_INFO_TRACE("CMirrorDriverThread::OnThreadInit.");
    // The thread's queue exists before anyone posts to it.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    m_Running.store(true);
}

void CMirrorDriverThread::SetLoopActive(bool aActive)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LoopActive.store(aActive);
        m_Started = true;
    }
    m_Changed.notify_all();
}

void CMirrorDriverThread::WaitStarted()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_for(lock, std::chrono::milliseconds(kStartWaitMs), [this] { return m_Started; });
}

bool CMirrorDriverThread::WaitLoopLeft(int aMsec)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(aMsec),
                              [this] { return m_Started && !m_LoopActive.load(); });
}

void CMirrorDriverThread::OnThreadRun()
{
    KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.");
    CMirrorDriverManager* manager = m_Manager;
    CMirrorDriverImplement* owner = manager->GetOwner();
    if (manager->StartMirror() == 0) {
        m_StartFailed.store(true);
        SetLoopActive(false);
        return;
    }
    if (manager->GetBuffer()->CheckBuffer() == 0) {
        manager->StopMirror();
        m_StartFailed.store(true);
        SetLoopActive(false);
        return;
    }
    // The screen saver stays off while capturing; only a state this thread changed is put back at the end.
    m_SaverWasActive = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &m_SaverWasActive, 0);
    if (m_SaverWasActive) {
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
        m_SaverSwitched = true;
    }
    manager->SethookMechanism(1, 0);

    const RECT screen = manager->GetScreenRect();
    CSimpleUpdateTracker update(FALSE);
    KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.updates. Screen rect:left:"
                  << screen.left << ",top:" << screen.top << ",right:" << screen.right << "bottom:" << screen.bottom);
    CClippedUpdateTracker clipped(update, CRegion(screen));
    KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.enable_copyrect.");
    CRegion pending(screen);
    KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.VideoBuffer.");
    m_Period = KwMirrorPollPeriod(manager->GetFrequency());
    manager->SetHookChanged(true);
    manager->ClearDisplayChanged();
    manager->ClearHooksRunning();
    InvalidateRect(nullptr, nullptr, TRUE);
    m_LastPoll = GetTickCount();
    m_LastMouseMove = m_LastPoll;
    KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.prepare.");
    SetLoopActive(true);

    bool leave = false;
    while (m_Running.load() && !leave) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            if (msg.message == CMirrorDriverManager::DrawMessage()) {
                const POINT offset = manager->GetScreenOffset();
                const RECT r{static_cast<int16_t>(LOWORD(msg.wParam)) - offset.x,
                             static_cast<int16_t>(HIWORD(msg.wParam)) - offset.y,
                             static_cast<int16_t>(LOWORD(msg.lParam)) - offset.x,
                             static_cast<int16_t>(HIWORD(msg.lParam)) - offset.y};
                const RECT in = Clip(r, manager->GetScreenRect());
                if (!Empty(in))
                    pending.AddRect(in);
            } else if (msg.message == CMirrorDriverManager::MouseMessage() || msg.message == WM_USER) {
                const HCURSOR shape = msg.message == WM_USER ? GetCursor() : reinterpret_cast<HCURSOR>(msg.wParam);
                m_CursorChanged = m_CursorChanged || shape != manager->GetCursorToDraw();
                manager->SetCursorToDraw(shape);
            } else if (msg.message == WM_USER + 2) {
                pending.AddRect(manager->GetScreenRect());
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        const DWORD now = GetTickCount();
        if (now - m_LastPoll < static_cast<DWORD>(m_Period)) {
            // The rest of the period, or until a message comes (a quit then ends the loop at once).
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(m_Period) - (now - m_LastPoll),
                                      QS_ALLINPUT);
            continue;
        }
        m_LastPoll = now;
        Round(pending, update, clipped, leave);
    }

    KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.stoped.");
    if (owner != nullptr)
        owner->BroadcastPauseFlag(1);
    manager->StopMirror();
    if (m_SaverSwitched) {
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
        m_SaverSwitched = false;
    }
    SetLoopActive(false);
}

void CMirrorDriverThread::ChooseHooks()
{
    CMirrorDriverManager* manager = m_Manager;
    if (!manager->IsHookChanged())
        return;
    if (manager->AreHooksWanted()) {
        int tries = 0;
        for (;;) {
            manager->StartStophookdll(1);
            if (manager->AreHooksRunning())
                break;
            Sleep(100);
            if (++tries == kHookTries) {
                MessageBoxA(manager->GetSinkWindow(), "Hook Dll error , please retry again!", "Hint Info", MB_OK);
                break;
            }
        }
    } else {
        manager->StartStophookdll(0);
    }
    manager->SetHookChanged(false);
}

void CMirrorDriverThread::Round(CRegion& aPending, CSimpleUpdateTracker& aUpdate, CClippedUpdateTracker& aClipped,
                                bool& aLeave)
{
    CMirrorDriverManager* manager = m_Manager;
    CMirrorDriverImplement* owner = manager->GetOwner();
    CMirrorDriverBuffer* buffer = manager->GetBuffer();
    manager->EnsureTimer();

    ChooseHooks();

    if (manager->GetRecordState() != 1) {
        aPending.Clear();
        aUpdate.Clear();
    }

    if (manager->IsDisplayChanged()) {
        aPending.Clear();
        aUpdate.Clear();
        manager->SetCursorRect(RECT{0, 0, 0, 0});
        const MirrorScreenInfo before = *manager->GetScreenInfo();
        KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.DoUpdatePauseFlag.true");
        if (owner != nullptr)
            owner->BroadcastPauseFlag(1);
        manager->StopMirror();
        if (manager->StartMirror() == 0) {
            aLeave = true;
            return;
        }
        KW_INFO_TRACE("CMirrorDriverThread::OnThreadRun.DoUpdatePauseFlag.FALSE");
        if (owner != nullptr)
            owner->BroadcastPauseFlag(0);
        manager->SethookMechanism(1, 0);
        const MirrorScreenInfo* now = manager->GetScreenInfo();
        if (now->width != before.width || now->height != before.height) {
            POINT at{0, 0};
            manager->GetCursorPos(at);
            const POINT offset = manager->GetScreenOffset();
            at.x -= offset.x;
            at.y -= offset.y;
            manager->SetCursorRect(
                RECT{at.x, at.y, at.x + GetSystemMetrics(SM_CXCURSOR), at.y + GetSystemMetrics(SM_CYCURSOR)});
            aClipped.SetClipRegion(CRegion(manager->GetScreenRect()));
        }
        manager->ClearDisplayChanged();
        manager->SetHookChanged(manager->AreHooksWanted());
        // Reporting again before the whole screen is grabbed below: nothing drawn between the two is lost.
        ChooseHooks();
        buffer->ForceFullCompare();
        InvalidateRect(nullptr, nullptr, TRUE);
        aPending.AddRect(manager->GetScreenRect());
        manager->BroadcastScreenInfo();
    }

    // Read before the round may end: a pointer moving over a still screen is itself a change to show.
    bool moved = false;
    POINT cursor{0, 0};
    if (manager->GetCursorPos(cursor) && (cursor.x != m_LastCursor.x || cursor.y != m_LastCursor.y)) {
        m_LastCursor = cursor;
        moved = true;
    }
    const DWORD now = GetTickCount();
    if (moved)
        m_LastMouseMove = now;
    const bool cursorShown = manager->GetCursorToDraw() != nullptr || !Empty(manager->GetCursorRect());
    const bool cursorWork = (moved || m_CursorChanged) && cursorShown;
    m_CursorChanged = false;
    if (aPending.IsEmpty() && !cursorWork)
        return;

    buffer->SetAccuracy(4);
    if (now - m_LastMouseMove > kFullPollQuiet) {
        buffer->PollScreen(aPending, manager->GetScreenRect());
        m_LastMouseMove = now;
    }

    // The old cursor picture is checked again where the pointer left.
    const RECT& screen = manager->GetScreenRect();
    const RECT lastCursor = manager->GetCursorRect();
    if (moved && !Empty(Clip(lastCursor, screen)))
        aPending.AddRect(Clip(lastCursor, screen));

    // The foreground window's move: its new place is a copy of its old one.
    HWND foreground = GetForegroundWindow();
    const POINT offset = manager->GetScreenOffset();
    RECT r{};
    const bool readable = foreground != nullptr && IsWindowVisible(foreground) && GetWindowRect(foreground, &r);
    if (foreground != m_Foreground) {
        m_Foreground = foreground;
        m_ForegroundRect = readable ? Less(r, offset) : RECT{0, 0, 0, 0};
    } else if (!readable) {
        m_ForegroundRect = RECT{0, 0, 0, 0};
    } else {
        const RECT before = m_ForegroundRect;
        const RECT after = Less(r, offset);
        m_ForegroundRect = after;
        if (!Empty(before) && !Empty(after) && (before.left != after.left || before.top != after.top)) {
            const POINT delta{after.left - before.left, after.top - before.top};
            RECT dest = Clip(after, screen);
            dest = Clip(RECT{dest.left - delta.x, dest.top - delta.y, dest.right - delta.x, dest.bottom - delta.y},
                        screen);
            dest = RECT{dest.left + delta.x, dest.top + delta.y, dest.right + delta.x, dest.bottom + delta.y};
            if (!Empty(dest))
                aClipped.AddCopied(CRegion(dest), delta);
        }
    }

    buffer->GrabRegion(aPending);
    buffer->GrabMouse();
    // A new place, or a picture of another size, is checked whole; a picture that went is checked where it was.
    const RECT drawn = Clip(manager->GetCursorRect(), screen);
    const bool shifted = !SameRect(drawn, Clip(lastCursor, screen));
    if ((moved || shifted) && !Empty(drawn))
        aPending.AddRect(drawn);
    if (shifted && !Empty(Clip(lastCursor, screen)))
        aPending.AddRect(Clip(lastCursor, screen));
    const CRegion toCheck(aPending);
    aPending.Clear();
    if (!toCheck.IsEmpty()) {
        CRegion changed;
        CRegion cached;
        buffer->CheckRegion(changed, cached, toCheck);
        aClipped.AddChanged(changed);
        aClipped.AddCached(cached);
    }
    CSimpleUpdateTracker copy(aUpdate);
    if (owner != nullptr)
        owner->BroadcastScreenUpdate(&copy);
    aUpdate.Clear();
    if (!WaitMessage())
        aLeave = true;
}

/*
 * Runs the loop that turns reported screen changes into updates of the manager's frame. Each pass
 * takes the changed region and either copies it as it is, when the desktop is recorded, or splits
 * it by the windows of the shared applications into parts to copy and parts to cover. Full passes
 * replace partial ones on request and after a set interval. The hidden area is carried from pass
 * to pass, so that only differences are repainted, and a locked copy of it answers other threads.
 */
#include "CVidRecorderThread.h"

#include <algorithm>

#include "CVidRecorderManager.h"
#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwTrace.h"
#include "KwUserWindows.h"

namespace {

// The idle wait of the loop, in ms; a change report or a state change ends it early.
constexpr DWORD kIdleWaitMs = 30;

} // namespace

CVidRecorderThread::CVidRecorderThread() = default;

CVidRecorderThread::~CVidRecorderThread() = default;

int CVidRecorderThread::Init(CVidRecorderManager* aSource)
{
    KW_INFO_TRACE_THIS("CVidRecorderThread::Init.");
    m_Source = aSource;
    // Both flags are cleared before Create, because OnThreadInit raises them on the new thread;
    // clearing them afterwards would end the loop at once.
    m_Running.store(FALSE);
    m_Loop.store(FALSE);
    const int type = THREAD_TYPE + (aSource->GetKind() != 0 ? 1 : 0);
    // Create returns once OnThreadInit has run on the new thread.
    if (Create(type, CKwThreadManager::TF_JOINABLE) != 0)
        return 0;
    return 1;
}

// Returns without waiting, so it can be called where waiting is not allowed. A pass under way is
// finished first; who needs the thread gone must join it.
int CVidRecorderThread::Stop(CKwTimeValue* aTimeout)
{
    (void)aTimeout;
    KW_INFO_TRACE_THIS("CVidRecorderThread::Stop.");
    m_Loop.store(FALSE);
    return 0;
}

void CVidRecorderThread::OnThreadInit()
{
    KW_INFO_TRACE_THIS("CVidRecorderThread::OnThreadInit.");
    m_Running.store(TRUE);
    m_FullFrameRequest.store(TRUE);
    m_Loop.store(TRUE);
}

void CVidRecorderThread::OnThreadRun()
{
    KW_INFO_TRACE_THIS("CVidRecorderThread::OnThreadRun.");
    m_LastFullFrame = 0;
    m_Source->SetBusy(TRUE);
    HANDLE wake = m_Source->GetChangeEvent();
    while (m_Loop.load()) {
        if (m_Source->GetRecordState() != CMirrorDriverProviderSinkBase::RECORD_RECORDING) {
            // Raised again on every idle round, so the first pass after a start or a pause is a
            // full one: changes in between were not copied.
            m_FullFrameRequest.store(TRUE);
            m_Source->SetBusy(FALSE);
            WaitForSingleObject(wake, kIdleWaitMs);
            continue;
        }
        CScreenRegion changed = m_Source->TakeChangeRegion();
        if (changed.IsEmpty()) {
            WaitForSingleObject(wake, kIdleWaitMs);
            continue;
        }
        // Changes met while the capture library re-initialises its copy are dropped.
        if (!m_Source->IsPaused())
            ProcessChanges(changed);
        else
            m_Dropped.fetch_add(1);
    }
    KW_INFO_TRACE_THIS("CVidRecorderThread::OnThreadRun.stoped.");
    // Cleared before the busy flag, so a waiter in WaitNotBusy that is woken by the second finds
    // the thread ended as well.
    m_Running.store(FALSE);
    m_Source->SetBusy(FALSE);
}

void CVidRecorderThread::ProcessChanges(CScreenRegion& aChanged)
{
    BOOL full = FALSE;
    // Read and cleared in one step: a request arriving during this pass stays set for the next
    // one.
    if (m_FullFrameRequest.exchange(FALSE)) {
        full = TRUE;
        m_Source->SetBusy(TRUE);
    }
    const RECT screen = m_Source->GetScreenRect();
    const ULONGLONG now = GetTickCount64();
    // Seconds to the milliseconds of the tick count: 30 gives 30000.
    const ULONGLONG interval = static_cast<ULONGLONG>(m_Source->GetRecordFullFrameTime()) * 1000;
    if (m_Source->IsRecordDesktop()) {
        std::vector<RECT> rects;
        aChanged.GetRects(rects);
        const bool whole = std::any_of(rects.begin(), rects.end(), [&](const RECT& aRect) {
            return aRect.left == 0 && aRect.top == 0 && aRect.right == screen.right && aRect.bottom == screen.bottom;
        });
        // A change that already covers the screen counts as a full frame and restarts the
        // interval.
        if (whole) {
            m_LastFullFrame = now;
            full = TRUE;
        } else if (!full && now - m_LastFullFrame > interval) {
            m_LastFullFrame = now;
            full = TRUE;
        }
        if (full)
            aChanged.SetRect(screen);
        CopyRects(aChanged);
    } else {
        if (!full && now - m_LastFullFrame <= interval) {
            CScreenRegion copy, hide;
            SplitRecordedArea(aChanged, FALSE, copy, hide);
            CopyRects(copy);
            HideRects(hide);
        } else {
            m_LastFullFrame = now;
            CScreenRegion copy, hide;
            SplitRecordedArea(aChanged, TRUE, copy, hide);
            CopyRects(copy);
            HideRects(hide);
        }
    }
    m_Passes.fetch_add(1);
}

BOOL CALLBACK CVidRecorderThread::EnumWindowProc(HWND aWindow, LPARAM aParam)
{
    reinterpret_cast<CVidRecorderThread*>(aParam)->OnEnumWindow(aWindow);
    // Nonzero keeps the enumeration going; a skipped window must not end it.
    return TRUE;
}

void CVidRecorderThread::OnEnumWindow(HWND aWindow)
{
    if (!IsWindow(aWindow) || !IsWindowVisible(aWindow))
        return;
    DWORD processId = 0;
    GetWindowThreadProcessId(aWindow, &processId);
    RECT rect = {0, 0, 0, 0};
    if (!GetWindowRect(aWindow, &rect))
        return;
    // Minimised windows are parked off screen.
    if (rect.left <= 0 && rect.top <= 0 && rect.right <= 0 && rect.bottom <= 0)
        return;
    if (CRecordWindow* record = m_Source->UpdateWindowRecord(processId, aWindow, rect))
        m_PassWindows.push_back(record);
}

void CVidRecorderThread::SplitRecordedArea(const CScreenRegion& aChanged, BOOL aFull, CScreenRegion& aCopy,
                                           CScreenRegion& aHide)
{
    m_Source->MarkWindowsUnseen();
    m_PassWindows.clear();
    // Top of the Z-order first.
    EnumWindows(&CVidRecorderThread::EnumWindowProc, reinterpret_cast<LPARAM>(this));

    CScreenRegion visible;
    bool seenRecorded = false;
    // Walks from the bottom window up. A shared window adds its area, and another one above it
    // cuts its own away: shared from x = 0 to 100 with a foreign window from 50 to 150 on top
    // leaves 0 to 50. Foreign windows below the first shared one have nothing to cut.
    for (auto it = m_PassWindows.rbegin(); it != m_PassWindows.rend(); ++it) {
        CRecordWindow* w = *it;
        if (m_Source->IsShareApp(w->m_ProcessId)) {
            visible.UnionWith(w->m_Region);
            seenRecorded = true;
        } else if (seenRecorded) {
            visible.SubtractWith(w->m_Region);
        }
    }
    const CScreenRegion screen(m_Source->GetScreenRect());
    CScreenRegion hiddenNow = screen.Subtract(visible);
    if (aFull) {
        aCopy = visible;
        aHide = hiddenNow;
    } else {
        // Changed visible parts, and parts painted over before that are no longer hidden.
        const CScreenRegion revealed = m_Hidden.Subtract(hiddenNow);
        aCopy = aChanged.Intersect(visible).Union(revealed);
        // What is hidden now less what was hidden already, where the frame still holds the grid.
        // If 0-50 was hidden and now 0-80 is, only 50-80 is painted.
        aHide = hiddenNow.Subtract(m_Hidden.Subtract(aCopy));
    }
    // Has to follow the split, which compares with the previous pass's hidden area.
    SetHidden(hiddenNow);
    // These point to records held by the manager, so they are let go before it removes the windows
    // not seen in this pass.
    m_PassWindows.clear();
    m_Source->RemoveUnseenWindows();
}

// The recording thread works on m_Hidden without a lock; other threads read only the copy, through
// GetHiddenRects.
void CVidRecorderThread::SetHidden(const CScreenRegion& aHidden)
{
    m_Hidden = aHidden;
    std::lock_guard<std::mutex> lock(m_HiddenCopyLock);
    m_HiddenCopy = aHidden;
}

std::vector<RECT> CVidRecorderThread::GetHiddenRects()
{
    std::vector<RECT> rects;
    std::lock_guard<std::mutex> lock(m_HiddenCopyLock);
    m_HiddenCopy.GetRects(rects);
    return rects;
}

void CVidRecorderThread::CopyRects(const CScreenRegion& aRegion)
{
    const RECT screen = m_Source->GetScreenRect();
    std::vector<RECT> rects;
    aRegion.GetRects(rects);
    for (RECT& r : rects) {
        r.left = std::max(r.left, LONG{0});
        r.top = std::max(r.top, LONG{0});
        r.right = std::min(r.right, screen.right);
        r.bottom = std::min(r.bottom, screen.bottom);
    }
    // Merely spares a useless call. The frame may still change after this test, so CopyLocked
    // tests it again under the lock.
    if (m_Source->HasFrameBuffer())
        m_Source->CopyRects(rects);
}

void CVidRecorderThread::HideRects(const CScreenRegion& aRegion)
{
    std::vector<RECT> rects;
    aRegion.GetRects(rects);
    for (const RECT& r : rects)
        m_Source->FillHidden(r);
}

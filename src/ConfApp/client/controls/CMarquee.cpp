/*
 * Runs a scrolling banner from a thread timer. Start and Stop manage each marquee's own timer and
 * picture, while the position, step and loop count are in one process-wide record that MarqueeTick
 * advances. The tick reports to the target window by posted messages, so the target handles them
 * later, outside the timer callback.
 */
#include "CMarquee.h"

#include "CMarqueeForTesting.h"
#include "KwGdiObjects.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

enum
{
    BANNER_NONE = 0,
    BANNER_RUNNING = 1,
    BANNER_FINISHED = 2,
};

// One banner for every marquee of the process.
struct SKwBanner
{
    HWND m_hTarget = nullptr;
    RECT m_Rect{};
    int m_nOffset = 0;
    int m_nStep = 0;
    int m_nTextWidth = 0;
    int m_nLoops = 0;
    int m_nState = BANNER_NONE;
};

// A timer callback without a window gets no marquee pointer, so the state has to be reachable from
// here.
SKwBanner& Banner()
{
    static SKwBanner banner;
    return banner;
}

void CALLBACK MarqueeTick(HWND, UINT, UINT_PTR, DWORD)
{
    SKwBanner& b = Banner();
    if (b.m_hTarget == nullptr) {
        return;
    }
    // Runs on the tick after the last wrap. The state change makes the finished message go out
    // once.
    if (b.m_nState == BANNER_RUNNING && b.m_nLoops <= 0) {
        ::PostMessageW(b.m_hTarget, WM_ERASEBKGND, 0, 0);
        ::PostMessageW(b.m_hTarget, CMarquee::kFinishedMessage, 0, 0);
        b.m_nState = BANNER_FINISHED;
        return;
    }
    if (b.m_nState != BANNER_RUNNING || b.m_nOffset == 0) {
        return;
    }
    // With a text width of 120 and a right edge of 300, offset -120 wraps to 300, uses up one
    // loop, and the step below still applies in this tick.
    if (b.m_nOffset <= -b.m_nTextWidth) {
        b.m_nOffset = b.m_Rect.right;
        --b.m_nLoops;
        ::PostMessageW(b.m_hTarget, CMarquee::kLoopMessage, 0, 0);
    }
    b.m_nOffset -= b.m_nStep;
    ::InvalidateRect(b.m_hTarget, &b.m_Rect, FALSE);
    ::UpdateWindow(b.m_hTarget);
}

} // namespace

void KwMarqueeSetBannerForTesting(HWND aTarget, RECT aRect, int aOffset, int aStep, int aTextWidth, int aLoops)
{
    SKwBanner& b = Banner();
    b.m_hTarget = aTarget;
    b.m_Rect = aRect;
    b.m_nOffset = aOffset;
    b.m_nStep = aStep;
    b.m_nTextWidth = aTextWidth;
    b.m_nLoops = aLoops;
    b.m_nState = aTarget != nullptr ? BANNER_RUNNING : BANNER_NONE;
}

int KwMarqueeBannerOffsetForTesting()
{
    return Banner().m_nOffset;
}

int KwMarqueeBannerLoopsForTesting()
{
    return Banner().m_nLoops;
}

int KwMarqueeBannerStateForTesting()
{
    return Banner().m_nState;
}

CMarquee::~CMarquee()
{
    Stop();
}

int CMarquee::Start()
{
    if (!m_bStarted) {
        const UINT_PTR id = SetTimer(nullptr, 0, kTickMs, &MarqueeTick);
        if (id == 0) {
            return 0;
        }
        m_nTimerId = id;
        m_bStarted = TRUE;
    }
    // Runs on repeated calls as well, so a changed m_nPictureId takes effect while the timer runs
    // on.
    if (m_hPicture != nullptr) {
        DeleteObject(m_hPicture);
        m_hPicture = nullptr;
    }
    if (m_nPictureId != 0 && KwMeetCtlResourceModule() != nullptr) {
        m_hPicture = LoadBitmapA(KwMeetCtlResourceModule(), MAKEINTRESOURCEA(m_nPictureId & 0xFFFF));
    }
    return 1;
}

void CMarquee::Stop()
{
    if (m_hPicture != nullptr) {
        DeleteObject(m_hPicture);
        m_hPicture = nullptr;
    }
    if (m_bStarted) {
        // A timer without a window belongs to the thread that set it, so Stop has to run on the
        // thread that called Start.
        KillTimer(nullptr, m_nTimerId);
        m_nTimerId = 0;
        m_bStarted = FALSE;
    }
}

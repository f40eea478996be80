#pragma once
// CMarquee: the window-less banner of the main conference. Start arms one 100 ms timer (a second Start arms no
// second one); each tick moves the banner shared by all marquees one step left, posts kLoopMessage to its target
// at each wrap, and kFinishedMessage when its loops are used up. Nothing fills the banner today, so a tick finds
// none and does nothing. UI thread only.
#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"

class CMarquee
{
public:
    // Numbers no client window uses: the finished message moves off WM_USER + 600, which is the bulletin strip's
    // "finished" 1624 at the main frame.
    static constexpr UINT kFinishedMessage = WM_USER + 602;
    static constexpr UINT kLoopMessage = WM_USER + 601;
    static constexpr UINT kTickMs = 100;

    CMarquee() = default;
    CMarquee(const CMarquee&) = delete;
    CMarquee& operator=(const CMarquee&) = delete;
    virtual ~CMarquee();

    // 0 when the timer cannot be armed (the marquee stays stopped), else 1. Loads the picture on every call.
    int Start();
    // Kills the timer and frees the picture.
    void Stop();
    BOOL IsStarted() const { return m_bStarted; }
    UINT_PTR GetTimerId() const { return m_nTimerId; }

    UINT m_nPictureId = 0; // set by the owner

private:
    HBITMAP m_hPicture = nullptr;
    BOOL m_bStarted = FALSE;
    UINT_PTR m_nTimerId = 0;
};

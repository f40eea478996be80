#pragma once
// The screen as a capture sees it: the primary monitor's size and place, its pixel format, its palette, copies of
// a rectangle with the caller's stride, and notices of what changed. Headless it is the virtual screen composed
// from the top-level surfaces, at a depth profile a test sets (4, 8, 16, 24 or 32 bits; 32 unless set); a
// presenter that drives a real display installs its own source (KwX11ScreenSource on X11), chosen by the same
// switch as the presenter (KW_DISPLAY=x11, or DISPLAY outside tests).
//
// Threads: every call may come from any thread. Notices run on the thread that changed the screen (a window's
// own thread headless, the display's event thread on X11), with no lock of the layer held: a watcher posts
// them on and returns.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "KwUserTypes.h"

struct RGBQUAD;

struct CKwScreenFormat
{
    int m_Width = 0;
    int m_Height = 0;
    POINT m_Origin = {0, 0}; // the primary monitor's place on the virtual screen
    // The display's own depth: 4 or 8 (palette), 16, 24 or 32. Copies come as 32-bit pixels for 24 and 32,
    // 16-bit ones for 16, 8-bit palette indices for 8 and below.
    int m_BitsPerPixel = 32;
    BOOL m_TrueColour = TRUE;
    DWORD m_RedMask = 0; // masks of the copied pixels; 0 for palette displays
    DWORD m_GreenMask = 0;
    DWORD m_BlueMask = 0;
};

// The pointer's picture as the display shows it: ARGB pixels, straight alpha, row by row; the serial changes with
// the picture.
struct CKwScreenCursor
{
    int m_Width = 0;
    int m_Height = 0;
    POINT m_Hotspot = {0, 0};
    DWORD m_Serial = 0;
    std::vector<DWORD> m_Pixels;
};

// What changed: aRect (screen coordinates, not clipped) was drawn, or, with aRect NULL, the cursor is aCursor now.
typedef void (*KwPlatformScreenNotice)(void* aContext, const RECT* aRect, HCURSOR aCursor);

struct KwPlatformScreenSource
{
    const char* m_Name;
    // Connects (once); FALSE with a reason in aWhy (a missing extension is named) when it cannot.
    BOOL (*m_Open)(char* aWhy, int aWhyLength);
    BOOL (*m_Format)(CKwScreenFormat& aFormat);
    // Copies aRect (screen coordinates, clipped here to the screen) into aBits, whose first row is the screen's
    // top row and whose rows lie aStride bytes apart, each pixel at its own place.
    BOOL (*m_Copy)(const RECT& aRect, BYTE* aBits, int aStride);
    // Up to aCount colours of the display's palette; 0 for a true-colour display.
    UINT (*m_Palette)(RGBQUAD* aEntries, UINT aCount);
    // Adds a watcher (FALSE when it is there already), or with a NULL notice removes aContext's.
    BOOL (*m_Watch)(KwPlatformScreenNotice aNotice, void* aContext);
    BOOL (*m_CursorPos)(POINT& aPoint);
    // The display's current pointer picture; FALSE where it has none of its own (headless: the layer's cursors
    // are icons the caller draws itself).
    BOOL (*m_CursorImage)(CKwScreenCursor& aCursor);
};

// A source's watchers by m_Watch's rules (one per context); Tell runs the notices outside the list's lock. A removal
// returns only once no other thread is still running a notice it copied: the notice's library may be unloaded next.
class KW_USER_EXPORT CKwScreenWatchers
{
public:
    BOOL Watch(KwPlatformScreenNotice aNotice, void* aContext);
    void Tell(const RECT* aRect, HCURSOR aCursor);
    bool Empty() const { return m_Count.load() == 0; }

private:
    struct CKwWatcher
    {
        KwPlatformScreenNotice m_Notice;
        void* m_Context;
    };
    std::mutex m_Mutex;
    std::condition_variable m_Quiet;
    std::vector<CKwWatcher> m_List;
    int m_Telling = 0;
    std::atomic<int> m_Count{0};
};

extern "C" {
// The source in use: the installed one once it opened, else the headless one.
KW_USER_EXPORT const KwPlatformScreenSource* KwPlatformScreen();
// A presenter's library installs its source from its constructor; the table must outlive the process's use of it.
KW_USER_EXPORT void KwPlatformSetScreenSource(const KwPlatformScreenSource* aSource);
// Test: the headless screen's depth (4, 8, 16, 24 or 32); FALSE for another. Every top-level window gets
// WM_DISPLAYCHANGE.
KW_USER_EXPORT BOOL KwPlatformSetScreenProfile(int aBits);
}

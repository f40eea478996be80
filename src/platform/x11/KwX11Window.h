#pragma once
// One top-level window of the layer as an X window: made when the window is shown, gone when it is hidden or
// destroyed, at the window's place, undecorated (the layer paints the frame), with its title, owner as
// WM_TRANSIENT_FOR, its icon as _NET_WM_ICON, override-redirect for menus, tips and caption-less pop-ups, "above" for
// top-most ones, a request for attention (FlashWindow) as the urgency hint and "demands attention"; and the
// damaged part of its surface sent as an MIT-SHM image (a plain PutImage without the extension).
//
// Threads: Sync, Present and the destructor run on the window's thread (the surface is drawn there, so reading it
// there cannot race the drawing); Damage, Id and the geometry calls from any thread.
#include <xcb/xcb.h>

#include <atomic>
#include <mutex>
#include <string>

#include "KwUserTypes.h"

class CKwX11Display;

class CKwX11Window
{
public:
    CKwX11Window(CKwX11Display& aDisplay, HWND aWindow, DWORD aThreadId);
    CKwX11Window(const CKwX11Window&) = delete;
    CKwX11Window& operator=(const CKwX11Window&) = delete;
    ~CKwX11Window();

    HWND Handle() const { return m_Window; }
    DWORD ThreadId() const { return m_ThreadId; }
    // The X window, 0 while the window is not shown.
    xcb_window_t Id() const { return m_Id.load(); }

    // Makes the X window agree with the layer's record: made or destroyed with visibility, moved, sized, titled.
    // Gives whether the window is shown on the display now.
    bool Sync(xcb_window_t aOwner);
    // A part of the surface (its coordinates) to send again; the next Present sends what gathered.
    void Damage(const RECT& aRect);
    void DamageAll();
    // Sends the damaged part of the surface, once the server has read the previous image.
    void Present();
    // Follows the layer's capture: grabs the pointer for the window, or lets it go.
    // Waits until the server has read the last image sent (the layer draws into the surface next).
    void WaitRead();
    void Grab(bool aOn);
    void SetCursor(xcb_cursor_t aCursor);
    void Focus();

    // The event thread's part: a ConfigureNotify for the window. True with the layer's new rectangle when a window
    // manager (not our own request) moved or sized it, and which of the two it did.
    bool Configured(const xcb_configure_notify_event_t& aEvent, uint32_t aSequence, RECT& aPlace, bool& aMoved,
                    bool& aSized);

private:
    void Make(DWORD aStyle, DWORD aExStyle, HWND aOwnerWindow, xcb_window_t aOwner, const RECT& aRect);
    void Unmake();
    void SetTitle(const std::u16string& aTitle);
    void SetIcon(HICON aIcon);
    // WM_HINTS (input, normal state, urgency) and _NET_WM_STATE as the layer's record has them.
    void SetHints(DWORD aExStyle, bool aMapped);
    bool EnsureSegment(size_t aBytes);
    void DropSegment();
    void WaitSent();
    // An MIT-SHM put of a part of a aWidth x aHeight image in a segment, with the request whose answer WaitSent takes.
    void PutShared(xcb_window_t aWindow, uint32_t aSegment, int aWidth, int aHeight, const RECT& aPart);

    CKwX11Display& m_Display;
    HWND m_Window;
    DWORD m_ThreadId;
    std::atomic<xcb_window_t> m_Id{0};
    bool m_Override = false;
    std::u16string m_Title;
    HICON m_Icon = nullptr;
    bool m_Attention = false;
    xcb_window_t m_Owner = 0;
    // The geometry we asked for last, and the request's sequence: events older than it are answers to it.
    std::mutex m_Mutex;
    RECT m_Asked{};
    uint32_t m_AskedSequence = 0;
    RECT m_Damage{};
    bool m_Sent = false;
    xcb_get_input_focus_cookie_t m_SentCookie{};
    uint32_t m_Segment = 0;
    void* m_ShmAddress = nullptr;
    size_t m_ShmBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
};

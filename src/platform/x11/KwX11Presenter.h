#pragma once
// The X11 presenter of the window layer (KwUserPresenter.h): each shown top-level window of the layer as an X
// window (CKwX11Window), its paints sent from its own thread once a pass of that thread's loop, and what the person
// does on the display turned into the layer's injected input by an event thread (CKwX11ThreadSource carries it to
// the windows' threads). One instance per process, made when kwuser loads the library; it lives as long as the
// process.
//
// Threads: Changed, Painted and Pass on the window's thread; the other calls on any thread.
#include <xcb/xcb.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformMsgQueueHooks.h"
#include "KwX11Clipboard.h"
#include "KwX11Display.h"
#include "KwX11Export.h"
#include "KwX11ThreadSource.h"

class CKwX11Window;

class KW_X11_EXPORT CKwX11Presenter : public IKwWindowGoneObserver
{
public:
    static CKwX11Presenter& Instance();

    // Connects and starts the event thread; false (one log line) without a display.
    bool Open();
    void Changed(HWND aWindow);
    void Painted(HWND aWindow, const RECT& aRect);
    void Capture(HWND aWindow);
    void Cursor(UINT aCursorId);
    // A surface in shared memory the display reads without a copy; NULL without MIT-SHM on this machine.
    HBITMAP NewSurface(HWND aWindow, int aWidth, int aHeight);
    // The layer is about to draw into the window's surface: waits until the display has read the last image.
    void Drawing(HWND aWindow);
    CKwX11Clipboard& Clipboard() { return m_Clipboard; }
    // Grabs (or lets go of) a hot key on the root window, with and without Caps Lock and Num Lock: false, with
    // nothing grabbed, when another client holds it (KwX11HotKeys.cpp).
    bool GrabHotKey(UINT aModifiers, UINT aVirtualKey, bool aGrab);
    // Input made on the display through XTest (KwX11FakeInput.cpp): false without the extension.
    bool FakeMouse(UINT aAction, LONG aX, LONG aY, int aWheel);
    bool FakeKey(UINT aVirtualKey, bool aDown);
    bool HasXTest();

    // A look of aThreadId's queue: its windows' damage goes out.
    void Pass(DWORD aThreadId);
    void OnWindowGone(HWND aWindow) override;

    // A round trip: the server has done every request sent before (tests, before they look at the display).
    void Settle();
    // The X window that shows aWindow, 0 for none.
    xcb_window_t XWindowOf(HWND aWindow);
    CKwX11Display& Display() { return m_Display; }

private:
    CKwX11Presenter() = default;
    void Run();
    void Handle(xcb_generic_event_t* aEvent, xcb_generic_event_t** aNext);
    void PushTo(xcb_window_t aWindow, CKwX11Input aInput);
    // A key event of a grab on the root window: a press goes to the layer's hot keys.
    void HotKeyEvent(const xcb_key_press_event_t& aEvent);
    std::shared_ptr<CKwX11Window> Find(HWND aWindow);
    std::shared_ptr<CKwX11Window> FindX(xcb_window_t aWindow);
    CKwX11ThreadSource* SourceOf(DWORD aThreadId);
    void Restack();
    void SetMonitors();

    CKwX11Display m_Display;
    CKwX11Clipboard m_Clipboard{m_Display};
    std::thread m_Events;
    std::mutex m_Mutex;
    bool m_Open = false;
    std::map<HWND, std::shared_ptr<CKwX11Window>> m_Windows;
    // Never freed: a thread's queue may still hold it.
    std::map<DWORD, CKwX11ThreadSource*> m_Sources;
    std::vector<xcb_window_t> m_Stack;
    HWND m_Grabbed = nullptr;
    std::atomic<xcb_window_t> m_Focused{0};
    xcb_cursor_t m_Cursor = 0;
};

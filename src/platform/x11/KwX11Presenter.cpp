/*
 * Joins the window layer to the X display in both directions. Loading the library registers a
 * table of calls, through which the layer opens the display, reports changed and painted windows
 * and asks for surfaces, cursors and capture. The other way, one detached thread runs the event
 * loop: Handle turns X events into CKwX11Input records and PushTo queues them for the thread that
 * owns the window. Pass presents the windows of one thread. m_Mutex guards the window and source
 * maps and is not recursive, so Find, FindX and SourceOf must be called without holding it.
 */
#include "KwX11Presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>

#include "KwGdiBitmaps.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "KwUserPresenter.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "KwX11Keys.h"
#include "KwX11ThreadSource.h"
#include "KwX11Window.h"

namespace {

bool OnOwnThread(HWND aWindow)
{
    return GetWindowThreadProcessId(aWindow, nullptr) == GetCurrentThreadId();
}

// The layer's table of the presenter, filled when the library is loaded.
const KwPlatformPresenter kPresenter = {
    [] { return CKwX11Presenter::Instance().Open(); },
    [](HWND aWindow) { CKwX11Presenter::Instance().Changed(aWindow); },
    [](HWND aWindow, const RECT& aRect) { CKwX11Presenter::Instance().Painted(aWindow, aRect); },
    [](HWND aWindow, int aWidth, int aHeight) {
        return CKwX11Presenter::Instance().NewSurface(aWindow, aWidth, aHeight);
    },
    [](HWND aWindow) { CKwX11Presenter::Instance().Drawing(aWindow); },
    [](HWND aWindow) { CKwX11Presenter::Instance().Capture(aWindow); },
    [](UINT aCursorId) { CKwX11Presenter::Instance().Cursor(aCursorId); },
    [](const std::u16string& aText) { CKwX11Presenter::Instance().Clipboard().Set(aText); },
    [](std::u16string& aText) { return CKwX11Presenter::Instance().Clipboard().Get(aText); },
    [](UINT aModifiers, UINT aKey, bool aGrab) {
        return CKwX11Presenter::Instance().GrabHotKey(aModifiers, aKey, aGrab);
    },
    [](UINT aAction, LONG aX, LONG aY, int aWheel) {
        return CKwX11Presenter::Instance().FakeMouse(aAction, aX, aY, aWheel);
    },
    [](UINT aVirtualKey, bool aDown) { return CKwX11Presenter::Instance().FakeKey(aVirtualKey, aDown); },
};

// Runs while the library is being loaded and only hands over the table; the display is not
// contacted until the layer calls Open through it.
__attribute__((constructor)) void RegisterPresenter()
{
    KwPlatformSetPresenter(&kPresenter);
}

} // namespace

CKwX11Presenter& CKwX11Presenter::Instance()
{
    // Never destroyed: the event thread and the queues' sources use it until the process ends.
    static CKwX11Presenter* presenter = new CKwX11Presenter;
    return *presenter;
}

// Later calls find m_Open set and return true without connecting again. The lock is held
// throughout, so a second thread waits for the outcome of the first.
bool CKwX11Presenter::Open()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Open)
        return true;
    std::string why;
    if (!m_Display.Open(why)) {
        KwX11Note(why + ": headless");
        return false;
    }
    m_Clipboard.Open();
    KwPlatformAddWindowGoneObserver(this);
    // The thread starts last because its loop uses the display and the clipboard at once. It is
    // detached since nobody joins it: the loop ends when the connection does, or with the process.
    m_Events = std::thread([this] { Run(); });
    m_Events.detach();
    m_Open = true;
    return true;
}

// Asks RandR for the active monitors and falls back to the whole screen when the extension is
// absent, the request fails or the list is empty. Sizes become edges: 1920x1080 at 1920,0 is the
// rectangle 1920,0,3840,1080.
void CKwX11Presenter::SetMonitors()
{
    const xcb_screen_t* screen = m_Display.Screen();
    std::vector<RECT> monitors;
    xcb_connection_t* c = m_Display.Connection();
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        xcb_randr_get_monitors_reply_t* reply =
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
        if (reply != nullptr) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                RECT r{it.data->x, it.data->y, it.data->x + it.data->width, it.data->y + it.data->height};
                // The primary one first: it holds the point 0,0 of the layer's screen.
                if (it.data->primary)
                    monitors.insert(monitors.begin(), r);
                else
                    monitors.push_back(r);
            }
            std::free(reply);
        }
    }
    if (monitors.empty())
        monitors.push_back(RECT{0, 0, screen->width_in_pixels, screen->height_in_pixels});
    // At most two are passed on. The cut comes after the primary was moved to the front, so a
    // server listing A, B and primary P leaves P and A.
    monitors.resize(std::min<size_t>(monitors.size(), 2));
    KwPlatformSetMonitors(monitors.data(), static_cast<int>(monitors.size()));
}

// The returned reference keeps the window object alive after the lock is released, even if
// OnWindowGone erases the entry meanwhile.
std::shared_ptr<CKwX11Window> CKwX11Presenter::Find(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Windows.find(aWindow);
    return it != m_Windows.end() ? it->second : nullptr;
}

// The map is keyed by the layer's handle, so finding a window by its X id takes a walk over the
// entries.
std::shared_ptr<CKwX11Window> CKwX11Presenter::FindX(xcb_window_t aWindow)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& entry : m_Windows) {
        if (entry.second->Id() == aWindow)
            return entry.second;
    }
    return nullptr;
}

// The server works through a connection's requests in order, so a reply to this small request
// means the earlier ones on that connection were handled. The answer itself is not used, and a
// null one from a broken connection is fine to free.
void CKwX11Presenter::Settle()
{
    for (xcb_connection_t* c : {m_Display.Connection(), m_Display.PaintConnection()}) {
        if (c != nullptr)
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

xcb_window_t CKwX11Presenter::XWindowOf(HWND aWindow)
{
    std::shared_ptr<CKwX11Window> w = Find(aWindow);
    return w ? w->Id() : 0;
}

// Makes a thread's source on first use: the map inserts a null pointer for a new id, which is then
// filled in through the reference. Nothing here erases a source, so the raw pointer stays usable
// once the lock is released.
CKwX11ThreadSource* CKwX11Presenter::SourceOf(DWORD aThreadId)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    CKwX11ThreadSource*& source = m_Sources[aThreadId];
    if (source == nullptr)
        source = new CKwX11ThreadSource(*this, aThreadId);
    return source;
}

// Makes the X window the first time the layer's window is visible, then brings it and the stacking
// order up to date. Calls from a thread that does not own the window are dropped, so only the
// owner can add its entry and none is made twice between Find and the insertion.
void CKwX11Presenter::Changed(HWND aWindow)
{
    if (!m_Display.Alive() || !OnOwnThread(aWindow))
        return;
    std::shared_ptr<CKwX11Window> w = Find(aWindow);
    if (!w) {
        if (!IsWindowVisible(aWindow))
            return; // nothing to show yet
        DWORD thread = GetCurrentThreadId();
        w = std::make_shared<CKwX11Window>(m_Display, aWindow, thread);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Windows[aWindow] = w;
        }
        // This stays outside the locked block because SourceOf takes m_Mutex itself. A thread's
        // later windows pass the same source again.
        KwPlatformAddWaitSource(thread, SourceOf(thread));
    }
    HWND owner = GetWindow(aWindow, GW_OWNER);
    std::shared_ptr<CKwX11Window> ownerWindow = owner != nullptr ? Find(owner) : nullptr;
    // An owner that has no X window, such as one not shown yet, counts as no owner: 0.
    w->Sync(ownerWindow ? ownerWindow->Id() : 0);
    Restack();
}

void CKwX11Presenter::Painted(HWND aWindow, const RECT& aRect)
{
    if (std::shared_ptr<CKwX11Window> w = Find(aWindow))
        w->Damage(aRect);
}

namespace {

// A surface's shared memory: attached to the display while the surface lives.
struct CKwX11SurfaceMemory
{
    // A plain pointer is enough, as the display belongs to the presenter, which is never
    // destroyed.
    CKwX11Display* m_Display;
    uint32_t m_Segment;
    void* m_Address;
};

// Undoes NewSurface, either as the bitmap's release callback or directly when no bitmap could be
// made. The address is forgotten before it is unmapped, because a new segment may be mapped at the
// same place and must not be found under the old id. After a lost connection only the local side
// is left to release.
void ReleaseSurfaceMemory(void* aMemory)
{
    auto* memory = static_cast<CKwX11SurfaceMemory*>(aMemory);
    memory->m_Display->ForgetSegment(memory->m_Address);
    if (memory->m_Display->Alive()) {
        // The server runs this after every put that reads the segment.
        xcb_shm_detach(memory->m_Display->PaintConnection(), memory->m_Segment);
        xcb_flush(memory->m_Display->PaintConnection());
    }
    shmdt(memory->m_Address);
    delete memory;
}

} // namespace

HBITMAP CKwX11Presenter::NewSurface(HWND aWindow, int aWidth, int aHeight)
{
    (void)aWindow;
    if (!m_Display.Alive() || !m_Display.HasShm())
        return nullptr;
    // Four bytes a pixel and 16 more: 100 by 50 gives 20016. The width is widened before
    // multiplying, so the product is not computed in int.
    size_t bytes = static_cast<size_t>(aWidth) * 4 * static_cast<size_t>(aHeight) + 16;
    void* address = nullptr;
    uint32_t segment = 0;
    // Without it (a display on another machine) the surface is copied into a segment of the window's, or sent
    // plainly.
    if (!m_Display.AttachSegment(bytes, address, segment))
        return nullptr;
    auto* memory = new CKwX11SurfaceMemory{&m_Display, segment, address};
    m_Display.RememberSegment(address, segment);
    // On success the bitmap owns the memory record and frees it through the callback. On null it
    // is released here, which counts on the callback not having run already.
    HBITMAP surface = KwPlatformCreateDibOver(aWidth, aHeight, address, bytes, &ReleaseSurfaceMemory, memory);
    if (surface == nullptr)
        ReleaseSurfaceMemory(memory);
    return surface;
}

void CKwX11Presenter::Drawing(HWND aWindow)
{
    if (std::shared_ptr<CKwX11Window> w = Find(aWindow))
        w->WaitRead();
}

// Collects the thread's windows under the lock but presents them after releasing it, so other
// threads are not held up and the references keep the windows alive.
void CKwX11Presenter::Pass(DWORD aThreadId)
{
    if (!m_Display.Alive())
        return;
    std::vector<std::shared_ptr<CKwX11Window>> mine;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& entry : m_Windows) {
            if (entry.second->ThreadId() == aThreadId)
                mine.push_back(entry.second);
        }
    }
    HWND active = GetActiveWindow();
    for (const std::shared_ptr<CKwX11Window>& w : mine) {
        w->Present();
        // Keys go where the layer's active window is.
        if (w->Handle() == active && w->Id() != 0 && w->Id() != m_Focused) {
            m_Focused = w->Id();
            w->Focus();
        }
    }
}

// Skips top-level windows that have no X window and sends nothing when the order equals the last
// one sent.
void CKwX11Presenter::Restack()
{
    // The layer's top-level order, top first, as the X windows' stacking order.
    std::vector<xcb_window_t> stack;
    for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t != nullptr; t = GetWindow(t, GW_HWNDNEXT)) {
        if (xcb_window_t id = XWindowOf(t))
            stack.push_back(id);
    }
    // Taken only now because XWindowOf locks the same mutex in the loop above.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (stack == m_Stack)
        return;
    m_Stack = stack;
    xcb_connection_t* c = m_Display.Connection();
    // For A, B, C from the top: A is raised above its siblings, B goes right below A, then C below
    // B. Each step relies on the window before it being in place already.
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i == 0) {
            uint32_t mode = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, stack[i], XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        } else {
            // The values must follow the order of the mask bits, sibling before stack mode.
            uint32_t values[] = {stack[i - 1], XCB_STACK_MODE_BELOW};
            xcb_configure_window(c, stack[i], XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
    }
    xcb_flush(c);
}

// A child is traced to its top-level window, since that is what m_Windows holds. Null, or a window
// without an X window, ends a grab made earlier; with none made, nothing is sent.
void CKwX11Presenter::Capture(HWND aWindow)
{
    if (!m_Display.Alive())
        return;
    HWND root = aWindow != nullptr ? GetAncestor(aWindow, GA_ROOT) : nullptr;
    std::shared_ptr<CKwX11Window> w = root != nullptr ? Find(root) : nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (w && w->Id() != 0) {
        w->Grab(true);
        m_Grabbed = root;
    } else if (m_Grabbed != nullptr) {
        // Any of our windows lets the grab go.
        m_Grabbed = nullptr;
        xcb_ungrab_pointer(m_Display.Connection(), XCB_CURRENT_TIME);
        xcb_flush(m_Display.Connection());
    }
}

// Equal cursors are filtered by X id, so two ids that share a glyph, as 32514 and 32650 do, cause
// no requests. The windows are copied out so that SetCursor runs without the lock.
void CKwX11Presenter::Cursor(UINT aCursorId)
{
    if (!m_Display.Alive())
        return;
    xcb_cursor_t cursor = m_Display.CursorFor(aCursorId);
    std::vector<std::shared_ptr<CKwX11Window>> all;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (cursor == m_Cursor)
            return;
        m_Cursor = cursor;
        for (auto& entry : m_Windows)
            all.push_back(entry.second);
    }
    for (const std::shared_ptr<CKwX11Window>& w : all)
        w->SetCursor(cursor);
}

void CKwX11Presenter::OnWindowGone(HWND aWindow)
{
    // Declared outside the locked block: if this is the last reference, the window is destroyed
    // after m_Mutex is released.
    std::shared_ptr<CKwX11Window> gone;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Windows.find(aWindow);
        if (it == m_Windows.end())
            return;
        gone = it->second;
        m_Windows.erase(it);
    }
    // The X window goes with the last reference (here, or after a pass that holds it).
}

// Takes the input by value, so filling in m_Window leaves the caller's copy alone and Handle can
// send it twice. Events for a window that is already gone are dropped.
void CKwX11Presenter::PushTo(xcb_window_t aWindow, CKwX11Input aInput)
{
    std::shared_ptr<CKwX11Window> w = FindX(aWindow);
    if (!w)
        return;
    aInput.m_Window = w->Handle();
    CKwX11ThreadSource* source;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Sources.find(w->ThreadId());
        if (it == m_Sources.end())
            return;
        source = it->second;
    }
    source->Push(aInput);
}

void CKwX11Presenter::Run()
{
    // Here, not in Open: the layer's windows are told of the new screen, and may paint, which asks for the presenter.
    SetMonitors();
    xcb_connection_t* c = m_Display.Connection();
    xcb_generic_event_t* next = nullptr;
    for (;;) {
        // An event that Handle took from the queue while looking ahead comes before a new one,
        // which keeps the order. Null from the wait means the connection has failed.
        xcb_generic_event_t* event = next != nullptr ? next : xcb_wait_for_event(c);
        next = nullptr;
        if (event == nullptr)
            break;
        // The event stays owned by this loop and is freed right after, so Handle must not keep a
        // pointer to it.
        Handle(event, &next);
        std::free(event);
    }
    if (m_Display.MarkLost())
        KwX11Note("the display's connection was lost: going on headless");
    // A clipboard read that waits for an answer ends now.
    m_Clipboard.Wake();
}

// Translates one event for the layer, after the clipboard has had first refusal. The mask 0x7f
// removes the bit that marks events sent by another client, so a client message arriving as 161 is
// matched as 33. The mouse cases leave m_Kind at its default.
void CKwX11Presenter::Handle(xcb_generic_event_t* aEvent, xcb_generic_event_t** aNext)
{
    if (m_Clipboard.Handle(aEvent))
        return;
    CKwX11Input in;
    switch (aEvent->response_type & 0x7f) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<xcb_expose_event_t*>(aEvent);
        in.m_Kind = CKwX11Input::EXPOSE;
        in.m_X = e->x;
        in.m_Y = e->y;
        in.m_Right = e->x + e->width;
        in.m_Bottom = e->y + e->height;
        PushTo(e->window, in);
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(aEvent);
        bool press = (aEvent->response_type & 0x7f) == XCB_BUTTON_PRESS;
        // Root coordinates, so the point does not depend on which window got the event.
        in.m_X = e->root_x;
        in.m_Y = e->root_y;
        switch (e->detail) {
        case 1:
            in.m_Action = press ? KW_MOUSE_LEFT_DOWN : KW_MOUSE_LEFT_UP;
            break;
        case 2:
            in.m_Action = press ? KW_MOUSE_MIDDLE_DOWN : KW_MOUSE_MIDDLE_UP;
            break;
        case 3:
            in.m_Action = press ? KW_MOUSE_RIGHT_DOWN : KW_MOUSE_RIGHT_UP;
            break;
        case 4:
        case 5:
            // A wheel notch is a press and a release of button 4 (away) or 5 (towards).
            if (!press)
                return;
            in.m_Action = KW_MOUSE_WHEEL;
            in.m_Wheel = e->detail == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
            break;
        // Other buttons, such as the extra ones on the side of a mouse, are dropped.
        default:
            return;
        }
        PushTo(e->event, in);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(aEvent);
        in.m_Action = KW_MOUSE_MOVE;
        in.m_X = e->root_x;
        in.m_Y = e->root_y;
        PushTo(e->event, in);
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        // Crossing is a move to the point: the layer's tracking sees the pointer come and go.
        auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(aEvent);
        // Crossings caused by a pointer grab starting or ending are skipped, as the pointer itself
        // did not move.
        if (e->mode != XCB_NOTIFY_MODE_NORMAL)
            return;
        in.m_Action = KW_MOUSE_MOVE;
        in.m_X = e->root_x;
        in.m_Y = e->root_y;
        PushTo(e->event, in);
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto* e = reinterpret_cast<xcb_key_press_event_t*>(aEvent);
        bool press = (aEvent->response_type & 0x7f) == XCB_KEY_PRESS;
        // Key events reported on the root window come from the hot keys' passive grabs and do not
        // go to a window's queue.
        if (e->event == m_Display.Screen()->root) {
            HotKeyEvent(*e);
            return;
        }
        if (!press) {
            // The server repeats a held key as release + press at the same time: that is one more press.
            xcb_generic_event_t* after = xcb_poll_for_queued_event(m_Display.Connection());
            // The event looked at has left xcb's queue, so it is passed on through aNext whether
            // it matches or not; otherwise it would be lost. On a match the release is swallowed
            // and Run handles the press next, so a held key gives down, down, down and a single
            // up.
            if (after != nullptr && (after->response_type & 0x7f) == XCB_KEY_PRESS) {
                auto* p = reinterpret_cast<xcb_key_press_event_t*>(after);
                if (p->detail == e->detail && p->time == e->time) {
                    *aNext = after;
                    return;
                }
            }
            *aNext = after;
        }
        uint32_t keysym = m_Display.Keysym(e->detail);
        UINT key = KwX11VirtualKey(keysym);
        // A key with a virtual key reports both press and release. Otherwise the character is
        // sent, on the press alone: keysym 0xe9 has no virtual key and arrives as the character
        // 0xe9.
        if (key != 0) {
            in.m_Kind = CKwX11Input::KEY;
            in.m_Key = key;
            in.m_Down = press;
        } else if (press && KwX11KeysymChar(keysym) != 0) {
            in.m_Kind = CKwX11Input::CHAR;
            in.m_Char = KwX11KeysymChar(keysym);
        } else {
            return;
        }
        PushTo(e->event, in);
        break;
    }
    case XCB_FOCUS_IN: {
        auto* e = reinterpret_cast<xcb_focus_in_event_t*>(aEvent);
        // A keyboard grab, a hot key's included, moves the focus for a moment; those reports are
        // no change of the active window.
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB)
            return;
        std::shared_ptr<CKwX11Window> w = FindX(e->event);
        if (!w || w->Handle() == GetActiveWindow())
            return;
        // Noted before the input is queued, so Pass does not ask for the focus this window already
        // has.
        m_Focused = e->event;
        in.m_Kind = CKwX11Input::WINDOW;
        in.m_Action = KW_WINDOW_ACTIVATE;
        PushTo(e->event, in);
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(aEvent);
        // The format is checked before data32 is read. The message only asks for the window to
        // close, and that request is passed on to the layer.
        if (e->type != m_Display.Atoms().m_Protocols || e->format != 32 ||
            e->data.data32[0] != m_Display.Atoms().m_DeleteWindow)
            return;
        in.m_Kind = CKwX11Input::WINDOW;
        in.m_Action = KW_WINDOW_CLOSE;
        PushTo(e->window, in);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(aEvent);
        std::shared_ptr<CKwX11Window> w = FindX(e->window);
        RECT place{};
        bool moved = false;
        bool sized = false;
        if (!w || !w->Configured(*e, aEvent->full_sequence, place, moved, sized))
            return;
        // Both flags may be set, which sends two inputs with the move first. A place of
        // 100,50,500,350 gives a move to 100,50 and then a size of 400 by 300.
        in.m_Kind = CKwX11Input::WINDOW;
        if (moved) {
            in.m_Action = KW_WINDOW_MOVED;
            in.m_X = place.left;
            in.m_Y = place.top;
            PushTo(e->window, in);
        }
        if (sized) {
            in.m_Action = KW_WINDOW_SIZED;
            in.m_X = place.right - place.left;
            in.m_Y = place.bottom - place.top;
            PushTo(e->window, in);
        }
        break;
    }
    case XCB_MAPPING_NOTIFY:
        m_Display.RefreshKeyboard(reinterpret_cast<xcb_mapping_notify_event_t*>(aEvent));
        break;
    // Errors of unchecked requests arrive as events of type 0 and end here too.
    default:
        break;
    }
}

// The presenter's side of the layer's hot keys: passive key grabs on the root window.
#include <cstdlib>
#include <vector>

#include "KwUserHotKeys.h"
#include "KwX11Keys.h"
#include "KwX11Presenter.h"

namespace {

uint16_t MaskOf(UINT aModifiers)
{
    uint16_t mask = 0;
    if ((aModifiers & MOD_ALT) != 0)
        mask |= XCB_MOD_MASK_1;
    if ((aModifiers & MOD_CONTROL) != 0)
        mask |= XCB_MOD_MASK_CONTROL;
    if ((aModifiers & MOD_SHIFT) != 0)
        mask |= XCB_MOD_MASK_SHIFT;
    if ((aModifiers & MOD_WIN) != 0)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock (Mod2 on the usual maps) must not stop a hot key: each combination is grabbed with both.
constexpr uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

bool CKwX11Presenter::GrabHotKey(UINT aModifiers, UINT aVirtualKey, bool aGrab)
{
    if (!m_Display.Alive())
        return true;
    xcb_connection_t* c = m_Display.Connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_window_t root = m_Display.Screen()->root;
    uint16_t mask = MaskOf(aModifiers);
    std::vector<xcb_keycode_t> codes;
    for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
        if (KwX11VirtualKey(m_Display.Keysym(static_cast<xcb_keycode_t>(code))) == aVirtualKey)
            codes.push_back(static_cast<xcb_keycode_t>(code));
    }
    if (!aGrab) {
        for (xcb_keycode_t code : codes) {
            for (uint16_t lock : kLocks)
                xcb_ungrab_key(c, code, root, mask | lock);
        }
        xcb_flush(c);
        return true;
    }
    // A key the keyboard map has not: nothing to grab, the layer's own presses still come.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : codes) {
        for (uint16_t lock : kLocks)
            cookies.push_back(
                xcb_grab_key_checked(c, 0, root, mask | lock, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        if (error != nullptr) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Our own grabs of the combination go again; another client's stay its own.
        for (xcb_keycode_t code : codes) {
            for (uint16_t lock : kLocks)
                xcb_ungrab_key(c, code, root, mask | lock);
        }
        xcb_flush(c);
    }
    return !refused;
}

void CKwX11Presenter::HotKeyEvent(const xcb_key_press_event_t& aEvent)
{
    if ((aEvent.response_type & 0x7f) != XCB_KEY_PRESS)
        return;
    UINT key = KwX11VirtualKey(m_Display.Keysym(aEvent.detail));
    if (key == 0)
        return;
    UINT modifiers = 0;
    if ((aEvent.state & XCB_MOD_MASK_1) != 0)
        modifiers |= MOD_ALT;
    if ((aEvent.state & XCB_MOD_MASK_CONTROL) != 0)
        modifiers |= MOD_CONTROL;
    if ((aEvent.state & XCB_MOD_MASK_SHIFT) != 0)
        modifiers |= MOD_SHIFT;
    if ((aEvent.state & XCB_MOD_MASK_4) != 0)
        modifiers |= MOD_WIN;
    KwPlatformHotKeyPressed(modifiers, key);
}

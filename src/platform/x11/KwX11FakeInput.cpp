// Input made on the display itself through XTest: the pointer moves and its buttons and the keys act as a person's
// would, for whichever client is under the pointer or has the keyboard (the layer's own windows hear of it through
// the event thread).
#include <xcb/xtest.h>

#include "KwUserInput.h"
#include "KwX11Keys.h"
#include "KwX11Presenter.h"

namespace {

// X buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel away from and towards the person.
uint8_t ButtonOf(UINT aAction)
{
    switch (aAction) {
    case KW_MOUSE_LEFT_DOWN:
    case KW_MOUSE_LEFT_UP:
        return 1;
    case KW_MOUSE_MIDDLE_DOWN:
    case KW_MOUSE_MIDDLE_UP:
        return 2;
    case KW_MOUSE_RIGHT_DOWN:
    case KW_MOUSE_RIGHT_UP:
        return 3;
    default:
        return 0;
    }
}

bool IsDown(UINT aAction)
{
    return aAction == KW_MOUSE_LEFT_DOWN || aAction == KW_MOUSE_MIDDLE_DOWN || aAction == KW_MOUSE_RIGHT_DOWN;
}

} // namespace

bool CKwX11Presenter::HasXTest()
{
    if (!m_Display.Alive())
        return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_Display.Connection(), &xcb_test_id);
    return ext != nullptr && ext->present != 0;
}

bool CKwX11Presenter::FakeMouse(UINT aAction, LONG aX, LONG aY, int aWheel)
{
    if (aAction > KW_MOUSE_WHEEL || !HasXTest())
        return false;
    xcb_connection_t* c = m_Display.Connection();
    const xcb_window_t root = m_Display.Screen()->root;
    // Buttons act where the display's pointer is: the layer's own point may not have caught up with a move yet.
    if (aAction == KW_MOUSE_MOVE) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(aX),
                            static_cast<int16_t>(aY), 0);
    } else if (aAction == KW_MOUSE_WHEEL) {
        // One press and release of button 4 or 5 per notch; a part of a notch still turns it once.
        const uint8_t button = aWheel > 0 ? 4 : 5;
        int notches = (aWheel > 0 ? aWheel : -aWheel) / WHEEL_DELTA;
        if (notches == 0 && aWheel != 0)
            notches = 1;
        for (int i = 0; i < notches && i < 100; ++i) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    } else if (const uint8_t button = ButtonOf(aAction)) {
        xcb_test_fake_input(c, IsDown(aAction) ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c);
    return true;
}

bool CKwX11Presenter::FakeKey(UINT aVirtualKey, bool aDown)
{
    if (!HasXTest())
        return false;
    xcb_connection_t* c = m_Display.Connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Virtual key to keysym to keycode: the first key of the map whose unshifted keysym stands for it.
    for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
        if (KwX11VirtualKey(m_Display.Keysym(static_cast<xcb_keycode_t>(code))) != aVirtualKey)
            continue;
        xcb_test_fake_input(c, aDown ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(code), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        return true;
    }
    KwX11Note("no key of the display stands for virtual key " + std::to_string(aVirtualKey));
    return true;
}

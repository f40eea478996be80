/*
 * Checks global hot keys on a virtual X display from both sides: a registered combination must
 * come to the test's window as WM_HOTKEY, and a key held by one X client must be refused to the
 * other. The fixture makes one logged pop-up and empties the log once start-up has settled, so the
 * ids a test reads come from its own actions. xdotool presses the keys, while a second xcb
 * connection plays the rival program.
 */
#include <xcb/xcb_keysyms.h>

#include "KwTestWindowLog.h"
#include "KwUserHotKeys.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"
#include "KwX11TestFixture.h"

namespace KwX11HotKeysCases {

// A second client that grabs a key on the root window itself, as another program's hot key does.
class CKwX11Grabber
{
public:
    explicit CKwX11Grabber(const std::string& aDisplay) : m_C(xcb_connect(aDisplay.c_str(), nullptr))
    {
        m_Keys = xcb_key_symbols_alloc(m_C);
    }
    ~CKwX11Grabber()
    {
        xcb_key_symbols_free(m_Keys);
        xcb_disconnect(m_C);
    }
    CKwX11Grabber(const CKwX11Grabber&) = delete;
    CKwX11Grabber& operator=(const CKwX11Grabber&) = delete;
    // True when the grab of the keysym with the modifier mask went through.
    bool Grab(xcb_keysym_t aKeysym, uint16_t aMask)
    {
        // The list is allocated for the caller and ends in XCB_NO_SYMBOL, so both exits free it.
        // Only the first key code that carries the keysym is grabbed.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_Keys, aKeysym);
        if (codes == nullptr || codes[0] == XCB_NO_SYMBOL) {
            std::free(codes);
            return false;
        }
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_C)).data->root;
        // The checked request blocks until the server's verdict is known: null for success, or an
        // error, as when another client already holds the same key and mask.
        xcb_generic_error_t* error = xcb_request_check(
            m_C, xcb_grab_key_checked(m_C, 0, root, aMask, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(codes);
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* m_C;
    xcb_key_symbols_t* m_Keys = nullptr;
};

class KwX11HotKeysTest : public KwX11Test
{
protected:
    void SetUp() override
    {
        KwX11Test::SetUp();
        // A fatal failure or skip in the base SetUp only leaves that function, so it is tested
        // here before a window is made.
        if (HasFatalFailure() || IsSkipped())
            return;
        const char* cls = CKwTestWindowLog::RegisterClass("KwX11Logged", 0);
        m_Window = CreateWindowExA(0, cls, "Hot keys", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                                   nullptr, nullptr);
        Settle();
        CKwTestWindowLog::Instance().Clear();
    }
    void TearDown() override
    {
        if (m_Window != nullptr)
            DestroyWindow(m_Window);
        KwX11Test::TearDown();
    }
    // The ids of the WM_HOTKEY messages the window got.
    std::vector<WPARAM> HotKeys()
    {
        std::vector<WPARAM> out;
        for (const CKwLogged& entry : CKwTestWindowLog::Instance().All()) {
            if (entry.m_Window == m_Window && entry.m_Message == WM_HOTKEY)
                out.push_back(entry.m_WParam);
        }
        return out;
    }

    HWND m_Window = nullptr;
};

TEST_F(KwX11HotKeysTest, KeysPressedOnTheDisplayReachTheRegistrationWhoeverHasTheKeyboard)
{
    ASSERT_TRUE(RegisterHotKey(m_Window, 100, MOD_ALT, '1'));
    ASSERT_TRUE(RegisterHotKey(m_Window, 101, MOD_CONTROL | MOD_SHIFT, VK_F4));
    // The keyboard is with the root window, not with ours.
    CKwX11Other other(m_Xvfb.Display());
    Tool({"xdotool", "windowfocus", std::to_string(other.Root())});
    // Keys to press and the ids expected for them. The third row holds near misses: no Alt,
    // another digit, no Shift.
    struct
    {
        std::vector<std::string> keys;
        std::vector<WPARAM> ids;
    } cases[] = {
        {{"alt+1"}, {100}},
        {{"ctrl+shift+F4"}, {101}},
        {{"1", "alt+2", "ctrl+F4"}, {}},
        // Caps Lock on does not stop it.
        {{"Caps_Lock", "alt+1", "Caps_Lock"}, {100}},
    };
    for (const auto& c : cases) {
        CKwTestWindowLog::Instance().Clear();
        std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
        argv.insert(argv.end(), c.keys.begin(), c.keys.end());
        // A marker that is always taken ends the wait.
        argv.push_back("alt+9");
        ASSERT_TRUE(RegisterHotKey(m_Window, 199, MOD_ALT, '9'));
        Tool(argv);
        // The marker is pressed last, so once 199 is the last id the row's own hot keys are logged
        // before it. For alt+1 the log gives {100, 199}, and {100} is left to compare; a row that
        // expects nothing needs no fixed wait.
        EXPECT_TRUE(PumpUntil([&] {
            std::vector<WPARAM> got = HotKeys();
            return !got.empty() && got.back() == 199;
        })) << c.keys[0];
        std::vector<WPARAM> got = HotKeys();
        if (!got.empty())
            got.pop_back();
        EXPECT_EQ(got, c.ids) << c.keys[0];
        ASSERT_TRUE(UnregisterHotKey(m_Window, 199));
    }
}

TEST_F(KwX11HotKeysTest, AKeyAnotherProgramHoldsIsRefusedAndOursIsFreedForOthers)
{
    CKwX11Grabber other(m_Xvfb.Display());
    ASSERT_TRUE(other.Grab('5', XCB_MOD_MASK_1));
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(m_Window, 100, MOD_ALT, '5'));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);

    ASSERT_TRUE(RegisterHotKey(m_Window, 100, MOD_ALT, '1'));
    EXPECT_FALSE(other.Grab('1', XCB_MOD_MASK_1));
    ASSERT_TRUE(UnregisterHotKey(m_Window, 100));
    // The two connections have no order between them, so the release must have reached the server
    // before the other client tries the key.
    Presenter().Settle();
    EXPECT_TRUE(other.Grab('1', XCB_MOD_MASK_1));
    // A destroyed window lets its keys go too.
    ASSERT_TRUE(RegisterHotKey(m_Window, 100, MOD_ALT, '2'));
    DestroyWindow(m_Window);
    m_Window = nullptr;
    Presenter().Settle();
    EXPECT_TRUE(other.Grab('2', XCB_MOD_MASK_1));
}

} // namespace KwX11HotKeysCases

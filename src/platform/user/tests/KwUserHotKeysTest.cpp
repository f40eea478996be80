/*
 * Registers hot keys, injects key presses and checks who receives WM_HOTKEY and whether the focus
 * window still sees the key. The fixture makes two logged windows and gives the first the focus;
 * Press plays a combination and runs the queue, then HotKeys and Count read the log. Injected key
 * state and the log are shared between tests, so SetUp clears the log and TearDown lets the
 * modifiers go. Registrations on a window end when it is destroyed, while the one made for the
 * thread is removed by its own test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "KwPlatformTestPump.h"
#include "KwTestWindowLog.h"
#include "KwUserHotKeys.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

namespace KwUserHotKeysCases {

CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

class KwUserHotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* cls = CKwTestWindowLog::RegisterClass("KwTestLogged", 0);
        for (HWND& w : m_Windows)
            w = CreateWindowExA(0, cls, "w", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        // The first window takes the keys that no hot key claims. The queue is run before the log
        // is cleared, so messages from creation and focus do not count in the test.
        SetFocus(m_Windows[0]);
        KwPlatformSettle({}, 2000);
        Log().Clear();
    }
    void TearDown() override
    {
        // A test may have destroyed one of the windows itself, hence the IsWindow check.
        for (HWND w : m_Windows) {
            if (IsWindow(w))
                DestroyWindow(w);
        }
        // A modifier left down by a test that stopped early would change the combinations of the
        // next one.
        for (UINT key : {VK_MENU, VK_CONTROL, VK_SHIFT})
            KwPlatformInjectKey(key, false);
    }
    // Presses aKey with the modifier keys held, lets all go, and runs the queue.
    static void Press(std::initializer_list<UINT> aHeld, UINT aKey)
    {
        for (UINT key : aHeld)
            KwPlatformInjectKey(key, true);
        KwPlatformInjectKey(aKey, true);
        KwPlatformInjectKey(aKey, false);
        // The modifiers go up after the key, so they are held for the whole press.
        for (UINT key : aHeld)
            KwPlatformInjectKey(key, false);
        KwPlatformSettle({}, 2000);
    }
    // The WM_HOTKEY messages a window got, as (id, lParam).
    static std::vector<std::pair<WPARAM, LPARAM>> HotKeys(HWND aWindow)
    {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const CKwLogged& entry : Log().All()) {
            if (entry.m_Window == aWindow && entry.m_Message == WM_HOTKEY)
                out.emplace_back(entry.m_WParam, entry.m_LParam);
        }
        return out;
    }
    static size_t Count(HWND aWindow, UINT aMessage)
    {
        size_t n = 0;
        for (UINT m : Log().Messages(aWindow))
            n += m == aMessage ? 1 : 0;
        return n;
    }

    HWND m_Windows[2] = {};
};

TEST_F(KwUserHotKeysTest, APressOfTheCombinationComesAsTheRegistrationsMessageAndNotAsAKey)
{
    HWND w = m_Windows[0];
    ASSERT_TRUE(RegisterHotKey(w, 100, MOD_ALT, '1'));
    ASSERT_TRUE(RegisterHotKey(m_Windows[1], 7, MOD_CONTROL | MOD_SHIFT, VK_F4));
    struct
    {
        std::initializer_list<UINT> held;
        UINT key;
        HWND to; // NULL: no hot key
    } cases[] = {
        {{VK_MENU}, '1', w},
        {{VK_CONTROL, VK_SHIFT}, VK_F4, m_Windows[1]},
        {{}, '1', nullptr}, // without its modifier
        {{VK_MENU, VK_SHIFT}, '1', nullptr}, // with one more
        {{VK_CONTROL}, VK_F4, nullptr}, // with one less
        {{VK_MENU}, '2', nullptr}, // another key
    };
    for (const auto& c : cases) {
        Log().Clear();
        Press(c.held, c.key);
        SCOPED_TRACE(c.key);
        for (HWND window : m_Windows)
            EXPECT_EQ(HotKeys(window).size(), window == c.to ? 1u : 0u);
        // The focus window sees the key only when no hot key took it.
        size_t downs = Count(w, WM_KEYDOWN) + Count(w, WM_SYSKEYDOWN);
        // The modifiers' own presses reach the focus window in any case. Ctrl+Shift+F4 is taken
        // and leaves 2 downs; Alt+Shift+1 matches nothing and gives 2 + 1 = 3. Both messages are
        // counted, since keys pressed with Alt arrive as WM_SYSKEYDOWN.
        EXPECT_EQ(downs, c.held.size() + (c.to == nullptr ? 1 : 0));
    }
    Log().Clear();
    Press({VK_MENU}, '1');
    auto got = HotKeys(w);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 100u);
    // The modifiers are in the low word and the key in the high word: MOD_ALT is 1 and '1' is
    // 0x31, so lParam is 0x00310001.
    EXPECT_EQ(got[0].second, MAKELPARAM(MOD_ALT, '1'));
}

TEST_F(KwUserHotKeysTest, ACombinationIsHeldByOneRegistrationUntilItIsLetGo)
{
    HWND w = m_Windows[0];
    HWND other = m_Windows[1];
    ASSERT_TRUE(RegisterHotKey(w, 100, MOD_ALT, '1'));
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(other, 100, MOD_ALT, '1'));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    // MOD_NOREPEAT is no part of the combination.
    EXPECT_FALSE(RegisterHotKey(other, 1, MOD_ALT | MOD_NOREPEAT, '1'));

    // The same window and id again moves the registration to the new combination.
    ASSERT_TRUE(RegisterHotKey(w, 100, MOD_ALT, '5'));
    EXPECT_TRUE(RegisterHotKey(other, 1, MOD_ALT, '1'));
    // Both combinations are pressed, and each window ends with one message: Alt+5 goes to the
    // first, and Alt+1, freed by the move, to the other.
    Press({VK_MENU}, '5');
    Press({VK_MENU}, '1');
    EXPECT_EQ(HotKeys(w).size(), 1u);
    EXPECT_EQ(HotKeys(other).size(), 1u);

    EXPECT_TRUE(UnregisterHotKey(w, 100));
    SetLastError(0);
    EXPECT_FALSE(UnregisterHotKey(w, 100));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);
    Log().Clear();
    Press({VK_MENU}, '5');
    EXPECT_TRUE(HotKeys(w).empty());

    // A destroyed window's registrations end with it.
    DestroyWindow(other);
    // Alt+1 belonged to the destroyed window, so this succeeds only if its registration went with
    // it.
    EXPECT_TRUE(RegisterHotKey(w, 101, MOD_ALT, '1'));
}

TEST_F(KwUserHotKeysTest, BadArgumentsAndOtherThreadsWindowsAreRefused)
{
    struct
    {
        HWND window;
        UINT modifiers;
        UINT key;
        long error;
    } cases[] = {
        {reinterpret_cast<HWND>(0x7777), MOD_ALT, '1', ERROR_INVALID_WINDOW_HANDLE},
        {m_Windows[0], MOD_ALT, 0, ERROR_INVALID_PARAMETER},
        {m_Windows[0], MOD_ALT, 0xFF, ERROR_INVALID_PARAMETER},
        {m_Windows[0], 0x10, '1', ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Cleared first, so an error left by an earlier case cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(RegisterHotKey(c.window, 1, c.modifiers, c.key));
        EXPECT_EQ(GetLastError(), c.error);
    }
    BOOL fromThere = TRUE;
    // The window belongs to the test's thread, and a registration from another thread is refused.
    // The flag starts as TRUE, so a thread that did nothing would fail the test.
    std::thread([&] { fromThere = RegisterHotKey(m_Windows[0], 1, MOD_ALT, '1'); }).join();
    EXPECT_FALSE(fromThere);
}

TEST_F(KwUserHotKeysTest, AHeldKeyRepeatsUnlessTheRegistrationSaysNoRepeat)
{
    ASSERT_TRUE(RegisterHotKey(m_Windows[0], 1, MOD_CONTROL, 'A'));
    ASSERT_TRUE(RegisterHotKey(m_Windows[1], 2, MOD_CONTROL | MOD_NOREPEAT, 'B'));
    for (UINT key : {'A', 'B'}) {
        KwPlatformInjectKey(VK_CONTROL, true);
        // Three downs without an up between them are what a held key looks like: the plain
        // registration gets 3 messages, the one with MOD_NOREPEAT just the first.
        for (int i = 0; i < 3; ++i)
            KwPlatformInjectKey(key, true);
        KwPlatformInjectKey(key, false);
        KwPlatformInjectKey(VK_CONTROL, false);
    }
    KwPlatformSettle({}, 2000);
    EXPECT_EQ(HotKeys(m_Windows[0]).size(), 3u);
    EXPECT_EQ(HotKeys(m_Windows[1]).size(), 1u);
}

TEST_F(KwUserHotKeysTest, AThreadsOwnRegistrationPostsToItsQueue)
{
    ASSERT_TRUE(RegisterHotKey(nullptr, 9, MOD_WIN, 'E'));
    // The result tells whether a registration took the combination: true here, false after the
    // removal below.
    EXPECT_TRUE(KwPlatformHotKeyPressed(MOD_WIN, 'E'));
    MSG msg{};
    // The handle -1 picks messages posted to the thread itself, those whose hwnd is NULL.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_TRUE(UnregisterHotKey(nullptr, 9));
    EXPECT_FALSE(KwPlatformHotKeyPressed(MOD_WIN, 'E'));
}

} // namespace KwUserHotKeysCases

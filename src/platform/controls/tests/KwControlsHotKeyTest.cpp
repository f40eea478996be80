// "msctls_hotkey32": the key typed with its modifiers, its word and its name.
#include <gtest/gtest.h>

#include "KwControlsHotKey.h"
#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwTestWindowGolden.h"

using namespace KwControlsTestKit;

namespace KwControlsHotKeyCases {

// Presses aKey with the modifiers held, lets all go; each key is taken before the next (the key state is the
// one after the last injected key).
void Type(std::initializer_list<UINT> aHeld, UINT aKey)
{
    auto key = [](UINT aKey, bool aDown) {
        KwPlatformInjectKey(aKey, aDown);
        Pump();
    };
    for (UINT held : aHeld)
        key(held, true);
    key(aKey, true);
    key(aKey, false);
    for (UINT held : aHeld)
        key(held, false);
}

TEST(KwControlsHotKeyTest, TheKeyTypedWithItsModifiersBecomesTheFieldsWord)
{
    CKwParent parent;
    HWND field = parent.Make(HOTKEY_CLASSA, u"", WS_BORDER, RECT{10, 10, 150, 30}, 18053);
    ASSERT_NE(field, nullptr);
    SetFocus(field);
    Pump();
    struct
    {
        std::initializer_list<UINT> held;
        UINT key;
        WORD word;
        const char16_t* text;
    } cases[] = {
        {{VK_MENU}, '1', MAKEWORD('1', HOTKEYF_ALT), u"Alt + 1"},
        {{VK_CONTROL, VK_SHIFT}, 'A', MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT), u"Ctrl + Shift + A"},
        {{}, VK_F4, MAKEWORD(VK_F4, 0), u"F4"},
        {{}, VK_BACK, 0, u"None"}, // alone it empties the field
        {{VK_CONTROL}, VK_HOME, MAKEWORD(VK_HOME, HOTKEYF_CONTROL), u"Ctrl + Home"},
    };
    for (const auto& c : cases) {
        Log().Clear();
        Type(c.held, c.key);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SendMessageW(field, HKM_GETHOTKEY, 0, 0), c.word);
        EXPECT_EQ(KwPlatformHotKeyText(c.word), c.text);
        EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{18053, EN_CHANGE}}));
    }
    // Set by its owner: no notice, the same word back.
    Log().Clear();
    SendMessageW(field, HKM_SETHOTKEY, MAKEWORD('4', HOTKEYF_ALT), 0);
    EXPECT_EQ(SendMessageW(field, HKM_GETHOTKEY, 0, 0), MAKEWORD('4', HOTKEYF_ALT));
    EXPECT_TRUE(parent.Commands().empty());
    // Modifiers alone change nothing.
    KwPlatformInjectKey(VK_SHIFT, true);
    Pump();
    KwPlatformInjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(SendMessageW(field, HKM_GETHOTKEY, 0, 0), MAKEWORD('4', HOTKEYF_ALT));
    EXPECT_TRUE(parent.Commands().empty());
}

TEST(KwControlsHotKeyTest, TheFieldShowsTheKeysName)
{
    CKwParent parent(160, 40);
    HWND field = parent.Make(HOTKEY_CLASSA, u"", 0, RECT{10, 10, 150, 30}, 18053, WS_EX_CLIENTEDGE);
    SendMessageW(field, HKM_SETHOTKEY, MAKEWORD('2', HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
    Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(field, "hotkey-ctrl-alt-2"));
}

} // namespace KwControlsHotKeyCases

// The rich edit box driven by injected keys and clicks: paste cut to the limit, the read-only menu, Enter to the
// parent, the parent's extra menu item, the built-in menu labels and the format applied as the user types.
#include <gtest/gtest.h>

#include <filesystem>

#include "CURichEditCtrl.h"
#include "KwControlsTestKit.h"
#include "KwPlatformDebug.h"
#include "KwUserClipboard.h"
#include "KwTestTempDir.h"
#include "KwUserMenus.h"
#include "internal/UNModule.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace CURichEditCtrlTests {

using namespace KwControlsTestKit;

namespace {

void PutOnClipboard(const char16_t* aText)
{
    size_t n = std::char_traits<char16_t>::length(aText);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(memory), aText, (n + 1) * sizeof(char16_t));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

void Select(HWND aEdit, LONG aFrom, LONG aTo)
{
    CHARRANGE range{aFrom, aTo};
    SendMessageW(aEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

CHARRANGE Selection(HWND aEdit)
{
    CHARRANGE range{};
    SendMessageW(aEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

void CtrlKey(UINT aKey)
{
    KwPlatformInjectKey(VK_CONTROL, true);
    Key(aKey);
    KwPlatformInjectKey(VK_CONTROL, false);
    Pump();
}

// The box's context menu as shown (its command chosen beforehand), after a right click.
std::vector<KwPlatformMenuRecord> ContextMenu(HWND aBox, UINT aCommand = 0)
{
    KwPlatformMenuClearRecords();
    KwPlatformMenuPushCommand(aCommand);
    MouseAt(aBox, KW_MOUSE_RIGHT_DOWN, 20, 20);
    MouseAt(aBox, KW_MOUSE_RIGHT_UP, 20, 20);
    return KwPlatformMenuRecords();
}

struct CUBox
{
    explicit CUBox(DWORD aStyle = 0)
    {
        m_Edit.Create(m_Parent.Window(), RECT{10, 10, 290, 110}, reinterpret_cast<LPCWSTR>(u""),
                      WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | aStyle, 0, 7);
        SetFocus(m_Edit.m_hWnd);
        Pump();
        Log().Clear();
    }
    HWND Window() const { return m_Edit.m_hWnd; }
    void SetText(const char16_t* aText) { SetWindowTextW(Window(), reinterpret_cast<LPCWSTR>(aText)); }

    // The box outlives its window: the parent, made after it, goes first and takes the window with it.
    CURichEditCtrl m_Edit;
    CKwParent m_Parent;
};

} // namespace

TEST(CURichEditCtrlTest, PasteIsCutToTheRoomTheLimitLeaves)
{
    struct CUCase
    {
        long m_Limit;
        const char16_t* m_Text;
        LONG m_From, m_To;
        const char16_t* m_Expected;
        const char* m_Line;
    } cases[] = {
        // 8 characters with 3 selected under a limit of 10: five of the eight pasted characters fit.
        {10, u"12345678", 2, 5, u"12abcde678",
         "wideuilib, OnPaste, MaxChar: 10, OldLen: 5, Limit: 5, StrLen: 8, Lenght: 5\n"},
        {8, u"12345678", 8, 8, u"12345678",
         "wideuilib, OnPaste, MaxChar: 8, OldLen: 8, Limit: 0, StrLen: 8, Lenght: 0\n"},
        {4, u"12345678", 8, 8, u"12345678",
         "wideuilib, OnPaste, MaxChar: 4, OldLen: 8, Limit: 0, StrLen: 8, Lenght: 0\n"},
        {0, u"12", 2, 2, u"12abcdefgh", ""},
    };
    for (const CUCase& c : cases) {
        SCOPED_TRACE(c.m_Limit);
        CUBox box;
        box.SetText(c.m_Text);
        if (c.m_Limit > 0) {
            box.m_Edit.LimitText(c.m_Limit);
        }
        Select(box.Window(), c.m_From, c.m_To);
        PutOnClipboard(u"abcdefgh");
        KwPlatformDebugCaptureStart();
        CtrlKey('V');
        KwPlatformDebugCaptureStop();
        EXPECT_EQ(TextOf(box.Window()), c.m_Expected);
        EXPECT_EQ(KwPlatformDebugCaptureTake(), c.m_Line);
    }
}

TEST(CURichEditCtrlTest, ReadOnlyBoxRefusesPasteAndGraysCutWhileCopyFollowsTheSelection)
{
    CUBox box(ES_READONLY);
    box.SetText(u"fixed text");
    PutOnClipboard(u"more");
    CtrlKey('V');
    EXPECT_EQ(TextOf(box.Window()), u"fixed text");
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        Select(box.Window(), 0, selected ? 5 : 0);
        std::vector<KwPlatformMenuRecord> records = ContextMenu(box.Window());
        ASSERT_EQ(records.size(), 1u);
        const std::vector<KwPlatformMenuItemRecord>& items = records[0].m_Items;
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0].m_Id, 0xE123u);
        EXPECT_EQ(items[0].m_State & MF_GRAYED, MF_GRAYED);
        EXPECT_EQ(items[1].m_Id, 0xE122u);
        EXPECT_EQ(items[1].m_State & MF_GRAYED, selected ? 0u : MF_GRAYED);
        EXPECT_EQ(items[2].m_State & MF_SEPARATOR, MF_SEPARATOR);
        EXPECT_EQ(items[3].m_Id, 0xE125u);
        EXPECT_EQ(items[3].m_State & MF_GRAYED, MF_GRAYED);
        EXPECT_EQ(records[0].m_Owner, box.m_Parent.Window());
        EXPECT_EQ(records[0].m_Flags & (TPM_RIGHTBUTTON | TPM_RETURNCMD), TPM_RIGHTBUTTON | TPM_RETURNCMD);
    }
}

TEST(CURichEditCtrlTest, EnterGoesToTheParentAndCtrlEnterBreaksTheLine)
{
    CUBox box;
    box.SetText(u"hello");
    Select(box.Window(), 2, 2);
    Key(VK_RETURN);
    EXPECT_EQ(TextOf(box.Window()), u"hello");
    EXPECT_EQ(Selection(box.Window()).cpMin, 5);
    EXPECT_EQ(Selection(box.Window()).cpMax, 5);
    EXPECT_EQ(Log().Messages(box.m_Parent.Window(), {UWM_RICHEDIT_ENTER}), std::vector<UINT>{UWM_RICHEDIT_ENTER});
    Log().Clear();
    Select(box.Window(), 1, 4);
    KwPlatformInjectKey(VK_CONTROL, true);
    Key(VK_RETURN);
    KwPlatformInjectKey(VK_CONTROL, false);
    EXPECT_EQ(TextOf(box.Window()), u"h\r\no");
    EXPECT_TRUE(Log().Messages(box.m_Parent.Window(), {UWM_RICHEDIT_ENTER}).empty());
}

TEST(CURichEditCtrlTest, ParentAddsOneMenuItemAndHearsWhenItIsChosen)
{
    CUBox box;
    box.SetText(u"abc");
    struct CUHeard
    {
        UINT m_Message;
        WPARAM m_WParam;
        UINT m_Id;
    };
    std::vector<CUHeard> heard;
    UINT give = 0;
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow != box.m_Parent.Window() ||
            (aMessage != UWM_RICHEDIT_MENU_ADD && aMessage != UWM_RICHEDIT_MENU_CHOSEN)) {
            return false;
        }
        auto* item = reinterpret_cast<CURichEditMenuItem*>(aLParam);
        if (aMessage == UWM_RICHEDIT_MENU_ADD && give != 0) {
            item->m_nFlags = MF_STRING;
            item->m_nID = give;
            const char16_t text[] = u"Save chat";
            std::memcpy(item->m_szText, text, sizeof(text));
        }
        heard.push_back(CUHeard{aMessage, aWParam, item->m_nID});
        *aResult = 0;
        return true;
    });
    for (UINT id : {0u, 777u}) {
        SCOPED_TRACE(id);
        give = id;
        heard.clear();
        std::vector<KwPlatformMenuRecord> records = ContextMenu(box.Window(), id);
        ASSERT_EQ(records.size(), 1u);
        if (id == 0) {
            EXPECT_EQ(records[0].m_Items.size(), 4u); // the three items and their separator only
            ASSERT_EQ(heard.size(), 1u);
        } else {
            ASSERT_EQ(records[0].m_Items.size(), 6u);
            EXPECT_EQ(records[0].m_Items[4].m_State & MF_SEPARATOR, MF_SEPARATOR);
            EXPECT_EQ(records[0].m_Items[5].m_Id, 777u);
            EXPECT_EQ(records[0].m_Items[5].m_Text, "Save chat");
            ASSERT_EQ(heard.size(), 2u);
            EXPECT_EQ(heard[1].m_Message, static_cast<UINT>(UWM_RICHEDIT_MENU_CHOSEN));
            EXPECT_EQ(heard[1].m_WParam, reinterpret_cast<WPARAM>(box.Window()));
            EXPECT_EQ(heard[1].m_Id, 777u);
        }
        EXPECT_EQ(heard[0].m_Message, static_cast<UINT>(UWM_RICHEDIT_MENU_ADD));
        EXPECT_EQ(heard[0].m_WParam, reinterpret_cast<WPARAM>(box.Window()));
    }
    Log().SetReact(nullptr);
}

TEST(CURichEditCtrlTest, WithoutItsStringsTheResourceModuleLeavesTheBuiltInLabels)
{
    // The library started again beside a resource module that lacks strings 100 to 102, before any box of this
    // process (a test runs in a process of its own) loaded the labels.
    const char* bin = getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::string folder = KwTestMakeTempDir("wideuilib-labels-");
    std::filesystem::copy_file(std::string(bin) + "/libwideuilib_test_nolabels.so", folder + "/libkwcomptres.so");
    HINSTANCE own = UNGetModuleInstance();
    UNShutDown();
    ASSERT_TRUE(UNStartUp(own, (folder + "/wideuilib.dll").c_str()));
    {
        CUBox box;
        box.SetText(u"abc");
        std::vector<KwPlatformMenuRecord> records = ContextMenu(box.Window());
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].m_Items.size(), 4u);
        EXPECT_EQ(records[0].m_Items[0].m_Text, "剪切( &X )");
        EXPECT_EQ(records[0].m_Items[1].m_Text, "复制( &C )");
        EXPECT_EQ(records[0].m_Items[3].m_Text, "粘贴( &V )");
    }
    // Back to the build's own kwcomptres: the labels stay those of the first box (they are the process's).
    UNShutDown();
    ASSERT_TRUE(UNStartUp(own, (std::string(bin) + "/wideuilib.dll").c_str()));
    WCHAR label[32] = {};
    EXPECT_EQ(LoadStringW(UNGetResourceInstance(), 100, label, 32), 4);
    CUBox box;
    std::vector<KwPlatformMenuRecord> records = ContextMenu(box.Window());
    ASSERT_EQ(records.size(), 1u);
    ASSERT_FALSE(records[0].m_Items.empty());
    EXPECT_EQ(records[0].m_Items[0].m_Text, "剪切( &X )");
    KwTestRemoveTree(folder);
}

TEST(CURichEditCtrlTest, TypingAppliesTheFormatToTheWholeTextUnlessTheFormatIsCustom)
{
    for (int custom : {0, 1}) {
        SCOPED_TRACE(custom);
        CUBox box;
        box.SetText(u"ab");
        box.m_Edit.SetCustomFormat(custom);
        box.m_Edit.SetColor(RGB(200, 0, 0));
        box.m_Edit.SetFontSize(10);
        box.m_Edit.SetFontB(1);
        Select(box.Window(), 2, 2);
        Key('C');
        CHARFORMATW format{};
        format.cbSize = sizeof(format);
        SendMessageW(box.Window(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_EQ(format.crTextColor == RGB(200, 0, 0), custom == 0);
        EXPECT_EQ(format.yHeight == 200, custom == 0);
        EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, custom == 0);
        EXPECT_EQ(TextOf(box.Window()), u"abc");
    }
}

} // namespace CURichEditCtrlTests

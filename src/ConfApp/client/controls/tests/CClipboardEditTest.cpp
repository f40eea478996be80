// The clipboard edit driven by injected keys and clicks: the clipboard keys, Enter to the parent and Ctrl+Enter in
// the text, its menu with and without the parent's item, plain-text paste and the built-in menu labels.
#include "CClipboardEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformCodePages.h"
#include "KwUserClipboard.h"
#include "KwUserMenus.h"
#include "MeetCtlTestKit.h"

namespace CClipboardEditTests {

using namespace MeetCtlTestKit;

namespace {

// A parent that answers the menu question with one item of its own when asked to.
class CMenuParent : public CMeetCtlParent
{
public:
    // The two menu messages are answered here and do not reach the chained map.
    BEGIN_MSG_MAP(CMenuParent)
    MESSAGE_HANDLER(KW_CLIPEDIT_MENU_ADD, OnMenuAdd)
    MESSAGE_HANDLER(KW_CLIPEDIT_MENU_CHOSEN, OnMenuChosen)
    CHAIN_MSG_MAP(CMeetCtlParent)
    END_MSG_MAP()

    CMenuParent() : CMeetCtlParent(320, 160) {}

    // While this is 0 the question goes unanswered and the menu gets no item from the parent.
    UINT m_nExtraId = 0;
    std::vector<std::string> m_Chosen; // the item text of each 2028
    int m_nAsked = 0;

private:
    // The answer goes back through the structure the edit passes in, so it must be filled before
    // the handler returns. The question is counted even when no item is offered.
    LRESULT OnMenuAdd(UINT, WPARAM, LPARAM aLParam, BOOL&)
    {
        ++m_nAsked;
        auto* item = reinterpret_cast<CClipboardEditMenuItem*>(aLParam);
        if (m_nExtraId != 0) {
            item->m_nFlags = MF_STRING;
            item->m_nID = m_nExtraId;
            std::strcpy(item->m_szText, "Send");
        }
        return 0;
    }
    LRESULT OnMenuChosen(UINT, WPARAM, LPARAM aLParam, BOOL&)
    {
        // The text is copied, so the later check does not depend on the item outliving the
        // message.
        m_Chosen.emplace_back(reinterpret_cast<CClipboardEditMenuItem*>(aLParam)->m_szText);
        return 0;
    }
};

// Replaces the whole clipboard: a null argument leaves its format out, and two nulls leave it
// empty. A failed ASSERT ends only this helper, not the test that called it.
void PutOnClipboard(const char* aText, const char* aRtf = nullptr)
{
    auto put = [](UINT aFormat, const char* aData) {
        size_t n = std::strlen(aData) + 1;
        // The clipboard takes movable memory. After SetClipboardData the block belongs to the
        // system, so it is not freed here.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n);
        std::memcpy(GlobalLock(memory), aData, n);
        GlobalUnlock(memory);
        SetClipboardData(aFormat, memory);
    };
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (aRtf != nullptr) {
        // The rich format goes on first, so a paste that took the first format it found would take
        // this one and fail the plain-text check.
        put(RegisterClipboardFormatA("Rich Text Format"), aRtf);
    }
    if (aText != nullptr) {
        put(CF_TEXT, aText);
    }
    CloseClipboard();
}

void CtrlKey(UINT aKey)
{
    KwPlatformInjectKey(VK_CONTROL, true);
    Key(aKey);
    // Control is released before the helper returns, or the next plain key of the test would count
    // as a shortcut.
    KwPlatformInjectKey(VK_CONTROL, false);
    Pump();
}

std::string Text(HWND aEdit)
{
    // Holds up to 511 characters; a longer text would come back cut.
    char buffer[512] = "";
    GetWindowTextA(aEdit, buffer, sizeof(buffer));
    return buffer;
}

void Select(HWND aEdit, LONG aFrom, LONG aTo)
{
    // Character positions with the end left out: 1 to 3 in "abcdef" selects "bc", and two equal
    // values set a caret.
    CHARRANGE range{aFrom, aTo};
    SendMessageA(aEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// The edit's context menu as shown, with aCommand picked, after a right click.
KwPlatformMenuRecord ContextMenu(HWND aEdit, UINT aCommand = 0)
{
    // The records are cleared and the pick is queued before the click, because the menu opens and
    // closes while the click is handled. A command of 0 means nothing was picked.
    KwPlatformMenuClearRecords();
    KwPlatformMenuPushCommand(aCommand);
    MouseAt(aEdit, KW_MOUSE_RIGHT_DOWN, 20, 20);
    MouseAt(aEdit, KW_MOUSE_RIGHT_UP, 20, 20);
    std::vector<KwPlatformMenuRecord> records = KwPlatformMenuRecords();
    EXPECT_EQ(records.size(), 1u);
    // With no menu recorded an empty record is returned, so the caller's check of the item count
    // fails instead of an index running past the end.
    return records.empty() ? KwPlatformMenuRecord{} : records[0];
}

struct CEditFixture
{
    explicit CEditFixture(DWORD aStyle = 0)
    {
        // ES_WANTRETURN makes the control itself accept Enter, so a text left unbroken by Enter is
        // the work of the subclass.
        HWND window = m_Parent.Make(RICHEDIT_CLASSA, "", WS_BORDER | ES_MULTILINE | ES_WANTRETURN | aStyle,
                                    RECT{10, 10, 300, 110}, 1030);
        EXPECT_TRUE(m_Edit.SubclassWindow(window));
        SetFocus(window);
        Pump();
    }
    HWND Window() const { return m_Edit.m_hWnd; }

    // Members are destroyed in reverse order: the edit goes first, while its parent and the
    // controller still exist.
    CMeetCtlControllerDouble m_Controller;
    CMenuParent m_Parent;
    CClipboardEdit m_Edit;
};

bool Grayed(const KwPlatformMenuItemRecord& aItem)
{
    return (aItem.m_State & MF_GRAYED) != 0;
}

} // namespace

// Each style runs the same steps. Pasting over "bc" turns "abcdef" into "aXYdef", or changes
// nothing when read-only, so copying the first two characters then gives "aX" or "ab". Copying has
// to work in both.
TEST(CClipboardEditTest, ClipboardKeysAndPasteIsRefusedWhenReadOnly)
{
    for (DWORD style : {DWORD{0}, DWORD{ES_READONLY}}) {
        SCOPED_TRACE(style);
        CEditFixture f(style);
        SetWindowTextA(f.Window(), "abcdef");
        PutOnClipboard("XY");
        Select(f.Window(), 1, 3);
        CtrlKey('V');
        EXPECT_EQ(Text(f.Window()), style == 0 ? "aXYdef" : "abcdef");
        PutOnClipboard(nullptr); // emptied; the copy fills it again
        Select(f.Window(), 0, 2);
        CtrlKey('C');
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The handle stays the clipboard's: it is read and unlocked before the clipboard is
        // closed, and not freed.
        HANDLE data = GetClipboardData(CF_TEXT);
        ASSERT_NE(data, nullptr);
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), style == 0 ? "aX" : "ab");
        GlobalUnlock(data);
        CloseClipboard();
    }
}

TEST(CClipboardEditTest, EnterPostsToTheParentAndCtrlEnterBreaksTheLine)
{
    CEditFixture f;
    SetWindowTextA(f.Window(), "hello");
    Select(f.Window(), 1, 3);
    Key(VK_RETURN);
    EXPECT_EQ(Text(f.Window()), "hello") << "Enter broke the line";
    std::vector<MSG> enters = f.m_Parent.Private(KW_CLIPEDIT_ENTER);
    ASSERT_EQ(enters.size(), 1u);
    EXPECT_EQ(enters[0].wParam, 0u);
    EXPECT_EQ(enters[0].lParam, 0);
    // Enter also drops the selection and puts the caret at the end, which is 5 for "hello".
    CHARRANGE caret{};
    SendMessageA(f.Window(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    EXPECT_EQ(caret.cpMin, 5);
    EXPECT_EQ(caret.cpMax, 5);

    Select(f.Window(), 2, 4); // "ll" makes way for the break
    KwPlatformInjectKey(VK_CONTROL, true);
    Key(VK_RETURN);
    KwPlatformInjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Text(f.Window()), "he\r\no");
    // The list still holds the first Enter, so a count of 1 shows that Ctrl+Enter posted nothing.
    EXPECT_EQ(f.m_Parent.Private(KW_CLIPEDIT_ENTER).size(), 1u);
}

TEST(CClipboardEditTest, MenuStatesAndTheParentsExtraItem)
{
    CEditFixture f;
    SetWindowTextA(f.Window(), "some text");
    PutOnClipboard("pasted");

    // Without the parent's item: cut, copy, separator, paste; cut and copy follow the selection.
    Select(f.Window(), 0, 0);
    KwPlatformMenuRecord menu = ContextMenu(f.Window());
    ASSERT_EQ(menu.m_Items.size(), 4u);
    // The menu belongs to the parent window, not to the edit.
    EXPECT_EQ(menu.m_Owner, f.m_Parent.m_hWnd);
    // With TPM_RETURNCMD the choice comes back as the call's result, which is how the queued pick
    // reaches the edit.
    EXPECT_NE(menu.m_Flags & TPM_RETURNCMD, 0u);
    EXPECT_NE(menu.m_Flags & TPM_RIGHTBUTTON, 0u);
    // The separator is expected with id 0.
    const UINT kIds[4] = {CClipboardEdit::kCut, CClipboardEdit::kCopy, 0, CClipboardEdit::kPaste};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(menu.m_Items[i].m_Id, kIds[i]) << i;
    }
    EXPECT_TRUE(Grayed(menu.m_Items[0]));
    EXPECT_TRUE(Grayed(menu.m_Items[1]));
    EXPECT_FALSE(Grayed(menu.m_Items[3]));
    EXPECT_EQ(f.m_Parent.m_nAsked, 1);

    // With it: a separator and the item; picking it tells the parent, picking cut cuts.
    f.m_Parent.m_nExtraId = 3100;
    Select(f.Window(), 0, 5);
    menu = ContextMenu(f.Window(), 3100);
    ASSERT_EQ(menu.m_Items.size(), 6u);
    EXPECT_FALSE(Grayed(menu.m_Items[0]));
    EXPECT_FALSE(Grayed(menu.m_Items[1]));
    EXPECT_EQ(menu.m_Items[4].m_State & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(menu.m_Items[5].m_Id, 3100u);
    EXPECT_EQ(menu.m_Items[5].m_Text, "Send");
    ASSERT_EQ(f.m_Parent.m_Chosen.size(), 1u);
    EXPECT_EQ(f.m_Parent.m_Chosen[0], "Send");
    EXPECT_EQ(Text(f.Window()), "some text");
    // The first five characters are "some " with its space, so the cut leaves "text" and the caret
    // at the start, where the paste puts them back.
    Select(f.Window(), 0, 5);
    menu = ContextMenu(f.Window(), CClipboardEdit::kCut);
    EXPECT_EQ(menu.m_Command, CClipboardEdit::kCut);
    EXPECT_EQ(Text(f.Window()), "text");
    ContextMenu(f.Window(), CClipboardEdit::kPaste); // the cut words come back
    EXPECT_EQ(Text(f.Window()), "some text");
    // Still the one entry from before: the edit's own commands are not reported to the parent.
    EXPECT_EQ(f.m_Parent.m_Chosen.size(), 1u);
}

TEST(CClipboardEditTest, ReadOnlyMenuGraysCutAndPasteOfFormattedTextInsertsItsPlainText)
{
    {
        CEditFixture f(ES_READONLY);
        SetWindowTextA(f.Window(), "fixed");
        Select(f.Window(), 0, 3);
        KwPlatformMenuRecord menu = ContextMenu(f.Window());
        ASSERT_EQ(menu.m_Items.size(), 4u);
        EXPECT_TRUE(Grayed(menu.m_Items[0])) << "cut in a read-only edit";
        // Copying changes nothing in the edit, so it stays available.
        EXPECT_FALSE(Grayed(menu.m_Items[1]));
    }
    CEditFixture f;
    f.m_Edit.SetFaceName("Tahoma");
    f.m_Edit.SetFontSize(10);
    f.m_Edit.ApplyFormat();
    PutOnClipboard("plain words", "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\\f0\\b\\fs40 bold words}");
    // The rich version differs from the edit's format in everything checked: another face, bold,
    // and 20 points, as \fs counts half points. Any of it coming through would show.
    CtrlKey('V');
    EXPECT_EQ(Text(f.Window()), "plain words");
    CHARFORMATA format{};
    format.cbSize = sizeof(format);
    Select(f.Window(), 0, 11);
    SendMessageA(f.Window(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_STREQ(format.szFaceName, "Tahoma");
    // Heights are in twips, 20 to the point, so 10 points are 200.
    EXPECT_EQ(format.yHeight, 200);
    EXPECT_EQ(format.dwEffects & CFE_BOLD, 0u);

    // Without a CF_TEXT the edit stays as it is.
    PutOnClipboard(nullptr, "{\\rtf1 only rich}");
    CtrlKey('V');
    EXPECT_EQ(Text(f.Window()), "plain words");
}

// No ApplyFormat is called here, so the format can only come from the typing. The check spans all
// three characters, the two set beforehand as well as the typed one, and with the format kept
// neither the colour nor bold may appear.
TEST(CClipboardEditTest, TypingKeepsTheOwnFormatOnTheWholeTextUnlessTheFormatIsKept)
{
    for (BOOL keep : {FALSE, TRUE}) {
        SCOPED_TRACE(keep);
        CEditFixture f;
        f.m_Edit.SetKeepFormat(keep);
        f.m_Edit.SetTextColor(RGB(200, 0, 0));
        f.m_Edit.SetEffects(TRUE, FALSE, FALSE, FALSE);
        f.m_Edit.SetLimitText(40);
        SetWindowTextA(f.Window(), "ab");
        Select(f.Window(), 2, 2);
        Key('C');
        CHARFORMATA format{};
        format.cbSize = sizeof(format);
        Select(f.Window(), 0, 3);
        SendMessageA(f.Window(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_EQ(format.crTextColor == RGB(200, 0, 0), !keep);
        EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, !keep);
        if (!keep) {
            EXPECT_STREQ(format.szFaceName, "Arial");
            // No face or size was set, so these are the edit's defaults: Arial at 12 points, 12 *
            // 20 = 240.
            EXPECT_EQ(format.yHeight, 240);
        }
        // The text limit applies whether or not the format is kept.
        EXPECT_EQ(SendMessageA(f.Window(), EM_GETLIMITTEXT, 0, 0), 40);
    }
}

TEST(CClipboardEditTest, WithoutItsStringsTheMenuHasTheBuiltInLabelsInCodePage936)
{
    // The test resource library has no strings 100 to 102; the labels are the process's, loaded by the first edit.
    const UINT was = GetACP();
    // The label is held as ANSI bytes and reads as these characters only in this code page, so the
    // page is switched before the edit is made.
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    {
        // The inner block destroys the edit and its parent before the old code page comes back.
        CEditFixture f;
        EXPECT_EQ(CClipboardEdit::CutLabel(), "\xBC\xF4\xC7\xD0( &X )");
        KwPlatformMenuRecord menu = ContextMenu(f.Window());
        ASSERT_EQ(menu.m_Items.size(), 4u);
        EXPECT_EQ(menu.m_Items[0].m_Text, "剪切( &X )");
        EXPECT_EQ(menu.m_Items[1].m_Text, "复制( &C )");
        EXPECT_EQ(menu.m_Items[3].m_Text, "粘贴( &V )");
    }
    KwPlatformSetAnsiCodePage(was);
}

} // namespace CClipboardEditTests

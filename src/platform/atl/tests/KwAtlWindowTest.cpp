// The window library: objects meeting their windows, message maps and their handlers, a superclassed control that
// takes some messages and passes the rest on, reflection of a parent's notifications to the child, owner draw,
// contained windows, and the message loop with its filters and idle handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwPlatformTestPump.h"
#include "KwUserInput.h"

namespace {

// The controls register their classes when their library is loaded. Like any program that makes them, this one asks
// for them, which also keeps the library linked where the linker leaves out libraries that nothing refers to.
[[maybe_unused]] const bool kControlsReady = (InitCommonControls(), true);

void AtlPump()
{
    KwPlatformSettle({}, 2000);
}

// Presses and lets go of one key, then dispatches the resulting messages itself, because the tests
// that call it have no message loop running.
void AtlKey(UINT aKey)
{
    KwPlatformInjectKey(aKey, true);
    KwPlatformInjectKey(aKey, false);
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        // Translation posts a WM_CHAR for a key that types something, and a later turn of this
        // loop picks it up. Without it the WM_CHAR handlers would see nothing.
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    AtlPump();
}

void AtlClick(HWND aWindow, int aX, int aY)
{
    POINT p{aX, aY};
    ClientToScreen(aWindow, &p);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, p.x, p.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, p.x, p.y);
    AtlPump();
}

std::u16string AtlText(HWND aWindow)
{
    // The buffer holds 127 characters and the terminator. The returned length leaves the
    // terminator out, so an empty title gives an empty string.
    WCHAR buffer[128] = {};
    int n = GetWindowTextW(aWindow, buffer, 128);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

constexpr int kButtonId = 21;

// A top-level window with a button; its map takes WM_CREATE, the button's command and a private message.
class CKwTestFrame : public CWindowImpl<CKwTestFrame, CWindow, CFrameWinTraits>
{
public:
    DECLARE_WND_CLASS(reinterpret_cast<LPCWSTR>(u"KwAtlTestFrame"))

    BEGIN_MSG_MAP(CKwTestFrame)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_USER + 6, OnPrivate)
    COMMAND_ID_HANDLER(kButtonId, OnButton)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        // Copied inside WM_CREATE to show that m_hWnd is already set by then, before Create has
        // returned.
        m_Created = m_hWnd;
        // For a child window the menu argument carries the control's id, which comes back in the
        // low word of WM_COMMAND and selects OnButton.
        m_Button = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Button"), reinterpret_cast<LPCWSTR>(u"Go"),
                                   WS_CHILD | WS_VISIBLE, 10, 10, 60, 24, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)), nullptr, nullptr);
        return 0;
    }
    LRESULT OnPrivate(UINT, WPARAM aWParam, LPARAM, BOOL&)
    {
        m_Private.push_back(static_cast<int>(aWParam));
        // An arbitrary result that the test expects back from SendMessage, showing that the map's
        // return value reaches the sender.
        return 5;
    }
    LRESULT OnButton(WORD aCode, WORD aId, HWND aFrom, BOOL&)
    {
        m_Commands.push_back({aCode, aId});
        // WM_COMMAND from a control carries the control's window handle, here the button made in
        // OnCreate.
        EXPECT_EQ(aFrom, m_Button);
        return 0;
    }
    // Runs once the window is finished with, so the handle in aWindow is good for comparing but no
    // longer for calls.
    void OnFinalMessage(HWND aWindow) override { m_Final = aWindow; }

    HWND m_Created = nullptr;
    HWND m_Button = nullptr;
    HWND m_Final = nullptr;
    std::vector<int> m_Private;
    std::vector<std::pair<WORD, WORD>> m_Commands;
};

// An edit that drops digits and counts the keys it passed on.
class CKwLetterEdit : public CWindowImpl<CKwLetterEdit>
{
public:
    // The new class is built on the system's Edit. Messages the map does not take go to Edit's own
    // procedure, so typing, selection and painting keep working.
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"KwAtlLetterEdit"), reinterpret_cast<LPCWSTR>(u"Edit"))

    BEGIN_MSG_MAP(CKwLetterEdit)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()

    LRESULT OnChar(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
    {
        // The map marks a message as handled before it calls the handler. Returning without
        // touching aHandled therefore swallows the digit, and the edit never sees it.
        if (aWParam >= '0' && aWParam <= '9') {
            ++m_Dropped;
            return 0;
        }
        aHandled = FALSE; // the edit's own procedure types it
        return 0;
    }
    int m_Dropped = 0;
};

} // namespace

TEST(KwAtlWindowTest, AnObjectMeetsItsWindowAndItsMapAnswers)
{
    CKwTestFrame frame;
    HWND window =
        frame.Create(nullptr, RECT{50, 40, 350, 240}, reinterpret_cast<LPCWSTR>(u"Frame"), WS_POPUP | WS_VISIBLE);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(frame.m_hWnd, window);
    EXPECT_EQ(frame.m_Created, window) << "the object had its handle by WM_CREATE";
    EXPECT_EQ(frame.GetStyle() & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    // SendMessage runs the handler before it returns, so m_Private can be checked on the next line
    // without pumping.
    EXPECT_EQ(frame.SendMessage(WM_USER + 6, 3, 0), 5);
    EXPECT_EQ(frame.m_Private, std::vector<int>{3});
    EXPECT_EQ(AtlText(window), u"Frame") << "what the map leaves goes to DefWindowProc";
    AtlPump();
    AtlClick(frame.m_Button, 5, 5);
    ASSERT_EQ(frame.m_Commands.size(), 1u);
    EXPECT_EQ(frame.m_Commands[0].first, BN_CLICKED);
    EXPECT_EQ(frame.m_Commands[0].second, kButtonId);
    frame.DestroyWindow();
    // DestroyWindow sends its messages directly, so OnFinalMessage has already run.
    EXPECT_EQ(frame.m_Final, window);
    EXPECT_EQ(frame.m_hWnd, nullptr) << "the object let go of the handle";
}

TEST(KwAtlWindowTest, ASuperclassedEditTakesSomeMessagesAndPassesTheRest)
{
    CKwTestFrame frame;
    frame.Create(nullptr, RECT{50, 40, 350, 240}, nullptr, WS_POPUP | WS_VISIBLE);
    CKwLetterEdit edit;
    HWND window =
        edit.Create(frame.m_hWnd, RECT{10, 50, 200, 74}, reinterpret_cast<LPCWSTR>(u""), WS_CHILD | WS_VISIBLE);
    ASSERT_NE(window, nullptr);
    WCHAR name[32] = {};
    GetClassNameW(window, name, 32);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"KwAtlLetterEdit");
    AtlPump();
    // Injected keys go to the window with the focus, so the edit must have it before the first
    // key.
    SetFocus(window);
    // Without Shift the letters arrive in lower case: 'a' is typed, '1' dropped, 'b' typed, '2'
    // dropped. That leaves "ab" and a count of 2.
    for (UINT key : {UINT('A'), UINT('1'), UINT('B'), UINT('2')}) {
        AtlKey(key);
    }
    EXPECT_EQ(AtlText(window), u"ab");
    EXPECT_EQ(edit.m_Dropped, 2);
    // EM_GETSEL packs the start of the selection in the low word and its end in the high word.
    // Both are 2, a bare caret after "ab".
    EXPECT_EQ(SendMessageW(window, EM_GETSEL, 0, 0), MAKELONG(2, 2)) << "the edit's own messages still answer";
    CKwLetterEdit second;
    EXPECT_NE(second.Create(frame.m_hWnd, RECT{10, 80, 200, 104}), nullptr) << "the class is registered once";
    // This destroys the child windows too, so both edit objects have lost theirs before they go
    // out of scope, which happens ahead of the frame.
    frame.DestroyWindow();
}

namespace {

// An owner-drawn button that draws itself from the reflected WM_DRAWITEM and hears its own click reflected.
class CKwSelfDrawnButton : public CWindowImpl<CKwSelfDrawnButton>
{
public:
    // Messages come from two sides: the button's own go to the system's Button procedure when the
    // map leaves them, while reflected ones that no entry takes end in the default reflection
    // handler.
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"KwAtlSelfDrawnButton"), reinterpret_cast<LPCWSTR>(u"Button"))

    BEGIN_MSG_MAP(CKwSelfDrawnButton)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
    {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
        EXPECT_EQ(item->hwndItem, m_hWnd);
        ++m_Drawn;
        // TRUE tells the sender that the item has been drawn.
        return TRUE;
    }
    LRESULT OnClicked(WORD, WORD, HWND, BOOL&)
    {
        ++m_Clicked;
        return 0;
    }
    int m_Drawn = 0;
    int m_Clicked = 0;
};

// A parent that reflects its children's notifications, keeping an eye on an edit through a contained window.
class CKwReflectingParent : public CWindowImpl<CKwReflectingParent, CWindow, CFrameWinTraits>
{
public:
    DECLARE_WND_CLASS(reinterpret_cast<LPCWSTR>(u"KwAtlReflectingParent"))

    CKwReflectingParent() : m_Edit(reinterpret_cast<LPCWSTR>(u"Edit"), this, 1) {}

    // One map serves two windows. The first part is for the parent itself; the part after
    // ALT_MSG_MAP(1) is for the contained edit, and its number must match the 1 given to m_Edit in
    // the constructor.
    BEGIN_MSG_MAP(CKwReflectingParent)
    MESSAGE_HANDLER(WM_DRAWITEM, OnParentDrawItem)
    REFLECT_NOTIFICATIONS()
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_CHAR, OnEditChar)
    END_MSG_MAP()

    // Seen before the reflection only when it declines.
    LRESULT OnParentDrawItem(UINT, WPARAM, LPARAM, BOOL& aHandled)
    {
        ++m_ParentDrawn;
        // Declining lets the map go on to the reflection entry. If this stayed handled, the button
        // would not get its OCM_DRAWITEM.
        aHandled = FALSE;
        return 0;
    }
    LRESULT OnEditChar(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
    {
        m_EditChars.push_back(static_cast<char16_t>(aWParam));
        // The character is only noted here; declining passes it on to the edit, which then types
        // it.
        aHandled = FALSE;
        return 0;
    }

    // It routes the edit's messages into this object's map, so it has to live as long as the
    // edit's window does.
    CContainedWindow m_Edit;
    int m_ParentDrawn = 0;
    std::u16string m_EditChars;
};

// A parent drawing its owner-drawn children through the chained owner-draw map.
class CKwOwnerDrawParent : public CWindowImpl<CKwOwnerDrawParent, CWindow, CFrameWinTraits>,
                           public COwnerDraw<CKwOwnerDrawParent>
{
public:
    DECLARE_WND_CLASS(reinterpret_cast<LPCWSTR>(u"KwAtlOwnerDrawParent"))

    BEGIN_MSG_MAP(CKwOwnerDrawParent)
    CHAIN_MSG_MAP(COwnerDraw<CKwOwnerDrawParent>)
    END_MSG_MAP()

    void DrawItem(LPDRAWITEMSTRUCT aItem) { m_Drawn.push_back(aItem->CtlID); }
    // The control ids in the order they were drawn; a control painted twice appears twice.
    std::vector<UINT> m_Drawn;
};

} // namespace

TEST(KwAtlWindowTest, AParentReflectsNotificationsBackToTheChildThatSentThem)
{
    CKwReflectingParent parent;
    parent.Create(nullptr, RECT{50, 40, 350, 240}, nullptr, WS_POPUP | WS_VISIBLE);
    CKwSelfDrawnButton button;
    // BS_OWNERDRAW makes the button ask its parent to draw it through WM_DRAWITEM, which starts
    // the whole round trip. The last argument, 31, is its control id.
    HWND window = button.Create(parent.m_hWnd, RECT{10, 10, 90, 34}, reinterpret_cast<LPCWSTR>(u"Me"),
                                WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 31);
    ASSERT_NE(window, nullptr);
    AtlPump();
    // Only a lower bound is checked, since the button may be painted more than once.
    EXPECT_GE(button.m_Drawn, 1) << "the paint's WM_DRAWITEM came back as OCM_DRAWITEM";
    EXPECT_GE(parent.m_ParentDrawn, 1);
    // The click travels to the parent as a WM_COMMAND with BN_CLICKED and is reflected back to the
    // button's own map.
    AtlClick(window, 5, 5);
    EXPECT_EQ(button.m_Clicked, 1);

    // The contained edit's messages reach the parent's alternate map first.
    HWND edit = parent.m_Edit.Create(parent.m_hWnd, RECT{10, 50, 200, 74}, nullptr, WS_CHILD | WS_VISIBLE, 0, 32);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    AtlKey('X');
    AtlKey('Y');
    EXPECT_EQ(parent.m_EditChars, u"xy");
    EXPECT_EQ(AtlText(edit), u"xy") << "passed on to the edit";
    parent.DestroyWindow();
    // The edit went down with its parent, and the contained window has cleared its handle.
    EXPECT_EQ(parent.m_Edit.m_hWnd, nullptr);
}

TEST(KwAtlWindowTest, TheChainedOwnerDrawMapDrawsTheChildren)
{
    CKwOwnerDrawParent parent;
    parent.Create(nullptr, RECT{50, 40, 350, 240}, nullptr, WS_POPUP | WS_VISIBLE);
    // No object wraps this button, so the drawing can only come through the parent's map. Its id
    // 41 returns as CtlID.
    CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Button"), reinterpret_cast<LPCWSTR>(u"A"),
                    WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 60, 24, parent.m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(41)), nullptr, nullptr);
    AtlPump();
    ASSERT_FALSE(parent.m_Drawn.empty());
    EXPECT_EQ(parent.m_Drawn.front(), 41u);
    parent.DestroyWindow();
}

namespace {

class CKwEatingFilter : public CMessageFilter
{
public:
    BOOL PreTranslateMessage(MSG* aMsg) override
    {
        // Noted before the decision, so the messages it eats are in the list as well.
        m_Seen.push_back(aMsg->message);
        // TRUE ends the message here, and the loop neither translates nor dispatches it.
        return aMsg->message == WM_USER + 5 ? TRUE : FALSE;
    }
    std::vector<UINT> m_Seen;
};

class CKwQuittingIdle : public CIdleHandler
{
public:
    BOOL OnIdle() override
    {
        // Only the first call posts the quit message, so further idle calls could not queue a
        // second one.
        if (++m_Calls == 1) {
            PostQuitMessage(7);
        }
        // FALSE says there is no more idle work, so the loop goes back to waiting for messages.
        return FALSE;
    }
    int m_Calls = 0;
};

} // namespace

TEST(KwAtlWindowTest, TheMessageLoopRunsFiltersThenDispatchesAndIdlesWhenTheQueueIsEmpty)
{
    CAppModule module;
    module.Init(nullptr, nullptr);
    CKwTestFrame frame;
    frame.Create(nullptr, RECT{50, 40, 350, 240}, nullptr, WS_POPUP | WS_VISIBLE);
    // Clears out the messages of the frame's creation before the filter is added, so that the two
    // posted below are the first it sees.
    AtlPump();
    CMessageLoop loop;
    ASSERT_TRUE(module.AddMessageLoop(&loop));
    EXPECT_EQ(module.GetMessageLoop(), &loop);
    CKwEatingFilter filter;
    CKwQuittingIdle idle;
    loop.AddMessageFilter(&filter);
    loop.AddIdleHandler(&idle);
    // Both are posted before Run, which returns only on WM_QUIT. The filter eats the first, the
    // second reaches OnPrivate with 2, then the empty queue brings OnIdle, whose
    // PostQuitMessage(7) ends the loop with 7.
    frame.PostMessage(WM_USER + 5, 1);
    frame.PostMessage(WM_USER + 6, 2);
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(idle.m_Calls, 1);
    // Other messages may pass through the filter too, so only the first two are checked.
    ASSERT_GE(filter.m_Seen.size(), 2u);
    EXPECT_EQ(filter.m_Seen[0], WM_USER + 5);
    EXPECT_EQ(filter.m_Seen[1], WM_USER + 6);
    EXPECT_EQ(frame.m_Private, std::vector<int>{2}) << "the filter took the first";
    // The loop is a local object, so the module has to let go of it before the test ends.
    module.RemoveMessageLoop();
    module.Term();
    frame.DestroyWindow();
}

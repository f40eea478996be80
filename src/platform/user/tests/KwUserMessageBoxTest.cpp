/*
 * Runs message boxes without a user by queueing button answers or key presses before each call,
 * then checks the returned button against the record the box leaves behind. An observer callback
 * runs while a box is up, which lets tests inspect the real dialog from inside the blocking call.
 * Answers, records and the observer are process-wide state, so the fixture resets them around each
 * of its tests. The environment script is tested outside the fixture because it is read once, at
 * the first box of the process.
 */
#include "KwUserMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

namespace KwUserMessageBoxCases {

// The initializer of a function-local static runs once, so the class is registered on the first
// call and later calls just return its name.
const char* OwnerClass()
{
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "KwBoxOwner";
        RegisterClassA(&wc);
        return "KwBoxOwner";
    }();
    return name;
}

// Keeps the shared script, records and observer from leaking between tests.
class KwUserMessageBoxTest : public testing::Test
{
protected:
    // A leftover answer would be taken by the next test's first box and shift each later answer by
    // one.
    void SetUp() override
    {
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    // Observers here capture test locals by reference, so none may stay installed once the test
    // body has returned.
    void TearDown() override { KwPlatformMessageBoxSetObserver({}); }
};

TEST_F(KwUserMessageBoxTest, ScriptedAnswersAndDefaultButtons)
{
    struct Case
    {
        UINT m_type;
        int m_scripted; // 0: none
        int m_expected;
        // Whether the record credits the answer to the script. It separates a scripted answer from
        // a default button that happens to return the same id, as in the two MB_OK rows.
        bool m_bScripted;
    } cases[] = {
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL, IDRETRY, IDRETRY, true},
        {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE, true},
        {MB_ABORTRETRYIGNORE, IDABORT, IDABORT, true},
        {MB_ABORTRETRYIGNORE, IDOK, IDABORT, false}, // not one of its buttons: the default button
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, 0, IDIGNORE, false},
        {MB_OK, 0, IDOK, false},
        {MB_OK, IDOK, IDOK, true},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO, false},
        {MB_YESNO | MB_DEFBUTTON3, 0, IDYES, false}, // no third button: the first
        {MB_CANCELTRYCONTINUE, IDCONTINUE, IDCONTINUE, true},
        {MB_RETRYCANCEL, IDCANCEL, IDCANCEL, true},
    };
    for (const Case& c : cases) {
        // Each round expects exactly one record, so those of the previous case are dropped.
        KwPlatformMessageBoxClearRecords();
        if (c.m_scripted)
            KwPlatformMessageBoxPushAnswer(c.m_scripted);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.m_type), c.m_expected) << std::hex << c.m_type;
        auto records = KwPlatformMessageBoxRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_bScripted, c.m_bScripted) << std::hex << c.m_type;
        EXPECT_EQ(records[0].m_answer, c.m_expected);
        // Holds for the rejected answer too: IDOK queued for an abort/retry/ignore box is used up
        // although the box returns IDABORT, so it cannot reach the next box.
        EXPECT_EQ(KwPlatformMessageBoxPendingAnswers(), 0u) << "an answer is used by one box only";
        EXPECT_EQ(FindWindowW(u"#32770", u"caption"), nullptr) << "the box is gone";
    }
}

TEST_F(KwUserMessageBoxTest, RecordsWhatWasShown)
{
    HWND owner = CreateWindowExA(0, OwnerClass(), "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // Answers are used in the order they were queued: IDOK goes to the first box and IDYES to the
    // second.
    KwPlatformMessageBoxPushAnswer(IDOK);
    KwPlatformMessageBoxPushAnswer(IDYES);
    MessageBoxA(owner, "first\nline", "Title", MB_OK | MB_ICONERROR);
    MessageBoxW(nullptr, u"caf\u00e9", nullptr, MB_YESNO);
    auto records = KwPlatformMessageBoxRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_owner, owner);
    EXPECT_EQ(records[0].m_text, "first\nline");
    EXPECT_EQ(records[0].m_caption, "Title");
    EXPECT_EQ(records[0].m_type, MB_OK | MB_ICONERROR);
    // Text is recorded as UTF-8 whichever variant was called: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(records[1].m_text, "caf\xc3\xa9");
    // The second box was given a null caption, which is shown as "Error".
    EXPECT_EQ(records[1].m_caption, "Error");
    EXPECT_EQ(records[1].m_answer, IDYES);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    DestroyWindow(owner);

    // A box whose owner is not a window is not shown.
    SetLastError(0);
    // The value 42 stands for a handle that names no window. The error code is zeroed beforehand
    // so that a stale one cannot satisfy the check below.
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(static_cast<uintptr_t>(42)), "x", "y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// While it is shown the box is a dialog of its template: the buttons of its type in order, the default one
// focused, its text and icon, its owner disabled.
TEST_F(KwUserMessageBoxTest, TheBoxIsADialogWithTheButtonsOfItsType)
{
    struct Case
    {
        UINT m_type;
        std::vector<int> m_buttons;
        int m_default;
        bool m_icon;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK, false},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDCANCEL, true},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, true},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, false},
        {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDYES, true},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, false},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2 | MB_ICONINFORMATION,
         {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
         IDTRYAGAIN,
         true},
    };
    HWND owner = CreateWindowExA(0, OwnerClass(), "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    for (const Case& c : cases) {
        int seen = 0;
        // A failed ASSERT leaves only this lambda, not the test, so the box still closes and the
        // loop goes on.
        KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord&) {
            ++seen;
            // #32770 is the system's dialog class; the caption tells this box from other dialogs.
            HWND box = FindWindowW(u"#32770", u"Shown");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(IsWindowVisible(box));
            EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
            EXPECT_FALSE(IsWindowEnabled(owner));
            std::vector<int> buttons;
            bool icon = false;
            std::u16string text;
            // Walks the children in z-order, which for a dialog follows its template, so the
            // collected ids can be compared as an ordered list. Id 0xFFFF is the text, 20 the
            // icon, and the others count as buttons.
            for (HWND c2 = GetWindow(box, GW_CHILD); c2 != nullptr; c2 = GetWindow(c2, GW_HWNDNEXT)) {
                int id = GetDlgCtrlID(c2);
                WCHAR t[64] = {};
                GetWindowTextW(c2, t, 64);
                if (id == 0xFFFF)
                    text = t;
                else if (id == 20)
                    icon = true;
                else
                    buttons.push_back(id);
            }
            EXPECT_EQ(buttons, c.m_buttons) << std::hex << c.m_type;
            EXPECT_EQ(icon, c.m_icon) << std::hex << c.m_type;
            EXPECT_EQ(text, u"Shown text");
            EXPECT_EQ(GetFocus(), GetDlgItem(box, c.m_default)) << std::hex << c.m_type;
            // DM_GETDEFID returns the id in the low word and a flag in the high word, so the whole
            // value would not compare equal.
            EXPECT_EQ(LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0)), c.m_default);
        });
        EXPECT_EQ(MessageBoxW(owner, u"Shown text", u"Shown", c.m_type), c.m_default);
        // Without this count an observer that never ran would let the checks inside it pass
        // unnoticed.
        EXPECT_EQ(seen, 1);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    DestroyWindow(owner);
}

// Keys pressed on the box answer as the system's box does: Enter the focused (default) button, Esc Cancel where
// there is one and the only button of a one-button box; elsewhere Esc answers nothing.
TEST_F(KwUserMessageBoxTest, EnterAndEscAnswerAsTheSystemsBoxDoes)
{
    struct Case
    {
        UINT m_type;
        UINT m_key;
        int m_expected;
        bool m_bAnswered; // false: the key did not answer, the default button did
    } cases[] = {
        {MB_OK, VK_ESCAPE, IDOK, true},
        {MB_OK, VK_RETURN, IDOK, true},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL, true},
        {MB_OKCANCEL, VK_RETURN, IDOK, true},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO, true},
        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL, true},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, VK_RETURN, IDCANCEL, true},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, VK_ESCAPE, IDCANCEL, true},
        {MB_YESNO | MB_DEFBUTTON2, VK_ESCAPE, IDNO, false},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, VK_ESCAPE, IDRETRY, false},
    };
    for (const Case& c : cases) {
        KwPlatformMessageBoxClearRecords();
        KwPlatformMessageBoxPushKey(c.m_key);
        EXPECT_EQ(MessageBoxA(nullptr, "keys", "Keys", c.m_type), c.m_expected)
            << std::hex << c.m_type << " key " << c.m_key;
        auto records = KwPlatformMessageBoxRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_answer, c.m_expected);
        // The return value alone cannot show that Esc was ignored: for MB_YESNO with MB_DEFBUTTON2
        // it is IDNO, the default button. The false flag in the record shows that the key did not
        // produce it.
        EXPECT_EQ(records[0].m_bScripted, c.m_bAnswered) << std::hex << c.m_type << " key " << c.m_key;
    }
}

TEST_F(KwUserMessageBoxTest, ObserverRunsWhileTheBoxIsShown)
{
    KwPlatformMessageBoxPushAnswer(IDRETRY);
    int calls = 0;
    // The record passed in already holds the answer, although the dialog is still open and can be
    // found.
    KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord& aBox) {
        ++calls;
        EXPECT_EQ(aBox.m_text, "box");
        EXPECT_EQ(aBox.m_answer, IDRETRY);
        EXPECT_NE(FindWindowW(u"#32770", u"c"), nullptr);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "box", "c", MB_ABORTRETRYIGNORE), IDRETRY);
    // With an empty observer the second box must leave the count at 1.
    KwPlatformMessageBoxSetObserver({});
    MessageBoxA(nullptr, "again", "c", MB_OK);
    EXPECT_EQ(calls, 1);
}

// Environment answers go before pushed ones, even though IDOK is pushed before the first box
// opens. Spaces and letter case do not matter, and the unknown word is dropped without using up a
// box: the third box gets 7, which is IDNO, where its default would have been IDYES. The pushed
// IDOK is left for the fourth.
TEST(KwUserMessageBoxEnvironmentTest, EnvironmentScriptComesFirst)
{
    // Read at the first box of the process; this test runs in a process of its own.
    setenv("KW_MESSAGEBOX_ANSWERS", "ignore, Retry,bogus,7", 1);
    KwPlatformMessageBoxPushAnswer(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "a", "c", MB_ABORTRETRYIGNORE), IDIGNORE);
    EXPECT_EQ(MessageBoxA(nullptr, "b", "c", MB_ABORTRETRYIGNORE), IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "c", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "d", "c", MB_OK), IDOK);
    EXPECT_EQ(KwPlatformMessageBoxPendingAnswers(), 0u);
}

// Names match in any letter case, and a decimal number is taken as the id itself. Empty, unknown
// and null names give 0, which is no button's id and so can mean "no answer".
TEST(KwUserMessageBoxNamesTest, AnswerNames)
{
    struct Case
    {
        const char* m_name;
        int m_answer;
    } cases[] = {{"abort", IDABORT},
                 {"RETRY", IDRETRY},
                 {"ignore", IDIGNORE},
                 {"ok", IDOK},
                 {"tryagain", IDTRYAGAIN},
                 {"11", 11},
                 {"", 0},
                 {"maybe", 0},
                 {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(KwPlatformMessageBoxAnswerFromName(c.m_name), c.m_answer) << (c.m_name ? c.m_name : "null");
}

} // namespace KwUserMessageBoxCases

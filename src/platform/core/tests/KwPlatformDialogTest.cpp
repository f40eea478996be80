#include "KwPlatformDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A prompt like the credentials dialog: shows a text, reads a name (OK with an empty name keeps it open).
struct KwPrompt
{
    HWND m_dialog = NULL;
    std::string m_name;
    int m_closes = 0;
};

INT_PTR CALLBACK KwPromptProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    static KwPrompt* s_prompt = NULL;
    switch (aMessage) {
    case WM_INITDIALOG:
        s_prompt = reinterpret_cast<KwPrompt*>(aLParam);
        s_prompt->m_dialog = aDialog;
        SetDlgItemTextA(aDialog, 100, "host:8080");
        SetFocus(GetDlgItem(aDialog, 101));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(aWParam) == IDOK) {
            char name[64];
            if (GetDlgItemTextA(aDialog, 101, name, sizeof(name)) == 0)
                return TRUE;
            s_prompt->m_name = name;
            EndDialog(aDialog, IDOK);
        } else if (LOWORD(aWParam) == IDCANCEL) {
            EndDialog(aDialog, IDCANCEL);
        }
        return TRUE;
    case WM_CLOSE:
        ++s_prompt->m_closes;
        EndDialog(aDialog, 7);
        return TRUE;
    }
    return FALSE;
}

INT_PTR Show(KwPrompt& aPrompt)
{
    return DialogBoxParamA(NULL, MAKEINTRESOURCEA(26501), GetDesktopWindow(), KwPromptProc,
                           reinterpret_cast<LPARAM>(&aPrompt));
}

TEST(KwPlatformDialogTest, ScriptedAnswersDriveTheProcedure)
{
    KwPlatformDialogClearScript();
    KwPlatformDialogClearRecords();
    struct Case
    {
        std::vector<KwPlatformDialogAnswer> m_script;
        INT_PTR m_result;
        std::string m_name;
        bool m_bScripted;
    } cases[] = {
        {{{{{101, "joe"}, {102, "secret"}}, IDOK, {}}}, IDOK, "joe", true},
        {{{{}, IDCANCEL, {}}}, IDCANCEL, "", true},
        {{{{}, 0, {}}}, 7, "", true}, // the close command
        // OK with an empty name leaves the dialog open for the next answer.
        {{{{}, IDOK, {}}, {{{101, "ann"}}, IDOK, {}}}, IDOK, "ann", true},
        {{}, IDCANCEL, "", false},
        {{{{}, IDOK, {}}}, IDCANCEL, "", false}, // script used up while still open
    };
    for (const Case& c : cases) {
        KwPlatformDialogClearRecords();
        for (const KwPlatformDialogAnswer& answer : c.m_script)
            KwPlatformDialogPushAnswer(answer);
        KwPrompt prompt;
        EXPECT_EQ(Show(prompt), c.m_result);
        EXPECT_EQ(prompt.m_name, c.m_name);
        EXPECT_EQ(KwPlatformDialogPendingAnswers(), 0u);
        EXPECT_EQ(KwPlatformDialogOpenCount(), 0);
        auto records = KwPlatformDialogRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_template, 26501);
        EXPECT_EQ(records[0].m_result, c.m_result);
        EXPECT_EQ(records[0].m_bScripted, c.m_bScripted);
        EXPECT_EQ(records[0].m_texts.at(100), "host:8080");
        EXPECT_EQ(records[0].m_texts.count(102), 0u) << "typed text (a password) is never recorded";
    }
}

// While the dialog waits for its answer, the thread's posted messages still run: that is how a second request
// reaches the code that showed the dialog, and how someone else ends it.
TEST(KwPlatformDialogTest, ModalLoopKeepsTheThreadsMessagesRunning)
{
    KwPlatformDialogClearScript();
    static int s_posted = 0;
    static HWND s_target = NULL;
    WNDCLASSA windowClass = {};
    windowClass.lpszClassName = "KwDialogTestWindow";
    windowClass.lpfnWndProc = [](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) -> LRESULT {
        if (aMessage == WM_USER + 1) {
            ++s_posted;
            EndDialog(s_target, 42);
            return 0;
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    };
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "KwDialogTestWindow", "", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
    ASSERT_NE(window, nullptr);
    // The answer waits for a condition that never holds: only the posted message can end the dialog.
    KwPlatformDialogAnswer never;
    never.m_ready = []() { return false; };
    KwPlatformDialogPushAnswer(never);
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 0, 0));
    s_target = NULL;
    INT_PTR result = DialogBoxParamA(
        NULL, MAKEINTRESOURCEA(26502), NULL,
        [](HWND aDialog, UINT aMessage, WPARAM, LPARAM) -> INT_PTR {
            if (aMessage == WM_INITDIALOG)
                s_target = aDialog;
            return FALSE;
        },
        0);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(s_posted, 1);
    EXPECT_EQ(KwPlatformDialogPendingAnswers(), 1u) << "the waiting answer was not used";
    KwPlatformDialogClearScript();
    DestroyWindow(window);
    UnregisterClassA("KwDialogTestWindow", NULL);
}

TEST(KwPlatformDialogTest, FailureKnobAndBadHandles)
{
    KwPlatformDialogSetFails(true);
    KwPrompt prompt;
    EXPECT_EQ(Show(prompt), -1);
    KwPlatformDialogSetFails(false);
    EXPECT_EQ(DialogBoxParamA(NULL, MAKEINTRESOURCEA(1), NULL, NULL, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EndDialog(reinterpret_cast<HWND>(0x7E000005), 1));
    char text[8];
    EXPECT_EQ(GetDlgItemTextA(NULL, 1, text, sizeof(text)), 0u);
}

} // namespace

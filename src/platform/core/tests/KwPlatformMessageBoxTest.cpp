#include "KwPlatformMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(KwPlatformMessageBoxTest, ScriptedAnswersAndDefaultButtons)
{
    KwPlatformMessageBoxClearScript();
    struct Case
    {
        UINT m_type;
        int m_scripted; // 0: none
        int m_expected;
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
        KwPlatformMessageBoxClearRecords();
        if (c.m_scripted)
            KwPlatformMessageBoxPushAnswer(c.m_scripted);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.m_type), c.m_expected) << std::hex << c.m_type;
        auto records = KwPlatformMessageBoxRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_bScripted, c.m_bScripted) << std::hex << c.m_type;
        EXPECT_EQ(records[0].m_answer, c.m_expected);
        EXPECT_EQ(KwPlatformMessageBoxPendingAnswers(), 0u) << "an answer is used by one box only";
    }
}

TEST(KwPlatformMessageBoxTest, RecordsWhatWasShown)
{
    KwPlatformMessageBoxClearScript();
    KwPlatformMessageBoxPushAnswer(IDOK);
    KwPlatformMessageBoxPushAnswer(IDYES);
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(42));
    MessageBoxA(owner, "first\nline", "Title", MB_OK | MB_ICONERROR);
    MessageBoxW(nullptr, u"caf\u00e9", nullptr, MB_YESNO);
    auto records = KwPlatformMessageBoxRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_owner, owner);
    EXPECT_EQ(records[0].m_text, "first\nline");
    EXPECT_EQ(records[0].m_caption, "Title");
    EXPECT_EQ(records[0].m_type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(records[1].m_text, "caf\xc3\xa9");
    EXPECT_EQ(records[1].m_caption, "Error");
    EXPECT_EQ(records[1].m_answer, IDYES);
}

TEST(KwPlatformMessageBoxTest, ObserverRunsWhileTheBoxIsShown)
{
    KwPlatformMessageBoxClearScript();
    KwPlatformMessageBoxPushAnswer(IDRETRY);
    int calls = 0;
    KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord& aBox) {
        ++calls;
        EXPECT_EQ(aBox.m_text, "box");
        EXPECT_EQ(aBox.m_answer, IDRETRY);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "box", "c", MB_ABORTRETRYIGNORE), IDRETRY);
    KwPlatformMessageBoxSetObserver({});
    MessageBoxA(nullptr, "again", "c", MB_OK);
    EXPECT_EQ(calls, 1);
}

TEST(KwPlatformMessageBoxTest, EnvironmentScriptComesFirst)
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

TEST(KwPlatformMessageBoxTest, AnswerNames)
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

} // namespace

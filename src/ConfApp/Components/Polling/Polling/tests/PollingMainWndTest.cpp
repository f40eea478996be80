// The main window over the component: the entry trio as the client core binds it, and what the window keeps of
// the papers, answers, stops, closes and time updates the component hands it.
#include <gtest/gtest.h>

#include "CMainWnd.h"
#include "ComponentContract.h"
#include "KwTestWindowLog.h"
#include "KwUserWindows.h"
#include "PollingTestKit.h"

// Drives CMainWnd in two ways: through the three entry functions with a real parent window, and
// through direct calls of its callbacks on a window object that is never created on screen. The
// helpers build papers and answers on the heap and the tests pass them on without deleting them,
// refused ones included. What the window kept is then read back by paper handle, list index or
// inner id. Within a test the calls build on each other, so their order matters.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int);
KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance);
KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance);

namespace {

CPollPaper* Paper(DWORD aHandle)
{
    CPollPaper* paper = new CPollPaper();
    paper->m_dwPaperId = aHandle;
    PollAddQuestion(*paper, 0, u"single", 0, {u"a", u"b"});
    return paper;
}

CPollAnswer* Answer(DWORD aHandle, DWORD aVoter, DWORD aMask)
{
    CPollAnswer* answer = new CPollAnswer();
    // The only field that names the paper, so it decides which data manager gets the answer.
    answer->m_dwAnswerParam = aHandle;
    answer->m_dwVoterId = aVoter;
    answer->m_strVoterName = PollText(u"V");
    CQuestionKey* key = answer->m_Keys.AppendNew();
    key->m_wType = 0;
    key->m_dwValue = aMask;
    return answer;
}

} // namespace

TEST(PollingMainWndTest, TheEntryTrioMakesTheWindowOverTheComponent)
{
    // A popup without a border has a client area as large as the window, which is why the made
    // window can be checked against 400 by 300.
    HWND parent = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "parent", WS_POPUP | WS_VISIBLE, 10, 10, 400,
                                  300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(VTGetComponentBase(0), nullptr);
    VTDeleteInstance(0);

    const DWORD_PTR instance = VTNewInstance(parent, 8);
    ASSERT_NE(instance, 0u);
    CMainWnd* window = reinterpret_cast<CMainWnd*>(instance);
    HWND made = window->GetWindowHandle();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetParent(made), parent);
    WCHAR title[32] = {};
    GetWindowTextW(made, title, 32);
    EXPECT_EQ(std::u16string(title), u"Polling");
    RECT r{};
    GetClientRect(made, &r);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);

    IComponentBase* base = VTGetComponentBase(instance);
    ASSERT_NE(base, nullptr);
    void* polling = nullptr;
    EXPECT_EQ(base->QueryInterface(KW_IID_COMPONENT_POLLING, &polling), 0);
    EXPECT_NE(polling, nullptr);
    // WM_CLOSE hides rather than destroys.
    SendMessageW(made, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(made));
    EXPECT_FALSE(IsWindowVisible(made));

    // Must come before the parent is destroyed: that would take a child window with it, and the
    // check below would prove nothing.
    VTDeleteInstance(instance);
    EXPECT_FALSE(IsWindow(made));
    DestroyWindow(parent);
}

TEST(PollingMainWndTest, PapersAreHeldOnceAndAtMostTen)
{
    CMainWnd window;
    window.OnRecvOnePaper(Paper(1));
    window.OnRecvOnePaper(Paper(1));
    ASSERT_EQ(window.DataManagers().size(), 1u);
    EXPECT_EQ(window.GetPaperStatus(1), 0);
    EXPECT_EQ(window.FindDataManagerByPaper(1)->m_dwTag, 1u);
    // Paper 1 is held already, so 2 to 10 fill the ten places and 11 is refused.
    for (DWORD handle = 2; handle <= 11; ++handle)
        window.OnRecvOnePaper(Paper(handle));
    EXPECT_EQ(window.DataManagers().size(), kPollingMaxPapers);
    EXPECT_EQ(window.IndexOfPaper(10), 9);
    EXPECT_EQ(window.IndexOfPaper(11), -1);
    EXPECT_EQ(window.GetPaperStatus(11), -1);
    // Inner ids count up from 0, one per paper taken.
    EXPECT_EQ(window.FindDataManagerByInnerId(9), window.FindDataManagerByPaper(10));

    window.OnPaperStopped(3);
    EXPECT_EQ(window.GetPaperStatus(3), 2);
    EXPECT_EQ(window.FindDataManagerByPaper(3)->m_dwTag, 2u);
    window.OnPaperClosed(3);
    EXPECT_EQ(window.IndexOfPaper(3), -1);
    EXPECT_EQ(window.GetPaperStatus(3), -1);
    // Closing paper 3 freed a place and moved the later papers down by one, so 11 is now taken at
    // the end, index 9.
    window.OnRecvOnePaper(Paper(11));
    EXPECT_EQ(window.IndexOfPaper(11), 9);
}

TEST(PollingMainWndTest, ATimeUpdateBeforeItsPaperIsAppliedLastOneWinning)
{
    CMainWnd window;
    window.OnPaperTimeUpdate(5, 90);
    window.OnPaperTimeUpdate(6, 10);
    window.OnPaperTimeUpdate(5, 60);
    window.OnRecvOnePaper(Paper(5));
    EXPECT_EQ(window.FindDataManagerByPaper(5)->GetPaper()->m_dwValueA, 60u);
    // Repeated updates of one paper keep one entry.
    for (DWORD i = 0; i < 1000; ++i)
        window.OnPaperTimeUpdate(5, i);
    using Entries = std::vector<std::pair<DWORD, DWORD>>;
    // Paper 5 still stands before 6, so its entry was updated in place and outlived the arrival of
    // the paper.
    EXPECT_EQ(window.RemainTimes(), (Entries{{5, 999}, {6, 10}}));
}

TEST(PollingMainWndTest, AnswersCountOncePerVoterAndOnlyForHeldPapers)
{
    CMainWnd window;
    window.OnRecvOnePaper(Paper(7));
    window.OnRecvOneAnswer(Answer(7, 100, 0x1));
    // Dropped, not swapped for the first answer: choice 0 keeps its 1, and choice 1 gets its 1
    // from voter 101 alone.
    window.OnRecvOneAnswer(Answer(7, 100, 0x2));
    window.OnRecvOneAnswer(Answer(7, 101, 0x2));
    window.OnRecvOneAnswer(Answer(8, 102, 0x1));
    CPollDataMgr* manager = window.FindDataManagerByPaper(7);
    EXPECT_EQ(manager->m_Answers.size(), 2u);
    EXPECT_EQ(manager->GetVoterNum(), 2u);
    EXPECT_EQ(manager->GetSelStatItem(0, 0)->m_dwCount, 1u);
    EXPECT_EQ(manager->GetSelStatItem(0, 1)->m_dwCount, 1u);
}

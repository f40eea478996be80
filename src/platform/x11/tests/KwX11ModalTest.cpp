#include <atomic>
#include <string>
#include <thread>

#include "KwControls.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "KwPlatformModules.h"
#include "KwTestWindowLog.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "KwX11TestFixture.h"

namespace KwX11ModalCases {

// A person at the display: once a window of that class and title shows there, it runs aTool at the middle of
// the child aChild (0: of the window itself). Only queries of the layer and outside programs: the test thread is
// inside its modal loop meanwhile.
class CKwPerson
{
public:
    CKwPerson(const char16_t* aClass, const char16_t* aTitle, int aChild, std::vector<std::string> aTool)
        : m_Thread([=, this] {
              HWND target = nullptr;
              for (int i = 0; i < 4000 && target == nullptr; ++i) {
                  HWND window = FindWindowW(aClass, aTitle);
                  HWND at = window;
                  if (window != nullptr && aChild != 0) {
                      at = nullptr;
                      for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                          at = GetDlgCtrlID(c) == aChild ? c : at;
                  }
                  if (at != nullptr && CKwX11Presenter::Instance().XWindowOf(window) != 0)
                      target = at;
                  else
                      usleep(5000);
              }
              if (target == nullptr)
                  return;
              RECT r{};
              GetWindowRect(target, &r);
              std::vector<std::string> argv{KwTestFindProgram("xdotool"), "mousemove", "--sync",
                                            std::to_string((r.left + r.right) / 2),
                                            std::to_string((r.top + r.bottom) / 2)};
              argv.insert(argv.end(), aTool.begin(), aTool.end());
              m_Acted = true;
              KwTestRunCommand(argv);
          })
    {}
    ~CKwPerson() { m_Thread.join(); }
    bool Acted() const { return m_Acted.load(); }

private:
    std::atomic<bool> m_Acted{false};
    std::thread m_Thread;
};

TEST_F(KwX11Test, UnscriptedMessageBoxWaitsForAClickOnYesAndAScriptedOneNever)
{
    HWND owner = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 500, 400, nullptr, nullptr, nullptr, nullptr);
    Settle();
    KwPlatformMessageBoxClearRecords();
    KwPlatformMessageBoxPushAnswer(IDNO);
    EXPECT_EQ(MessageBoxW(owner, u"Save the changes?", u"Scripted", MB_YESNO), IDNO);
    {
        CKwPerson person(u"#32770", u"Question", IDYES, {"click", "1"});
        EXPECT_EQ(MessageBoxW(owner, u"Save the changes?", u"Question", MB_YESNO | MB_ICONQUESTION), IDYES);
        EXPECT_TRUE(person.Acted()); // it waited for the click
    }
    std::vector<KwPlatformMessageBoxRecord> records = KwPlatformMessageBoxRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].m_bScripted);
    EXPECT_FALSE(records[1].m_bScripted);
    EXPECT_EQ(records[1].m_answer, IDYES);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindowW(u"#32770", u"Question"), nullptr);
    DestroyWindow(owner);
}

INT_PTR CALLBACK EndingDialog(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM)
{
    if (aMessage == WM_INITDIALOG)
        return TRUE;
    if (aMessage == WM_COMMAND && (LOWORD(aWParam) == IDOK || LOWORD(aWParam) == IDCANCEL)) {
        EndDialog(aDialog, LOWORD(aWParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(KwX11Test, UnscriptedModalDialogWaitsForThePerson)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HMODULE res = LoadLibraryA("KwX11TestRes.dll");
    ASSERT_NE(res, nullptr);
    CKwPerson person(u"#32770", u"Connect", IDCANCEL, {"click", "1"});
    EXPECT_EQ(DialogBoxParamW(res, reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(100)), nullptr, &EndingDialog, 0),
              IDCANCEL);
    EXPECT_TRUE(person.Acted());
}

} // namespace KwX11ModalCases

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "KwControls.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "KwPlatformModules.h"
#include "KwTestWindowLog.h"
#include "KwUserDialogs.h"
#include "KwUserMenus.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "KwX11TestFixture.h"

namespace KwX11ModalCases {

// A person at the display: aAct gives xdotool's arguments once what the person waits for shows there (empty
// before), and they are run once. Only queries of the layer and outside programs: the test thread is inside its
// modal loop meanwhile.
class CKwPerson
{
public:
    explicit CKwPerson(std::function<std::vector<std::string>()> aAct)
        : m_Thread([this, aAct] {
              std::vector<std::string> args;
              for (int i = 0; i < 4000 && args.empty(); ++i) {
                  args = aAct();
                  if (args.empty())
                      usleep(5000);
              }
              if (args.empty())
                  return;
              args.insert(args.begin(), KwTestFindProgram("xdotool"));
              m_Acted = true;
              KwTestRunCommand(args);
          })
    {}
    // Once a window of that class and title shows, aTool at the middle of its child aChild (0: of the window).
    CKwPerson(const char16_t* aClass, const char16_t* aTitle, int aChild, std::vector<std::string> aTool)
        : CKwPerson([=]() -> std::vector<std::string> {
              HWND window = FindWindowW(aClass, aTitle);
              HWND at = window;
              if (window != nullptr && aChild != 0) {
                  at = nullptr;
                  for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                      at = GetDlgCtrlID(c) == aChild ? c : at;
              }
              if (at == nullptr || CKwX11Presenter::Instance().XWindowOf(window) == 0)
                  return {};
              RECT r{};
              GetWindowRect(at, &r);
              std::vector<std::string> args{"mousemove", "--sync", std::to_string((r.left + r.right) / 2),
                                            std::to_string((r.top + r.bottom) / 2)};
              args.insert(args.end(), aTool.begin(), aTool.end());
              return args;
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

// Clicks on a shown popup menu, once its X window is there: at the middle of each of the rows given (a row past
// the menu's last is a point far outside it), one after the other.
std::function<std::vector<std::string>()> MenuClicks(std::vector<int> aRows)
{
    return [aRows]() -> std::vector<std::string> {
        HWND popup = FindWindowW(u"#32768", nullptr);
        if (popup == nullptr || CKwX11Presenter::Instance().XWindowOf(popup) == 0)
            return {};
        int count = GetMenuItemCount(reinterpret_cast<HMENU>(GetPropA(popup, "KwPlatformPopupMenu")));
        int row = GetSystemMetrics(SM_CYMENU);
        std::vector<std::string> args;
        for (int r : aRows) {
            POINT at{20, 2 + r * row + row / 2};
            ClientToScreen(popup, &at);
            if (r >= count)
                at = POINT{900, 900};
            for (const std::string& arg : {std::string("mousemove"), std::string("--sync"), std::to_string(at.x),
                                           std::to_string(at.y), std::string("click"), std::string("1")})
                args.push_back(arg);
        }
        return args;
    };
}

TEST_F(KwX11Test, UnscriptedPopupMenuWaitsForAClickOnAnItem)
{
    HWND owner = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 500, 400, nullptr, nullptr, nullptr, nullptr);
    Settle();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, u"One");
    AppendMenuW(menu, MF_STRING, 102, u"Two");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 103, u"Greyed");
    KwPlatformMenuPushAnswer(KwPlatformMenuAnswer{101, nullptr});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 101);
    struct CKwCase
    {
        std::vector<int> m_Rows;
        UINT m_Command;
    };
    // Greyed items and separators leave it up; a click outside dismisses it.
    const CKwCase cases[] = {{{1}, 102}, {{3, 2, 0}, 101}, {{9}, 0}};
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Command);
        CKwPerson person(MenuClicks(c.m_Rows));
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr)), c.m_Command);
        EXPECT_TRUE(person.Acted()); // it waited for the clicks
        EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // Without TPM_RETURNCMD the choice comes to the owner as a command.
    {
        CKwPerson person(MenuClicks({1}));
        EXPECT_TRUE(TrackPopupMenu(menu, 0, 150, 150, 0, owner, nullptr));
    }
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 102u);
    std::vector<KwPlatformMenuRecord> records = KwPlatformMenuRecords();
    ASSERT_GE(records.size(), 5u);
    EXPECT_TRUE(records[records.size() - 5].m_bScripted);
    EXPECT_FALSE(records.back().m_bScripted);
    EXPECT_EQ(records.back().m_Command, 102u);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

// Keys typed at a shown popup menu, once its X window is there, with the pointer on the owner beside the menu (not
// --sync: a move to where the pointer already is never ends).
std::function<std::vector<std::string>()> MenuKeys(std::vector<std::string> aKeys)
{
    return [aKeys]() -> std::vector<std::string> {
        HWND popup = FindWindowW(u"#32768", nullptr);
        if (popup == nullptr || CKwX11Presenter::Instance().XWindowOf(popup) == 0)
            return {};
        std::vector<std::string> args{"mousemove", "120", "120", "key", "--delay", "30"};
        args.insert(args.end(), aKeys.begin(), aKeys.end());
        return args;
    };
}

HMENU KeyedMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, u"&One");
    AppendMenuW(menu, MF_STRING, 102, u"&Two");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 103, u"&Greyed");
    AppendMenuW(menu, MF_STRING, 104, u"T&hree && more");
    AppendMenuW(menu, MF_STRING, 105, u"&Tea");
    return menu;
}

TEST_F(KwX11Test, PopupMenuAnswersTheKeyboard)
{
    HWND owner = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 500, 400, nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner);
    Settle();
    HMENU menu = KeyedMenu();
    CKwTestWindowLog::Instance().Clear();
    struct CKwCase
    {
        std::vector<std::string> m_Keys;
        UINT m_Command;
    };
    // The separator and the greyed item are never highlighted; the highlight goes round the ends.
    const CKwCase cases[] = {
        {{"Escape"}, 0},
        {{"Down", "Down", "Return"}, 102},
        {{"Down", "Down", "Down", "space"}, 104},
        {{"Up", "Return"}, 105},
        {{"Down", "Down", "Down", "Down", "Down", "Return"}, 101},
        {{"End", "Up", "Home", "Down", "Return"}, 102},
        {{"Return"}, 0}, // nothing highlighted: dismissed
        {{"o"}, 101}, // the one item of its letter
        {{"shift+o"}, 101},
        {{"h"}, 104},
        {{"t", "t", "Return"}, 105}, // two items of the letter: the highlight goes to each in turn
        {{"g", "m", "Down", "Return"}, 101}, // a greyed item's letter and an unmarked one do nothing
    };
    for (const CKwCase& c : cases) {
        std::string keys;
        for (const std::string& k : c.m_Keys)
            keys += k + " ";
        SCOPED_TRACE(keys);
        CKwPerson person(MenuKeys(c.m_Keys));
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr)), c.m_Command);
        EXPECT_TRUE(person.Acted());
        EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);
    }
    // None of them reached the focus; keys after the menu went do again.
    CKwTestWindowLog& log = CKwTestWindowLog::Instance();
    EXPECT_TRUE(log.Messages(owner, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR}).empty());
    EXPECT_EQ(GetFocus(), owner);
    Tool({"xdotool", "mousemove", "120", "120", "key", "Escape"});
    EXPECT_TRUE(PumpUntil([&] { return !log.Messages(owner, {WM_KEYDOWN}).empty(); }));
    DestroyMenu(menu);
    DestroyWindow(owner);
}

// What the person sees: the highlighted row in the highlight colours, the others as before.
TEST_F(KwX11Test, PopupMenuShowsItsHighlightOnTheDisplay)
{
    HWND owner = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 500, 400, nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner);
    Settle();
    HMENU menu = KeyedMenu();
    const std::string shot = m_Dir + "/menu.png";
    std::atomic<bool> highlighted{false};
    std::thread person([&] {
        HWND popup = nullptr;
        for (int i = 0; i < 4000 && (popup == nullptr || Presenter().XWindowOf(popup) == 0); ++i) {
            usleep(5000);
            popup = FindWindowW(u"#32768", nullptr);
        }
        if (popup == nullptr)
            return;
        m_Xvfb.Run({"xdotool", "mousemove", "120", "120", "key", "Down", "Down"});
        const int row = GetSystemMetrics(SM_CYMENU);
        auto rgb = [](COLORREF aColour) {
            return static_cast<uint32_t>(GetRValue(aColour) << 16 | GetGValue(aColour) << 8 | GetBValue(aColour));
        };
        const uint32_t highlight = rgb(GetSysColor(COLOR_HIGHLIGHT));
        const uint32_t menuFace = rgb(GetSysColor(COLOR_MENU));
        for (int i = 0; i < 200 && !highlighted; ++i) {
            int w = 0;
            int h = 0;
            std::vector<uint32_t> pixels;
            if (m_Xvfb.Screenshot(Presenter().XWindowOf(popup), shot) && KwGdiReadPng(shot, w, h, pixels) &&
                h > 2 + 2 * row) {
                auto at = [&](int aRow) {
                    return pixels[static_cast<size_t>(3 + aRow * row + row / 2) * w + 4] & 0x00FFFFFFu;
                };
                highlighted = at(1) == highlight && at(0) == menuFace;
            }
            if (!highlighted)
                usleep(20000);
        }
        m_Xvfb.Run({"xdotool", "key", "Return"});
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 102);
    person.join();
    EXPECT_TRUE(highlighted);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

} // namespace KwX11ModalCases

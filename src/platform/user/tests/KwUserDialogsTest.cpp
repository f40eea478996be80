/*
 * Runs the dialog of a resource module, modal and modeless, and checks its results, layout, focus
 * and painting. A modal call blocks until the dialog ends, so whatever is to end it, script steps
 * or a timer, is set up before DialogBoxParamA; the layer then plays the steps from inside the
 * modal loop. ConnectProc notes what it receives in g_Seen, which a test resets before it opens a
 * dialog whose notes it reads. The tests that load the module free it again after their windows
 * are gone.
 */
#include <gtest/gtest.h>

#include "KwPlatformDialog.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformWinsock.h"
#include "KwGdiDraw.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserInput.h"
#include "KwUserScript.h"
#include "KwUserWindows.h"

namespace KwUserDialogsCases {

// The template's id in the resource module; it shows up again in the dialog records and in the
// text of the unscripted report.
constexpr int kConnect = 26501;
constexpr int kUserEdit = 1002;

struct CKwSeen
{
    std::vector<UINT> m_Messages; // WM_INITDIALOG and WM_COMMAND ids, in order
    std::vector<int> m_Commands;
    std::u16string m_User;
    HWND m_Dialog = nullptr;
    HWND m_FocusAtInit = nullptr;
};
// Shared between ConnectProc and the tests. It keeps its contents after the dialog is destroyed,
// so results can be checked once DialogBoxParamA has returned.
CKwSeen g_Seen;

// Puts a known text in the edit at the start, and ends the dialog on OK or Cancel. Other commands
// are noted and leave it open.
INT_PTR CALLBACK ConnectProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM)
{
    switch (aMessage) {
    case WM_INITDIALOG:
        g_Seen.m_Dialog = aDialog;
        g_Seen.m_Messages.push_back(WM_INITDIALOG);
        g_Seen.m_FocusAtInit = reinterpret_cast<HWND>(aWParam);
        SetDlgItemTextA(aDialog, kUserEdit, "guest");
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(aWParam);
        g_Seen.m_Commands.push_back(id);
        if (id == IDOK || id == IDCANCEL) {
            WCHAR text[64];
            // The text is read before EndDialog, while the edit still exists; after the modal call
            // returns, the dialog's window is gone.
            GetDlgItemTextW(aDialog, kUserEdit, text, 64);
            g_Seen.m_User = text;
            // OK gives 100 and not IDOK, so a test can tell the procedure's own result from a bare
            // button id.
            EndDialog(aDialog, id == IDOK ? 100 : IDCANCEL);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// EXPECT is used since a fatal ASSERT cannot stand in a function that returns a value. The caller
// balances the load with FreeLibrary.
HMODULE Module()
{
    HMODULE module = LoadLibraryA("KwUserTestRes.dll");
    EXPECT_NE(module, nullptr);
    return module;
}

// Several tests call this. The result of RegisterClassA is not looked at, so a class left
// registered by an earlier call does not stop the window from being made.
HWND MakeOwner()
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &DefWindowProcA;
    cls.lpszClassName = "KwDialogOwner";
    RegisterClassA(&cls);
    return CreateWindowExA(0, "KwDialogOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST(KwUserDialogsTest, ModalDialogFromATemplateIsDrivenByTheScript)
{
    HMODULE module = Module();
    HWND owner = MakeOwner();
    struct CKwCase
    {
        const char* m_Name;
        KwPlatformDialogSteps m_Step;
        INT_PTR m_Result;
        std::vector<int> m_Commands;
        std::u16string m_User;
    };
    // Typing replaces the preset text, so this case reads back u"alice" where the ones without
    // typing read u"guest".
    KwPlatformDialogSteps enter;
    enter.m_Typed[kUserEdit] = u"alice";
    enter.m_Keys = {VK_RETURN};
    KwPlatformDialogSteps escape;
    escape.m_Keys = {VK_ESCAPE};
    KwPlatformDialogSteps tabThenEnter; // Tab from the edit reaches OK, then Cancel: Enter presses the focused one
    tabThenEnter.m_Keys = {VK_TAB, VK_TAB, VK_RETURN};
    KwPlatformDialogSteps button;
    button.m_Button = IDOK;
    const std::vector<CKwCase> cases = {
        {"Enter presses the default button", enter, 100, {IDOK}, u"alice"},
        {"Esc cancels", escape, IDCANCEL, {IDCANCEL}, u"guest"},
        {"Tab moves along the tab stops", tabThenEnter, IDCANCEL, {IDCANCEL}, u"guest"},
        {"a button press", button, 100, {IDOK}, u"guest"},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        g_Seen = CKwSeen{};
        // The steps are queued first, because the next call does not return before they have ended
        // the dialog.
        KwPlatformDialogPushSteps(c.m_Step);
        INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(kConnect), owner, &ConnectProc, 0);
        EXPECT_EQ(result, c.m_Result);
        EXPECT_EQ(g_Seen.m_Messages, std::vector<UINT>{WM_INITDIALOG});
        EXPECT_EQ(g_Seen.m_Commands, c.m_Commands);
        EXPECT_EQ(g_Seen.m_User, c.m_User);
        EXPECT_FALSE(IsWindow(g_Seen.m_Dialog));
        EXPECT_TRUE(IsWindowEnabled(owner)); // the owner is given back
    }
    // The records come in the order the dialogs ran, so the first belongs to the Enter case,
    // although its edit text is the preset "guest". The count must match the cases exactly, so a
    // dialog run added to this test changes it.
    std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
    ASSERT_EQ(records.size(), cases.size());
    EXPECT_EQ(records[0].m_Template, static_cast<UINT>(kConnect));
    EXPECT_EQ(records[0].m_Caption, "Connect");
    EXPECT_EQ(records[0].m_Texts[kUserEdit], "guest"); // what the procedure set, never what was typed
    EXPECT_EQ(records[0].m_Owner, owner);
    DestroyWindow(owner);
    FreeLibrary(module);
}

TEST(KwUserDialogsTest, ControlsAreLaidOutInDialogUnitsAndTheOwnerIsDisabledMeanwhile)
{
    HMODULE module = Module();
    HWND owner = MakeOwner();
    bool ownerEnabled = true;
    RECT edit{};
    KwPlatformDialogSteps look;
    // Called from within the modal loop with the dialog up, the one moment when the disabled owner
    // and the control's place can be seen. Returning true lets the script go on to the button.
    look.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        ownerEnabled = IsWindowEnabled(owner) != FALSE;
        GetWindowRect(GetDlgItem(dialog, kUserEdit), &edit);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        // GetWindowRect gives screen coordinates; taking off the client origin leaves the edit's
        // place within the dialog, whatever its position and frame.
        edit = RECT{edit.left - origin.x, edit.top - origin.y, edit.right - origin.x, edit.bottom - origin.y};
        return true;
    };
    look.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(look);
    g_Seen = CKwSeen{};
    DialogBoxParamA(module, MAKEINTRESOURCEA(kConnect), owner, &ConnectProc, 0);
    EXPECT_FALSE(ownerEnabled);
    // "50 5 120 12" in the units of an 8-point font: 6 x 13 points per 4 x 8 units.
    EXPECT_EQ(edit.left, (50 * 6 + 2) / 4);
    // Half the divisor is added, so the division rounds to the nearest: the top is (65 + 4) / 8 =
    // 8. Right and bottom come from position plus size, 50 + 120 = 170 and 5 + 12 = 17, which give
    // 1022 / 4 = 255 and 225 / 8 = 28.
    EXPECT_EQ(edit.top, (5 * 13 + 4) / 8);
    EXPECT_EQ(edit.right, (170 * 6 + 2) / 4);
    EXPECT_EQ(edit.bottom, (17 * 13 + 4) / 8);
    DestroyWindow(owner);
    FreeLibrary(module);
}

TEST(KwUserDialogsTest, EndDialogFromOutsideEndsTheLoop)
{
    HMODULE module = Module();
    HWND owner = MakeOwner();
    // A timer of the owner's thread ends the dialog while its loop runs.
    KwPlatformDialogSteps wait;
    // The script never becomes ready, so it presses nothing and the timer is what ends the dialog.
    wait.m_Ready = [&] { return false; };
    KwPlatformDialogPushSteps(wait);
    SetTimer(owner, 7, 10, [](HWND aWindow, UINT, UINT_PTR aId, DWORD) {
        // Timers repeat, so this one is stopped first and EndDialog is called once.
        KillTimer(aWindow, aId);
        EndDialog(KwPlatformModalDialog(), 42);
    });
    g_Seen = CKwSeen{};
    // The value given to EndDialog comes back unchanged, and no command reached the procedure on
    // the way.
    EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(kConnect), owner, &ConnectProc, 0), 42);
    EXPECT_TRUE(g_Seen.m_Commands.empty());
    DestroyWindow(owner);
    FreeLibrary(module);
}

TEST(KwUserDialogsTest, SocketNotificationsFlowInsideTheModalLoop)
{
    HMODULE module = Module();
    HWND owner = MakeOwner();
    constexpr UINT kSocketMessage = WM_USER + 10;
    // The window procedure is a lambda without captures and can reach the test's vector only
    // through a static. The sink is destroyed before the vector goes out of scope.
    static std::vector<UINT>* s_Order;
    std::vector<UINT> order;
    s_Order = &order;
    WNDCLASSA cls{};
    cls.lpfnWndProc = [](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) -> LRESULT {
        // Leaves out the system's own messages, such as those of window creation, so that the
        // order holds just the two posts and the socket notice.
        if (aMessage >= WM_USER) {
            s_Order->push_back(aMessage);
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    };
    cls.lpszClassName = "KwDialogSink";
    RegisterClassA(&cls);
    HWND sink = CreateWindowExA(0, "KwDialogSink", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    // The port stays 0, so bind picks a free one. getsockname then writes it into addr, which
    // sendto uses below: the socket sends to itself.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    int length = sizeof addr;
    getsockname(udp, reinterpret_cast<sockaddr*>(&addr), &length);
    ASSERT_EQ(WSAAsyncSelect(udp, sink, kSocketMessage, FD_READ), 0);
    KwPlatformDialogSteps step;
    bool sent = false;
    // Asked again and again while the loop runs, so the flag keeps the sending to one time. Esc
    // follows once all three messages have arrived; without that wait the dialog could close
    // before the notice came.
    step.m_Ready = [&] {
        if (!sent) {
            sent = true;
            PostMessageA(sink, WM_USER + 1, 0, 0);
            sendto(udp, "x", 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            PostMessageA(sink, WM_USER + 2, 0, 0);
        }
        return order.size() >= 3;
    };
    step.m_Keys = {VK_ESCAPE};
    KwPlatformDialogPushSteps(step);
    g_Seen = CKwSeen{};
    EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(kConnect), owner, &ConnectProc, 0), IDCANCEL);
    // The readiness is found by the loop's next look at the sockets, after both posts.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, kSocketMessage}));
    closesocket(udp);
    WSACleanup();
    DestroyWindow(sink);
    DestroyWindow(owner);
    FreeLibrary(module);
}

// Filled by the handler that the next test installs for dialogs nobody has scripted.
std::vector<std::string> g_Unscripted;

TEST(KwUserDialogsTest, UnscriptedModalDialogFailsTheTestWithAClearMessage)
{
    HMODULE module = Module();
    KwPlatformSetUnscriptedHandler([](const char* aWhat) { g_Unscripted.push_back(aWhat); });
    g_Seen = CKwSeen{};
    // No steps were pushed, so the layer reports the dialog and ends it as cancelled instead of
    // waiting for an answer.
    EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(kConnect), nullptr, &ConnectProc, 0), IDCANCEL);
    // Taken out before the checks, so that a failed ASSERT cannot leave it installed for later
    // tests.
    KwPlatformSetUnscriptedHandler(nullptr);
    ASSERT_EQ(g_Unscripted.size(), 1u);
    EXPECT_EQ(g_Unscripted[0], "dialog 26501");
    FreeLibrary(module);
}

TEST(KwUserDialogsTest, ModelessDialogRunsInTheCallersLoop)
{
    HMODULE module = Module();
    g_Seen = CKwSeen{};
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(kConnect), nullptr, &ConnectProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kUserEdit)); // WM_INITDIALOG gave TRUE: the first tab stop
    // The keys are queued before the loop starts, and the loop ends when the queue is empty.
    KwPlatformInjectKey(VK_TAB, true);
    KwPlatformInjectKey(VK_TAB, false);
    KwPlatformInjectKey(VK_RETURN, true);
    KwPlatformInjectKey(VK_RETURN, false);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessageA turns Tab and Enter into dialog moves. A message it has handled must
        // not be dispatched again, so the usual pair runs only for the rest.
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    EXPECT_EQ(g_Seen.m_Commands, std::vector<int>{IDOK}); // Tab reached OK, Enter pressed it
    EXPECT_FALSE(IsWindowVisible(dialog)); // EndDialog hides a modeless dialog
    DestroyWindow(dialog);
    FreeLibrary(module);
}

// A dialog's face showed black: nothing erased its background.
TEST(KwUserDialogsTest, DialogBackgroundIsTheButtonFace)
{
    HMODULE module = Module();
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(kConnect), nullptr, &ConnectProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    // Lets outstanding painting finish before a pixel is read.
    KwPlatformSettle({}, 2000);
    RECT client{};
    GetClientRect(dialog, &client);
    HDC dc = GetDC(dialog);
    // Between the controls, near the bottom-left corner.
    EXPECT_EQ(GetPixel(dc, 3, client.bottom - 3), GetSysColor(COLOR_3DFACE));
    ReleaseDC(dialog, dc);
    DestroyWindow(dialog);
    FreeLibrary(module);
}

TEST(KwUserDialogsTest, ADialogWithoutATemplateFailsAtOnce)
{
    // No resource module holds the template: no dialog, no procedure call, no record, and no wait for a script.
    size_t records = KwPlatformDialogBoxRecords().size();
    g_Seen = CKwSeen{};
    // The result is -1, which sets a dialog that could not be made apart from the results
    // ConnectProc gives, 100 and IDCANCEL.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kConnect), nullptr, &ConnectProc, 0), -1);
    EXPECT_TRUE(g_Seen.m_Messages.empty());
    EXPECT_EQ(KwPlatformDialogBoxRecords().size(), records);
}

} // namespace KwUserDialogsCases

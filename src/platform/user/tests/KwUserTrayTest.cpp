/*
 * Exercises the notification area: icons are added, changed and deleted through Shell_NotifyIcon,
 * and mouse input injected over an icon must come back to its owner as a callback message. The
 * fixture makes two owner windows of a logging class, and Callbacks filters the shared log down to
 * what one owner was told. The click test clears that log before it injects, so that earlier
 * messages do not count. Icon places are in screen coordinates, so pixel checks subtract the
 * strip's own corner.
 */
#include <gtest/gtest.h>

#include "KwPlatformTestPump.h"
#include "KwTestWindowGolden.h"
#include "KwTestWindowLog.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserTray.h"
#include "KwUserWindows.h"

namespace KwUserTrayCases {

// Lies in the range from WM_USER up, which is left to window classes, so no system message in the
// log can be mistaken for it.
constexpr UINT kCallback = WM_USER + 2;

CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

class KwUserTrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* cls = CKwTestWindowLog::RegisterClass("KwTestLogged", 0);
        for (HWND& w : m_Owners)
            w = CreateWindowExA(0, cls, "w", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        // Gives the click test a known active window, against which it can see whether a click
        // moved the activation.
        SetActiveWindow(m_Owners[0]);
    }
    void TearDown() override
    {
        for (HWND w : m_Owners) {
            // A test may already have destroyed an owner, as the one for changes and deletion does
            // with m_Owners[1].
            if (IsWindow(w))
                DestroyWindow(w);
        }
    }
    // Sends message, icon and tip together. The tip is copied without its NUL, which the zeroed
    // structure supplies, so it must be shorter than szTip. The shell's answer is returned for
    // tests that expect a refusal.
    static BOOL Add(HWND aOwner, UINT aId, const char16_t* aTip, HICON aIcon = LoadIconA(nullptr, IDI_APPLICATION))
    {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = aOwner;
        data.uID = aId;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kCallback;
        data.hIcon = aIcon;
        std::u16string tip(aTip);
        std::copy(tip.begin(), tip.end(), data.szTip);
        return Shell_NotifyIconW(NIM_ADD, &data);
    }
    // Owner and id are enough to find the icon, so no flags are set.
    static BOOL Delete(HWND aOwner, UINT aId)
    {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = aOwner;
        data.uID = aId;
        return Shell_NotifyIconW(NIM_DELETE, &data);
    }
    // The callbacks an owner got, as (id, mouse message), without the moves.
    static std::vector<std::pair<WPARAM, LPARAM>> Callbacks(HWND aOwner)
    {
        // Settling comes before the log is read, because injected input reaches the owner through
        // messages and not within the injecting call.
        KwPlatformSettle({}, 2000);
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const CKwLogged& entry : Log().All()) {
            // Moves are left out because their number is not what the tests check, and they would
            // upset the exact lists compared.
            if (entry.m_Window == aOwner && entry.m_Message == kCallback && entry.m_LParam != WM_MOUSEMOVE)
                out.emplace_back(entry.m_WParam, entry.m_LParam);
        }
        return out;
    }

    HWND m_Owners[2] = {};
};

TEST_F(KwUserTrayTest, ClicksOnAnIconComeToItsOwnerAsTheCallbackMessage)
{
    ASSERT_TRUE(Add(m_Owners[0], 1000, u"Recorder"));
    ASSERT_TRUE(Add(m_Owners[1], 5, u"Other"));
    KwPlatformSettle({}, 2000);
    HWND strip = KwPlatformTrayWindow();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(IsWindowVisible(strip));
    // At the bottom right of the work area, one icon after the other.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT place{};
    GetWindowRect(strip, &place);
    EXPECT_EQ(place.right, work.right);
    EXPECT_EQ(place.bottom, work.bottom);
    RECT first{};
    RECT second{};
    ASSERT_TRUE(KwPlatformTrayIconRect(m_Owners[0], 1000, first));
    ASSERT_TRUE(KwPlatformTrayIconRect(m_Owners[1], 5, second));
    EXPECT_LT(first.right, second.left);
    // The icon is drawn where a click finds it.
    POINT inStrip{(first.left + first.right) / 2 - place.left, (first.top + first.bottom) / 2 - place.top};
    // A pixel at the icon's centre that differs from the button face colour shows that something
    // was drawn there.
    EXPECT_NE(KwTestWindowPixel(strip, inStrip.x, inStrip.y), GetSysColor(COLOR_BTNFACE));

    Log().Clear();
    HWND active = GetActiveWindow();
    LONG x = (first.left + first.right) / 2;
    LONG y = (first.top + first.bottom) / 2;
    // The second left press at the same spot becomes WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN,
    // while its release stays WM_LBUTTONUP. Six actions therefore give six callbacks.
    for (UINT action : {KW_MOUSE_LEFT_DOWN, KW_MOUSE_LEFT_UP, KW_MOUSE_LEFT_DOWN, KW_MOUSE_LEFT_UP, KW_MOUSE_RIGHT_DOWN,
                        KW_MOUSE_RIGHT_UP})
        KwPlatformInjectMouse(action, x, y);
    std::vector<std::pair<WPARAM, LPARAM>> clicked = Callbacks(m_Owners[0]);
    std::vector<std::pair<WPARAM, LPARAM>> want = {
        {1000, WM_LBUTTONDOWN}, {1000, WM_LBUTTONUP},   {1000, WM_LBUTTONDBLCLK},
        {1000, WM_LBUTTONUP},   {1000, WM_RBUTTONDOWN}, {1000, WM_RBUTTONUP},
    };
    EXPECT_EQ(clicked, want);
    EXPECT_TRUE(Callbacks(m_Owners[1]).empty());
    // Clicking the area does not take the activation from the program.
    EXPECT_EQ(GetActiveWindow(), active);

    Log().Clear();
    // A release with no press before it is still reported, and the position alone picks the owner:
    // here the second one, with id 5.
    KwPlatformInjectMouse(KW_MOUSE_RIGHT_UP, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_EQ(Callbacks(m_Owners[1]), (std::vector<std::pair<WPARAM, LPARAM>>{{5, WM_RBUTTONUP}}));
    EXPECT_TRUE(Delete(m_Owners[1], 5));
    EXPECT_TRUE(Delete(m_Owners[0], 1000));
}

TEST_F(KwUserTrayTest, IconsAreAddedChangedAndDeletedByOwnerAndId)
{
    ASSERT_TRUE(Add(m_Owners[0], 1000, u"Vantorel Recorder"));
    // One icon per owner and id.
    SetLastError(0);
    EXPECT_FALSE(Add(m_Owners[0], 1000, u"again"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The key is the pair of owner and id, so 1000 may be used again under another window.
    EXPECT_TRUE(Add(m_Owners[1], 1000, u"other owner"));
    EXPECT_FALSE(Add(reinterpret_cast<HWND>(0x7777), 1, u"no owner"));

    // A change takes only the fields it names.
    NOTIFYICONDATAA tip{};
    tip.cbSize = sizeof tip;
    tip.hWnd = m_Owners[0];
    tip.uID = 1000;
    // The structure's icon and callback are zero here, but their flags are not set, so the stored
    // ones must survive. The checks on m_Callback and m_Icon below prove it.
    tip.uFlags = NIF_TIP;
    std::strcpy(tip.szTip, "Recording");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &tip));
    std::vector<KwPlatformTrayIcon> icons = KwPlatformTrayIcons();
    // One icon for each owner; the refused adds left nothing behind.
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].m_Tip, u"Recording");
    EXPECT_EQ(icons[0].m_Callback, kCallback);
    EXPECT_NE(icons[0].m_Icon, nullptr);
    tip.uID = 1001;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &tip));

    EXPECT_TRUE(Delete(m_Owners[0], 1000));
    EXPECT_FALSE(Delete(m_Owners[0], 1000));
    // An owner's icons go with it; the empty area hides.
    DestroyWindow(m_Owners[1]);
    // The first owner's icon was deleted above, so with the second owner gone no icon is left to
    // show.
    KwPlatformSettle({}, 2000);
    EXPECT_TRUE(KwPlatformTrayIcons().empty());
    EXPECT_FALSE(IsWindowVisible(KwPlatformTrayWindow()));
    // The area keeps its own copy of the icon: the caller may destroy its own.
    HICON mine = CopyIcon(LoadIconA(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(Add(m_Owners[0], 3, u"copy", mine));
    // Destroyed before the settling, so what is found drawn afterwards cannot depend on the
    // caller's handle.
    DestroyIcon(mine);
    KwPlatformSettle({}, 2000);
    RECT at{};
    ASSERT_TRUE(KwPlatformTrayIconRect(m_Owners[0], 3, at));
    RECT place{};
    GetWindowRect(KwPlatformTrayWindow(), &place);
    EXPECT_NE(KwTestWindowPixel(KwPlatformTrayWindow(), (at.left + at.right) / 2 - place.left,
                                (at.top + at.bottom) / 2 - place.top),
              GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(Delete(m_Owners[0], 3));
}

} // namespace KwUserTrayCases

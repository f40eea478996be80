// The player as the client core holds it: the core's player manager loads the real library by its name from the
// core's component folder, in the core's call order, on a session double; then removes it again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ComponentFeatures.h"
#include "ConfManagers.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwTestSessionClient.h"
#include "KwUserWindows.h"

namespace {

// Compares only the end of each line of the process's memory map, so the library is found whatever
// folder it was loaded from. The slash that callers put before the name keeps a longer file name
// with the same ending from matching.
bool Mapped(const std::string& aFile)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= aFile.size() && line.compare(line.size() - aFile.size(), aFile.size(), aFile) == 0)
            return true;
    return false;
}

// Depth first: a child is tested, then everything below it, then its next sibling, so a button
// nested inside the player's own window is found from the core's pane. Null when no descendant has
// the id.
HWND FindChild(HWND aWindow, int aId)
{
    for (HWND child = ::GetWindow(aWindow, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == aId)
            return child;
        if (HWND inner = FindChild(child, aId))
            return inner;
    }
    return nullptr;
}

} // namespace

TEST(MPMeetCoreHost, TheCoresPlayerManagerLoadsAttachesAndRemovesThePlayer)
{
    const char* bin = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    CComponentContainer::SetFolder(std::string(bin) + "/");
    // A static initializer runs once in the process, so a repeated test does not register the same
    // class name again, which would fail.
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MPMeetCoreParent";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    HWND parent =
        ::CreateWindowExA(0, "MPMeetCoreParent", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);

    CKwTestSessionClient session;
    session.m_references = 1;
    CQuenRosterInfo me;
    CCmUserID user;
    user.m_dwSiteId = 1;
    user.m_dwUserId = 42;
    me.SetImUserId(user);
    me.SetPriviledge(1);
    {
        // This scope ends the manager's life before the parent window is destroyed, and while the
        // session it was given still exists.
        CMPManage manage(nullptr);
        const CSessionKey key(0x200, 0);
        const CQuenSID first(0x1200), second(0x3400);
        EXPECT_NE(manage.CreateComponent(KW_IID_COMPONENT_PLAYER, KW_COMPONENT_TYPE_PLAYER, parent, &key, &session, &me,
                                         0, &first, &second),
                  0u);
        ASSERT_TRUE(manage.HasComponent());
        EXPECT_TRUE(Mapped("/libkwmp.so"));
        EXPECT_TRUE(Mapped("/libkwcomptres.so"));
        // A snapshot of the calls so far, since the removal below adds more. Only the first and
        // the last are pinned; what comes between them may vary.
        const std::vector<std::string> attached(session.m_calls.begin(), session.m_calls.end());
        ASSERT_GE(attached.size(), 2u);
        EXPECT_EQ(attached[0], "OpenWith");
        EXPECT_EQ(attached.back(), "Enroll 0");
        IComponentPlayer* player = manage.GetFeature<IComponentPlayer>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->SetMaxVideoFileSize(1 << 20, 0), 0);
        // Its window under the core's pane, with the control strip's buttons.
        EXPECT_NE(FindChild(parent, 6409), nullptr);
        EXPECT_NE(FindChild(parent, 6401), nullptr);
        RECT pane{0, 0, 640, 480};
        manage.Move(&pane);
        manage.Show(1);
        KwPlatformPumpFor(0);

        manage.RemoveComponentBase(0);
        EXPECT_FALSE(manage.HasComponent());
        // A search back from position 0 can match only at the very start, so this asks whether the
        // last call begins with "Detach", whatever follows it.
        EXPECT_EQ(session.m_calls.back().rfind("Detach", 0), 0u) << session.m_calls.back();
        // The parent still exists here, so the button is missing because the removal took the
        // player's window down, not because the pane went.
        EXPECT_EQ(FindChild(parent, 6409), nullptr);
    }
    CComponentContainer::SetFolder("");
    ::DestroyWindow(parent);
}

// The component host over fake component libraries that the tests build: the order of creation and removal, the
// variants that lack an entry point or refuse, re-creation over a held component and the libraries' paths.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ComponentManage.h"
#include "ConfManage.h"
#include "KwPlatformModules.h"
#include "MeetCoreFiles.h"

namespace {

// The fake libraries write a line per call to a log file, and the tests judge the host by those
// lines. Each test has its own folder and log.
class ComponentHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/kwcomponenthostXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Log = m_Folder + "/calls.txt";
        // The fakes learn the log's path from the environment, so it is set before any test
        // creates a component.
        setenv("KW_FAKE_COMPONENT_LOG", m_Log.c_str(), 1);
        CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    }
    void TearDown() override
    {
        // The folder belongs to the class and not to an object, so without this it would carry
        // over into the next test.
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        // The log goes first because rmdir removes only an empty folder. A test that logged
        // nothing has no file, and the failed unlink is ignored.
        unlink(m_Log.c_str());
        rmdir(m_Folder.c_str());
    }

    // The file is read anew on each call. A missing file gives an empty list, so a test can unlink
    // the log to start counting afresh.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_Log);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Instances made minus instances deleted: two "new" lines and one "deleted" line give 1. The
    // suffix match works for every fake, whatever name starts the line.
    int Living() const
    {
        int count = 0;
        for (const std::string& line : Calls()) {
            count += line.ends_with(" instance new") ? 1 : line.ends_with(" instance deleted") ? -1 : 0;
        }
        return count;
    }
    // Looks for the library among the files mapped into this process. The slash makes the whole
    // file name count, and a library that was unloaded no longer appears.
    static bool Mapped(const std::string& aFile)
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            if (line.ends_with("/" + aFile)) {
                return true;
            }
        }
        return false;
    }

    // Returns 0 when no component could be made. The address of m_Session only stands for a
    // session: it may be passed along and compared, but never called through.
    DWORD_PTR CreateIn(CComponentManage& aManage, int aInterfaceId = KW_IID_COMPONENT_DV)
    {
        const CSessionKey key(0x100, 3);
        // The fakes log these in decimal: 0x1200 is 4608 and 0x3400 is 13312.
        const CQuenSID first(0x1200), second(0x3400);
        return aManage.CreateComponent(aInterfaceId, 1, nullptr, &key, reinterpret_cast<ISessionClient*>(&m_Session),
                                       &m_User, 5, &first, &second);
    }

    std::string m_Folder;
    std::string m_Log;
    int m_Session = 0;
    CQuenRosterInfo m_User;
};

TEST_F(ComponentHostTest, CreationAndRemovalCallTheComponentInOrder)
{
    CComponentManage manage(nullptr, ".\\kwfake.dll");
    ASSERT_NE(CreateIn(manage), 0u);
    // The Windows-style name is translated: ".\kwfake.dll" loads libkwfake.so.
    EXPECT_TRUE(Mapped("libkwfake.so"));
    EXPECT_EQ(manage.GetSessionKey()->nSessionType, 0x100);
    manage.RemoveComponentBase(40398);
    // The order is the contract. User info comes before Initialize, and the session is attached
    // before the meeting type, work mode and indication are set. On removal the component is
    // detached with the given reason and released before its instance is deleted.
    const std::vector<std::string> expected = {"kwfake VTNewInstance 1",
                                               "kwfake instance new",
                                               "kwfake VTGetComponentBase",
                                               "kwfake QueryInterface 21",
                                               "kwfake SetUserInfo 0",
                                               "kwfake Initialize 1",
                                               "kwfake container self users 0",
                                               "kwfake Attach session",
                                               "kwfake SetMeetingType 5",
                                               "kwfake SetOnlineWorkMode 1",
                                               "kwfake SetSessionIndication 4608 13312",
                                               "kwfake Detach 40398",
                                               "kwfake Release",
                                               "kwfake VTDeleteInstance",
                                               "kwfake instance deleted"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_FALSE(manage.HasComponent());
    // The library is unloaded only after its last call, the deletion of the instance.
    EXPECT_FALSE(Mapped("libkwfake.so"));
    // A second removal calls nothing.
    manage.RemoveComponentBase(0);
    EXPECT_EQ(Calls().size(), expected.size());
}

TEST_F(ComponentHostTest, LibrariesThatCannotServeAreLetGoAtOnce)
{
    struct Case
    {
        const char* file;
        const char* mapped;
        std::vector<std::string> calls;
    };
    // Each fake stops at a different step, and only what was reached is undone. Without a base
    // there is nothing to detach or release, a null instance needs no deletion, a refused
    // interface gets the full removal, and a missing library logs nothing.
    const std::vector<Case> cases = {
        {".\\kwfakenobase.dll",
         "libkwfakenobase.so",
         {"kwfakenobase VTNewInstance 1", "kwfakenobase instance new", "kwfakenobase VTDeleteInstance",
          "kwfakenobase instance deleted"}},
        {".\\kwfakenull.dll", "libkwfakenull.so", {"kwfakenull VTNewInstance 1"}},
        {".\\kwfakerefuse.dll",
         "libkwfakerefuse.so",
         {"kwfakerefuse VTNewInstance 1", "kwfakerefuse instance new", "kwfakerefuse VTGetComponentBase",
          "kwfakerefuse QueryInterface 21", "kwfakerefuse Detach 0", "kwfakerefuse Release",
          "kwfakerefuse VTDeleteInstance", "kwfakerefuse instance deleted"}},
        {".\\kwmissing.dll", "libkwmissing.so", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The log starts empty for each case, since the comparison below covers the whole file.
        unlink(m_Log.c_str());
        CComponentManage manage(nullptr, c.file);
        EXPECT_EQ(CreateIn(manage), 0u);
        EXPECT_FALSE(manage.HasComponent());
        EXPECT_EQ(Calls(), c.calls);
        // Failure must leave neither an instance nor a mapped library behind.
        EXPECT_EQ(Living(), 0);
        EXPECT_FALSE(Mapped(c.mapped));
    }
}

TEST_F(ComponentHostTest, CreatingOverAHeldComponentLetsTheOldOneGo)
{
    CComponentManage manage(nullptr, ".\\kwfake.dll");
    ASSERT_NE(CreateIn(manage), 0u);
    ASSERT_NE(CreateIn(manage), 0u);
    // Two were made and one was deleted, so the first did not leak.
    EXPECT_EQ(Living(), 1);
    // Counted before the final removal, which also detaches with 0 and would make it two.
    int detached = 0;
    for (const std::string& line : Calls()) {
        detached += line == "kwfake Detach 0" ? 1 : 0;
    }
    EXPECT_EQ(detached, 1);
    manage.RemoveComponentBase(0);
    EXPECT_EQ(Living(), 0);
    EXPECT_FALSE(Mapped("libkwfake.so"));
}

TEST_F(ComponentHostTest, RolesReachAComponentOnceUnlessItIsAudioOrVideo)
{
    struct Case
    {
        int interfaceId;
        size_t roles;
    };
    // The first kind gets a repeated role once, the second gets it both times. A repeated
    // privilege reaches either kind only once.
    for (const Case c : {Case{KW_IID_COMPONENT_DV, 1}, Case{KW_IID_COMPONENT_AV, 2}}) {
        SCOPED_TRACE(c.interfaceId);
        unlink(m_Log.c_str());
        CComponentManage manage(nullptr, ".\\kwfake.dll");
        // With no component held, re-attaching returns 1 and calls nothing. With one held it
        // returns 0, as checked further down.
        EXPECT_EQ(manage.ReattachComponent(nullptr, &m_User), 1);
        EXPECT_TRUE(Calls().empty());
        ASSERT_NE(CreateIn(manage, c.interfaceId), 0u);
        manage.SetUserRole(7, 0, ROLE_HOST);
        manage.SetUserRole(7, 0, ROLE_HOST);
        manage.SetUserPrivilege(7, 0, 0xFFFA0000u);
        manage.SetUserPrivilege(7, 0, 0xFFFA0000u);
        size_t roles = 0;
        size_t privileges = 0;
        for (const std::string& line : Calls()) {
            // The log shows unsigned decimals: ROLE_HOST appears as 2147483648, and the privilege
            // 0xFFFA0000 as 4294574080.
            roles += line == "kwfake SetUserRole 7 2147483648" ? 1 : 0;
            privileges += line == "kwfake SetUserPrivilege 7 4294574080" ? 1 : 0;
        }
        EXPECT_EQ(roles, c.roles);
        EXPECT_EQ(privileges, 1u);
        // A re-attach forwards the same role again.
        EXPECT_EQ(manage.ReattachComponent(reinterpret_cast<ISessionClient*>(&m_Session), &m_User), 0);
        manage.SetUserRole(7, 0, ROLE_HOST);
        // Calls returns the whole log again, so the count restarts from zero. The totals become 2
        // and 3, one more than before the re-attach.
        roles = 0;
        for (const std::string& line : Calls()) {
            roles += line == "kwfake SetUserRole 7 2147483648" ? 1 : 0;
        }
        EXPECT_EQ(roles, c.roles + 1);
    }
}

TEST_F(ComponentHostTest, ContainerAnswersOnlyItsBaseAndNoUnknownNode)
{
    CComponentManage manage(nullptr, ".\\kwfake.dll");
    // Pointing at itself makes the value non-null, so the check below proves that the call cleared
    // it.
    void* out = &out;
    // An unknown interface also returns 0, just as the known one does, so a caller has to test the
    // pointer and not the result.
    EXPECT_EQ(manage.QueryInterface(9, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(manage.QueryInterface(KW_IID_CONTAINER_BASE, &out), 0);
    // The cast matters because a base part may sit at another address than the whole object.
    EXPECT_EQ(out, static_cast<IContainerBase*>(&manage));
    CQuenRosterInfo info;
    info.SetRole(12345);
    // An unknown node leaves the caller's data untouched. The two lookups report it differently:
    // -1 here and 1 for the name.
    EXPECT_EQ(manage.GetUserInfo(0x1200, info), -1);
    EXPECT_EQ(info.GetRole(), 12345u);
    CKwString name = "kept";
    EXPECT_EQ(manage.GetUserName(0x1200, name), 1);
    EXPECT_EQ(name, "kept");
}

TEST_F(ComponentHostTest, LibrariesComeByFullPathFromTheClientCoresFolder)
{
    // This drops the folder set by the fixture, so the path is built from the client core's own
    // folder.
    CComponentContainer::SetFolder("");
    CKwString folder;
    GetModuleDirectory(GetMeetCoreModule(), folder);
    ASSERT_FALSE(folder.empty());
    // The leading ".\" is removed and the file name is appended directly, so the folder has to end
    // with its separator.
    EXPECT_EQ(CComponentContainer::ResolvePath(".\\kwas.dll"), folder + "kwas.dll");
    // From a current folder that holds the fake, a bare load would find it; the host does not look there.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The current folder is shared by the whole process. The checks up to the change back are
    // EXPECTs, so a failure among them does not skip it.
    ASSERT_EQ(chdir(KW_FAKE_COMPONENT_DIR), 0);
    CComponentManage manage(nullptr, ".\\kwfake.dll");
    EXPECT_EQ(CreateIn(manage), 0u);
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace

TEST_F(ComponentHostTest, ForwardersReachOnlyAHeldComponent)
{
    CComponentManage manage(nullptr, ".\\kwfake.dll");
    const RECT rect{0, 0, 40, 10};
    // The same table runs twice, without a component and with one. The lambdas hold references to
    // manage and rect, which both outlive it.
    const struct
    {
        const char* m_pszCall;
        std::function<int()> m_Forward;
    } kCases[] = {
        {"kwfake Show 1", [&] { return manage.Show(1); }},
        {"kwfake SetSubConfState 2", [&] { return manage.SetSubConfState(2); }},
        {"kwfake Move 40", [&] { return manage.Move(&rect); }},
        {"kwfake QueryState 22", [&] { return manage.QueryState(22); }},
        {"kwfake UpdateUserName 7",
         [&] {
             // The result is not part of the check, so a fixed 0 fits this call into the table.
             manage.UpdateUserName(7, "N");
             return 0;
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszCall);
        // Without a component a forwarder returns 0, so the result alone does not show that
        // anything was called.
        EXPECT_EQ(c.m_Forward(), 0);
        EXPECT_TRUE(Calls().empty()) << "no component, no call";
    }
    ASSERT_NE(CreateIn(manage), 0u);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszCall);
        // Clearing the log each time lets the comparison demand exactly one call with the right
        // argument.
        unlink(m_Log.c_str());
        c.m_Forward();
        EXPECT_EQ(Calls(), std::vector<std::string>{c.m_pszCall});
    }
    manage.RemoveComponentBase(0);
}

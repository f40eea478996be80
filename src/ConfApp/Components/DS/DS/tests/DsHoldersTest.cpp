// Command codes and their one table, the view base, the observer registry, the master document and the
// privilege checks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "CDsMasterDocHolder.h"
#include "CDsObserverList.h"
#include "CDsViewBase.h"
#include "DsCommands.h"
#include "DsPrivilege.h"
#include "KwTestLogProbe.h"

// Walks every code from 0 to 1099, so gaps are checked as well as entries: a code without a name
// has to fall back to the document route.
TEST(DsCommandsTest, EveryCodeHasItsOwnNameAndTheViewsItReaches)
{
    std::set<std::string> names;
    int known = 0;
    for (uint32_t code = 0; code < 1100; ++code) {
        const char* name = DsCommandName(code);
        if (name == nullptr) {
            EXPECT_EQ(DsCommandRoute(code), kDsRouteDocument) << code;
            continue;
        }
        ++known;
        // insert reports false in second when the name is already in the set, so two codes sharing
        // a name fail here.
        EXPECT_TRUE(names.insert(name).second) << name;
        // rfind with position 0 only tries the start of the string, which makes it a prefix test:
        // codes from 1000 up need the longer prefix.
        EXPECT_EQ(std::string(name).rfind(code >= 1000 ? "CMD_PDU_" : "CMD_", 0), 0u) << name;
    }
    // Fixes the size of the table at 46 named codes, so a code added or removed below 1100 has to
    // change this sum too.
    EXPECT_EQ(known, 27 + 19);
    EXPECT_STREQ(DsCommandName(CMD_DOC_ACTIVE_PAGE), "CMD_DOC_ACTIVE_PAGE");
    EXPECT_STREQ(DsCommandName(126), "CMD_DOC_SUBCONF_TRANSTER");
    // The commands the session's views act on, by the road that reaches them.
    for (uint32_t code : {101u, 106u, 120u, 123u, 124u, 1004u})
        EXPECT_EQ(DsCommandRoute(code), kDsRouteCmdMessage) << code;
    for (uint32_t code : {102u, 104u, 105u, 109u, 110u, 1005u, 1006u, 1018u})
        EXPECT_EQ(DsCommandRoute(code), kDsRouteDocNotify) << code;
}

TEST(DsCommandsTest, ARecordStartsEmptyAndAPlainViewIgnoresIt)
{
    CDsDocCmd cmd(CMD_DOC_NEW_PAGE);
    EXPECT_EQ(cmd.m_nCode, 102u);
    EXPECT_EQ(cmd.m_nVersion, 15u);
    EXPECT_EQ(cmd.m_bHandled + cmd.m_nDocID + cmd.m_nPageNo + cmd.m_nDataLength + cmd.m_nParam + cmd.m_nFlag, 0u);
    EXPECT_EQ(cmd.m_pObject, nullptr);
    CDsViewBase view;
    EXPECT_EQ(view.m_pMasterDoc, nullptr);
    EXPECT_EQ(view.m_pFrame, nullptr);
    // Copied before the three calls, so that one byte comparison at the end shows whether any of
    // them wrote to the record.
    CDsDocCmd before = cmd;
    view.OnCmdMessage(cmd);
    view.OnDocNotify(cmd);
    view.PrepareDC(nullptr);
    EXPECT_EQ(std::memcmp(&before, &cmd, sizeof(cmd)), 0);
}

namespace {
// Stores the list pointer at each call, so the length tells how often it was told and the entries
// tell by which list.
struct CCountingObserver : IDsObserver
{
    std::vector<CDsObserverList*> m_Seen;
    void Notify(CDsObserverList* aList) override { m_Seen.push_back(aList); }
};
} // namespace

TEST(DsHoldersTest, ObserversAreToldInOrderAndRemovedOnce)
{
    CDsObserverList list;
    CCountingObserver a;
    CCountingObserver b;
    list.Add(&a);
    list.Add(&b);
    // A null entry is kept and passed over when notifying. The list is now a, b, null, a after the
    // next line: four entries, which is why two removals leave a count of 2.
    list.Add(nullptr);
    list.Add(&a);
    list.Notify();
    EXPECT_EQ(a.m_Seen, (std::vector<CDsObserverList*>{&list, &list}));
    EXPECT_EQ(b.m_Seen.size(), 1u);
    // Remove takes out one entry per call and returns how many it took. One entry for a is left,
    // so the next Notify brings it from two calls to three, while b stays at one.
    EXPECT_EQ(list.Remove(&a), 1);
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.Remove(&b), 0);
    EXPECT_EQ(list.Count(), 2u);
    list.Notify();
    EXPECT_EQ(a.m_Seen.size(), 3u);
    EXPECT_EQ(b.m_Seen.size(), 1u);

    // Created ahead of SetMasterDoc, whose log line it has to count.
    CKwTestLogProbe log;
    CDsMasterDocHolder holder;
    EXPECT_EQ(holder.GetMasterDoc(), nullptr);
    // An address with no document behind it. It only works because the holder stores, logs and
    // returns the pointer without looking inside.
    auto* doc = reinterpret_cast<CDsDocument*>(0x1234);
    holder.SetMasterDoc(doc);
    EXPECT_EQ(holder.GetMasterDoc(), doc);
    EXPECT_EQ(log.CountContaining("SetMasterDoc, pMasterDoc = "), 1u);
}

// Presenter and host pass the four numbered checks with no bits set; other roles need the bit of
// that number. 0x12000000 is bits 28 and 25, 0x0C000000 is bits 27 and 26. Drawing differs: the
// block flag takes it from a presenter, and the audience lacks it even with every bit set.
TEST(DsHoldersTest, PrivilegesFollowTheRoleThenTheirBit)
{
    struct Case
    {
        const char* m_Name;
        CDsRoleWords m_Words;
        bool m_25, m_26, m_27, m_28, m_Draw;
    };
    const Case cases[] = {
        {"presenter", {kDsRolePresenter, 0, false}, true, true, true, true, true},
        {"presenter while drawing is blocked", {kDsRolePresenter, 0, true}, true, true, true, true, false},
        {"host", {kDsRoleHost, 0, false}, true, true, true, true, true},
        {"attendee with bits 25 and 28", {0, 0x12000000, false}, true, false, false, true, true},
        {"attendee with bits 26 and 27", {0, 0x0C000000, false}, false, true, true, false, false},
        {"audience with every bit", {kDsRoleAudience, 0xFFFFFFFF, false}, true, true, true, true, false},
        {"nobody", {0, 0, false}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The checks are compared with 0 so that any nonzero answer counts as granted.
        EXPECT_EQ(CheckDsPrivilege25(c.m_Words) != 0, c.m_25) << c.m_Name;
        EXPECT_EQ(CheckDsPrivilege26(c.m_Words) != 0, c.m_26) << c.m_Name;
        EXPECT_EQ(CheckDsPrivilege27(c.m_Words) != 0, c.m_27) << c.m_Name;
        EXPECT_EQ(CheckDsPrivilege28(c.m_Words) != 0, c.m_28) << c.m_Name;
        EXPECT_EQ(CheckDsDrawPrivilege(c.m_Words) != 0, c.m_Draw) << c.m_Name;
    }
}

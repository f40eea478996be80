#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "ConfVLManage.h"
#include "KwPlatformClock.h"

namespace {

CKwString Utf16Name(const char* aText)
{
    CKwString bytes;
    for (const char* p = aText; *p; ++p) {
        bytes.push_back(*p);
        bytes.push_back('\0');
    }
    return bytes;
}

CQuenSID Sid(DWORD aNode, DWORD aSequence = 0)
{
    return CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, aSequence, 0);
}

CQuenRosterInfo Rec(DWORD aNode, const char* aName, DWORD aRole = ROLE_ATTENDEE, DWORD aStatus = 0)
{
    CQuenRosterInfo info(Sid(aNode), CCmUserID(7, aNode), Utf16Name(aName), aRole, 0, "");
    info.SetStatus(aStatus);
    return info;
}

std::vector<DWORD> Order(const CConfVLManage& aModel)
{
    std::vector<DWORD> ids;
    for (const VistorList* node = aModel.GetHead(); node; node = node->pNext) {
        ids.push_back(node->userInfo.GetUserId().GetNodeSequence());
    }
    return ids;
}

class ConfVLManageTest : public ::testing::Test
{
protected:
    void SetUp() override { KwPlatformClockSetManual(true); }
    void TearDown() override { KwPlatformClockSetManual(false); }
};

struct Expect
{
    DWORD changeType;
    int iOldPos;
    int iNewPos;
    int iChildCount;
    BOOL bChildChanged;
    BOOL bSuccess;
};

struct EdgeCase
{
    const char* name;
    // Builds the model; its last call is the change checked.
    std::function<void(CConfVLManage&)> steps;
    Expect expect;
    std::function<void(const CConfVLManage&)> more;
};

TEST_F(ConfVLManageTest, EdgeCasesGiveTheirChangeRecords)
{
    const DWORD H = ROLE_HOST, P = ROLE_PRESENTOR, A = ROLE_ATTENDEE;
    const std::vector<EdgeCase> cases = {
        {"first add is the own node with the first tick",
         [](CConfVLManage& m) { m.AddVisitorList(Rec(1, "me"), nullptr); },
         {1, -1, 0, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(m.GetSelfNode(), m.GetHead());
             EXPECT_EQ(m.GetHead()->dwJoinTick, VL_JOIN_TICK_FIRST);
         }},
        {"the own plain attendee sorts above later plain attendees",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "b"), nullptr);
         },
         {1, -1, 1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(Order(m), (std::vector<DWORD>{1, 2}));
         }},
        {"a later host goes above the own node",
         [H](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "b"), nullptr);
             m.AddVisitorList(Rec(3, "h", H), nullptr);
         },
         {1, -1, 0, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(Order(m), (std::vector<DWORD>{3, 1, 2}));
         }},
        {"a duplicate changes nothing",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(1, "me again"), nullptr);
         },
         {1, -1, -1, 0, FALSE, FALSE},
         [](const CConfVLManage& m) { EXPECT_EQ(m.GetCount(), 1); }},
        {"an identifier differing only in its sequence is a duplicate",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             CQuenRosterInfo again = Rec(1, "x");
             again.SetUserId(Sid(1, 9));
             m.AddVisitorList(again, nullptr);
         },
         {1, -1, -1, 0, FALSE, FALSE},
         nullptr},
        {"the first camera is the own node of the child list",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddChildVisitor(Sid(1), Rec(0x101, "cam a"));
             m.AddChildVisitor(Sid(1), Rec(0x102, "cam b"));
         },
         {2, 0, 0, 0, TRUE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(Order(*m.GetHead()->pChildList), (std::vector<DWORD>{0x101, 0x102}));
         }},
        {"group mode: two cameras make three rows",
         [](CConfVLManage& m) {
             m.SetGroupMode(TRUE);
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddChildVisitor(Sid(1), Rec(0x101, "cam a"));
             m.AddChildVisitor(Sid(1), Rec(0x102, "cam b"));
             m.AddVisitorList(Rec(2, "b"), nullptr);
             m.UpdateStatus(Sid(1), 0x00400000);
         },
         {2, 0, 0, 2, FALSE, TRUE},
         [](const CConfVLManage& m) { EXPECT_EQ(m.GetItemIndex(m.FindVisitorList(Sid(2))), 3); }},
        {"group mode: one camera adds no row",
         [](CConfVLManage& m) {
             m.SetGroupMode(TRUE);
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddChildVisitor(Sid(1), Rec(0x101, "cam a", A, 0xA0000000));
             m.AddVisitorList(Rec(2, "b"), nullptr);
         },
         {1, -1, 1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(m.GetHead()->userInfo.GetStatus() & VL_STATUS_CAMERA, VL_STATUS_CAMERA);
             EXPECT_EQ(CConfVLManage::GetDisplayNodeUserId(m.GetHead()), Sid(0x101).GetBuffer());
             EXPECT_EQ(m.GetOpenVideoCount(), 1);
         }},
        {"a filtered add is kept but shows no row",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.SetFilter("ANN");
             m.AddVisitorList(Rec(2, "bob"), nullptr);
         },
         {3, -1, -1, 0, FALSE, FALSE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(m.GetCount(), 2);
             EXPECT_EQ(m.GetFilter(), "ann");
         }},
        {"rows after hidden ones are counted without them",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.SetFilter("ann");
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.AddVisitorList(Rec(3, "Joanna"), nullptr);
         },
         {1, -1, 1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(m.GetItemIndex(m.FindVisitorList(Sid(3))), 2);
             EXPECT_EQ(m.GetHiddenCountBefore(m.FindVisitorList(Sid(3))), 1);
         }},
        {"a presenter is shown whatever the filter",
         [P](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.SetFilter("zzz");
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.AddVisitorList(Rec(3, "carl", P), nullptr);
         },
         {1, -1, 0, 0, FALSE, TRUE},
         nullptr},
        {"deleting a hidden node reports its row counting hidden rows and its own record",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.AddVisitorList(Rec(3, "dan"), nullptr);
             m.SetFilter("ann");
             m.DelVisitorList(Rec(3, "other"));
         },
         {3, 2, -1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) { EXPECT_EQ(m.GetLastChange().userInfo_bak.GetImUserName(), Utf16Name("dan")); }},
        {"deleting an unknown identifier is no success",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.DelVisitorById(Sid(5));
         },
         {3, -1, -1, 0, FALSE, FALSE},
         nullptr},
        {"deleting the own node clears it",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.DelVisitorById(Sid(1));
         },
         {3, 0, -1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) { EXPECT_EQ(m.GetSelfNode(), nullptr); }},
        {"an update that does not move reports equal positions",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.AddVisitorList(Rec(3, "dan"), nullptr);
             m.UpdateVisitorList(Rec(2, "bobby"));
         },
         {2, 1, 1, 0, FALSE, TRUE},
         nullptr},
        {"an update to the same value is no success",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.UpdateRole(Sid(1), ROLE_ATTENDEE);
         },
         {2, -1, -1, 0, FALSE, FALSE},
         nullptr},
        {"a status of both groups moves a node above one of none",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.AddVisitorList(Rec(3, "dan"), nullptr);
             m.UpdateStatus(Sid(3), 0x00200000 | 0x00400000);
         },
         {2, 2, 1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(Order(m), (std::vector<DWORD>{1, 3, 2}));
         }},
        {"the audience role leaves the node in place with no new row",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "bob"), nullptr);
             m.UpdateRole(Sid(2), VL_ROLE_AUDIENCE);
         },
         {2, 1, -1, 0, FALSE, FALSE},
         [](const CConfVLManage& m) {
             EXPECT_EQ(Order(m), (std::vector<DWORD>{1, 2}));
         }},
        {"the own node is the latest host by its first tick",
         [H](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me", H), nullptr);
             KwPlatformClockAdvance(1000);
             m.AddVisitorList(Rec(2, "h2", H), nullptr);
         },
         {1, -1, 1, 0, FALSE, TRUE},
         [](const CConfVLManage& m) { EXPECT_EQ(m.GetLatestHost(), m.GetSelfNode()); }},
        {"joins within one tick keep their order without a pause",
         [P](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddVisitorList(Rec(2, "p1", P), nullptr);
             m.AddVisitorList(Rec(3, "p2", P), nullptr);
             m.AddVisitorList(Rec(4, "p3", P), nullptr);
         },
         {1, -1, 2, 0, FALSE, TRUE},
         [](const CConfVLManage& m) {
             const DWORD t2 = m.FindVisitorList(Sid(2))->dwJoinTick;
             EXPECT_EQ(m.FindVisitorList(Sid(3))->dwJoinTick, t2 + 1);
             EXPECT_EQ(m.FindVisitorList(Sid(4))->dwJoinTick, t2 + 2);
             EXPECT_EQ(m.GetLatestPresentor(), m.FindVisitorList(Sid(4)));
             EXPECT_EQ(Order(m), (std::vector<DWORD>{2, 3, 4, 1}));
         }},
        {"removing the last camera clears the camera bits of the participant",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me", ROLE_ATTENDEE, 0xA1800000 | 0x4), nullptr);
             m.AddChildVisitor(Sid(1), Rec(0x101, "cam", ROLE_ATTENDEE, 0x20000000));
             m.DelChildVisitor(Sid(1), Sid(0x101));
         },
         {2, 0, 0, 0, TRUE, TRUE},
         [](const CConfVLManage& m) { EXPECT_EQ(m.GetHead()->userInfo.GetStatus(), 0x4u); }},
        {"a camera of an unknown participant is no success",
         [](CConfVLManage& m) {
             m.AddVisitorList(Rec(1, "me"), nullptr);
             m.AddChildVisitor(Sid(9), Rec(0x101, "cam"));
         },
         {2, -1, -1, 0, FALSE, FALSE},
         nullptr},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CConfVLManage model;
        c.steps(model);
        const VLChange& change = model.GetLastChange();
        EXPECT_EQ(change.changeType, c.expect.changeType);
        EXPECT_EQ(change.iOldPos, c.expect.iOldPos);
        EXPECT_EQ(change.iNewPos, c.expect.iNewPos);
        EXPECT_EQ(change.iChildCount, c.expect.iChildCount);
        EXPECT_EQ(change.bChildChanged, c.expect.bChildChanged);
        EXPECT_EQ(change.IsSuccess(), c.expect.bSuccess);
        if (c.more) {
            c.more(model);
        }
    }
}

TEST_F(ConfVLManageTest, AudienceListKeepsArrivalOrderAndRefusesOtherRoles)
{
    CConfVLManage model;
    EXPECT_FALSE(model.AddAudience(Rec(1, "a", ROLE_ATTENDEE)));
    EXPECT_TRUE(model.AddAudience(Rec(2, "b", VL_ROLE_AUDIENCE)));
    EXPECT_TRUE(model.AddAudience(Rec(3, "c", VL_ROLE_AUDIENCE)));
    EXPECT_TRUE(model.AddAudience(Rec(2, "b", VL_ROLE_AUDIENCE)));
    EXPECT_EQ(model.GetAudienceCount(), 2);
    EXPECT_EQ(model.GetAudienceHead()->pNext->dwJoinTick, model.GetAudienceHead()->dwJoinTick + 1);
    EXPECT_TRUE(model.DelAudience(Sid(2)));
    EXPECT_FALSE(model.DelAudience(Sid(2)));
    EXPECT_EQ(model.GetAudienceHead()->userInfo.GetUserId(), Sid(3));
    EXPECT_EQ(model.GetCount(), 0);
}

// A plain model with the same rules, kept in a vector and walked from the front every time.
struct RefNode
{
    DWORD id;
    DWORD role;
    DWORD status;
    CKwString name;
    DWORD key = 0;
};

class RefModel
{
public:
    std::vector<RefNode> list;
    DWORD self = 0;
    bool hasSelf = false;
    std::u16string filter;

    static bool Audience(const RefNode& aNode) { return (aNode.role & VL_ROLE_AUDIENCE) != 0; }
    DWORD Key(const RefNode& aNode) const
    {
        DWORD base = ((aNode.status & VL_STATUS_GROUP_A) ? 1 : 0) + ((aNode.status & VL_STATUS_GROUP_B) ? 1 : 0);
        DWORD part = (aNode.role & ROLE_HOST)        ? 0x80000000u
                     : (aNode.role & ROLE_PRESENTOR) ? 0x40000000u
                     : (aNode.role & ROLE_ASSISTANT) ? 0x20000000u
                     : (hasSelf && aNode.id == self) ? 0x10000000u
                                                     : 0u;
        return part | base;
    }
    bool Shown(const RefNode& aNode) const
    {
        if ((aNode.role & (ROLE_HOST | ROLE_PRESENTOR | ROLE_ASSISTANT)) || (hasSelf && aNode.id == self) ||
            filter.empty()) {
            return true;
        }
        std::u16string name;
        for (size_t i = 0; i + 1 < aNode.name.size(); i += 2) {
            char16_t c = static_cast<char16_t>(aNode.name[i]);
            name.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return name.find(filter) != std::u16string::npos;
    }
    int Find(DWORD aId) const
    {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].id == aId) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int Row(int aIndex) const { return aIndex; }
    int Hidden(int aIndex) const
    {
        int hidden = 0;
        for (int i = 0; i < aIndex; ++i) {
            hidden += Shown(list[static_cast<size_t>(i)]) ? 0 : 1;
        }
        return hidden;
    }
    // The node at aIndex placed; its new index, or -1 for the audience role.
    int Place(int aIndex, bool aOld)
    {
        RefNode node = list[static_cast<size_t>(aIndex)];
        if (Audience(node)) {
            return -1;
        }
        node.key = Key(node);
        list[static_cast<size_t>(aIndex)].key = node.key;
        if (list.size() == 1) {
            return 0;
        }
        auto same = [&](int i) {
            return i >= 0 && i < static_cast<int>(list.size()) && !Audience(list[static_cast<size_t>(i)]) &&
                   list[static_cast<size_t>(i)].key == node.key;
        };
        if (aOld && !(hasSelf && node.id == self) && (same(aIndex - 1) || same(aIndex + 1))) {
            return aIndex;
        }
        list.erase(list.begin() + aIndex);
        int placed = 0;
        for (const RefNode& other : list) {
            if (Audience(other)) {
                continue;
            }
            if (other.key < node.key) {
                break;
            }
            ++placed;
        }
        int at = 0;
        if (placed > 0) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (!Audience(list[i]) && --placed == 0) {
                    at = static_cast<int>(i) + 1;
                    break;
                }
            }
        }
        list.insert(list.begin() + at, node);
        return at;
    }
};

TEST_F(ConfVLManageTest, RandomChangesMatchAPlainSortedModel)
{
    std::mt19937 random(20261227);
    const char* names[] = {"ann", "Bob", "carl", "Joanna", "dan", "ANNE"};
    const DWORD roles[] = {ROLE_ATTENDEE, ROLE_ATTENDEE, ROLE_HOST, ROLE_PRESENTOR, ROLE_ASSISTANT, VL_ROLE_AUDIENCE};
    const DWORD statuses[] = {0, 0x80000000u, 0x00400000u, 0x00600000u, 0x08000000u};
    // The later rounds grow to a few hundred nodes and shrink again, so the index
    // splits and joins its blocks on the way.
    for (int round = 0; round < 24; ++round) {
        const bool large = round >= 20;
        const DWORD users = large ? 600 : 60;
        const int steps = large ? 2400 : 400;
        CConfVLManage model;
        RefModel ref;
        if (round % 2 == 1) {
            model.SetFilter("an");
            ref.filter = u"an";
        }
        for (int step = 0; step < steps; ++step) {
            const DWORD id = 1 + random() % users;
            const CQuenSID sid = Sid(id);
            const int at = ref.Find(sid.GetBuffer());
            int op = static_cast<int>(random() % 4);
            if (large && random() % 2 == 0) {
                op = step < steps / 2 ? 0 : 3;
            }
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " op " << op);
            if (op == 0) {
                const CQuenRosterInfo info = Rec(id, names[random() % 6], roles[random() % 6], statuses[random() % 5]);
                const VLChange change = model.AddVisitorList(info, nullptr);
                if (at >= 0) {
                    EXPECT_FALSE(change.IsSuccess());
                    continue;
                }
                ref.list.push_back({sid.GetBuffer(), info.GetRole(), info.GetStatus(), info.GetImUserName()});
                int index = static_cast<int>(ref.list.size()) - 1;
                if (ref.list.size() == 1) {
                    ref.self = sid.GetBuffer();
                    ref.hasSelf = true;
                    ref.list[0].key = ref.Key(ref.list[0]);
                } else {
                    const int placed = ref.Place(index, false);
                    index = placed < 0 ? index : placed;
                    if (placed < 0) {
                        EXPECT_EQ(change.iNewPos, -1);
                    } else if (ref.Shown(ref.list[static_cast<size_t>(index)])) {
                        EXPECT_EQ(change.iNewPos, index - ref.Hidden(index));
                    } else {
                        EXPECT_EQ(change.changeType, VLChange::VL_DELETE);
                    }
                }
            } else if (op == 1 || op == 2) {
                const bool role = op == 1;
                const DWORD value = role ? roles[random() % 6] : statuses[random() % 5];
                const VLChange change = role ? model.UpdateRole(sid, value) : model.UpdateStatus(sid, value);
                if (at < 0) {
                    EXPECT_FALSE(change.IsSuccess());
                    continue;
                }
                RefNode& node = ref.list[static_cast<size_t>(at)];
                DWORD& field = role ? node.role : node.status;
                DWORD stored = value;
                if (!role) {
                    stored = (value & ~VL_STATUS_CAMERA) | (node.status & VL_STATUS_CAMERA);
                }
                if (stored == field) {
                    EXPECT_FALSE(change.IsSuccess());
                    continue;
                }
                const bool shownBefore = ref.Shown(node);
                EXPECT_EQ(change.iOldPos, shownBefore ? at - ref.Hidden(at) : at);
                field = stored;
                const int placed = ref.Place(at, true);
                if (placed >= 0 && ref.Shown(ref.list[static_cast<size_t>(placed)])) {
                    EXPECT_EQ(change.iNewPos, placed - ref.Hidden(placed));
                } else {
                    EXPECT_EQ(change.iNewPos, -1);
                }
            } else {
                const VLChange change = model.DelVisitorById(sid);
                if (at < 0) {
                    EXPECT_FALSE(change.IsSuccess());
                    continue;
                }
                const bool shown = ref.Shown(ref.list[static_cast<size_t>(at)]);
                EXPECT_EQ(change.iOldPos, shown ? at - ref.Hidden(at) : at);
                if (ref.hasSelf && ref.self == sid.GetBuffer()) {
                    ref.hasSelf = false;
                }
                ref.list.erase(ref.list.begin() + at);
            }
            std::vector<DWORD> expected;
            for (const RefNode& node : ref.list) {
                expected.push_back(node.id);
            }
            // The hidden rows before each node counted on the way (the reference's own count is a walk from the
            // top for every node).
            std::vector<DWORD> actual;
            int hidden = 0;
            for (const VistorList* node = model.GetHead(); node; node = node->pNext) {
                actual.push_back(node->userInfo.GetUserId().GetBuffer());
                const int index = static_cast<int>(actual.size()) - 1;
                ASSERT_EQ(model.GetItemIndex(node), index);
                ASSERT_EQ(model.GetHiddenCountBefore(node), hidden);
                if (static_cast<size_t>(index) < ref.list.size() && !ref.Shown(ref.list[static_cast<size_t>(index)])) {
                    ++hidden;
                }
            }
            ASSERT_EQ(actual, expected);
        }
    }
}

} // namespace

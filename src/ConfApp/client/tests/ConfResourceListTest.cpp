// The controller's resource and channel lists: first-from-the-head lookups, unlinking, and updates of what is there.
#include <gtest/gtest.h>

#include <vector>

#include "ConfManage.h"
#define KW_TEST_ALLOC_FAIL_DEFINE
#include "KwTestAllocFail.h"

namespace {

// Makes a record without a name. The lists match on the type, so the value can be any number when
// the record only serves to name what to remove.
CQuenResource Resource(DWORD aType, DWORD aValue)
{
    return CQuenResource(static_cast<RESOURCE_TYPE>(aType), "", aValue);
}

// (type, value) from the head on, checking the back links on the way.
std::vector<std::pair<DWORD, DWORD>> Walk(const CConfResourceList& aList)
{
    // The expected back link starts as null, so the head must have no previous node. A wrong link
    // is reported but the walk goes on, and the caller still gets the whole content to compare.
    std::vector<std::pair<DWORD, DWORD>> out;
    const CConfResourceList::CNode* prev = nullptr;
    for (const CConfResourceList::CNode* n = aList.GetHead(); n != nullptr; n = n->m_pNext) {
        EXPECT_EQ(n->m_pPrev, prev);
        out.push_back({n->m_Record.GetType(), n->m_Record.GetValue()});
        prev = n;
    }
    return out;
}

using CPairs = std::vector<std::pair<DWORD, DWORD>>;

} // namespace

TEST(ConfResourceListTest, DuplicateTypesAreKeptAndTheEarlierOneIsActedOn)
{
    CConfManage manage;
    CConfResourceList& list = manage.m_ResourceList;
    EXPECT_EQ(manage.FindResource(6), nullptr);
    list.Add(Resource(6, 1));
    list.Add(Resource(5, 2));
    list.Add(Resource(6, 3));
    EXPECT_EQ(Walk(list), (CPairs{{6, 1}, {5, 2}, {6, 3}}));
    // Checked before the pointer is used in the next line; of the two records of type 6 the lookup
    // gives the one nearer the head, with value 1.
    ASSERT_NE(manage.FindResource(6), nullptr);
    EXPECT_EQ(manage.FindResource(6)->GetValue(), 1u);

    // Only the first match changes: (6,1) becomes (6,9) while (6,3) stays as it was.
    EXPECT_TRUE(list.Update(Resource(6, 9)));
    EXPECT_EQ(Walk(list), (CPairs{{6, 9}, {5, 2}, {6, 3}}));
    EXPECT_FALSE(list.Update(Resource(15, 4))) << "an update of a missing type";
    EXPECT_EQ(Walk(list), (CPairs{{6, 9}, {5, 2}, {6, 3}}));

    // Removing the head makes its successor the head, with no previous node.
    EXPECT_TRUE(list.Remove(Resource(6, 0)));
    EXPECT_EQ(Walk(list), (CPairs{{5, 2}, {6, 3}}));
    EXPECT_EQ(list.GetHead()->m_pPrev, nullptr);
    // This time the match is the tail: (5,2), (6,3) becomes (5,2). A third removal finds nothing
    // and returns false.
    EXPECT_TRUE(list.Remove(Resource(6, 0)));
    EXPECT_EQ(Walk(list), (CPairs{{5, 2}}));
    EXPECT_FALSE(list.Remove(Resource(6, 0)));
    list.Add(Resource(8, 0));
    list.Add(Resource(9, 0));
    // The list is 5, 8, 9 here. Taking out 8 must also point 9 back at 5, which Walk checks
    // through the back links.
    EXPECT_TRUE(list.Remove(Resource(8, 0))) << "a middle node";
    EXPECT_EQ(Walk(list), (CPairs{{5, 2}, {9, 0}}));
    list.RemoveAll();
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(manage.FindResource(5), nullptr);
}

// The third constructor argument is the key; the channel's IDs and name play no part in finding
// it.
TEST(ConfResourceListTest, ChannelsAreKeyedByTheirKindByte)
{
    CConfChannelList list;
    list.Add(CQuenChannel(CQuenSID(0x01600001), CQuenSID(1), 5, "video-a", 0));
    list.Add(CQuenChannel(CQuenSID(0x01600002), CQuenSID(1), 2, "def_channel_all", 0));
    list.Add(CQuenChannel(CQuenSID(0x01600003), CQuenSID(1), 5, "video-b", 0));
    ASSERT_NE(list.Find(5), nullptr);
    EXPECT_EQ(list.Find(5)->GetName(), "video-a");
    // The new record carries another ID and name, yet replaces "video-a" because its kind is also
    // 5.
    EXPECT_TRUE(list.Update(CQuenChannel(CQuenSID(0x01600009), CQuenSID(1), 5, "video-c", 0)));
    EXPECT_EQ(list.Find(5)->GetName(), "video-c");
    EXPECT_EQ(list.Find(7), nullptr);
    // Empty IDs and an empty name are enough to remove by kind. "video-c" goes, the second channel
    // of kind 5 is then found, and the kind 2 channel becomes the head.
    EXPECT_TRUE(list.Remove(CQuenChannel(CQuenSID(), CQuenSID(), 5, "", 0)));
    EXPECT_EQ(list.Find(5)->GetName(), "video-b");
    EXPECT_EQ(list.GetHead()->m_Record.GetName(), "def_channel_all");
}

TEST(ConfResourceListTest, NodeThatCannotBeMadeLeavesTheListAsItWas)
{
    CConfResourceList list;
    list.Add(Resource(5, 2));
    // Built outside the failing scope, so that the allocation that fails is one made by Add and
    // not one made for the record.
    const CQuenResource record = Resource(6, 1);
    {
        CKwTestAllocFail fail;
        EXPECT_FALSE(list.Add(record));
        // Shows that an allocation was really refused; otherwise the false from Add could have
        // another cause.
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(Walk(list), (CPairs{{5, 2}}));
    // The scope has ended, so the same record now goes in behind the old one: the failed attempt
    // left the list usable.
    EXPECT_TRUE(list.Add(record));
    EXPECT_EQ(Walk(list), (CPairs{{5, 2}, {6, 1}}));
}

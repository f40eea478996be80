/*
 * Exercises the member record: how the constructors fill the announced and the derived address,
 * what equality looks at, how connectivity values combine, and what a copy takes over. The check
 * time ties the last two together, since some connectivity values reset it to 0xFFFFFFFF and
 * neither way of copying carries it across.
 */
#include "KwMember.h"

#include <gtest/gtest.h>

TEST(CKwMemberTest, DefaultsAndConstructors)
{
    CKwMember empty;
    EXPECT_EQ(empty.GetAddress().GetPort(), 0);
    EXPECT_EQ(empty.GetAddress().GetIpAddrIn4Bytes(), 0u);
    EXPECT_EQ(empty.GetUserID(), CCmUserID());
    EXPECT_EQ(empty.GetType(), NET_PROTOCOL_NONE);
    EXPECT_EQ(empty.GetPriority(), 3u);
    EXPECT_EQ(empty.GetCheckTime(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetConnectivity(), 0);
    EXPECT_TRUE(empty.GetUserNameA().empty());
    EXPECT_TRUE(empty.GetSecurityData().empty());

    const CCmUserID user(7, 9);
    CKwMember byText(user, "10.1.2.3", 4000, NET_PROTOCOL_TCP);
    EXPECT_EQ(byText.GetAddress(), CKwInetAddr("10.1.2.3", 4000));
    // When no derived address is given, it is the member's own address, and IsPublishIP is then
    // true.
    EXPECT_EQ(byText.GetDerivedAddr(), CKwInetAddr("10.1.2.3", 4000));
    EXPECT_EQ(byText.GetUserID(), user);
    EXPECT_EQ(byText.GetType(), NET_PROTOCOL_TCP);
    EXPECT_TRUE(byText.IsPublishIP());

    CKwMember withDerived(user, "10.1.2.3", 4000, NET_PROTOCOL_UDP, "192.0.2.8", 5000);
    EXPECT_EQ(withDerived.GetDerivedAddr(), CKwInetAddr("192.0.2.8", 5000));
    EXPECT_FALSE(withDerived.IsPublishIP());

    const CKwInetAddr a("10.0.0.1", 1), b("10.0.0.1", 2);
    CKwMember byAddr(user, a, NET_PROTOCOL_TCP);
    EXPECT_EQ(byAddr.GetDerivedAddr(), a);
    // Only the IPv4 addresses count: another port is still the announced address.
    CKwMember byTwo(user, a, NET_PROTOCOL_TCP, b);
    EXPECT_EQ(byTwo.GetDerivedAddr(), b);
    EXPECT_TRUE(byTwo.IsPublishIP());
    byTwo.SetDerivedAddr(CKwInetAddr("10.0.0.2", 1));
    EXPECT_FALSE(byTwo.IsPublishIP());
}

TEST(CKwMemberTest, EqualityIsByAddressAlone)
{
    // User, protocol and name all differ, yet the two are equal. The port does count here, unlike
    // in IsPublishIP: 80 against 81 is another address.
    CKwMember one(CCmUserID(1, 1), "10.0.0.1", 80, NET_PROTOCOL_TCP);
    CKwMember other(CCmUserID(2, 2), "10.0.0.1", 80, NET_PROTOCOL_UDP);
    other.SetUserName("someone else");
    EXPECT_TRUE(one == other);
    EXPECT_TRUE(one.IsSameAddress(CKwInetAddr("10.0.0.1", 80)));
    EXPECT_FALSE(one.IsSameAddress(CKwInetAddr("10.0.0.1", 81)));
    CKwMember elsewhere(CCmUserID(1, 1), "10.0.0.2", 80, NET_PROTOCOL_TCP);
    EXPECT_FALSE(one == elsewhere);
}

TEST(CKwMemberTest, ConnectivityFlags)
{
    CKwMember member;
    member.SetCheckTime(77);
    // The steps run on one member, so each builds on the flags left by the one before. 1 joins 2
    // to make 3 and keeps the check time of 77. 4 is not stored itself: it removes the 2, leaving
    // 1, and resets the check time. 0 clears the rest.
    const struct
    {
        BYTE value;
        BYTE flags;
        DWORD checkTime;
    } steps[] = {{2, 2, 77}, {1, 3, 77}, {4, 1, 0xFFFFFFFF}, {0, 0, 0xFFFFFFFF}, {0x18, 0x18, 0xFFFFFFFF}};
    for (const auto& step : steps) {
        member.SetConnectivity(step.value);
        EXPECT_EQ(member.GetConnectivity(), step.flags) << int(step.value);
        EXPECT_EQ(member.GetCheckTime(), step.checkTime) << int(step.value);
    }
}

TEST(CKwMemberTest, CopiesKeepOrResetTheCheckTime)
{
    CKwMember source(CCmUserID(3, 4), "10.0.0.5", 443, NET_PROTOCOL_TCP, "192.0.2.1", 9);
    source.SetUserName("Ada");
    // The data has a zero byte in the middle and so needs its explicit length; a copy made as a C
    // string would stop after the first byte.
    source.SetSecurityData(CKwString("\x01\x00\x02", 3));
    source.SetPriority(8);
    source.SetConnectivity(2);
    source.SetCheckTime(5);

    CKwMember target;
    target.SetCheckTime(9);
    // Assignment leaves the target's own check time of 9 alone, while the copy constructor has no
    // earlier value to keep and starts at 0xFFFFFFFF. The source's 5 appears in neither.
    target = source;
    EXPECT_EQ(target.GetCheckTime(), 9u);
    CKwMember copy(source);
    EXPECT_EQ(copy.GetCheckTime(), 0xFFFFFFFFu);
    for (const CKwMember* m : {&target, &copy}) {
        EXPECT_EQ(m->GetAddress(), source.GetAddress());
        EXPECT_EQ(m->GetDerivedAddr(), source.GetDerivedAddr());
        EXPECT_EQ(m->GetType(), NET_PROTOCOL_TCP);
        EXPECT_EQ(m->GetUserID(), CCmUserID(3, 4));
        EXPECT_EQ(m->GetUserNameA(), "Ada");
        EXPECT_EQ(m->GetSecurityData(), CKwString("\x01\x00\x02", 3));
        EXPECT_EQ(m->GetPriority(), 8u);
        EXPECT_EQ(m->GetConnectivity(), 2);
    }
    // Assigning a member to itself must not lose its contents, which could happen if fields were
    // cleared before being copied.
    target = target;
    EXPECT_EQ(target.GetUserNameA(), "Ada");

    CKwMember moved;
    // With FALSE the derived address stays as it was, here the empty default, so the two differ.
    // With TRUE the same call sets both.
    moved.SetAddress(CKwInetAddr("10.9.9.9", 1), NET_PROTOCOL_UDP, FALSE);
    EXPECT_EQ(moved.GetType(), NET_PROTOCOL_UDP);
    EXPECT_NE(moved.GetDerivedAddr(), moved.GetAddress());
    moved.SetAddress(CKwInetAddr("10.9.9.9", 1), NET_PROTOCOL_UDP, TRUE);
    EXPECT_EQ(moved.GetDerivedAddr(), moved.GetAddress());
}

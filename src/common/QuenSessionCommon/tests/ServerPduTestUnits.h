#pragma once
// Units shared by the server unit tests: identifiers with distinct parts and addresses, records to carry, and the
// header comparison.
#include <gtest/gtest.h>

#include <string>

#include "QscTestHex.h"
#include "ServerPduTestUtil.h"

namespace {

// Identifiers with distinct parts and addresses (types 1 and 3 need one to be valid).
const CQuenSID kSidA(CQuenSID::SID_TYPE_2, 1, 5, 7, 0);
const CQuenSID kSidB(CQuenSID::SID_TYPE_1, 3, 9, 0, 0x123456789ALL);
const CQuenSID kSidC(CQuenSID::SID_TYPE_3, 7, 0xABC, 0x11, -5);
const CQuenSID kSidD(CQuenSID::SID_TYPE_4, 0xFE, 0x001, 0xFF, 0x7FFFFFFFFFFFFFFFLL);

// Header of an audio data unit from kSidC: the type and the source only.
const std::string kHeadD0D2 = QscBytes("d2 d0 11 bc 3a 07 fb ff ff ff ff ff ff ff");

inline CQuenResource MakeResource(DWORD aType, const char* aName, DWORD aValue)
{
    CQuenResource res(static_cast<RESOURCE_TYPE>(aType), aName, aValue, aValue + 1, aValue + 2);
    if (CQuenResource::IsTextType(aType)) {
        res.SetText("text of the resource", 20);
    }
    return res;
}

inline CQuenRosterInfo MakeRoster(const CQuenSID& aSid, const char* aName)
{
    CQuenRosterInfo roster(aSid, CCmUserID(11, 22), aName, ROLE_HOST | ROLE_ATTENDEE, 0x00020001, "ext");
    roster.SetArea("0755");
    roster.SetStatus(3);
    roster.SetLastWord(9);
    return roster;
}

inline CConfDetailInfo MakeConf(const char* aId)
{
    CConfDetailInfo conf;
    conf.m_confID = aId;
    conf.m_strClusterID = "cluster-7";
    conf.m_strConfName = "weekly";
    conf.m_strPassword = "pw";
    conf.m_dwFlags = 0x80000001;
    conf.m_wMaxAttendee = 250;
    conf.m_dwStartTime = 1700000000;
    conf.m_dwDuration = 3600;
    conf.m_dwConfType = 4;
    conf.m_strOpaque = "opaque";
    conf.m_strArea = "86";
    conf.m_strExtension = std::string("\x01\x00\x01\x00\x01\x07", 6);
    conf.m_mainConfID = "";
    conf.m_dwLast = 77;
    conf.m_Resources.push_back(MakeResource(2, "volume", 70));
    conf.m_Resources.push_back(MakeResource(1, "title", 0));
    return conf;
}

inline CQuenChannel MakeChannel(const char* aName)
{
    return CQuenChannel(kSidC, kSidA, 4, aName, 0x55);
}

inline void ExpectHeadEq(const CQuenSvrPduBase& aSent, const CQuenSvrPduBase& aGot)
{
    EXPECT_EQ(aSent.GetType(), aGot.GetType());
    QSC_EXPECT_SID_EQ(aSent.GetsrcID(), aGot.GetsrcID());
    QSC_EXPECT_SID_EQ(aSent.GetdstID(), aGot.GetdstID());
    EXPECT_EQ(aSent.GetDataFlag(), aGot.GetDataFlag());
    EXPECT_EQ(aSent.GetPriority(), aGot.GetPriority());
    EXPECT_EQ(aSent.GetLength(), aGot.GetLength());
}

} // namespace

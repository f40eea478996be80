// The factory hands out at most one conference object per (identifier, user) and refuses incomplete requests.
#include "ConfProvider.h"

#include <gtest/gtest.h>

#include "ConfNetworkDetector.h"
#include "ConfSessTestUtil.h"
#include "Conference.h"

using kwconftest::CRecordingSink;

TEST(CConfProviderTest, FactoryTable)
{
    CRecordingSink sink;
    CRecordingSink other;
    IConference* first = nullptr;
    ASSERT_EQ(IConference::CreateInstance("C1", CCmUserID(1, 7), &sink, first), 0);
    ASSERT_NE(first, nullptr);

    // The identifier, the site and the user number each make a different key, while the sink does
    // not: a known pair with another sink yields the existing object and 10012.
    struct CCase
    {
        const char* name;
        CKwString id;
        CCmUserID user;
        IConferenceSink* sink;
        int result;
        bool same;
    } cases[] = {
        {"empty identifier", "", CCmUserID(1, 7), &sink, 10008, false},
        {"user 0", "C1", CCmUserID(1, 0), &sink, 10008, false},
        {"null sink", "C1", CCmUserID(1, 7), nullptr, 10008, false},
        {"same pair, other sink", "C1", CCmUserID(1, 7), &other, 10012, true},
        {"other user", "C1", CCmUserID(1, 8), &sink, 0, false},
        {"other site", "C1", CCmUserID(2, 7), &sink, 0, false},
        {"other conference", "C2", CCmUserID(1, 7), &sink, 0, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        IConference* conf = nullptr;
        EXPECT_EQ(IConference::CreateInstance(c.id, c.user, c.sink, conf), c.result);
        // A refused request leaves the output null, so there is nothing to destroy. 10012 is
        // different: it is not 0, yet it hands out an object, which the lines below must destroy
        // like a new one.
        if (c.result == 10008) {
            EXPECT_EQ(conf, nullptr);
            continue;
        }
        ASSERT_NE(conf, nullptr);
        EXPECT_EQ(conf == first, c.same);
        // Each row destroys what it was given; otherwise the final count of 0 could not hold.
        IConference::DestoryInstance(conf);
    }
    // The pair found again kept its first sink; destroying it through the second handle dropped the list's
    // reference, so the provider no longer knows it.
    EXPECT_EQ(CConfProvider::Instance()->GetConference("C1", CCmUserID(1, 7), FALSE), nullptr);
    EXPECT_EQ(CConfProvider::Instance()->GetConferenceCount(), 0u);
    // The first handle still has a reference of its own after the pair was destroyed through the
    // other handle, and it is given up here.
    first->ReleaseReference();
}

TEST(CConfProviderTest, DestroyedObjectIsResetAndGoneFromTheList)
{
    CRecordingSink sink;
    IConference* conf = nullptr;
    ASSERT_EQ(IConference::CreateInstance("C3", CCmUserID(1, 9), &sink, conf), 0);
    // Keeps the object alive through the destroy call so that its status can still be read. The
    // release below returns 0, which proves that this was the last reference left.
    conf->AddReference();
    IConference::DestoryInstance(conf);
    EXPECT_EQ(static_cast<CConference*>(conf)->GetStatus(), CONF_STATUS_IDLE);
    EXPECT_EQ(CConfProvider::Instance()->GetConference("C3", CCmUserID(1, 9), FALSE), nullptr);
    EXPECT_EQ(conf->ReleaseReference(), 0u);
    EXPECT_TRUE(sink.m_Calls.empty());
}

TEST(CConfNetworkDetectorTest, StartDetectDoesNothingAndReleaseReturns)
{
    CConfNetworkDetector* detector = CConfNetworkDetector::Instance();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(CConfNetworkDetector::Instance(), detector);
    EXPECT_EQ(detector->StartDetect("detector.example:80", nullptr), 0);
    EXPECT_FALSE(detector->IsRunning());
    // The same pointer is used again after this call, so Release must not delete the shared
    // instance.
    detector->Release();
    EXPECT_FALSE(detector->IsRunning());
}

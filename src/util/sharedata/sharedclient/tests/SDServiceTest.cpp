// The process-wide service: groups by id and the 100 ms timer that drives them, the peer-user cap, the statistics
// dump, stopping the peer service, and the capability figure. Each test runs in its own process, so each has a
// fresh service.
#include <gtest/gtest.h>

#include <fstream>

#include "KwPlatformMemory.h"
#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "SDCliGroup.h"
#include "SDCliUser.h"
#include "SDService.h"
#include "SharedClientTestUtil.h"

TEST(CSDServiceTest, GroupsAreFoundByIdAndTheTimerRunsWhileOneExists)
{
    CSDService* service = CSDService::Instance();
    // Both accessors must lead to the same object. The cast converts to the interface pointer,
    // since the two types need not share an address.
    ASSERT_EQ(static_cast<ISDService*>(service), ISDService::Instance());
    CScGroupSinks sinks;
    ISDGroup* first = nullptr;
    ASSERT_EQ(service->CreateGroup(CSDGroupInfo("conf-s", 0, "name", TRUE), &sinks, first), 0);
    EXPECT_TRUE(service->IsTimerScheduled());
    ISDGroup* again = nullptr;
    // A known id is reported as an error, yet the existing group is still handed out with a
    // reference. That is why again is released below although the call did not return 0.
    EXPECT_EQ(service->CreateGroup(CSDGroupInfo("conf-s", 1, "other", FALSE), nullptr, again), KW_ERROR_FOUND);
    EXPECT_EQ(again, first);
    EXPECT_EQ(service->GetGroupCount(), 1u);
    EXPECT_EQ(again->GetGroupInfo().m_groupName, "name"); // the first description stays
    again->ReleaseReference();
    EXPECT_EQ(first->GetSDServerID(), CQuenSID()); // zero before SetNodeID
    // Destroying takes the group out of the service but leaves the caller's reference, which has
    // to be released separately.
    service->DestoryGroup(first);
    first->ReleaseReference();
    EXPECT_EQ(service->GetGroupCount(), 0u);
    EXPECT_FALSE(service->IsTimerScheduled());
    // A second round shows that the timer, stopped with the last group, starts again with the next
    // one.
    ISDGroup* later = nullptr;
    ASSERT_EQ(service->CreateGroup(CSDGroupInfo("conf-t", 0, "name", TRUE), nullptr, later), 0);
    EXPECT_TRUE(service->IsTimerScheduled());
    service->DestoryGroup(later);
    later->ReleaseReference();
}

TEST(CSDServiceTest, StatisticsComeAtTheSecondTick)
{
    // The clock moves only when the test advances it, so the ticks can be counted exactly.
    CKwTestClockHeld held;
    CSDService* service = CSDService::Instance();
    ISDGroup* group = nullptr;
    ASSERT_EQ(service->CreateGroup(CSDGroupInfo("conf-s", 0, "name", TRUE), nullptr, group), 0);
    CKwTestLogProbe probe;
    KwPlatformClockAdvance(100);
    // Pending work has to run before an absence is checked; otherwise a dump that was merely late
    // would go unnoticed.
    KwTestSettle();
    EXPECT_EQ(probe.CountContaining("CSDServer::DumpStatisticsInfo,  share: [grp=1"), 0u);
    KwPlatformClockAdvance(100);
    EXPECT_TRUE(
        KwPlatformPumpUntil([&] { return probe.CountContaining("CSDServer::DumpStatisticsInfo,  share: [grp=1") == 1; },
                            5000, "the statistics dump"));
    // Ten more ticks, the third to the twelfth, must add no further dump, so the count stays at 1.
    for (int i = 0; i < 10; ++i)
        KwPlatformClockAdvance(100);
    KwTestSettle();
    EXPECT_EQ(probe.CountContaining("CSDServer::DumpStatisticsInfo,  share: [grp=1"), 1u);
    service->DestoryGroup(group);
    group->ReleaseReference();
}

TEST(CSDServiceTest, PeerUsersAboveTheCapAreRefused)
{
    CSDService* service = CSDService::Instance();
    // The count covers the whole process, so the checks are made relative to its value at the
    // start.
    const WORD before = CSDCliUser::GetAliveCount();
    // Declared before the users because they hold its address: it is destroyed after them.
    CScServerChannel channel;
    std::vector<CKwAutoPtr<CSDCliUser>> users;
    // The cap check still passes with 30 users alive and refuses from 31 on, so this is the
    // smallest number that makes CreateUser fail.
    for (int i = 0; i < 31; ++i)
        users.push_back(CKwAutoPtr<CSDCliUser>(new CSDCliUser(&channel)));
    EXPECT_EQ(CSDCliUser::GetAliveCount(), before + 31);
    CSDUser* refused = nullptr;
    CKwTestLogProbe probe;
    EXPECT_EQ(service->CreateUser(nullptr, refused), KW_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(probe.CountContaining("CSDService::CreateUser, reach max p2p connection. maxp2p=30"), 1u);
    // Each user is shut down first and released by the clear afterwards; the alive count must then
    // be back at its starting value.
    for (CKwAutoPtr<CSDCliUser>& user : users)
        user->Destory();
    users.clear();
    EXPECT_EQ(CSDCliUser::GetAliveCount(), before);
    EXPECT_NE(service->GetStatisticsTraceInfo().find(" share: [grp="), CKwString::npos);
}

TEST(CSDServiceTest, StoppingThePeerServiceTellsTheServerAndEndsListening)
{
    CSDService* service = CSDService::Instance();
    ASSERT_EQ(service->StartServer(TransportAddress("127.0.0.71", 1, TRANSPORT_TYPE_TCP)), 0);
    EXPECT_TRUE(service->IsServerStarted());
    ISDGroup* group = nullptr;
    ASSERT_EQ(service->CreateGroup(CSDGroupInfo("conf-s", 0, "name", TRUE), nullptr, group), 0);
    const CQuenSID node(CQuenSID::SID_TYPE_2, 1, 12, 0, 0);
    // Set before the server is registered. The update sent on stopping must carry this id.
    group->SetNodeID(node);
    CScServerChannel channel;
    ASSERT_EQ(group->RegisterSDServer(&channel), 0);
    // Plays the server's successful answer to the authentication, so that the group counts as
    // connected when the service stops.
    ScServerSays(group, CSDNodeAuthRspn(SDServerNodeID, "conf-s", 0, TransportAddress()));
    // Drops what registering and authenticating sent, so that the single update expected below can
    // only come from StopP2PService.
    channel.Clear();
    service->StopP2PService();
    EXPECT_FALSE(service->IsServerStarted());
    const std::vector<CSDNodeInfoUpdate*> updates = channel.Of<CSDNodeInfoUpdate>(SD_PDU_NODE_INFO_UPDATE);
    // Has to be an ASSERT, since the next lines read the first element.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]->GetUpdateID(), node);
    EXPECT_EQ(updates[0]->GetP2PStatus(), KW_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(service->GetGroupCount(), 1u); // the groups stay
    // The channel is a local object, so the group is detached from it before both go away.
    group->RegisterSDServer(nullptr);
    service->DestoryGroup(group);
    group->ReleaseReference();
}

TEST(CSDServiceTest, CapabilityAddsTheMemoryPartToTheProcessorPart)
{
    const std::string dir = KwTestMakeTempDir("kwsdcap");
    ASSERT_FALSE(dir.empty());
    // The sizes are in units of 1024 bytes: 3906250 kB is exactly 4,000,000,000 bytes. With 75
    // percent of it available the memory part is 100 + 75 * 4 = 400, and the processor's 50 makes
    // 450. With nothing available only the 100 remains, hence 150. Below one decimal gigabyte the
    // memory part is a flat 100, even with half of it free.
    struct Case
    {
        const char* meminfo;
        DWORD capability; // without a sampler the processor part is 50
    } cases[] = {
        {"MemTotal: 900000 kB\nMemAvailable: 450000 kB\n", 150}, // below a decimal gigabyte: 100
        {"MemTotal: 3906250 kB\nMemAvailable: 2929687 kB\n", 50 + 100 + 75 * 4}, // 4 GB, load 25
        {"MemTotal: 1953125 kB\nMemAvailable: 0 kB\n", 150}, // 2 GB, fully loaded
    };
    CSDService* service = CSDService::Instance();
    for (const Case& c : cases) {
        {
            // The stream lives in its own block, so the text is flushed and the file closed before
            // the service reads it.
            std::ofstream out(dir + "/meminfo");
            out << c.meminfo;
        }
        KwPlatformMemorySetInfoPath((dir + "/meminfo").c_str());
        EXPECT_EQ(service->GetCapability(), c.capability) << c.meminfo;
    }
    // The path applies to the whole process, so it is reset before the directory it points into is
    // removed.
    KwPlatformMemorySetInfoPath(nullptr);
    KwTestRemoveTree(dir);
}

// The serving group: members keyed by their sender, broadcast, the file tables, and what its destruction removes.
#include <gtest/gtest.h>

#include "KwTestLogProbe.h"
#include "SharedClientTestUtil.h"

namespace {

// The group's own sender id. The broadcast test also uses it as both ids of the unit it sends.
const CQuenSID kOwn(CQuenSID::SID_TYPE_2, 1, 1, 0, 0);

// A user on its own pipe.
struct CMember
{
    // The pipe's address goes into the user, so a member must stay where it was built. That is why
    // the loops over members below take pointers instead of copies.
    explicit CMember(const char* aIP) : m_pipe(aIP), m_user(new CSDUser())
    {
        m_user->SetOnSend(&m_pipe);
        m_user->SetAuthed(TRUE);
    }
    // Runs before either field is destroyed, so the user is shut down while its pipe still exists
    // and before the smart pointer drops its reference.
    ~CMember() { m_user->Destory(); }
    // Declared before m_user on purpose: fields are destroyed in reverse order, so the pipe
    // outlives the user that points to it.
    CScPipe m_pipe;
    CKwAutoPtr<CSDUser> m_user;
};

// Any non-zero result of GetFile counts as absent. On success the call hands over a reference,
// which is released here so that asking leaves no count behind.
bool StoreHolds(const FMFileID& aId)
{
    IFMFile* file = nullptr;
    if (IFileStore::Instance()->GetFile(file, aId, FALSE) != 0)
        return false;
    file->ReleaseReference();
    return true;
}

TEST(CSDGroupTest, AJoinUnderAKnownSenderReplacesTheUserThere)
{
    CKwAutoPtr<CScGroup> group(new CScGroup("g", kOwn));
    CMember one("10.0.0.1"), two("10.0.0.2");
    group->OnUserJoin(one.m_user.Get());
    group->OnUserJoin(two.m_user.Get());
    group->OnUserJoin(two.m_user.Get()); // the same user stays
    EXPECT_EQ(group->GetUserCount(), 2u);

    // Sharing one's pipe gives this user the same sender, so its join lands on one's entry and the
    // count stays at 2 instead of growing to 3.
    CKwAutoPtr<CSDUser> other(new CSDUser(&one.m_pipe)); // another user over one's sender
    // Read directly before the join, so that the difference checked below comes from the
    // replacement alone.
    const DWORD before = one.m_user->GetReference();
    group->OnUserJoin(other.Get());
    EXPECT_EQ(group->GetUserCount(), 2u);
    EXPECT_EQ(one.m_user->GetReference(), before - 1); // the replaced user's reference went
    group->Destory();
    EXPECT_EQ(group->GetUserCount(), 0u);
    EXPECT_EQ(other->GetStatus(), CSDUser::USER_STATUS_INIT);
}

TEST(CSDGroupTest, ABroadcastReachesEveryMemberButItsSourceOnceAndKeepsTheReadPosition)
{
    CKwAutoPtr<CScGroup> group(new CScGroup("g", kOwn));
    CMember source("10.0.0.1"), m1("10.0.0.2"), m2("10.0.0.3"), m3("10.0.0.4");
    for (CMember* m : {&source, &m1, &m2, &m3})
        group->OnUserJoin(m->m_user.Get());
    CSDNodeInfoUpdate unit(kOwn, kOwn, 20005);
    CKwMessageBlock mb(unit.GetLength());
    ASSERT_EQ(unit.Encode(mb), 0);
    // The expected bytes are taken before the broadcast, so the comparison does not depend on what
    // sending does to the block.
    const std::string bytes(mb.FlattenChained());

    group->BroadCastCommand(mb, source.m_user.Get());
    EXPECT_TRUE(source.m_pipe.m_sent.empty());
    // Comparing the whole vector checks the content and the number of sends together: a second
    // copy would fail as surely as a changed byte.
    for (CMember* m : {&m1, &m2, &m3})
        EXPECT_EQ(m->m_pipe.m_sent, std::vector<std::string>{bytes});
    // The caller's block must still be readable in full after three sends, so that it can be used
    // again.
    EXPECT_EQ(mb.GetChainedLength(), unit.GetLength());
    group->Destory();
}

TEST(CSDGroupTest, FileInfoFillsBothTablesAndIgnoresWhatIsKnown)
{
    CKwAutoPtr<CScGroup> group(new CScGroup("g", kOwn));
    const FMFileID id1 = ScNewFileID(), id2 = ScNewFileID();
    struct Step
    {
        DWORD m_handle;
        const FMFileID* m_id;
        size_t m_files; // entries of the list afterwards
    } steps[] = {
        {5, &id1, 1},
        {5, &id1, 1}, // known: nothing changes
        {6, &id1, 2}, // a known id under a new handle: both tables move to the new pair
        {7, &id2, 3},
    };
    // The same group is used throughout, so each step builds on the tables left by the one before.
    // The third step, for example, looks up id1 and must get 6, no longer 5.
    for (const Step& s : steps) {
        group->Learn(s.m_handle, *s.m_id);
        EXPECT_EQ(group->GetFileCount(), s.m_files);
        EXPECT_EQ(group->GetFileHandle(*s.m_id), s.m_handle);
        EXPECT_EQ(memcmp(&group->GetFileID(s.m_handle), s.m_id, sizeof(FMFileID)), 0);
    }
    // Failed lookups have fixed answers: an unknown handle yields FMFileID_None and an unknown id
    // yields handle 0.
    EXPECT_EQ(memcmp(&group->GetFileID(99), &FMFileID_None, sizeof(FMFileID)), 0);
    EXPECT_EQ(group->GetFileHandle(ScNewFileID()), 0u);
    // Three handles were learned (5, 6, 7) but only two ids, so h2f is 3 while f2h is 2: id1 has
    // one entry there, now leading to 6.
    EXPECT_EQ(group->GetStatisticsTraceInfo(), "group: [id=g p2p=1 user=0 file=3 h2f=3 f2h=2]");
}

TEST(CSDGroupTest, DestructionRemovesOnlyItsOwnFilesMarkedForRemoval)
{
    CKwAutoPtr<CScGroup> group(new CScGroup("g", kOwn));
    const FMFileID ownMarked = ScNewFileID(), ownKept = ScNewFileID(), peerMarked = ScNewFileID();
    for (const FMFileID* id : {&ownMarked, &ownKept, &peerMarked})
        ScPutBlock(*id, 1, "x");
    // The third argument is the removal mark. The two own files differ in nothing else, so the
    // mark alone decides which one leaves the store.
    group->Learn(1, ownMarked, 1);
    group->Learn(2, ownKept, 0);
    CMember peer("10.0.0.9");
    // This file carries the same mark as ownMarked but is announced by a peer. Its survival shows
    // that the origin counts as well as the mark.
    tagFileInfo announced;
    announced.fileHandle = 3;
    announced.fileID = peerMarked;
    announced.fileParam = 1;
    group->OnUpdateFileInfo(SDFileInfoList{announced}, peer.m_user.Get());

    group->Destory();
    EXPECT_FALSE(StoreHolds(ownMarked));
    EXPECT_TRUE(StoreHolds(ownKept));
    EXPECT_TRUE(StoreHolds(peerMarked));
    EXPECT_EQ(group->GetFileCount(), 0u);
    EXPECT_EQ(group->GetFileHandle(ownKept), 0u);
    // These two survived the group, so the test has to take them out of the shared store itself.
    // ownMarked is already gone.
    for (const FMFileID* id : {&ownKept, &peerMarked}) {
        IFMFile* file = nullptr;
        IFileStore::Instance()->RemoveFile(*id, file);
        if (file)
            file->ReleaseReference();
    }
}

TEST(CSDGroupTest, TheFirstDescriptionReplacesTheGroupsAndEntersTheServerTable)
{
    CScServer server;
    CKwAutoPtr<CScGroup> group(new CScGroup("g", kOwn, FALSE));
    group->SetGroupInfo(CSDGroupInfo("g", 3, "other", TRUE));
    EXPECT_EQ(group->GetGroupInfo().m_type, 3u);
    EXPECT_EQ(group->GetGroupInfo().m_groupName, "other");
    EXPECT_TRUE(group->GetGroupInfo().m_p2p);
    CSDGroup* found = nullptr;
    // A successful search returns the group with a reference of its own, which is released once
    // the pointer has been compared.
    ASSERT_EQ(server.FindGroup(group->GetGroupInfo(), found, FALSE), 0);
    EXPECT_EQ(found, group.Get());
    found->ReleaseReference();

    // Created after the first SetGroupInfo, so that only messages caused by the second one are
    // counted.
    CKwTestLogProbe log;
    // The id "h" differs from the group's "g", so the whole description is rejected: the name
    // stays "other" too, and the failed assertion is logged without ending the process.
    group->SetGroupInfo(CSDGroupInfo("h", 0, "third", FALSE));
    EXPECT_EQ(group->GetGroupInfo().m_groupID, "g");
    EXPECT_EQ(group->GetGroupInfo().m_groupName, "other");
    EXPECT_EQ(log.CountContaining("Assert failed: aInfo.m_groupID == m_gpInfo.m_groupID"), 1u);
    server.StopAll();
}

} // namespace

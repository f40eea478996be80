// Owners and retrieve requests of files and blocks: the client record, the serving record with its public owners
// and owners behind one address, the address lists handed to a requester, and how a request can be served.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "FileStoreTestUtil.h"
#include "KwTestLogProbe.h"

namespace {

class CFMOwnerTest : public CFileStoreTest
{
protected:
    // A new block of file 1, with aComplete all of its 10 bytes written.
    IFMBlock* Block(DWORD aBlockID, bool aComplete)
    {
        IFMBlock* block = nullptr;
        EXPECT_EQ(m_store->GetFileBlock(block, FsFileID(1), aBlockID, TRUE), 0);
        if (aComplete) {
            CFsPiece piece(FsBlockBytes(10, aBlockID));
            EXPECT_EQ(block->WriteData(10, 0, *piece), 0);
        }
        m_blocks.push_back(block);
        block->ReleaseReference();
        return block;
    }
    IFMFile* File()
    {
        IFMFile* file = nullptr;
        EXPECT_EQ(m_store->GetFile(file, FsFileID(1), TRUE), 0);
        file->ReleaseReference(); // the store holds it
        return file;
    }
    static FMRetrieve Request(ISDUser* aNode, int aPriority)
    {
        FMRetrieve retrieve;
        retrieve.m_userNode = aNode;
        retrieve.m_priority = aPriority;
        return retrieve;
    }

    // A node that outlives every block of the test (they may still hold it when the test ends).
    template <class... Args>
    CFsFakeUser& User(Args... aArgs)
    {
        m_users.emplace_back(aArgs...);
        return m_users.back();
    }

    std::deque<CFsFakeUser> m_users;
    std::vector<CKwComAutoPtr<IFMBlock>> m_blocks;
};

class CFMServingOwnerTest : public CFMOwnerTest
{
protected:
    CFMServingOwnerTest() { m_bServing = TRUE; }
};

} // namespace

TEST_F(CFMOwnerTest, OwnerAddedTwiceAndRemovedOnceStaysOnce)
{
    IFMBlock* block = Block(1, true);
    CFsFakeUser& node = User(1, TRUE, TRUE, 1);
    EXPECT_FALSE(block->HasOwner());
    EXPECT_EQ(block->GetOwner(), nullptr);
    block->SetOwner(&node, TRUE);
    block->SetOwner(&node, TRUE);
    block->SetOwner(&node, FALSE);
    EXPECT_TRUE(block->HasOwner());
    EXPECT_EQ(block->GetOwner(), &node);
    EXPECT_EQ(node.m_nRefs, 1);
    block->SetOwner(&node, FALSE);
    block->SetOwner(&node, FALSE); // not an owner: nothing changes
    EXPECT_FALSE(block->HasOwner());
    EXPECT_EQ(node.m_nRefs, 0);
}

TEST_F(CFMOwnerTest, BlockFallsBackOnTheOwnersOfItsFile)
{
    IFMBlock* block = Block(1, false);
    CFsFakeUser& sharer = User(1, FALSE, TRUE, 1);
    File()->SetOwner(&sharer, TRUE);
    EXPECT_TRUE(block->HasOwner());
    EXPECT_EQ(block->GetOwner(), &sharer);
    CFsFakeUser& holder = User(2, FALSE, TRUE, 2);
    block->SetOwner(&holder, TRUE);
    EXPECT_EQ(block->GetOwner(), &holder); // the block's own first
    block->SetOwner(&holder, FALSE);
    File()->SetOwner(&sharer, FALSE);
    EXPECT_FALSE(block->HasOwner());
}

TEST_F(CFMOwnerTest, ClientModeServesCompleteBlocksAndOffersNoAddresses)
{
    IFMBlock* complete = Block(1, true);
    IFMBlock* partial = Block(2, false);
    CFsFakeUser& peer = User(1, TRUE, TRUE, 1);
    complete->SetOwner(&peer, TRUE);
    partial->SetOwner(&peer, TRUE);
    for (int priority : {0, 1, 2, 3}) {
        SCOPED_TRACE(priority);
        EXPECT_EQ(complete->CheckRetrieve(Request(&peer, priority)), 1);
        EXPECT_EQ(partial->CheckRetrieve(Request(&peer, priority)), 3); // no peer-to-peer owners are counted
    }
    SDDataAddressItem items[3];
    WORD count = 3;
    EXPECT_EQ(complete->GetOwnerAddresses(Request(&peer, 2), count, items), 10004);
    EXPECT_EQ(count, 0);
}

TEST_F(CFMOwnerTest, FileCancelsANodesRequestsAndOwnershipOnEveryBlock)
{
    IFMBlock* first = Block(1, false);
    IFMBlock* second = Block(2, false);
    CFsFakeUser& node = User(1, TRUE, TRUE, 1);
    CFsFakeUser& other = User(2, TRUE, TRUE, 2);
    for (IFMBlock* block : {first, second}) {
        block->AddRetrieve(&node, 1, 0);
        block->AddRetrieve(&other, 1, 0);
        block->AddRetrieve(&node, 2, 0);
        block->SetOwner(&node, TRUE);
    }
    File()->CancelRetrieve(&node, FALSE);
    for (IFMBlock* block : {first, second}) {
        ASSERT_EQ(block->GetRetrieves().size(), 2u);
        EXPECT_EQ(block->GetRetrieves().front().m_userNode.Get(), &other);
        EXPECT_TRUE(block->HasOwner());
    }
    File()->CancelRetrieve(&node, TRUE);
    for (IFMBlock* block : {first, second}) {
        ASSERT_EQ(block->GetRetrieves().size(), 1u);
        EXPECT_FALSE(block->HasOwner());
    }
    EXPECT_EQ(node.m_nRefs, 0);
}

TEST_F(CFMServingOwnerTest, AddressListHoldsDistinctPeerToPeerOwnersUpToTheCount)
{
    IFMBlock* block = Block(1, true);
    CFsFakeUser& a = User(1, TRUE, TRUE, 0x0100000A, "10.0.0.1", 1001);
    CFsFakeUser& b = User(2, TRUE, TRUE, 0x0200000A, "10.0.0.2", 1002);
    CFsFakeUser& c = User(3, TRUE, TRUE, 0x0300000A, "10.0.0.3", 1003);
    CFsFakeUser& closed = User(4, FALSE, TRUE, 0x0400000A, "10.0.0.4", 1004);
    for (CFsFakeUser* node : {&a, &closed, &b, &c}) {
        block->SetOwner(node, TRUE);
    }
    CFsFakeUser& requester = User(9, TRUE, TRUE, 0x0900000A);
    for (int round = 0; round < 20; ++round) {
        SDDataAddressItem items[4];
        WORD count = 2;
        ASSERT_EQ(block->GetOwnerAddresses(Request(&requester, 2), count, items), 0);
        ASSERT_EQ(count, 2);
        EXPECT_NE(items[0].nPort, items[1].nPort);
        EXPECT_EQ(items[2].nPort, 0); // nothing written beyond the count
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(items[i].nPort, 1004); // never an owner without peer-to-peer exchange
            EXPECT_TRUE(items[i].m_authed);
            EXPECT_EQ(items[i].strIP, "10.0.0." + std::to_string(items[i].nPort - 1000));
            EXPECT_EQ(items[i].m_nodeID.GetNodeSequence(), static_cast<DWORD>(items[i].nPort - 1000));
        }
        WORD all = 4;
        ASSERT_EQ(block->GetOwnerAddresses(Request(&requester, 2), all, items), 0);
        EXPECT_EQ(all, 3); // only the three that exchange blocks directly
    }
    WORD count = 1;
    SDDataAddressItem item;
    EXPECT_EQ(block->GetOwnerAddresses(FMRetrieve(), count, &item), 10008);
}

TEST_F(CFMServingOwnerTest, RequesterBehindAnAddressGetsItsNeighboursFirst)
{
    IFMBlock* block = Block(1, true);
    const DWORD net = 0x0101A8C0; // 192.168.1.1, as inet_addr gives it
    CFsFakeUser& pub1 = User(1, TRUE, TRUE, 0x0100000A, "10.0.0.1", 1);
    CFsFakeUser& pub2 = User(2, TRUE, TRUE, 0x0200000A, "10.0.0.2", 2);
    CFsFakeUser& near1 = User(3, TRUE, FALSE, net, "192.168.0.3", 3);
    CFsFakeUser& near2 = User(4, TRUE, FALSE, net, "192.168.0.4", 4);
    CFsFakeUser& far = User(5, TRUE, FALSE, 0x0505A8C0, "192.168.5.5", 5);
    for (CFsFakeUser* node : {&pub1, &near1, &far, &pub2, &near2}) {
        block->SetOwner(node, TRUE);
    }
    CFsFakeUser& requester = User(9, TRUE, FALSE, net);
    SDDataAddressItem items[3];
    WORD count = 3;
    ASSERT_EQ(block->GetOwnerAddresses(Request(&requester, 2), count, items), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ((std::set<WORD>{items[0].nPort, items[1].nPort}), (std::set<WORD>{3, 4}));
    EXPECT_TRUE(items[2].nPort == 1 || items[2].nPort == 2);

    // A requester with a public address gets the public owners only.
    CFsFakeUser& open = User(8, TRUE, TRUE, net);
    count = 3;
    ASSERT_EQ(block->GetOwnerAddresses(Request(&open, 2), count, items), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ((std::set<WORD>{items[0].nPort, items[1].nPort}), (std::set<WORD>{1, 2}));

    // Without public owners, a random owner comes from the lowest address.
    block->SetOwner(&pub1, FALSE);
    block->SetOwner(&pub2, FALSE);
    for (int i = 0; i < 10; ++i) {
        ISDUser* owner = block->GetOwner();
        EXPECT_TRUE(owner == &near1 || owner == &near2);
    }
    CKwTestLogProbe probe;
    block->SetOwner(&far, FALSE);
    // Counts after the change: the emptied net is gone, the other stays.
    EXPECT_EQ(
        probe.CountContaining("info: CFMServerOwnerImp::SetOwner, pubs=0,nets=1,owner=" + far.GetNodeID().GetLogText() +
                              ",isp2p=1 net noown,IP=" + std::to_string(0x0505A8C0u) + " :0 remove this="),
        1u);
}

TEST_F(CFMServingOwnerTest, RequestsAreRedirectedOnlyWhenPeersCanServeThem)
{
    IFMBlock* complete = Block(1, true);
    IFMBlock* partial = Block(2, false);
    CFsFakeUser& p2pRequester = User(1, TRUE, TRUE, 1);
    CFsFakeUser& plainRequester = User(2, FALSE, TRUE, 2);
    CFsFakeUser& holder = User(3, TRUE, TRUE, 3);

    struct Case
    {
        IFMBlock* m_block;
        ISDUser* m_requester;
        int m_priority;
        int m_answer;
    };
    // No peer-to-peer owner yet: served from here when complete, held otherwise.
    const Case before[] = {
        {complete, &p2pRequester, 2, 1},
        {partial, &p2pRequester, 2, 0},
    };
    for (const Case& c : before) {
        EXPECT_EQ(c.m_block->CheckRetrieve(Request(c.m_requester, c.m_priority)), c.m_answer);
    }
    // Removing a node that never owned anything does not take the count below nothing.
    partial->SetOwner(&holder, FALSE);
    EXPECT_EQ(partial->CheckRetrieve(Request(&p2pRequester, 2)), 0);

    partial->SetOwner(&holder, TRUE);
    complete->SetOwner(&holder, TRUE);
    const Case after[] = {
        {partial, &p2pRequester, 2, 2},  {complete, &p2pRequester, 2, 2},
        {partial, &p2pRequester, 1, 0}, // urgent and high priorities stay here
        {complete, &p2pRequester, 0, 1}, {partial, &plainRequester, 2, 0}, // a requester that cannot go to peers
    };
    for (const Case& c : after) {
        SCOPED_TRACE(c.m_priority);
        EXPECT_EQ(c.m_block->CheckRetrieve(Request(c.m_requester, c.m_priority)), c.m_answer);
    }
    // Owners of the file count as well.
    IFMBlock* other = Block(3, false);
    EXPECT_EQ(other->CheckRetrieve(Request(&p2pRequester, 3)), 0);
    File()->SetOwner(&holder, TRUE);
    EXPECT_EQ(other->CheckRetrieve(Request(&p2pRequester, 3)), 2);
}

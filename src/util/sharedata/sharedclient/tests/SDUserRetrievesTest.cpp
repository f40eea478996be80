// How the waiting requests of a block are served, by the store's answer for each: data, a redirect to up to three
// holders, a refusal, or waiting. The block is a double that answers as told.
#include <gtest/gtest.h>

#include "KwTestLogProbe.h"
#include "SharedClientTestUtil.h"

namespace {

const CQuenSID kRequester(CQuenSID::SID_TYPE_2, 1, 21, 0, 0);

// The fields steer the answers and record what the code under test asked for. A test sets
// m_nAnswer, m_wHolders and the flags first, then reads m_wAsked, m_owners and m_retrieves.
class CFakeBlock : public IFMBlock
{
public:
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; } // the test owns it
    int WriteData(DWORD, DWORD, CKwMessageBlock&) override { return KW_ERROR_NOT_IMPLEMENTED; }
    int ReadData(IFMBlockSink*) override { return 0; }
    // The local block dies on return, so the caller receives a duplicate and has to release it. On
    // failure aData is left untouched.
    int ReadData(DWORD aPos, DWORD aLen, CKwMessageBlock*& aData) override
    {
        if (m_bReadFails)
            return KW_ERROR_FAILURE;
        CKwMessageBlock mb(aLen);
        mb.Write(m_bytes.data() + aPos, aLen);
        aData = mb.DuplicateChained();
        return 0;
    }
    int CancelReadData(IFMBlockSink*) override { return 0; }
    IFMFile* GetFMFile() override { return nullptr; }
    const FMFileID& GetFileID() override { return FMFileID_None; }
    DWORD GetBlockID() override { return 4; }
    DWORD GetBlockLen() override { return (DWORD)m_bytes.size(); }
    // Equals the full length even when m_bComplete is false; the flag alone makes this block
    // incomplete.
    DWORD GetPosition() override { return (DWORD)m_bytes.size(); }
    BOOL IsComplete() override { return m_bComplete; }
    BOOL IsInMemory() override { return TRUE; }
    BOOL IsCompleteOrReceiving() override { return m_bComplete; }
    // Only gains of ownership are recorded. A call with FALSE removes nothing from the list.
    void SetOwner(ISDUser* aNode, BOOL aOwns) override
    {
        if (aOwns)
            m_owners.push_back(aNode);
    }
    BOOL HasOwner() override { return !m_owners.empty(); }
    ISDUser* GetOwner() override { return nullptr; }
    int GetOwnerAddresses(const FMRetrieve&, WORD& aCount, SDDataAddressItem* aItems) override
    {
        // Saved before aCount is overwritten, so that a test can check the limit the caller asked
        // with.
        m_wAsked = aCount;
        WORD n = 0;
        for (; n < aCount && n < m_wHolders; ++n) {
            aItems[n].strIP = "10.0.0." + std::to_string(n + 1);
            aItems[n].nPort = (WORD)(1024 + n);
            aItems[n].nTransportType = TRANSPORT_TYPE_TCP;
        }
        aCount = n;
        return 0;
    }
    // The last argument becomes the position to read from, so passing 0 asks for the block from
    // its start.
    void AddRetrieve(ISDUser* aNode, int aPriority, int aParam) override
    {
        FMRetrieve r;
        r.m_userNode = aNode;
        r.m_priority = aPriority;
        r.m_currPos = aParam;
        m_retrieves.push_back(r);
    }
    void CancelRetrieve(ISDUser*) override {}
    // Returned by reference, so that served requests are erased from this very list and the test
    // can see which ones remain.
    FMRetrieveList& GetRetrieves() override { return m_retrieves; }
    int CheckRetrieve(const FMRetrieve&) override { return m_nAnswer; }

    int m_nAnswer = 1;
    WORD m_wHolders = 0;
    WORD m_wAsked = 0;
    bool m_bComplete = true;
    bool m_bReadFails = false;
    // Long enough to need more than one data unit: a full delivery of these 7000 bytes shows up as
    // two.
    std::string m_bytes = SdPieceBytes(7000);
    std::vector<ISDUser*> m_owners;
    FMRetrieveList m_retrieves;
    int m_nRefs = 0;
};

// What the requester was sent, decoded: the unit types, and the holders named or the refusal codes.
struct CSent
{
    std::vector<WORD> m_types;
    std::vector<std::string> m_holders;
    std::vector<int> m_refusals;
};

// Reads back the raw bytes the pipe collected, one unit per send and in sending order. Bytes that
// do not decode are skipped and so leave no entry in m_types.
CSent Decode(const CScPipe& aPipe)
{
    CSent sent;
    for (const std::string& bytes : aPipe.m_sent) {
        CKwMessageBlock mb((DWORD)bytes.size());
        mb.Write(bytes.data(), (DWORD)bytes.size());
        CSDPduBase* pdu = nullptr;
        if (CSDPduBase::DecodePdu(mb, pdu) != 0)
            continue;
        sent.m_types.push_back(pdu->GetType());
        // The type decides which class the unit is, so it must be checked before the cast.
        if (pdu->GetType() == SD_PDU_DATA_INFO_NOTIFY) {
            CSDDataInfoNotify* n = static_cast<CSDDataInfoNotify*>(pdu);
            for (WORD i = 0; i < n->GetAddressNum(); ++i)
                sent.m_holders.push_back(std::string(n->GetAddressInfo()[i].strIP));
        }
        if (pdu->GetType() == SD_PDU_DATA_PULL_RSPN_FAIL)
            sent.m_refusals.push_back(static_cast<CSDDataPullRspnFail*>(pdu)->GetResult());
        // Decoding handed over a reference. Everything needed has been copied into sent by now, so
        // the unit may go.
        pdu->ReleaseReference();
    }
    return sent;
}

// Answer 1 means data, 2 a redirect, 0 waiting, and 3 stands for any refusal. Only answer 2 looks
// at the holders, and if there are none, completeness decides: a complete block is sent as data,
// an incomplete one leaves the request waiting.
TEST(CSDUserRetrievesTest, EachAnswerOfTheStoreIsServedAsItSays)
{
    const WORD kData = SD_PDU_DATA_PULL_RSPN, kNotify = SD_PDU_DATA_INFO_NOTIFY, kFail = SD_PDU_DATA_PULL_RSPN_FAIL;
    struct Case
    {
        const char* m_name;
        int m_nAnswer;
        WORD m_wHolders;
        bool m_bComplete;
        bool m_bReadFails;
        std::vector<WORD> m_types;
        size_t m_holdersNamed;
        std::vector<int> m_refusals;
        // Whether the request has left the waiting list. A refusal removes it just as a delivery
        // does; only the two waiting cases keep it.
        bool m_bRemoved;
    } cases[] = {
        {"data", 1, 0, true, false, {kData, kData}, 0, {}, true},
        {"read fails", 1, 0, true, true, {kFail}, 0, {KW_ERROR_FAILURE}, true},
        {"redirect to three of five", 2, 5, false, false, {kNotify}, 3, {}, true},
        {"redirect to the one holder", 2, 1, false, false, {kNotify}, 1, {}, true},
        {"no holder, incomplete: wait", 2, 0, false, false, {}, 0, {}, false},
        {"no holder, complete: the data", 2, 0, true, false, {kData, kData}, 0, {}, true},
        {"neither: refused", 3, 0, false, false, {kFail}, 0, {KW_ERROR_NOT_AVAILABLE}, true},
        {"hold", 0, 0, false, false, {}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Every case gets its own pipe, users and block, so that no sent unit or waiting request
        // carries over.
        CScPipe toRequester("10.9.9.9");
        CKwAutoPtr<CSDUser> requester(new CSDUser(&toRequester));
        CKwAutoPtr<CSDUser> server(new CSDUser());
        CFakeBlock block;
        block.m_nAnswer = c.m_nAnswer;
        block.m_wHolders = c.m_wHolders;
        block.m_bComplete = c.m_bComplete;
        block.m_bReadFails = c.m_bReadFails;
        // The request is put into the block directly, without a pull unit, so the test covers only
        // how waiting requests are served.
        block.AddRetrieve(requester.Get(), 2, 0);
        CKwTestLogProbe log;

        server->ProcessRetrieves(&block, 7);
        // Read at once, without pumping: the units are on the pipe by the time ProcessRetrieves
        // returns.
        const CSent sent = Decode(toRequester);
        EXPECT_EQ(sent.m_types, c.m_types);
        EXPECT_EQ(sent.m_holders.size(), c.m_holdersNamed);
        EXPECT_EQ(sent.m_refusals, c.m_refusals);
        EXPECT_EQ(block.m_retrieves.empty(), c.m_bRemoved);
        if (c.m_nAnswer == 2) {
            // The limit of three comes from the caller, not from the double, which would name all
            // five holders if given the room.
            EXPECT_EQ(block.m_wAsked, SD_MAX_REDIRECT_ADDRESSES);
        }
        // Both cases without a holder log this once, whether the request then waits or gets the
        // data.
        if (c.m_nAnswer == 2 && c.m_wHolders == 0) {
            EXPECT_EQ(log.CountContaining(" no redirect addr"), 1u);
        }
        // A requester that got the whole block is an owner of it now.
        EXPECT_EQ(block.m_owners.size(), (c.m_types.size() == 2 && c.m_types[0] == kData) ? 1u : 0u);
        // In the waiting cases the list still names the requester, so it is emptied before that
        // user is destroyed.
        block.m_retrieves.clear();
        requester->Destory();
    }
}

} // namespace

#pragma once
// Helpers of the shared-data client tests: an in-memory sender pair between two users (deliveries queued and run
// by Flush, never from inside a send), a recording group, a local server that makes plain users, store helpers,
// and for client groups the server's end of the registered channel and recording sinks.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../sharedcommon/tests/SDPduTestUtil.h"
#include "IFileStore.h"
#include "KwPlatformMsgQueue.h"
#include "SDGroup.h"
#include "SDServer.h"
#include "SDUser.h"

// The address options of a test channel: both give aAddress.
inline int ScAddressOption(DWORD aOption, void* aValue, const TransportAddress& aAddress)
{
    if (aOption != KW_OPT_TRANSPORT_PEER_ADDR && aOption != KW_OPT_TRANSPORT_LOCAL_ADDR)
        return KW_ERROR_INVALID_ARG;
    *static_cast<TransportAddress*>(aValue) = aAddress;
    return KW_OK;
}

// One direction of a connection: what a user sends is kept and delivered to the other end's user later.
class CScPipe : public ISDOnSend
{
public:
    explicit CScPipe(const char* aPeerIP) : m_peer(aPeerIP, 5000, TRANSPORT_TYPE_TCP) {}

    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; } // owned by the test
    int SendData(CKwMessageBlock& aData) override
    {
        if (m_nRefuse > 0) {
            --m_nRefuse;
            return KW_ERROR_PARTIAL_DATA;
        }
        if (!m_bOpen)
            return KW_ERROR_NOT_CONNECTED;
        m_sent.push_back(std::string(aData.FlattenChained()));
        m_pending.push_back(m_sent.back());
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    int GetOption(DWORD aOption, void* aValue) override { return ScAddressOption(aOption, aValue, m_peer); }

    // Types of the units sent so far, in order.
    std::vector<WORD> SentTypes() const
    {
        std::vector<WORD> types;
        for (const std::string& s : m_sent)
            types.push_back(s.size() >= 2 ? (WORD)((unsigned char)s[0] | ((unsigned char)s[1] << 8)) : 0);
        return types;
    }

    CSDUser* m_pTo = nullptr; // the receiving end
    TransportAddress m_peer;
    std::vector<std::string> m_sent;
    std::deque<std::string> m_pending;
    int m_nRefuse = 0; // sends refused before the next accepted one
    bool m_bOpen = true;
    int m_nRefs = 0;
};

// Two users joined by two pipes. Flush delivers what is pending, in order, until both directions are quiet.
class CScPair
{
public:
    CScPair() : m_toB("127.0.0.21"), m_toA("127.0.0.22") {}

    void Join(CSDUser* aA, CSDUser* aB)
    {
        m_toB.m_pTo = aB;
        m_toA.m_pTo = aA;
        aA->SetOnSend(&m_toB);
        aB->SetOnSend(&m_toA);
    }
    void Flush()
    {
        for (int guard = 0; guard < 100000; ++guard) {
            CScPipe* pipe = !m_toB.m_pending.empty() ? &m_toB : (!m_toA.m_pending.empty() ? &m_toA : nullptr);
            if (!pipe)
                return;
            std::string bytes = pipe->m_pending.front();
            pipe->m_pending.pop_front();
            Deliver(pipe->m_pTo, bytes);
        }
        ADD_FAILURE() << "pair never went quiet";
    }
    static void Deliver(CSDUser* aTo, const std::string& aBytes)
    {
        if (!aTo)
            return;
        CKwMessageBlock mb((DWORD)aBytes.size());
        mb.Write(aBytes.data(), (DWORD)aBytes.size());
        aTo->OnReceive(mb, nullptr);
    }

    CScPipe m_toB; // A sends on it
    CScPipe m_toA; // B sends on it
};

// A serving group that records the pull results it is told of.
class CScGroup : public CSDGroup
{
public:
    struct Result
    {
        DWORD m_block;
        int m_result;
        CSDUser* m_user;
    };
    CScGroup(const char* aGroupID, const CQuenSID& aNodeID, BOOL aP2P = TRUE)
    {
        m_gpInfo = CSDGroupInfo(aGroupID, 0, "name", aP2P);
        SetGroupNodeID(aNodeID);
    }
    void OnDataPullResult(IFMBlock* aBlock, int aResult, CSDUser* aUser) override
    {
        m_results.push_back({aBlock ? aBlock->GetBlockID() : 0xFFFFFFFFu, aResult, aUser});
    }
    // Maps aHandle to aId as this node's own file.
    void Learn(DWORD aHandle, const FMFileID& aId, DWORD aParam = 0)
    {
        tagFileInfo info;
        info.fileHandle = aHandle;
        info.fileID = aId;
        info.fileParam = aParam;
        OnUpdateFileInfo(SDFileInfoList{info}, nullptr);
    }
    std::vector<Result> m_results;
};

// The local server of the tests: plain users for accepted connections, no groups for strangers, the peer cap
// over the users it made that are still alive.
class CScServer : public CSDServer
{
public:
    int CreateUser(IKwTransport* aTrpt, CSDUser*& aUser) override
    {
        WORD alive = 0;
        for (auto& user : m_made)
            alive += (user->GetReference() > 1) ? 1 : 0;
        int ret = CheckPeerUserCap(alive);
        if (KW_FAILED(ret))
            return ret;
        CSDUser* user = new CSDUser(aTrpt);
        user->AddReference();
        m_made.push_back(CKwAutoPtr<CSDUser>(user));
        aUser = user;
        return KW_OK;
    }
    int CreateGroupForPeer(const CSDGroupInfo&, CSDGroup*&) override { return KW_ERROR_NOT_IMPLEMENTED; }

    std::vector<CKwAutoPtr<CSDUser>> m_made;
};

// Holds a reference a store call handed out.
inline CKwComAutoPtr<IFMBlock> ScAdopt(IFMBlock* aBlock)
{
    CKwComAutoPtr<IFMBlock> held(aBlock);
    if (aBlock)
        aBlock->ReleaseReference();
    return held;
}

// A complete block of the store with aBytes.
inline CKwComAutoPtr<IFMBlock> ScPutBlock(const FMFileID& aId, DWORD aBlockID, const std::string& aBytes)
{
    IFMBlock* block = nullptr;
    EXPECT_EQ(IFileStore::Instance()->GetFileBlock(block, aId, aBlockID, TRUE), 0);
    CKwComAutoPtr<IFMBlock> held = ScAdopt(block);
    if (held.Get()) {
        CSdPiece piece(aBytes);
        EXPECT_EQ(held->WriteData((DWORD)aBytes.size(), 0, *piece), 0);
    }
    return held;
}

inline FMFileID ScNewFileID()
{
    FMFileID id;
    CoCreateFMFileID(id);
    return id;
}

// The bytes of a complete block, "" when it is not there.
inline std::string ScBlockBytes(const FMFileID& aId, DWORD aBlockID)
{
    IFMBlock* raw = nullptr;
    if (IFileStore::Instance()->GetFileBlock(raw, aId, aBlockID, FALSE) != 0)
        return "";
    CKwComAutoPtr<IFMBlock> block = ScAdopt(raw);
    CKwMessageBlock* data = nullptr;
    if (!block->IsComplete() || block->ReadData(0, block->GetBlockLen(), data) != 0 || !data)
        return "";
    std::string bytes(data->FlattenChained());
    data->DestroyChained();
    return bytes;
}

// The server's end of a client group's registered channel: each unit the group sends is decoded and kept in order.
class CScServerChannel : public ISDOnSend
{
public:
    ~CScServerChannel() override { Clear(); }
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; } // owned by the test
    int SendData(CKwMessageBlock& aData) override
    {
        CSDPduBase* pdu = nullptr;
        EXPECT_EQ(CSDPduBase::DecodePdu(aData, pdu), 0);
        if (pdu)
            m_units.push_back(pdu);
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    int GetOption(DWORD aOption, void* aValue) override
    {
        return ScAddressOption(aOption, aValue, TransportAddress("127.0.0.1", 5000, TRANSPORT_TYPE_TCP));
    }

    std::vector<WORD> Types() const
    {
        std::vector<WORD> types;
        for (CSDPduBase* pdu : m_units)
            types.push_back(pdu->GetType());
        return types;
    }
    // The units of one type, in order (still owned by the channel).
    template <class T>
    std::vector<T*> Of(WORD aType) const
    {
        std::vector<T*> units;
        for (CSDPduBase* pdu : m_units)
            if (pdu->GetType() == aType)
                units.push_back(static_cast<T*>(pdu));
        return units;
    }
    void Clear()
    {
        for (CSDPduBase* pdu : m_units)
            pdu->ReleaseReference();
        m_units.clear();
    }

    std::vector<CSDPduBase*> m_units;
    int m_nRefs = 0;
};

// A unit from the server, as the conference session client hands it to the group.
inline void ScServerSays(ISDGroup* aGroup, const CSDPduBase& aPdu)
{
    CKwMessageBlock mb(aPdu.GetLength());
    ASSERT_EQ(aPdu.Encode(mb), 0);
    aGroup->OnSDServerData(mb);
}

// The conference session client's sinks of a group: every call recorded.
class CScGroupSinks : public ISDGroupSink, public ISDFileServiceSink
{
public:
    struct Sent
    {
        DWORD m_user, m_handle, m_block;
        int m_result;
        bool operator==(const Sent& aOther) const
        {
            return m_user == aOther.m_user && m_handle == aOther.m_handle && m_block == aOther.m_block &&
                   m_result == aOther.m_result;
        }
    };
    struct Got
    {
        DWORD m_user, m_handle, m_block;
        std::string m_bytes;
    };
    void OnSDServerConnection(const CKwString& aGroupID, int aResult) override
    {
        m_connections.push_back(std::make_pair(std::string(aGroupID), aResult));
    }
    void OnSendShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, int aResult) override
    {
        m_sent.push_back({aUser.GetBuffer(), aFileHandle, aBlockID, aResult});
    }
    void OnRetrieveShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                    const char* aData) override
    {
        m_got.push_back({aUser.GetBuffer(), aFileHandle, aBlockID, aData ? std::string(aData, aLength) : ""});
        EXPECT_TRUE(aData || aLength == 0);
    }
    std::vector<std::pair<std::string, int>> m_connections;
    std::vector<Sent> m_sent;
    std::vector<Got> m_got;
};

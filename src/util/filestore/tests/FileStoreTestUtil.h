#pragma once
// Helpers of the block store tests: a fake peer node, a sink that records its calls, a fixture that runs an
// initialised store on the test's thread over a scratch cache folder, and pumps that wait in real time while the
// platform clock is held.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "FileStore.h"
#include "IFileStore.h"
#include "KwEventQueue.h"
#include "KwMessageBlock.h"
#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "KwTimerWrapper.h"
#include "SDInterface.h"

// The scratch folder that every test program of the store uses as its one cache drive (FileStoreTestMain.cpp).
const std::string& FsTestCacheDrive();

// A peer as the store sees it: a counted node with its address facts.
class CFsFakeUser : public ISDUser
{
public:
    CFsFakeUser(DWORD aNode, BOOL aP2P, BOOL aPublic, DWORD aExtIP, const char* aIP = "10.0.0.1", WORD aPort = 1000)
        : m_nodeID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0), m_bP2P(aP2P), m_bPublic(aPublic), m_dwExtIP(aExtIP),
          m_address(aIP, aPort, TRANSPORT_TYPE_TCP)
    {}
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; } // stack objects: nothing is freed
    const CQuenSID& GetNodeID() override { return m_nodeID; }
    int SendPdu(CSDPduBase*) override { return 0; }
    BOOL IsP2P() override { return m_bP2P; }
    BOOL IsPublicAddress() override { return m_bPublic; }
    BOOL IsAuthed() override { return TRUE; }
    DWORD GetExtIP() override { return m_dwExtIP; }
    const TransportAddress& GetAddress() override { return m_address; }

    int m_nRefs = 0;

private:
    CQuenSID m_nodeID;
    BOOL m_bP2P;
    BOOL m_bPublic;
    DWORD m_dwExtIP;
    TransportAddress m_address;
};

// Records every OnDataReady with the calling thread.
class CFsRecordingSink : public IFMBlockSink
{
public:
    struct Call
    {
        IFMBlock* m_block;
        int m_result;
        DWORD m_tid;
        int m_order;
    };
    void OnDataReady(IFMBlock* aBlock, int aResult) override
    {
        m_calls.push_back({aBlock, aResult, GetCurrentThreadId(), s_order++});
        if (m_onCall) {
            m_onCall(aBlock);
        }
    }
    std::vector<Call> m_calls;
    std::function<void(IFMBlock*)> m_onCall;
    static int s_order;
};

// Pumps the test thread's queue until aDone or aRealMs of real time passed (the platform clock may be held).
inline bool FsPumpUntil(std::function<bool()> aDone, int aRealMs = 10000)
{
    return KwPlatformPumpUntil(aDone, aRealMs);
}

// Waits until everything queued on the store's read/write thread so far has run; its reports stay queued.
inline int FsWaitReadwr()
{
    struct CMark : public IKwEvent
    {
        int OnEventFire() override { return 0; }
    };
    return CFileStore::Instance()->PostToReadwr(new CMark(), TRUE);
}

// Waits until everything queued on the store's read/write thread so far has run, and pumps what it reported back.
inline void FsSettleStore()
{
    FsWaitReadwr();
    IKwEventQueue* queue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_MAIN);
    FsPumpUntil([queue] { return queue->GetPendingEventsCount() == 0; });
    KwTestSettle();
}

// Bytes of a block: a pattern that differs per block number.
inline std::string FsBlockBytes(DWORD aLength, DWORD aSeed)
{
    std::string bytes(aLength, '\0');
    for (DWORD i = 0; i < aLength; ++i) {
        bytes[i] = static_cast<char>((i * 7 + aSeed * 13 + (i >> 8)) & 0xFF);
    }
    return bytes;
}

// A piece in an allocated block.
class CFsPiece
{
public:
    explicit CFsPiece(const std::string& aBytes) : m_Block(static_cast<DWORD>(aBytes.size()))
    {
        m_Block.Write(aBytes.data(), static_cast<DWORD>(aBytes.size()));
    }
    CKwMessageBlock& operator*() { return m_Block; }

private:
    CKwMessageBlock m_Block;
};

// The readable bytes of a chain handed out by the store, which the helper then destroys.
inline std::string FsTake(CKwMessageBlock* aChain)
{
    if (aChain == nullptr) {
        return std::string();
    }
    std::string bytes = aChain->FlattenChained();
    aChain->DestroyChained();
    return bytes;
}

inline FMFileID FsFileID(DWORD aSeed)
{
    FMFileID id = {0xA0000000u + aSeed, 0x1234, 0xabcd, {1, 2, 3, 4, 5, 6, 7, static_cast<BYTE>(aSeed)}};
    return id;
}

// Runs a shell command line; its exit status.
inline int FsShell(const std::string& aCommand)
{
    int rc = std::system(aCommand.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A store initialised on the test's thread (the framework's main thread), in client mode unless a test says so.
class CFileStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(CKwThreadManager::Instance(), nullptr);
        m_store = CFileStore::Instance();
        ASSERT_EQ(m_store->Initialize(m_dataDir, 1, m_bServing), 0);
        ASSERT_NE(m_store->GetReadwrThreadID(), 0u);
    }
    void TearDown() override
    {
        m_store->UnInitialize();
        KwTestSettle(); // reports still on their way
    }

    // The data folder as a native path, with its trailing '/'.
    std::string NativeDataDir() const { return KwPlatformToNativePath(m_store->GetDataDir().c_str()); }
    std::string CacheFileOf(const FMFileID& aId) const { return NativeDataDir() + FMFileIDToString(aId) + ".cce"; }

    // Holds the reference a store call handed out, and lets it go with the holder.
    static CKwComAutoPtr<IFMBlock> Adopt(IFMBlock* aBlock)
    {
        CKwComAutoPtr<IFMBlock> held(aBlock);
        if (aBlock != nullptr) {
            aBlock->ReleaseReference();
        }
        return held;
    }

    // A new block of the file, written whole in one piece.
    IFMBlock* WriteBlock(const FMFileID& aId, DWORD aBlockID, const std::string& aBytes)
    {
        IFMBlock* block = nullptr;
        EXPECT_EQ(m_store->GetFileBlock(block, aId, aBlockID, TRUE), 0);
        CFsPiece piece(aBytes);
        EXPECT_EQ(block->WriteData(static_cast<DWORD>(aBytes.size()), 0, *piece), 0);
        return block;
    }

    CKwString m_dataDir;
    BOOL m_bServing = FALSE;
    CFileStore* m_store = nullptr;
};

// A timer of the test's thread with the store's period, scheduled after the store's: once it has fired for a clock
// advance, so has the store's timer.
class CFsTickProbe : public CKwTimerWrapperSink
{
public:
    CFsTickProbe() { m_timer.Schedule(this, CKwTimeValue(60L, 0L), 0); }
    ~CFsTickProbe() override { m_timer.Cancel(); }
    void OnTimer(CKwTimerWrapper*) override { ++m_nTicks; }

    // Moves the platform clock one store period on and waits for both timers.
    bool Tick()
    {
        const int before = m_nTicks;
        KwPlatformClockAdvance(60000);
        return FsPumpUntil([&] { return m_nTicks > before; });
    }

    int m_nTicks = 0;

private:
    CKwTimerWrapper m_timer;
};

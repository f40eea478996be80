#pragma once
// The handler of one peer: the participant (or the shared-data server) at the far end of one connection, inside
// one group. It decodes what arrives into units and hands each to its handler, queues what goes out (commands
// encoded at once, data units encoded when the sender can take them), serves and receives blocks, and runs the
// authentication exchange.
//
// Peers are checked: before this node has authenticated the peer (or the peer has admitted this node) only the
// two authentication units are handled; a piece of a block is taken only for a pull this user sent and that is
// still open; a pull never makes this node create a block. Queued bytes are capped; a peer that lets more pile up
// is dropped.
//
// Thread: the conference thread, for every call, transport callback and block-store callback; the count is a
// single-thread count. OnReceive holds a reference for its duration, since a handler may destroy the user.
#include <list>
#include <set>
#include <utility>

#include "IFileStore.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDInterface.h"
#include "SDPdu.h"
#include "TransportAddress.h"

class CSDGroup;

// Default cap of the bytes a user keeps queued for its peer (commands and data pieces together).
constexpr DWORD SD_USER_MAX_QUEUED_BYTES = 64u * 1024u * 1024u;
// Piece sizes of a served block: 4096, and the rest in one piece once no more than 6144 are left.
constexpr DWORD SD_PIECE_LENGTH = 4096;
constexpr DWORD SD_PIECE_LAST_MAX = 6144;
// Most holders named in one redirect.
constexpr WORD SD_MAX_REDIRECT_ADDRESSES = 3;
// A user is timed out after more than this many ms without activity.
constexpr LONGLONG SD_USER_TIMEOUT_MS = 240000;

class SD_EXPORT CSDUser : public ISDUser,
                          public IKwTransportSink,
                          public IFMBlockSink,
                          public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    enum
    {
        USER_STATUS_INIT = 0,
        USER_STATUS_CONNECTING = 1,
        USER_STATUS_CONNECTED = 2,
        USER_STATUS_AUTHING = 3,
        USER_STATUS_AUTHED = 4,
        USER_STATUS_DESTROYING = 5
    };

    CSDUser();
    // Accepted connection: opens the transport with this user as its sink and sends through a CSimpleOnSend.
    explicit CSDUser(IKwTransport* aTrpt);
    explicit CSDUser(ISDOnSend* aSend);
    ~CSDUser() override;

    // ISDUser
    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }
    const CQuenSID& GetNodeID() override { return m_nodeID; }
    // 0 when queued; 10008 for NULL. A data unit (11, 15) is kept with a reference and encoded when sent; any
    // other unit is encoded now, so it may live on the caller's stack.
    int SendPdu(CSDPduBase* aPdu) override;
    BOOL IsP2P() override { return m_bP2P; }
    BOOL IsPublicAddress() override { return m_bPublicAddr; }
    BOOL IsAuthed() override { return m_bAuthed; }
    DWORD GetExtIP() override { return m_extIP; }
    const TransportAddress& GetAddress() override { return m_addr; }

    // More than 240000 ms since the last decoded unit or send attempt.
    virtual BOOL IsTimeout();
    // Tears the user down once per run; a call from within its own run returns at once.
    virtual void Destory();

    // Handlers, one per received unit type; the receive path looks only at the two authentication results.
    virtual int HandleNodeAuthRqst(CSDNodeAuthRqst* aPdu);
    virtual int HandleNodeAuthRspn(CSDNodeAuthRspn* aPdu);
    virtual int HandleFileInfoUpdate(CSDFileInfoUpdate* aPdu);
    virtual int HandleDataPushConfirm(CSDDataPushConfirm* aPdu);
    virtual int HandleDataPullRqst(CSDDataPullRqst* aPdu);
    virtual int HandleDataPullRspn(CSDDataPullRspn* aPdu);
    virtual int HandleDataPullRspnFail(CSDDataPullRspnFail* aPdu);
    virtual int HandleDataPullAbort(CSDDataPullAbort* aPdu);
    virtual int HandleDataOwnnNotify(CSDDataOwnnNotify* aPdu);
    virtual int HandleDataPush(CSDDataPush* aPdu);
    virtual int HandleDataPushAbort(CSDDataPushAbort* aPdu);
    virtual int HandleNodeInfoUpdate(CSDNodeInfoUpdate* aPdu);
    virtual int HandleSvrFileInfoUpdate(CSDSvrFileInfoUpdate* aPdu);
    virtual int HandleSvrDataPushAbort(CSDSvrDataPushAbort* aPdu);
    virtual int HandleDataInfoNotify(CSDDataInfoNotify* aPdu);

    // IKwTransportSink
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    // IFMBlockSink
    void OnDataReady(IFMBlock* aBlock, int aResult) override;

    // Installs the sender, learns the peer's IP from it; the user is then connected.
    void SetOnSend(ISDOnSend* aSend);
    ISDOnSend* GetSource() const { return m_ISDOnSend.Get(); }
    // Queues a duplicate of an encoded command (the group's broadcast).
    int SendMessageBlock(CKwMessageBlock& aBlock);

    // Requests on behalf of the group: 10015 unless the user has a group and is authenticated.
    int SendDataPullRqst(DWORD aFileHandle, DWORD aBlockID, DWORD aPriority);
    int SendDataPullAbort(DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);
    int SendDataOwnnNotify(DWORD aFileHandle, DWORD aBlockID, BOOL aOwn);
    int SendDataOwnnNotify(DWORD aFileHandle, const std::list<DWORD>& aBlockIDs, BOOL aOwn);

    // Block operations (serving and receiving).
    int BlockSaveData(CSDDataPullRspn* aPdu, IFMBlock*& aBlock);
    int BlockSendData(FMRetrieve& aItem, IFMBlock* aBlock, DWORD aFileHandle);
    int BlockRedirect(FMRetrieve& aItem, IFMBlock* aBlock, DWORD aFileHandle, SDDataAddressItem*& aAddresses);
    int BlockRespFail(ISDUser* aUser, DWORD aFileHandle, DWORD aBlockID, int aReason);
    void ProcessRetrieves(IFMBlock* aBlock, DWORD aFileHandle);
    void AddFile(DWORD aFileHandle);
    void LeaveFile(DWORD aFileHandle);

    void SetAddress(const TransportAddress& aAddr);
    void SetExtIP(DWORD aExtIP);
    void SetAuthed(BOOL aAuthed);

    CSDGroup* GetGroup() const { return m_group.Get(); }
    void SetGroup(CSDGroup* aGroup);
    int GetStatus() const { return m_status; }
    void SetStatus(int aStatus) { m_status = aStatus; }
    size_t GetCmdQueueLength() const { return m_cmdQueue.size(); }
    size_t GetDataQueueLength() const { return m_dataQueue.size(); }
    size_t GetAsyncBlockCount() const { return m_asyncblocks.size(); }
    const std::set<DWORD>& GetFiles() const { return m_files; }
    BOOL IsSendable() const { return m_bSendable; }
    // Whether this user has sent a pull for the block that is still open.
    BOOL IsPulling(DWORD aFileHandle, DWORD aBlockID) const;

    // Changes the queue cap (bytes) of this user.
    void SetMaxQueuedBytes(ULONGLONG aMax) { m_maxQueued = aMax; }

    // " [user c-%d d-%d]".
    static CKwString GetStatisticsTraceInfo();
    static int s_user_createcount;
    static int s_user_destroycount;
    // Pull requests that found their block, counted down from 2048 to the next statistics dump.
    static int s_pullCountdown;

protected:
    friend class CSharedClient;

    void ResetUser();
    void SendWaiting();
    // Takes the user through its group translation; FMFileID_None / 0 without a group.
    const FMFileID& GetFileID(DWORD aFileHandle) const;
    DWORD GetFileHandle(const FMFileID& aFileID) const;
    // The peer may send block units: this side authenticated it or was admitted.
    BOOL IsPeerChecked() const { return m_bAuthed; }
    // Adds aBytes to the queued total; FALSE (and the user goes) once the cap is passed.
    BOOL CountQueued(ULONGLONG aBytes);
    void RecomputePublic();
    void Dispatch(CSDPduBase* aPdu);

    CKwAutoPtr<CSDGroup> m_group;
    CQuenSID m_nodeID;
    DWORD m_extIP;
    TransportAddress m_addr;
    BOOL m_bP2P;
    BOOL m_bPublicAddr;
    BOOL m_bAuthed;
    int m_status;
    ULONGLONG m_lastActive;
    CKwAutoPtr<ISDOnSend> m_ISDOnSend;
    std::list<CKwMessageBlock*> m_cmdQueue;
    std::list<CSDDataPullRspn*> m_dataQueue;
    BOOL m_bSendable;
    std::set<DWORD> m_files;
    std::list<CKwComAutoPtr<IFMBlock>> m_asyncblocks;
    // Pulls this user sent and that are still open (file handle, block number).
    std::set<std::pair<DWORD, DWORD>> m_openPulls;
    ULONGLONG m_queuedBytes;
    ULONGLONG m_maxQueued;
};

// The client side's sender of its authentication request and block pushes, acting for one user.
class SD_EXPORT CSharedClient
{
public:
    explicit CSharedClient(CSDUser* aUser);
    virtual ~CSharedClient();

    // 10015 unless the user has a group and is connected; else the send result.
    virtual int AuthentUser();
    // 10015 unless the user has a group and is authenticated; else the send result.
    virtual int SendDataPush(DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen, DWORD aPosition,
                             CKwMessageBlock& aData);
    virtual int SendDataPushAbort(DWORD aFileHandle, DWORD aBlockID, int aReason);
    virtual int SendFileInfoUpdate(const SDFileInfoList& aFiles);

protected:
    CKwAutoPtr<CSDUser> m_user;
};

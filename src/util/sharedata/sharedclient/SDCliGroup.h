#pragma once
// The client side of one shared-data group, the object the conference session client gets from the service: a
// serving group that also is the ISDGroup and ISDFileService of the interfaces. Around it stand the server peer
// (the conference's shared-data server seen as a peer), the holders this node connects to and, through the local
// server, the peers that reached this node.
//
// It connects to the server and brings it up to date after each authentication, hands out file handles, pushes
// shared blocks to the server one at a time, keeps one retrieve per asked-for block and pulls it from a holder or
// the server at the next 100 ms tick, and drops one silent holder per tick.
//
// Peers made from holder addresses are kept by IPv4 address and port (two holders behind one address are two
// peers).
//
// Thread: the conference thread for every call, the service's timer and every callback; single-thread count shared
// by the two interface faces.
#include <list>
#include <map>

#include "CliRetrieve.h"
#include "IFileStore.h"
#include "KwMessageBlock.h"
#include "KwReferenceControl.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDGroup.h"
#include "SDInterface.h"

class CSDCliSvrImitate;
class CSDCliUser;

// Blocks are shorter than this.
constexpr DWORD SD_MAX_SHARE_BLOCK_LEN = 16777216;

class SD_EXPORT CSDCliGroup : public CSDGroup, public ISDGroup, public ISDFileService
{
public:
    CSDCliGroup(const CSDGroupInfo& aInfo, ISDGroupSink* aSink);
    ~CSDCliGroup() override;

    DWORD AddReference() override { return CSDGroup::AddReference(); }
    DWORD ReleaseReference() override { return CSDGroup::ReleaseReference(); }

    // ISDGroup
    const CSDGroupInfo& GetGroupInfo() override { return m_gpInfo; }
    const CQuenSID& GetNodeID() override { return m_nodeID; }
    void SetNodeID(const CQuenSID& aNodeID) override;
    const CQuenSID& GetSDServerID() override { return m_sdsvrID; }
    // 0; 10015 while a server peer is held (even a refused one).
    int Connect2SDServer(const TransportAddress& aServer) override;
    // NULL detaches the server and answers every pending requester; 0. A channel: 10015 while a server peer is
    // held, else the result of the authentication request.
    int RegisterSDServer(ISDOnSend* aChannel) override;
    void OnSDServerData(CKwMessageBlock& aData) override;
    ISDFileService* GetFileService() override { return this; }

    // ISDFileService: sharing
    int Register(ISDFileServiceSink* aSink) override;
    void Unregister() override;
    // A handle of this node's id with a free low byte; 0 without a server peer or when all 255 values are taken.
    DWORD GetNewFileID() override;
    // 0; 10015 without a server peer; 10008 for a length of 16777216 or more or a handle the group does not hold;
    // the store's or the write's code otherwise.
    int ShareBlock(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength, const char* aData,
                   DWORD aReserved, BOOL aToServer) override;
    int ShareBlockFirst(DWORD aFileHandle, DWORD aBlockID) override;
    void CancelShare(DWORD aFileHandle) override;
    void CancelShare(DWORD aFileHandle, DWORD aBlockID) override;
    const FMFileID& GetFileID(DWORD aFileHandle) override { return CSDGroup::GetFileID(aFileHandle); }
    void SnapshotFile(DWORD aFileHandle, const FMFileID& aFileID) override;
    // ISDFileService: retrieval
    // 0; 10015 without a server peer; 10008 for a handle the group does not hold; the store's code otherwise.
    int RetrieveBlock(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aPriority) override;
    void CancelRetrieve(const CQuenSID& aUser, DWORD aFileHandle, BOOL aRemoveFromCache) override;
    void CancelRetrieve(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, BOOL aRemoveFromCache) override;

    // CSDGroup
    void OnUserJoin(CSDUser* aUser) override;
    void OnUserLeav(CSDUser* aUser) override;
    // The retrieve pump, then the time-out of one silent holder.
    void OnTimer(DWORD aElapsedMs) override;
    void Destory() override;
    void OnDataPullResult(IFMBlock* aBlock, int aResult, CSDUser* aUser) override;
    CKwString GetStatisticsTraceInfo() override;

    // For the peers.
    // The peer of a holder's address, made (and connecting) when there is none; untouched for a text that is not
    // a dotted IPv4 address.
    void GetP2PUserByAddr(const SDDataAddressItem& aAddr, CKwAutoPtr<CSDCliUser>& aUser);
    void OnUserBehindWall(CSDCliUser* aUser);
    void OnServerAuthentic(int aResult);
    // The end of the push in flight (the server's confirmation).
    void OnDataPushResult(DWORD aFileHandle, DWORD aBlockID, int aResult);
    // The server gave up a pushed block, or every block of a file: the push in flight ends with 10001.
    void OnServerPushAbort(DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);
    // This node stops serving peers: the server is told, every peer but the server goes.
    void Stopp2pService();

    // For tests and logs.
    CSDCliSvrImitate* GetServerPeer() const { return m_sdsvrImitate.Get(); }
    size_t GetShareCount() const { return m_shares.size(); }
    BOOL IsSharing() const { return m_sendingshare; }
    CliRetrieve* FindRetrieve(IFMBlock* aBlock) const;
    size_t GetRetrieveCount() const { return m_blockRetrieves.size(); }
    size_t GetP2PUserCount() const { return m_p2pusers.size(); }
    CliPullCounters GetPullCounters(DWORD aFileHandle) const;

private:
    struct CShareItem
    {
        DWORD fileHandle = 0;
        DWORD blockID = 0;
        CQuenSID userID;
    };

    // The key of a holder: its IPv4 address (inet_addr form) above its port. FALSE for a text that is not one.
    static BOOL HolderKey(const TransportAddress& aAddr, ULONGLONG& aKey, BOOL aCheck);
    void RestoreNode();
    void NotifyFileOwn(const FMFileID& aFileID, DWORD aFileHandle, BOOL aOwn);
    void OnTimer_ShareBlock();
    void OnTimer_Retrieve();
    void OnTimer_Useristimeout();
    void StartPull(CliRetrieve* aRetrieve);
    void RetrieveBlockConfirm(CliRetrieve* aRetrieve);
    // 1 when a pull from the server was cut without an abort.
    int CancelRemoteRetrieve(IFMBlock* aBlock, BOOL aAbort);
    CliPullCounters& CountersOf(DWORD aFileHandle);
    // The block of a handle the group holds: 10008 for one it does not.
    int GetBlockOf(DWORD aFileHandle, DWORD aBlockID, BOOL aCreate, CKwComAutoPtr<IFMBlock>& aBlock);

    CKwAutoPtr<CSDCliSvrImitate> m_sdsvrImitate;
    ISDGroupSink* m_groupSink;
    CQuenSID m_sdsvrID;
    ISDFileServiceSink* m_fileServiceSink;
    WORD m_last_handle;
    std::list<CShareItem> m_shares;
    CShareItem m_sendingblock;
    BOOL m_sendingshare;
    std::map<IFMBlock*, CKwComAutoPtr<CliRetrieve>> m_blockRetrieves;
    std::map<DWORD, CliPullCounters> m_file2pullsvrnm;
    std::map<IFMBlock*, CKwAutoPtr<CSDCliUser>> m_p2ppulls;
    std::map<ULONGLONG, CKwAutoPtr<CSDCliUser>> m_p2pusers;
};

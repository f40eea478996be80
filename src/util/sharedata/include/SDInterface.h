#pragma once
// Interfaces of the shared-data client, compiled by the client library, the block store and the conference session
// client alike: the service, groups and their file service, the sinks, send channels and peer users, the group
// description and the address item of a block holder.
//
// Threads: every object behind these interfaces lives on the conference thread, the thread that created the
// service; all calls, callbacks and reference operations happen there. The reference counts of ISDGroup,
// ISDFileService, ISDUser and ISDOnSend are plain counts checked by the single-thread check; an out-parameter that
// hands out an interface carries one reference for the receiver.
#include "FMFileID.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "TransportAddress.h"

class CSDPduBase;
class ISDFileService;
class ISDFileServiceSink;
class ISDGroup;
class ISDGroupSink;
class ISDOnSend;
class ISDUser;

// The description of a group; groups are told apart by m_groupID alone. m_type and m_groupName are carried to
// peers and not interpreted. Value type.
struct SD_EXPORT CSDGroupInfo
{
    CKwString m_groupID;
    DWORD m_type = 0;
    CKwString m_groupName;
    BOOL m_p2p = FALSE; // members may exchange blocks directly

    CSDGroupInfo() = default;
    CSDGroupInfo(const CKwString& aGroupID, DWORD aType, const CKwString& aGroupName, BOOL aP2P)
        : m_groupID(aGroupID), m_type(aType), m_groupName(aGroupName), m_p2p(aP2P)
    {}
};

// The address of a node that holds a block. The first three fields are the holder's TransportAddress and are
// copied as one (assign through the base). Wire form, little-endian: m_nodeID (12), m_authed (4), nPort (2),
// strIP (16-bit length and the bytes), the transport type (1: its low 8 bits, read back zero-extended); 21 bytes
// plus the IP text. The codec is exported by the shared-data units library. Value type.
struct SD_EXPORT SDDataAddressItem : public TransportAddress
{
    BOOL m_authed = FALSE; // the holder completed authentication with the node that fills the item
    CQuenSID m_nodeID;

    SDDataAddressItem() = default;

    // 0, or 10001 when the byte stream failed (the block was full or ended early, or the identifier or the text
    // was refused).
    int Encode(CKwMessageBlock& aBlock) const;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const;
};

// The identifier with which a client group addresses its shared-data server: type 6, server 0, node 2, sequence 0,
// virtual address -16383. Every translation unit holds its own copy.
static const CQuenSID SDServerNodeID(CQuenSID::SID_TYPE_SERVICE, 0, 2, 0, static_cast<LONGLONG>(0xFFFFFFFFFFFFC001ULL));

class SD_EXPORT ISDService
{
public:
    // The process-wide service, created on the first call; never released by the caller.
    static ISDService* Instance();

    virtual BOOL IsServerStarted() = 0;
    virtual const TransportAddress& GetServerAddress() = 0;
    // 0 when listening; 10008 for port 0 or an empty IP; 10007 without a capability sampler; 10001 when no port
    // could be bound.
    virtual int StartServer(const TransportAddress& aLocal) = 0;
    virtual void StopP2PService() = 0;
    virtual void Shutdown() = 0;
    // 0 with a new group; 10012 with the existing group of that m_groupID (its sink unchanged); 10007 when the group
    // cannot be made (aGroup untouched).
    virtual int CreateGroup(const CSDGroupInfo& aInfo, ISDGroupSink* aSink, ISDGroup*& aGroup) = 0;
    virtual void DestoryGroup(ISDGroup* aGroup) = 0;
    // The text form of a new file identifier.
    virtual CKwString CreateUniqueID() = 0;
    virtual ~ISDService() {}

protected:
    ISDService() {}
    ISDService(const ISDService&) {}
    ISDService& operator=(const ISDService&) { return *this; }
};

class SD_EXPORT ISDGroup
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~ISDGroup() {}

    virtual const CSDGroupInfo& GetGroupInfo() = 0;
    // The zero identifier until SetNodeID.
    virtual const CQuenSID& GetNodeID() = 0;
    // Also sets the server identifier to SDServerNodeID.
    virtual void SetNodeID(const CQuenSID& aNodeID) = 0;
    virtual const CQuenSID& GetSDServerID() = 0;
    // Connects over the group's own connection; 10015 when the group already has a server.
    virtual int Connect2SDServer(const TransportAddress& aServer) = 0;
    // The channel to the server (the conference's own connection), or NULL to detach it.
    virtual int RegisterSDServer(ISDOnSend* aChannel) = 0;
    // A message from the server over the registered channel.
    virtual void OnSDServerData(CKwMessageBlock& aData) = 0;
    // No reference is added.
    virtual ISDFileService* GetFileService() = 0;

protected:
    ISDGroup() {}
    ISDGroup(const ISDGroup&) {}
    ISDGroup& operator=(const ISDGroup&) { return *this; }
};

// Files are named by a 32-bit handle the group hands out, blocks by a 32-bit number; aUser is the conference
// session on whose behalf a call is made and comes back in the sink's confirmations.
class SD_EXPORT ISDFileService
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~ISDFileService() {}

    virtual int Register(ISDFileServiceSink* aSink) = 0;
    virtual void Unregister() = 0;
    virtual DWORD GetNewFileID() = 0;
    virtual int ShareBlock(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength, const char* aData,
                           DWORD aReserved, BOOL aToServer) = 0;
    virtual int ShareBlockFirst(DWORD aFileHandle, DWORD aBlockID) = 0;
    virtual void CancelShare(DWORD aFileHandle) = 0;
    virtual void CancelShare(DWORD aFileHandle, DWORD aBlockID) = 0;
    virtual int RetrieveBlock(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aPriority) = 0;
    virtual void CancelRetrieve(const CQuenSID& aUser, DWORD aFileHandle, BOOL aRemoveFromCache) = 0;
    virtual void CancelRetrieve(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, BOOL aRemoveFromCache) = 0;
    // FMFileID_None when the group holds no file under the handle.
    virtual const FMFileID& GetFileID(DWORD aFileHandle) = 0;
    virtual void SnapshotFile(DWORD aFileHandle, const FMFileID& aFileID) = 0;

protected:
    ISDFileService() {}
    ISDFileService(const ISDFileService&) {}
    ISDFileService& operator=(const ISDFileService&) { return *this; }
};

class SD_EXPORT ISDGroupSink
{
public:
    // The group's connection to its server succeeded (0) or failed (the failure code).
    virtual void OnSDServerConnection(const CKwString& aGroupID, int aResult) = 0;
    virtual ~ISDGroupSink() {}

protected:
    ISDGroupSink() {}
    ISDGroupSink(const ISDGroupSink&) {}
    ISDGroupSink& operator=(const ISDGroupSink&) { return *this; }
};

class SD_EXPORT ISDFileServiceSink
{
public:
    virtual void OnSendShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, int aResult) = 0;
    virtual void OnRetrieveShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                            const char* aData) = 0;
    virtual ~ISDFileServiceSink() {}

protected:
    ISDFileServiceSink() {}
    ISDFileServiceSink(const ISDFileServiceSink&) {}
    ISDFileServiceSink& operator=(const ISDFileServiceSink&) { return *this; }
};

class SD_EXPORT ISDOnSend
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~ISDOnSend() {}

    // 10015 when the channel has no connection.
    [[nodiscard]] virtual int SendData(CKwMessageBlock& aData) = 0;
    // 104 / 105: a TransportAddress with the local / peer address of the connection; other options go to the
    // transport. 10015 without a connection.
    virtual int GetOption(DWORD aOption, void* aValue) = 0;

protected:
    ISDOnSend() {}
    ISDOnSend(const ISDOnSend&) {}
    ISDOnSend& operator=(const ISDOnSend&) { return *this; }
};

class SD_EXPORT ISDUser
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~ISDUser() {}

    // Known after authentication.
    virtual const CQuenSID& GetNodeID() = 0;
    // Queues the unit for sending to the peer.
    virtual int SendPdu(CSDPduBase* aPdu) = 0;
    // The peer accepts direct block exchange and reported a local address.
    virtual BOOL IsP2P() = 0;
    // The peer's reported local IP is the IP it is seen from.
    virtual BOOL IsPublicAddress() = 0;
    virtual BOOL IsAuthed() = 0;
    // The IPv4 address the peer is seen from (inet_addr form), 0 until learnt.
    virtual DWORD GetExtIP() = 0;
    // The address the peer reported as its own.
    virtual const TransportAddress& GetAddress() = 0;

protected:
    ISDUser() {}
    ISDUser(const ISDUser&) {}
    ISDUser& operator=(const ISDUser&) { return *this; }
};

// Declared for completeness: nothing implements or calls it.
class SD_EXPORT ISDServer
{
public:
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int GetStatus() = 0;
    virtual ~ISDServer() {}

protected:
    ISDServer() {}
    ISDServer(const ISDServer&) {}
    ISDServer& operator=(const ISDServer&) { return *this; }
};

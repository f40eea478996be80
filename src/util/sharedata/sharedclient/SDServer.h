#pragma once
// The local shared-data server: listens for peers, keeps each accepted peer as a temporary user until it has
// authenticated and named its group, and keeps the process's groups by id, through which an authenticated peer
// finds its group. It owns the processor-load sampler. Abstract: the service makes the users.
//
// There is one per process (the service); the user code reaches it through GetLocal(). Thread: the conference
// thread; the acceptor calls back there.
#include <list>
#include <map>

#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "SDExport.h"
#include "SDInterface.h"
#include "TransportAddress.h"

class CNodeCapability;
class CSDGroup;
class CSDUser;

// Most peer users the service keeps; a further one is still accepted, the one after is refused.
constexpr WORD SD_MAX_P2P_USERS = 30;

class SD_EXPORT CSDServer : public IKwAcceptorConnectorSink
{
public:
    CSDServer();
    ~CSDServer() override;

    // The server of this process, or NULL while none exists.
    static CSDServer* GetLocal();

    // Listens on aAddr's IP at 443, 80, then 1024..1499 (aAddr's port is not tried; it must only be non-zero).
    // 0; 10008 for port 0 or an empty IP (nothing changes); 10007 without a sampler; 10001 when no port was free
    // (the server then counts as started); the connection manager's code when no acceptor can be had.
    int Start(const TransportAddress& aAddr);
    void Stopp();
    // Stopp, then every group's Destory, then an empty group table.
    void StopAll();

    // 0; 10012 when a group of that id is already there; 10008 for NULL.
    int AddGroup(CSDGroup* aGroup);
    void RmvGroup(CSDGroup* aGroup);
    // 0 with the group (one reference for the caller); 10011 with NULL. aRemove: the entry goes and its Destory runs.
    int FindGroup(const CSDGroupInfo& aInfo, CSDGroup*& aGroup, BOOL aRemove);
    // 0 when taken off the temporary list, or when the server is not started; 10011 when not there; 10008 NULL.
    int RemoveTmpUser(ISDUser* aUser);
    // A temporary user that is being destroyed leaves the list at once (silent when it is not there).
    void ForgetTmpUser(ISDUser* aUser);
    // Destroys the temporary users whose time-out holds (the service's 100 ms timer).
    void CheckTmpUserTimeout();

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    // The accepted peer's user: 0 with one reference for the caller, or a refusal code.
    virtual int CreateUser(IKwTransport* aTrpt, CSDUser*& aUser) = 0;
    // A group for an authenticating peer whose group is not in the table; the service holds none (10004).
    virtual int CreateGroupForPeer(const CSDGroupInfo& aInfo, CSDGroup*& aGroup) = 0;
    virtual void DumpStatisticsInfo();
    // "[grp=%d c-%d d-%d] [user=%d]" and the user and unit counters.
    virtual CKwString GetStatisticsTraceInfo();
    // The figure a node announces in its authentication request. Here the processor part, (100 - load) x
    // processors or 50 without a sampler, plus a memory part of 100; the service adds what memory says.
    virtual DWORD GetCapability();

    BOOL IsStarted() const { return m_bStarted; }
    const TransportAddress& GetListenAddress() const { return m_listenAddr; }
    CNodeCapability* GetNodeCapability() const { return m_capability; }
    size_t GetTmpUserCount() const { return m_tmpUsers.size(); }
    size_t GetGroupCount() const { return m_groups.size(); }
    // The groups in table order, held: a call on one may change the table.
    std::list<CKwAutoPtr<CSDGroup>> GetGroups() const;

    // Refusal of a new peer user once more than aMax are alive (10009 and a warning line); 0 otherwise.
    static int CheckPeerUserCap(WORD aAlive, WORD aMax = SD_MAX_P2P_USERS);

protected:
    // Seam for tests: the sampler Start makes.
    virtual CNodeCapability* MakeNodeCapability();

private:
    BOOL m_bStarted;
    TransportAddress m_listenAddr;
    CKwAutoPtr<IKwAcceptor> m_acceptor;
    CNodeCapability* m_capability;
    std::map<CKwString, CKwAutoPtr<CSDGroup>> m_groups; // std::string orders bytes unsigned, shorter first
    std::list<CKwAutoPtr<CSDUser>> m_tmpUsers;

    static CSDServer* s_local;
};

#pragma once
// The conference object: from the server ping through the command connection, the join and the enrol to one
// OnJoinConferenceConfirm; the conference-wide operations and the received units once enrolled; leaving, the
// loss of the command connection and the reset (Destory).
//
// Thread: the creating thread owns it (its timers, the provider's callbacks and every sink call). Every sink call
// is made while the object holds a reference to itself, so a sink may destroy it from inside the call. The count
// is interlocked; events and sessions hold references from other threads.
#include <list>
#include <map>
#include <vector>

#include "ConfPort.h"
#include "IConference.h"
#include "KwEventQueue.h"
#include "KwTimerWrapper.h"
#include "KwUtilClasses.h"
#include "SDInterface.h"

class CConfPing;
class CConfSession;
class CConfSDSender;
class CQuenSvrJoinConfRspnPdu;
class CQuenSvrLeaveConfRspnPdu;

enum CONF_STATUS
{
    CONF_STATUS_IDLE = 0,
    CONF_STATUS_PING = 1,
    CONF_STATUS_CONNECTING = 2,
    CONF_STATUS_JOIN_REQUEST = 3,
    CONF_STATUS_JOIN_SUCCESS = 4,
    CONF_STATUS_ENROLL_REQUEST = 5,
    CONF_STATUS_ENROLL_SUCCESS = 6,
    CONF_STATUS_CLOSING = 7
};

// Options of SetOption and GetOption.
constexpr DWORD CONF_OPT_CMD_ADDRESS = 4097;
constexpr DWORD CONF_OPT_SECURITY = 4098;
constexpr DWORD CONF_OPT_DATA_KEYWORD = 4099;
constexpr DWORD CONF_OPT_CONN_4100 = 4100;
constexpr DWORD CONF_OPT_CONN_4101 = 4101;
constexpr DWORD CONF_OPT_P2P = 4102;
constexpr DWORD CONF_OPT_4353 = 4353;

class KW_CONFSESS_EXPORT CConference : public IConference,
                                       public IConnProviderSink,
                                       public CKwTimerWrapperSink,
                                       public ISDGroupSink,
                                       public ISDFileServiceSink,
                                       public CKwReferenceControlT<CKwMutexThread>
{
public:
    CConference(const CKwString& aConfID, const CCmUserID& aUser, IConferenceSink* aSink);
    ~CConference() override;

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexThread>::ReleaseReference(); }

    [[nodiscard]] int JoinConference(const CConfDetailInfo& aConfInfo, const CQuenRosterInfo& aUserInfo,
                                     WORD aNumberController, const CKwString* aControllers, BOOL aSingleServer,
                                     DWORD aJoinFlag) override;
    int LeaveConference(int aReason, BOOL aConfClose) override;
    int CreateSubConference(CQuenSubConference& aSubConf, const CCmUserID& aUser, IConferenceSink* aSink,
                            IConference** aConference) override;
    int DestorySubConference(const CKwString& aConfID) override;
    int UpdateSubConference(WORD aCount, CUpdateSubConference* aUpdates) override;
    int UpdateResource(WORD aCount, CUpdateResource* aResources) override;
    int UpdateChannel(WORD aCount, CUpdateChannel* aChannels) override;
    int UpdateRoster(const CQuenRosterInfo& aUserInfo) override;
    int SetUserRole(DWORD aOldRole, DWORD aNewRole, const CQuenSID& aUserID, DWORD aIgnored) override;
    int SetUserPriviledge(WORD aCount, CUpdatePriviledge* aPriviledges) override;
    int SetUserStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID) override;
    int SetConferenceStatus(CONF_STATUS_TYPE aStatus) override;
    int EjectUser(const CQuenSID& aUserID) override;
    [[nodiscard]] int SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                               const char* aData) override;
    int CreateSession(const CSessionKey& aKey, WORD aNumberResource, CQuenResource* aResources,
                      const CKwString& aText) override;
    int CloseSession(const CSessionKey& aKey, int aReason) override;
    int SetOption(DWORD aType, void* aValue) override;
    int GetOption(DWORD aType, void* aValue) override;
    int EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override;
    int DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override;
    int InviteH323User(const CKwString& aGatewayIP, const CKwString& aMCUIP, const CKwString& aUserName,
                       DWORD aValue) override;

    // From the ping: the controller's answer code, its server id and the servers to connect to.
    virtual void OnPingResult(int aResult, DWORD aServerID, WORD aNumberAddr, TransportAddress* aAddrs,
                              const TransportAddress& aTopAddr);
    void OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    // From the connections: every received message, and the loss of a connection (1 command, 0 data).
    void OnReceiveData(CKwMessageBlock& aData);
    void OnDisconnect(int aIsCommand);
    // The reset: stops every activity and brings the object back to status 0 (identifier, user, sink kept).
    void Destory(int aReason);
    // Sends a server unit on the port; 10015 without a connection or at status 2 or lower.
    [[nodiscard]] int SendData(const CQuenSvrPduBase* aPdu, int aPriority, DWORD aFlag);
    // The same for a unit already encoded.
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag);
    void ClearDataConnState() { m_dataConnState = 0; }

    // Sessions: by key in creation order (with aRemove the entry goes and null comes back), and by one of the
    // identifiers it enrolled with or owns a channel of (under the lock: the network thread looks up too).
    CConfSession* FindSession(const CSessionKey& aKey, BOOL aRemove);
    CKwAutoPtr<CConfSession> FindSessionBySID(const CQuenSID& aID);
    int UpdateSessionChannel(CConfSession* aSession, WORD aCount, CUpdateChannel* aChannels, DWORD aIgnored,
                             int aRequest);
    void RemoveSessionChannels(CConfSession* aSession);
    // To the conference thread: posted with aPost, else sent.
    [[nodiscard]] int PostSelfEvent(IKwEvent* aEvent, BOOL aPost);
    // The facilities a session waits for before it enrols; null asks without a session (the retry timer).
    int CreateDataConnection(CConfSession* aSession);
    int CreateSharedataGroup(CConfSession* aSession);
    ISDFileService* GetFileService() const { return m_fileserice; }
    bool IsDataSecurity() const { return m_security && !m_dataKey.empty(); }
    int GetDataConnState() const { return m_dataConnState; }
    size_t GetSessionCount() const { return m_sessions.size(); }
    // The bind answer applied on the conference thread.
    void OnDataChannelBind(int aResult);

    void OnSDServerConnection(const CKwString& aGroupID, int aResult) override;
    void OnSendShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, int aResult) override;
    void OnRetrieveShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                    const char* aData) override;

    const CKwString& GetConfID() const { return m_confInfo.m_confID; }
    const CCmUserID& GetUserID() const { return m_userInfo.GetImUserId(); }
    DWORD GetThreadID() const { return m_selfThreadID; }
    DWORD GetServerID() const { return m_serverID; }
    int GetStatus() const { return m_conf_status; }
    const CConfDetailInfo& GetConfInfo() const { return m_confInfo; }
    const CQuenRosterInfo& GetUserInfo() const { return m_userInfo; }
    const std::vector<TransportAddress>& GetDataAddrs() const { return m_dataAddrs; }
    DWORD GetP2P() const { return m_p2p; }
    CConfPort* GetPort() const { return m_conn.Get(); }
    CConfPing* GetPing() const { return m_gcPing.Get(); }
    // The main conference of a sub-conference, or null.
    CConference* GetMainConference();

private:
    bool IsOwnUser(const CQuenSID& aID) const { return aID.GetBuffer() == m_userInfo.GetUserId().GetBuffer(); }
    bool CheckEnrolled(const char* aExpr);
    void CheckThread();
    void ChangeRoleService(DWORD aRole);
    void ChooseDataCandidates(const CQuenSvrJoinConfRspnPdu& aPdu);
    void JoinConfirm(int aResult, DWORD aEnrollFlag);
    void DetachSessions(int aReason);
    void BuildDataKey(const char* aKeyword);
    // aEncrypt 1 encrypts, 0 decrypts, with the conference data key (length-keeping mode).
    int Crypt(int aEncrypt, const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength);

    int HandleJoinConfRspn(CQuenSvrJoinConfRspnPdu& aPdu);
    int HandleEnrollConfRspn(CQuenSvrPduBase& aPdu);
    int HandleLeaveConfRspn();
    int HandleLeaveNotify(CQuenSvrPduBase& aPdu);
    void Dispatch(CQuenSvrPduBase& aPdu);
    void DispatchNetwork(CQuenSvrPduBase& aPdu);
    void OnDataConnectionReady(int aResult, IConnection* aConn);
    // Units of sessions; false when the type is not one.
    bool DispatchSession(CQuenSvrPduBase& aPdu);
    int HandleSessionCreateRspn(CQuenSvrPduBase& aPdu);
    int HandleSessionCreateIndicate(CQuenSvrPduBase& aPdu);
    int HandleSessionClosed(CQuenSvrPduBase& aPdu);
    int HandleEnrollSessionRspn(CQuenSvrPduBase& aPdu);
    int HandleUserBindDataChannelRspn(CQuenSvrPduBase& aPdu);
    int HandleSessData(CQuenSvrPduBase& aPdu);
    int HandleShareData(CQuenSvrPduBase& aPdu);
    CConfSession* NewSession(const CSessionKey& aKey);
    void BindDataChannel();
    void ResetSessionFacilities();

    IConferenceSink* m_sink;
    int m_conf_status;
    CConfDetailInfo m_confInfo;
    CQuenRosterInfo m_userInfo;
    DWORD m_selfThreadID;
    IKwEventQueue* m_selfEvtQueue;
    CKwAutoPtr<CConfPort> m_conn;
    CQuenSID m_serverSID;
    CQuenSID m_topServerSID;
    int m_security;
    CKwString m_dataKey;
    CKwAutoPtr<CConfPing> m_gcPing;
    DWORD m_joinFlag;
    DWORD m_serverID;
    TransportAddress m_cmdAddr;
    std::vector<TransportAddress> m_dataAddrs;
    int m_dataConnState;
    CKwTimerWrapper m_joinTimer;
    CKwTimerWrapper m_dataTimer;
    CKwTimerWrapper m_bindTimer;
    CKwTimerWrapper m_leaveTimer;
    DWORD m_p2p;
    CKwMutexThread m_mutex;
    std::list<CKwAutoPtr<CConfSession>> m_sessions;
    std::map<CQuenSID, CKwAutoPtr<CConfSession>> m_channelSessions;
    std::list<CKwAutoPtr<CConfSession>> m_waitDataSessions;
    std::list<CKwAutoPtr<CConfSession>> m_waitSDSessions;
    ISDGroup* m_sharegroup;
    ISDFileService* m_fileserice;
    int m_sdGroupState;
    CConfSDSender* m_sdSender;
};

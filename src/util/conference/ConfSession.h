#pragma once
// One session of the conference, handed to the component that serves it as its ISessionClient, and the
// conference's way into it (its ISessionClientSink part). The session turns the component's calls into server
// units and sends them through the conference; events from the conference are forwarded to the component's sink,
// decrypted where option 4355 asks for it.
//
// Kinds: shared-data sessions (types 8, 256, 4096 and the media player's 512) wait for the conference's
// shared-data group before they enrol and serve IShareData; the PC voice session (16) waits for the data
// connection and carries its audio (data flag 3) on the network thread; the video (32), application-sharing
// (2048) and media-player sessions put their media units into frame-dropping send buffers, which keep what a
// congested command connection does not take and drop stale frames.
//
// Thread: the conference thread, except SendData (any thread: the bytes are copied into an event for the
// conference thread) and the reference count (interlocked). The voice session's flag-3 traffic runs on the
// network thread under its receive lock.
#include <map>

#include "ASBuffer.h"
#include "ConfSessExport.h"
#include "IConference.h"
#include "KwEventQueue.h"
#include "KwReferenceControl.h"
#include "KwUtilClasses.h"
#include "MPBuffer.h"
#include "SDInterface.h"
#include "VideoBufferMgt.h"

class CConference;

enum SESSION_STATUS
{
    SESSION_STATUS_NONE = 0,
    SESSION_STATUS_DATA_CONNECTING = 1,
    SESSION_STATUS_SDGP_CONNECTING = 2,
    SESSION_STATUS_ENROLL_REQUEST = 3,
    SESSION_STATUS_ENROLLED = 4,
    SESSION_STATUS_DETACHED = 5
};

// Options of the sessions' SetOpt and GetOpt.
constexpr DWORD SESS_OPT_CONF_4353 = 4353;
constexpr DWORD SESS_OPT_SECURITY_SUPPORTED = 4354;
constexpr DWORD SESS_OPT_DATA_ENCRYPT = 4355;
constexpr DWORD SESS_OPT_SHARE_ENCRYPT = 4356;
constexpr DWORD SESS_OPT_VIDEO_4361 = 4361;

// The detach reason with which the client core drops a component: local only, no request to the server.
constexpr int SESS_DETACH_LOCAL = 40398;

constexpr WORD KW_SESS_TYPE_VOIP_PC = 0x10;
constexpr WORD KW_SESS_TYPE_VIDEO = 0x20;
constexpr WORD KW_SESS_TYPE_AV_SHARE = 0x200;
constexpr WORD KW_SESS_TYPE_AS = 0x800;

class KW_CONFSESS_EXPORT CConfSession : public ISessionClient,
                                        public ISessionClientSink,
                                        public ISDFileServiceSink,
                                        public CKwReferenceControlT<CKwMutexThread>
{
public:
    CConfSession(CConference* aConference, const CSessionKey& aKey);
    ~CConfSession() override;

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexThread>::ReleaseReference(); }

    // ISessionClient
    [[nodiscard]] int OpenWith(ISessionClientSink* aSink) override;
    int Enroll(WORD aNumberResource, CQuenResource* aResources, const CSessRosterInfo& aRoster, DWORD aFlag) override;
    int Detach(int aReason) override;
    int UpdateResource(WORD aCount, CUpdateResource* aResources) override;
    int UpdateChannel(WORD aCount, CUpdateChannel* aChannels) override;
    int SetUseStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID, const CQuenSID& aSecondID) override;
    [[nodiscard]] int SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                               const char* aData) override;
    int SetOpt(DWORD aType, void* aValue) override;
    int GetOpt(DWORD aType, void* aValue) override;
    int EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override;
    int DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override;
    int QueryUserID(const CQuenSID& aUserID) override;

    // The session's own steps.
    virtual int IsNeedDataConnection() { return 0; }
    virtual int IsNeedSharedataGroup() { return 0; }
    virtual void PrepareEnroll() {}
    virtual void SessClearData();
    [[nodiscard]] virtual int SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                                         DWORD aLength, const char* aData);

    // IShareData: not served by this kind.
    [[nodiscard]] int OpenWithShareSink(IShareDataSink* aSink) override;
    int AllocFileHandle(DWORD& aFileHandle) override;
    [[nodiscard]] int SendShareData(DWORD aFileHandle, DWORD aBlockHandle, const char* aData, DWORD aLength,
                                    BOOL aForceToServer) override;
    int ResendShareData(DWORD aFileHandle, DWORD aBlockHandle) override;
    int SetFirstShareData(DWORD aFileHandle, DWORD aBlockHandle) override;
    int CancelShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber) override;
    int CancelAllShareData(DWORD aFileHandle) override;
    int RetrieveShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber, const CQuenSID& aUserID) override;
    int CancelRetriveData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber) override;
    int CancelAllRetriveData(DWORD aFileHandle, BOOL aRemoveCache) override;

    // ISessionClientSink: from the conference.
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override;
    void OnUpdateResource(WORD aCount, CUpdateResource* aResources) override;
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus) override;
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aQueriedID) override;

    // ISDFileServiceSink: not served by this kind.
    void OnSendShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, int aResult) override;
    void OnRetrieveShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                    const char* aData) override;

    // From the conference: the facilities the session waited for.
    int OnDataConnection(int aResult);
    int OnSharedataGroup(int aResult);
    void SetServerIDs(const CQuenSID& aServerID, const CQuenSID& aTopServerID);

    const CSessionKey& GetKey() const { return m_key; }
    int GetStatus() const { return m_status; }
    const CQuenSID& GetOwnID() const { return m_roster.GetUserId(); }
    const CQuenSID& GetServerID() const { return m_serverID; }
    const CQuenSID& GetTopID() const { return m_topID; }

protected:
    void CheckThread();
    bool CheckEnrolled();
    [[nodiscard]] int SendEnrollRequest(int aResult);
    // The security buffer holds the output; aOut points into it. aEncrypt 1 encrypts, 0 decrypts.
    int CryptData_i(int aEncrypt, const char* aIn, DWORD aInLength, const char*& aOut, DWORD& aOutLength,
                    char*& aBuffer, DWORD& aBufferSize);
    // The send on the thread the data belong to: encrypted into aBuffer when option 4355 is set, then SendData_i.
    [[nodiscard]] int SendOwnThread(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                    const char* aData, char*& aBuffer, DWORD& aBufferSize);
    // Hands the bytes to the conference thread as a send event; 10007 when none can be made.
    [[nodiscard]] int PostSend(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                               const char* aData, IKwEventQueue* aQueue);
    ISessionClientSink* Sink() const { return m_sessSink; }
    // The session data unit (119) of these values, encoded with its own copy of the bytes; null after the
    // assertion when it cannot be made.
    CKwMessageBlock* EncodeUnit(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority,
                                DWORD aDataFlag, DWORD aLength, const char* aData);
    // Queues the package (the buffer may drop frames) and sends what the buffer holds, oldest first, while the
    // conference takes it; what it refuses stays for the next call. 0.
    int PushAndDrain(CDropBuffer& aBuffer, CDataPackage* aPackage);

    CConference* m_conference;
    ISessionClientSink* m_sessSink;
    CSessionKey m_key;
    int m_status;
    CSessRosterInfo m_roster;
    CQuenSID m_serverID;
    CQuenSID m_topID;
    int m_encrypt;
    DWORD m_securitySize;
    char* m_security;
    DWORD m_enrollFlag;
};

// Document sharing, file transfer, polling and the media player: blocks through the conference's file service.
class KW_CONFSESS_EXPORT CConfSDSession : public CConfSession
{
public:
    CConfSDSession(CConference* aConference, const CSessionKey& aKey);
    ~CConfSDSession() override;

    int IsNeedSharedataGroup() override { return 1; }
    void SessClearData() override;
    int SetOpt(DWORD aType, void* aValue) override;
    int GetOpt(DWORD aType, void* aValue) override;

    [[nodiscard]] int OpenWithShareSink(IShareDataSink* aSink) override;
    int AllocFileHandle(DWORD& aFileHandle) override;
    [[nodiscard]] int SendShareData(DWORD aFileHandle, DWORD aBlockHandle, const char* aData, DWORD aLength,
                                    BOOL aForceToServer) override;
    int ResendShareData(DWORD aFileHandle, DWORD aBlockHandle) override;
    int SetFirstShareData(DWORD aFileHandle, DWORD aBlockHandle) override;
    int CancelShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber) override;
    int CancelAllShareData(DWORD aFileHandle) override;
    int RetrieveShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber, const CQuenSID& aUserID) override;
    int CancelRetriveData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber) override;
    int CancelAllRetriveData(DWORD aFileHandle, BOOL aRemoveCache) override;

    void OnSendShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, int aResult) override;
    void OnRetrieveShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                    const char* aData) override;

protected:
    // The file service, or null after the assertion; checks the status too.
    ISDFileService* Service(const char* aWhat);

    IShareDataSink* m_dataSink;
    int m_shareEncrypt;
};

// The PC voice session: audio (data flag 3) over the data connection, on the network thread both ways.
class KW_CONFSESS_EXPORT CConfAudioSession : public CConfSession
{
public:
    CConfAudioSession(CConference* aConference, const CSessionKey& aKey);
    ~CConfAudioSession() override;

    [[nodiscard]] int OpenWith(ISessionClientSink* aSink) override;
    [[nodiscard]] int SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                               const char* aData) override;
    int IsNeedDataConnection() override { return 1; }
    void SessClearData() override;
    [[nodiscard]] int SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                 const char* aData) override;
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;

private:
    DWORD m_netSecuritySize;
    char* m_netSecurity;
    CKwMutexThread m_recvLock;
};

// Video: one send buffer per destination for the media flags 4 to 8, and a check of each channel's sequence.
class KW_CONFSESS_EXPORT CConfVideoSession : public CConfSession
{
public:
    CConfVideoSession(CConference* aConference, const CSessionKey& aKey);
    ~CConfVideoSession() override;

    int SetOpt(DWORD aType, void* aValue) override;
    void SessClearData() override;
    [[nodiscard]] int SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                 const char* aData) override;
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;

    DWORD GetBufferCount() const { return m_buffers.GetBufferCount(); }

private:
    // The last package seen on a channel: its sequence number and description.
    struct CLastPackage
    {
        WORD m_wSequence;
        CKwString m_strInfo;
    };
    void DumpVideoPackage(const CQuenSID& aChannel, const CVideoPackage& aPackage, bool aSend);

    CVideoBufferMgt m_buffers;
    std::map<CQuenSID, CLastPackage> m_sequences;
    int m_opt4361;
};

// The media player: its media flags 66 and 67 through one buffer, bound to the destination of the current stream.
class KW_CONFSESS_EXPORT CConfMPSession : public CConfSDSession
{
public:
    CConfMPSession(CConference* aConference, const CSessionKey& aKey);
    ~CConfMPSession() override;

    void SessClearData() override;
    [[nodiscard]] int SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                 const char* aData) override;
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;

    const CQuenSID& GetDestination() const { return m_dest; }
    const CMPBuffer& GetBuffer() const { return m_buffer; }

private:
    CMPBuffer m_buffer;
    CQuenSID m_dest;
};

// Application sharing: its media flags 50 and 51 through one buffer.
class KW_CONFSESS_EXPORT CConfASSession : public CConfSession
{
public:
    CConfASSession(CConference* aConference, const CSessionKey& aKey);
    ~CConfASSession() override;

    void SessClearData() override;
    [[nodiscard]] int SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                 const char* aData) override;

    const CASBuffer& GetBuffer() const { return m_buffer; }

private:
    CASBuffer m_buffer;
};

// Makes the session object for the key's type with one reference; 10007 when it cannot be made.
KW_CONFSESS_EXPORT int CreateConfSession(CConference* aConference, const CSessionKey& aKey, CConfSession*& aSession);

#pragma once
// The public face of the conference session client: the conference object, its sink, the session interfaces and
// the factory pair. The order of the virtual operations is part of the contract; do not reorder.
//
// Threads: a conference object belongs to the thread that created it (the client core's UI thread): call it
// there; every IConferenceSink call is made there, after the call that caused it has returned.
#include "CmUserID.h"
#include "ConfDetailInfo.h"
#include "ConfSessExport.h"
#include "DataPriority.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "QuenResource.h"
#include "QuenRosterInfo.h"
#include "QuenSID.h"
#include "QuenSubConference.h"
#include "QuenSvrUpdateConfStatusPdu.h"
#include "SessRosterInfo.h"
#include "SessionKey.h"
#include "TransportAddress.h"
#include "UpdateChannel.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"
#include "UpdateRoster.h"
#include "UpdateSessRoster.h"
#include "UpdateSubConference.h"

class ISessionClient;
class ISessionClientSink;

// The component's sink of a shared-data session: the outcome of a shared block and the bytes of a retrieved one.
class KW_CONFSESS_EXPORT IShareDataSink
{
public:
    virtual void OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult) = 0;
    virtual void OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength,
                                            const char* aData) = 0;
    virtual ~IShareDataSink() {}

    IShareDataSink() {}
    IShareDataSink(const IShareDataSink&) {}
    IShareDataSink& operator=(const IShareDataSink&) { return *this; }
};

class KW_CONFSESS_EXPORT IConferenceSink
{
public:
    // Once per join: 0 after a successful enrol, otherwise the failure code (identifiers then empty).
    virtual void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID& aServerID,
                                         const CQuenSID& aTopServerID, DWORD aEnrollFlag) = 0;
    // The leave request was answered, or its timer ran out.
    virtual void OnLeaveConferenceConfirm() = 0;
    // The server ended the participation, or the command connection broke after the enrol.
    virtual void OnLeaveConference(int aReason, const CQuenSID& aRequestID) = 0;
    virtual void OnSubConferenceUpdate(WORD aCount, CUpdateSubConference* aUpdates) = 0;
    virtual void OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster) = 0;
    virtual void OnConferenceResourceUpdate(WORD aCount, CUpdateResource* aResources) = 0;
    virtual void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) = 0;
    virtual void OnUserRole(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldRole, DWORD aNewRole) = 0;
    virtual void OnUserPriviledge(const CQuenSID& aSrcID, WORD aCount, CUpdatePriviledge* aPriviledges) = 0;
    virtual void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus,
                              DWORD aNewStatus) = 0;
    virtual void OnConferenceStatus(const CQuenSID& aSrcID, CONF_STATUS_TYPE aStatus) = 0;
    virtual void OnReceiveData(const CQuenSID& aDstID, const CQuenSID& aSrcID, DATA_Priority aPriority, DWORD aDataFlag,
                               DWORD aLength, const char* aData) = 0;
    virtual void OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString& aText,
                                        ISessionClient* aSession) = 0;
    virtual void OnSessionCreateIndication(const CQuenSID& aCreatorID, const CSessionKey& aKey, const CKwString& aText,
                                           ISessionClient* aSession) = 0;
    virtual void OnSessionClose(int aReason, const CSessionKey& aKey, const CQuenSID& aSrcID) = 0;
    virtual void OnInviteH323UserRspn(const CQuenSID& aFirstID, const CQuenSID& aSecondID, const CKwString& aUserName,
                                      int aResult) = 0;
    virtual void OnDelayTimeIndication(DWORD aDelayCount, DWORD aDelaySecond) = 0;
    virtual ~IConferenceSink() {}

    IConferenceSink() {}
    IConferenceSink(const IConferenceSink&) {}
    IConferenceSink& operator=(const IConferenceSink&) { return *this; }
};

class KW_CONFSESS_EXPORT IConference : public IKwReferenceControl
{
public:
    // The factory: 10008 for an empty identifier, user 0 or no sink; 10012 and the existing object (one more
    // reference) when one exists for (identifier, user); else 0 and a new object with one reference.
    static int CreateInstance(const CKwString& aConfID, const CCmUserID& aUser, IConferenceSink* aSink,
                              IConference*& aConference);
    // Resets the object and drops the caller's and the provider's references; the pointer is dead afterwards.
    static void DestoryInstance(IConference* aConference);

    [[nodiscard]] virtual int JoinConference(const CConfDetailInfo& aConfInfo, const CQuenRosterInfo& aUserInfo,
                                             WORD aNumberController, const CKwString* aControllers, BOOL aSingleServer,
                                             DWORD aJoinFlag) = 0;
    virtual int LeaveConference(int aReason, BOOL aConfClose) = 0;
    virtual int CreateSubConference(CQuenSubConference& aSubConf, const CCmUserID& aUser, IConferenceSink* aSink,
                                    IConference** aConference) = 0;
    virtual int DestorySubConference(const CKwString& aConfID) = 0;
    virtual int UpdateSubConference(WORD aCount, CUpdateSubConference* aUpdates) = 0;
    virtual int UpdateResource(WORD aCount, CUpdateResource* aResources) = 0;
    virtual int UpdateChannel(WORD aCount, CUpdateChannel* aChannels) = 0;
    virtual int UpdateRoster(const CQuenRosterInfo& aUserInfo) = 0;
    virtual int SetUserRole(DWORD aOldRole, DWORD aNewRole, const CQuenSID& aUserID, DWORD aIgnored) = 0;
    virtual int SetUserPriviledge(WORD aCount, CUpdatePriviledge* aPriviledges) = 0;
    virtual int SetUserStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID) = 0;
    virtual int SetConferenceStatus(CONF_STATUS_TYPE aStatus) = 0;
    virtual int EjectUser(const CQuenSID& aUserID) = 0;
    [[nodiscard]] virtual int SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                       const char* aData) = 0;
    virtual int CreateSession(const CSessionKey& aKey, WORD aNumberResource, CQuenResource* aResources,
                              const CKwString& aText) = 0;
    virtual int CloseSession(const CSessionKey& aKey, int aReason) = 0;
    virtual int SetOption(DWORD aType, void* aValue) = 0;
    virtual int GetOption(DWORD aType, void* aValue) = 0;
    virtual int EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) = 0;
    virtual int DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) = 0;
    virtual int InviteH323User(const CKwString& aGatewayIP, const CKwString& aMCUIP, const CKwString& aUserName,
                               DWORD aValue) = 0;

    IConference() {}
    IConference(const IConference&) : IKwReferenceControl() {}
    IConference& operator=(const IConference&) { return *this; }
};

// The shared-data part of a session; kinds without shared data answer 10004 to everything.
class KW_CONFSESS_EXPORT IShareData
{
public:
    [[nodiscard]] virtual int OpenWithShareSink(IShareDataSink* aSink) = 0;
    virtual int AllocFileHandle(DWORD& aFileHandle) = 0;
    [[nodiscard]] virtual int SendShareData(DWORD aFileHandle, DWORD aBlockHandle, const char* aData, DWORD aLength,
                                            BOOL aForceToServer) = 0;
    virtual int ResendShareData(DWORD aFileHandle, DWORD aBlockHandle) = 0;
    virtual int SetFirstShareData(DWORD aFileHandle, DWORD aBlockHandle) = 0;
    virtual int CancelShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber) = 0;
    virtual int CancelAllShareData(DWORD aFileHandle) = 0;
    virtual int RetrieveShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber, const CQuenSID& aUserID) = 0;
    virtual int CancelRetriveData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber) = 0;
    virtual int CancelAllRetriveData(DWORD aFileHandle, BOOL aRemoveCache) = 0;
    virtual ~IShareData() {}

    IShareData() {}
    IShareData(const IShareData&) {}
    IShareData& operator=(const IShareData&) { return *this; }
};

// One session of the conference, handed to the component that serves it.
class KW_CONFSESS_EXPORT ISessionClient : public IKwReferenceControl, public IShareData
{
public:
    [[nodiscard]] virtual int OpenWith(ISessionClientSink* aSink) = 0;
    virtual int Enroll(WORD aNumberResource, CQuenResource* aResources, const CSessRosterInfo& aRoster,
                       DWORD aFlag) = 0;
    virtual int Detach(int aReason) = 0;
    virtual int UpdateResource(WORD aCount, CUpdateResource* aResources) = 0;
    virtual int UpdateChannel(WORD aCount, CUpdateChannel* aChannels) = 0;
    virtual int SetUseStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID,
                             const CQuenSID& aSecondID) = 0;
    [[nodiscard]] virtual int SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                       const char* aData) = 0;
    virtual int SetOpt(DWORD aType, void* aValue) = 0;
    virtual int GetOpt(DWORD aType, void* aValue) = 0;
    virtual int EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) = 0;
    virtual int DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) = 0;
    virtual int QueryUserID(const CQuenSID& aUserID) = 0;

    ISessionClient() {}
    ISessionClient(const ISessionClient&) : IKwReferenceControl(), IShareData() {}
    ISessionClient& operator=(const ISessionClient&) { return *this; }
};

class KW_CONFSESS_EXPORT ISessionClientSink
{
public:
    virtual void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                                 const CQuenSID& aTopServerID) = 0;
    virtual void OnDetach(int aReason) = 0;
    virtual void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) = 0;
    virtual void OnUpdateResource(WORD aCount, CUpdateResource* aResources) = 0;
    virtual void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) = 0;
    virtual void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus,
                              DWORD aNewStatus) = 0;
    virtual void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                               DWORD aLength, const char* aData) = 0;
    virtual void OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aQueriedID) = 0;
    virtual ~ISessionClientSink() {}

    ISessionClientSink() {}
    ISessionClientSink(const ISessionClientSink&) {}
    ISessionClientSink& operator=(const ISessionClientSink&) { return *this; }
};

// Declared with the API; nothing implements or calls it.
class KW_CONFSESS_EXPORT IServerProvider
{
public:
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int GetOption(DWORD aType, void* aValue) = 0;
    virtual ~IServerProvider() {}

    IServerProvider() {}
    IServerProvider(const IServerProvider&) {}
    IServerProvider& operator=(const IServerProvider&) { return *this; }
};

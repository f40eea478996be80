/*
 * Lets one object be handed over as either callback interface. It adds no state beyond a plain
 * pointer to the view, so it has nothing to keep in step between callbacks.
 */
#pragma once
// The remote view's ear on the session: the session's sink and the shared-data sink, forwarding to the view.
#include "IConference.h"

// A forward declaration is enough for a pointer member; code that calls the view needs its full
// definition.
class CDsRemoteView;

class CDsSessionSink : public ISessionClientSink, public IShareDataSink
{
public:
    explicit CDsSessionSink(CDsRemoteView* aView) : m_pView(aView) {}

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
    void OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult) override;
    void OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData) override;

private:
    // Not owned: the class has no destructor that deletes the view, so the view's lifetime is
    // managed elsewhere.
    CDsRemoteView* m_pView;
};

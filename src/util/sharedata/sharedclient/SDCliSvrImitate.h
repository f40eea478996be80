#pragma once
// The conference's shared-data server as one more peer of a client group: it holds every shared block, takes
// pushed blocks and can be asked for any block. Made from the server's address (it connects like any peer) or from
// a sender over the conference's own connection (connected from the start). It never times out and keeps no
// retrieves of its own (the group keeps them); its node id is the participant's own.
//
// Thread: the conference thread; single-thread count.
#include "SDCliUser.h"
#include "SDExport.h"

class SD_EXPORT CSDCliSvrImitate : public CSDCliUser
{
public:
    CSDCliSvrImitate(CSDCliGroup* aGroup, const SDDataAddressItem& aServer);
    // Joins the group at once; the group then sends the authentication request.
    CSDCliSvrImitate(CSDCliGroup* aGroup, ISDOnSend* aSend);
    ~CSDCliSvrImitate() override;

    BOOL IsTimeout() override { return FALSE; }
    // The answer to this node's request: on 0 the group's file list goes to the server first, then the group hears
    // the result in every case.
    int HandleNodeAuthRspn(CSDNodeAuthRspn* aPdu) override;
    int HandleDataPushConfirm(CSDDataPushConfirm* aPdu) override;
    // The server gave up a pushed block (or a whole file): the push ends as failed, so the share queue moves on.
    int HandleSvrDataPushAbort(CSDSvrDataPushAbort* aPdu) override;
    // 10015 unless authenticated; the retrieve is not kept here.
    int RetrieveaBlock(CliRetrieve* aRetrieve) override;
    // A pull abort of the retrieve's block; the flag is not looked at.
    void DropRetrieve(CliRetrieve* aRetrieve, BOOL aAbort) override;
    // A failed connection is only reported to the group; the group decides what becomes of the server peer.
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    // 10015 unless authenticated.
    int SendDataPushAbort(DWORD aFileHandle, DWORD aBlockID, int aReason) override;
    // Records the entries as this node's own in the group, then tells the server; 10015 unless authenticated.
    int SendFileInfoUpdate(const SDFileInfoList& aFiles) override;
    // Tells the server what this node knows of aOther (20005: not reachable directly; 10009: this node stopped
    // serving peers).
    void SendNodeInfoUpdate(ISDUser* aOther, int aCode);
};

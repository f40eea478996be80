/*
 * Lets a client group treat the server as a peer: what the server answers is handed on to the
 * group, and what the group has to tell the server is sent from here. Control starts with a
 * connection, by address or through a ready sender, and goes on through authentication; until
 * m_status is USER_STATUS_AUTHED, retrieves, push aborts and file updates are refused. Push
 * results and aborts from the server go straight to the group, which keeps the share queue.
 * Handlers hold a local reference to the group while they call it.
 */
#include "SDCliSvrImitate.h"

#include "KwDebug.h"
#include "KwLog.h"
#include "SDCliGroup.h"

CSDCliSvrImitate::CSDCliSvrImitate(CSDCliGroup* aGroup, const SDDataAddressItem& aServer) : CSDCliUser(aGroup, aServer)
{
    KW_INFO_TRACE_THIS("CSDCliSvrImitate::CSDCliSvrImitate, ");
    // The item carries this node's own id: the server answers with its own.
    m_expectedNode = CQuenSID();
}

// The base constructor for a sender sets no group, so both group pointers are filled here before
// OnUserJoin, which may already use them.
CSDCliSvrImitate::CSDCliSvrImitate(CSDCliGroup* aGroup, ISDOnSend* aSend) : CSDCliUser(aSend)
{
    KW_INFO_TRACE_THIS("CSDCliSvrImitate::CSDCliSvrImitate, onsend=" << (const void*)aSend);
    m_cligroup = aGroup;
    m_group = aGroup;
    KW_ASSERTE_RETURN_VOID(m_group.Get());
    m_group->OnUserJoin(this);
}

CSDCliSvrImitate::~CSDCliSvrImitate()
{
    KW_INFO_TRACE_THIS("CSDCliSvrImitate::~CSDCliSvrImitate, ");
}

// Calls the handler of CSDUser directly, passing over the expected-node check of CSDCliUser.
int CSDCliSvrImitate::HandleNodeAuthRspn(CSDNodeAuthRspn* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    KW_INFO_TRACE_THIS("CSDCliSvrImitate::HandleNodeAuthRspn, ret=" << aPdu->GetResult()
                                                                    << ",nodeID=" << aPdu->GetNodeID()
                                                                    << ",extIP=" << aPdu->GetExternalAddress().strIP);
    CKwAutoPtr<CSDUser> self(this);
    int ret = CSDUser::HandleNodeAuthRspn(aPdu);
    // The file list goes out before OnAuthenticated, so that the server knows the handles before a
    // request names them.
    if (KW_SUCCEEDED(ret)) {
        KW_ASSERTE(m_group.Get());
        if (m_group.Get())
            SendFileInfoUpdate(m_group->GetFileInfos());
        OnAuthenticated();
    }
    CKwAutoPtr<CSDCliGroup> group(m_cligroup);
    KW_ASSERTE(group.Get());
    if (group.Get()) {
        group->OnServerAuthentic(ret);
        m_nodeID = group->GetNodeID();
    }
    return ret;
}

int CSDCliSvrImitate::HandleDataPushConfirm(CSDDataPushConfirm* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    CKwAutoPtr<CSDCliGroup> group(m_cligroup);
    if (group.Get())
        group->OnDataPushResult(aPdu->GetFileHandle(), aPdu->GetBlockID(), aPdu->GetResult());
    return KW_OK;
}

int CSDCliSvrImitate::HandleSvrDataPushAbort(CSDSvrDataPushAbort* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    KW_INFO_TRACE_THIS("CSDCliSvrImitate::HandleSvrDataPushAbort, fileID=" << aPdu->GetFileHandle()
                                                                           << ",blockID=" << aPdu->GetBlockID()
                                                                           << ",fileAbort=" << aPdu->IsFileAbort());
    CKwAutoPtr<CSDCliGroup> group(m_cligroup);
    if (group.Get())
        group->OnServerPushAbort(aPdu->GetFileHandle(), aPdu->GetBlockID(), aPdu->IsFileAbort());
    return KW_OK;
}

int CSDCliSvrImitate::RetrieveaBlock(CliRetrieve* aRetrieve)
{
    KW_ASSERTE_RETURN(aRetrieve && aRetrieve->GetFMBlock(), KW_ERROR_INVALID_ARG);
    if (!(m_group.Get() && USER_STATUS_AUTHED == m_status)) {
        KW_ASSERTE(m_group.Get() && USER_STATUS_AUTHED == m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    KW_INFO_TRACE_THIS(
        "CSDCliSvrImitate::RetrieveaBlock, sdsvr requ, blockId=" << aRetrieve->GetFMBlock()->GetBlockID());
    return RequestRetrieve(aRetrieve);
}

// Nothing is taken off m_retrieves here, because RetrieveaBlock of this class puts nothing on it.
void CSDCliSvrImitate::DropRetrieve(CliRetrieve* aRetrieve, BOOL aAbort)
{
    (void)aAbort;
    KW_ASSERTE_RETURN_VOID(aRetrieve && aRetrieve->GetFMBlock());
    IFMBlock* block = aRetrieve->GetFMBlock();
    SendDataPullAbort(GetFileHandle(block->GetFileID()), block->GetBlockID(), FALSE);
}

// The early return keeps a failure away from the base method, which would end in Destory. Without
// a group there is no one to decide, so the failure does go to the base.
void CSDCliSvrImitate::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    if (KW_FAILED(aReason) && m_cligroup.Get()) {
        KW_WARNING_TRACE_THIS("CSDCliSvrImitate::OnConnectIndication, aReason=" << aReason);
        CKwAutoPtr<CSDCliGroup> group(m_cligroup);
        group->OnServerAuthentic(aReason);
        return;
    }
    CSDCliUser::OnConnectIndication(aReason, aTrpt, aRequestId);
}

// aReason becomes the flag of the abort: 0 for a single block, other values for the whole file.
int CSDCliSvrImitate::SendDataPushAbort(DWORD aFileHandle, DWORD aBlockID, int aReason)
{
    if (!(m_group.Get() && USER_STATUS_AUTHED == m_status)) {
        KW_ASSERTE(m_group.Get() && USER_STATUS_AUTHED == m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    CSDDataPushAbort abort(m_group->GetNodeID(), aFileHandle, aBlockID, (BOOL)aReason);
    return SendPdu(&abort);
}

int CSDCliSvrImitate::SendFileInfoUpdate(const SDFileInfoList& aFiles)
{
    if (!(m_group.Get() && USER_STATUS_AUTHED == m_status)) {
        KW_ASSERTE(m_group.Get() && USER_STATUS_AUTHED == m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    // Held locally because the calls below could clear m_group, and the group is still needed for
    // the node id.
    CKwAutoPtr<CSDGroup> group(m_group);
    // This node's own entries: the group honours their removal flag when it goes.
    group->OnUpdateFileInfo(aFiles, NULL);
    CSDFileInfoUpdate update(group->GetNodeID(), aFiles);
    // The entries stay recorded in the group even if this send fails.
    return SendPdu(&update);
}

void CSDCliSvrImitate::SendNodeInfoUpdate(ISDUser* aOther, int aCode)
{
    KW_ASSERTE_RETURN_VOID(aOther && m_group.Get());
    CSDNodeInfoUpdate update(m_group->GetNodeID(), aOther->GetNodeID(), (BOOL)aCode);
    SendPdu(&update);
}

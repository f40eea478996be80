#include "CDsApplication.h"

#include <algorithm>

#include "CDsPptProvider.h"
#include "CDsPptView.h"
#include "CDsRemoteView.h"
#include "DsCommands.h"
#include "IConference.h"
#include "KwGdiObjects.h"
#include "KwLog.h"

CDsApplication::CDsApplication()
    : m_hDeskBrush(CreateSolidBrush(RGB(128, 128, 128))), m_hPageBrush(CreateSolidBrush(RGB(255, 255, 255))),
      m_pRemoteView(std::make_unique<CDsRemoteView>(this)), m_pPptProvider(std::make_unique<CDsPptProvider>(this)),
      m_pPptViewOwned(std::make_unique<CDsPptView>(this, m_pPptProvider.get()))
{
    m_DocMgr.m_pApplication = this;
    m_pPptView = m_pPptViewOwned.get();
}

CDsApplication::~CDsApplication()
{
    m_MasterDoc.SetMasterDoc(nullptr);
    m_DocMgr.RemoveAll();
    m_pPptViewOwned.reset();
    m_pPptProvider.reset();
    m_pRemoteView.reset();
    DeleteObject(m_hDeskBrush);
    DeleteObject(m_hPageBrush);
}

int CDsApplication::Attach(ISessionClient* aClient)
{
    if (aClient == nullptr)
        return -1;
    m_pRemoteView->SetSessionClient(aClient);
    (void)aClient->OpenWith(m_pRemoteView->GetSink());
    (void)aClient->OpenWithShareSink(m_pRemoteView->GetSink());
    CSessRosterInfo me(CQuenSID(m_nNodeID), 0, CKwString());
    return aClient->Enroll(0, nullptr, me, 0);
}

void CDsApplication::Detach(int aReason)
{
    if (ISessionClient* client = m_pRemoteView->GetSessionClient()) {
        client->Detach(aReason);
        m_pRemoteView->SetSessionClient(nullptr);
    }
}

void CDsApplication::OnChannelUpdate(uint16_t aCount, const CUpdateChannel* aChannels)
{
    for (uint16_t i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (channel.GetChannelType() != 30 || channel.GetChannelWord() != 0)
            continue;
        if (channel.GetName() == CKwString("def_channel_all")) {
            m_nBroadcastDest = channel.GetChannelId().GetBuffer();
            m_nBroadcastDestCopy = m_nBroadcastDest;
        } else if (channel.GetName() == CKwString("def_channel_alluser")) {
            m_nAllUserChannel = channel.GetChannelId().GetBuffer();
        }
    }
}

void CDsApplication::RegisterViews(CDsDocument* aDocument)
{
    aDocument->AddView(m_pRemoteView.get());
    CDsViewBase* shown = aDocument->GetType() == kDsDocPresentation ? m_pPptView : m_pDocView;
    if (shown != nullptr)
        aDocument->AddView(shown);
}

void CDsApplication::DiscardAllDocuments()
{
    m_MasterDoc.SetMasterDoc(nullptr);
    m_DocMgr.RemoveAll();
}

void CDsApplication::RemoveDocument(uint32_t aDocID)
{
    if (m_MasterDoc.GetMasterDoc() != nullptr && m_MasterDoc.GetMasterDoc()->GetDocID() == aDocID)
        m_MasterDoc.SetMasterDoc(nullptr);
    m_DocMgr.RemoveDocumentComplete(aDocID);
}

bool CDsApplication::IsInSubConference(uint32_t aDocID) const
{
    return std::find(m_SubConfDocs.begin(), m_SubConfDocs.end(), aDocID) != m_SubConfDocs.end();
}

CDsDocument* CDsApplication::CreateLocalDocument(uint32_t aType, const std::string& aFileName,
                                                 const std::string& aTitle)
{
    CDsDocument* doc = m_DocMgr.CreateDocument(m_pRemoteView->AllocFileHandle(), aType, aFileName);
    doc->m_nOwnerNode = m_nNodeID;
    doc->m_bLocal = 1;
    doc->m_bWhiteboard = aType == kDsDocWhiteboard ? 1 : 0;
    doc->m_strTitle = aTitle;
    RegisterViews(doc);
    CDsDocCmd cmd(CMD_DOC_NEW_DOC);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_pObject = doc;
    doc->OnCommand(cmd);
    return doc;
}

void CDsApplication::OnViewMoved()
{
    CDsDocument* doc = GetMasterDoc();
    if (doc == nullptr || !IsPresenter() || m_pRemoteView == nullptr)
        return;
    CDsDocCmd cmd(CMD_DOC_VIEW_SYNC);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_pObject = doc;
    m_pRemoteView->OnCmdMessage(cmd);
}

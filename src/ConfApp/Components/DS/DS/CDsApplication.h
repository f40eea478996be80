#pragma once
// The component's application object: the local node and role, the IMF engine, the two background brushes, the
// documents with the one shown, and the link to the session that the remote view keeps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDsDocMgr.h"
#include "CDsImfEngine.h"
#include "CDsMasterDocHolder.h"
#include "DsPrivilege.h"
#include "KwGdiTypes.h"

class CDsPptProvider;
class CDsPptView;
class CDsRemoteView;
class CDsViewBase;
class CUpdateChannel;
class IDsWbTool;
class ISessionClient;

class CDsApplication
{
public:
    CDsApplication();
    ~CDsApplication();
    CDsApplication(const CDsApplication&) = delete;
    CDsApplication& operator=(const CDsApplication&) = delete;

    // -1 without a client.
    int Attach(ISessionClient* aClient);
    void Detach(int aReason);
    // The channels of type 30 that belong to no one: "def_channel_all" and "def_channel_alluser".
    void OnChannelUpdate(uint16_t aCount, const CUpdateChannel* aChannels);
    // The remote view and the view that shows the document (none for presentations without an engine view).
    void RegisterViews(CDsDocument* aDocument);
    // Cancels nothing here (no import runs in this half); deletes every document.
    void DiscardAllDocuments();
    // Removes and deletes it; the document shown is forgotten with it.
    void RemoveDocument(uint32_t aDocID);
    // A document of this participant: its identifier from the session's store (0 without one); raises its start.
    CDsDocument* CreateLocalDocument(uint32_t aType, const std::string& aFileName, const std::string& aTitle);
    CDsDocument* GetMasterDoc() const { return m_MasterDoc.GetMasterDoc(); }
    void SetMasterDoc(CDsDocument* aDocument) { m_MasterDoc.SetMasterDoc(aDocument); }
    bool IsPresenter() const { return (m_nRole & kDsRolePresenter) != 0; }
    bool IsInSubConference(uint32_t aDocID) const;
    CDsRemoteView* GetRemoteView() const { return m_pRemoteView.get(); }
    CDsPptProvider* GetPptProvider() const { return m_pPptProvider.get(); }
    // The current presenter's user identifier through the host (0: none).
    uint32_t QueryPresenter() const { return m_QueryPresenter ? m_QueryPresenter() : 0; }

    uint32_t m_nNodeID = 0; // the first word of the own user identifier
    uint32_t m_nRole = 0;
    uint32_t m_nPrivilege = 0;
    CDsImfEngine m_ImfEngine;
    HBRUSH m_hDeskBrush; // outside the page
    HBRUSH m_hPageBrush;

    uint32_t m_bReady = 0;
    uint32_t m_nBroadcastDest = 0;
    uint32_t m_nBroadcastDestCopy = 0;
    uint32_t m_nAllUserChannel = 0;
    uint32_t m_nServerID = 0;
    uint32_t m_bSyncSwitch = 0;
    CDsDocMgr m_DocMgr;
    CDsMasterDocHolder m_MasterDoc;
    // The main document view (the page view); null in tests without a window.
    CDsViewBase* m_pDocView = nullptr;
    // The engine's view of presentations.
    CDsViewBase* m_pPptView = nullptr;
    std::vector<uint32_t> m_SubConfDocs;
    // The current whiteboard tool (not owned; none: the view only scrolls).
    IDsWbTool* m_pCurrentTool = nullptr;
    std::u16string m_wstrUserName;
    // The host's container: its answer to OnDVCommand (none: 0).
    std::function<int(int)> m_DVCommand;
    // The frame's zoom list shows the document's zoom again.
    std::function<void()> m_RefreshZoomList;
    // The page view moved: a presenter sends the view position to the others.
    void OnViewMoved();
    // The host's answer to command 126.
    std::function<uint32_t()> m_QueryPresenter;
    uint32_t m_nHostID = 0;

private:
    std::unique_ptr<CDsRemoteView> m_pRemoteView;
    std::unique_ptr<CDsPptProvider> m_pPptProvider;
    std::unique_ptr<CDsPptView> m_pPptViewOwned;
};

#pragma once
// The component's application object, one an instance: its component object, windows (the document frame with the
// page view, the share panel, the timer window), the own user with role and privileges, the IMF engine, the
// documents with the one shown, the printer import and the link to the session that the remote view keeps.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDsDocMgr.h"
#include "CDsImfEngine.h"
#include "CDsMasterDocHolder.h"
#include "CDsObserverList.h"
#include "CScreenCapture.h"
#include "DsPrivilege.h"
#include "KwGdiTypes.h"
#include "QuenRosterInfo.h"

class CDsComponent;
class CDsIDObject;
class CDsMasterFrame;
class CDsPptProvider;
class CDsPptView;
class CDsRemoteView;
class CDsSharePanel;
class CDsTimerWnd;
class CDsVPrinterAdapter;
class CDsViewBase;
class CDsWbView;
class IContainerBase;
class IContainerDV;
class CUpdateChannel;
class IDsWbTool;
class ISessionClient;

// Files larger than this are not read (256 MiB).
constexpr uint64_t kDsMostFileBytes = 256ull << 20;

class CDsApplication : public IScreenCaptureSink
{
public:
    CDsApplication();
    ~CDsApplication() override;
    CDsApplication(const CDsApplication&) = delete;
    CDsApplication& operator=(const CDsApplication&) = delete;

    // The frame (with the page view), the share panel and the timer window in the parent window; 0 without one of
    // their owners. The two name formats are loaded here.
    int CreateWindows();
    // Closes the windows; the objects stay for Destroy. 0.
    int Release();
    // Ends every document and deletes this object; a second call does nothing.
    void Destroy();
    CDsComponent* GetComponent() const { return m_pComponent.get(); }
    // The containers of Initialize (null: none; no notices are sent then).
    void SetContainers(IContainerBase* aContainer, IContainerDV* aContainerDV);
    IContainerBase* GetContainer() const { return m_pContainer; }
    IContainerDV* GetContainerDV() const { return m_pContainerDV; }
    // Non-zero shows: the share panel without documents, else the frame.
    void ShowComponent(int aShow);
    void MoveWindows(const RECT* aRect);
    // aShow non-zero: the share panel covers the parent and the frame hides; 0 the other way round.
    void ShowPanel(int aShow);
    void SetUserInfo(const CQuenRosterInfo& aInfo);
    // aNode 0 is the own user; another user's id changes nothing. Observers hear of changes in 0xF0000003.
    void SetUserRole(DWORD aNode, DWORD aReserved, DWORD aRole);
    // As SetUserRole, for the mask 0x1E000000.
    void SetUserPrivilege(DWORD aNode, DWORD aReserved, DWORD aPrivilege);
    const CQuenRosterInfo& GetOwnUser() const { return m_OwnUser; }
    CQuenRosterInfo& OwnUser() { return m_OwnUser; }
    // Type 1 sends the shown document's view state to those who follow it; other types nothing.
    void SyncView(DWORD aType);
    // The ids of documents handed to another conference; a copy is kept.
    void SetTransferredDocs(const std::vector<uint32_t>& aDocIDs) { m_SubConfDocs = aDocIDs; }
    int IsDocTransferred(uint32_t aDocID) const { return IsInSubConference(aDocID) ? 1 : 0; }
    CDsVPrinterAdapter* GetVPrinterAdapter() const { return m_pVPrinter.get(); }
    CDsVPrinterAdapter* CreateVPrinterAdapter();
    CDsObserverList& PrivilegeMgr() { return m_PrivilegeMgr; }
    CDsWbView* GetWbView() const { return m_pWbView.get(); }
    CDsMasterFrame* GetFrame() const { return m_pFrame.get(); }
    CDsSharePanel* GetSharePanel() const { return m_pSharePanel.get(); }
    // The last stop of a document's commands: the frame, then HandleCmdMessage.
    void OnCmdMessage(CDsDocCmd& aCmd);
    int HandleCmdMessage(CDsDocCmd& aCmd);
    // The document sharing actions of the host (Part of the document creation).
    int ShareWhiteboard();
    int OpenDocument(DWORD aType);
    int StartScreenCapture();
    // The open-file picker with resource filter aFilter (tabs between its pairs), then OpenFile; a cancel opens
    // nothing. The share panel's share button asks with 3080.
    void PickAndOpenFile(UINT aFilter = 3080, DWORD aType = 1);
    // A chosen file checked and handed to the handler of its extension; the type is not used.
    void OpenFile(const std::string& aPath, DWORD aType);
    // One-page documents of a file (Windows-form paths).
    void HandleSingleEmfFile(const std::string& aPath);
    void HandleSingleWmfFile(const std::string& aPath);
    void HandleSingleBmpFile(const std::string& aPath);
    void HandleSingleJpgFile(const std::string& aPath);
    void HandleSinglePngFile(const std::string& aPath);
    // To the virtual-printer import: 0, or the box's result when the file is shared already.
    int HandlePrintFile(const std::string& aPath);
    // The capture window's result: 0 when bytes came, 1 otherwise.
    int OnCaptureFinish(const uint8_t* aBmp, uint32_t aLength) override;
    void HandleCaptureBitmap(const uint8_t* aBmp, uint32_t aLength);
    // The whole file into the file data: its length, 0 when it cannot be read or is larger than kDsMostFileBytes.
    uint32_t GetFileData(const std::string& aPath);
    const std::vector<uint8_t>& FileData() const { return m_FileData; }
    // A message box with an OK button owned by the parent: resource texts, the text formatted with aArgument when
    // one is given. The box's result.
    int ShowMessage(UINT aText, UINT aCaption, const char* aArgument = nullptr);
    int ShowMessage(UINT aText, UINT aCaption, int aNumber);
    // A formatted name format (2002 for whiteboards, 2001 for captures) with the number.
    std::string WhiteboardName(int aNumber) const;
    std::string CaptureName(int aNumber) const;

    HWND m_hParentWnd = nullptr;
    HWND m_hMainWnd = nullptr;
    HWND m_hCaptureHideWnd = nullptr;
    DWORD m_bCaptureHide = 0;
    uint32_t m_bBlocked = 0;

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
    int HandleDocClosePdu(CDsDocCmd& aCmd);
    // A file, whiteboard or capture document announced (CMD_DOC_NEW_DOC), its one page still to come.
    CDsDocument* StartFileDocument(uint32_t aKind, int aFitMode, const std::string& aPath, const std::string& aName,
                                   int aNumber);
    // The page with aBody (none: an empty page) announced, the file data freed and the document ended.
    void FinishFileDocument(CDsDocument* aDoc, CDsIDObject* aBody, bool aKeyed);
    // A bitmap page body, or its JPEG coding when that is smaller (bitmaps of 16 or 256 colours stay).
    static CDsIDObject* BitmapOrJpeg(const uint8_t* aBytes, uint32_t aLength);
    std::vector<uint8_t> m_FileData;
    // The shown document and the views' documents no longer name it.
    void ForgetDocument(CDsDocument* aDocument);
    void NotifyPrivilege();

    int m_bDestroyed = 0;
    CQuenRosterInfo m_OwnUser;
    CDsObserverList m_PrivilegeMgr;
    IContainerBase* m_pContainer = nullptr;
    IContainerDV* m_pContainerDV = nullptr;
    std::string m_strWhiteboardFormat;
    std::string m_strCaptureFormat;
    std::unique_ptr<CDsComponent> m_pComponent;
    std::unique_ptr<CDsMasterFrame> m_pFrame;
    std::unique_ptr<CDsWbView> m_pWbView;
    std::unique_ptr<CDsSharePanel> m_pSharePanel;
    std::unique_ptr<CDsTimerWnd> m_pTimerWnd;
    std::unique_ptr<CDsVPrinterAdapter> m_pVPrinter;
    std::unique_ptr<CDsRemoteView> m_pRemoteView;
    std::unique_ptr<CDsPptProvider> m_pPptProvider;
    std::unique_ptr<CDsPptView> m_pPptViewOwned;
};

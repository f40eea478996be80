/*
 * Hands the client core's calls to one CDsApplication, converting arguments where the two sides
 * differ. The only state here is the pointer to that application, which has to be valid during
 * each call. Many methods answer 0 whatever happened; Release, Attach, OpenDocument,
 * ShareWhiteboard and CaptureScreen return the application's own result, and CheckFailure uses 0
 * and 1 to say whether there is a failure to show.
 */
#include "CDsComponent.h"

#include "CDsApplication.h"
#include "CDsRemoteView.h"
#include "CDsVPrinterAdapter.h"
#include "ComponentFeatures.h"
#include "DsLibrary.h"
#include "IConference.h"
#include "KwLog.h"
#include "KwMeetDiagnose.h"
#include "KwUserResources.h"

namespace {

constexpr DWORD kOfflineRole = 0xC0000000u;
constexpr UINT kFailureCaption = 3055;
constexpr UINT kNoPrinterText = 3052;
constexpr UINT kImportFailedText = 3054;

// A missing resource module or string gives an empty text, and a text longer than 1023 characters
// is cut to fit the buffer.
CKwString LoadText(UINT aId)
{
    char text[1024] = {};
    if (DsResourceInstance() == nullptr || LoadStringA(DsResourceInstance(), aId, text, sizeof(text)) <= 0)
        return CKwString();
    return text;
}

} // namespace

int CDsComponent::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return -1;
    *aOut = nullptr;
    // Each id needs its own cast: the two bases lie at different addresses in the object, and a
    // void pointer cannot be adjusted afterwards. No reference is counted.
    if (aId == KW_IID_COMPONENT_BASE) {
        *aOut = static_cast<IComponentBase*>(this);
        return 0;
    }
    if (aId == KW_IID_COMPONENT_DV) {
        *aOut = static_cast<IComponentDV*>(this);
        return 0;
    }
    return -1;
}

int CDsComponent::Initialize(IContainerBase* aContainer, int)
{
    KW_INFO_TRACE("CDsComponent::Initialize. pContainer = " << static_cast<const void*>(aContainer));
    if (aContainer == nullptr)
        return 0;
    // The return code is not looked at, so dv starts as null and stays null when the container
    // stores nothing.
    void* dv = nullptr;
    aContainer->QueryInterface(KW_IID_CONTAINER_DV, &dv);
    m_pApplication->SetContainers(aContainer, static_cast<IContainerDV*>(dv));
    return 0;
}

int CDsComponent::Release()
{
    KW_INFO_TRACE("CDsComponent::Release.");
    return m_pApplication->Release();
}

int CDsComponent::Attach(ISessionClient* aSession)
{
    KW_INFO_TRACE("CDsComponent::Attach. pSession = " << static_cast<const void*>(aSession));
    return m_pApplication->Attach(aSession);
}

int CDsComponent::Detach(int aReason)
{
    KW_INFO_TRACE("CDsComponent::Detach. nReason = " << aReason);
    m_pApplication->Detach(aReason);
    return 0;
}

int CDsComponent::Show(int aShow)
{
    m_pApplication->ShowComponent(aShow);
    return 0;
}

int CDsComponent::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo != nullptr)
        m_pApplication->SetUserInfo(*aUserInfo);
    return 0;
}

int CDsComponent::SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole)
{
    m_pApplication->SetUserRole(aNode, aOldRole, aNewRole);
    return 0;
}

int CDsComponent::SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege)
{
    KW_INFO_TRACE("CDsComponent::SetUserPrivilege. nodeId = " << aNode << ", dwPri = " << aNewPrivilege);
    m_pApplication->SetUserPrivilege(aNode, aOldPrivilege, aNewPrivilege);
    return 0;
}

int CDsComponent::SetOnlineWorkMode(int aMode)
{
    if (aMode != 0)
        return 0;
    CQuenRosterInfo offline;
    static const char16_t kOffline[] = u"Offline";
    CKwString name;
    // The name is built as UTF-16 bytes, low byte first, without the final zero: 'O' becomes 4F 00
    // and the seven letters make 14 bytes. With zeros inside, it must be handled by its length and
    // not as a C string.
    for (size_t i = 0; i + 1 < std::size(kOffline); ++i) {
        name.push_back(static_cast<char>(kOffline[i] & 0xFF));
        name.push_back(static_cast<char>(kOffline[i] >> 8));
    }
    offline.SetImUserName(name);
    m_pApplication->SetUserInfo(offline);
    m_pApplication->SetUserRole(0, 0, kOfflineRole);
    return 0;
}

int CDsComponent::Move(const RECT* aRect)
{
    m_pApplication->MoveWindows(aRect);
    return 0;
}

// Both strings are left alone when the answer is 1, which also covers a missing printer adapter.
// Any failure code other than kDsPrinterMissing gets the import text.
int CDsComponent::CheckFailure(CKwString& aTitle, CKwString& aText)
{
    CDsVPrinterAdapter* printer = m_pApplication->GetVPrinterAdapter();
    if (printer == nullptr) {
        KW_ERROR_TRACE("CDsComponent::CheckFailure. pVP = NULL"
                       << " this=" << static_cast<const void*>(this));
        return 1;
    }
    const int code = printer->GetErrorCode();
    if (code == 0)
        return 1;
    aTitle = LoadText(kFailureCaption);
    aText = LoadText(code == kDsPrinterMissing ? kNoPrinterText : kImportFailedText);
    return 0;
}

int CDsComponent::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    // OwnUser gives a reference, so the new name lands in the application's own record. Another
    // node's name is ignored, still with 0.
    CQuenRosterInfo& me = m_pApplication->OwnUser();
    if (me.GetUserId().GetNodeId().GetBuffer() == aNode)
        me.SetImUserName(aName);
    return 0;
}

void CDsComponent::GetDocumentList(std::vector<CDVDocumentRecord>& aDocuments)
{
    // Asking for the list has a side effect: print files are cancelled first, whether or not there
    // are documents to report.
    if (CDsVPrinterAdapter* printer = m_pApplication->GetVPrinterAdapter())
        printer->CancelAllPrintFiles();
    aDocuments.clear();
    for (const auto& doc : m_pApplication->m_DocMgr.Documents()) {
        CDVDocumentRecord record;
        record.m_dwDocID = doc->GetDocID();
        record.m_dwKind = doc->GetType();
        record.m_dwOwner = doc->m_nOwnerNode;
        record.m_strName = doc->m_strTitle;
        aDocuments.push_back(record);
    }
}

void CDsComponent::TransferDocuments(const std::vector<DWORD>& aDocIDs, const _TConInfo& aMainConf,
                                     const CSessionKey& aMainKey, const _TConInfo& aSubConf, const CSessionKey& aSubKey)
{
    // An empty list returns before anything is sent or stored, so it does not clear the set handed
    // over by an earlier call.
    if (aDocIDs.empty())
        return;
    // DWORD and uint32_t are distinct types on Windows, so the vector is built anew. Without a
    // remote view nothing is sent, but the ids are still recorded.
    const std::vector<uint32_t> ids(aDocIDs.begin(), aDocIDs.end());
    if (CDsRemoteView* remote = m_pApplication->GetRemoteView())
        remote->SendSubConfTransfer(ids, aMainConf.m_strConfID, aMainKey.nSessionType, aMainKey.nSessionId,
                                    aSubConf.m_strConfID, aSubKey.nSessionType, aSubKey.nSessionId);
    // A copy: the caller's list need not outlive the call.
    m_pApplication->SetTransferredDocs(ids);
}

int CDsComponent::OpenDocument(DWORD, DWORD aType)
{
    return m_pApplication->OpenDocument(aType);
}

int CDsComponent::ShareWhiteboard()
{
    return m_pApplication->ShareWhiteboard();
}

int CDsComponent::DocumentCommand(DWORD aType)
{
    m_pApplication->SyncView(aType);
    return 0;
}

int CDsComponent::SetSyncMode(DWORD aFlag, DWORD)
{
    m_pApplication->m_bSyncSwitch = aFlag;
    return 0;
}

int CDsComponent::CaptureScreen()
{
    return m_pApplication->StartScreenCapture();
}

int CDsComponent::SetCaptureWindow(HWND aWindow, DWORD* aHide)
{
    m_pApplication->m_hCaptureHideWnd = aWindow;
    // The value is copied out of aHide and the pointer is not kept; null counts as 0.
    m_pApplication->m_bCaptureHide = aHide != nullptr ? *aHide : 0;
    return 0;
}

int CDsComponent::SetFrameWindow(HWND aWindow)
{
    m_pApplication->m_hMainWnd = aWindow;
    return 0;
}

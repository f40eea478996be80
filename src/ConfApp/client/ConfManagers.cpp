#include "ConfManagers.h"

#include "ConfManage.h"
#include "IComponentDV.h"
#include "KwLog.h"
#include "KwUserWindows.h"

void CSubConfList::Add(const CQuenSubConference& aRecord)
{
    auto* node = new CSubConfInfo;
    node->m_SubConf = aRecord;
    if (m_pHead == nullptr) {
        m_pHead = node;
        return;
    }
    CSubConfInfo* last = m_pHead;
    while (last->m_pNext != nullptr) {
        last = last->m_pNext;
    }
    last->m_pNext = node;
    node->m_pPrev = last;
}

CSubConfInfo* CSubConfList::Find(const CQuenSubConference& aRecord) const
{
    return FindById(aRecord.m_ConfInfo.m_confID);
}

CSubConfInfo* CSubConfList::FindById(const CKwString& aConfId) const
{
    for (CSubConfInfo* node = m_pHead; node != nullptr; node = node->m_pNext) {
        if (node->m_SubConf.m_ConfInfo.m_confID == aConfId) {
            return node;
        }
    }
    return nullptr;
}

CSubConfInfo* CSubConfList::FindByName(const CKwString& aName) const
{
    for (CSubConfInfo* node = m_pHead; node != nullptr; node = node->m_pNext) {
        if (node->m_SubConf.m_ConfInfo.m_strConfName == aName) {
            return node;
        }
    }
    return nullptr;
}

int CSubConfList::Update(const CQuenSubConference& aRecord)
{
    CSubConfInfo* node = Find(aRecord);
    if (node == nullptr) {
        return 0;
    }
    node->m_SubConf = aRecord;
    return 1;
}

int CSubConfList::Remove(const CQuenSubConference& aRecord)
{
    CSubConfInfo* node = Find(aRecord);
    if (node == nullptr) {
        return 0;
    }
    if (node->m_pPrev != nullptr) {
        node->m_pPrev->m_pNext = node->m_pNext;
    } else {
        m_pHead = node->m_pNext;
    }
    if (node->m_pNext != nullptr) {
        node->m_pNext->m_pPrev = node->m_pPrev;
    }
    delete node;
    return 1;
}

int CSubConfList::GetCount() const
{
    int count = 0;
    for (const CSubConfInfo* node = m_pHead; node != nullptr; node = node->m_pNext) {
        ++count;
    }
    return count;
}

void CSubConfList::RemoveAll()
{
    while (m_pHead != nullptr) {
        CSubConfInfo* next = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = next;
    }
}

namespace {

constexpr UINT kPaneDocuments = 40244;
constexpr UINT kPaneFiles = 40245;
constexpr UINT kPaneBrowser = 40246;
constexpr UINT kPanePolling = 40247;
constexpr UINT kPanePlayer = 40249;
constexpr UINT kLayoutNormal = 40088;
constexpr UINT kLayoutDocuments = 40092;
constexpr UINT kCmdSynPosition = 40078;
constexpr int kUITypeDocuments = 4;
constexpr DWORD kLocalAudioOn = 0x08000000u;
constexpr DWORD kAudioAllowed = 0x40000000u;
constexpr DWORD kSpeakRight = 0x80000000u;

bool Visible(HWND aWindow)
{
    return aWindow != nullptr && ::IsWindowVisible(aWindow);
}

// Chat or questions arrived: the bottom bar shows its mark unless a bottom window is open.
void BottomNews(CConfManage& aManage)
{
    if (!Visible(aManage.m_ChatWindow.m_hWnd) && !Visible(aManage.m_QAWindow.m_hWnd)) {
        aManage.m_bBottomNews = 1;
        if (aManage.m_SplitterB.m_hWnd != nullptr) {
            ::InvalidateRect(aManage.m_SplitterB.m_hWnd, nullptr, TRUE);
        }
    }
}

template <class T>
int Answer(int aId, int aMine, T* aInterface, void** aOut)
{
    if (aOut != nullptr && aId == aMine) {
        *aOut = aInterface;
        return 1;
    }
    return 0;
}

} // namespace

int CDVManage::QueryInterface(int aId, void** aOut)
{
    return Answer(aId, KW_IID_CONTAINER_DV, static_cast<IContainerDV*>(this), aOut)
               ? 0
               : CComponentManage::QueryInterface(aId, aOut);
}

void CDVManage::OnComponentCreated()
{
    IComponentDV* dv = GetComponent();
    if (dv == nullptr || m_pManage == nullptr) {
        return;
    }
    dv->SetSyncMode(m_pManage->m_dwSyncWord, 0);
    dv->SetCaptureWindow(m_pManage->m_hMainWnd, &m_pManage->m_bCaptureHide);
    if (!m_pManage->IsSubConf()) {
        dv->SetFrameWindow(m_pManage->m_hMainWnd);
    } else if (m_pManage->m_pMainConf != nullptr) {
        dv->SetFrameWindow(m_pManage->m_pMainConf->m_hMainWnd);
    }
}

void CDVManage::OnCommand(UINT aCommand, HMENU)
{
    IComponentDV* dv = GetComponent();
    if (dv == nullptr || m_pManage == nullptr) {
        return;
    }
    HWND main = m_pManage->m_hMainWnd;
    switch (aCommand) {
    case 40002:
    case 40003:
        ::SendMessageA(main, WM_COMMAND, kPaneDocuments, 0);
        dv->OpenDocument(1, aCommand == 40002 ? 1 : 2);
        break;
    case 40004:
        ::SendMessageA(main, WM_COMMAND, kPaneDocuments, 0);
        dv->ShareWhiteboard();
        break;
    case 40014:
        dv->SetSyncMode(m_pManage->m_dwSyncWord, 0);
        m_pManage->SynPresentorDV();
        break;
    default:
        break;
    }
}

int CDVManage::OnComponentNotify(int, void*)
{
    if (m_pManage != nullptr) {
        m_pManage->AlertModule(kPaneDocuments);
        m_pManage->StartFlashTimer();
    }
    return 0;
}

int CDVManage::ToggleFullScreen()
{
    if (m_pManage == nullptr) {
        return 0;
    }
    if (m_pManage->m_nUIType == kUITypeDocuments) {
        m_pManage->SetUIType(m_pManage->m_nPrevUIType, 1);
        m_pManage->m_StatusBar.ShowGetBackButton(FALSE);
    } else {
        ::SendMessageA(m_pManage->m_hMainWnd, WM_COMMAND, kLayoutDocuments, 0);
    }
    return 0;
}

int CDVManage::OnDVCommand(int aType, void* aData)
{
    KW_INFO_TRACE("CDVManage::OnDVCommand dwCmdType = " << aType);
    if (m_pManage == nullptr) {
        return 0;
    }
    CConfManage& manage = *m_pManage;
    const bool presenter = (manage.m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0;
    switch (aType) {
    case 121: {
        if (aData == nullptr) {
            break;
        }
        const VistorList* node = manage.m_ConfVLManage.FindVisitorList(CQuenSID(*static_cast<const DWORD*>(aData)));
        if (node != nullptr && (node->userInfo.GetRole() & KW_ROLE_PRESENTOR) != 0 && !presenter) {
            manage.GetPresentorPosition();
            manage.RequestPresentorDV();
        }
        break;
    }
    case 126:
        if (aData != nullptr) {
            CQuenSID& out = *static_cast<CQuenSID*>(aData);
            out = CQuenSID();
            if (const VistorList* latest = manage.m_ConfVLManage.GetLatestPresentor()) {
                out = latest->userInfo.GetUserId();
            }
        }
        break;
    case 127:
        ::SendMessageA(manage.m_hMainWnd, WM_COMMAND, kPanePlayer, 0);
        break;
    case 128:
        if (aData != nullptr) {
            *static_cast<DWORD*>(aData) = manage.m_nUIType == kUITypeDocuments ? 1 : 0;
        }
        break;
    case 129:
        if (presenter) {
            ::SendMessageA(manage.m_hMainWnd, WM_COMMAND, kCmdSynPosition, 1);
        } else {
            manage.GetPresentorPosition();
        }
        break;
    case 130:
        manage.m_bKeyboardHeld = 1;
        break;
    case 131:
        manage.m_bKeyboardHeld = 0;
        if (aData != nullptr && *static_cast<const DWORD*>(aData) != 0) {
            manage.ShowDocumentPane();
        }
        break;
    default:
        break;
    }
    return 0;
}

int CDVManage::ShowStatusTip(const CKwString* aText)
{
    if (m_pManage != nullptr && aText != nullptr) {
        m_pManage->m_StatusBar.SetStatusText(*aText);
    }
    return 0;
}

int CChatManage::QueryInterface(int aId, void** aOut)
{
    return Answer(aId, KW_IID_CONTAINER_CHAT, static_cast<IContainerChat*>(this), aOut)
               ? 0
               : CComponentManage::QueryInterface(aId, aOut);
}

int CChatManage::OnComponentNotify(int aKind, void*)
{
    if (m_pManage != nullptr && aKind == 1) {
        BottomNews(*m_pManage);
        m_pManage->StartFlashTimer();
    }
    return 0;
}

int CChatManage::ShowModule(int aInterfaceId)
{
    if (m_pManage == nullptr) {
        return 0;
    }
    if (aInterfaceId == KW_IID_COMPONENT_CHAT) {
        m_pManage->ShowBottomWindow(1);
    } else if (aInterfaceId == KW_IID_COMPONENT_QA) {
        m_pManage->ShowBottomWindow(2);
    }
    return 0;
}

int CChatManage::GetConferenceName(CKwString& aName)
{
    aName = m_pManage != nullptr ? m_pManage->m_ConfCreateInfo.m_strConfName : CKwString();
    return 0;
}

int CASManage::QueryInterface(int aId, void** aOut)
{
    return Answer(aId, KW_IID_CONTAINER_AS, static_cast<IContainerAS*>(this), aOut)
               ? 0
               : CComponentManage::QueryInterface(aId, aOut);
}

int CASManage::OnComponentNotify(int, void*)
{
    if (m_pManage != nullptr) {
        m_pManage->StartFlashTimer();
    }
    return 0;
}

int CASManage::ResumeVideo()
{
    if (m_pManage != nullptr) {
        m_pManage->m_VideoManage.Pause(FALSE, FALSE);
    }
    return 0;
}

int CASManage::ShowConference(int aShow)
{
    KW_INFO_TRACE("CASManage::ShowConference bShow = " << aShow);
    if (m_pManage == nullptr) {
        return 0;
    }
    HWND main = m_pManage->m_hMainWnd;
    const BOOL visible = main != nullptr && ::IsWindowVisible(main) ? TRUE : FALSE;
    if (visible == (aShow != 0 ? TRUE : FALSE)) {
        return 0;
    }
    m_pManage->m_VideoManage.Pause(aShow != 0 ? FALSE : TRUE, FALSE);
    ::ShowWindow(main, aShow != 0 ? SW_SHOW : SW_HIDE);
    if (aShow != 0) {
        m_pManage->LayoutVideoArea(m_pManage->m_hClientWnd, FALSE);
    }
    return 0;
}

DWORD CASManage::GetPlayerState()
{
    return m_pManage != nullptr ? static_cast<DWORD>(m_pManage->m_MPManage.QueryState(0)) : 0;
}

int CASManage::ToggleLocalAudio(DWORD)
{
    if (m_pManage == nullptr) {
        return 0;
    }
    VistorList* self = m_pManage->m_ConfVLManage.FindVisitorList(m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId());
    if (self != nullptr) {
        const bool on = (self->userInfo.GetStatus() & kLocalAudioOn) != 0;
        m_pManage->m_VLWindow.RequestOP(on ? IDM_POP_AUDIO_CANCEL : IDM_POP_ALLOW_AUDIO, self, FALSE);
    }
    return 0;
}

DWORD CASManage::IsLocalAudioOn()
{
    return m_pManage != nullptr ? (m_pManage->m_ConfCreateInfo.m_UserInfo.GetStatus() & kLocalAudioOn) : 0;
}

int CASManage::CanSpeak()
{
    if (m_pManage == nullptr || !m_pManage->m_VoiceManage.IsComponentReady()) {
        return 0;
    }
    const CQuenRosterInfo& self = m_pManage->m_ConfCreateInfo.m_UserInfo;
    if ((self.GetStatus() & kAudioAllowed) == 0) {
        return 0;
    }
    const DWORD role = self.GetRole();
    return (self.GetPri() & kSpeakRight) != 0 || CConfManage::IsHostRole(role) || CConfManage::IsPresentorRole(role)
               ? 1
               : 0;
}

HWND CASManage::GetMainWindow()
{
    return m_pManage != nullptr ? m_pManage->m_hMainWnd : nullptr;
}

int CASManage::GetConferenceName(CKwString& aName)
{
    aName = m_pManage != nullptr ? m_pManage->m_ConfCreateInfo.m_strConfName : CKwString();
    return 0;
}

int CMPManage::QueryInterface(int aId, void** aOut)
{
    return Answer(aId, KW_IID_CONTAINER_MEDIA, static_cast<IContainerMedia*>(this), aOut)
               ? 0
               : CComponentManage::QueryInterface(aId, aOut);
}

int CMPManage::OnComponentNotify(int, void*)
{
    if (m_pManage != nullptr) {
        m_pManage->AlertModule(kPanePlayer);
        m_pManage->StartFlashTimer();
    }
    return 0;
}

int CMPManage::ActivatePlayer(DWORD, DWORD)
{
    if (m_pManage != nullptr) {
        ::SendMessageA(m_pManage->m_hMainWnd, WM_COMMAND, kPanePlayer, 0);
        ::SendMessageA(m_pManage->m_hMainWnd, WM_COMMAND, kLayoutNormal, 0);
        m_pManage->RequestPresentorDV();
    }
    return 0;
}

DWORD CMPManage::GetShareState()
{
    return m_pManage != nullptr ? static_cast<DWORD>(m_pManage->m_ASManage.QueryState(0)) : 0;
}

int CMarkerManage::QueryInterface(int aId, void** aOut)
{
    if (aOut != nullptr && m_nMarkerId != 0 && aId == m_nMarkerId) {
        *aOut = &m_Marker;
        return 0;
    }
    return CComponentManage::QueryInterface(aId, aOut);
}

int CMarkerManage::OnComponentNotify(int, void*)
{
    if (m_pManage != nullptr) {
        if (m_nAlert != 0) {
            m_pManage->AlertModule(m_nAlert);
        }
        m_pManage->StartFlashTimer();
    }
    return 0;
}

CFTManage::CFTManage(CConfManage* aManage) : CMarkerManage(aManage, ".\\kwft.dll", KW_IID_CONTAINER_FT, kPaneFiles) {}

CQAManage::CQAManage(CConfManage* aManage) : CMarkerManage(aManage, ".\\kwqa.dll", KW_IID_CONTAINER_QA, 0) {}

int CQAManage::OnComponentNotify(int, void*)
{
    if (m_pManage != nullptr) {
        BottomNews(*m_pManage);
        if (IComponentChat* chat = m_pManage->m_ChatManage.GetFeature<IComponentChat>()) {
            chat->NotifyQANews();
        }
        m_pManage->StartFlashTimer();
    }
    return 0;
}

CPollingManage::CPollingManage(CConfManage* aManage)
    : CMarkerManage(aManage, ".\\kwpolling.dll", KW_IID_CONTAINER_POLLING, kPanePolling)
{}

CCBManage::CCBManage(CConfManage* aManage) : CMarkerManage(aManage, ".\\kwcb.dll", 0, kPaneBrowser) {}

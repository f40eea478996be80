// Sessions to components: the controller asks the server for the meeting's sessions, and each session that the
// server creates or announces gets its component created (or re-attached) by the manager of its type; a closed
// session's component goes with it.
#include "ComponentFeatures.h"
#include "ConfManage.h"
#include "KwError.h"
#include "KwLog.h"

namespace {

// Each value is a single bit, yet TargetOf compares the whole word. A combined value such as 0x30
// (voice plus video) therefore matches no case and gets no manager.
constexpr WORD kSessionChat = 0x4;
constexpr WORD kSessionFT = 0x8;
constexpr WORD kSessionVoice = 0x10;
constexpr WORD kSessionVideo = 0x20;
constexpr WORD kSessionDV = 0x100;
constexpr WORD kSessionPlayer = 0x200;
constexpr WORD kSessionQA = 0x400;
constexpr WORD kSessionAS = 0x800;
constexpr WORD kSessionPolling = 0x1000;
constexpr WORD kSessionCB = 0x4000;
// A component removed by the client itself: its session detaches locally and sends no request.
constexpr int kReasonRemovedLocally = 40398;

} // namespace

// The manager of a session type, with the component it makes and the window it gets; null manager: none.
struct CConfManage::CSessionTarget
{
    // Null is the default so that an empty target reads as "no manager"; CreateComponent and
    // OnSessionClose test this field before they use the target.
    CComponentManage* m_pManage = nullptr;
    int m_nInterfaceId = 0;
    int m_nComponentType = 0;
    HWND m_hParent = nullptr;
};

// Builds the target afresh on each call, so the window handle is the one the member holds at that
// moment. A component created before its window exists would get a null parent. The managers are
// members of this object, so the pointer must not outlive it.
CConfManage::CSessionTarget CConfManage::TargetOf(WORD aSessionType)
{
    switch (aSessionType) {
    case kSessionChat:
        return {&m_ChatManage, KW_IID_COMPONENT_CHAT, KW_COMPONENT_TYPE_CHAT, m_ChatWindow.m_hWnd};
    case kSessionFT:
        return {&m_FTManage, KW_IID_COMPONENT_FT, KW_COMPONENT_TYPE_FT, m_FTWindow.m_hWnd};
    // Voice and video ask for the same interface id; the component type and the manager tell them
    // apart.
    case kSessionVoice:
        return {&m_VoiceManage, KW_IID_COMPONENT_AV, KW_COMPONENT_TYPE_VOICE, m_VoiceWindow.m_hWnd};
    case kSessionVideo:
        return {&m_VideoManage, KW_IID_COMPONENT_AV, KW_COMPONENT_TYPE_VIDEO, m_AVWindow.m_hWnd};
    case kSessionDV:
        return {&m_DVManage, KW_IID_COMPONENT_DV, KW_COMPONENT_TYPE_DV, m_DVWindow.m_hWnd};
    case kSessionPlayer:
        return {&m_MPManage, KW_IID_COMPONENT_PLAYER, KW_COMPONENT_TYPE_PLAYER, m_MPWindow.m_hWnd};
    case kSessionQA:
        return {&m_QAManage, KW_IID_COMPONENT_QA, KW_COMPONENT_TYPE_QA, m_QAWindow.m_hWnd};
    case kSessionAS:
        return {&m_ASManage, KW_IID_COMPONENT_AS, KW_COMPONENT_TYPE_AS, m_ASWindow.m_hWnd};
    case kSessionPolling:
        return {&m_PollingManage, KW_IID_COMPONENT_POLLING, KW_COMPONENT_TYPE_POLLING, m_PollingWindow.m_hWnd};
    case kSessionCB:
        return {&m_CBManage, KW_IID_COMPONENT_CB, KW_COMPONENT_TYPE_CB, m_CBWindow.m_hWnd};
    default:
        return {};
    }
}

// Returns a pointer into m_SessionRequests, which is good until that container changes. If a type
// is listed twice, the first entry wins; a type that is not listed gives null, so callers must
// test the result.
CConfSessionRequest* CConfManage::FindSessionRequest(WORD aSessionType)
{
    for (CConfSessionRequest& request : m_ConfCreateInfo.m_SessionRequests) {
        if (request.m_dwSessionType == aSessionType) {
            return &request;
        }
    }
    return nullptr;
}

int CConfManage::CreateAllSessions()
{
    KW_INFO_TRACE("CreateAllSessions, Enter");
    // The three words of a request track its progress: [0] asked for or announced, [1] the session
    // exists on the server, [2] its component was made. CreateAllSessions, the two create
    // callbacks and OnSessionClose all rely on this meaning.
    for (CConfSessionRequest& request : m_ConfCreateInfo.m_SessionRequests) {
        // An entry of type 0 is empty. A non-zero word [0] means that an earlier pass asked for
        // the session or that OnSessionCreateIndication has already announced it, so asking again
        // would duplicate the request.
        if (request.m_dwSessionType == 0 || request.m_dwWords[0] != 0) {
            continue;
        }
        const CSessionKey key(static_cast<WORD>(request.m_dwSessionType), 0);
        // The mark is set before the call and stays after a failure; OnSessionClose is what
        // returns it to 0.
        request.m_dwWords[0] = 1;
        // With no conference object, an error code takes the place of the call's result, so both
        // kinds of failure go through the one branch below.
        const int result =
            m_pConference != nullptr
                ? m_pConference->CreateSession(key, 0, nullptr, m_ConfCreateInfo.m_UserInfo.GetExtension())
                : KW_CONF_CREATE_NO_CONFERENCE;
        // A failure does not stop the loop, so the other types still get their request. With
        // several failures m_nLastError ends up with the last one, and a later success does not
        // clear it.
        if (result != 0) {
            m_nLastError = result;
            request.m_dwWords[1] = 0;
            KW_ERROR_TRACE("CreateAllSessions Error");
            KW_ERROR_TRACE("sessionKey.nSessionType = " << static_cast<DWORD>(key.nSessionType));
        }
    }
    KW_INFO_TRACE("CreateAllSessions, Exit");
    // The value is 2 whatever the single requests returned; failures show in m_nLastError.
    return 2;
}

void CConfManage::OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString& aText,
                                         ISessionClient* aSession)
{
    KW_INFO_TRACE("CConfManage::OnSessionCreateConfirm, nSessionID="
                  << aKey.nSessionId << ", Type=" << aKey.nSessionType << ", userData=" << aText
                  << ", Result=" << (aResult == 0 ? "Success" : "Fail"));
    // Stored for success as well, so a confirmed session resets an earlier error to 0.
    m_nLastError = aResult;
    if (aResult != 0) {
        KW_INFO_TRACE("CConfManage::OnSessionCreateConfirm Error");
        return;
    }
    // A session this client asked for was created by the local user.
    const CQuenSID self = m_ConfCreateInfo.m_UserInfo.GetUserId();
    // The component is made before the request is looked up, so a type that is missing from the
    // list still gets one and only the bookkeeping is skipped.
    const int created = CreateComponent(aKey, aText, aSession, self);
    CConfSessionRequest* request = FindSessionRequest(aKey.nSessionType);
    if (request == nullptr) {
        return;
    }
    // The session exists even if its component failed. The words then read 1, 1, 0 instead of 1,
    // 1, 1.
    request->m_dwWords[1] = 1;
    if (created == 0) {
        request->m_dwWords[2] = 1;
    } else {
        KW_ERROR_TRACE("CreateComponent Error");
        KW_ERROR_TRACE("sessKey.nSessionType = " << aKey.nSessionType);
    }
}

// Takes the same path as the confirm, but the creator comes from the server and no result code has
// to be tested.
void CConfManage::OnSessionCreateIndication(const CQuenSID& aCreatorID, const CSessionKey& aKey, const CKwString& aText,
                                            ISessionClient* aSession)
{
    KW_INFO_TRACE("CConfManage::OnSessionCreateIndication, nSessionID=" << aKey.nSessionId << ", userData=" << aText
                                                                        << ", Type=" << aKey.nSessionType);
    const int created = CreateComponent(aKey, aText, aSession, aCreatorID);
    if (CConfSessionRequest* request = FindSessionRequest(aKey.nSessionType)) {
        // This client may never have asked for the session. Setting word [0] here keeps a later
        // CreateAllSessions from requesting it.
        request->m_dwWords[0] = 1;
        request->m_dwWords[1] = 1;
        if (created == 0) {
            request->m_dwWords[2] = 1;
        } else {
            KW_ERROR_TRACE("OnSessionCreateIndication Error");
            KW_ERROR_TRACE("sessKey.nSessionType = " << aKey.nSessionType);
        }
    }
    // The state moves on even if the component could not be made or the type is not in the request
    // list.
    m_nConfState = KW_CONF_STATE_SESSIONS_REQUESTED;
    if (aKey.nSessionType == kSessionChat) {
        ToggleBottomSplitter(TRUE);
    } else {
        UpdateNetworkIndicator();
    }
}

// Finds the component by session type alone; the session id plays no part, since there is one
// manager per type. Clearing all three words lets the next CreateAllSessions ask for this type
// again.
void CConfManage::OnSessionClose(int aReason, const CSessionKey& aKey, const CQuenSID&)
{
    m_nLastError = aReason;
    KW_INFO_TRACE("CConfManage::OnSessionClose");
    if (CComponentManage* manage = TargetOf(aKey.nSessionType).m_pManage) {
        manage->RemoveComponentBase(aReason);
    }
    if (CConfSessionRequest* request = FindSessionRequest(aKey.nSessionType)) {
        request->m_dwWords[0] = 0;
        request->m_dwWords[1] = 0;
        request->m_dwWords[2] = 0;
    }
}

// Returns 0 on success. A type without a manager leaves the initial KW_ERROR_FAILURE in place, and
// a re-attach hands its own result through.
int CConfManage::CreateComponent(const CSessionKey& aKey, const CKwString&, ISessionClient* aSession,
                                 const CQuenSID& aCreatorID)
{
    KW_INFO_TRACE("CConfManage::CreateComponent");
    int result = KW_ERROR_FAILURE;
    const CQuenSID creator = aCreatorID;
    const CQuenRosterInfo& self = m_ConfCreateInfo.m_UserInfo;
    const CSessionTarget target = TargetOf(aKey.nSessionType);
    if (CComponentManage* manage = target.m_pManage) {
        // Done ahead of the ready check, so that re-attaching and creating both start from FALSE.
        if (aKey.nSessionType == kSessionVideo) {
            m_VideoManage.SetAttached(FALSE);
        }
        bool fresh = false;
        // A ready component is kept and given the new session; making a second one would lose the
        // state of the first.
        if (manage->IsComponentReady()) {
            result = manage->ReattachComponent(aSession, &self);
        } else {
            fresh = true;
            // The manager reports success as non-zero, while this method's callers expect 0, so
            // the result is turned round: 1 becomes 0, and 0 becomes KW_ERROR_FAILURE.
            result =
                manage->CreateComponent(target.m_nInterfaceId, target.m_nComponentType, target.m_hParent, &aKey,
                                        aSession, &self, m_ConfCreateInfo.m_dwMeetingType, &creator, &aCreatorID) != 0
                    ? 0
                    : KW_ERROR_FAILURE;
        }
        // Also reached when the creation failed, which is why AfterComponent checks for a
        // component before it calls into one.
        AfterComponent(aKey.nSessionType, fresh);
    }
    // From here on the steps run for every outcome, even for a type without a manager. The same
    // value goes in both places because the role and privilege are being applied again, not
    // changed.
    ApplyRole(self.GetUserId(), self.GetRole(), self.GetRole());
    ApplyPrivilege(self.GetUserId(), self.GetPri(), self.GetPri());
    m_ToolBar.UpdateButtons();
    m_VLWindow.UpdateButtons();
    m_SubConfManage.UpdateSubConfList();
    return result;
}

void CConfManage::AfterComponent(WORD aSessionType, bool aFresh)
{
    const CConfCreateInfo& info = m_ConfCreateInfo;
    switch (aSessionType) {
    case kSessionChat:
    case kSessionQA:
        // Chat needs the Q&A window, but either session may come first. If chat comes first, qa is
        // null, window stays 0 and nothing happens; when Q&A is then created, both exist and the
        // link is made. A re-attached component skips this step.
        if (aFresh) {
            IComponentChat* chat = m_ChatManage.GetFeature<IComponentChat>();
            IComponentQA* qa = m_QAManage.GetFeature<IComponentQA>();
            const DWORD_PTR window = chat != nullptr && qa != nullptr ? qa->GetQAWindow() : 0;
            if (window != 0) {
                chat->SetQAWindow(window);
            }
        }
        break;
    case kSessionFT:
        // The feature pointer is used without a null test of its own, so the ready check has to
        // come first.
        if (m_FTManage.IsComponentReady()) {
            m_FTManage.GetFeature<IComponentFT>()->SetMaxUploadSize(info.m_dwUploadFileMaxSize, 0);
        }
        break;
    case kSessionVoice:
        m_VoiceManage.Show(1);
        break;
    case kSessionVideo:
        if (IComponentAV* video = m_VideoManage.GetFeature<IComponentAV>()) {
            video->SetVideoQuality(info.m_dwVideoQuality, 0);
            video->HandleAVCmd(info.m_dwVideoFullScreenFlag, 0);
            m_VideoManage.Show(1);
        }
        break;
    case kSessionPlayer:
        if (m_MPManage.IsComponentReady()) {
            m_MPManage.GetFeature<IComponentPlayer>()->SetMaxVideoFileSize(info.m_dwVideoFileMaxSize, 0);
        }
        break;
    default:
        break;
    }
}

void CConfManage::RemoveAllModules()
{
    SetUIType(0, 0);
    // These cancel requests go out while the voice and video components still exist, so they must
    // stay ahead of the removal loop. If the local user is not in the visitor list, there is no
    // node to act on and they are skipped.
    if (VistorList* self = m_ConfVLManage.FindVisitorList(m_ConfCreateInfo.m_UserInfo.GetUserId())) {
        m_VLWindow.RequestOP(IDM_POP_AUDIO_CANCEL, self, TRUE);
        m_VLWindow.RequestOP(IDM_POP_VIDEO_CANCEL, self, TRUE);
    }
    // Modules go in the order of this table. A new component manager needs a row here as well as a
    // case in TargetOf.
    const struct
    {
        CComponentManage* m_pManage;
        const char* m_Line;
    } modules[] = {
        {&m_CBManage, "Remove Brower module"},   {&m_FTManage, "Remove Filetransfer module"},
        {&m_DVManage, "Remove Docview module"},  {&m_ChatManage, "Remove Chat module"},
        {&m_QAManage, "Remove Q&A module"},      {&m_ASManage, "Remove AS module"},
        {&m_VoiceManage, "Remove Audio module"}, {&m_VideoManage, "Remove Vidoe module"},
        {&m_MPManage, "Remove Player module"},   {&m_PollingManage, "Remove Poll module"},
    };
    for (const auto& module : modules) {
        KW_INFO_TRACE(module.m_Line);
        // Called for each row without a ready check. The words of the session requests are left as
        // they are, unlike in OnSessionClose.
        module.m_pManage->RemoveComponentBase(kReasonRemovedLocally);
    }
    KW_INFO_TRACE("Remove Record module");
    // The recorder belongs to no session type, so it has no row above and is destroyed by its own
    // call.
    m_RecordManage.Destroy();
    KW_INFO_TRACE("Remove All module");
}

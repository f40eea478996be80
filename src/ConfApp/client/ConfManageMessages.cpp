// Conference messages between the participants: the units that reach the controller through the conference
// object, and the messages it sends itself (roll call, handclap, presenter synchronisation, layout and module
// requests). Units come from other participants: each acts only from a sender whose role allows it, and with
// values it checks.
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CCodeConvert.h"
#include "ConfManage.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwUserWindows.h"
#include "MeetCoreSound.h"
#include "QuenChannInfo.h"
#include "QuenConfChannRspn.h"
#include "QuenConfMsg.h"
#include "QuenConfOptRspn.h"
#include "QuenConfPduBase.h"
#include "QuenConfTipsInfo.h"
#include "QuenconfRostNum.h"

namespace {

constexpr DWORD kDataFromParticipant = 1;
constexpr DWORD kDataFromServer = 9;
constexpr UINT_PTR kHandclapTimer = 0x9000;
constexpr UINT kHandclapPeriod = 500;
constexpr int kHandclapTicks = 4;
constexpr UINT kMsgInvitation = 10025;
constexpr UINT kMsgInvitationAnswer = 10026;
constexpr UINT kMsgCalling = 10032;
constexpr UINT kMsgCallingResponse = 10033;
constexpr UINT kMsgTimeNotice = 10124;
constexpr UINT kMsgBulletin = 10125;
constexpr UINT kCmdSynPresentor = 40128;
constexpr int kBulletinWidth = 720;
constexpr int kBulletinShort = 22;
constexpr int kBulletinTall = 52;
// The module commands a type 4 may select, and the panes a type 2 may show.
constexpr DWORD kFirstModule = 40243;
constexpr DWORD kLastModule = 40250;
constexpr size_t kLayoutText = 30;
constexpr size_t kCallingText = 20;
constexpr size_t kBillingBuffer = 1024;

// The layout modes of a type 2 answer and the frame commands they send: -1 none; pane first or after.
struct CLayoutMode
{
    UINT m_nCommand;
    bool m_bPaneFirst; // OnOPShow before the command, else after it with the bottom window
    bool m_bPane;
};

const CLayoutMode kLayoutModes[] = {
    {40088, false, true}, // 0
    {40089, false, true}, // 1
    {40090, true, true}, // 2
    {40091, false, false}, {40092, false, false}, {40093, false, false}, {0, false, false}, // 6: nothing
    {40094, true, true}, // 7
    {40095, true, true}, // 8
};

// atoi over at most aCount characters: leading blanks and a sign, digits up to the first other character.
int ReadField(const CKwString& aText, size_t aStart, size_t aCount)
{
    char field[16] = {};
    const size_t n = std::min({aCount, sizeof(field) - 1, aText.size() > aStart ? aText.size() - aStart : 0});
    memcpy(field, aText.data() + aStart, n);
    return atoi(field);
}

CKwString Format2(int aFirst, int aSecond)
{
    char text[32];
    snprintf(text, sizeof(text), "%010d%010d", aFirst, aSecond);
    return text;
}

bool IsModule(DWORD aCommand)
{
    return aCommand >= kFirstModule && aCommand <= kLastModule;
}

} // namespace

// The role word the roster gives the node, or 0 when it is not in the meeting.
DWORD CConfManage::GetSenderRole(DWORD aNode) const
{
    const VistorList* node = m_ConfVLManage.FindVisitorListById(aNode);
    return node != nullptr ? node->userInfo.GetRole() : 0;
}

bool CConfManage::IsServerSource(const CQuenSID& aSource) const
{
    const DWORD word = aSource.GetBuffer();
    return word != 0 && (word == m_ServerID.GetBuffer() || word == m_TopServerID.GetBuffer());
}

int CConfManage::SendConfMsg(BYTE aType, DWORD aValue, const CKwString& aText, const CQuenSID* aDestination,
                             IConference* aConference)
{
    if (aConference == nullptr || aDestination == nullptr) {
        return -1;
    }
    KW_INFO_TRACE("CConfManage::SendConfMsg type = " << static_cast<unsigned>(aType) << ", dwVal = " << aValue
                                                     << ", strMsg = " << aText << " , destID = " << *aDestination);
    CQuenConfMsg unit(aType, aValue, aText);
    CKwMessageBlock block(unit.GetLength());
    if (unit.Encode(block) != 0) {
        return -1;
    }
    const CKwString bytes = block.FlattenChained();
    const int result = aConference->SendData(*aDestination, static_cast<DATA_Priority>(1), kDataFromParticipant,
                                             static_cast<DWORD>(bytes.size()), bytes.data());
    return result == 0 ? 0 : -1;
}

void CConfManage::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    KW_INFO_TRACE("CConfManage::OnChannelUpdate");
    if (aChannels == nullptr) {
        return;
    }
    for (WORD i = 0; i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        switch (aChannels[i].m_UpdateType) {
        case UPDATE_TYPE_ADD:
            m_ChannelList.Add(channel);
            break;
        case UPDATE_TYPE_REMOVE:
            m_ChannelList.Remove(channel);
            break;
        case UPDATE_TYPE_MODIFY:
            m_ChannelList.Update(channel);
            break;
        default:
            break;
        }
        if (channel.GetName() == "def_channel_all") {
            m_AllChannelID = channel.GetChannelId();
        } else if (channel.GetName() == "def_channel_alluser") {
            m_AllUserChannelID = channel.GetChannelId();
        }
    }
}

void CConfManage::OnReceiveData(const CQuenSID&, const CQuenSID& aSrcID, DATA_Priority, DWORD aDataFlag, DWORD aLength,
                                const char* aData)
{
    KW_INFO_TRACE("CConfManage::OnReceiveData from user=" << aSrcID << " DataLength=" << aLength);
    if (aLength == 0 || aData == nullptr) {
        return;
    }
    if (aDataFlag != kDataFromParticipant && aDataFlag != kDataFromServer) {
        return;
    }
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CQuenConfPduBase* decoded = nullptr;
    if (CQuenConfPduBase::DecodePdu(block, decoded) != 0 || decoded == nullptr) {
        KW_INFO_TRACE("CConfManage::OnReceiveData OUT");
        return;
    }
    // The unit is the caller's to delete.
    std::unique_ptr<CQuenConfPduBase> unit(decoded);
    try {
        if (aDataFlag == kDataFromServer) {
            KW_INFO_TRACE("CConfManage::OnReceiveData From Server.");
            // Any participant may mark its data as the server's: only the server's own identifier counts.
            if (!IsServerSource(aSrcID)) {
                KW_WARNING_TRACE("CConfManage::OnReceiveData, server data from a participant dropped, src=" << aSrcID);
            } else if (unit->GetType() == QUEN_CONF_NEED_CREATE_SESSION) {
                CreateAllSessions();
                m_nConfState = KW_CONF_STATE_SESSIONS_REQUESTED;
                UpdateNetworkIndicator();
            }
        } else {
            HandleConfUnit(*unit, aSrcID);
        }
    } catch (...) {
        KW_ERROR_TRACE("CConfManage::OnReceiveData catch(...)");
    }
    KW_INFO_TRACE("CConfManage::OnReceiveData OUT");
}

void CConfManage::HandleConfUnit(CQuenConfPduBase& aUnit, const CQuenSID& aSrcID)
{
    switch (aUnit.GetType()) {
    case QUEN_CONF_MSG:
        HandleConfMsg(static_cast<CQuenConfMsg&>(aUnit), aSrcID);
        break;
    case QUEN_CONF_TIPS_INFO: {
        const CQuenConfTipsInfo& tips = static_cast<CQuenConfTipsInfo&>(aUnit);
        KW_INFO_TRACE(">>>>>>Conf TipInfo");
        if (tips.GetTipsType() == 1 && IsHostRole(m_ConfCreateInfo.m_UserInfo.GetRole())) {
            const CKwString& utf8 = tips.GetTipsInfo();
            const size_t n = std::min(utf8.size(), kBillingBuffer - 1);
            CCodeConvert convert(utf8.data(), static_cast<int>(n), CCodeConvert::KIND_UTF8);
            const char* ansi = convert.GetAnsi();
            const CKwString text = ansi != nullptr ? CKwString(ansi) : CKwString();
            KW_INFO_TRACE("BILLING:" << text);
            m_StatusBar.SetStatusText(text);
        } else if (tips.GetTipsType() == 2) {
            KW_INFO_TRACE("TIME OUT:" << tips.GetTipsInfo());
            PostMessageA(m_hMainWnd, kMsgTimeNotice, 0, atoi(tips.GetTipsInfo().c_str()));
        }
        break;
    }
    case QUEN_CONF_OPT_RSPN: {
        const CQuenConfOptRspn& option = static_cast<CQuenConfOptRspn&>(aUnit);
        KW_INFO_TRACE(">>>>>>Lock Conference Response");
        if (option.GetOptResult() == 0) {
            m_bLocked = (option.GetOptType() & 1u) != 0 ? 1 : 0;
            m_ToolBar.UpdateButtons();
        }
        break;
    }
    case QUEN_CONF_ROSTER_NUMBER: {
        const CQuenconfRostNum& number = static_cast<CQuenconfRostNum&>(aUnit);
        KW_INFO_TRACE("CConfManage::OnReceiveData QUEN_CONF_ROSTER_NUMBER, num=" << number.GeTtotalNum());
        m_nRosterTotal = number.GeTtotalNum();
        m_VLWindow.UpdateTitle(m_nRosterTotal);
        break;
    }
    case QUEN_CONF_CHANN_RSPN:
        KW_INFO_TRACE(">>>>>>AV Response");
        OnChannelAnswer(static_cast<CQuenConfChannRspn&>(aUnit));
        break;
    default:
        break;
    }
}

// The server gives (3) or takes back (4) the local user's microphone or camera.
void CConfManage::OnChannelAnswer(const CQuenConfChannRspn& aAnswer)
{
    const BYTE channel = aAnswer.GetChanType();
    const bool voice = channel == 1 || channel == 2;
    const bool video = channel == 1 || channel == 3;
    const DWORD self = m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    for (WORD i = 0; i < aAnswer.GetInfoNum(); ++i) {
        CQuenChannInfo record;
        if (aAnswer.GetChannInfo(i, record) != 0) {
            continue;
        }
        const DWORD node = record.m_Sid.GetBuffer();
        VistorList* local = m_ConfVLManage.FindVisitorListById(node);
        if (local == nullptr || local->userInfo.GetUserId().GetBuffer() != self) {
            // Another participant's answer is the sub-conference panel's, which keeps nothing of it.
            continue;
        }
        KW_INFO_TRACE(
            ">>>>>>AV Response for Main Conference UserID=" << node << " ChanType=" << static_cast<unsigned>(channel));
        const BYTE operation = record.m_byType;
        if (operation != 3 && operation != 4) {
            continue;
        }
        const bool give = operation == 3;
        if (voice) {
            if (IComponentAV* av = m_VoiceManage.GetComponentAV()) {
                if (give) {
                    av->PassMicro(self);
                    m_bMicOn = 1;
                    KW_INFO_TRACE("CConfManage::OnReceiveData PassMicro " << local->userInfo.GetImUserName());
                } else {
                    av->PassBackMicro(self);
                    m_bMicOn = 0;
                    KW_INFO_TRACE("CConfManage::OnReceiveData PassBackMicro " << local->userInfo.GetImUserName());
                }
            }
        }
        VistorList* camera = local->pChildList ? local->pChildList->GetHead() : nullptr;
        if (video && camera != nullptr) {
            if (IComponentAV* av = m_VideoManage.GetComponentAV()) {
                const DWORD id = camera->userInfo.GetUserId().GetBuffer();
                const DWORD user = CConfVLManage::GetDisplayNodeUserId(camera);
                if (give) {
                    av->StartUserVideo(id, user);
                    m_bVideoOn = 1;
                    KW_INFO_TRACE("CConfManage::OnReceiveData StartVideo " << camera->userInfo.GetImUserName());
                } else {
                    av->StopUserVideo(id, user);
                    m_bVideoOn = 0;
                    KW_INFO_TRACE("CConfManage::OnReceiveData CloseVideo " << camera->userInfo.GetImUserName());
                }
            }
        }
    }
}

void CConfManage::HandleConfMsg(const CQuenConfMsg& aMsg, const CQuenSID& aSrcID)
{
    const BYTE type = aMsg.GetMsgType();
    const DWORD sender = aSrcID.GetBuffer();
    const CKwString& text = aMsg.GetMsg();
    KW_INFO_TRACE("CConfManage::OnReceiveData QUEN_CONF_MSG GetMsgType = " << static_cast<unsigned>(type));
    const DWORD senderRole = GetSenderRole(sender);
    const bool fromLeader = IsHostRole(senderRole) || (senderRole & KW_ROLE_PRESENTOR) != 0;
    switch (type) {
    case 1:
        if (sender != 0 && m_pConference != nullptr) {
            char answer[40];
            snprintf(answer, sizeof(answer), "%010d%010d%010d", m_nUIType, static_cast<int>(m_dwSelectedPane),
                     m_nBottomShow);
            SendConfMsg(2, 0, answer, &aSrcID, m_pConference);
        }
        break;
    case 2:
        OnLayoutAnswer(text);
        break;
    case 3:
        if (m_pConference != nullptr && sender != 0) {
            SendConfMsg(4, m_ToolBar.GetSelectedCommand(), CKwString(), &aSrcID, m_pConference);
        }
        break;
    case 4:
        // Anything else would let any participant run any command of the frame (leave, report, lock...).
        if (!IsModule(aMsg.GetVal()) || !fromLeader) {
            KW_WARNING_TRACE("CConfManage::OnReceiveData, module selection dropped, command="
                             << aMsg.GetVal() << ", from=" << sender << ", role=" << senderRole);
            break;
        }
        m_ToolBar.SelectCommand(aMsg.GetVal());
        SendMessageA(m_hMainWnd, WM_COMMAND, aMsg.GetVal(), 0);
        break;
    case 5:
        if (!IsHostRole(senderRole)) {
            KW_WARNING_TRACE("CConfManage::OnReceiveData, invitation from a non-host dropped, from=" << sender);
            break;
        }
        // The invitation names the sub-conference by its conference id, as the inviter sends it.
        if (CSubConfInfo* entry = m_SubConfList.FindById(text)) {
            PostMessageA(m_hMainWnd, kMsgInvitation, sender, reinterpret_cast<LPARAM>(entry));
        }
        break;
    case 6:
    case 7:
        PostMessageA(m_hMainWnd, kMsgInvitationAnswer, sender, type == 6 ? 1 : 0);
        break;
    case 9:
        KW_INFO_TRACE("CConfManage::OnReceiveData Receice Msg = " << 9);
        if (!m_SubConfManage.IsSubConfActive()) {
            SendHandclap(FALSE);
        }
        break;
    case 10:
        KW_INFO_TRACE("CConfManage::OnReceiveData Receice Msg = " << 10);
        if (!IsHostRole(senderRole) && sender != m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer()) {
            KW_WARNING_TRACE("CConfManage::OnReceiveData, roll call from a non-host dropped, from=" << sender);
            break;
        }
        OnCalling(text, &aSrcID);
        break;
    case 11:
        KW_INFO_TRACE("CConfManage::OnReceiveData Receice Msg = " << 11);
        OnCallingResponse(&aSrcID);
        break;
    case 12:
        KW_INFO_TRACE("CConfManage::OnReceiveData Receice Msg = " << 12);
        m_dwSyncWord = aMsg.GetVal();
        m_StatusBar.SetSynWindowState(m_dwSyncWord != 0 ? TRUE : FALSE);
        if ((m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0) {
            m_dwSyncWord = m_dwSyncWord == 0 ? 1 : 0;
            SendMessageA(m_hMainWnd, WM_COMMAND, kCmdSynPresentor, 0);
        }
        break;
    case 16:
    case 17:
        // Only a host shows or clears the bulletin.
        if (!IsHostRole(senderRole)) {
            KW_WARNING_TRACE("CConfManage::OnReceiveData, bulletin from a non-host dropped, from=" << sender);
            break;
        }
        if (type == 16) {
            OnBulletinReceived(text);
        } else {
            OnBulletinCleared();
        }
        break;
    case 13:
        KW_INFO_TRACE("CConfManage::OnReceiveData Receice Msg = " << 13);
        m_dwPositionWord = aMsg.GetVal();
        m_StatusBar.SetSynWindowState(m_dwPositionWord != 0 ? TRUE : FALSE);
        break;
    default:
        break;
    }
}

void CConfManage::OnLayoutAnswer(const CKwString& aText)
{
    if (aText.size() < kLayoutText) {
        return;
    }
    const int mode = ReadField(aText, 0, 10);
    const int pane = ReadField(aText, 10, 10);
    const int bottom = ReadField(aText, 20, 10);
    const bool known = mode >= 0 && mode < static_cast<int>(std::size(kLayoutModes));
    const CLayoutMode* layout = known ? &kLayoutModes[mode] : nullptr;
    // The answer steers this window: a pane or bottom window it does not have is refused, not shown.
    if (layout != nullptr && layout->m_bPane && !IsModule(static_cast<DWORD>(pane))) {
        KW_WARNING_TRACE("CConfManage::OnReceiveData, layout answer with pane " << pane << " dropped");
        return;
    }
    const bool bottomShown = layout != nullptr && layout->m_bPane && !layout->m_bPaneFirst;
    if (bottomShown && bottom != 1 && bottom != 2) {
        KW_WARNING_TRACE("CConfManage::OnReceiveData, layout answer with bottom window " << bottom << " dropped");
        return;
    }
    const BOOL visible = IsWindowVisible(m_hMainWnd);
    const bool subOpen = IsSubConfWindowOpen();
    if (!visible && !subOpen) {
        ShowWindow(m_hMainWnd, SW_SHOW);
    }
    if (layout != nullptr && layout->m_nCommand != 0) {
        if (layout->m_bPaneFirst) {
            OnOPShow(static_cast<DWORD>(pane));
        }
        SendMessageA(m_hMainWnd, WM_COMMAND, layout->m_nCommand, 0);
        if (bottomShown) {
            OnOPShow(static_cast<DWORD>(pane));
            ShowBottomWindow(bottom);
        }
    }
    if (!visible) {
        ShowWindow(m_hMainWnd, SW_HIDE);
    }
    if (!subOpen) {
        StartFlashTimer();
    }
}

int CConfManage::Calling(BOOL aStart, int aTimeLimit)
{
    KW_INFO_TRACE("CConfManage::Calling bStart = " << aStart << " TimeLimit = " << aTimeLimit << " UserId = "
                                                   << m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer());
    // Each roll call counts its own answers, one a node.
    m_RollCallAnswers.clear();
    m_bCallingRunning = aStart ? 1 : 0;
    const int result = SendConfMsg(10, 0, Format2(aStart ? 1 : 0, aTimeLimit), &m_AllUserChannelID, m_pConference);
    if (result != 0) {
        KW_ERROR_TRACE("CConfManage::Send Calling Message Error.");
    }
    return result;
}

void CConfManage::OnCalling(CKwString aText, const CQuenSID* aSource)
{
    if (aSource == nullptr || aSource->GetBuffer() == m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer() ||
        aText.size() < kCallingText) {
        return;
    }
    const int start = ReadField(aText, 0, 10);
    const int limit = ReadField(aText, 10, 10);
    KW_INFO_TRACE("CConfManage::OnCalling bStart = " << start << " TimeLimit = " << limit
                                                     << " UserId = " << aSource->GetBuffer());
    CKwCallingNotice notice;
    notice.m_nStart = start;
    notice.m_nTimeLimit = limit;
    notice.m_dwCaller = aSource->GetBuffer();
    const LONGLONG address = aSource->GetVirtualIP();
    memcpy(notice.m_VirtualIP, &address, sizeof(notice.m_VirtualIP));
    // The frame frees the block; without a frame to take it, nothing is made.
    if (!IsWindow(m_hMainWnd)) {
        KW_WARNING_TRACE("CConfManage::OnCalling, no frame for the roll call, from=" << aSource->GetBuffer());
        return;
    }
    auto* block = new CKwCallingNotice(notice);
    SendMessageA(m_hMainWnd, kMsgCalling, reinterpret_cast<WPARAM>(block), 0);
}

int CConfManage::CallingResponse(CQuenSID aCaller)
{
    KW_INFO_TRACE("CConfManage::CallingResponse.");
    const int result = SendConfMsg(11, 0, CKwString(), &aCaller, m_pConference);
    if (result != 0) {
        KW_ERROR_TRACE("CConfManage::Send CallingResponse Message Error.");
    }
    return result;
}

void CConfManage::OnCallingResponse(const CQuenSID* aSource)
{
    if (aSource == nullptr) {
        return;
    }
    const DWORD node = aSource->GetBuffer();
    KW_INFO_TRACE("CConfManage::OnCallingResponse From UserID = " << node);
    // An answer counts for a roll call of ours, once a node.
    if (m_bCallingRunning == 0 ||
        std::find(m_RollCallAnswers.begin(), m_RollCallAnswers.end(), node) != m_RollCallAnswers.end()) {
        KW_WARNING_TRACE("CConfManage::OnCallingResponse, answer not counted, from=" << node);
        return;
    }
    m_RollCallAnswers.push_back(node);
    SendMessageA(m_hMainWnd, kMsgCallingResponse, node, 0);
}

void CConfManage::SendHandclap(BOOL aSend)
{
    if (aSend && SendConfMsg(9, 0, CKwString(), &m_AllUserChannelID, m_pConference) != 0) {
        KW_ERROR_TRACE("CMainFrame::Send Handclap Message Error.");
        return;
    }
    if (m_nHandclapTimer == 0) {
        m_nHandclapCount = kHandclapTicks;
        m_nHandclapTimer = SetTimer(m_hMainWnd, kHandclapTimer, kHandclapPeriod, nullptr);
    }
}

void CConfManage::PlayHandclap()
{
    if (m_nHandclapCount == 0) {
        if (m_nHandclapTimer != 0) {
            KillTimer(m_hMainWnd, kHandclapTimer);
            m_nHandclapTimer = 0;
            MeetCorePlaySound(nullptr);
        }
        return;
    }
    if (m_nHandclapCount == kHandclapTicks) {
        const CKwString path = m_strHostFolder + "Handclap.wav";
        KW_INFO_TRACE("CConfManage::Play handclap File : " << path);
        if (!MeetCorePlaySound(path.c_str())) {
            KW_WARNING_TRACE("CConfManage::Play Sound Failed. File = " << path);
        }
    }
    --m_nHandclapCount;
}

int CConfManage::SynPresentorDV()
{
    if (m_AllUserChannelID.GetBuffer() == 0) {
        return -1;
    }
    const int result = SendConfMsg(12, m_dwSyncWord, CKwString(), &m_AllUserChannelID, m_pConference);
    if (result != 0) {
        KW_ERROR_TRACE("CConfManage::Send SynPresentorDV Message Error.");
    }
    return result;
}

int CConfManage::SynPresentorPosition()
{
    if (m_AllUserChannelID.GetBuffer() == 0) {
        return -1;
    }
    const int result = SendConfMsg(13, m_dwPositionWord, CKwString(), &m_AllUserChannelID, m_pConference);
    if (result != 0) {
        KW_ERROR_TRACE("CConfManage::Send SynPresentorPosition Message Error.");
    }
    return result;
}

int CConfManage::GetPresentorPosition()
{
    KW_INFO_TRACE("CConfManage::GetPresentorPosition");
    if ((m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0) {
        return 1;
    }
    const VistorList* presenter = m_ConfVLManage.GetLatestPresentor();
    if (m_AllUserChannelID.GetBuffer() == 0 || presenter == nullptr) {
        return 0;
    }
    return SendConfMsg(1, 0, CKwString(), &presenter->userInfo.GetUserId(), m_pConference) == 0 ? 1 : 0;
}

void CConfManage::RequestPresentorDV()
{
    if (!IsPlainAttendee(m_ConfCreateInfo.m_UserInfo.GetRole())) {
        return;
    }
    const VistorList* presenter = m_ConfVLManage.GetLatestPresentor();
    if (m_AllUserChannelID.GetBuffer() != 0 && presenter != nullptr) {
        SendConfMsg(3, 0, CKwString(), &presenter->userInfo.GetUserId(), m_pConference);
    }
}

void CConfManage::OnBulletinReceived(const CKwString& aText)
{
    CBulletinMsg bulletin;
    if (!bulletin.Decode(reinterpret_cast<const BYTE*>(aText.data()), static_cast<DWORD>(aText.size()))) {
        return;
    }
    if (bulletin.IsSame(m_CurBulletin)) {
        return;
    }
    std::vector<CConfManage*> shown;
    if (IsSubConfWindowOpen()) {
        shown.push_back(m_pSubConf);
    }
    shown.push_back(this);
    for (CConfManage* manage : shown) {
        manage->m_CurBulletin = bulletin;
        manage->PlaceBulletinWindow(0, bulletin.m_nFontSize == CBulletinMsg::kSmallFont ? TRUE : FALSE);
        manage->m_BulletinShowDlg.SetMsg(bulletin);
        manage->m_BulletinShowDlg.ShowBulletin(100, TRUE);
    }
}

void CConfManage::OnBulletinCleared()
{
    std::vector<CConfManage*> shown;
    if (IsSubConfWindowOpen()) {
        shown.push_back(m_pSubConf);
    }
    shown.push_back(this);
    for (CConfManage* manage : shown) {
        if (manage->m_BulletinShowDlg.IsWindow()) {
            manage->m_BulletinShowDlg.ShowWindow(SW_HIDE);
        }
        manage->m_CurBulletin.Reset();
    }
}

void CConfManage::PlaceBulletinWindow(DWORD, BOOL aShort)
{
    HWND strip = m_BulletinShowDlg.m_hWnd;
    if (strip == nullptr || m_hMainWnd == nullptr) {
        return;
    }
    ::SetParent(strip, m_hMainWnd);
    ::SetWindowLongW(strip, GWL_STYLE, (::GetWindowLongW(strip, GWL_STYLE) & ~WS_THICKFRAME) | WS_CHILD);
    ::SetWindowLongW(strip, GWL_EXSTYLE, ::GetWindowLongW(strip, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    RECT main{};
    ::GetClientRect(m_hMainWnd, &main);
    ::SetWindowPos(strip, HWND_TOP, main.right - 2 - kBulletinWidth, 3, kBulletinWidth,
                   aShort ? kBulletinShort : kBulletinTall, SWP_SHOWWINDOW);
}

void CConfManage::ClearBulletin()
{
    m_CurBulletin.Reset();
    m_CurBulletin.m_strId.clear();
    m_strBulletinID.clear();
    m_dwBulletinSender = 0;
}

void CConfManage::OnBulletinMsg(const CBulletinMsg& aBulletin)
{
    KW_INFO_TRACE("CConfManage::OnBulletinMsg pMsg = " << static_cast<const void*>(&aBulletin));
    if (IsSubConfWindowOpen()) {
        m_pSubConf->OnBulletinMsg(aBulletin);
    }
    m_CurBulletin = aBulletin;
    SendMessageA(m_hMainWnd, kMsgBulletin, reinterpret_cast<WPARAM>(&m_CurBulletin), 0);
    KW_INFO_TRACE("CConfManage::OnBulletinMsg OUT");
}

#include "CAsMgrData.h"

#include "KwLog.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"

namespace {

// The session option the engine passes on (the session's unit size).
constexpr DWORD kUnitSizeOption = 4358;
constexpr DWORD kUnitFlag = 2;
constexpr BYTE kChannelDefault = 30;
constexpr BYTE kChannelSharing = 13;

} // namespace

void CAsMgrData::SetSession(ISessionClient* aSession)
{
    CKwMutexGuard guard(m_SendLock);
    if (aSession != nullptr)
        aSession->AddReference();
    if (m_pSession != nullptr)
        m_pSession->ReleaseReference();
    m_pSession = aSession;
}

void CAsMgrData::SetEnrolled(int aEnrolled)
{
    CKwMutexGuard guard(m_SendLock);
    m_bEnrolled = aEnrolled;
}

int CAsMgrData::SendUnit(const CQuenSID& aDst, const CAsUnit& aUnit, DATA_Priority aPriority)
{
    std::string bytes;
    if (AsWriteUnit(aUnit, bytes) != 0)
        return AS_ERROR_FAILURE;
    CKwMutexGuard guard(m_SendLock);
    if (m_pSession == nullptr)
        return AS_ERROR_FAILURE;
    return m_pSession->SendData(aDst, aPriority, kUnitFlag, static_cast<DWORD>(bytes.size()), bytes.data());
}

int CAsMgrData::SendToShareChannel(DATA_Priority aPriority, DWORD aFlag, DWORD aLength, const char* aData)
{
    CKwMutexGuard guard(m_SendLock);
    if (m_pSession == nullptr || m_bEnrolled == 0)
        return 1;
    return m_pSession->SendData(m_ShareChannelSid, aPriority, aFlag, aLength, aData);
}

int CAsMgrData::SendToDefaultChannel(DATA_Priority aPriority, DWORD aFlag, DWORD aLength, const char* aData)
{
    CKwMutexGuard guard(m_SendLock);
    if (m_pSession == nullptr || m_bEnrolled == 0)
        return 1;
    return m_pSession->SendData(m_DefaultChannelSid, aPriority, aFlag, aLength, aData);
}

int CAsMgrData::JoinASChannel()
{
    KW_INFO_TRACE("AS.CAsMgrComp::JoinASChannel ChannelID:" << m_ShareChannelSid);
    CAsUnit unit;
    unit.m_Type = AS_UNIT_CHANNEL;
    unit.m_State = 1;
    unit.m_Sid = m_OwnSid;
    return SendUnit(m_ServerSid, unit, DATA_PRIORITY_LOW) == 0 ? 1 : 0;
}

int CAsMgrData::LeaveASChannel()
{
    KW_INFO_TRACE("AS.CAsMgrComp::LeaveASChannel ChannelID : " << m_ShareChannelSid);
    CAsUnit unit;
    unit.m_Type = AS_UNIT_CHANNEL;
    unit.m_State = 0;
    unit.m_Sid = m_OwnSid;
    return SendUnit(m_ServerSid, unit, DATA_PRIORITY_LOW) == 0 ? 1 : 0;
}

void CAsMgrData::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID, const CQuenSID&)
{
    KW_INFO_TRACE("AS.CAsMgrData::OnEnrollConfirm, UserID = " << aUserID);
    if (aResult != 0)
        return;
    SetEnrolled(1);
    m_Users.clear();
    m_OwnSid = aUserID;
    m_ServerSid = aServerID;
}

void CAsMgrData::OnDetach(int)
{
    KW_INFO_TRACE("AS.CAsMgrData::OnDetach");
    SetEnrolled(0);
    m_Users.clear();
    if (m_pSession != nullptr) {
        (void)m_pSession->OpenWith(nullptr);
        SetSession(nullptr);
    }
    ChangeWorkMode(AS_MODE_NONE);
}

void CAsMgrData::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    OnRosterUpdate(aCount, aRoster);
}

void CAsMgrData::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        if (aChannels[i].m_UpdateType != UPDATE_TYPE_ADD)
            continue;
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (channel.GetChannelType() == kChannelDefault && channel.GetName() == "def_channel_all") {
            m_DefaultChannelSid = channel.GetChannelId();
        } else if (channel.GetChannelType() == kChannelSharing) {
            KW_INFO_TRACE("AS.CAsChannel::OnChannelUpdate.UPDATE_TYPE_ADD");
            KW_INFO_TRACE("AS.ChannelID new =" << channel.GetChannelId() << " old=" << m_ShareChannelSid);
            m_ShareChannel = channel;
            m_ShareChannelSid = channel.GetChannelId();
        }
    }
}

void CAsMgrData::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD aDataFlag, DWORD aLength,
                               const char* aData)
{
    ProcReceiveData(aSrcID, aDataFlag, aLength, aData);
}

void CAsMgrData::ProcReceiveData(const CQuenSID& aSource, DWORD aId, DWORD aLength, const char* aData)
{
    if (aSource.GetBuffer() == m_OwnSid.GetBuffer()) {
        KW_WARNING_TRACE("CAsMgrData::ProcReceiveData >> Ignore date from self");
        return;
    }
    const DWORD type = AsUnitType(aData, aLength);
    CAsUnit unit;
    switch (type) {
    case AS_UNIT_SHARE:
        if (AsReadUnit(aData, aLength, unit) == 0)
            OnStartAnswer(aSource, unit.m_State);
        break;
    case AS_UNIT_INPUT:
        if (AsReadUnit(aData, aLength, unit) == 0)
            ProcKeybMouseData(aSource, unit);
        break;
    case AS_UNIT_CLIPBOARD:
        if (AsReadUnit(aData, aLength, unit) == 0)
            ProcClipboardData(aSource, unit);
        break;
    case AS_UNIT_COMMENT:
        if (AsReadUnit(aData, aLength, unit) == 0)
            ProcCommentData(aSource, std::string(aData, aLength));
        break;
    case AS_UNIT_CONTROL:
        if (!m_bNotifyOpen && m_nCtrlState != AS_CTRL_ACTIVE)
            m_PartnerSid = aSource;
        if (AsReadUnit(aData, aLength, unit) == 0)
            ProcCtrlData(aSource, unit);
        break;
    case AS_UNIT_NOTIFY:
        if (AsReadUnit(aData, aLength, unit) == 0)
            ProcNotifyData(aSource, unit.m_State);
        break;
    case AS_UNIT_SCREEN:
        KW_INFO_TRACE("AS.CAsMgrData::ProcReceiveData Get Screen Info.");
        [[fallthrough]];
    case AS_UNIT_PICTURE: {
        IVideoEngineBrowse* engine = m_nWorkMode == AS_MODE_BROWSE ? IVideoEngineBrowse::Instance() : nullptr;
        if (engine != nullptr)
            engine->InputData(aData, aLength, aId);
        else
            KW_INFO_TRACE("AS.CAsMgrData::ProcReceiveData pVEB == NULL");
        break;
    }
    case AS_UNIT_KEYFRAME:
        ProcGenereteIFrameData();
        break;
    default:
        KW_WARNING_TRACE("AS/CAsMgrData::OnReceiveData() Unkown Data Type");
        break;
    }
}

void CAsMgrData::ProcGenereteIFrameData()
{
    KW_INFO_TRACE("AS.CAsMgrData::ProcGenereteIFrameData()");
    if (m_nWorkMode != AS_MODE_SHARE)
        return;
    if (IVideoEngineShare* engine = ShareEngine())
        engine->MakeKeyFrame();
}

void CAsMgrData::ProcNotifyData(const CQuenSID& aSource, BYTE aState)
{
    KW_WARNING_TRACE("CAsMgrData::ProcNotifyData TYPE = " << static_cast<unsigned>(aState)
                                                          << "CurMode = " << m_nWorkMode << " SrcID = " << aSource);
    if (aState == AS_NOTIFY_OPEN) {
        // Only a presenter orders the viewers open; the one who did is the only one who may close them.
        if ((GetUserRoleById(aSource.GetBuffer()) & AS_ROLE_PRESENTER) == 0) {
            KW_WARNING_TRACE(
                "AS.CAsMgrData::ProcNotifyData, open order from a non-presenter dropped, SrcID = " << aSource);
            return;
        }
        m_PartnerSid = aSource;
        if (m_nWorkMode == AS_MODE_BROWSE)
            return;
        m_SharerSid = aSource;
        if (m_nSubState == 2) {
            m_bDeferredBrowse = true;
            return;
        }
        // Sharing of our own ends, with our viewers told, before we watch someone else's.
        if (m_nWorkMode == AS_MODE_SHARE)
            ChangeWorkMode(AS_MODE_NONE);
        JoinASChannel();
        ChangeWorkMode(AS_MODE_BROWSE);
    } else if (aState == AS_NOTIFY_CLOSE) {
        if (aSource.GetBuffer() != m_SharerSid.GetBuffer()) {
            KW_WARNING_TRACE(
                "AS.CAsMgrData::ProcNotifyData, close order from one not sharing dropped, SrcID = " << aSource);
            return;
        }
        m_PartnerSid = aSource;
        m_SharerSid = CQuenSID();
        m_bDeferredBrowse = false;
        ChangeWorkMode(AS_MODE_NONE);
    }
}

int CAsMgrData::OnSendData1(DWORD aFlag, DWORD aLength, const char* aData)
{
    return SendToShareChannel(DATA_PRIORITY_HIGH, aFlag, aLength, aData);
}

int CAsMgrData::OnSendData2(DWORD aFlag, DWORD aLength, const char* aData)
{
    return SendToShareChannel(DATA_PRIORITY_HIGH, aFlag, aLength, aData);
}

DWORD CAsMgrData::OnQueryOption()
{
    CKwMutexGuard guard(m_SendLock);
    DWORD value = 0;
    if (m_pSession != nullptr && m_bEnrolled != 0)
        m_pSession->GetOpt(kUnitSizeOption, &value);
    return value;
}

void CAsMgrData::OnImageRect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aBitsPerPixel,
                             int aIsImage)
{
    const RECT rect{aLeft, aTop, aRight, aBottom};
    (aIsImage != 0 ? m_ImageRect : m_RemoteRect) = rect;
    if (m_pBrowser != nullptr)
        m_pBrowser->View().ChangeImageRect(rect, aBitsPerPixel, aIsImage != 0 ? 1 : 0);
}

void CAsMgrData::OnRepaint(int)
{
    ++m_nRepaints;
    if (m_pBrowser != nullptr)
        m_pBrowser->View().Repaint();
}

void CAsMgrData::ProcCtrlData(const CQuenSID& aSource, const CAsUnit& aUnit)
{
    const BYTE subtype = aUnit.m_Subtype;
    if (subtype == 11 || subtype == 12) {
        // Only the participant whose screen is shown gives or takes back the right to comment on it.
        if (aSource.GetBuffer() != m_SharerSid.GetBuffer()) {
            KW_WARNING_TRACE(
                "CAsMgrData::ProcCtrlData, a comment right not from the sharer dropped, SrcID = " << aSource);
            return;
        }
        KW_INFO_TRACE("CAsMgrData::Get Comment Right. bGet = " << (subtype == 11 ? 1 : 0));
        if (m_pBrowser != nullptr)
            m_pBrowser->View().Canvas().EnableComment(subtype == 11);
        return;
    }
    if (IsControlActive() && aSource.GetBuffer() != m_PartnerSid.GetBuffer()) {
        SendBusy(aSource);
        return;
    }
    switch (subtype) {
    case 1:
        NotifyShow(AS_NOTIFY_BUSY);
        break;
    case 2:
        if (m_bNotifyOpen || m_nSubState == 2)
            SendBusy(aSource);
        else
            NotifyShow(AS_NOTIFY_OFFERED);
        break;
    case 5:
        if (m_bNotifyOpen || m_nShareType == AS_SHARE_TYPE_OWN)
            SendBusy(aSource);
        else
            NotifyShow(AS_NOTIFY_REQUESTED);
        break;
    case 3:
    case 6:
        // Control begins only on the answer to our own offer or request: a peer cannot take it unasked.
        if (GetNotifyType() != (subtype == 3 ? AS_NOTIFY_OFFERING : AS_NOTIFY_REQUESTING)) {
            KW_WARNING_TRACE("AS.CAsMgrData::ProcCtrlData, an answer nobody asked for dropped, subtype="
                             << static_cast<unsigned>(subtype));
            break;
        }
        NotifyClose();
        if (aUnit.m_Flag == 1)
            BeginCtrl();
        break;
    case 4:
    case 7:
        NotifyClose();
        break;
    case 8:
        EndCtrl();
        SendControl(m_PartnerSid, 9, 0, false);
        break;
    case 9:
        EndCtrl();
        break;
    case 10:
        BringSharedAppToFront();
        break;
    default:
        break;
    }
    m_nLastCtrlSeq = aUnit.m_Sequence;
}

void CAsMgrData::ProcKeybMouseData(const CQuenSID& aSource, const CAsUnit& aUnit)
{
    if (m_nWorkMode != AS_MODE_SHARE || m_bCtrlPaused || m_bPaused || m_bSuspended || !IsControlActive() ||
        aSource.GetBuffer() != m_PartnerSid.GetBuffer())
        return;
    if (ShareEngine() == nullptr) {
        KW_WARNING_TRACE("CAsMgrData::ProcKeybMouseData Get ShareEngine Error!");
        return;
    }
    Replay().Take(aUnit.m_Bytes);
}

#include "CMPSession.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CRenderImp.h"
#include "CStreamReader.h"
#include "CVideoCodec.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwControls.h"
#include "MPMediaForTesting.h"

namespace {

MPReaderFactory g_readerFactory = nullptr;
MPRenderFactory g_renderFactory = nullptr;

std::string Narrow(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

std::u16string FileNameOf(const std::u16string& aPath)
{
    size_t cut = aPath.find_last_of(u"\\/");
    return cut == std::u16string::npos ? aPath : aPath.substr(cut + 1);
}

struct CSizePreset
{
    int m_width;
    int m_height;
};
constexpr CSizePreset kSizePresets[] = {{176, 144}, {320, 240},  {352, 288},  {640, 480},
                                        {720, 576}, {1280, 720}, {1920, 1080}};
constexpr int kBitRates[] = {256000, 512000, 1000000, 1500000, 2000000, 3000000, 4000000, 5000000, 6000000};

int AwayFromZero16(int aValue)
{
    if (aValue >= 0)
        return (aValue + 15) / 16 * 16;
    return -((-aValue + 15) / 16 * 16);
}

} // namespace

void MPSetMediaFactoriesForTesting(MPReaderFactory aReader, MPRenderFactory aRender)
{
    g_readerFactory = aReader;
    g_renderFactory = aRender;
}

MPReaderFactory MPReaderFactoryNow()
{
    return g_readerFactory;
}

MPRenderFactory MPRenderFactoryNow()
{
    return g_renderFactory;
}

LRESULT CMPVideoWnd::OnAudioQueueEmpty(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_session != nullptr)
        m_session->RenderRequestPause();
    return 0;
}

CMPSession::CMPSession() : m_video(this), m_fullScreen(this), m_ctrl(this), m_listInput(this)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_reassembly.reset(new (std::nothrow) char[kMPReassemblySize]);
    if (!m_reassembly)
        KW_INFO_TRACE("MediaPlayer::CMPSession::CMPSession(). New Video Cache Buffer Error.");
}

CMPSession::~CMPSession()
{
    if (m_session != nullptr) {
        m_session->ReleaseReference();
        m_session = nullptr;
    }
    m_fileMgr.reset();
}

// --- the component ---------------------------------------------------------------------------------------------

int CMPSession::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return KW_ERROR_INVALID_ARG;
    if (aId == KW_IID_COMPONENT_BASE) {
        *aOut = static_cast<IComponentBase*>(this);
        return 0;
    }
    if (aId == KW_IID_COMPONENT_PLAYER) {
        *aOut = static_cast<IComponentPlayer*>(this);
        return 0;
    }
    *aOut = nullptr;
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CMPSession::Initialize(IContainerBase* aContainer, int)
{
    m_container = aContainer;
    return 0;
}

int CMPSession::Attach(ISessionClient* aSession)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Attach().");
    if (aSession != m_session) {
        if (aSession != nullptr)
            aSession->AddReference();
        if (m_session != nullptr)
            m_session->ReleaseReference();
        m_session = aSession;
    }
    if (m_session == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Attach NULL ISessionClient.");
        return KW_ERROR_INVALID_ARG;
    }
    m_fileMgr.reset(new (std::nothrow) CFileMgr(this, m_cacheFolder));
    if (!m_fileMgr) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::New File Manager Error.");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    (void)m_session->OpenWith(this);
    m_session->OpenWithShareSink(m_fileMgr.get());
    CSessRosterInfo roster(m_own.GetUserId(), 0, CKwString());
    if (m_session->Enroll(0, nullptr, roster, 0) != 0) {
        KW_INFO_TRACE("MediaPlayer::CMPSession Enroll Failed.");
        return KW_ERROR_FAILURE;
    }
    return 0;
}

int CMPSession::Detach(int aReason)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Detach().");
    if (m_status == STATUS_RUNNING || m_status == STATUS_PAUSED)
        Stop(m_channel.GetOwnerId().GetBuffer() == m_own.GetUserId().GetBuffer() ? 1 : 0);
    if (m_session != nullptr) {
        m_session->Detach(aReason);
        m_session->ReleaseReference();
        m_session = nullptr;
    }
    m_fileMgr.reset();
    if (m_status == STATUS_NONE)
        KW_INFO_TRACE("MediaPlayer::CMPSession::Detach(). Status = STATUS_NONE");
    else if (m_status == STATUS_REQUEST_CHANNEL)
        KW_INFO_TRACE("MediaPlayer::CMPSession::Detach(). Status = STATUS_REQUEST_CHANNEL");
    return 0;
}

int CMPSession::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr)
        return KW_ERROR_INVALID_ARG;
    KW_INFO_TRACE("MediaPlayer::CMPSession::SetUserInfo(). IsPresentor = " << (aUserInfo->GetRole() & 0x40000000u));
    m_own = *aUserInfo;
    UpdatePrivilege(static_cast<int>(m_own.GetPri() & 1));
    return 0;
}

int CMPSession::SetUserRole(DWORD, DWORD, DWORD aNewRole)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::SetUserRole(). IsPresentor = " << (aNewRole & 0x40000000u));
    m_own.SetRole(aNewRole);
    return 0;
}

int CMPSession::SetUserPrivilege(DWORD, DWORD, DWORD aNewPrivilege)
{
    if ((aNewPrivilege & 1) != (m_own.GetPri() & 1)) {
        m_own.SetPriviledge(aNewPrivilege);
        UpdatePrivilege(static_cast<int>(aNewPrivilege & 1));
    }
    return 0;
}

int CMPSession::Move(const RECT* aRect)
{
    if (aRect != nullptr && m_hWnd != nullptr) {
        ::MoveWindow(m_hWnd, aRect->left, aRect->top, aRect->right - aRect->left, aRect->bottom - aRect->top, TRUE);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return 0;
}

int CMPSession::SetSubConfState(int aState)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::SetSubConfState().");
    SetSubState(aState);
    return 0;
}

void CMPSession::UpdatePrivilege(int aHasPrivilege)
{
    m_ctrl.EnableControls(aHasPrivilege);
    if (!aHasPrivilege) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::UpdatePrivilege() Lost MP Privilege.");
        if (!m_playlist.empty()) {
            ClearFileList();
            if (m_fileMgr)
                m_fileMgr->ClearAllFile();
        }
        if (IsOwner())
            Stop(1);
        return;
    }
    KW_INFO_TRACE("MediaPlayer::CMPSession::UpdatePrivilege() Get MP Privilege.");
    if (!m_enrolled) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::UpdatePrivilege(), User Not Enrolled.");
        return;
    }
    if (!m_savedShares.empty()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::UpdatePrivilege(). Need Send Share File List");
        ShareSavedFiles();
    }
}

void CMPSession::SetSubState(int aState)
{
    m_subState = aState;
    if (aState == 2) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::SetSubState(). Enter Sub Conference.");
        if (m_inSubConference)
            return;
        m_mutedBefore = m_ctrl.IsMuted();
        if (!m_mutedBefore) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::SetSubState(). We Need Mute");
            ToggleMute();
        }
        m_inSubConference = 1;
    } else if (aState == 3) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::SetSubState(). Leave Sub Conference.");
        if (m_inSubConference && !m_mutedBefore) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::SetSubState(). We Need UnMute");
            ToggleMute();
        }
        m_subState = 0;
        m_inSubConference = 0;
    }
}

// --- the session's sink ----------------------------------------------------------------------------------------

void CMPSession::EnableWindowNow(BOOL aEnable)
{
    if (m_hWnd != nullptr)
        ::EnableWindow(m_hWnd, aEnable);
}

void CMPSession::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID& aTopServerID)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::OnEnrollConfirm. ret = " << aResult << " UserID = " << aUserID.GetBuffer());
    m_own.SetUserId(aUserID);
    m_topId = aTopServerID;
    EnableWindowNow(TRUE);
    m_enrolled = 1;
    if (!m_savedShares.empty()) {
        if (HasMPPrivilege()) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::OnEnrollConfirm(). Need Send Share File List");
            ShareSavedFiles();
        } else {
            KW_INFO_TRACE(
                "MediaPlayer::CMPSession::OnEnrollConfirm(). No MP Privilege, Do Not Need Send Share File List.");
        }
    }
    if (m_status != STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::OnEnrollConfirm. File Owner Reconnet Success");
        Stop(1);
    }
}

void CMPSession::OnDetach(int aReason)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::OnDetach. Reason = " << aReason);
    m_enrolled = 0;
    EnableWindowNow(FALSE);
    m_savedShares.clear();
    if (m_fileMgr) {
        m_fileMgr->GetShareFileList(m_savedShares);
        m_fileMgr->ClearAllFile();
    }
    if (!m_savedShares.empty()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::OnDetach File Owner OnDetach()");
        if (m_fileMgr && (m_own.GetRole() & 0x40000000u) != 0) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::OnDetach Save Share File Num = " << m_savedShares.size());
        } else {
            KW_INFO_TRACE("MediaPlayer::CMPSession::OnDetach Not Presentor Clear Saved Share List.");
            m_savedShares.clear();
        }
    } else {
        KW_INFO_TRACE("MediaPlayer::CMPSession::OnDetach. Share File Size = 0");
    }
    m_own = CQuenRosterInfo();
    if (m_status != STATUS_NONE) {
        if (IsOwner()) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::File Owner OnDetach, Status not NONE");
            Stop(1);
        } else {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Not File Owner OnDetach");
            if (m_fileMgr)
                m_fileMgr->ClearAllFile();
            if (m_status == STATUS_RUNNING || m_status == STATUS_PAUSED)
                Stop(0);
        }
    }
    m_fileMgr.reset();
}

void CMPSession::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    if (aRoster == nullptr)
        return;
    for (WORD i = 0; i < aCount; ++i) {
        const CQuenSID& who = aRoster[i].m_SessRosterInfo.GetUserId();
        if (aRoster[i].m_UpdateType == UPDATE_TYPE_ADD) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::OnRosterUpdate() User Enter UserID = " << who.GetBuffer());
            if (HasMPPrivilege() && m_fileMgr && who.GetBuffer() != m_own.GetUserId().GetBuffer()) {
                std::vector<CMPSharedFile> files;
                m_fileMgr->GetShareFileList(files);
                for (const CMPSharedFile& file : files) {
                    KW_INFO_TRACE("MediaPlayer::CMPSession::OnRosterUpdate() Send Share File Info, File = "
                                  << Narrow(file.m_path));
                    SendShareFilePdu(file.m_handle, file.m_blockCount, file.m_path, file.m_fileSize, 1,
                                     m_own.GetUserId().GetBuffer(), who);
                }
            }
            if (IsOwner() && (m_status == STATUS_RUNNING || m_status == STATUS_PAUSED))
                SendCtrlPdu(m_status == STATUS_PAUSED ? kMPCommandPause : kMPCommandPlay, who.GetBuffer());
        } else if (aRoster[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
            DWORD node = who.GetBuffer() & 0xFFFFFF00u;
            KW_INFO_TRACE("MediaPlayer::CMPSession::OnRosterUpdate() User Leave UserID = " << who.GetBuffer());
            // The owner id is its full session id; the leaving record may carry another sequence.
            if (m_fileOwnerId != 0 && node == (m_fileOwnerId & 0xFFFFFF00u)) {
                KW_INFO_TRACE("MediaPlayer::CMPSession::File Owner Leave UserID = " << node);
                if (m_fileMgr)
                    m_fileMgr->ClearAllFile();
                m_fileOwnerId = 0;
            }
        }
    }
}

void CMPSession::OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength, const char* aData)
{
    DWORD type = MPPduType(aData, aLength);
    switch (type) {
    case kMPPduCtrl:
        ProcessCtrlPdu(aData, aLength);
        break;
    case kMPPduVideoData:
        ProcessVideoPdu(aData, aLength);
        break;
    case kMPPduAudioData:
        ProcessAudioPdu(aData, aLength);
        break;
    case kMPPduShareFile:
        ProcessShareFilePdu(aData, aLength);
        break;
    default:
        KW_INFO_TRACE("MediaPlayer::CMPSession::OnReceiveData Receive Bad Cpu. type = " << type);
        break;
    }
}

// --- channels ---------------------------------------------------------------------------------------------------

int CMPSession::RequestChannel(const CQuenChannel& aChannel, int aKind)
{
    if (m_session == nullptr)
        return KW_ERROR_NOT_CONNECTED;
    CUpdateChannel update(aChannel, static_cast<CUpdateType>(aKind));
    return m_session->UpdateChannel(1, &update);
}

int CMPSession::CreateChannel()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::CreateChannel.");
    CMPMediaInfoPdu info;
    info.m_duration = static_cast<DWORD>(m_media.duration);
    info.m_path = MPPathBytes(m_filePath);
    info.m_hasVideo = m_media.hasVideo ? 1 : 0;
    info.m_width = m_encodedWidth;
    info.m_height = m_encodedHeight;
    info.m_bitCount = 24;
    info.m_hasAudio = m_media.hasAudio ? 1 : 0;
    info.m_formatTag = m_formatTag;
    info.m_channels = m_channels;
    info.m_bitsPerSample = m_bitsPerSample;
    info.m_samplesPerSec = m_samplesPerSec;
    info.m_blockAlign = m_blockAlign;
    info.m_avgBytesPerSec = m_avgBytesPerSec;
    info.m_codecData = m_codecData;
    info.m_userId = m_own.GetImUserId().m_dwUserId;
    info.m_createTime = timeGetTime();
    std::string data;
    if (!MPEncode(info, data)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::CMPMediaInfoPdu Encode Failed.");
        return 0;
    }
    CQuenChannel channel(CQuenSID(), m_own.GetUserId(), kMPChannelType, data, 0);
    if (RequestChannel(channel, UPDATE_TYPE_ADD) != 0) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::UpdateChannel Failed.");
        return 0;
    }
    m_channel = CQuenChannel();
    return 1;
}

void CMPSession::DestroyChannel()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::DestroyChannel. Id = " << m_channel.GetChannelId().GetBuffer());
    if (RequestChannel(m_channel, UPDATE_TYPE_REMOVE) != 0)
        KW_INFO_TRACE("MediaPlayer::CMPSession::UpdateChannel Failed.");
}

int CMPSession::JoinChannel()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::JoinChannel.");
    if (RequestChannel(m_channel, 3) != 0) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::JoinChannel Failed.");
        return 0;
    }
    return 1;
}

void CMPSession::LeaveChannel()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::LeaveChannel.");
    if (RequestChannel(m_channel, 4) != 0)
        KW_INFO_TRACE("MediaPlayer::CMPSession::Leave Failed.");
}

void CMPSession::ResetStreamBookkeeping()
{
    m_videoSequence = 0;
    m_audioSequence = 0;
    m_videoTimestamp = 0;
    m_audioTimestamp = 0;
    m_videoPosition = 0;
    m_audioPosition = 0;
    m_seekBase = 0;
}

void CMPSession::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::OnChannelUpdate(). Enter");
    static const CKwString kDefaultName("def_channel_alluser");
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& record = aChannels[i].m_Channel;
        const int kind = aChannels[i].m_UpdateType;
        if (record.GetChannelType() == kMPDefaultChannelType) {
            if (record.GetName() == kDefaultName) {
                m_defaultChannelId = record.GetChannelId();
                KW_INFO_TRACE("MediaPlayer::CMPSession::Get Default Channel, Id = " << m_defaultChannelId.GetBuffer());
            }
            continue;
        }
        if (record.GetChannelType() != kMPChannelType)
            continue;
        if (kind == UPDATE_TYPE_ADD) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Add MP Channel.");
            if (record.GetOwnerId().GetBuffer() == m_own.GetUserId().GetBuffer()) {
                m_channel = record;
                m_channelId = record.GetChannelId();
                KW_INFO_TRACE("MediaPlayer::CMPSession::File Owner User Get Channel ID = " << m_channelId.GetBuffer());
                bool renderRuns = m_render != nullptr && m_render->Run();
                bool readerRuns = renderRuns && m_reader != nullptr && m_reader->Run();
                if (!renderRuns || !readerRuns) {
                    if (!renderRuns)
                        KW_INFO_TRACE("MediaPlayer::CMPSession::Render Run Failed.");
                    else
                        KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Run Failed.");
                    DestroyChannel();
                    if (m_reader != nullptr)
                        m_reader->CloseFile();
                    CloseEncoder();
                    CloseRender();
                    m_status = STATUS_NONE;
                    continue;
                }
                RefreshLayout();
                SendCtrlPdu(kMPCommandPlay, 0);
                m_status = STATUS_RUNNING;
                ResetStreamBookkeeping();
                ApplyVolume();
                SetSubState(m_subState);
                KW_INFO_TRACE("MediaPlayer::CMPSession::Add MP Channel. File Owner Render File Success.");
            } else if (IsSelfChannel(record.GetName())) {
                KW_INFO_TRACE("MediaPlayer::CMPSession::Self Get Channel ID = " << record.GetChannelId().GetBuffer());
            } else {
                const DWORD created = GetChannelCreateTime(record.GetName());
                if (m_channelId.GetBuffer() != 0) {
                    KW_INFO_TRACE("MediaPlayer::CMPSession::Other User Already Has MP Channel "
                                  << m_channelId.GetBuffer());
                    if (GetChannelCreateTime(m_channel.GetName()) >= created) {
                        KW_INFO_TRACE("MediaPlayer::CMPSession::Get An Old Channel, Skip It, ID = "
                                      << record.GetChannelId().GetBuffer() << " CreateTime = " << created);
                        continue;
                    }
                    Stop(0);
                }
                m_channel = record;
                m_channelId = record.GetChannelId();
                KW_INFO_TRACE("MediaPlayer::CMPSession::Other User Get Channel ID = " << m_channelId.GetBuffer()
                                                                                      << " CreateTime = " << created);
                if (!Play())
                    KW_INFO_TRACE("MediaPlayer::CMPSession::Other User Play Failed.");
                RefreshLayout();
                ApplyVolume();
                SetSubState(m_subState);
                if (m_container != nullptr)
                    m_container->OnComponentNotify(1, nullptr);
            }
        } else if (kind == UPDATE_TYPE_REMOVE) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Remove MP Channel. ID = " << record.GetChannelId().GetBuffer());
            if (record.GetOwnerId().GetBuffer() == m_own.GetUserId().GetBuffer()) {
                KW_INFO_TRACE("MediaPlayer::CMPSession::File Owner Remove Channel = " << m_channelId.GetBuffer());
                m_channel = CQuenChannel();
                m_channelId = CQuenSID();
            } else if (IsSelfChannel(record.GetName())) {
                KW_INFO_TRACE("MediaPlayer::CMPSession::Self Get Channel ID = " << record.GetChannelId().GetBuffer());
            } else if (m_channelId.GetBuffer() != 0 && record.GetChannelId() != m_channelId) {
                // Another owner's channel, one this viewer skipped as older: the followed one still plays.
                KW_INFO_TRACE("MediaPlayer::CMPSession::Remove MP Channel, not the followed one, Followed = "
                              << m_channelId.GetBuffer());
            } else if (m_channelId.GetBuffer() != 0) {
                KW_INFO_TRACE("MediaPlayer::CMPSession::Not File Owner Remove Channel = " << m_channelId.GetBuffer());
                Stop(0);
                m_ctrl.SetPlayLook(m_status);
                m_channel = CQuenChannel();
                m_channelId = CQuenSID();
                KW_INFO_TRACE("MediaPlayer::CMPSession::Remove MP Channel Out");
            } else {
                KW_INFO_TRACE("MediaPlayer::CMPSession::Local No MP Channel, Warning.");
            }
        }
    }
    KW_INFO_TRACE("MediaPlayer::CMPSession::OnChannelUpdate(). OUT");
}

// --- playback -----------------------------------------------------------------------------------------------------

void CMPSession::SetMessageForFile(UINT aStringId)
{
    m_message = FileNameOf(m_filePath) + u" " + MPLoadString(aStringId);
}

int CMPSession::Play(const std::u16string& aPath)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Play() Enter IsFileOwner.");
    if (m_status == STATUS_REQUEST_CHANNEL) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Requesting Channel, Can not Play.");
        return 0;
    }
    if (m_status == STATUS_RUNNING || m_status == STATUS_PAUSED) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Play() out IsFileOwner.");
        return 1;
    }
    if (m_reader == nullptr)
        return 0;
    int opened = m_reader->OpenFile(aPath.c_str());
    if (opened != kOpenFileReady) {
        m_filePath = aPath;
        SetMessageForFile(opened == kOpenFileNotConnected ? 6524 : 6017);
        return 0;
    }
    if (!m_reader->GetMediaDesc(&m_media)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Source GetFileInfo Error.");
        m_reader->CloseFile();
        return 0;
    }
    m_ctrl.EnableAudioControls(IsSwf() ? FALSE : TRUE);
    m_ctrl.EnableFullScreenButton(IsSwf() ? FALSE : TRUE);
    m_ctrl.EnableSeekBar(m_media.seekable ? TRUE : FALSE);
    if (!OpenEncoder()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Open Encoder Failed.");
        m_reader->CloseFile();
        return 0;
    }
    m_filePath = aPath;
    if (!OpenRender()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Open Render Failed.");
        m_reader->CloseFile();
        CloseEncoder();
        m_message = MPLoadString(6525);
        return 0;
    }
    if (!CreateChannel()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Create Channel Failed.");
        m_reader->CloseFile();
        CloseEncoder();
        CloseRender();
        return 0;
    }
    m_status = STATUS_REQUEST_CHANNEL;
    KW_INFO_TRACE("MediaPlayer::CMPSession::Play() out IsFileOwner.");
    return 1;
}

int CMPSession::Play()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Play(). Enter NotFileOwner");
    if (m_status != STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Play(). Already In Running Status.");
        return 0;
    }
    if (!ParseMediaInfo())
        return 0;
    m_ctrl.EnableAudioControls(IsSwf() ? FALSE : TRUE);
    m_ctrl.EnableFullScreenButton(IsSwf() ? FALSE : TRUE);
    m_ctrl.EnableSeekBar(FALSE);
    if (!JoinChannel()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Play(). Join Channel Failed!");
        return 0;
    }
    if (!OpenRender()) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Open Render Failed.");
        m_message = MPLoadString(6525);
        return 0;
    }
    m_status = STATUS_PAUSED;
    m_pausedByOwner = 0;
    m_keyFrameSeen = 0;
    ForgetStamps();
    KW_INFO_TRACE("MediaPlayer::CMPSession::Play(), Out NotFileOwner.");
    return 1;
}

int CMPSession::Pause()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Pause().");
    if (m_status == STATUS_REQUEST_CHANNEL) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Requesting Channel, Can not Pause.");
        return 0;
    }
    if (m_status == STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Be in Stopped Status, Can not Pause.");
        return 0;
    }
    if (m_status == STATUS_RUNNING) {
        if (m_reader != nullptr && m_reader->Pause()) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Pause Succeed.");
            if (m_render != nullptr)
                m_render->Pause();
            m_status = STATUS_PAUSED;
            SendCtrlPdu(kMPCommandPause, 0);
        } else {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Pause Failed.");
        }
    } else {
        if (m_reader != nullptr && m_reader->Run()) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Run Succeed.");
            if (m_render != nullptr)
                m_render->Run();
            m_status = STATUS_RUNNING;
            SendCtrlPdu(kMPCommandPlay, 0);
        } else {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Run Failed.");
        }
    }
    return 1;
}

void CMPSession::CloseRenderWithReset()
{
    CloseRender();
    m_status = STATUS_NONE;
    m_videoPosition = 0;
    m_audioPosition = 0;
    m_videoTimestamp = 0;
    m_audioTimestamp = 0;
    m_videoFirst = 0;
    m_audioFirst = 0;
}

void CMPSession::Stop(int aIsFileOwner)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Stop(). IsFileOwner = " << aIsFileOwner);
    m_message.clear();
    if (m_status == STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Media Player Not Running.");
        return;
    }
    if (aIsFileOwner) {
        if (m_status == STATUS_REQUEST_CHANNEL)
            KW_INFO_TRACE("MediaPlayer::CMPSession:: Ststus = REQUEST_CHANNEL.");
        if (m_reader != nullptr && !m_reader->Stop()) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Stream Stop Failed.");
            return;
        }
        if (m_reader != nullptr)
            m_reader->CloseFile();
        SendCtrlPdu(kMPCommandStop, 0);
        DestroyChannel();
        CloseEncoder();
        CloseRenderWithReset();
    } else {
        LeaveChannel();
        m_channel = CQuenChannel();
        m_channelId = CQuenSID();
        CloseRenderWithReset();
        m_keyFrameSeen = 0;
        m_bufferedAudio = 0;
        ForgetStamps();
    }
    KW_INFO_TRACE("MediaPlayer::CMPSession::Stop() Out, IsFileOwner = " << aIsFileOwner);
}

int CMPSession::Seek(double aFraction)
{
    if ((m_status != STATUS_RUNNING && m_status != STATUS_PAUSED) || m_render == nullptr || !m_render->CanSeek())
        return 0;
    KW_INFO_TRACE("MediaPlayer::CMPSession::Seek()");
    if (!(aFraction >= 0.0))
        aFraction = 0.0;
    if (aFraction > 1.0)
        aFraction = 1.0;
    const DWORD target = static_cast<DWORD>(static_cast<double>(m_media.duration) * aFraction);
    m_seekBase = target;
    if (m_reader != nullptr && m_reader->SeekTo(static_cast<int>(target))) {
        SendCtrlPdu(kMPCommandSeek, 0);
        KW_INFO_TRACE("MediaPlayer::CMPSession::Seek Success. Seekto : " << target
                                                                         << " Duration = " << m_media.duration);
        return 1;
    }
    KW_INFO_TRACE("MediaPlayer::CMPSession::Seek Failed.");
    return 0;
}

int CMPSession::OpenRender()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::OpenRender() In");
    if (m_render == nullptr)
        return 0;
    if (!IsSwf()) {
        std::lock_guard<std::mutex> lock(m_renderLock);
        if (!m_render->Open(m_video.m_hWnd, m_media.hasVideo != 0, m_encodedWidth, m_encodedHeight,
                            m_media.hasAudio != 0, m_formatTag, m_channels, m_bitsPerSample, m_samplesPerSec,
                            m_blockAlign, m_avgBytesPerSec, reinterpret_cast<const BYTE*>(m_codecData.data()),
                            static_cast<DWORD>(m_codecData.size())))
            return 0;
        KW_INFO_TRACE("MediaPlayer::CMPSession::OpenRender() Out");
        return 1;
    }
    if (m_videoEncoder != nullptr || IsOwner()) {
        std::lock_guard<std::mutex> lock(m_renderLock);
        return m_render->OpenLocalFile(m_video.m_hWnd, m_filePath.c_str()) ? 1 : 0;
    }
    KW_INFO_TRACE("MediaPlayer::CMPSession::Not File Owner Not Need To Open Render Here.");
    if (m_hWnd != nullptr)
        ::SetTimer(m_hWnd, kMPSwfTimer, 500, nullptr);
    return 1;
}

void CMPSession::CloseRender()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::CloseRender() In.");
    if (m_render != nullptr) {
        std::lock_guard<std::mutex> lock(m_renderLock);
        m_render->Close();
    }
    if (m_hWnd != nullptr)
        ::KillTimer(m_hWnd, kMPSwfTimer);
    KW_INFO_TRACE("MediaPlayer::CMPSession::CloseRender() Out.");
}

void CMPSession::RenderRequestPause()
{
    if (IsOwner() || m_status != STATUS_RUNNING)
        return;
    KW_INFO_TRACE("MediaPlayer::CMPSession::RenderRequestPause(), Pause Render.");
    if (m_render == nullptr || !m_render->Pause())
        KW_INFO_TRACE("MediaPlayer::CMPSession::RenderRequestPause(), Render Pause Failed.");
    m_status = STATUS_PAUSED;
    m_ctrl.SetPlayLook(STATUS_PAUSED);
    m_bufferedAudio = m_render != nullptr ? static_cast<DWORD>(m_render->GetAudioFrameCount()) : 0;
}

LRESULT CMPSession::OnTimerMessage(UINT, WPARAM aId, LPARAM, BOOL&)
{
    if (aId != kMPSwfTimer)
        return 0;
    if (!m_fileMgr) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::OnTimer(). Open Render, FileMgr = NULL");
        return 0;
    }
    if (!m_fileMgr->IsDownLoadFileFinished(m_filePath))
        return 0;
    ::KillTimer(m_hWnd, kMPSwfTimer);
    KW_INFO_TRACE("MediaPlayer::CMPSession::OnTimer(). Open Render");
    std::u16string local = m_filePath;
    if (!m_fileMgr->GetDownLoadFileRealPath(local))
        return 0;
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(m_renderLock);
        opened = m_render != nullptr && m_render->OpenLocalFile(m_video.m_hWnd, local.c_str());
    }
    if (!opened) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::OnTimer(). Open Render Failed");
        return 0;
    }
    if (m_pausedByOwner) {
        m_render->Pause();
    } else {
        m_render->Run();
        m_status = STATUS_RUNNING;
    }
    return 0;
}

void CMPSession::ProcessCtrlPdu(const char* aData, DWORD aLength)
{
    CMPCtrlPdu pdu;
    if (!MPDecode(aData, aLength, pdu)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Ctrl PDU Decode Error. ");
        return;
    }
    static const char* const kNames[] = {"Null", "Play", "Pause", "Seek", "Stop"};
    KW_INFO_TRACE(
        "MediaPlayer::CMPSession::Get Ctrl PDU, Type = " << (pdu.m_command <= 4 ? kNames[pdu.m_command] : "Null"));
    if (m_status == STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessVideoPdu(), Status Error.");
        return;
    }
    switch (pdu.m_command) {
    case kMPCommandPlay:
        if (m_media.hasVideo && !m_media.hasAudio && !IsSwf()) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessCtrlPdu(), Stream Just Have Video, Run The Render");
            if (m_render == nullptr || !m_render->Run())
                KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessCtrlPdu(), Render Run Failed.");
            m_status = STATUS_RUNNING;
            m_ctrl.SetPlayLook(STATUS_RUNNING);
        } else if (IsSwf()) {
            if (m_render != nullptr && m_render->Run())
                m_status = STATUS_RUNNING;
            else
                KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessCtrlPdu(), SWF File Render Run Failed.");
        } else {
            KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessCtrlPdu(), Stream Have Audio, Audio Frame Will Control "
                          "the Render Run.");
        }
        m_pausedByOwner = 0;
        break;
    case kMPCommandPause:
        if (m_render == nullptr || !m_render->Pause())
            KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessCtrlPdu(), Render Pause Failed.");
        m_status = STATUS_PAUSED;
        m_pausedByOwner = 1;
        m_ctrl.SetPlayLook(STATUS_PAUSED);
        break;
    case kMPCommandSeek:
        CloseRender();
        OpenRender();
        ApplyVolume();
        m_videoFirst = 0;
        m_audioFirst = 0;
        m_keyFrameSeen = 0;
        m_bufferedAudio = 0;
        m_videoOldRun = m_lastVideoStamp >= 0 ? 1 : 0;
        m_audioOldRun = m_lastAudioStamp >= 0 ? 1 : 0;
        m_status = STATUS_PAUSED;
        break;
    default:
        break;
    }
}

// --- protocol units ------------------------------------------------------------------------------------------------

void CMPSession::SendCtrlPdu(DWORD aCommand, DWORD aValue)
{
    if (m_session == nullptr)
        return;
    CMPCtrlPdu pdu;
    pdu.m_command = aCommand;
    pdu.m_value = aValue;
    std::string bytes;
    if (!MPEncode(pdu, bytes)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::CMPCtrlPdu Encode Failed.");
        return;
    }
    if (m_session->SendData(m_defaultChannelId, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(bytes.size()),
                            bytes.data()) != 0)
        KW_INFO_TRACE("MediaPlayer::CMPSession::Send Ctrl Data Failed.");
}

void CMPSession::SendVideoData(DWORD aSequence, LONGLONG aTimestamp, DWORD aPosition, BOOL aKey, const BYTE* aData,
                               int aLength)
{
    if (m_session == nullptr || aData == nullptr || aLength <= 0)
        return;
    CMPVideoDataPdu pdu;
    pdu.m_sequence = aSequence;
    pdu.m_position = aPosition;
    pdu.m_timestamp = aTimestamp;
    pdu.m_key = aKey ? 1 : 0;
    pdu.m_frameLength = static_cast<DWORD>(aLength);
    const DWORD flag = aKey ? 66 : 67;
    std::string bytes;
    for (DWORD offset = 0, index = 0; offset < pdu.m_frameLength; offset += kMPVideoFragment, ++index) {
        pdu.m_fragmentIndex = index;
        pdu.m_fragmentLength = std::min(kMPVideoFragment, pdu.m_frameLength - offset);
        pdu.m_last = offset + pdu.m_fragmentLength == pdu.m_frameLength ? 1 : 0;
        pdu.m_data = reinterpret_cast<const char*>(aData) + offset;
        if (!MPEncode(pdu, bytes)) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::CMPVideoDataPdu Encode Failed.");
            return;
        }
        if (m_session->SendData(m_channelId, DATA_PRIORITY_LOW, flag, static_cast<DWORD>(bytes.size()), bytes.data()) !=
            0) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::Send Video Data Failed.");
            return;
        }
    }
}

void CMPSession::SendAudioData(DWORD aSequence, LONGLONG aTimestamp, DWORD aPosition, const BYTE* aData, DWORD aLength)
{
    if (m_session == nullptr)
        return;
    CMPAudioDataPdu pdu;
    pdu.m_sequence = aSequence;
    pdu.m_timestamp = aTimestamp;
    pdu.m_position = aPosition;
    pdu.m_length = aLength;
    pdu.m_data = reinterpret_cast<const char*>(aData);
    std::string bytes;
    if (!MPEncode(pdu, bytes)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::CMPAudioDataPdu Encode Failed.");
        return;
    }
    if (m_session->SendData(m_channelId, DATA_PRIORITY_LOW, 2, static_cast<DWORD>(bytes.size()), bytes.data()) != 0)
        KW_INFO_TRACE("MediaPlayer::CMPSession::Send Audio Data Failed.");
}

void CMPSession::SendShareFilePdu(DWORD aHandle, DWORD aBlockCount, const std::u16string& aPath, DWORD aSize,
                                  DWORD aAction, DWORD aOwnerId, const CQuenSID& aDestination)
{
    if (m_session == nullptr)
        return;
    CMPShareFilePdu pdu;
    pdu.m_handle = aHandle;
    pdu.m_blockCount = aBlockCount;
    pdu.m_path = MPPathBytes(aPath);
    pdu.m_fileSize = aSize;
    pdu.m_action = aAction;
    pdu.m_ownerId = aOwnerId;
    std::string bytes;
    if (!MPEncode(pdu, bytes))
        return;
    const CQuenSID& to = aDestination.GetBuffer() != 0 ? aDestination : m_defaultChannelId;
    (void)m_session->SendData(to, DATA_PRIORITY_HIGH, 2, static_cast<DWORD>(bytes.size()), bytes.data());
}

int CMPSession::ParseMediaInfo()
{
    CMPMediaInfoPdu info;
    const CKwString& data = m_channel.GetName();
    if (!MPDecode(data.data(), static_cast<DWORD>(data.size()), info)) {
        KW_ERROR_TRACE("MediaPlayer::CMPSession::ParseMediaInfo, bad media information, len=" << data.size());
        return 0;
    }
    m_filePath = MPPathFromBytes(info.m_path);
    m_media = MediaFileDesc{};
    m_media.fileType = GetMediaFileType(m_filePath.c_str());
    m_media.duration = static_cast<int32_t>(info.m_duration);
    m_media.hasVideo = info.m_hasVideo != 0 ? 1 : 0;
    m_media.width = info.m_width;
    m_media.height = info.m_height;
    m_media.bitCount = static_cast<int32_t>(info.m_bitCount);
    m_media.hasAudio = info.m_hasAudio != 0 ? 1 : 0;
    m_media.channels = info.m_channels;
    m_media.bitsPerSample = info.m_bitsPerSample;
    m_media.samplesPerSec = info.m_samplesPerSec;
    m_encodedWidth = info.m_width;
    m_encodedHeight = info.m_height;
    m_formatTag = info.m_formatTag;
    m_channels = info.m_channels;
    m_bitsPerSample = info.m_bitsPerSample;
    m_samplesPerSec = info.m_samplesPerSec;
    m_blockAlign = info.m_blockAlign;
    m_avgBytesPerSec = info.m_avgBytesPerSec;
    m_codecData = info.m_codecData;
    return 1;
}

int CMPSession::IsSelfChannel(const CKwString& aChannelData) const
{
    CMPMediaInfoPdu info;
    if (!MPDecode(aChannelData.data(), static_cast<DWORD>(aChannelData.size()), info))
        return 0;
    return info.m_userId == m_own.GetImUserId().m_dwUserId ? 1 : 0;
}

DWORD CMPSession::GetChannelCreateTime(const CKwString& aChannelData)
{
    CMPMediaInfoPdu info;
    if (!MPDecode(aChannelData.data(), static_cast<DWORD>(aChannelData.size()), info))
        return 0;
    return info.m_createTime;
}

// --- streaming -----------------------------------------------------------------------------------------------------

void CMPSession::EncodedSize(int aWidth, int aHeight, int aSizeIndex, int& aOutWidth, int& aOutHeight)
{
    aOutWidth = aWidth;
    aOutHeight = aHeight;
    if (aSizeIndex >= 0 && aSizeIndex < static_cast<int>(std::size(kSizePresets))) {
        const CSizePreset& preset = kSizePresets[aSizeIndex];
        const long long area = static_cast<long long>(aWidth) * std::llabs(aHeight);
        if (area > static_cast<long long>(preset.m_width) * preset.m_height) {
            aOutWidth = preset.m_width;
            aOutHeight = aHeight >= 0 ? preset.m_height : -preset.m_height;
        }
    }
    aOutWidth = AwayFromZero16(aOutWidth);
    aOutHeight = AwayFromZero16(aOutHeight);
}

int CMPSession::GetBitRate(int aIndex)
{
    if (aIndex < 0 || aIndex >= static_cast<int>(std::size(kBitRates)))
        return kBitRates[2];
    return kBitRates[aIndex];
}

int CMPSession::OpenEncoder()
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::Open Encoder.");
    if (m_media.hasVideo) {
        m_videoEncoder = new (std::nothrow) CVideoCodec(true);
        if (m_videoEncoder == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::New VideoEncoder Failed.");
            return 0;
        }
        EncodedSize(m_media.width, m_media.height, m_sizeIndex, m_encodedWidth, m_encodedHeight);
        m_videoBitrate = GetBitRate(m_bitrateIndex);
        if (!m_videoEncoder->Open(m_media.width, m_media.height, m_encodedWidth, m_encodedHeight,
                                  m_media.framesPerSecond, m_videoBitrate)) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::VideoEncoder Open Failed.");
            delete m_videoEncoder;
            m_videoEncoder = nullptr;
            return 0;
        }
    }
    if (m_media.hasAudio) {
        m_audioEncoder = CreateAudioCodec(1, this);
        if (m_audioEncoder == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::New AudioEncoder Failed.");
            delete m_videoEncoder;
            m_videoEncoder = nullptr;
            return 0;
        }
        m_formatTag = 1;
        m_channels = m_media.channels;
        m_bitsPerSample = m_media.bitsPerSample;
        m_samplesPerSec = m_media.samplesPerSec;
        m_blockAlign = static_cast<WORD>(m_channels * (m_bitsPerSample / 8));
        m_avgBytesPerSec = m_blockAlign * m_samplesPerSec;
        BYTE* codecData = nullptr;
        DWORD codecLength = 0;
        if (!m_audioEncoder->Open(&m_formatTag, &m_channels, &m_bitsPerSample, &m_samplesPerSec, &m_blockAlign,
                                  &m_avgBytesPerSec, &codecData, &codecLength)) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::AudioEncoder Open Failed.");
            delete m_audioEncoder;
            m_audioEncoder = nullptr;
            delete m_videoEncoder;
            m_videoEncoder = nullptr;
            return 0;
        }
        m_codecData.assign(codecData != nullptr ? reinterpret_cast<const char*>(codecData) : "",
                           codecData != nullptr ? codecLength : 0);
    }
    return 1;
}

void CMPSession::CloseEncoder()
{
    if (m_videoEncoder != nullptr) {
        m_videoEncoder->Close();
        delete m_videoEncoder;
        m_videoEncoder = nullptr;
    }
    if (m_audioEncoder != nullptr) {
        m_audioEncoder->Close();
        delete m_audioEncoder;
        m_audioEncoder = nullptr;
    }
}

void CMPSession::OnSample(const StreamSample* aSample)
{
    if (aSample == nullptr)
        return;
    if (aSample->sampleType == kStreamSampleVideo) {
        m_videoTimestamp = aSample->startTime;
        m_videoPosition = static_cast<DWORD>(aSample->startTime / 10000) + m_seekBase;
        if (m_videoEncoder == nullptr)
            return;
        BYTE* encoded = nullptr;
        int encodedLength = 0;
        BYTE key = 0;
        if (!m_videoEncoder->Encode(aSample->data, aSample->length, &encoded, &encodedLength, &key))
            return;
        {
            std::lock_guard<std::mutex> lock(m_renderLock);
            if (m_render != nullptr)
                m_render->PutVideoFrame(aSample->startTime, encoded, encodedLength);
        }
        SendVideoData(m_videoSequence, aSample->startTime, m_videoPosition, key != 0, encoded, encodedLength);
        ++m_videoSequence;
    } else if (aSample->sampleType == kStreamSampleAudio) {
        m_audioTimestamp = aSample->startTime;
        m_audioPosition = static_cast<DWORD>(aSample->startTime / 10000) + m_seekBase;
        if (m_audioEncoder != nullptr)
            m_audioEncoder->Encode(aSample->data, static_cast<DWORD>(aSample->length), aSample->startTime);
    }
}

void CMPSession::OnEncodedAudio(const BYTE* aData, DWORD aLength, LONGLONG aTime)
{
    {
        std::lock_guard<std::mutex> lock(m_renderLock);
        if (m_render != nullptr)
            m_render->PutAudioFrame(aTime, aData, static_cast<int>(aLength));
    }
    SendAudioData(m_audioSequence, aTime, m_audioPosition, aData, aLength);
    ++m_audioSequence;
}

void CMPSession::OnStreamEnd(int aType)
{
    if (aType == kStreamSampleVideo) {
        m_videoBase = 0;
        m_videoPosition = static_cast<DWORD>(m_media.duration);
        KW_INFO_TRACE("MediaPlayer::CMPSession::Video Stream End.");
    } else if (aType == kStreamSampleAudio) {
        m_audioBase = 0;
        m_audioPosition = static_cast<DWORD>(m_media.duration);
        KW_INFO_TRACE("MediaPlayer::CMPSession::Audio Stream End.");
    }
    if (m_ctrl.m_hWnd != nullptr)
        ::PostMessageW(m_ctrl.m_hWnd, WM_USER + 1, static_cast<WPARAM>(aType), 0);
}

void CMPSession::OnStreamFlush(int aType)
{
    if (aType == kStreamSampleVideo) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Video Flush.");
        if (m_videoEncoder != nullptr)
            m_videoEncoder->Reset();
        if (m_media.hasAudio)
            return;
    } else if (aType == kStreamSampleAudio) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Audio Flush.");
        if (m_audioEncoder != nullptr)
            m_audioEncoder->Discontinuity();
    }
    if (m_hWnd == nullptr)
        return;
    // A seek flushes on the window's thread while the reader's pins stand still: the render is opened again at once,
    // before they give it the new place's first (key) frame. From any other thread the reopen goes to the window's
    // thread, which may be stopping or closing the render meanwhile.
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        ReopenRender();
    else
        ::PostMessageW(m_hWnd, kMPFlushMessage, static_cast<WPARAM>(aType), 0);
}

LRESULT CMPSession::OnFlushMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    ReopenRender();
    return 0;
}

void CMPSession::ReopenRender()
{
    // A stop may have come first: nothing is open to reopen then.
    if (m_status != STATUS_RUNNING && m_status != STATUS_PAUSED)
        return;
    CloseRender();
    OpenRender();
    ApplyVolume();
    if (m_status == STATUS_RUNNING && m_render != nullptr)
        m_render->Run();
}

void CMPSession::ProcessVideoPdu(const char* aData, DWORD aLength)
{
    CMPVideoDataPdu pdu;
    if (!MPDecode(aData, aLength, pdu)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Video PDU Decode Error.");
        return;
    }
    if (!m_reassembly)
        return;
    if (pdu.m_sequence != m_assemblySequence) {
        m_assemblySequence = pdu.m_sequence;
        m_gathered = 0;
    }
    if (static_cast<uint64_t>(m_gathered) + pdu.m_fragmentLength > kMPReassemblySize) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessVideoPdu(), Video Frame Len > 1024 * 1024.");
        return;
    }
    std::memcpy(m_reassembly.get() + m_gathered, pdu.m_data, pdu.m_fragmentLength);
    m_gathered += pdu.m_fragmentLength;
    if (!pdu.m_last)
        return;
    if (m_gathered != pdu.m_frameLength) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessVideoPdu(), Construct A Video Frame Error."
                      << " FrameLen = " << pdu.m_frameLength << " ErrorLen = " << m_gathered);
        return;
    }
    m_videoPosition = pdu.m_position;
    if (m_status == STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessVideoPdu(), Status Error.");
        return;
    }
    if (FromBeforeSeek(pdu.m_timestamp, m_lastVideoStamp, m_videoOldRun)) {
        KW_INFO_TRACE(
            "MediaPlayer::CMPSession::ProcessVideoPdu(), Frame From Before The Seek Dropped, Seq = " << pdu.m_sequence);
        return;
    }
    if (!m_keyFrameSeen) {
        if (!pdu.m_key) {
            KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessVideoPdu(), Wait For Key Frame");
            return;
        }
        m_keyFrameSeen = 1;
    }
    if (!m_videoFirst) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessVideoPdu(), Get First Video Frame, Seq = " << pdu.m_sequence);
        m_videoBase = pdu.m_timestamp;
        m_videoTimestamp = pdu.m_timestamp;
        m_videoFirst = 1;
    }
    LONGLONG sinceBase = 0;
    if (__builtin_sub_overflow(pdu.m_timestamp, m_videoBase, &sinceBase)) {
        KW_INFO_TRACE(
            "MediaPlayer::CMPSession::ProcessVideoPdu(), Time Out Of Range Dropped, Seq = " << pdu.m_sequence);
        return;
    }
    std::lock_guard<std::mutex> lock(m_renderLock);
    if (m_render != nullptr)
        m_render->PutVideoFrame(sinceBase, reinterpret_cast<const BYTE*>(m_reassembly.get()),
                                static_cast<int>(m_gathered));
}

void CMPSession::ProcessAudioPdu(const char* aData, DWORD aLength)
{
    CMPAudioDataPdu pdu;
    if (!MPDecode(aData, aLength, pdu)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::Audio PDU Decode Error.");
        return;
    }
    m_audioPosition = pdu.m_position;
    if (m_status == STATUS_NONE) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessAudioPdu(), Status Error.");
        return;
    }
    if (FromBeforeSeek(pdu.m_timestamp, m_lastAudioStamp, m_audioOldRun)) {
        KW_INFO_TRACE(
            "MediaPlayer::CMPSession::ProcessAudioPdu(), Frame From Before The Seek Dropped, Seq = " << pdu.m_sequence);
        return;
    }
    if (!m_audioFirst) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessAudioPdu(), Get First Audio Frame");
        m_audioBase = pdu.m_timestamp;
        m_audioTimestamp = pdu.m_timestamp;
        m_audioFirst = 1;
    }
    if (m_render == nullptr)
        return;
    // A damaged unit's time can lie further from the first one's than a time can hold: it cannot be placed.
    LONGLONG sinceBase = 0;
    if (__builtin_sub_overflow(pdu.m_timestamp, m_audioBase, &sinceBase)) {
        KW_INFO_TRACE(
            "MediaPlayer::CMPSession::ProcessAudioPdu(), Time Out Of Range Dropped, Seq = " << pdu.m_sequence);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_renderLock);
        m_render->PutAudioFrame(sinceBase, reinterpret_cast<const BYTE*>(pdu.m_data), static_cast<int>(pdu.m_length));
    }
    m_bufferedAudio = static_cast<DWORD>(m_render->GetAudioFrameCount());
    if (!m_pausedByOwner && m_bufferedAudio >= kMPStartAudioFrames && m_status == STATUS_PAUSED) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessAudioPdu(), Run Render.");
        if (!m_render->Run())
            KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessAudioPdu(), Render Run Failed.");
        m_status = STATUS_RUNNING;
        m_ctrl.SetPlayLook(STATUS_RUNNING);
    }
}

// The owner's time stamps start again from 0 at a seek: a unit that still goes on from the last one is from before
// it, and the first that goes back is the new place's.
bool CMPSession::FromBeforeSeek(LONGLONG aStamp, LONGLONG& aLast, int& aOldRun)
{
    const bool old = aOldRun && aStamp > aLast;
    if (!old)
        aOldRun = 0;
    aLast = aStamp;
    return old;
}

void CMPSession::ForgetStamps()
{
    m_lastVideoStamp = -1;
    m_lastAudioStamp = -1;
    m_videoOldRun = 0;
    m_audioOldRun = 0;
}

void CMPSession::ProcessShareFilePdu(const char* aData, DWORD aLength)
{
    KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessShareFilePdu");
    CMPShareFilePdu pdu;
    if (!MPDecode(aData, aLength, pdu)) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ShareFile PDU Decode Error.");
        return;
    }
    if (!m_fileMgr)
        return;
    if (pdu.m_ownerId == 0) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessShareFilePdu File Owner Request ClearAllDownFile");
        m_fileMgr->ClearAllFile();
        m_fileOwnerId = 0;
        return;
    }
    if (m_fileOwnerId == 0) {
        m_fileOwnerId = pdu.m_ownerId;
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessShareFilePdu Get FileOwner UserID = " << m_fileOwnerId);
    }
    if (pdu.m_ownerId != m_fileOwnerId) {
        KW_INFO_TRACE("MediaPlayer::CMPSession::ProcessShareFilePdu Get Another FileOwner UserID = "
                      << pdu.m_ownerId << " Original File Owner ID = " << m_fileOwnerId);
        m_fileMgr->ClearAllFile();
        m_fileOwnerId = pdu.m_ownerId;
    }
    const std::u16string path = MPPathFromBytes(pdu.m_path);
    if (pdu.m_action == 1)
        m_fileMgr->DownLoad(path, pdu.m_handle, pdu.m_blockCount, pdu.m_fileSize);
    else if (pdu.m_action == 0)
        m_fileMgr->CancelDownLoad(path);
}

// --- shared data -------------------------------------------------------------------------------------------------

int CMPSession::AllocFileHandle(DWORD& aHandle)
{
    return m_session != nullptr ? m_session->AllocFileHandle(aHandle) : KW_ERROR_NOT_CONNECTED;
}

int CMPSession::SendShareData(DWORD aHandle, DWORD aBlockId, DWORD aLength, const char* aData)
{
    return m_session != nullptr ? m_session->SendShareData(aHandle, aBlockId, aData, aLength, TRUE)
                                : KW_ERROR_NOT_CONNECTED;
}

int CMPSession::RetrieveShareData(DWORD aHandle, DWORD aBlockId, DWORD aCount)
{
    return m_session != nullptr ? m_session->RetrieveShareData(aHandle, aBlockId, aCount, CQuenSID(2))
                                : KW_ERROR_NOT_CONNECTED;
}

void CMPSession::CancelAllRetriveData(DWORD aHandle)
{
    if (m_session != nullptr)
        m_session->CancelAllRetriveData(aHandle, TRUE);
}

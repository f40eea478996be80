#include "CAsMgrWin.h"

#include "AsLibrary.h"
#include "KwLog.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// Pending comments are bounded: a peer cannot grow them without end while nothing shows them.
constexpr size_t kMostPendingComments = 4096;

} // namespace

CAsMgrWin::CAsMgrWin() : m_pReplay(std::make_unique<CAsInputReplay>([this] { return ShareEngine(); })) {}

CAsMgrWin::~CAsMgrWin() = default;

void CAsMgrWin::InitializeWin()
{
    KW_INFO_TRACE("AS.CAsMgrWin::InitializeWin");
    DestroyWin();
    m_pShareBar = std::make_unique<CAsDlgShareBar>(*this);
    if (m_pShareBar->Create(nullptr) != nullptr) {
        ::SetWindowPos(m_pShareBar->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_pShareBar->ShowBar(false);
    } else {
        m_pShareBar.reset();
    }
    m_pBrowseBar = std::make_unique<CAsDlgBrowseBar>(*this);
    if (m_pBrowseBar->Create(nullptr) != nullptr)
        ::SetWindowPos(m_pBrowseBar->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    else
        m_pBrowseBar.reset();
    m_pRet = std::make_unique<CAsDlgRet>(*this);
    if (m_pRet->Create(nullptr) != nullptr)
        ::SetWindowPos(m_pRet->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    else
        m_pRet.reset();
    m_pBrowser = std::make_unique<CAsBrowser>(*this);
    HWND frame =
        m_pBrowser->CreateFrame(nullptr, RECT{0, 0, 800, 600}, AsLoadString(14312), CAsBrowser::kFrameStyle, 0);
    if (frame == nullptr)
        return;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::SetWindowPos(frame, nullptr, work.left + (work.right - work.left - 800) / 2,
                   work.top + (work.bottom - work.top - 600) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(frame, SW_HIDE);
    // Comments that came before the viewer, in their order.
    std::vector<std::string> pending;
    pending.swap(m_PendingComments);
    for (const std::string& unit : pending)
        DeliverComment(unit);
}

IVideoEngineBrowse* CAsMgrWin::BrowseEngine()
{
    return m_bBrowseEngine ? IVideoEngineBrowse::Instance() : nullptr;
}

HWND CAsMgrWin::DockedToolbar()
{
    return m_pBrowseBar != nullptr && m_pBrowseBar->IsDocked() ? m_pBrowseBar->m_hWnd : nullptr;
}

void CAsMgrWin::PlaceToolbar(bool aDock)
{
    if (m_pBrowseBar == nullptr)
        return;
    if (aDock)
        m_pBrowseBar->Dock();
    else
        m_pBrowseBar->Float();
}

void CAsMgrWin::ToggleAudio()
{
    if (m_pContainerAS != nullptr && m_pContainerAS->CanSpeak() != 0)
        m_pContainerAS->ToggleLocalAudio(m_pContainerAS->IsLocalAudioOn() != 0 ? 0 : 1);
}

void CAsMgrWin::RefreshButtons()
{
    const bool audioOn = m_pContainerAS != nullptr && m_pContainerAS->IsLocalAudioOn() != 0;
    const bool audioUsable = m_pContainerAS != nullptr && m_pContainerAS->CanSpeak() != 0;
    // The audio button shows its current state: on 14072 (from 14070), off 14075 (from 14073).
    const UINT current = audioOn ? 14072 : 14075;
    auto setAudio = [&](CAsButtonRow& aRow, size_t aIndex) {
        if (aRow.Size() <= aIndex)
            return;
        aRow.At(aIndex).SetBitmaps(current - 2, current - 1, current, current - 1);
        aRow.Enable(aIndex, audioUsable);
        ::InvalidateRect(aRow.Window(aIndex), nullptr, TRUE);
    };
    if (m_pShareBar != nullptr) {
        CAsButtonRow& bar = m_pShareBar->Buttons();
        if (m_pShareBar->IsCommenting()) {
            for (size_t b :
                 {CAsDlgShareBar::kShare, CAsDlgShareBar::kShareOff, CAsDlgShareBar::kSharePause,
                  CAsDlgShareBar::kControl, CAsDlgShareBar::kControlOff, CAsDlgShareBar::kAudio, CAsDlgShareBar::kExit})
                bar.Enable(b, false);
            bar.Enable(CAsDlgShareBar::kCommentForOther, true);
            return;
        }
        for (size_t b : {CAsDlgShareBar::kShare, CAsDlgShareBar::kShareOff, CAsDlgShareBar::kSharePause,
                         CAsDlgShareBar::kControl, CAsDlgShareBar::kControlOff})
            bar.Enable(b, true);
        bar.Enable(CAsDlgShareBar::kCommentForOther, false);
        setAudio(bar, CAsDlgShareBar::kAudio);
        bar.Enable(CAsDlgShareBar::kExit, true);
    }
    if (m_pBrowseBar != nullptr)
        setAudio(m_pBrowseBar->Buttons(), CAsDlgBrowseBar::kAudio);
    const bool active = m_nCtrlState == AS_CTRL_ACTIVE;
    if (m_pBrowseBar != nullptr) {
        CAsButtonRow& bar = m_pBrowseBar->Buttons();
        bar.Enable(CAsDlgBrowseBar::kRequest,
                   !active && !m_bNotifyOpen && (m_OwnInfo.GetRole() & AS_ROLE_AUDIENCE) == 0);
        bar.Enable(CAsDlgBrowseBar::kEndControl, active);
        bar.Enable(CAsDlgBrowseBar::kRestoreApp, active);
    }
    if (m_pShareBar != nullptr) {
        CAsButtonRow& bar = m_pShareBar->Buttons();
        bar.Enable(CAsDlgShareBar::kControl, !active && m_nShareType != AS_SHARE_TYPE_OWN);
        bar.Enable(CAsDlgShareBar::kControlOff, active);
        if (bar.Size() > CAsDlgShareBar::kSharePause) {
            bar.At(CAsDlgShareBar::kSharePause).SetState(m_bPaused ? TRUE : FALSE);
            ::InvalidateRect(bar.Window(CAsDlgShareBar::kSharePause), nullptr, TRUE);
        }
    }
}

void CAsMgrWin::DestroyWin()
{
    m_pBrowser.reset();
    m_pShareBar.reset();
    m_pBrowseBar.reset();
    m_pRet.reset();
    m_pNotify.reset();
    m_pClosedNotify.reset();
    m_bNotifyOpen = false;
    m_nNotifyType = 0;
}

void CAsMgrWin::NotifyShow(int aType)
{
    KW_INFO_TRACE("AS.CAsMgrWin::NotifyShow nType:" << aType);
    m_pNotify.reset();
    m_pClosedNotify.reset();
    m_nNotifyType = aType;
    m_bNotifyOpen = true;
    HWND owner = nullptr;
    if (m_nWorkMode == AS_MODE_BROWSE && m_pBrowseBar != nullptr)
        owner = m_pBrowseBar->m_hWnd;
    else if (m_nWorkMode != AS_MODE_BROWSE && m_pShareBar != nullptr)
        owner = m_pShareBar->m_hWnd;
    if (owner != nullptr) {
        m_pNotify = std::make_unique<CAsDlgNotify>(*this, aType);
        if (m_pNotify->Create(owner) == nullptr)
            m_pNotify.reset();
    }
    RefreshButtons();
}

void CAsMgrWin::NotifyClose()
{
    KW_INFO_TRACE("AS.CAsMgrWin::NotifyClose");
    m_bNotifyOpen = false;
    m_nNotifyType = 0;
    if (m_pNotify != nullptr) {
        if (m_pNotify->m_hWnd != nullptr)
            m_pNotify->DestroyWindow();
        m_pClosedNotify = std::move(m_pNotify);
    }
    RefreshButtons();
}

void CAsMgrWin::AnswerNotify(bool aOk)
{
    if (!m_bNotifyOpen)
        return;
    const int type = m_nNotifyType;
    NotifyClose();
    switch (type) {
    case AS_NOTIFY_OFFERED:
        AnswerOffer(aOk ? 1 : 0);
        if (aOk)
            BeginCtrl();
        break;
    case AS_NOTIFY_REQUESTED:
        AnswerRequest(aOk ? 1 : 0);
        if (aOk)
            BeginCtrl();
        break;
    case AS_NOTIFY_OFFERING:
        if (!aOk)
            CancelOffer();
        break;
    case AS_NOTIFY_REQUESTING:
        if (!aOk)
            CancelRequest();
        break;
    default:
        break;
    }
}

int CAsMgrWin::SendControl(const CQuenSID& aTo, BYTE aSubtype, DWORD aFlag, bool aFresh)
{
    CAsUnit unit;
    unit.m_Type = AS_UNIT_CONTROL;
    unit.m_Subtype = aSubtype;
    unit.m_Flag = aFlag;
    unit.m_Sequence = aFresh ? NextSequence() : m_nLastCtrlSeq;
    return SendUnit(aTo, unit, DATA_PRIORITY_LOW);
}

void CAsMgrWin::OfferControl(const CQuenSID& aViewer)
{
    if (m_bNotifyOpen)
        return;
    m_PartnerSid = aViewer;
    if (SendControl(aViewer, 2, 0, true) == 0)
        NotifyShow(AS_NOTIFY_OFFERING);
}

void CAsMgrWin::RequestControl()
{
    if (SendControl(m_PartnerSid, 5, 0, true) == 0)
        NotifyShow(AS_NOTIFY_REQUESTING);
}

void CAsMgrWin::AnswerOffer(int aAccept)
{
    SendControl(m_PartnerSid, 3, aAccept != 0 ? 1 : 0, false);
}

void CAsMgrWin::AnswerRequest(int aAccept)
{
    SendControl(m_PartnerSid, 6, aAccept != 0 ? 1 : 0, false);
}

void CAsMgrWin::CancelOffer()
{
    SendControl(m_PartnerSid, 4, 0, false);
}

void CAsMgrWin::CancelRequest()
{
    SendControl(m_PartnerSid, 7, 0, false);
}

void CAsMgrWin::SendBusy(const CQuenSID& aTo)
{
    SendControl(aTo, 1, 0, false);
}

void CAsMgrWin::AskBringToFront()
{
    SendControl(m_PartnerSid, 10, 0, false);
}

void CAsMgrWin::StopControl()
{
    EndCtrl();
    SendControl(m_PartnerSid, 8, 0, true);
}

void CAsMgrWin::BeginCtrl()
{
    KW_INFO_TRACE("AS.CAsMgrWin::BeginCtrl");
    m_bCtrlPaused = false;
    m_nCtrlState = AS_CTRL_ACTIVE;
    if (m_nWorkMode == AS_MODE_BROWSE) {
        if (m_pBrowser != nullptr)
            m_pBrowser->View().EnableCtrl(true);
        else
            m_Pipe.Start();
    }
    if (m_bClipboardSync != 0) {
        m_pClipboard.reset();
        m_pClipboard = std::make_unique<CAsClipboardWatcher>(*this);
    }
    RefreshButtons();
}

void CAsMgrWin::EndCtrl()
{
    KW_INFO_TRACE("AS.CAsMgrWin::EndCtrl");
    if (m_bNotifyOpen)
        AnswerNotify(false);
    m_bCtrlPaused = false;
    m_nCtrlState = AS_CTRL_NONE;
    if (m_pBrowser != nullptr)
        m_pBrowser->View().EnableCtrl(false);
    m_Pipe.Stop();
    m_pReplay->Clear();
    m_pClipboard.reset();
    RefreshButtons();
}

void CAsMgrWin::PauseCtrl(int aPause)
{
    KW_INFO_TRACE("AS.CAsMgrWin::PauseCtrl " << (aPause != 0 ? "Paused" : "Resume"));
    m_bCtrlPaused = aPause != 0;
}

CKwString CAsMgrWin::GetPartnerName() const
{
    CKwString name = UserName(m_PartnerSid.GetBuffer());
    name.push_back('\0');
    name.push_back('\0');
    return name;
}

void CAsMgrWin::ProcCtrlData(const CQuenSID&, const CAsUnit& aUnit)
{
    KW_INFO_TRACE("AS.CAsMgrWin::ProcCtrlData subtype=" << static_cast<unsigned>(aUnit.m_Subtype));
}

void CAsMgrWin::ProcKeybMouseData(const CQuenSID&, const CAsUnit&) {}

void CAsMgrWin::ProcClipboardData(const CQuenSID& aSource, const CAsUnit& aUnit)
{
    // Only the partner's text, only while control is active; pictures and files are not carried.
    if (m_pClipboard == nullptr || aSource.GetBuffer() != m_PartnerSid.GetBuffer() || aUnit.m_Format != 1)
        return;
    m_pClipboard->Write(aUnit.m_Format, aUnit.m_Bytes);
}

std::u16string CAsMgrWin::CommentName()
{
    const CKwString bytes = m_OwnInfo.GetImUserName();
    std::u16string name;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    return name;
}

void CAsMgrWin::SendComment(const CAsUnit& aUnit)
{
    SendUnit(m_DefaultChannelSid, aUnit, DATA_PRIORITY_LOW);
}

void CAsMgrWin::DeliverComment(const std::string& aUnit)
{
    CAsUnit unit;
    if (AsReadUnit(aUnit.data(), static_cast<DWORD>(aUnit.size()), unit) != 0)
        return;
    if (m_pBrowser != nullptr)
        m_pBrowser->View().Canvas().ReceiveComment(unit);
    if (m_pShareBar != nullptr && m_pShareBar->Comment() != nullptr)
        m_pShareBar->Comment()->ReceiveComment(unit);
}

void CAsMgrWin::ProcCommentData(const CQuenSID&, const std::string& aUnit)
{
    if (m_nWorkMode != AS_MODE_NONE) {
        DeliverComment(aUnit);
        return;
    }
    if (m_PendingComments.size() >= kMostPendingComments) {
        KW_WARNING_TRACE("AS.CAsMgrWin::ProcCommentData, too many pending comments, dropped");
        return;
    }
    m_PendingComments.push_back(aUnit);
}

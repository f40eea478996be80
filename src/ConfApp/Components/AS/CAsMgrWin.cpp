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
}

IVideoEngineBrowse* CAsMgrWin::BrowseEngine()
{
    return m_bBrowseEngine ? IVideoEngineBrowse::Instance() : nullptr;
}

void CAsMgrWin::DestroyWin()
{
    m_pBrowser.reset();
    m_bNotifyOpen = false;
    m_nNotifyType = 0;
}

void CAsMgrWin::NotifyShow(int aType)
{
    m_nNotifyType = aType;
    m_bNotifyOpen = true;
}

void CAsMgrWin::NotifyClose()
{
    m_bNotifyOpen = false;
    m_nNotifyType = 0;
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

void CAsMgrWin::ProcCommentData(const CQuenSID&, const std::string& aUnit)
{
    if (m_nWorkMode != AS_MODE_NONE)
        return;
    if (m_PendingComments.size() >= kMostPendingComments) {
        KW_WARNING_TRACE("AS.CAsMgrWin::ProcCommentData, too many pending comments, dropped");
        return;
    }
    m_PendingComments.push_back(aUnit);
}

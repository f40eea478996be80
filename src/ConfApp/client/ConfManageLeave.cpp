// Leaving the conference at the user's request, and the pages shown when the meeting is over.
#include <strings.h>

#include "ConfManage.h"
#include "KwLog.h"
#include "KwPlatformShell.h"
#include "KwUserWindows.h"

namespace {

constexpr UINT_PTR kStatusTimer = 0x9000;
constexpr UINT_PTR kSubConfTimer = 0x7000;
constexpr UINT kSubConfBackMessage = 10029;
// The end pages' addresses are kept in texts of this many bytes, the terminator included.
constexpr size_t kAddressBuffer = 1040;

// Only a web address is opened: a meeting file could otherwise start any program or document.
bool IsWebAddress(const CKwString& aAddress)
{
    if (strncasecmp(aAddress.c_str(), "http://", 7) != 0 && strncasecmp(aAddress.c_str(), "https://", 8) != 0) {
        return false;
    }
    for (unsigned char c : aAddress) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

void CConfManage::OpenWebPage(const char* aWhat, const CKwString& aAddress)
{
    if (aAddress.size() >= kAddressBuffer || !IsWebAddress(aAddress)) {
        KW_WARNING_TRACE("CConfManage::OpenWebPage, " << aWhat << " address refused, length=" << aAddress.size());
        return;
    }
    ShellExecuteA(nullptr, "open", aAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CConfManage::LeaveConference()
{
    const bool host = IsHostRole(m_ConfCreateInfo.m_UserInfo.GetRole());
    KW_INFO_TRACE("CConfManage::LeaveConference, Host: " << (host ? 1 : 0));
    if (m_pConference == nullptr) {
        return;
    }
    // A host's leave ends the meeting unless its type keeps it going without one.
    const BOOL close = host && (m_ConfCreateInfo.m_dwMeetingType & 0x800u) == 0 ? TRUE : FALSE;
    const int result = m_pConference->LeaveConference(40501, close);
    // The answer comes later, after CreateConference has returned: it must still know it ends no meeting.
    if (result == 0 && m_bRecreating != 0) {
        m_bRecreateLeavePending = 1;
    }
}

void CConfManage::OnLeave(BOOL aHide)
{
    if (m_bLeaving != 0) {
        return;
    }
    m_bLeaving = 1;
    KW_INFO_TRACE("CConfManage::OnLeave, enter");
    if (aHide || IsSubConf()) {
        KW_INFO_TRACE("CConfManage::OnLeave, HIDE_WINDOW");
        ShowWindow(m_hMainWnd, SW_HIDE);
    }
    if (m_NetWarningWnd.IsWindow()) {
        m_NetWarningWnd.DestroyWindow();
    }
    KillTimer(m_StatusBar.m_hWnd, kStatusTimer);
    RemoveAllModules();
    m_ConfVLManage.RemoveAll();
    for (CConfSessionRequest& r : m_ConfCreateInfo.m_SessionRequests) {
        r.m_dwWords[0] = r.m_dwWords[1] = r.m_dwWords[2] = 0;
    }
    if (!m_strDetectServerAddr.empty() && m_strDetectServerAddr != "Default") {
        CConfNetworkDetector::Instance()->Release();
    }
    KW_INFO_TRACE("Leave conference");
    LeaveConference();

    if (m_pMainConf != nullptr) {
        KillTimer(m_pMainConf->m_hMainWnd, kSubConfTimer);
        HideConfWindows();
        m_pMainConf->ShowConfWindows();
        SendMessageA(m_pMainConf->m_hMainWnd, kSubConfBackMessage, m_bCloseConfirmed == 0 ? 1 : 0, m_bEjected);
        if (m_pMainConf->m_pConference != nullptr && IsHostRole(m_ConfCreateInfo.m_UserInfo.GetRole())) {
            if (m_pConference != nullptr) {
                IConference::DestoryInstance(m_pConference);
                m_pConference = nullptr;
            }
            m_pMainConf->m_pConference->DestorySubConference(m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID);
        }
    }
    KW_INFO_TRACE("CConfManage::OnLeave, exit");
}

void CConfManage::OpenBillingPage()
{
    CConfCreateInfo& info = m_ConfCreateInfo;
    if (info.m_strBillingUrl.empty() || !IsHostRole(info.m_UserInfo.GetRole())) {
        return;
    }
    OpenWebPage("billing", info.m_strBillingUrl);
    info.m_strBillingUrl.clear();
    // The host does not get the survey as well.
    info.m_strSurveyUrl.clear();
}

void CConfManage::OnMeetingEnd()
{
    CConfCreateInfo& info = m_ConfCreateInfo;
    if (info.m_dwFeedbackWindow != 0) {
        info.m_dwFeedbackWindow = 0;
        CKwMeetDiagnose::Instance().SendFeedBack();
    }
    OpenBillingPage();
    if (info.m_strSurveyUrl.empty()) {
        return;
    }
    if (IsPlainAttendee(info.m_UserInfo.GetRole()) && m_bHostByFile == 0) {
        OpenWebPage("survey", info.m_strSurveyUrl);
        info.m_strSurveyUrl.clear();
    }
}

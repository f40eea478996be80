// The server ends the participation or the connection to it is lost: the controller reconnects or closes, by the
// reason; and the answer to its own leave.
#include "ConfManage.h"
#include "ConfWindowQueue.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "MainFrame.h"

namespace {

constexpr int kReasonEjected = 40500;
constexpr int kReasonLoginSomewhere = 40502;
constexpr UINT kCaption = 28;
constexpr UINT kReconnectingText = 36;
constexpr UINT kEjectedCaption = 62;
constexpr UINT kEjectedText = 63;
// Attendees come back spread over this many steps of kReconnectStep ms, so a lost server is not rejoined by all
// at once; a host comes back at once.
constexpr ULONGLONG kReconnectSteps = 1000;
constexpr UINT kReconnectStep = 30;

struct CLeaveReason
{
    int m_nCode;
    const char* m_Name;
    bool m_bReconnect;
    UINT m_nMessage; // 0: closes without a box
};

const CLeaveReason kLeaveReasons[] = {
    {40100, "ConfSysErrCode_Server_Network_Error", true, 0},
    {40205, "ConfSysErrCode_Server_Response_Timeout", true, 0},
    {40300, "ConfSysErrCode_Host_Closed_Conf", false, 40270},
    {40301, "ConfSysErrCode_Conf_Close_Jbh_No_Host_Join", false, 40271},
    {40302, "ConfSysErrCode_Conf_Close_Server_Network_Error", true, 0},
    {40303, "ConfSysErrCode_Conf_Close_No_More_Attendee", false, 40273},
    {40304, "ConfSysErrCode_Conf_Close_Main_Conf_Closed", false, 40274},
    {40399, "ConfSysErrCode_Conf_Close_Undefine_Error", true, 0},
    {40501, "ConfSysErrCode_User_Leave_Noraml", false, 0},
    {40502, "ConfSysErrCode_User_Login_Somewhere", false, 0},
    {40599, "ConfSysErrCode_User_Leave_Undefine_Error", true, 0},
};

} // namespace

bool CConfManage::IsSubConfWindowOpen() const
{
    return !IsSubConf() && m_pSubConf != nullptr && m_pSubConf->m_pConfFrame != nullptr &&
           m_pSubConf->m_pConfFrame->IsWindow();
}

void CConfManage::OnLeaveConference(int aReason, const CQuenSID& aRequestID)
{
    m_nLastError = aReason;
    KW_INFO_TRACE("CConfManage::OnLeaveConference, nReason:" << aReason);
    if (IsSubConfWindowOpen()) {
        KW_INFO_TRACE("CConfManage::OnLeaveConference, IsSubConfRun");
        m_pSubConf->m_pConfFrame->ShowWindow(SW_HIDE);
        m_pSubConf->m_pConfFrame->SendMessage(WM_CLOSE);
    }
    if (m_bConnect == 0 || m_bClosing != 0) {
        return;
    }
    if (aReason == kReasonEjected) {
        OnEjectUser(aRequestID);
        if (aRequestID.GetBuffer() == m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer()) {
            m_bConnect = 0;
            m_bLeftByServer = 1;
        }
        return;
    }

    m_bConnect = 0;
    m_bLeftByServer = 1;
    m_bReconnectNotify = 1;
    m_bRightsPublished = 0;
    m_dwJoinTick = 0;
    m_VLWindow.UpdateButtons();
    const CKwString caption = LoadResString(kCaption);
    const CLeaveReason* reason = nullptr;
    for (const CLeaveReason& r : kLeaveReasons) {
        if (r.m_nCode == aReason) {
            reason = &r;
        }
    }
    if (reason != nullptr) {
        KW_INFO_TRACE("CConfManage::OnLeaveConference " << reason->m_Name);
    } else {
        KW_INFO_TRACE("CConfManage::OnLeaveConference default = " << aReason);
    }
    // A sub-conference is never joined again by itself and tells nothing: the main meeting goes on.
    const bool reconnect = (reason == nullptr || reason->m_bReconnect) && !IsSubConf();
    const UINT message = reason != nullptr && !IsSubConf() ? reason->m_nMessage : 0;

    if (reconnect) {
        const CKwString status = LoadResString(kReconnectingText);
        m_StatusBar.SetStatusText(status);
        EnableWindow(m_hClientWnd, m_bConnect != 0 ? TRUE : FALSE);
        m_DialledList.clear();
        KW_INFO_TRACE("quen server reconnect, clear h323 ip memory list");
        KW_ERROR_TRACE("CConfManage::OnLeaveConference KW_FAILED = " << aReason << ", strID = " << status);
        if (m_bReconnectTimerSet == 0) {
            m_bReconnectTimerSet = 1;
            const bool host = IsHostRole(m_ConfCreateInfo.m_UserInfo.GetRole()) || m_bHostByFile != 0;
            const UINT delay = host ? 0 : static_cast<UINT>(GetTickCount64() % kReconnectSteps) * kReconnectStep;
            KW_INFO_TRACE("CConfManage::OnLeaveConference, reconnect in " << delay << " ms");
            SetTimer(m_hMainWnd, TIME_CONF_RECONNECT, delay, nullptr);
        }
    } else {
        KillTimer(m_hMainWnd, TIME_CONF_CONNECT);
        KillTimer(m_hMainWnd, TIME_CONF_RECONNECT);
        if (IsWindowVisible(m_hMainWnd)) {
            RemoveAllModules();
        }
        if (aReason == kReasonLoginSomewhere) {
            m_ConfCreateInfo.m_UserInfo.SetRole(KW_ROLE_ATTENDEE);
        }
        if (message != 0) {
            const CKwString text = LoadResString(message);
            MessageBoxA(m_hMainWnd, text.c_str(), caption.c_str(), MB_ICONHAND);
        }
        OnLeave(TRUE);
        if (m_pConference != nullptr) {
            IConference::DestoryInstance(m_pConference);
            m_pConference = nullptr;
        }
        m_VLWindow.ResetList();
        PostMessageA(m_hMainWnd, WM_CLOSE, 0, 0);
        EnableWindow(m_hMainWnd, FALSE);
        m_bClosing = 1;
    }
    KW_INFO_TRACE("CConfManage::OnLeaveConference, exit");
}

void CConfManage::OnLeaveConferenceConfirm()
{
    KW_INFO_TRACE("CConfManage::OnLeaveConferenceConfirm, enter");
    if (m_bEjected != 0 && !IsSubConf() && m_bEjectedTold == 0) {
        m_bEjectedTold = 1;
        const CKwString text = LoadResString(kEjectedText);
        const CKwString caption = LoadResString(kEjectedCaption);
        MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    }
    // The leave of a conference being created again: the object is joined again, the window stays.
    if (m_bRecreating != 0 || m_bRecreateLeavePending != 0) {
        m_bRecreateLeavePending = 0;
        KW_INFO_TRACE("CConfManage::OnLeaveConferenceConfirm, recreating");
        return;
    }
    KW_INFO_TRACE("CConfManage::OnLeaveConferenceConfirm, call clear");
    if (m_pConference != nullptr) {
        IConference::DestoryInstance(m_pConference);
        m_pConference = nullptr;
    }
    KW_INFO_TRACE("CConfManage::OnLeaveConferenceConfirm, post WM_CLOSE");
    if (!IsSubConf()) {
        PostCloseAndFlush(m_hMainWnd);
    }
    PostMessageA(m_hMainWnd, WM_CLOSE, 0, 0);
    KW_INFO_TRACE("CConfManage::OnLeaveConferenceConfirm, exit");
}

void CConfManage::OnEjectUser(const CQuenSID& aUserID)
{
    KW_INFO_TRACE("CConfManage::OnEjectUser");
    m_VLWindow.RemoveUser(&aUserID, &aUserID);
    if (aUserID.GetBuffer() != m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer()) {
        return;
    }
    EndOwnedDialogs(m_hMainWnd);
    m_bEjected = 1;
    KW_INFO_TRACE("CConfManage::OnEjectUser HIDE_WINDOW");
    OnLeave(1);
    if (!IsSubConf()) {
        if (m_bEjectedTold == 0) {
            m_bEjectedTold = 1;
            const CKwString text = LoadResString(kEjectedText);
            const CKwString caption = LoadResString(kEjectedCaption);
            MessageBoxA(m_hMainWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
        }
        OnMeetingEnd();
    }
    ShowWindow(m_hMainWnd, SW_HIDE);
    m_bClosing = 1;
    SetTimer(m_hMainWnd, TIME_CONF_CLOSE, 5000, nullptr);
}

/*
 * Runs the modal dialog that invites an H.323 terminal by server, address and name, and keeps a
 * history of servers and addresses in two text files. InitIPList reads such a file into a list,
 * and the dialog fills its combo boxes from the controller's lists. OnCall leaves the server and
 * address with the controller, sends the invitation and closes the dialog. The outcome goes to the
 * static OnInviteAnswer, which needs no dialog object and extends the lists and files only on
 * success.
 */
#include "ConfH323Dlg.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CFlatComboBox.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "IConference.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetCoreFiles.h"
#include "MeetDialogShared.h"
#include "UEditBox.h"
#include "UString.h"

namespace {

constexpr UINT kH323AlreadyIn = 5589;
constexpr UINT kH323Caption = 5587;
constexpr UINT kNoticeFailed = 5586;
constexpr UINT kNoticeJoined = 5588;
// Longest text read from a field, in characters; the buffers have one more for the terminating
// zero, and longer input is cut.
constexpr int kH323ReadLimit = 260;

CKwString H323FilePath(const char* aFileName)
{
    CKwString path;
    GetModuleDirectory(GetMeetCoreModule(), path);
    // Joined without a separator, so one of the two parts has to bring it.
    return path + aFileName;
}

// A list's text: its edit's, trimmed at both ends.
CKwString TrimmedText(HWND aDialog, int aId)
{
    std::vector<char> text(kH323ReadLimit + 1, '\0');
    ::GetDlgItemTextA(aDialog, aId, text.data(), kH323ReadLimit + 1);
    CKwString value(text.data());
    const char* blanks = " \t\r\n\v\f";
    // For two blanks, "ab" and a blank, first is 2 and the last non-blank is 3, so 3 - 2 + 1 = 2
    // characters are kept. A text of blanks alone has no first and gives an empty string.
    const size_t first = value.find_first_not_of(blanks);
    if (first == CKwString::npos) {
        return CKwString();
    }
    return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

} // namespace

CConfH323Dlg::CConfH323Dlg(CConfManage* aManage)
    : m_pManage(aManage), m_pRefresh(std::make_unique<CPellamBmpButton>()),
      m_pCall(std::make_unique<CPellamBmpButton>()), m_pClear(std::make_unique<CPellamBmpButton>()),
      m_pServers(std::make_unique<CFlatComboBox>()), m_pAddresses(std::make_unique<CFlatComboBox>()),
      m_pName(std::make_unique<CUEditBox>())
{}

CConfH323Dlg::~CConfH323Dlg()
{
    // The brush outlives the window, so a dialog object shown again reuses it; it is freed only
    // here.
    if (m_hBrush != nullptr) {
        ::DeleteObject(m_hBrush);
    }
}

INT_PTR CConfH323Dlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CConfH323Dlg>::DoModal(aParent, aInit);
}

// Adds to what the list already holds, skipping empty lines and duplicates; a missing file leaves
// the list as it was.
void CConfH323Dlg::InitIPList(std::vector<CKwString>& aList, const char* aFileName)
{
    const CKwString path = H323FilePath(aFileName);
    FILE* file = KwPlatformFopen(path.c_str(), "rb");
    if (file == nullptr) {
        KW_INFO_TRACE("CConfH323Dlg::InitIPList, file not exist");
        return;
    }
    // Whole lines: an address is never cut into pieces, whatever its length.
    CKwString line;
    bool more = true;
    while (more) {
        // Kept as an int so that the end of the file differs from a byte 0xFF. At the end the code
        // falls through to the store step, so a last line without a line feed still counts.
        const int c = fgetc(file);
        more = c != EOF;
        if (more && c != '\n') {
            if (c != '\r') {
                line += static_cast<char>(c);
            }
            continue;
        }
        if (!line.empty() && std::find(aList.begin(), aList.end(), line) == aList.end()) {
            aList.push_back(line);
        }
        line.clear();
    }
    fclose(file);
}

void CConfH323Dlg::SaveIPToFile(const CKwString& aEntry, const char* aFileName)
{
    const CKwString path = H323FilePath(aFileName);
    // Appends and creates the file when needed, without looking for duplicates: the caller checks
    // its list first.
    FILE* file = KwPlatformFopen(path.c_str(), "ab");
    if (file == nullptr) {
        KW_INFO_TRACE("CConfH323Dlg::SaveIPToFile, file error");
        return;
    }
    // The line end the files have always had on the other platform.
    const CKwString line = aEntry + "\r\n";
    const size_t written = fwrite(line.data(), 1, line.size(), file);
    // Closing writes out what is still buffered, so a full disk may show only here. It stands
    // first in the test so that the file is closed after a short write too.
    if (fclose(file) != 0 || written != line.size()) {
        KW_INFO_TRACE("CConfH323Dlg::SaveIPToFile, file error");
    }
}

void CConfH323Dlg::OnInviteAnswer(CConfManage* aManage, int aResult, const CKwString& aUserName)
{
    // The answer brings only the result and the user name; server and address are the ones OnCall
    // stored last.
    const CKwString& server = aManage->m_strH323Server;
    const CKwString& address = aManage->m_strH323Address;
    const CKwString caption = CConfManage::LoadResString(kH323Caption);
    if (aResult != 0) {
        // The log gets the length of the user name, not the name.
        KW_INFO_TRACE("h323 invite fail: server: " << server << " ip: " << address << " username: " << aUserName.size()
                                                   << " bytes");
        aManage->m_NoticeDlg.Show(caption, CConfManage::LoadResString(kNoticeFailed));
        return;
    }
    aManage->m_NoticeDlg.Show(caption, CConfManage::LoadResString(kNoticeJoined));
    KW_INFO_TRACE("h323 invite succ: server: " << server << " ip: " << address << " username: " << aUserName.size()
                                               << " bytes");
    auto holds = [](const std::vector<CKwString>& aList, const CKwString& aEntry) {
        return std::find(aList.begin(), aList.end(), aEntry) != aList.end();
    };
    // List and file grow together: only an entry new to the list is appended, which keeps repeated
    // successes from filling the file with copies.
    if (!server.empty() && !holds(aManage->m_H323ServerList, server)) {
        aManage->m_H323ServerList.push_back(server);
        SaveIPToFile(server, kServerFile);
    }
    if (!address.empty() && !holds(aManage->m_H323IPList, address)) {
        aManage->m_H323IPList.push_back(address);
        SaveIPToFile(address, kAddressFile);
    }
    // Not part of the history: this list is never written to a file here and makes OnCall refuse
    // an address that has already joined.
    if (!address.empty() && !holds(aManage->m_H323InvitedList, address)) {
        aManage->m_H323InvitedList.push_back(address);
    }
}

void CConfH323Dlg::InitList(CFlatComboBox& aList, int aId, const std::vector<CKwString>& aEntries)
{
    HWND list = GetDlgItem(aId);
    // A missing control costs only that list its look and entries; the dialog still opens.
    // OnDestroy later recognizes the wrapper by its null window.
    if (list == nullptr || !aList.SubclassWindow(list)) {
        KW_WARNING_TRACE("CConfH323Dlg::InitList, no list " << aId);
        return;
    }
    if (m_pManage->m_hFont != nullptr) {
        ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManage->m_hFont), FALSE);
    }
    aList.m_clrBorder = kMeetControlFrame;
    aList.m_bAlwaysBorder = true;
    for (const CKwString& entry : aEntries) {
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

LRESULT CConfH323Dlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(m_pManage->m_hMainWnd != nullptr ? m_pManage->m_hMainWnd : GetParent());
    if (m_hBrush == nullptr) {
        m_hBrush = ::CreateSolidBrush(kMeetStaticBack);
    }
    InitList(*m_pServers, kServerId, m_pManage->m_H323ServerList);
    InitList(*m_pAddresses, kAddressId, m_pManage->m_H323IPList);
    HWND name = GetDlgItem(kNameId);
    if (name != nullptr) {
        m_pName->SubclassWindow(name);
        if (m_pManage->m_hFont != nullptr) {
            ::SendMessageW(name, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManage->m_hFont), FALSE);
        }
        ::SendMessageW(name, EM_LIMITTEXT, kMaxName, 0);
    }
    // Refreshing has nothing to do: its button stays disabled.
    InitDialogBmpButtonSized(m_hWnd, *m_pRefresh, kRefreshId, 267, 268, 269);
    ::EnableWindow(GetDlgItem(kRefreshId), FALSE);
    // Disabled until UpdateCall finds text in all three fields.
    InitDialogBmpButtonSized(m_hWnd, *m_pCall, kCallId, 271, 272, 273);
    ::EnableWindow(GetDlgItem(kCallId), FALSE);
    InitDialogBmpButtonSized(m_hWnd, *m_pClear, kClearId, 278, 315, 316);
    ::EnableWindow(GetDlgItem(kClearId), TRUE);
    if (!m_strTitle.empty()) {
        ::SetWindowTextA(m_hWnd, m_strTitle.c_str());
    }
    return TRUE;
}

LRESULT CConfH323Dlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    RECT client{};
    GetClientRect(&client);
    ::FillRect(dc, &client, m_hBrush != nullptr ? m_hBrush : m_pManage->m_hBrushLight);
    for (int id : {kServerId, kAddressId, kNameId}) {
        DrawControlFrame(m_hWnd, dc, id, kMeetControlFrame);
    }
    return 0;
}

LRESULT CConfH323Dlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    // The leading :: is needed: the member of the same name would otherwise hide the shared
    // function.
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CConfH323Dlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The wrapper objects live longer than the controls, so they let go while the windows still
    // exist. The null tests cover controls that were never subclassed.
    for (CFlatComboBox* list : {m_pServers.get(), m_pAddresses.get()}) {
        if (list->m_hWnd != nullptr) {
            list->UnsubclassWindow();
        }
    }
    if (m_pName->m_hWnd != nullptr) {
        m_pName->UnsubclassWindow();
    }
    for (CPellamBmpButton* button : {m_pRefresh.get(), m_pCall.get(), m_pClear.get()}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    // Lets the default handling of the message go on.
    aHandled = FALSE;
    return 0;
}

// aSelected is the list whose selection has just changed, or 0 for none. For that list the chosen
// item's length counts: with an empty edit and a 12-character item picked, 12 > 0 already makes it
// filled. Without a selection the edit's text decides. Only lengths are compared, so a field of
// blanks enables the button and is turned down in OnCall.
void CConfH323Dlg::UpdateCall(int aSelected)
{
    auto hasText = [this, aSelected](int aId) {
        HWND list = GetDlgItem(aId);
        if (aId == aSelected) {
            const LRESULT index = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
            if (index != CB_ERR) {
                return ::SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) > 0;
            }
        }
        return ::GetWindowTextLengthW(list) > 0;
    };
    const bool ready = hasText(kServerId) && hasText(kAddressId) && ::GetWindowTextLengthW(GetDlgItem(kNameId)) > 0;
    ::EnableWindow(GetDlgItem(kCallId), ready ? TRUE : FALSE);
}

LRESULT CConfH323Dlg::OnTextChange(WORD, WORD, HWND, BOOL&)
{
    UpdateCall(0);
    return 0;
}

LRESULT CConfH323Dlg::OnSelChange(WORD, WORD aId, HWND, BOOL&)
{
    // The edit takes the selected item's text only after this notification.
    UpdateCall(aId);
    return 0;
}

LRESULT CConfH323Dlg::OnCall(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CConfH323Dlg::OnCall.");
    const CKwString server = TrimmedText(m_hWnd, kServerId);
    const CKwString address = TrimmedText(m_hWnd, kAddressId);
    std::vector<WCHAR> name(kH323ReadLimit + 1, 0);
    ::GetDlgItemTextW(m_hWnd, kNameId, name.data(), kH323ReadLimit + 1);
    // Trimmed as UTF-16, so a name outside the code page reaches the terminal whole.
    UNStrTrim(name.data());
    // All three fields are checked before returning, so every blank one is emptied in a single
    // pass.
    bool refused = false;
    if (server.empty()) {
        ::SetDlgItemTextA(m_hWnd, kServerId, "");
        refused = true;
    }
    if (address.empty()) {
        ::SetDlgItemTextA(m_hWnd, kAddressId, "");
        refused = true;
    }
    if (name[0] == 0) {
        ::SetDlgItemTextA(m_hWnd, kNameId, "");
        refused = true;
    }
    if (refused) {
        ::EnableWindow(GetDlgItem(kCallId), FALSE);
        return 0;
    }
    const std::vector<CKwString>& invited = m_pManage->m_H323InvitedList;
    // The address alone is compared, as exact text: another server or name does not allow a second
    // invitation to it.
    if (std::find(invited.begin(), invited.end(), address) != invited.end()) {
        const CKwString text = CConfManage::LoadResString(kH323AlreadyIn);
        const CKwString caption = CConfManage::LoadResString(kH323Caption);
        ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
        return 0;
    }
    IConference* conference = m_pManage->GetConference();
    // Without a conference nothing is stored or sent, yet the dialog still closes with IDOK.
    if (conference != nullptr) {
        // Stored before the invitation goes out, because OnInviteAnswer reads them from the
        // controller.
        m_pManage->m_strH323Server = server;
        m_pManage->m_strH323Address = address;
        // The result is only logged; the user learns the outcome from OnInviteAnswer.
        const int result =
            conference->InviteH323User(server, address, UStringToStdString(name.data()), static_cast<DWORD>(m_nCallIn));
        KW_INFO_TRACE("CConfH323Dlg::OnCall, invited callIn=" << m_nCallIn << " result=" << result);
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CConfH323Dlg::OnClear(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CConfH323Dlg::OnClear.");
    for (int id : {kServerId, kAddressId}) {
        HWND list = GetDlgItem(id);
        ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
        ::SetWindowTextA(list, "");
    }
    ::SetDlgItemTextA(m_hWnd, kNameId, "");
    // The controller's lists and the files must go together with the combo boxes, or the old
    // entries would come back when the dialog is next filled. The list of invited addresses stays,
    // so those are still refused.
    m_pManage->m_H323ServerList.clear();
    m_pManage->m_H323IPList.clear();
    for (const char* file : {kServerFile, kAddressFile}) {
        ::DeleteFileA(H323FilePath(file).c_str());
    }
    return 0;
}

LRESULT CConfH323Dlg::OnRefresh(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CConfH323Dlg::OnRefresh.");
    return 0;
}

LRESULT CConfH323Dlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // Leaves the controller's stored server and address as they were.
    EndDialog(IDCANCEL);
    return 0;
}

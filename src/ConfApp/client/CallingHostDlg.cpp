/*
 * Drives a roll call from the host's window and writes its result to a file. Start takes a
 * snapshot of the roster into m_Called, AddResponse collects node ids in m_Answered, and OnTimer
 * shows the count and ends the call at zero. m_nTimer doubles as the state: nonzero means a call
 * is running, and OnStartStop, OnClose and IsCalling all decide by it. The result lists outlive
 * the call so that ExportTo can compare them, until the next Start clears them.
 */
#include "CallingHostDlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "CCodeConvert.h"
#include "CFlatComboBox.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfVLManage.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"
#include "UString.h"

namespace {

constexpr UINT kExportTitle = 8620;
constexpr UINT kAnsweredHeading = 8621;
constexpr UINT kNotAnsweredHeading = 8622;
constexpr UINT kStopCaption = 8623;
// The loop in OnInitDialog stops before kLimitEnd, so the list holds 30, 45 and 60. Start works
// the seconds out from the list index and relies on the first limit being two steps; change these
// three together with it.
constexpr int kFirstLimit = 30;
constexpr int kLimitStep = 15;
constexpr int kLimitEnd = 75;
constexpr DWORD kNotCalledRoles = 0x3; // host and audience are not called
constexpr size_t kPathLimit = 260;

// UTF-16LE bytes of an ANSI text, as the export's heading is written.
CKwString AnsiToUtf16Bytes(const CKwString& aText)
{
    CCodeConvert convert(aText.c_str(), -1, CCodeConvert::KIND_ANSI);
    const WCHAR* wide = convert.GetWide();
    return wide != nullptr ? UStringToStdString(wide) : CKwString();
}

} // namespace

CCallingHostDlg::CCallingHostDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pStart(std::make_unique<CPellamBmpButton>()),
      m_pExport(std::make_unique<CPellamBmpButton>()), m_pTimes(std::make_unique<CFlatComboBox>())
{}

CCallingHostDlg::~CCallingHostDlg()
{
    if (m_hBrush != nullptr) {
        ::DeleteObject(m_hBrush);
    }
}

HWND CCallingHostDlg::Create(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CCallingHostDlg>::Create(aParent, aInit);
}

void CCallingHostDlg::PlaceButton(CPellamBmpButton& aButton, int aX)
{
    // Only x and the size are set here; y stays where the dialog template put it. The window
    // rectangle is in screen coordinates, while SetWindowPos wants a child's position in the
    // parent's client coordinates.
    RECT place{};
    ::GetWindowRect(aButton.m_hWnd, &place);
    POINT top{place.left, place.top};
    ::ScreenToClient(m_hWnd, &top);
    ::SetWindowPos(aButton.m_hWnd, nullptr, aX, top.y, kButtonWidth, kMeetButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CCallingHostDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hBrush == nullptr) {
        m_hBrush = ::CreateSolidBrush(kMeetStaticBack);
    }
    RECT client{};
    GetClientRect(&client);
    const int middle = client.right / 2;
    // The caption is read before Start replaces it with the stop text, since EndCall puts
    // m_strStart back. At most 31 bytes are kept, plus the NUL.
    char caption[32] = {};
    ::GetDlgItemTextA(m_hWnd, kStartId, caption, sizeof(caption));
    m_strStart = caption;
    // No disabled pictures: a disabled button shows its face with its caption greyed.
    if (InitDialogBmpButton(m_hWnd, *m_pStart, kStartId, 283, 284)) {
        // The two buttons sit around the middle with a gap of 10. In a client area 400 wide the
        // middle is 200: start covers 115 to 195 and export 205 to 285.
        PlaceButton(*m_pStart, middle - 85);
    }
    if (InitDialogBmpButton(m_hWnd, *m_pExport, kExportId, 289, 290)) {
        PlaceButton(*m_pExport, middle + 5);
        ::EnableWindow(m_pExport->m_hWnd, FALSE); // nothing to export before a roll call
    }
    HWND times = GetDlgItem(kTimeListId);
    if (times != nullptr && m_pTimes->SubclassWindow(times)) {
        m_pTimes->m_clrBorder = kMeetControlFrame;
        m_pTimes->m_bAlwaysBorder = true;
        for (int seconds = kFirstLimit; seconds < kLimitEnd; seconds += kLimitStep) {
            ::SendMessageA(times, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(seconds).c_str()));
        }
        ::SendMessageA(times, CB_SETCURSEL, 0, 0);
    }
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    return TRUE;
}

void CCallingHostDlg::AddResponse(DWORD aNode)
{
    // Answers stay in order of arrival, which is also their order in the export. The shown count
    // follows at the next tick.
    m_Answered.push_back(aNode);
}

void CCallingHostDlg::CancelCalling()
{
    KW_INFO_TRACE("CCallingHostDlg Cancel Calling.");
    m_pManage->Calling(FALSE, m_nSecondsLeft);
}

void CCallingHostDlg::Start()
{
    KW_INFO_TRACE("CCallingHostDlg Start Calling.");
    const LRESULT index = ::SendDlgItemMessageA(m_hWnd, kTimeListId, CB_GETCURSEL, 0, 0);
    // Index 0 gives (0 + 2) * 15 = 30 seconds, 1 gives 45 and 2 gives 60. With no selection
    // CB_GETCURSEL returns -1, which is taken as index 0.
    m_nSecondsLeft = (static_cast<int>(index < 0 ? 0 : index) + 2) * kLimitStep;
    m_Answered.clear();
    m_NotAnswered.clear();
    m_Called.clear();
    const DWORD self = m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    for (const VistorList* node = m_pManage->m_ConfVLManage.GetHead(); node != nullptr; node = node->pNext) {
        const DWORD id = node->userInfo.GetUserId().GetBuffer();
        // Any role bit inside the mask leaves the person out, and so does being the local user.
        // The names are copied now, so the export can still name someone who has left the roster
        // since.
        if ((node->userInfo.GetRole() & kNotCalledRoles) == 0 && id != self) {
            m_Called[id] = node->userInfo.GetImUserName();
        }
    }
    // Returning before the timer starts keeps the dialog idle: the controls stay as they were and
    // no call is sent.
    if (m_Called.empty()) {
        return; // nobody to call
    }
    ::EnableWindow(GetDlgItem(kTimeListId), FALSE);
    ::EnableWindow(GetDlgItem(kExportId), FALSE);
    m_nTimer = SetTimer(kTimerId, kTickMs);
    m_pStart->SetBitmaps(286, 287, 287);
    m_pStart->SetCaption(CConfManage::LoadResString(kStopCaption).c_str());
    m_pStart->Invalidate();
    m_pManage->Calling(TRUE, m_nSecondsLeft);
}

void CCallingHostDlg::EndCall()
{
    // Clearing m_nTimer is what makes the dialog idle; were it left set, the next click would stop
    // instead of start and the window would refuse to close.
    if (m_nTimer != 0) {
        KillTimer(kTimerId);
        m_nTimer = 0;
    }
    ::EnableWindow(GetDlgItem(kTimeListId), TRUE);
    ::EnableWindow(GetDlgItem(kExportId), TRUE);
    m_pStart->SetBitmaps(283, 284, 284);
    m_pStart->SetCaption(m_strStart.c_str());
    m_pStart->Invalidate();
}

void CCallingHostDlg::Stop()
{
    KW_INFO_TRACE("CCallingHostDlg Stop Calling.");
    // EndCall leaves m_nSecondsLeft alone, so the seconds still remaining go out with the stop: a
    // call of 45 stopped after 12 ticks sends 33.
    EndCall();
    ::SetDlgItemTextA(m_hWnd, kCountId, "");
    m_pManage->Calling(FALSE, m_nSecondsLeft);
}

LRESULT CCallingHostDlg::OnStartStop(WORD, WORD, HWND, BOOL&)
{
    if (m_nTimer == 0) {
        Start();
    } else {
        Stop();
    }
    return 0;
}

LRESULT CCallingHostDlg::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    // The decrement comes first: a call of 30 shows 29 after one tick and ends on the 30th.
    // EndCall runs before the texts are set, so the last tick still shows 0 and the final count of
    // answers.
    if (--m_nSecondsLeft <= 0) {
        // Each attendee's window closes on its own clock: nothing to send.
        KW_INFO_TRACE("CCallingHostDlg Calling Time End.");
        m_nSecondsLeft = 0;
        EndCall();
    }
    ::SetDlgItemTextA(m_hWnd, kCountId, std::to_string(m_nSecondsLeft).c_str());
    const CKwString answers = std::to_string(m_Answered.size()) + "/" + std::to_string(m_Called.size());
    ::SetDlgItemTextA(m_hWnd, kAnswersId, answers.c_str());
    return 0;
}

LRESULT CCallingHostDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_hBrush);
    return 1;
}

LRESULT CCallingHostDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CCallingHostDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_nTimer == 0) {
        DestroyWindow(); // a running roll call keeps its window
    }
    return 0;
}

LRESULT CCallingHostDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (CPellamBmpButton* button : {m_pStart.get(), m_pExport.get()}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    if (m_pTimes->m_hWnd != nullptr) {
        m_pTimes->UnsubclassWindow();
    }
    if (m_nTimer != 0) {
        KillTimer(kTimerId);
        m_nTimer = 0;
    }
    // The counters are reset so that the getters report an idle dialog once the window is gone.
    m_nSecondsLeft = 0;
    m_Answered.clear();
    m_NotAnswered.clear();
    aHandled = FALSE;
    return 0;
}

CKwString CCallingHostDlg::DefaultFileName() const
{
    const CKwString& bytes = m_pManage->m_ConfCreateInfo.m_strConfName;
    CKwString name;
    // A meeting without a name gives a suggestion that starts with the dash.
    if (!bytes.empty()) {
        CUString wide;
        StdStringToUString(bytes, wide);
        if (wide.cw_str() != nullptr) {
            CCodeConvert convert(reinterpret_cast<const WCHAR*>(wide.cw_str()), -1);
            name = convert.GetAnsi() != nullptr ? CKwString(convert.GetAnsi()) : CKwString();
        }
    }
    name += "-" + CConfManage::LoadResString(kExportTitle);
    const CKwString refused = "/\\:*?\"<>|";
    name.erase(
        std::remove_if(name.begin(), name.end(), [&](char aChar) { return refused.find(aChar) != CKwString::npos; }),
        name.end());
    return name;
}

LRESULT CCallingHostDlg::OnExport(WORD, WORD, HWND, BOOL&)
{
    // The buffer works both ways: it carries the suggested name into the dialog, cut to 259 bytes
    // if longer, and the chosen path out of it.
    char path[kPathLimit] = {};
    const CKwString suggested = DefaultFileName();
    snprintf(path, sizeof(path), "%s", suggested.c_str());
    // The filter is a list of NUL-terminated pairs ended by an empty string; the literal's own
    // closing NUL supplies that end.
    static const char kFilter[] = "Text Files (*.csv)\0*.csv\0";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ::GetActiveWindow();
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof(path);
    dialog.lpstrDefExt = "csv";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    // Zero means cancelled or failed; either way nothing is written.
    if (!::GetSaveFileNameA(&dialog)) {
        return 0;
    }
    ExportTo(path);
    return 0;
}

BOOL CCallingHostDlg::ExportTo(const CKwString& aPath)
{
    // Binary mode matters: text mode would put a carriage return byte before each 0x0A and shift
    // the two-byte characters after it.
    FILE* file = KwPlatformFopen(aPath.c_str(), "wb");
    if (file == nullptr) {
        KW_INFO_TRACE("CCallingHostDlg::Open File Error, File = " << aPath);
        return FALSE;
    }
    // The UTF-16LE byte order mark, by which a reader recognises the encoding.
    CKwString out("\xFF\xFE", 2);
    out += AnsiToUtf16Bytes(CConfManage::LoadResString(kAnsweredHeading) + "\t" +
                            CConfManage::LoadResString(kNotAnsweredHeading) + "\r\n");
    // Rebuilt on every export from the current answers, so exporting twice does not double the
    // list. It follows the order of m_Called, by node id.
    m_NotAnswered.clear();
    for (const auto& [id, name] : m_Called) {
        if (std::find(m_Answered.begin(), m_Answered.end(), id) == m_Answered.end()) {
            m_NotAnswered.push_back(id);
        }
    }
    // The lengths are given because each text contains NUL bytes, at which a plain C string would
    // end.
    const CKwString tab("\t\0", 2);
    const CKwString lineEnd("\r\0\n\0", 4);
    // The two columns are independent lists side by side, not pairs. With 5 called and 3 answered
    // there are 3 rows, and the third has an empty right cell. Node id 0 also leaves its cell
    // empty.
    const size_t rows = std::max(m_Answered.size(), m_NotAnswered.size());
    for (size_t i = 0; i < rows; ++i) {
        if (i < m_Answered.size() && m_Answered[i] != 0) {
            out += m_Called[m_Answered[i]]; // an answer from someone not called has an empty name
        }
        out += tab;
        if (i < m_NotAnswered.size() && m_NotAnswered[i] != 0) {
            out += m_Called[m_NotAnswered[i]];
        }
        out += lineEnd;
    }
    // The file is closed before the result is looked at, so both returns leave no open handle.
    const bool written = fwrite(out.data(), 1, out.size(), file) == out.size();
    fclose(file);
    if (!written) {
        KW_INFO_TRACE("CCallingHostDlg::ExportTo, short write, file=" << aPath);
        return FALSE;
    }
    return TRUE;
}

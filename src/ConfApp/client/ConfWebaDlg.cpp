/*
 * Collects e-mail addresses in a modal dialog, checks them and hands them with the meeting's site
 * data to the web access object. OnInitDialog registers the dialog as that object's sink, and the
 * destructor sets the sink to null. OnOK reads the box, cuts the text into addresses and sends the
 * request only if each one passes the check. The answer arrives in OnInviteByEmails, which closes
 * the dialog on result 0 and otherwise leaves it open for another try.
 */
#include "ConfWebaDlg.h"

#include <cstdio>

#include "CClipboardEdit.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwControlsRichEdit.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

constexpr UINT kWebaFailed = 5582;
constexpr UINT kWebaFailedCaption = 5583;
constexpr UINT kWebaBadAddress = 8610;
constexpr UINT kWebaBadAddressCaption = 8561;
constexpr UINT kWebaCodePage = 936;
constexpr int kWebaButtonWidth = 55;
constexpr int kWebaButtonHeight = 20;
// The full-width comma and semicolon of code page 936.
constexpr unsigned char kWideLead = 0xA3;
constexpr unsigned char kWideComma = 0xAC;
constexpr unsigned char kWideSemicolon = 0xBB;

bool IsLeadByte(unsigned char aByte)
{
    // Code page 936 starts a two-byte character with a byte in this range; ASCII lies below it and
    // is taken byte by byte.
    return aByte >= 0x81 && aByte <= 0xFE;
}

} // namespace

CConfWebaDlg::CConfWebaDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pAddress(std::make_unique<CClipboardEdit>()), m_pOK(std::make_unique<CPellamBmpButton>()),
      m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CConfWebaDlg::~CConfWebaDlg()
{
    // Null when the dialog was never opened or no web access object was found; then there is no
    // sink to take back.
    if (m_pWeba != nullptr) {
        m_pWeba->Initialize(nullptr);
    }
}

INT_PTR CConfWebaDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CConfWebaDlg>::DoModal(aParent, aInit);
}

IConfWeba* CConfWebaDlg::GetWeba()
{
    return IConfWeba::Instance();
}

std::vector<std::string> CConfWebaDlg::SplitAddresses(const std::string& aText)
{
    // Blanks are dropped but do not separate: "x, y;;z" gives x, y and z, while "x y" gives the
    // single piece "xy".
    std::vector<std::string> addresses;
    std::string current;
    // Skipping an empty piece makes doubled, leading and trailing separators harmless. Clearing
    // current starts the next address.
    auto finish = [&addresses, &current] {
        if (!current.empty()) {
            addresses.push_back(current);
            current.clear();
        }
    };
    for (size_t i = 0; i < aText.size(); ++i) {
        const auto c = static_cast<unsigned char>(aText[i]);
        // A double-byte character is taken whole, so a trail byte never reads as a separator's first half.
        if (IsLeadByte(c) && i + 1 < aText.size()) {
            const auto trail = static_cast<unsigned char>(aText[i + 1]);
            // Steps over the trail byte here; the loop's own increment then reaches the next
            // character.
            ++i;
            if (c == kWideLead && (trail == kWideComma || trail == kWideSemicolon)) {
                finish();
            } else {
                current.push_back(static_cast<char>(c));
                current.push_back(static_cast<char>(trail));
            }
            continue;
        }
        // A lead byte that ends the text has no trail byte and lands here too. It is kept as it
        // is, and IsValidAddress then refuses the address.
        switch (c) {
        case '\r':
        case '\n':
        case '\t':
        case ' ':
            break;
        case ',':
        case ';':
            finish();
            break;
        default:
            current.push_back(static_cast<char>(c));
            break;
        }
    }
    // The last address has no separator after it, so it is closed here.
    finish();
    return addresses;
}

bool CConfWebaDlg::IsValidAddress(const std::string& aAddress)
{
    if (aAddress.empty()) {
        return false;
    }
    int ats = 0;
    for (char ch : aAddress) {
        // The ranges are plain ASCII, whatever the locale, so a double-byte character fails at its
        // lead byte.
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '@' ||
                        ch == '.' || ch == '_' || ch == '-';
        if (!ok) {
            return false;
        }
        ats += ch == '@' ? 1 : 0;
    }
    return ats == 1;
}

LRESULT CConfWebaDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    HWND address = GetDlgItem(kAddressId);
    // The formatting needs the subclassed control, so it is skipped when subclassing fails. The
    // event mask set last makes a rich edit send EN_CHANGE, which it withholds by default;
    // OnAddressChange depends on it to enable OK.
    if (address != nullptr && m_pAddress->SubclassWindow(address)) {
        m_pAddress->SetFaceName("\xCB\xCE\xCC\xE5"); // the Song face, in code page 936
        m_pAddress->SetFontSize(10);
        m_pAddress->SetLimitText(kAddressLimit);
        m_pAddress->ApplyFormat();
        ::SendMessageW(address, EM_SETEVENTMASK, 0, ENM_CHANGE);
    }
    InitButton(*m_pOK, IDOK, 151, 152);
    m_pOK->SetBmpDisable(150);
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    InitButton(*m_pCancel, IDCANCEL, 155, 156);
    m_pWeba = GetWeba();
    // Without a web access object the dialog still opens, and OnOK then reports the failure.
    if (m_pWeba != nullptr) {
        m_pWeba->Initialize(this);
    }
    return TRUE;
}

void CConfWebaDlg::InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed)
{
    // The size is set only once the button is bound. SWP_NOMOVE keeps its place, so the two zeros
    // are ignored.
    if (InitDialogBmpButton(m_hWnd, aButton, aId, aNormal, aPressed)) {
        ::SetWindowPos(aButton.m_hWnd, nullptr, 0, 0, kWebaButtonWidth, kWebaButtonHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CConfWebaDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
}

LRESULT CConfWebaDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CConfWebaDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The handle is null if subclassing failed in OnInitDialog. Otherwise the control gets its own
    // window procedure back while it still exists.
    if (m_pAddress->m_hWnd != nullptr) {
        m_pAddress->UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CConfWebaDlg::OnAddressChange(WORD, WORD, HWND, BOOL&)
{
    if (::GetWindowTextLengthW(GetDlgItem(kAddressId)) > 0) {
        ::EnableWindow(GetDlgItem(IDOK), TRUE);
    }
    return 0;
}

void CConfWebaDlg::ShowFailure()
{
    const CKwString text = CConfManage::LoadResString(kWebaFailed);
    const CKwString caption = CConfManage::LoadResString(kWebaFailedCaption);
    ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

LRESULT CConfWebaDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    // The separators are those of code page 936, whatever the process's code page is.
    std::u16string wide(static_cast<size_t>(kReadLimit), u'\0');
    // The count leaves out the terminator and is 0 for an empty box. The conversion is skipped
    // then, because it treats a source length of 0 as an error.
    const int units = ::GetDlgItemTextW(m_hWnd, kAddressId, reinterpret_cast<LPWSTR>(wide.data()), kReadLimit);
    std::string text(static_cast<size_t>(kReadLimit), '\0');
    const int n = units > 0 ? ::WideCharToMultiByte(kWebaCodePage, 0, reinterpret_cast<LPCWSTR>(wide.data()), units,
                                                    text.data(), kReadLimit, nullptr, nullptr)
                            : 0;
    // Cuts the buffer to the bytes written, so the unused zeros are not read as part of an
    // address.
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::vector<std::string> addresses = SplitAddresses(text);
    for (const std::string& address : addresses) {
        // The first bad address stops the whole request: it is named in a message, nothing is sent
        // and the dialog stays open.
        if (!IsValidAddress(address)) {
            const CKwString format = CConfManage::LoadResString(kWebaBadAddress);
            const CKwString caption = CConfManage::LoadResString(kWebaBadAddressCaption);
            // A 20-character format with one "%s" and a 10-character address make 28 characters;
            // the buffer of 31 holds them and the terminator.
            std::vector<char> message(format.size() + address.size() + 1, '\0');
            std::snprintf(message.data(), message.size(), format.c_str(), address.c_str());
            ::MessageBoxA(m_hWnd, message.data(), caption.c_str(), MB_ICONEXCLAMATION);
            return 0;
        }
    }
    const CConfCreateInfo& info = m_pManage->m_ConfCreateInfo;
    CKwString api = info.m_strInviteWebApi;
    CKwString site = info.m_strSiteName;
    CKwString user = info.m_strSiteUserName;
    CKwString password = info.m_strSiteUserPass;
    CKwString meeting = info.m_strConfID;
    std::vector<CKwString> invited(addresses.begin(), addresses.end());
    // The site's name and password go to the call only, never to a line.
    KW_INFO_TRACE("CConfWebaDlg::OnOK, inviting " << invited.size() << " this=" << this);
    // A missing object and a request refused at once are reported alike. A result of 0 does not
    // close the dialog; that is left to OnInviteByEmails.
    if (m_pWeba == nullptr || m_pWeba->InviteByEmails(api, site, user, password, meeting, invited) != 0) {
        ShowFailure();
    }
    return 0;
}

void CConfWebaDlg::OnInviteByEmails(int aResult)
{
    KW_INFO_TRACE("CConfWebaDlg::OnInviteByEmails, result " << aResult << " this=" << this);
    // An answer that comes when the dialog has no window is only logged, as there is nothing to
    // close or to own a message box.
    if (m_hWnd == nullptr) {
        return;
    }
    if (aResult == 0) {
        EndDialog(IDOK);
        return;
    }
    ShowFailure();
    ::EnableWindow(GetDlgItem(kAddressId), TRUE);
}

// The sink interface requires this method; the dialog sends invitations only, so a join answer is
// ignored.
void CConfWebaDlg::OnJoinConference(int, CKwString&, CKwString&, CKwString&) {}

LRESULT CConfWebaDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

/*
 * Builds a bulletin from the dialog's controls and sends it to the conference. Colour and size
 * choices go into members as the user makes them and show in the text edit at once; the text and
 * the number of passes are read when OK is pressed. OK then checks the input, encodes the record,
 * decodes it again as a test, sends it, has the main window show it and keeps the decoded copy in
 * the manager. Input that is refused leaves the dialog open. The fonts and bitmaps belong to the
 * dialog object and outlive its window.
 */
#include "BulletinDlg.h"

#include <cstdio>
#include <vector>

#include "BulletinMsg.h"
#include "CColorLabel.h"
#include "CFlatComboBox.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformGuid.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"
#include "MeetDialogShared.h"
#include "UString.h"

namespace {

constexpr UINT kTooLong = 40251;
constexpr UINT kEmpty = 40252;
constexpr UINT kNoShowTime = 40253;
constexpr UINT kCaption = 96;
// The first of consecutive string resources, one for each entry of kColors and in the same order.
constexpr UINT kFirstColorText = 40298;
constexpr UINT kBulletinMessage = 16;
constexpr UINT kMsgShowBulletin = 10125;
constexpr int kLabelIds[] = {1130, 1131, 1132, 1143};
// Well above kMaxText, so that OnTextChange can see that a text is too long before cutting it.
constexpr int kReadLimit = 4096;
// A negative height asks GDI for a character height, not a cell height. Both sizes equal those of
// the strip in BulletinShowDlg.cpp, so the edit previews what is shown; change them together.
constexpr int kBulletinLargeHeight = -38;
constexpr int kBulletinSmallHeight = -15;
constexpr UINT kPicture = 40297;
constexpr int kPictureX = 70;
constexpr int kPictureY = 8;

// The caller owns the font and must delete it.
HFONT BulletinFont(int aHeight)
{
    return ::CreateFontW(aHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                         reinterpret_cast<LPCWSTR>(u"\u5B8B\u4F53"));
}

// A new GUID in its registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; empty when none could be made.
CKwString NewGuidText()
{
    GUID guid{};
    if (::CoCreateGuid(&guid) != S_OK) {
        return CKwString();
    }
    // The text takes 38 characters and a terminator, so 40 bytes hold it.
    char text[40];
    snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
             guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// The edit's text, trimmed at both ends.
std::vector<WCHAR> TrimmedText(HWND aDialog, int aId, int aLimit)
{
    // One unit more than the limit, zero-filled, so the text is terminated even when the control
    // is empty.
    std::vector<WCHAR> text(aLimit + 1, 0);
    ::GetDlgItemTextW(aDialog, aId, text.data(), aLimit + 1);
    UNStrTrim(text.data());
    return text;
}

// Counts up to the first zero. The vector's own size won't do, as TrimmedText returns aLimit + 1
// units however short the text is.
size_t TextLength(const std::vector<WCHAR>& aText)
{
    size_t length = 0;
    while (length < aText.size() && aText[length] != 0) {
        ++length;
    }
    return length;
}

} // namespace

CBulletinDlg::CBulletinDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>()),
      m_pColors(std::make_unique<CFlatComboBox>())
{
    for (auto& label : m_pLabels) {
        label = std::make_unique<CColorLabel>();
    }
}

CBulletinDlg::~CBulletinDlg()
{
    // WM_SETFONT doesn't hand a font over to the control, so the fonts have to last as long as the
    // window and are freed here, not in OnDestroy.
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(m_hBrush), static_cast<HGDIOBJ>(m_hLargeFont),
                           static_cast<HGDIOBJ>(m_hSmallFont), static_cast<HGDIOBJ>(m_hPicture)}) {
        if (object != nullptr) {
            ::DeleteObject(object);
        }
    }
}

INT_PTR CBulletinDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CBulletinDlg>::DoModal(aParent, aInit);
}

LRESULT CBulletinDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Made once for each dialog object: a second DoModal finds the brush set and reuses all four
    // handles instead of leaking them.
    if (m_hBrush == nullptr) {
        m_hBrush = ::CreateSolidBrush(kMeetStaticBack);
        m_hLargeFont = BulletinFont(kBulletinLargeHeight);
        m_hSmallFont = BulletinFont(kBulletinSmallHeight);
        m_hPicture = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kPicture));
    }
    ::SendDlgItemMessageW(m_hWnd, kTextId, EM_LIMITTEXT, kMaxText, 0);
    HFONT dialogFont = m_pManage->m_hFont != nullptr
                           ? m_pManage->m_hFont
                           : reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    for (size_t i = 0; i < std::size(kLabelIds); ++i) {
        HWND label = GetDlgItem(kLabelIds[i]);
        // A label missing from the template, or one that can't be subclassed, is passed over; its
        // wrapper keeps a null m_hWnd, which OnDestroy checks.
        if (label != nullptr && m_pLabels[i]->SubclassWindow(label)) {
            m_pLabels[i]->SetFillColor(kMeetStaticBack);
            m_pLabels[i]->SetTransparent(TRUE);
            m_pLabels[i]->SetFont(dialogFont);
        }
    }
    HWND colors = GetDlgItem(kColorListId);
    if (colors != nullptr && m_pColors->SubclassWindow(colors)) {
        m_pColors->m_clrBorder = kMeetControlFrame;
        m_pColors->m_bAlwaysBorder = true;
        // The position in the list is later used as the index into kColors, so the strings must go
        // in by that order and the list must not sort them. Entry 1 is selected below because it
        // is RGB(255, 0, 0), the starting value of m_crColor.
        for (UINT i = 0; i < std::size(kColors); ++i) {
            const CKwString text = CConfManage::LoadResString(kFirstColorText + i);
            ::SendMessageA(colors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        ::SendMessageA(colors, CB_SETCURSEL, 1, 0);
    }
    InitDialogBmpButtonSized(m_hWnd, *m_pOK, IDOK, 151, 152, 150);
    InitDialogBmpButtonSized(m_hWnd, *m_pCancel, IDCANCEL, 155, 156, 157);
    ::CheckRadioButton(m_hWnd, kLargeId, kSmallId, kSmallId);
    ::SendDlgItemMessageW(m_hWnd, kTextId, WM_SETFONT, reinterpret_cast<WPARAM>(m_hSmallFont), TRUE);
    HWND owner = GetParent();
    // Without a parent the dialog is centred on the main window.
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    return TRUE;
}

LRESULT CBulletinDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
}

LRESULT CBulletinDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    BITMAP size{};
    if (m_hPicture != nullptr && ::GetObjectA(m_hPicture, sizeof(size), &size) != 0) {
        HDC source = ::CreateCompatibleDC(dc);
        // The picture is selected out again before the context goes, since GDI won't delete a
        // bitmap that is still selected and the destructor has to.
        HGDIOBJ old = ::SelectObject(source, m_hPicture);
        ::BitBlt(dc, kPictureX, kPictureY, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CBulletinDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CBulletinDlg::OnCtlColorEdit(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // The text shows in the colour it will be sent in.
    if (reinterpret_cast<HWND>(aLParam) != GetDlgItem(kTextId)) {
        // Other edits, such as the one for the number of passes, keep the default colours.
        aHandled = FALSE;
        return 0;
    }
    HDC dc = reinterpret_cast<HDC>(aWParam);
    ::SetTextColor(dc, m_crColor);
    ::SetBkColor(dc, RGB(255, 255, 255));
    // A stock brush, so nobody has to delete it. Its white matches the background colour set for
    // the text.
    return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
}

LRESULT CBulletinDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // WM_DESTROY reaches the dialog before its children are destroyed, so the controls still exist
    // and can get their own window procedures back.
    for (auto& label : m_pLabels) {
        if (label->m_hWnd != nullptr) {
            label->UnsubclassWindow();
        }
    }
    if (m_pColors->m_hWnd != nullptr) {
        m_pColors->UnsubclassWindow();
    }
    // Left unhandled so that the default processing of WM_DESTROY still runs.
    aHandled = FALSE;
    return 0;
}

void CBulletinDlg::ReadColor()
{
    // CB_GETCURSEL gives -1 when nothing is selected, as after OnChooseColor. The colour then
    // stays as it is, which is how a custom colour survives the call in OnCmd.
    const LRESULT index = ::SendDlgItemMessageA(m_hWnd, kColorListId, CB_GETCURSEL, 0, 0);
    if (index >= 0 && static_cast<size_t>(index) < std::size(kColors)) {
        m_crColor = kColors[index];
    }
}

LRESULT CBulletinDlg::OnColorChange(WORD, WORD, HWND, BOOL&)
{
    ReadColor();
    ::InvalidateRect(GetDlgItem(kTextId), nullptr, TRUE);
    return 0;
}

LRESULT CBulletinDlg::OnSize(WORD, WORD aId, HWND, BOOL&)
{
    const bool large = aId == kLargeId;
    m_nSizeFlag = large ? CBulletinMsg::kLargeFont : CBulletinMsg::kSmallFont;
    ::SendDlgItemMessageW(m_hWnd, kTextId, WM_SETFONT, reinterpret_cast<WPARAM>(large ? m_hLargeFont : m_hSmallFont),
                          TRUE);
    return 0;
}

LRESULT CBulletinDlg::OnChooseColor(WORD, WORD, HWND, BOOL&)
{
    // Static, so the custom colours the user mixes are still there the next time the chooser
    // opens, until the process ends.
    static COLORREF custom[16] = {};
    CHOOSECOLORA chooser{};
    chooser.lStructSize = sizeof(chooser);
    HWND owner = ::GetActiveWindow();
    chooser.hwndOwner = owner != nullptr ? owner : m_hWnd;
    chooser.rgbResult = m_crColor;
    chooser.lpCustColors = custom;
    chooser.Flags = CC_RGBINIT;
    if (::ChooseColorA(&chooser)) {
        // A colour of one's own: the list names none of it, and OK keeps it.
        m_crColor = chooser.rgbResult;
        ::SendDlgItemMessageA(m_hWnd, kColorListId, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ::InvalidateRect(GetDlgItem(kTextId), nullptr, TRUE);
    }
    return 0;
}

// Runs on each change of the text. Setting the shortened text raises EN_CHANGE again, but by then
// at most kMaxText units are left, so the second call changes nothing and the recursion ends.
LRESULT CBulletinDlg::OnTextChange(WORD, WORD, HWND, BOOL&)
{
    std::vector<WCHAR> text = TrimmedText(m_hWnd, kTextId, kReadLimit);
    if (TextLength(text) > kMaxText) {
        text[kMaxText] = 0;
        Refuse(kTooLong, 0);
        ::SetDlgItemTextW(m_hWnd, kTextId, text.data());
    }
    return 0;
}

// Shows the message and returns once it is dismissed. With aFocus 0 the focus is not moved.
void CBulletinDlg::Refuse(UINT aText, int aFocus)
{
    const CKwString message = CConfManage::LoadResString(aText);
    const CKwString caption = CConfManage::LoadResString(kCaption);
    ::MessageBoxA(m_hWnd, message.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    if (aFocus != 0) {
        ::SetFocus(GetDlgItem(aFocus));
    }
}

LRESULT CBulletinDlg::OnCmd(WORD, WORD aId, HWND, BOOL&)
{
    const CKwString id = NewGuidText();
    ReadColor();
    // Cancel, or OK without a conference, closes with the pressed button's id and sends nothing.
    if (aId == IDCANCEL || m_pManage->GetConference() == nullptr) {
        EndDialog(aId);
        return 0;
    }
    const int showTime = ReadLimitField(GetDlgItem(kShowTimeId));
    // The strip treats a bulletin with no passes left as finished, so zero would never scroll.
    if (showTime == 0) {
        Refuse(kNoShowTime, kShowTimeId);
        return 0;
    }
    const std::vector<WCHAR> text = TrimmedText(m_hWnd, kTextId, kMaxText);
    if (TextLength(text) == 0) {
        Refuse(kEmpty, kTextId);
        return 0;
    }
    const CKwString bytes = UStringToStdString(text.data());
    // At two bytes a unit, the 100 units read above come to 200 bytes, under the limit of 260.
    if (bytes.size() >= kMaxTextBytes) {
        KW_ERROR_TRACE("CBulletinDlg::OnCmd size = " << bytes.size() << " limit " << kMaxTextBytes);
        EndDialog(IDOK);
        return 0;
    }
    CBulletinMsg bulletin;
    bulletin.SetId(id);
    bulletin.m_crColor = m_crColor;
    bulletin.m_nFontSize = m_nSizeFlag;
    bulletin.m_nShowTime = showTime;
    bulletin.SetText(bytes);
    CKwString encoded;
    CBulletinMsg decoded;
    // Nothing has been sent or stored yet, so a record that fails here leaves the manager
    // untouched.
    if (!bulletin.Encode(encoded) ||
        !decoded.Decode(reinterpret_cast<const BYTE*>(encoded.data()), static_cast<DWORD>(encoded.size()))) {
        KW_ERROR_TRACE("CBulletinDlg::OnCmd, the bulletin does not encode, id=" << id);
        EndDialog(IDOK);
        return 0;
    }
    m_pManage->m_strBulletinID = id;
    // The main window gets the address of a local next. That works because SendMessage returns
    // only after the window has handled it; a posted message would find the record gone.
    m_pManage->SendConfMsg(kBulletinMessage, 0, encoded, &m_pManage->m_AllUserChannelID, m_pManage->GetConference());
    ::SendMessageA(m_pManage->m_hMainWnd, kMsgShowBulletin, reinterpret_cast<WPARAM>(&bulletin), 0);
    KW_INFO_TRACE("CBulletinDlg::OnCmd Send Bulletin ID:" << id << " Msg:" << CConfManage::Utf16BytesToUtf8(bytes));
    m_pManage->m_CurBulletin = decoded;
    m_pManage->m_dwBulletinSender = m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    m_pManage->m_bResendBulletin = 1;
    EndDialog(IDOK);
    return 0;
}

/*
 * Keeps browser tabs in step between a presenter and the other participants of a session. The
 * presenter's strip clicks, addresses, buttons and page loads change the local tab and go out
 * through Send. OnReceiveData decodes what peers send, checks the sender's role and the URL, and
 * applies it through the same tab methods with aSend FALSE. m_Tabs maps a browser to its tab
 * record and owns that record, and m_pActiveBrowser points to the browser being shown. Attach has
 * to supply a session before anything can be sent.
 */
#include "CCoBrowseComp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CoBrowseResources.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformGuid.h"
#include "KwPlatformLocale.h"
#include "KwPlatformMessageBox.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "KwWebUrl.h"
#include "QuenChannel.h"
#include "SessRosterInfo.h"
#include "UpdateChannel.h"

namespace {

constexpr char kDefaultTab[] = "DefaultTab";
constexpr char kBlank[] = "about:blank";
constexpr BYTE kProofQuality = 2;

std::u16string WideOfAnsi(const std::string& aText)
{
    if (aText.empty())
        return std::u16string();
    // The first call only measures and the second fills. The length is passed explicitly, so no
    // terminator is counted, and empty text returns earlier because the API fails on a zero
    // length.
    const int count = MultiByteToWideChar(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0);
    if (count <= 0)
        return std::u16string();
    std::u16string text(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), text.data(), count);
    return text;
}

std::string AnsiOfWide(const std::u16string& aText)
{
    if (aText.empty())
        return std::string();
    // Measures and then fills, as above. A character that the ANSI code page lacks comes out as
    // the system's default character.
    const int count =
        WideCharToMultiByte(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return std::string();
    std::string text(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), text.data(), count, nullptr, nullptr);
    return text;
}

std::string Printable(const CKwString& aText)
{
    // Fits text that may come from a peer into one log line: at most 300 bytes, with control bytes
    // such as line breaks turned into question marks.
    std::string out = aText.substr(0, 300);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return out;
}

} // namespace

std::string CoBrowseFontName()
{
    // The lambda runs on the first call only, and later calls return the same string. Without the
    // resource the fallback is a Chinese face name, converted to the ANSI code page because the
    // font is made with the A call.
    static const std::string name = [] {
        std::string face = CoBrowseLoadString(110);
        return face.empty() ? AnsiOfWide(u"\u5B8B\u4F53") : face;
    }();
    return name;
}

int CoBrowseFontSize()
{
    static const int size = [] {
        const std::string text = CoBrowseLoadString(111);
        if (text.empty())
            return 10;
        // The cast cuts toward zero: "9" gives -10.8 and so -10. A negative lfHeight asks for a
        // character height, while the positive 10 used without the resource asks for a cell
        // height.
        return static_cast<int>(std::atoi(text.c_str()) * -1.2);
    }();
    return size;
}

BYTE CoBrowseCharset(LANGID aLanguage)
{
    switch (aLanguage) {
    case 1028:
        return 136;
    case 1041:
        return 128;
    case 1042:
    case 2066:
        return 130;
    case 2052:
    case 3076:
    case 4100:
    case 5124:
        return 134;
    default:
        // DEFAULT_CHARSET, which leaves the choice to the system's locale.
        return 1;
    }
}

std::string CoBrowseCutTitle(const std::string& aTitle)
{
    if (aTitle.size() <= 8)
        return aTitle;
    // Whole characters of the ANSI code page only: a lead byte at the cut goes with its character.
    size_t at = 0;
    while (at < aTitle.size()) {
        // A lead byte with nothing after it counts as a single byte. With seven plain letters and
        // then a two-byte character, the step at 7 would reach 9, so the title is cut to 7 bytes
        // and not 8.
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(aTitle[at])) && at + 1 < aTitle.size() ? 2 : 1;
        if (at + step > 8)
            break;
        at += step;
    }
    return aTitle.substr(0, at);
}

CCoBrowseComp::CCoBrowseComp(HWND aHost) : m_hHost(aHost)
{
    DisableScriptDebugger();
}

CCoBrowseComp::~CCoBrowseComp()
{
    Destroy();
    // Still set if Detach never ran. The sink is taken off before the reference is dropped, since
    // this object is about to be gone.
    if (m_pClientSection != nullptr) {
        (void)m_pClientSection->OpenWith(nullptr);
        m_pClientSection->ReleaseReference();
        m_pClientSection = nullptr;
    }
}

HWND CCoBrowseComp::CreateOver()
{
    RECT client{};
    ::GetClientRect(m_hHost, &client);
    // WM_CREATE is handled inside this call, so on return OnCreate has already built the controls
    // and the default tab.
    return Create(m_hHost, client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

void CCoBrowseComp::Destroy()
{
    // The browsers close while the window they were made in still exists; their tab records are
    // deleted only after DestroyWindow.
    for (auto& entry : m_Tabs) {
        entry.second->m_pBrowser->Close();
        entry.second->m_pBrowser.reset();
    }
    // Cleared before DestroyWindow, because messages sent during it may reach handlers that use
    // the active browser.
    m_pActiveBrowser = nullptr;
    // The handle may be stale if the host has already destroyed its children, hence the IsWindow
    // test.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    for (auto& entry : m_Tabs)
        delete entry.second;
    m_Tabs.clear();
}

CKwString CCoBrowseComp::NewTabId() const
{
    // The identifier is a new GUID as text: 38 characters with the braces, plus a terminator, fit
    // in 40. A failure gives an empty string.
    GUID guid{};
    OLECHAR text[40] = {};
    if (CoCreateGuid(&guid) != S_OK || StringFromGUID2(guid, text, 40) == 0)
        return CKwString();
    return AnsiOfWide(text);
}

RECT CCoBrowseComp::BrowserRect() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // Leaves a pixel for the frame at the left, right and bottom, and 51 above for the address row
    // and the tab strip. A client area of 800 by 600 gives 1,51,799,599; in a very small window
    // the size stops at zero and cannot go negative.
    return RECT{1, 51, 1 + std::max(w - 2, 0), 51 + std::max(h - 52, 0)};
}

LRESULT CCoBrowseComp::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    HINSTANCE resources = CoBrowseResources();
    // Each slot loads a bitmap of its own, though the resource is the same, so OnDestroy can
    // delete every slot separately.
    for (HBITMAP& bitmap : m_hTabBitmaps)
        bitmap = LoadBitmapA(resources, MAKEINTRESOURCEA(IDB_CB_TAB_CLOSE));
    BITMAP info{};
    // The close button's size comes from the bitmap itself; if it cannot be read, m_sizeClose
    // keeps the value it had.
    if (m_hTabBitmaps[0] != nullptr && GetObjectA(m_hTabBitmaps[0], sizeof(info), &info) != 0)
        m_sizeClose = SIZE{info.bmWidth, info.bmHeight};
    m_hItemBk = LoadBitmapA(resources, MAKEINTRESOURCEA(IDB_CB_TAB_ITEM));
    m_hAddNew = LoadBitmapA(resources, MAKEINTRESOURCEA(IDB_CB_ADDNEW_NORMAL));
    LOGFONTA font{};
    font.lfHeight = CoBrowseFontSize();
    font.lfWeight = 400;
    font.lfCharSet = CoBrowseCharset(GetSystemDefaultLangID());
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = kProofQuality;
    font.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
    // Copying one byte less than the field holds leaves the last zero of the cleared structure as
    // the terminator, even for a face name that is too long.
    std::strncpy(font.lfFaceName, CoBrowseFontName().c_str(), sizeof(font.lfFaceName) - 1);
    m_hFont = CreateFontIndirectA(&font);

    const std::string label = CoBrowseLoadString(IDS_CB_ADDRESS);
    HWND labelWindow = ::CreateWindowExA(0, "STATIC", label.c_str(), WS_CHILD | WS_VISIBLE, 74, 4, 28, 18, m_hWnd,
                                         nullptr, nullptr, nullptr);
    m_Label.SubclassWindow(labelWindow);
    m_Label.SetFillColor(kCoBrowseBackColor);
    m_Label.SetTransparent(TRUE);
    m_Label.SetFont(m_hFont);
    HWND edit = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", kBlank, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                  104, 1, 150, 21, m_hWnd, reinterpret_cast<HMENU>(IDC_CB_ADDRESS), nullptr, nullptr);
    m_Address.SubclassWindow(edit);
    m_Address.SetFrameColor(0xFFFFFF);
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    // The columns are the button, its control identifier and the images for normal, hover, pressed
    // and disabled. A repeated number makes those states look alike.
    struct CButton
    {
        CPellamBmpButton* m_button;
        int m_id;
        UINT m_normal, m_hover, m_pressed, m_disabled;
    } buttons[] = {
        {&m_Blank, IDC_CB_BLANK, 20505, 20505, 20505, 20505},
        {&m_Sync, IDC_CB_SYNC, 20501, 20502, 20503, 20502},
        {&m_Back, IDC_CB_BACK, 20525, 20527, 20526, 20524},
        {&m_Forward, IDC_CB_FORWARD, 20529, 20531, 20530, 20528},
        {&m_Refresh, IDC_CB_REFRESH, 20521, 20523, 20522, 20519},
        {&m_FullScreen, IDC_CB_FULLSCREEN, 20516, 20518, 20517, 20515},
    };
    for (const CButton& b : buttons) {
        // The place and size are provisional: LayoutControls moves the buttons once the client
        // width is known.
        HWND window = ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 20, 20, m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.m_id)), nullptr, nullptr);
        b.m_button->SubclassWindow(window);
        // Normal, hover, pressed as the Part lists them; the button takes normal, pressed, hover.
        b.m_button->SetBitmaps(b.m_normal, b.m_pressed, b.m_hover, b.m_disabled);
    }

    m_pTabCtrl = std::make_unique<CUTabCtrl>(IDC_CB_TABS, 0xF3E8E0, 0xEFF4F3, 0xFFFFFF, 0x00CCFF, 0xC0A795);
    m_pTabCtrl->AddNew(TRUE);
    m_pTabCtrl->SetAppType(3);
    m_pTabCtrl->SetAddNewBtnResID(IDB_CB_ADDNEW_NORMAL, IDB_CB_ADDNEW_PRESSED, IDB_CB_ADDNEW_HOVER,
                                  IDB_CB_ADDNEW_DISABLED);
    // Made at its place: a strip made narrower would show its scroll bar until it is laid out again.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_pTabCtrl->Create(m_hWnd, RECT{1, 25, std::max<LONG>(client.right - 1, 2), 50}, u"", WS_CHILD | WS_VISIBLE,
                       WS_EX_WINDOWEDGE, IDC_CB_TABS);
    // The strip only borrows the font; this class keeps the handle and deletes it in OnDestroy.
    m_pTabCtrl->m_hFont = m_hFont;
    m_pTabCtrl->CtrlEachItemWidth(80);
    m_pTabCtrl->ItemTopPadding(0);
    m_pTabCtrl->CtrlLeftMargin(10);
    m_pTabCtrl->CtrlBkColor(0xF0E2D4);
    m_pTabCtrl->CtrlItemTopHeadColor(0x00CCFF);
    m_pTabCtrl->SetTabCloseBtnBmp(m_hTabBitmaps[0]);
    m_pTabCtrl->SetTabAddNewBtnBmp(m_hAddNew);
    m_pTabCtrl->SetTabItemBkBmp(m_hItemBk);

    // Every participant has this tab: it is how the presenter's first tab is matched everywhere.
    AddTabItem(FALSE, nullptr, kDefaultTab, kBlank);
    LayoutControls();
    return 0;
}

LRESULT CCoBrowseComp::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (HBITMAP& bitmap : m_hTabBitmaps) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        // Handles are nulled once deleted, so a second pass would find nothing to delete.
        bitmap = nullptr;
    }
    for (HBITMAP* bitmap : {&m_hItemBk, &m_hAddNew}) {
        if (*bitmap != nullptr)
            DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
    if (m_pTabCtrl && m_pTabCtrl->m_hWnd != nullptr)
        m_pTabCtrl->DestroyWindow();
    m_pTabCtrl.reset();
    // Comes after the strip is destroyed, because the strip was given this font.
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    m_hFont = nullptr;
    // Unhandled, so the default processing of WM_DESTROY still runs.
    aHandled = FALSE;
    return 0;
}

void CCoBrowseComp::LayoutControls()
{
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // The right-hand group is placed from the right edge and the address box takes up the slack.
    // At a width of 800 the box runs from 104 to 654, where the blank button starts; the sync
    // button covers 678 to 737 and the full-screen button 741 to 800.
    struct CPlace
    {
        HWND m_window;
        int x, y, cx, cy;
    } places[] = {
        {m_Back.m_hWnd, 2, 1, 23, 22},
        {m_Forward.m_hWnd, 26, 1, 23, 22},
        {m_Refresh.m_hWnd, 50, 1, 23, 22},
        {m_Label.m_hWnd, 74, 4, 28, 18},
        {m_Address.m_hWnd, 104, 1, w - 250, 21},
        {m_Blank.m_hWnd, w - 146, 1, 20, 21},
        {m_Sync.m_hWnd, w - 122, 0, 59, 19},
        {m_FullScreen.m_hWnd, w - 59, 0, 59, 19},
        {m_pTabCtrl ? m_pTabCtrl->m_hWnd : nullptr, 1, 25, w - 2, 25},
    };
    // Controls that do not exist are passed over, and negative sizes become zero: at a width of
    // 200 the address box would come to -50.
    for (const CPlace& p : places)
        if (p.m_window != nullptr)
            ::MoveWindow(p.m_window, p.x, p.y, std::max(p.cx, 0), std::max(p.cy, 0), TRUE);
    // Only the visible browser follows a resize. A hidden one catches up when ActiveTabItem makes
    // it active and calls this method.
    if (m_pActiveBrowser != nullptr)
        m_pActiveBrowser->Move(BrowserRect());
    KW_INFO_TRACE("CCoBrowseComp::WebCtrl Wnd : L = 1 T = 51 R = " << w - 1 << " B = " << h - 1);
}

LRESULT CCoBrowseComp::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    RECT clip{};
    GetClipBox(dc, &clip);
    // Everything is drawn into a memory bitmap and copied to the window in one go, so the
    // background fill does not flicker under the frame lines.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP surface = CreateCompatibleBitmap(dc, std::max(w, 1), std::max(h, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, surface);
    HBRUSH back = CreateSolidBrush(kCoBrowseBackColor);
    FillRect(memory, &client, back);
    DeleteObject(back);
    HPEN pen = CreatePen(PS_SOLID, 1, kCoBrowseFrameColor);
    HGDIOBJ oldPen = SelectObject(memory, pen);
    // The frame round the browser area, then round the address area.
    MoveToEx(memory, client.left, client.top + 24, nullptr);
    LineTo(memory, w - 1, client.top + 24);
    LineTo(memory, w - 1, h - 1);
    LineTo(memory, client.left, h - 1);
    LineTo(memory, client.left, client.top + 24);
    RECT edit{};
    if (m_Address.m_hWnd != nullptr)
        ::GetClientRect(m_Address.m_hWnd, &edit);
    // Rectangle fills with the current brush; the null brush leaves only its outline and keeps the
    // background already drawn.
    HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(NULL_BRUSH));
    // The outline takes in the blank button beside the box as well. At a width of 800 the box is
    // 550 wide, or 546 inside a two-pixel client edge, so the right side lands at 675, just past
    // the button's end at 674.
    Rectangle(memory, 103, 0, edit.right - edit.left + 129, 22);
    SelectObject(memory, oldBrush);
    SelectObject(memory, oldPen);
    DeleteObject(pen);
    // Only the part that needs painting is copied, at the same coordinates in both contexts.
    BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, memory, clip.left, clip.top,
           SRCCOPY);
    // The old bitmap goes back in first, because a bitmap should not be deleted while it is
    // selected into a device context.
    SelectObject(memory, oldBitmap);
    DeleteObject(surface);
    DeleteDC(memory);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CCoBrowseComp::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
    return 0;
}

LRESULT CCoBrowseComp::OnNotify(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(aLParam);
    if (header == nullptr || header->idFrom != IDC_CB_TABS) {
        aHandled = FALSE;
        return 0;
    }
    // The strip's notifications are consumed here even without the presenter role, so another
    // participant's clicks do not change the tabs.
    if (!m_pTabCtrl || !m_bPresenter)
        return 0;
    switch (header->code) {
    // In these notifications wParam carries the item's data, the number AddTabItem gave the tab,
    // and not a control identifier.
    case UN_TABN_ACTIVATED:
        if (CCoBrowseTab* tab = TabOfItem(static_cast<DWORD>(aWParam)))
            ActiveTabItem(TRUE, tab);
        break;
    case UN_TABN_CLOSE:
        if (CCoBrowseTab* tab = TabOfItem(static_cast<DWORD>(aWParam)))
            RemoveTabItem(TRUE, tab);
        break;
    case UN_TABN_ADDNEW:
        // Empty strings ask for a tab with a fresh identifier and a blank page.
        AddTabItem(TRUE, nullptr, CKwString(), CKwString());
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CCoBrowseComp::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    HWND control = reinterpret_cast<HWND>(aLParam);
    // A high word of zero with a control handle is a button click; menus and accelerators have no
    // handle. The address box is left out because its Enter key arrives as WM_CB_NAVIGATE.
    if (HIWORD(aWParam) != 0 || control == nullptr || control == m_Address.m_hWnd) {
        aHandled = FALSE;
        return 0;
    }
    OnBtn(control);
    return 0;
}

LRESULT CCoBrowseComp::OnNavigateMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    OnNavigate();
    return 0;
}

HWND CCoBrowseComp::Button(int aId) const
{
    return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, aId) : nullptr;
}

// ---- the component

int CCoBrowseComp::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return 0;
    // Each interface may sit at its own address inside the object, so the cast must come before
    // the pointer is stored as void. An unknown identifier still returns 0, so the caller has to
    // test the pointer.
    if (aId == KW_IID_COMPONENT_BASE)
        *aOut = static_cast<IComponentBase*>(this);
    else if (aId == KW_IID_COMPONENT_CB)
        *aOut = static_cast<IComponentCB*>(this);
    else
        *aOut = nullptr;
    return 0;
}

int CCoBrowseComp::Initialize(IContainerBase* aContainer, int)
{
    m_pContainer = aContainer;
    return 0;
}

int CCoBrowseComp::Release()
{
    // Without a container FromPresenter answers false, so peers' messages are ignored from here
    // on.
    m_pContainer = nullptr;
    return 0;
}

int CCoBrowseComp::Attach(ISessionClient* aSession)
{
    if (aSession == nullptr) {
        KW_INFO_TRACE("CCoBrowseComp::Attach pSession = NULL.");
        return KW_ERROR_FAILURE;
    }
    if (aSession != m_pClientSection) {
        // The new session is referenced before the old one is released. Attaching the same session
        // again takes no second reference, which matches the single release in Detach.
        aSession->AddReference();
        if (m_pClientSection != nullptr)
            m_pClientSection->ReleaseReference();
        m_pClientSection = aSession;
    }
    (void)m_pClientSection->OpenWith(this);
    // Enrolment uses the identifier stored by SetUserInfo, so that call has to come before Attach.
    CSessRosterInfo roster(m_UserInfo.GetUserId(), 0, CKwString());
    (void)m_pClientSection->Enroll(0, nullptr, roster, kCoBrowseEnrollFlag);
    return 0;
}

int CCoBrowseComp::Detach(int aReason)
{
    // The sink is removed before the reference is dropped. With the pointer null the senders
    // return early, and a second Detach does nothing.
    if (m_pClientSection != nullptr) {
        (void)m_pClientSection->Detach(aReason);
        (void)m_pClientSection->OpenWith(nullptr);
        m_pClientSection->ReleaseReference();
        m_pClientSection = nullptr;
    }
    return 0;
}

void CCoBrowseComp::OnDetach(int aReason)
{
    Detach(aReason);
}

int CCoBrowseComp::Show(int aShow)
{
    // Only the active browser is switched, so the browsers of the other tabs stay hidden.
    if (m_pActiveBrowser != nullptr)
        m_pActiveBrowser->Show(aShow != 0);
    return 0;
}

int CCoBrowseComp::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr)
        return 0;
    m_UserInfo = *aUserInfo;
    ApplyPresenterRule(m_UserInfo.GetRole());
    return 0;
}

int CCoBrowseComp::SetUserRole(DWORD aNode, DWORD, DWORD aNewRole)
{
    // Only the own role counts: the host tells every participant's when it knows them all.
    const DWORD own = m_UserInfo.GetUserId().GetBuffer();
    // The lowest byte is left out of the comparison: 0x00012301 and 0x00012302 both reduce to
    // 0x00012300 and count as the same participant. A zero node, or an own identifier that is not
    // known yet, is taken as a change to one's own role.
    if (aNode != 0 && own != 0 && (aNode & 0xFFFFFF00u) != (own & 0xFFFFFF00u))
        return 0;
    ApplyPresenterRule(aNewRole);
    // Some methods test the role in m_UserInfo and others m_bPresenter, so both have to be updated
    // together.
    m_UserInfo.SetRole(aNewRole);
    return 0;
}

void CCoBrowseComp::ApplyPresenterRule(DWORD aRole)
{
    // Spreads one role bit to the address box, the tab strip and every open browser, passing over
    // controls that do not exist. A browser made later gets its state in AddTabItem.
    m_bPresenter = (aRole & kCoBrowsePresenterRole) != 0;
    if (m_Address.m_hWnd != nullptr)
        ::EnableWindow(m_Address.m_hWnd, m_bPresenter ? TRUE : FALSE);
    if (m_pTabCtrl)
        m_pTabCtrl->Lock(m_bPresenter ? FALSE : TRUE);
    for (auto& entry : m_Tabs)
        entry.first->SetPresenter(m_bPresenter ? 1 : 0);
}

int CCoBrowseComp::Move(const RECT*)
{
    // The caller's rectangle is not used: the window takes the host's whole client area.
    RECT client{};
    ::GetClientRect(m_hHost, &client);
    if (m_hWnd != nullptr)
        MoveWindow(&client, TRUE);
    KW_INFO_TRACE("CCoBrowseComp::Parent Wnd : L = " << client.left << " T = " << client.top << " R = " << client.right
                                                     << " B = " << client.bottom);
    // Has to follow the window's own move, because the layout is worked out from the new client
    // size.
    LayoutControls();
    return 0;
}

int CCoBrowseComp::OnInputMessage(const MSG* aMessage)
{
    if (m_pActiveBrowser != nullptr)
        m_pActiveBrowser->OnInputMessage(aMessage);
    return 0;
}

// ---- the session

void CCoBrowseComp::OnEnrollConfirm(int, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID&)
{
    KW_INFO_TRACE("CCoBrowseComp::OnEnrollConfirm");
    (void)aUserID;
}

void CCoBrowseComp::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        // Channels are recognised by name. m_sidAll is where Send addresses its messages, so this
        // update has to arrive before they have their proper target.
        if (channel.GetName() == "def_channel_all")
            m_sidAll = channel.GetChannelId();
        else if (channel.GetName() == "def_channel_alluser")
            m_sidAllUser = channel.GetChannelId();
    }
}

bool CCoBrowseComp::FromPresenter(const CQuenSID& aSource) const
{
    const DWORD node = aSource.GetNodeId().GetBuffer();
    const DWORD own = m_UserInfo.GetUserId().GetNodeId().GetBuffer();
    // One's own messages were already applied when they were sent, so they are turned away here.
    if (node == own)
        return false;
    CQuenRosterInfo sender;
    // The role comes from the container's roster and not from the message. A sender the roster
    // does not know, or a missing container, counts as not presenting.
    return m_pContainer != nullptr && m_pContainer->GetUserInfo(node, sender) == 0 &&
           (sender.GetRole() & kCoBrowsePresenterRole) != 0;
}

void CCoBrowseComp::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                                  const char* aData)
{
    KW_INFO_TRACE("CCoBrowseComp::OnReceiveData Len = " << aLength);
    if (aLength == 0 || aData == nullptr)
        return;
    CCoBrowseMessage message;
    if (CoBrowseDecode(aData, aLength, message) != KW_OK) {
        KW_INFO_TRACE("CCoBrowseComp::OnReceiveData, not a co-browsing message, Len = " << aLength);
        return;
    }
    // Only the presenter's messages steer the tabs; one's own come back changing nothing.
    if (!FromPresenter(aSrcID)) {
        KW_WARNING_TRACE("CCoBrowseComp::OnReceiveData, ignored type " << message.m_type << " from "
                                                                       << aSrcID.GetBuffer() << ": not a presenter");
        return;
    }
    const bool withUrl = message.m_type == CB_ADD_NEW_TAB || message.m_type == CB_NAVIGATE_TAB;
    // An empty URL passes, since a tab may be added without an address.
    if (withUrl && !message.m_url.empty() && !KwWebUrlAllowedA(message.m_url)) {
        KW_WARNING_TRACE("CCoBrowseComp::OnReceiveData, refused URL " << Printable(message.m_url));
        if (message.m_type == CB_NAVIGATE_TAB)
            return;
        // A refused navigation is dropped, but a refused add still makes its tab, with a blank
        // page, so that later messages naming this identifier find it.
        message.m_url = kBlank;
    }
    switch (message.m_type) {
    case CB_ADD_NEW_TAB:
        AddTabItem(FALSE, nullptr, message.m_id, message.m_url);
        break;
    case CB_REMOVE_TAB:
        // An identifier unknown here is ignored. FALSE keeps the change local, so the removal is
        // not sent out again.
        if (CCoBrowseTab* tab = FindTabById(message.m_id))
            RemoveTabItem(FALSE, tab);
        break;
    case CB_ACTIVE_TAB:
        if (CCoBrowseTab* tab = FindTabById(message.m_id))
            ActiveTabItem(FALSE, tab);
        break;
    case CB_NAVIGATE_TAB:
        OnNavigateItem(message.m_id, message.m_url);
        break;
    case CB_SCROLL_POS:
        OnScrollPos(message.m_id, message.m_top, message.m_left);
        break;
    default:
        break;
    }
}

void CCoBrowseComp::OnNavigateItem(const CKwString& aId, const CKwString& aUrl)
{
    CCoBrowseTab* tab = FindTabById(aId);
    if (tab == nullptr) {
        KW_WARNING_TRACE("CCoBrowseComp::OnNavigateItem ID Not Found ID:" << Printable(aId));
        return;
    }
    KW_INFO_TRACE("CCoBrowseComp::OnNavigateItem ID:" << Printable(aId) << " Url:" << Printable(aUrl));
    // The same address again does not reload the page, so a repeated message is harmless to what
    // the user is reading.
    if (tab->m_strCurrentUrl == aUrl)
        return;
    // The first is the address the sync button returns to, the second what this tab shows. They
    // part when the participant follows a link, because OnNavigateComplete then changes only the
    // second.
    tab->m_strPresenterUrl = aUrl;
    tab->m_strCurrentUrl = aUrl;
    // The named tab's own browser loads it (the active one is the same tab on the presenter's usual path).
    if (tab->m_pBrowser)
        tab->m_pBrowser->NavigateChecked(aUrl.c_str(), 0);
}

void CCoBrowseComp::OnScrollPos(const CKwString& aId, int aTop, int aLeft)
{
    for (auto& entry : m_Tabs) {
        CCoBrowseTab* tab = entry.second;
        if (tab->m_id != aId)
            continue;
        // Kept as well as applied: the page may still be loading, and OnDocumentComplete sets the
        // stored position again.
        tab->m_nScrollTop = aTop;
        tab->m_nScrollLeft = aLeft;
        tab->m_pBrowser->SetScrollPos(aTop, aLeft);
    }
}

// ---- senders

void CCoBrowseComp::Send(const CCoBrowseMessage& aMessage, const char* aWho)
{
    // The session pointer is used below without a test, so each sender checks it before calling. A
    // failed send is only logged, and the local tab keeps its change.
    const CKwString bytes = CoBrowseEncode(aMessage);
    if (bytes.empty()) {
        KW_WARNING_TRACE("CCoBrowseComp::" << aWho << ", the message could not be written");
        return;
    }
    const int result =
        m_pClientSection->SendData(m_sidAll, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(bytes.size()), bytes.data());
    if (result != 0)
        KW_WARNING_TRACE("CCoBrowseComp::" << aWho << " Send Data Failed.");
}

void CCoBrowseComp::SendAddNewTab(const CKwString& aId, const CKwString& aUrl)
{
    if ((m_UserInfo.GetRole() & kCoBrowsePresenterRole) == 0)
        return;
    KW_INFO_TRACE("CCoBrowseComp::Send SendAddNewTab.");
    if (m_pClientSection == nullptr) {
        KW_WARNING_TRACE("CCoBrowseComp::SendAddNewTab SendAddNewTab = NULL, Can not send Data.");
        return;
    }
    CCoBrowseMessage message;
    message.m_type = CB_ADD_NEW_TAB;
    message.m_id = aId;
    message.m_url = aUrl;
    Send(message, "SendAddNewTab");
}

void CCoBrowseComp::SendRemoveTab(const CKwString& aId)
{
    if (!m_bPresenter || aId.empty())
        return;
    KW_INFO_TRACE("CCoBrowseComp::Send SendRemoveTab = " << aId);
    if (m_pClientSection == nullptr) {
        KW_WARNING_TRACE("CCoBrowseComp::SendRemoveTab m_pClientSection = NULL, Can not send Data.");
        return;
    }
    CCoBrowseMessage message;
    message.m_type = CB_REMOVE_TAB;
    message.m_id = aId;
    Send(message, "SendRemoveTab");
}

void CCoBrowseComp::SendActiveTab(const CKwString& aId)
{
    if (!m_bPresenter || aId.empty())
        return;
    KW_INFO_TRACE("CCoBrowseComp::Send SendActiveTab = " << aId);
    if (m_pClientSection == nullptr) {
        KW_WARNING_TRACE("CCoBrowseComp::SendActiveTab m_pClientSection = NULL, Can not send Data.");
        return;
    }
    CCoBrowseMessage message;
    message.m_type = CB_ACTIVE_TAB;
    message.m_id = aId;
    Send(message, "SendActiveTab");
}

void CCoBrowseComp::SendURL(const CKwString& aId, const CKwString& aUrl)
{
    // This method does not test the role, unlike the senders for adding, removing and activating,
    // so its callers test it first.
    KW_INFO_TRACE("CCoBrowseComp::SendURL SendNavgiteTab. ID:" << aId << " Url:" << Printable(aUrl));
    if (m_pClientSection == nullptr) {
        KW_WARNING_TRACE("CCoBrowseComp::SendURL SendNavgiteTab = NULL, Can not send Data.");
        return;
    }
    CCoBrowseMessage message;
    message.m_type = CB_NAVIGATE_TAB;
    message.m_id = aId;
    message.m_url = aUrl;
    Send(message, "SendNavgiteTab");
}

// Takes left before top, while OnScrollPos and the browser's SetScrollPos take top first. Both are
// plain integers, so the compiler would not notice a swap.
void CCoBrowseComp::SendScrollPosToAllAudience(const CKwString& aId, int aLeft, int aTop)
{
    KW_INFO_TRACE("CCoBrowseComp::SendScrollPosToAllAudience :ID = " << aId << " T = " << aTop << " L = " << aLeft
                                                                     << " AudienceNum = 0");
    if (m_pClientSection == nullptr)
        return;
    CCoBrowseMessage message;
    message.m_type = CB_SCROLL_POS;
    message.m_id = aId;
    message.m_top = aTop;
    message.m_left = aLeft;
    Send(message, "SendScrllPos");
}

// ---- tabs

CCoBrowseTab* CCoBrowseComp::FindTabById(const CKwString& aId) const
{
    for (const auto& entry : m_Tabs)
        if (entry.second->m_id == aId)
            return entry.second;
    return nullptr;
}

CCoBrowseTab* CCoBrowseComp::TabOf(CUIWebCtrl* aBrowser) const
{
    // The browser's address is the key that leads from a browser event to its tab. A null pointer,
    // or a browser already taken out of the map, finds nothing.
    const auto found = m_Tabs.find(aBrowser);
    return found != m_Tabs.end() ? found->second : nullptr;
}

CCoBrowseTab* CCoBrowseComp::TabOfItem(DWORD aItemData) const
{
    for (const auto& entry : m_Tabs)
        if (entry.second->m_dwItemData == aItemData)
            return entry.second;
    return nullptr;
}

CCoBrowseTab* CCoBrowseComp::ActiveTab() const
{
    return TabOf(m_pActiveBrowser);
}

CCoBrowseTab* CCoBrowseComp::TabAt(int aIndex) const
{
    if (!m_pTabCtrl || aIndex < 0 || aIndex >= m_pTabCtrl->GetItemCount())
        return nullptr;
    // Positions belong to the strip, as the map's order says nothing about where a tab stands. The
    // strip gives the item's data, and that number finds the tab.
    return TabOfItem(m_pTabCtrl->GetItemDataByIndex(aIndex));
}

// Returns the item's index in the strip, or -1 at the tab limit. A repeated identifier and a
// failed creation return 0 as well, so a caller that needs the browser has to use aOut, which is
// set only once the browser exists.
int CCoBrowseComp::AddTabItem(BOOL aSend, CUIWebCtrl** aOut, const CKwString& aId, const CKwString& aUrl)
{
    KW_INFO_TRACE("CCoBrowseComp::AddTabItem. SendToOther:" << aSend << ",ID:" << Printable(aId)
                                                            << ",URL:" << Printable(aUrl));
    const std::string caption = CoBrowseLoadString(IDS_CB_LIMIT_CAPTION);
    const std::string text = CoBrowseLoadString(IDS_CB_LIMIT_TEXT);
    // A tab that is already open is left as it is, neither reloaded nor activated. A peer's add of
    // DefaultTab therefore keeps the one made in OnCreate.
    if (!aId.empty() && FindTabById(aId) != nullptr) {
        KW_INFO_TRACE("CCoBrowseComp::AddTabItem. ID Opened:" << Printable(aId) << ",URL:" << Printable(aUrl));
        return 0;
    }
    if (static_cast<int>(m_Tabs.size()) >= kCoBrowseMaxTabs) {
        // A peer's add at the limit is only logged: a remote participant cannot raise a modal box here.
        if (aSend)
            MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
        else
            KW_WARNING_TRACE("CCoBrowseComp::AddTabItem, the tab limit is reached, ID:" << Printable(aId));
        return -1;
    }
    auto* tab = new (std::nothrow) CCoBrowseTab;
    if (tab == nullptr)
        return 0;
    // A tab from a peer keeps the peer's identifier, so that later messages mean the same tab on
    // both sides.
    tab->m_id = aId.empty() ? NewTabId() : aId;
    tab->m_pBrowser = std::make_unique<CUIWebCtrl>();
    if (!tab->m_pBrowser->CreateCtl(m_hWnd, BrowserRect())) {
        KW_ERROR_TRACE("CCoBrowseComp Create WebCtrl Error = " << GetLastError());
        // The record is not in m_Tabs yet, so Destroy would not find it and it has to be deleted
        // here.
        delete tab;
        return 0;
    }
    CUIWebCtrl* browser = tab->m_pBrowser.get();
    if (aOut != nullptr)
        *aOut = browser;
    // This number ties the record to its strip item; the strip's notifications bring it back.
    tab->m_dwItemData = m_dwNextItem++;
    const std::u16string blank = WideOfAnsi(kBlank);
    const int index =
        m_pTabCtrl ? m_pTabCtrl->AddTabItem(reinterpret_cast<LPCWSTR>(blank.c_str()), tab->m_dwItemData, 80, 23, TRUE)
                   : 0;
    KW_INFO_TRACE("CCoBrowseComp::AddTabItem ID:" << Printable(tab->m_id) << " Url:" << Printable(aUrl));
    browser->SetSink(this);
    // Entered before any navigation starts, because a browser's events find their tab through this
    // map and are ignored without an entry.
    m_Tabs[browser] = tab;
    browser->SetPresenter((m_UserInfo.GetRole() & kCoBrowsePresenterRole) != 0 ? 1 : 0);
    if (aSend) {
        // The add goes out before the activation, since a receiver looks the identifier up. Peers
        // start with a blank page, and the address follows from OnNavigateComplete.
        SendAddNewTab(tab->m_id, kBlank);
        SendActiveTab(tab->m_id);
    }
    // With an address, m_strCurrentUrl is left for OnNavigateComplete to fill in; without one the
    // tab is recorded as blank straight away.
    if (!aUrl.empty())
        browser->NavigateChecked(aUrl.c_str(), 0);
    else
        tab->m_strCurrentUrl = kBlank;
    // The previous browser is hidden first, as all of them share the same rectangle.
    if (m_pActiveBrowser != nullptr)
        m_pActiveBrowser->Show(FALSE);
    m_pActiveBrowser = browser;
    browser->Show(TRUE);
    ::SetWindowTextA(m_Address.m_hWnd, tab->m_strCurrentUrl.c_str());
    LayoutControls();
    // Only a tab from a peer gets an address for the sync button to return to.
    if (!aSend)
        tab->m_strPresenterUrl = aUrl;
    return index;
}

void CCoBrowseComp::ActiveTabItem(BOOL aSend, CCoBrowseTab* aTab)
{
    if (aTab == nullptr)
        return;
    KW_INFO_TRACE("CCoBrowseComp::ActiveTabItem. SendToOther:" << aSend << ",ID:" << Printable(aTab->m_id));
    if (m_pActiveBrowser != nullptr)
        m_pActiveBrowser->Show(FALSE);
    m_pActiveBrowser = aTab->m_pBrowser.get();
    ::SetWindowTextA(m_Address.m_hWnd, aTab->m_strCurrentUrl.c_str());
    m_pActiveBrowser->Show(TRUE);
    if (aSend)
        SendActiveTab(aTab->m_id);
    if (m_pTabCtrl)
        m_pTabCtrl->SetActiveItem(aTab->m_dwItemData);
    // The browser was not moved while hidden, so it gets the current rectangle here.
    LayoutControls();
}

void CCoBrowseComp::RemoveTabItem(BOOL aSend, CCoBrowseTab* aTab)
{
    if (aTab == nullptr)
        return;
    // A tab really goes only while another remains. The last one stays and is set to the blank
    // page instead, which keeps the strip from becoming empty.
    if (m_Tabs.size() >= 2) {
        if (m_pActiveBrowser != nullptr)
            m_pActiveBrowser->Show(FALSE);
        // A stopgap that may even be the tab being removed; the neighbour chosen below takes over.
        // With A, B and C in the strip, removing B activates A, and removing A activates B.
        CCoBrowseTab* first = m_Tabs.begin()->second;
        m_pActiveBrowser = first->m_pBrowser.get();
        m_pActiveBrowser->Show(TRUE);
        if (m_pTabCtrl) {
            m_pTabCtrl->SetActiveItem(first->m_dwItemData);
            // The neighbour: the item before, or at the first place the item after.
            CUTabItem* neighbour = m_pTabCtrl->PreItem(aTab->m_dwItemData);
            if (neighbour == nullptr)
                neighbour = m_pTabCtrl->PostItem(aTab->m_dwItemData);
            if (neighbour != nullptr)
                if (CCoBrowseTab* next = TabOfItem(neighbour->m_dwUserData))
                    ActiveTabItem(aSend, FindTabById(next->m_id));
            m_pTabCtrl->RemoveTabItemByUserData(aTab->m_dwItemData);
        }
        LayoutControls();
        // The neighbour's activation has already gone out, so peers switch tabs before this one
        // disappears.
        if (aSend)
            SendRemoveTab(aTab->m_id);
        // Comes last, because the record's identifier and item data are read up to this point.
        FreeTab(aTab);
        return;
    }
    // Only the presenter blanks the last tab; for anyone else a removal of it changes nothing.
    if (m_bPresenter) {
        SendURL(aTab->m_id, kBlank);
        if (m_pActiveBrowser != nullptr)
            m_pActiveBrowser->NavigateChecked(kBlank, 0);
    }
}

void CCoBrowseComp::FreeTab(CCoBrowseTab* aTab)
{
    // The plain pointer is kept for the steps below, while the record goes on owning the browser
    // until it is deleted.
    CUIWebCtrl* browser = aTab->m_pBrowser.get();
    // Taken out before Close, so an event raised while closing finds no tab and is ignored.
    m_Tabs.erase(browser);
    // Replaced before the browser is deleted, so that the active pointer does not outlive it.
    if (m_pActiveBrowser == browser)
        m_pActiveBrowser = m_Tabs.empty() ? nullptr : m_Tabs.begin()->first;
    browser->Close();
    delete aTab;
}

CUIWebCtrl* CCoBrowseComp::NewWindowTab()
{
    CUIWebCtrl* browser = nullptr;
    // At the tab limit or after a failed creation the pointer stays null, which the caller has to
    // expect.
    AddTabItem(TRUE, &browser, CKwString(), CKwString());
    return browser;
}

// ---- browsers' events

void CCoBrowseComp::OnNavigateComplete(CUIWebCtrl* aBrowser, const char* aUrl)
{
    CCoBrowseTab* tab = TabOf(aBrowser);
    if (tab == nullptr || aUrl == nullptr)
        return;
    // This also covers links followed inside a page, Back and Forward, none of which pass through
    // the address box.
    if ((m_UserInfo.GetRole() & kCoBrowsePresenterRole) != 0)
        SendURL(tab->m_id, aUrl);
    tab->m_strCurrentUrl = aUrl;
    // A page that loads in a background tab must not overwrite the address of the visible one.
    if (aBrowser == m_pActiveBrowser)
        ::SetWindowTextA(m_Address.m_hWnd, aUrl);
    KW_INFO_TRACE("CCoBrowseComp::OnNavigateComplete ID: " << Printable(tab->m_id) << " URL = " << Printable(aUrl));
}

void CCoBrowseComp::OnBeforeNavigate(CUIWebCtrl*, const char*, int* aCancel)
{
    if (aCancel != nullptr)
        *aCancel = 0;
}

void CCoBrowseComp::OnDocumentComplete(CUIWebCtrl* aBrowser, const char*)
{
    // A scroll message can arrive before the page is long enough to scroll, so the stored position
    // is applied again once the document is complete.
    if (CCoBrowseTab* tab = TabOf(aBrowser))
        aBrowser->SetScrollPos(tab->m_nScrollTop, tab->m_nScrollLeft);
}

void CCoBrowseComp::OnChangeTitle(CUIWebCtrl* aBrowser, const char* aTitle)
{
    // An empty title leaves the caption as it was.
    if (aTitle == nullptr || aTitle[0] == '\0')
        return;
    // Cut before the conversion, because the limit of 8 counts ANSI bytes and not UTF-16 units.
    const std::string cut = CoBrowseCutTitle(aTitle);
    const std::u16string wide = WideOfAnsi(cut);
    if (CCoBrowseTab* tab = TabOf(aBrowser)) {
        KW_INFO_TRACE("CCoBrowseComp::OnChangeTitle Title: " << Printable(aTitle));
        if (m_pTabCtrl)
            m_pTabCtrl->SetItemTextByItemUserData(reinterpret_cast<LPCWSTR>(wide.c_str()), tab->m_dwItemData);
    }
}

// ---- the address box and the buttons

void CCoBrowseComp::NavigateActive(const CKwString& aUrl)
{
    if (m_pActiveBrowser != nullptr)
        m_pActiveBrowser->NavigateChecked(aUrl.c_str(), 0);
}

void CCoBrowseComp::OnNavigate()
{
    const int length = ::GetWindowTextLengthA(m_Address.m_hWnd);
    if (length <= 0)
        return;
    // One byte more than the length, for the terminator that GetWindowTextA writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(m_Address.m_hWnd, text.data(), length + 1);
    // The reported length can be larger than the text copied, so the string is trimmed to what
    // really arrived.
    text.resize(std::strlen(text.c_str()));
    if (text.empty())
        return;
    KW_INFO_TRACE("CCoBrowseComp::OnNavigate URL = " << Printable(text));
    // What the browser refuses is neither shown nor sent.
    if (!KwWebUrlAllowedA(CoBrowseRepairPort(text))) {
        KW_WARNING_TRACE("CCoBrowseComp::OnNavigate, refused URL " << Printable(text));
        return;
    }
    NavigateActive(text);
    CCoBrowseTab* tab = ActiveTab();
    // Enter on an unchanged address loads the page again but sends nothing from here. A changed
    // one goes out at once, and when OnNavigateComplete sends it again, tabs that already show it
    // skip the repeat.
    if (tab != nullptr && tab->m_strCurrentUrl != text) {
        tab->m_strCurrentUrl = text;
        tab->m_strPresenterUrl = text;
        if ((m_UserInfo.GetRole() & kCoBrowsePresenterRole) != 0)
            SendURL(tab->m_id, text);
    }
}

void CCoBrowseComp::OnBtn(HWND aButton)
{
    CCoBrowseTab* tab = ActiveTab();
    if (aButton == m_Sync.m_hWnd) {
        if (tab == nullptr)
            return;
        // The button works in two directions: the presenter pushes the tab's address and scroll
        // position to everyone, while another participant brings the own tab back to the
        // presenter's last address.
        if ((m_UserInfo.GetRole() & kCoBrowsePresenterRole) != 0) {
            tab->m_strPresenterUrl = tab->m_strCurrentUrl;
            // The address goes out before the position, so that receivers scroll the right page.
            SendURL(tab->m_id, tab->m_strCurrentUrl);
            if (tab->m_pBrowser->Window() != nullptr && !tab->m_strCurrentUrl.empty() &&
                tab->m_strCurrentUrl != kBlank) {
                int top = 0, left = 0, width = 0, height = 0;
                // A result of zero means no position could be read, so none is stored or sent.
                if (tab->m_pBrowser->GetScrollPos(top, left, width, height) != 0) {
                    tab->m_nScrollTop = top;
                    tab->m_nScrollLeft = left;
                    SendScrollPosToAllAudience(tab->m_id, left, top);
                }
            }
            return;
        }
        if (tab->m_strPresenterUrl.empty())
            return;
        KW_INFO_TRACE("CCoBrowseComp::OnBtn Syncto URL = " << Printable(tab->m_strPresenterUrl));
        // Loads only if the participant has moved to another page; the scroll position is restored
        // in both cases.
        if (tab->m_strPresenterUrl != tab->m_strCurrentUrl) {
            tab->m_pBrowser->NavigateChecked(tab->m_strPresenterUrl.c_str(), 0);
            tab->m_strCurrentUrl = tab->m_strPresenterUrl;
        }
        tab->m_pBrowser->SetScrollPos(tab->m_nScrollTop, tab->m_nScrollLeft);
        // Used up, so another press does nothing until a new address from the presenter is stored.
        tab->m_strPresenterUrl.clear();
    } else if (aButton == m_Blank.m_hWnd) {
        if (!m_bPresenter || tab == nullptr)
            return;
        SendURL(tab->m_id, kBlank);
        // m_strCurrentUrl and the address box follow when OnNavigateComplete reports the blank
        // page.
        NavigateActive(kBlank);
    } else if (aButton == m_Back.m_hWnd) {
        // Moves only the local browser; if this is the presenter, the page it lands on goes out
        // through OnNavigateComplete.
        if (m_pActiveBrowser != nullptr)
            m_pActiveBrowser->GoBack();
    } else if (aButton == m_Forward.m_hWnd) {
        if (m_pActiveBrowser != nullptr)
            m_pActiveBrowser->GoForward();
    } else if (aButton == m_Refresh.m_hWnd) {
        if (m_pActiveBrowser != nullptr)
            m_pActiveBrowser->Refresh();
    } else if (aButton == m_FullScreen.m_hWnd) {
        ::SendMessageA(m_hHost, WM_CB_FULLSCREEN, 0, 0);
    }
}

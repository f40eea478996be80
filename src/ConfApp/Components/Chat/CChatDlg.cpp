/*
 * Runs the chat window: it lays out and paints the panel, sends what the user types, and writes
 * incoming messages to a public or a private history. The mode (1 public, 0 private) and the
 * private target together decide where a message goes and whether input is allowed;
 * UpdateInputState must therefore follow a change to either. Roster updates fill the target list,
 * whose item data holds user ids, with 0 meaning nobody. Text crosses the network as raw UTF-16
 * bytes inside a CChatDataPdu.
 */
#include "CChatDlg.h"

#include <cstdio>
#include <cstring>

#include "ChatDataPdu.h"
#include "KwControls.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformCrtFiles.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"

HINSTANCE ChatResourceInstance();
std::u16string ChatLoadString(UINT aId);

namespace {

// Copies the UTF-16 units as they lie in memory, two bytes each, so "Hi" becomes 4 bytes. ChatWide
// reverses this.
CKwString BytesOf(const std::u16string& aText)
{
    return CKwString(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
}

std::u16string ChatWide(const CKwString& aBytes)
{
    std::u16string text(aBytes.size() / 2, u'\0');
    std::memcpy(text.data(), aBytes.data(), text.size() * 2);
    return text;
}

// A format string of one "%s": the name in its place (a string without one gets the name after it).
std::u16string WithName(const std::u16string& aFormat, const std::u16string& aName)
{
    // The name is spliced in rather than passed to a printf call, so percent signs inside a name
    // stay plain text. "To %s:" with Ann gives "To Ann:".
    const size_t at = aFormat.find(u"%s");
    if (at == std::u16string::npos)
        return aFormat + aName;
    return aFormat.substr(0, at) + aName + aFormat.substr(at + 2);
}

// Line ends as the rich edit keeps them inside: one "\r" each.
std::u16string OneCrPerLine(const std::u16string& aText)
{
    std::u16string out;
    out.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        // Skips the "\r" of a "\r\n" pair, since the "\n" that follows is turned into "\r".
        // "a\r\nb\nc" becomes "a\rb\rc".
        if (aText[i] == u'\r' && i + 1 < aText.size() && aText[i + 1] == u'\n')
            continue;
        out.push_back(aText[i] == u'\n' ? u'\r' : aText[i]);
    }
    return out;
}

// Local time in the form " (09:05:07)", with a leading space because it is appended directly to a
// name.
std::u16string TimeText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32] = {};
    std::snprintf(text, sizeof(text), " (%02d:%02d:%02d)", now.wHour, now.wMinute, now.wSecond);
    return KwUtf8ToUtf16(text);
}

std::u16string FontFace()
{
    std::u16string face = ChatLoadString(110);
    return face.empty() ? std::u16string(u"\u5B8B\u4F53") : face;
}

// Reads the leading digits of the resource string: "12pt" gives 12. An empty string, or one that
// yields 0, gives 10.
UINT FontSize()
{
    const std::u16string text = ChatLoadString(111);
    UINT size = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        size = size * 10 + UINT(c - u'0');
    }
    return text.empty() || size == 0 ? 10 : size;
}

} // namespace

CChatDlg::CChatDlg() : m_component(*this, m_session)
{
    m_session.SetView(this);
}

CChatDlg::~CChatDlg()
{
    // The session must not keep a pointer to a view that is going away.
    m_session.SetView(nullptr);
    if (m_hBackground != nullptr)
        ::DeleteObject(m_hBackground);
}

std::u16string CChatDlg::Text(HWND aWindow) const
{
    const int length = ::GetWindowTextLengthW(aWindow);
    // One unit more than the reported length, for the terminator. The text is then cut to the
    // count actually copied, which can be smaller than the reported length.
    std::u16string text(size_t(length > 0 ? length : 0) + 1, u'\0');
    const int got = ::GetWindowTextW(aWindow, text.data(), length + 1);
    text.resize(got > 0 ? size_t(got) : 0);
    return text;
}

LRESULT CChatDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetDlgItemTextW(m_hWnd, IDC_CHAT_INPUT, u"");
    // Kept for the window's whole life, since erasing, painting and the control colour handler all
    // use it. The destructor deletes it.
    m_hBackground = ::CreateSolidBrush(kChatBackColor);
    m_input.SubclassWindow(GetDlgItem(IDC_CHAT_INPUT));
    m_public.SubclassWindow(GetDlgItem(IDC_CHAT_PUBLIC));
    m_private.SubclassWindow(GetDlgItem(IDC_CHAT_PRIVATE));
    const std::u16string face = FontFace();
    for (CURichEditCtrl* box : {&m_input, &m_public, &m_private}) {
        box->SetFontName(face.c_str());
        box->SetFontSize(FontSize());
    }
    // History boxes keep the colours of each run; the input box its one format.
    m_public.SetCustomFormat(1);
    m_private.SetCustomFormat(1);
    m_input.LimitText(kChatInputLimit);
    m_input.SendMessage(EM_EXLIMITTEXT, 0, kChatInputLimit);
    // A rich edit sends EN_CHANGE only if its event mask asks for it. Without this bit OnCommand
    // would not learn of typing and Send would stay disabled. The bits already set are kept.
    m_input.SendMessage(EM_SETEVENTMASK, 0,
                        static_cast<LPARAM>(m_input.SendMessage(EM_GETEVENTMASK, 0, 0) | ENM_CHANGE | ENM_UPDATE));
    ::SetWindowLongW(m_input.m_hWnd, GWL_STYLE, ::GetWindowLongW(m_input.m_hWnd, GWL_STYLE) & ~LONG(ES_WANTRETURN));
    m_input.Apply();
    SetTabState(IDC_CHAT_TAB_HOST, kChatTabInactive);
    ::ShowWindow(GetDlgItem(IDC_CHAT_TAB_HOST), SW_HIDE);
    FitToParent();
    ::EnableWindow(GetDlgItem(IDC_CHAT_SEND), FALSE);
    // Public mode has one fixed recipient, so its list gets a single entry and stays disabled.
    HWND everybody = GetDlgItem(IDC_CHAT_PUBLIC_TARGET);
    const std::u16string all = ChatLoadString(IDS_CHAT_EVERYBODY);
    ::SendMessageW(everybody, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(all.c_str()));
    ::SendMessageW(everybody, CB_SETCURSEL, 0, 0);
    ::EnableWindow(everybody, FALSE);
    ResetTargets(true);
    // Comes last because it derives the enabled state from the target that ResetTargets has just
    // cleared.
    SetMode(1);
    return TRUE;
}

LRESULT CChatDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_tabsInBar) {
        for (int id : {IDC_CHAT_TAB_PUBLIC, IDC_CHAT_TAB_PRIVATE, IDC_CHAT_TAB_HOST})
            ::SetParent(GetDlgItem(id), m_hWnd);
        m_tabsInBar = false;
    }
    m_hTabBar = nullptr;
    // Lets the default handling of the message run as well.
    aHandled = FALSE;
    return 0;
}

void CChatDlg::FitToParent()
{
    HWND parent = ::GetParent(m_hWnd);
    RECT client{};
    // An empty client area gives no usable size, so the dialog keeps the one it has.
    if (parent == nullptr || !::GetClientRect(parent, &client) || ::IsRectEmpty(&client))
        return;
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
    // Moves only on a real difference, which spares a needless resize and repaint. A change of
    // size comes back through OnSize to Layout.
    if (!::EqualRect(&own, &client))
        ::MoveWindow(m_hWnd, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
}

LRESULT CChatDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

// Places the controls in fixed pixel columns measured from the right edge. In a client area 800
// wide and 200 high, the target lists start at x 485, the input box spans 486 to 729, Send starts
// at 737, and the histories span 1 to 480 above a tab row at y 180. OnPaint draws its frames from
// matching offsets, so the two must change together.
void CChatDlg::Layout()
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    RECT list{};
    ::GetWindowRect(GetDlgItem(IDC_CHAT_TARGETS), &list);
    const int listHeight = list.bottom - list.top;
    for (int id : {IDC_CHAT_TARGETS, IDC_CHAT_PUBLIC_TARGET})
        ::MoveWindow(GetDlgItem(id), r.right - 315, r.top, 315, 21, TRUE);
    ::MoveWindow(GetDlgItem(IDC_CHAT_SEND), r.right - 63, r.bottom - 48, 55, 40, TRUE);
    const int inputTop = r.top + listHeight;
    ::MoveWindow(GetDlgItem(IDC_CHAT_INPUT), r.right - 314, inputTop, 243, (r.bottom - 1) - inputTop, TRUE);
    for (int id : {IDC_CHAT_PUBLIC, IDC_CHAT_PRIVATE})
        ::MoveWindow(GetDlgItem(id), r.left + 1, r.top + 1, (r.right - 320) - (r.left + 1),
                     (r.bottom - 21) - (r.top + 1), TRUE);
    if (!m_tabsInBar) {
        int x = r.left + 1;
        for (int id : {IDC_CHAT_TAB_PUBLIC, IDC_CHAT_TAB_PRIVATE, IDC_CHAT_TAB_HOST}) {
            ::MoveWindow(GetDlgItem(id), x, r.bottom - 20, 60, 19, TRUE);
            // A hidden tab takes up no room. With all three visible they stand at x 1, 61 and 121.
            if (::IsWindowVisible(GetDlgItem(id)))
                x += 60;
        }
    }
}

LRESULT CChatDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // The frames run one pixel outside the controls. At a width of 800 the history frame has its
    // right line at x 480, because Rectangle leaves out its right and bottom edges, and the
    // history box ends just before it.
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kChatFrameColor);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
    // The right-hand column is filled with the button face colour while input is disabled;
    // otherwise the null brush leaves the erased background showing. The system colour brush is
    // not owned here and must not be deleted.
    HGDIOBJ oldBrush = ::SelectObject(dc, m_enabled ? ::GetStockObject(NULL_BRUSH) : face);
    ::Rectangle(dc, r.right - 315, r.top, r.right, r.bottom);
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, r.left, r.top, r.right - 319, r.bottom - 20);
    ::SelectObject(dc, m_hBackground);
    ::Rectangle(dc, r.left, r.bottom - 21, r.right - 319, r.bottom);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CChatDlg::OnEraseBackground(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &r, m_hBackground);
    // Nonzero tells Windows that the background has been erased.
    return 1;
}

LRESULT CChatDlg::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetBkColor(dc, kChatBackColor);
    // The control paints its background with the returned brush, which therefore has to outlive
    // this call.
    return reinterpret_cast<LRESULT>(m_hBackground);
}

LRESULT CChatDlg::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    // The low word of wParam is the control's id and the high word its notification code. Ids not
    // listed here are passed on as unhandled.
    switch (id) {
    case IDC_CHAT_SEND:
        if (code == BN_CLICKED)
            SendChat();
        break;
    case IDC_CHAT_INPUT:
        if (code == EN_CHANGE) {
            m_inputText = Text(m_input.m_hWnd);
            // A lone line break is what Enter leaves in an empty box. It is removed so that it
            // does not count as text to send. Setting the text can raise EN_CHANGE again, but the
            // box is then empty and neither branch runs.
            if (m_inputText == u"\r\n") {
                m_inputText.clear();
                ::SetWindowTextW(m_input.m_hWnd, u"");
            } else if (!m_inputText.empty() && m_enabled) {
                ::EnableWindow(GetDlgItem(IDC_CHAT_SEND), TRUE);
            }
        }
        break;
    case IDC_CHAT_TARGETS:
        if (code == CBN_SELENDOK)
            SetTarget(static_cast<int>(::SendMessageW(GetDlgItem(IDC_CHAT_TARGETS), CB_GETCURSEL, 0, 0)));
        break;
    case IDC_CHAT_TAB_PUBLIC:
    case IDC_CHAT_TAB_PRIVATE:
        if (code == BN_CLICKED)
            SetMode(id == IDC_CHAT_TAB_PUBLIC ? 1 : 0);
        break;
    case IDC_CHAT_TAB_HOST:
        // The chat container is null unless the host initialized the component with the chat type.
        if (code == BN_CLICKED && m_component.ChatContainer() != nullptr)
            m_component.ChatContainer()->ShowModule(0x19);
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CChatDlg::OnEnter(UINT, WPARAM, LPARAM, BOOL&)
{
    SendChat();
    return 0;
}

void CChatDlg::SetTabState(int aId, int aState)
{
    // The same index picks the stored state and the caption, so this order, the one in TabState
    // and kNames must agree. An id that is neither public nor private counts as the host tab.
    const int index = aId == IDC_CHAT_TAB_PUBLIC ? 0 : aId == IDC_CHAT_TAB_PRIVATE ? 1 : 2;
    if (m_tabStates[index] == aState)
        return;
    m_tabStates[index] = aState;
    HWND button = GetDlgItem(aId);
    // The state shows in the button's text until its pictures are drawn: "*" marks unread, brackets the active one.
    static const char16_t* const kNames[] = {u"Public", u"Private", u"Other"};
    std::u16string text = kNames[index];
    if (aState == kChatTabActive)
        text = u"[" + text + u"]";
    else if (aState == kChatTabUnread)
        text += u" *";
    ::SetWindowTextW(button, text.c_str());
    ::InvalidateRect(button, nullptr, TRUE);
}

int CChatDlg::TabState(int aId) const
{
    return m_tabStates[aId == IDC_CHAT_TAB_PUBLIC ? 0 : aId == IDC_CHAT_TAB_PRIVATE ? 1 : 2];
}

// Switches between the public (nonzero) and private (0) views by showing one history and target
// list and hiding the other pair. The typed text is shared and survives the switch.
void CChatDlg::SetMode(int aMode)
{
    m_mode = aMode != 0 ? 1 : 0;
    const bool pub = m_mode == 1;
    ::ShowWindow(GetDlgItem(IDC_CHAT_PUBLIC), pub ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_CHAT_PUBLIC_TARGET), pub ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_CHAT_PRIVATE), pub ? SW_HIDE : SW_SHOW);
    ::ShowWindow(GetDlgItem(IDC_CHAT_TARGETS), pub ? SW_HIDE : SW_SHOW);
    const int active = pub ? IDC_CHAT_TAB_PUBLIC : IDC_CHAT_TAB_PRIVATE;
    const int other = pub ? IDC_CHAT_TAB_PRIVATE : IDC_CHAT_TAB_PUBLIC;
    SetTabState(active, kChatTabActive);
    // An unread mark on the other tab has to survive until the user opens that tab. Opening it
    // replaces the mark, since the active state is set without a check.
    if (TabState(other) != kChatTabUnread)
        SetTabState(other, kChatTabInactive);
    UpdateInputState();
}

// Recomputes whether the user may type, from the chat right for the current mode and, in private
// mode, from having a target (id other than 0). Send also needs some typed text. The result is
// kept in m_enabled, which OnCommand and OnPaint read.
void CChatDlg::UpdateInputState()
{
    // The host can change roles and privileges through the component before the window exists.
    if (m_hWnd == nullptr)
        return;
    bool enable = m_session.HasChatRight(m_mode == 1);
    if (m_mode == 0)
        enable = enable && m_targetId != 0;
    ::EnableWindow(m_input.m_hWnd, enable ? TRUE : FALSE);
    ::EnableWindow(GetDlgItem(IDC_CHAT_SEND), enable && !m_inputText.empty() ? TRUE : FALSE);
    if (m_mode == 0)
        ::EnableWindow(GetDlgItem(IDC_CHAT_TARGETS), enable && m_targetId != 0 ? TRUE : FALSE);
    m_enabled = enable;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Appends one paragraph in the given colour. aCount is the number of "\r" in the box and must stay
// exact: text added to a history by another route would put later insertions in the wrong place.
void CChatDlg::AppendText(CURichEditCtrl& aBox, int& aCount, const std::u16string& aText, COLORREF aColor)
{
    const std::u16string text = OneCrPerLine(aText) + u"\r";
    // The window text length counts each line end as two characters, while positions in the box
    // count one. A box holding "ab" and a line end reports 4; with aCount 1 the insertion point is
    // 3.
    const LONG end = ::GetWindowTextLengthW(aBox.m_hWnd) - aCount;
    CHARRANGE at{end, end};
    aBox.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
    aBox.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    for (char16_t c : text)
        aCount += c == u'\r' ? 1 : 0;
    // The new run must be selected, because SCF_SELECTION formats only the selection. "Hi\nyou"
    // inserted at 3 becomes 7 units with the closing "\r", giving the range 3 to 10.
    CHARRANGE inserted{end, end + static_cast<LONG>(text.size())};
    aBox.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    // Bold and underline are in the mask while the effects are zero, so both are switched off and
    // the run does not inherit them from the text before it.
    format.dwMask = CFM_COLOR | CFM_BOLD | CFM_UNDERLINE;
    format.crTextColor = aColor;
    aBox.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    aBox.SendMessage(EM_HIDESELECTION, TRUE, 0);
    CHARRANGE collapsed{inserted.cpMax, inserted.cpMax};
    aBox.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&collapsed));
    aBox.SendMessage(EM_HIDESELECTION, FALSE, 0);
}

void CChatDlg::AppendMessage(bool aPublic, const std::u16string& aName, const std::u16string& aText, COLORREF aColor)
{
    CURichEditCtrl& box = aPublic ? m_public : m_private;
    int& count = aPublic ? m_publicCount : m_privateCount;
    // Each message takes two paragraphs: a heading with name and time in the sender's colour, then
    // the text in black.
    AppendText(box, count, aName + TimeText(), aColor);
    AppendText(box, count, aText, 0);
}

// Tells whether the newest text is in view. With a maximum of 500 and a page of 100, position 400
// counts as the end and 399 does not. A box without scroll data, or with a page of 0, has nothing
// to scroll and counts as being at the end.
bool CChatDlg::IsAtEnd(HWND aBox) const
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(aBox, SB_VERT, &info))
        return true;
    return info.nPage == 0 || int(info.nPage) + info.nPos >= info.nMax;
}

// Posts the scroll instead of sending it, so it takes place after the current handler has finished
// changing the box.
void CChatDlg::ScrollToEnd(HWND aBox)
{
    ::PostMessageW(aBox, WM_VSCROLL, SB_BOTTOM, 0);
}

void CChatDlg::SendChat()
{
    // Read afresh from the box, so that sending does not depend on the last EN_CHANGE.
    m_inputText = Text(m_input.m_hWnd);
    if (m_inputText.empty())
        return;
    // OnEnter arrives here without going through the Send button, so the button's disabled state
    // alone would not stop a message.
    if (!::IsWindowEnabled(m_input.m_hWnd)) {
        KW_INFO_TRACE("Chat, SendChat, not allowed, mode: " << m_mode);
        return;
    }
    // The name must not be empty, because OnChatData on the receiving side drops messages without
    // a sender.
    const std::u16string sender = m_localName.empty() ? std::u16string(u"Myself") : m_localName;
    CChatDataPdu pdu;
    pdu.m_bPublic = m_mode == 1 ? TRUE : FALSE;
    pdu.m_strSender = BytesOf(sender);
    pdu.m_strText = BytesOf(m_inputText);
    // The box's default format supplies the character set and font name that travel with the
    // message.
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    m_input.SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    pdu.m_byCharSet = format.bCharSet;
    pdu.m_strFaceName = BytesOf(std::u16string(format.szFaceName));
    CKwMessageBlock block(pdu.GetLength());
    if (pdu.Encode(block) == 0) {
        const CKwString bytes = block.FlattenChained();
        const CQuenSID target(m_targetId);
        // A null target means everybody; a private message carries the id of the selected user.
        m_session.SendData(static_cast<DWORD>(bytes.size()), bytes.data(), m_mode == 1 ? nullptr : &target);
        if (m_mode == 0)
            KW_INFO_TRACE("Chat, SendChat, private to: " << m_targetId);
    }
    // A private message is headed in the sender's own history by the recipient, not by the sender.
    const std::u16string shown = m_mode == 1 ? sender : WithName(ChatLoadString(IDS_CHAT_TO), m_targetName);
    AppendMessage(m_mode == 1, shown, m_inputText, kChatOwnColor);
    // Cleared along with the box; Send is then disabled explicitly, because the EN_CHANGE handler
    // only ever enables it.
    m_inputText.clear();
    ::SetWindowTextW(m_input.m_hWnd, u"");
    ::SetFocus(m_input.m_hWnd);
    ScrollToEnd(m_mode == 1 ? m_public.m_hWnd : m_private.m_hWnd);
    ::EnableWindow(GetDlgItem(IDC_CHAT_SEND), FALSE);
}

// Decodes an incoming message, adds it to the matching history, marks that tab, notifies the host
// and may change the private target. Messages with an empty sender or text are dropped before any
// of this.
void CChatDlg::OnChatData(const CQuenSID& aSource, DWORD aLength, const char* aData)
{
    const DWORD node = aSource.GetNodeId().GetBuffer();
    // DONT_DELETE leaves ownership of aData with the caller; the block only reads it during this
    // call.
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CChatDataPdu pdu;
    pdu.Decode(block);
    const bool pub = pdu.m_bPublic != FALSE;
    HWND box = pub ? m_public.m_hWnd : m_private.m_hWnd;
    // Must be asked before appending, since the new text moves the end away. A user who has
    // scrolled back to read is then left in place.
    const bool atEnd = IsAtEnd(box);
    const std::u16string sender = ChatWide(pdu.m_strSender);
    const std::u16string text = ChatWide(pdu.m_strText);
    if (sender.empty() || text.empty())
        return;
    KW_INFO_TRACE("Chat, OnChatData, from: " << node << ", public: " << (pub ? 1 : 0));
    const std::u16string shown = pub ? sender : WithName(ChatLoadString(IDS_CHAT_FROM), sender);
    AppendMessage(pub, shown, text, node == m_hostNode ? kChatHostColor : kChatOtherColor);
    const int tab = pub ? IDC_CHAT_TAB_PUBLIC : IDC_CHAT_TAB_PRIVATE;
    // Only an inactive tab becomes unread; the tab being viewed keeps its active state.
    if (TabState(tab) == kChatTabInactive)
        SetTabState(tab, kChatTabUnread);
    if (m_component.Container() != nullptr) {
        // The container receives a pointer to this local copy, which is valid only during the
        // call.
        DWORD sourceNode = node;
        m_component.Container()->OnComponentNotify(1, &sourceNode);
    }
    // Makes the sender the target so that a reply goes back to them. In private mode with a draft
    // in the box the target stays, otherwise the draft would go to someone it was not written for.
    if (!pub && (m_mode == 1 || m_inputText.empty()))
        SelectTargetByNode(node);
    if (atEnd)
        ScrollToEnd(box);
}

// --- targets --------------------------------------------------------------------------------------------------------

void CChatDlg::SetTarget(int aIndex)
{
    HWND list = GetDlgItem(IDC_CHAT_TARGETS);
    // A combo box reports a negative index when nothing is selected.
    if (aIndex < 0)
        return;
    const DWORD data = static_cast<DWORD>(::SendMessageW(list, CB_GETITEMDATA, aIndex, 0));
    // Nothing to do for the current target. Clearing m_targetName beforehand, as RemoveUser does,
    // forces the entry to be read again.
    if (data == m_targetId && !m_targetName.empty())
        return;
    const int length = static_cast<int>(::SendMessageW(list, CB_GETLBTEXTLEN, aIndex, 0));
    std::u16string name(size_t(length > 0 ? length : 0) + 1, u'\0');
    ::SendMessageW(list, CB_GETLBTEXT, aIndex, reinterpret_cast<LPARAM>(name.data()));
    name.resize(size_t(length > 0 ? length : 0));
    ::SendMessageW(list, CB_SETCURSEL, aIndex, 0);
    m_targetId = data;
    m_targetName = name;
}

void CChatDlg::AddUser(const std::u16string& aName, DWORD aId)
{
    HWND list = GetDlgItem(IDC_CHAT_TARGETS);
    const int index = static_cast<int>(::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(aName.c_str())));
    KW_INFO_TRACE("Chat AddUser, index: " << index << ", id: " << (aId & 0xFFFFFF00u) << ", id: " << aId
                                          << ", Name: " << KwUtf16ToUtf8(aName.data(), aName.size()));
    if (index < 0)
        return;
    // The id has to be stored before SetTarget(0), which reads it back from the list. Entries
    // without an id keep item data 0, which means no target.
    if (aId != 0)
        ::SendMessageW(list, CB_SETITEMDATA, index, aId);
    if (index == 0) {
        SetTarget(0);
        if (aId != 0 && m_mode == 0)
            UpdateInputState();
    }
}

void CChatDlg::RemoveUser(const std::u16string& aName, DWORD aId)
{
    KW_INFO_TRACE("Chat RemoveUser, id: " << (aId & 0xFFFFFF00u) << ", id: " << aId
                                          << ", Name: " << KwUtf16ToUtf8(aName.data(), aName.size()));
    HWND list = GetDlgItem(IDC_CHAT_TARGETS);
    const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
    const int selected = static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
        const DWORD data = static_cast<DWORD>(::SendMessageW(list, CB_GETITEMDATA, i, 0));
        // Ids are matched without their low byte, so 0x102 and 0x100 are the same user. The name
        // parameter serves only the trace.
        if ((data & 0xFFFFFF00u) != (aId & 0xFFFFFF00u))
            continue;
        ::SendMessageW(list, CB_DELETESTRING, i, 0);
        if (count == 1) {
            ResetTargets(true);
        } else if (i == selected) {
            // Without this, SetTarget could take its early return and keep the name of the user
            // who has just left.
            m_targetName.clear();
            SetTarget(0);
            UpdateInputState();
        }
        // Stops at the first match; the deletion has shifted the later entries, so i and count no
        // longer fit the list.
        return;
    }
}

// A combo box cannot change an entry's text in place, so the entry is deleted and inserted again
// at the same index. That loses its item data and selection, and both are restored.
void CChatDlg::RenameMember(DWORD aNode, const std::u16string& aName)
{
    HWND list = GetDlgItem(IDC_CHAT_TARGETS);
    const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
    const int selected = static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
        const DWORD data = static_cast<DWORD>(::SendMessageW(list, CB_GETITEMDATA, i, 0));
        // Item data 0 marks an entry that belongs to no user.
        if (data == 0 || (data & 0xFFFFFF00u) != (aNode & 0xFFFFFF00u))
            continue;
        ::SendMessageW(list, CB_DELETESTRING, i, 0);
        ::SendMessageW(list, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(aName.c_str()));
        ::SendMessageW(list, CB_SETITEMDATA, i, data);
        if (i == selected) {
            ::SendMessageW(list, CB_SETCURSEL, i, 0);
            // Keeps the heading of later private messages in step with the new name.
            m_targetName = aName;
        }
        return;
    }
}

void CChatDlg::ResetTargets(bool aPlaceholder)
{
    HWND list = GetDlgItem(IDC_CHAT_TARGETS);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    m_targetId = 0;
    m_targetName.clear();
    if (!aPlaceholder)
        return;
    // The placeholder's item data stays 0, so UpdateInputState treats it as no target and blocks
    // private input.
    const std::u16string nobody = ChatLoadString(IDS_CHAT_NOBODY);
    ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nobody.c_str()));
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);
    m_targetName = nobody;
    ::EnableWindow(list, FALSE);
    if (m_mode == 0)
        UpdateInputState();
}

// Applies roster changes to the target list: update type 0 adds a user, type 1 removes one, and
// other types are ignored. Names come from the container's roster, and a user it cannot find gets
// an empty name.
void CChatDlg::OnRosterUpdate(WORD aCount, const CUpdateSessRoster* aEntries)
{
    for (WORD i = 0; i < aCount; ++i) {
        const CSessRosterInfo& entry = aEntries[i].m_SessRosterInfo;
        const DWORD id = entry.GetUserId().GetBuffer();
        CQuenRosterInfo info;
        const bool known = m_component.Container() != nullptr && m_component.Container()->GetUserInfo(id, info) == 0;
        // The role check applies to additions only. A removal always goes through, since the
        // user's role may have changed after being listed.
        if (aEntries[i].m_UpdateType == 0 && known && (info.GetRole() & kChatKnownRoles) == 0)
            continue;
        std::u16string name = known ? ChatWide(info.GetImUserName()) : std::u16string();
        // Longer names are cut to 259 UTF-16 units.
        if (name.size() > 259)
            name.resize(259);
        if (aEntries[i].m_UpdateType == 0)
            AddUser(name, id);
        else if (aEntries[i].m_UpdateType == 1)
            RemoveUser(name, id);
    }
}

void CChatDlg::SelectTargetByNode(DWORD aNode)
{
    // The test for 0 matters: with the low byte masked off, a node below 0x100 would otherwise
    // match the empty target. If no entry matches the node, the current target stays.
    if ((m_targetId & 0xFFFFFF00u) == (aNode & 0xFFFFFF00u) && m_targetId != 0)
        return;
    HWND list = GetDlgItem(IDC_CHAT_TARGETS);
    const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const DWORD data = static_cast<DWORD>(::SendMessageW(list, CB_GETITEMDATA, i, 0));
        if (data != 0 && (data & 0xFFFFFF00u) == (aNode & 0xFFFFFF00u)) {
            SetTarget(i);
            UpdateInputState();
            return;
        }
    }
}

void CChatDlg::SelectPrivateTarget(DWORD aNode)
{
    // The target is chosen first, so that SetMode works out the private input state with the new
    // target in place.
    SelectTargetByNode(aNode);
    if (m_mode == 1)
        SetMode(0);
}

// --- showing, the host's tab bar ----------------------------------------------------------------------------------

void CChatDlg::ShowPanel(bool aShow)
{
    const int ids[] = {IDC_CHAT_TAB_PUBLIC, IDC_CHAT_TAB_PRIVATE, IDC_CHAT_TAB_HOST};
    if (aShow) {
        ScrollToEnd(m_public.m_hWnd);
        ScrollToEnd(m_private.m_hWnd);
        // Applies the current mode again, which refreshes the visible controls, the tab states and
        // the input state.
        SetMode(m_mode);
        FitToParent();
        ShowWindow(SW_SHOW);
        if (m_tabsInBar) {
            for (int id : ids)
                ::SetParent(GetDlgItem(id), m_hWnd);
            m_tabsInBar = false;
        }
        // Has to follow ShowWindow: children of a hidden window do not count as visible, and
        // Layout gives room only to visible tabs.
        Layout();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    ShowWindow(SW_HIDE);
    // Hiding a panel twice must not move the buttons twice, and the bar belongs to the host, which
    // may already have destroyed it.
    if (m_hTabBar == nullptr || m_tabsInBar || !::IsWindow(m_hTabBar))
        return;
    RECT bar{};
    ::GetClientRect(m_hTabBar, &bar);
    int x = bar.left;
    for (int id : ids) {
        HWND button = GetDlgItem(id);
        ::SetParent(button, m_hTabBar);
        ::MoveWindow(button, x, bar.top + 1, 60, 19, TRUE);
        // Unlike in Layout, every button gets a 60-pixel slot here, whether it is visible or not:
        // x 0, 60 and 120.
        x += 60;
    }
    m_tabsInBar = true;
}

// Remembers the host's bar and reveals the third tab. The buttons move into the bar only when
// ShowPanel next hides the panel. Layout runs because the revealed tab now needs its own slot.
void CChatDlg::AttachTabBar(HWND aTabBar)
{
    m_hTabBar = aTabBar;
    SetTabState(IDC_CHAT_TAB_HOST, kChatTabInactive);
    ::ShowWindow(GetDlgItem(IDC_CHAT_TAB_HOST), SW_SHOW);
    Layout();
}

void CChatDlg::MarkHostTabUnread()
{
    // Repeated news leaves an already unread tab as it is.
    if (TabState(IDC_CHAT_TAB_HOST) == kChatTabInactive)
        SetTabState(IDC_CHAT_TAB_HOST, kChatTabUnread);
}

// --- saving a history -----------------------------------------------------------------------------------------------

LRESULT CChatDlg::OnMenuAdd(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    HWND box = reinterpret_cast<HWND>(aWParam);
    auto* item = reinterpret_cast<CURichEditMenuItem*>(aLParam);
    // The save entry is offered for the two histories only, not for the input box.
    if (item == nullptr || (box != m_public.m_hWnd && box != m_private.m_hWnd))
        return 0;
    item->m_nID = IDS_CHAT_SAVE;
    const std::u16string text = ChatLoadString(IDS_CHAT_SAVE);
    // Leaves room for the terminator; a longer caption is cut to fit the item's buffer.
    const size_t length = std::min(text.size(), std::size(item->m_szText) - 1);
    std::memcpy(item->m_szText, text.data(), length * 2);
    item->m_szText[length] = 0;
    // An empty history shows the entry greyed out.
    item->m_nFlags = ::GetWindowTextLengthW(box) == 0 ? MF_GRAYED : 0;
    return 0;
}

LRESULT CChatDlg::OnMenuChosen(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    HWND box = reinterpret_cast<HWND>(aWParam);
    if (static_cast<UINT>(aLParam) == IDS_CHAT_SAVE && (box == m_public.m_hWnd || box == m_private.m_hWnd))
        SaveChat(box == m_public.m_hWnd);
    return 0;
}

// Asks for a file name and writes the chosen history as UTF-16 text. Returns false only when
// writing fails; cancelling the dialog counts as success because nothing was lost.
bool CChatDlg::SaveChat(bool aPublic)
{
    HWND box = aPublic ? m_public.m_hWnd : m_private.m_hWnd;
    WCHAR path[1024] = {};
    if (m_component.ChatContainer() != nullptr) {
        CKwString base;
        m_component.ChatContainer()->GetConferenceName(base);
        std::u16string name = ChatWide(base);
        if (!name.empty()) {
            name += u".txt";
            // The proposed name is the conference name plus ".txt", cut to 1023 units. The buffer
            // starts zeroed, so the result is always terminated.
            const size_t length = std::min(name.size(), std::size(path) - 1);
            std::memcpy(path, name.data(), length * 2);
        }
    }
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ::GetActiveWindow();
    // The list of description and pattern pairs must end with two nulls: the one written here and
    // the literal's own.
    dialog.lpstrFilter = u"Text File(*.txt)\0*.txt\0";
    dialog.lpstrDefExt = u"txt";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!::GetSaveFileNameW(&dialog) || path[0] == 0)
        return true;
    // Binary mode, because text mode can translate line ends byte by byte and break the two-byte
    // units.
    FILE* file = _wfopen(path, u"wb");
    bool written = false;
    if (file != nullptr) {
        const std::u16string text = Text(box);
        // The byte order mark of little-endian UTF-16, by which editors recognise the encoding.
        const unsigned char bom[2] = {0xFF, 0xFE};
        written = std::fwrite(bom, 1, 2, file) == 2 && std::fwrite(text.data(), 2, text.size(), file) == text.size();
        // Buffered data may reach the disk only on closing, so a full disk can show up here first.
        // fclose stands on the left of && so that the file is closed even after a failed write.
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        // The user asked for the file: a history that could not be written is said so, not dropped unseen.
        KW_ERROR_TRACE("Chat, SaveChat, cannot write "
                       << KwUtf16ToUtf8(path, std::char_traits<char16_t>::length(path)));
        const std::u16string text = ChatLoadString(IDS_CHAT_SAVE_FAILED);
        ::MessageBoxW(m_hWnd, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    return written;
}

/*
 * Runs the Q&A pane. Button handlers build a QANode and send it under a command word;
 * OnReceiveData checks incoming words with Admits and applies them to the model behind the tree.
 * New questions and answers are only sent and enter the model when they are received, whereas
 * edits, deletions, locks and publishing also change the local model directly. UpdateButtons
 * derives what may be clicked from role, privilege and selection, so it runs after each of these
 * can change. OnInitDialog subclasses the child controls and OnDestroy releases them.
 */
#include "CQAMainDlg.h"

#include <cstring>

#include "KwControls.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwUserMessageBox.h"
#include "KwUserPaint.h"
#include "KwUserPickers.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "QADialogs.h"
#include "QAFont.h"
#include "QAResources.h"
#include "QuenQAPduAll.h"

namespace {

// The tool bar in table order: control, tooltip and the four pictures from the first (normal, pressed, hot,
// disabled).
struct CQAButtonRow
{
    int m_id;
    UINT m_tip;
    UINT m_firstBitmap;
};
// Row i describes m_buttons[i]: OnInitDialog and ToolButton use one index for both, so a new row
// needs a matching button.
constexpr CQAButtonRow kButtons[8] = {
    {IDC_QA_BTN_NEW, IDS_QA_NEW_QUESTION, 10018}, {IDC_QA_BTN_ANSWER, IDS_QA_ANSWER, 10022},
    {IDC_QA_BTN_EDIT, IDS_QA_EDIT, 10026},        {IDC_QA_BTN_LOCK, IDS_QA_LOCK, 10030},
    {IDC_QA_BTN_DELETE, IDS_QA_DELETE, 10034},    {IDC_QA_BTN_SAVE, IDS_QA_SAVE, 10038},
    {IDC_QA_BTN_DETAIL, IDS_QA_DETAIL, 10042},    {IDC_QA_BTN_PUBLISH, IDS_QA_PUBLISH, 10046},
};
// First of the four pictures SetLockLook gives the lock button while the selected question is
// locked, in place of those from 10030.
constexpr UINT kLockedBitmaps = 10050;

HBITMAP LoadQABitmap(UINT aId)
{
    return ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(aId));
}

// The four resource ids must be consecutive: aFirst 10022 takes 10022 as normal, 10023 as pressed,
// 10024 as hot and 10025 as disabled.
void SetFourBitmaps(CQAToolButton& aButton, UINT aFirst)
{
    aButton.SetBitmapNormal(LoadQABitmap(aFirst));
    aButton.SetBitmapPressed(LoadQABitmap(aFirst + 1));
    aButton.SetBitmapHot(LoadQABitmap(aFirst + 2));
    aButton.SetBitmapDisabled(LoadQABitmap(aFirst + 3));
}

constexpr int kButtonWidth = 45;
constexpr int kButtonHeight = 18;
constexpr int kButtonTop = 3;
// Units read from a tree item for the detail pane, more than the pane's limit of 1044 set on
// selection.
constexpr int kDetailRead = 1124;
constexpr int kDetailLimitSelect = 1044;
// Limit in force from creation until the first selection, when ShowDetailOfSelection replaces it.
constexpr int kDetailLimit = 512;
// The file dialog's sizing flag (OFN_ENABLESIZING), which the layer's header does not name.
constexpr DWORD kEnableSizing = 0x00800000;

// Paints the strip along the bottom of the pane: background plus a one-pixel frame. Other messages
// take the default path.
LRESULT CALLBACK BarProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage != WM_PAINT)
        return ::DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(aWindow, &paint);
    RECT r{};
    ::GetClientRect(aWindow, &r);
    HBRUSH back = ::CreateSolidBrush(kQABackColor);
    ::FillRect(dc, &r, back);
    ::DeleteObject(back);
    // A client rectangle's right and bottom lie just outside the window, hence the -1 in the lines
    // below. The old pen is selected back before this one is deleted.
    HPEN pen = ::CreatePen(PS_SOLID, 1, kQAFrameColor);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 1, r.top);
    ::LineTo(dc, r.right - 1, r.bottom - 1);
    ::LineTo(dc, r.left, r.bottom - 1);
    ::LineTo(dc, r.left, r.top);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::EndPaint(aWindow, &paint);
    return 0;
}

const char16_t* BarClass()
{
    // The static initialiser registers the class on the first call only; later calls just return
    // the name, whose buffer is static and so stays valid.
    static const char16_t* const name = [] {
        static char16_t generated[64] = u"KwQABottomStrip";
        WNDCLASSW wc{};
        wc.lpfnWndProc = &BarProc;
        wc.hInstance = nullptr;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = generated;
        ::RegisterClassW(&wc);
        return generated;
    }();
    return name;
}

} // namespace

CQAMainDlg::CQAMainDlg() : m_component(*this, m_session), m_model(m_session)
{
    m_session.SetOwner(this);
    // The model reports a changed lock text through this callback, which keeps m_nLockTip and the
    // visible tooltip in step. It captures this, so it must not be called once the dialog object
    // is gone.
    m_model.m_onLockTip = [this](UINT aText) {
        m_nLockTip = aText;
        ToolButton(IDC_QA_BTN_LOCK).SetToolTipText(QAAnsi(QALoadString(aText)).c_str());
    };
}

CQAMainDlg::~CQAMainDlg()
{
    // The session must not keep a pointer to a dialog that is being torn down.
    m_session.SetOwner(nullptr);
    // These objects live as long as the dialog object, since painting and the subclassed controls
    // use them. The image list and the bottom strip belong to the window and go in OnDestroy.
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(m_hBackground), static_cast<HGDIOBJ>(m_hFont),
                           static_cast<HGDIOBJ>(m_hChecked), static_cast<HGDIOBJ>(m_hUnchecked)})
        if (object != nullptr)
            ::DeleteObject(object);
}

HWND CQAMainDlg::Create(HWND aParent)
{
    // Kept because LayoutControls sizes the pane from the parent's client area, and the edit and
    // publish dialogs open on it. It has to be set before the window exists, as creation can
    // already send WM_SIZE.
    m_hParent = aParent;
    return CDialogImpl<CQAMainDlg>::Create(aParent);
}

LRESULT CQAMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_nInputMode = kQAInputNone;
    m_bEnabled = 1;
    m_hBackground = ::CreateSolidBrush(kQABackColor);
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        HWND control = Item(kButtons[i].m_id);
        ::SetWindowTextW(control, u"");
        CQAToolButton& button = m_buttons[i];
        button.SubclassWindow(control);
        button.m_nStyle = 4;
        SetFourBitmaps(button, kButtons[i].m_firstBitmap);
        button.m_bOwnBitmaps = TRUE;
        button.SetToolTipText(QAAnsi(QALoadString(kButtons[i].m_tip)).c_str());
    }
    m_hChecked = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(10214));
    m_hUnchecked = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(10215));
    // The publish box is subclassed and then switched to owner drawing. Its old type bits are
    // cleared first, because or-ing BS_OWNERDRAW onto them could produce another button type.
    HWND box = Item(IDC_QA_AUTO_PUBLISH);
    m_autoPublish.SubclassWindow(box);
    m_autoPublish.m_hChecked = m_hChecked;
    m_autoPublish.m_hUnchecked = m_hUnchecked;
    m_autoPublish.SetCheck(FALSE);
    m_autoPublish.m_FillColor = kQABackColor;
    m_autoPublish.m_TextBkColor = kQABackColor;
    m_autoPublish.m_TextColor = 0;
    ::SetWindowLongW(box, GWL_STYLE, (::GetWindowLongW(box, GWL_STYLE) & ~0xFL) | BS_OWNERDRAW);
    m_hFont = QACreateFont();
    m_autoPublish.m_hFont = m_hFont;
    HWND tree = Item(IDC_QA_TREE);
    m_model.SetTree(tree);
    m_model.TreeCtrl().SubclassWindow(tree);
    m_model.TreeCtrl().m_bColoring = 1;
    ::SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    HWND detail = Item(IDC_QA_DETAIL);
    ::SendMessageW(detail, EM_EXLIMITTEXT, 0, kDetailLimit);
    m_detail.SubclassWindow(detail);
    ::SendMessageW(detail, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    ::SendMessageW(detail, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
    ::SendMessageW(detail, EM_SETREADONLY, TRUE, 0);
    ::SetFocus(detail);
    m_detail.m_bReadOnly = TRUE;
    // Ids 10101 to 10104 become images 0 to 3, with magenta as the transparent colour. The list
    // copies each picture, so the loaded bitmap can be deleted at once.
    m_hImages = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 4, 0);
    for (UINT id = 10101; id <= 10104; ++id) {
        HBITMAP icon = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(id));
        ImageList_AddMasked(m_hImages, icon, RGB(255, 0, 255));
        if (icon != nullptr)
            ::DeleteObject(icon);
    }
    ::SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImages));
    m_caption = QALoadString(IDS_QA_CAPTION);
    // The strip starts with no size; LayoutControls gives it its place, 21 pixels high at the
    // bottom.
    m_hBar = ::CreateWindowExW(0, BarClass(), u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0,
                               0, m_hWnd, nullptr, nullptr, nullptr);
    // Comes after the tree and the tool buttons are set up, since it reads the selection and
    // changes the lock button's look.
    UpdateButtons();
    ::SetWindowLongW(m_hWnd, GWL_STYLE, ::GetWindowLongW(m_hWnd, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    return FALSE;
}

LRESULT CQAMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The children still exist while the parent handles WM_DESTROY, so this is the moment to give
    // back their window procedures.
    if (m_autoPublish.m_hWnd != nullptr)
        m_autoPublish.UnsubclassWindow();
    for (CQAToolButton& button : m_buttons) {
        button.HideToolTip();
        if (button.m_hWnd != nullptr)
            button.UnsubclassWindow();
    }
    if (m_detail.m_hWnd != nullptr)
        m_detail.UnsubclassWindow();
    m_model.DestroyTree();
    // A tree view does not destroy the image list it was given, so that is done here, once the
    // model has dealt with its tree.
    if (m_hImages != nullptr)
        ImageList_Destroy(m_hImages);
    m_hImages = nullptr;
    if (m_hBar != nullptr && ::IsWindow(m_hBar))
        ::DestroyWindow(m_hBar);
    m_hBar = nullptr;
    aHandled = FALSE;
    return 0;
}

void CQAMainDlg::ShowQAWindow(bool aShow)
{
    if (!aShow) {
        ShowWindow(SW_HIDE);
        return;
    }
    // The layout is brought up to date while the window is still hidden, so it does not appear at
    // an old size first.
    LayoutControls();
    ShowWindow(SW_SHOW);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

LRESULT CQAMainDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutControls();
    return 0;
}

// Leaves the button's right edge in aNext, so the caller places the following button by adding
// only the gap.
void CQAMainDlg::LayoutButton(int aId, int aX, int aWidth, int& aNext)
{
    ::MoveWindow(Item(aId), aX, kButtonTop, aWidth, kButtonHeight, TRUE);
    aNext = aX + aWidth;
}

void CQAMainDlg::LayoutControls()
{
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    // An empty parent area, as when it is minimised, leaves the last layout in place.
    if (m_hParent == nullptr || !::GetClientRect(m_hParent, &client) || ::IsRectEmpty(&client))
        return;
    const int width = client.right;
    const int height = client.bottom;
    int next = 0;
    LayoutButton(IDC_QA_BTN_NEW, 10, kButtonWidth, next);
    LayoutButton(IDC_QA_BTN_ANSWER, 58, kButtonWidth, next);
    LayoutButton(IDC_QA_BTN_EDIT, 117, kButtonWidth, next);
    // Only teachers get the lock button. With it at 165, next is 210 and delete lands at 213;
    // without it the button shrinks to nothing, next is 162 and delete moves up to 165. The
    // buttons after it shift by the same 48 pixels.
    if (m_session.IsTeacher()) {
        LayoutButton(IDC_QA_BTN_LOCK, 165, kButtonWidth, next);
    } else {
        ::MoveWindow(Item(IDC_QA_BTN_LOCK), 1, 1, 0, 0, TRUE);
        next = 162;
    }
    LayoutButton(IDC_QA_BTN_DELETE, next + 3, kButtonWidth, next);
    LayoutButton(IDC_QA_BTN_SAVE, next + 14, kButtonWidth, next);
    LayoutButton(IDC_QA_BTN_DETAIL, next + 3, kButtonWidth, next);
    LayoutButton(IDC_QA_BTN_PUBLISH, next + 3, 62, next);
    LayoutButton(IDC_QA_AUTO_PUBLISH, next + 10, 150, next);
    // With a width of 900 the tree is 599 wide and ends at 600, and the pane starts at 601 with a
    // width of 297. The column left between them is where OnPaint draws the pane's frame. The tree
    // ends at height - 21, exactly where the bottom strip begins.
    if (m_bDetail != 0) {
        const int treeWidth = (width / 3) * 2 - 1;
        ::MoveWindow(Item(IDC_QA_TREE), 1, 24, treeWidth, height - 45, TRUE);
        const int x = (width / 3) * 2 + 1;
        ::MoveWindow(Item(IDC_QA_DETAIL), x, 25, width - 2 - x, height - 47, TRUE);
    } else {
        ::MoveWindow(Item(IDC_QA_TREE), 1, 24, width - 2, height - 45, TRUE);
        ::MoveWindow(Item(IDC_QA_DETAIL), 1, 1, 0, 0, TRUE);
    }
    if (m_hBar != nullptr)
        ::MoveWindow(m_hBar, 1, height - 21, width - 2, 21, TRUE);
    // The window's own rectangle is turned into parent coordinates so that it can be compared with
    // the parent's client area. Moving the window sends WM_SIZE, which comes back here through
    // OnSize; the comparison ends that loop, because the second pass finds both equal.
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MapWindowPoints(nullptr, m_hParent, reinterpret_cast<POINT*>(&own), 2);
    if (!::EqualRect(&own, &client))
        ::MoveWindow(m_hWnd, client.left, client.top, width - client.left, height - client.top, TRUE);
}

LRESULT CQAMainDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(dc, &r, m_hBackground);
    HPEN grey = ::CreatePen(PS_SOLID, 1, kQABorderColor);
    HGDIOBJ old = ::SelectObject(dc, grey);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 1, r.top);
    ::LineTo(dc, r.right - 1, r.bottom - 1);
    ::LineTo(dc, r.left, r.bottom - 1);
    ::LineTo(dc, r.left, r.top);
    // The group separators are placed from the buttons' real positions and so follow the layout.
    // With answer at 58 to 103 the grey line is at 108 and the white one at 114, both before edit
    // at 117.
    int separators[2] = {};
    int index = 0;
    for (int id : {IDC_QA_BTN_ANSWER, IDC_QA_BTN_DELETE}) {
        RECT button{};
        ::GetWindowRect(Item(id), &button);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
        separators[index] = button.right + 5;
        ::MoveToEx(dc, separators[index], 3, nullptr);
        ::LineTo(dc, separators[index], 21);
        ++index;
    }
    if (m_bDetail != 0) {
        RECT pane{};
        ::GetWindowRect(Item(IDC_QA_DETAIL), &pane);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
        // The first three points draw the left and top edges. LineTo moves the current position,
        // so the light pen carries on from the top right corner and closes the frame along the
        // right and bottom.
        HPEN frame = ::CreatePen(PS_SOLID, 1, kQAFrameColor);
        ::SelectObject(dc, frame);
        ::MoveToEx(dc, pane.left - 1, pane.bottom, nullptr);
        ::LineTo(dc, pane.left - 1, pane.top - 1);
        ::LineTo(dc, pane.right, pane.top - 1);
        HPEN light = ::CreatePen(PS_SOLID, 1, kQABackColor);
        ::SelectObject(dc, light);
        ::LineTo(dc, pane.right, pane.bottom);
        ::LineTo(dc, pane.left - 1, pane.bottom);
        ::SelectObject(dc, grey);
        ::DeleteObject(frame);
        ::DeleteObject(light);
    }
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    ::SelectObject(dc, white);
    // Drawn in a second pass so that the white pen is selected just once; each line stands six
    // pixels right of its grey one.
    for (int x : separators) {
        ::MoveToEx(dc, x + 6, 3, nullptr);
        ::LineTo(dc, x + 6, 21);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(white);
    ::DeleteObject(grey);
    ::EndPaint(m_hWnd, &paint);
    HWND tree = Item(IDC_QA_TREE);
    ::RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 0;
}

LRESULT CQAMainDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
    // Windows goes on using the returned brush after this call, so it must be the long-lived
    // member and not a temporary.
    return reinterpret_cast<LRESULT>(m_hBackground);
}

LRESULT CQAMainDlg::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    // The tool buttons are matched by control id alone; only the publish box also looks at the
    // notification code.
    switch (id) {
    case IDC_QA_BTN_NEW:
        NewQuestion();
        break;
    case IDC_QA_BTN_ANSWER:
        AnswerQuestion();
        break;
    case IDC_QA_BTN_EDIT:
        EditQuestion();
        break;
    case IDC_QA_BTN_LOCK:
        OnBtnOverrule();
        break;
    case IDC_QA_BTN_DELETE:
        OnBtnDelete();
        break;
    case IDC_QA_BTN_SAVE:
        OnBtnSave();
        break;
    case IDC_QA_BTN_DETAIL:
        OnBtnDetail();
        break;
    case IDC_QA_BTN_PUBLISH:
        OnBtnPublicAndLock();
        break;
    case IDC_QA_AUTO_PUBLISH:
        if (code == BN_CLICKED)
            OnButtonAutoPublic();
        // Not handled: the click goes on to the box, which toggles itself.
        aHandled = FALSE;
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CQAMainDlg::OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(aLParam);
    // Selection changes made by code arrive here too, since the tree sends the same notification
    // for them.
    if (header != nullptr && header->idFrom == IDC_QA_TREE && header->code == TVN_SELCHANGEDW) {
        OnTreeSelChanged();
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

// --- the tree and the rights ----------------------------------------------------------------------------------------

HTREEITEM CQAMainDlg::Selected() const
{
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Item(IDC_QA_TREE), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// Climbs to the root item, which stands for the question. A question returns itself, which is how
// OnBtnDelete tells it from an answer, and nullptr returns nullptr.
HTREEITEM CQAMainDlg::TopOf(HTREEITEM aItem) const
{
    HWND tree = Item(IDC_QA_TREE);
    while (aItem != nullptr) {
        HTREEITEM parent = reinterpret_cast<HTREEITEM>(
            ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(aItem)));
        if (parent == nullptr)
            return aItem;
        aItem = parent;
    }
    return nullptr;
}

bool CQAMainDlg::HasChild(HTREEITEM aItem) const
{
    return aItem != nullptr &&
           ::SendMessageW(Item(IDC_QA_TREE), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(aItem)) != 0;
}

// The item's parameter is the node number that the model's lists are searched with. The structure
// starts zeroed, so a failed read gives 0.
DWORD CQAMainDlg::ItemData(HTREEITEM aItem) const
{
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = aItem;
    ::SendMessageW(Item(IDC_QA_TREE), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<DWORD>(item.lParam);
}

bool CQAMainDlg::HasRight() const
{
    return (m_session.LocalRoster().GetPri() & kQARight) != 0;
}

CQAToolButton& CQAMainDlg::ToolButton(int aId)
{
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].m_id == aId)
            return m_buttons[i];
    // An id outside the table yields the first button, so callers have to pass one from kButtons.
    return m_buttons[0];
}

// The button shows the action it offers: for a locked question it takes the unlock text and the
// second picture set.
void CQAMainDlg::SetLockLook(bool aLocked)
{
    m_nLockTip = aLocked ? IDS_QA_UNLOCK : IDS_QA_LOCK;
    CQAToolButton& button = ToolButton(IDC_QA_BTN_LOCK);
    button.SetToolTipText(QAAnsi(QALoadString(m_nLockTip)).c_str());
    // Pictures are loaded only once the button has a window; the tooltip text is set either way.
    if (button.m_hWnd != nullptr)
        SetFourBitmaps(button, aLocked ? kLockedBitmaps : 10030);
    ::InvalidateRect(Item(IDC_QA_BTN_LOCK), nullptr, FALSE);
}

void CQAMainDlg::OnQARightsChanged(bool aRole)
{
    UpdateButtons();
    // A privilege change affects only what is enabled. A role change also needs the tree refreshed
    // and the bar laid out again, because the lock button takes up room for teachers only.
    if (!aRole)
        return;
    m_model.RefreshQATree();
    LayoutControls();
}

void CQAMainDlg::UpdateButtons()
{
    if (m_hWnd == nullptr)
        return;
    const bool teacher = m_session.IsTeacher() != FALSE;
    const bool right = HasRight();
    const int ids[] = {IDC_QA_BTN_NEW,  IDC_QA_BTN_ANSWER, IDC_QA_BTN_EDIT,    IDC_QA_BTN_LOCK,    IDC_QA_BTN_DELETE,
                       IDC_QA_BTN_SAVE, IDC_QA_BTN_DETAIL, IDC_QA_BTN_PUBLISH, IDC_QA_AUTO_PUBLISH};
    // With neither the teacher role nor the privilege everything is switched off, including a
    // prompt that is open at this moment.
    if (!teacher && !right) {
        for (int id : ids)
            ::EnableWindow(Item(id), FALSE);
        m_inputDlg.EnableInput(FALSE);
        return;
    }
    // Everything is enabled first and then narrowed below; new, save and detail have no further
    // condition and stay on.
    for (int id : ids)
        ::EnableWindow(Item(id), TRUE);
    HTREEITEM selected = Selected();
    bool mine = false;
    bool answered = false;
    bool locked = false;
    if (selected != nullptr) {
        QANode node;
        mine = m_model.GetNodeByTreeItem(selected, node) && node.m_UserId.GetBuffer() == m_session.LocalUserId();
        answered = HasChild(selected);
        // The lock belongs to the question, so it is looked up through the root item, while
        // ownership and answers are judged on the selected node itself. A root missing from the
        // list counts as not locked.
        auto question = m_model.mQuestionList.find(ItemData(TopOf(selected)));
        locked = question != m_model.mQuestionList.end() && question->second.m_wState == kQAStateLocked;
        SetLockLook(locked);
    }
    // A participant who selects their own open, unanswered question may answer, edit and delete
    // it. Once it has an answer, edit and delete go off; for a teacher delete stays on, even on a
    // locked question.
    const bool any = selected != nullptr;
    ::EnableWindow(Item(IDC_QA_BTN_ANSWER), any && !locked);
    ::EnableWindow(Item(IDC_QA_BTN_EDIT), any && mine && !locked && !answered);
    ::EnableWindow(Item(IDC_QA_BTN_LOCK), any && teacher);
    ::EnableWindow(Item(IDC_QA_BTN_DELETE), any && (teacher || (mine && !answered)));
    ::ShowWindow(Item(IDC_QA_BTN_PUBLISH), teacher ? SW_SHOW : SW_HIDE);
    ::EnableWindow(Item(IDC_QA_BTN_PUBLISH), teacher && any);
    // Publishing automatically depends on the host role, not on being a teacher.
    const bool host = (m_session.LocalRoster().GetRole() & kQAHostRole) != 0;
    ::ShowWindow(Item(IDC_QA_AUTO_PUBLISH), host ? SW_SHOW : SW_HIDE);
    ::EnableWindow(Item(IDC_QA_AUTO_PUBLISH), host);
    // The prompt is modal, but messages still arrive while it is open. Its input is therefore
    // judged again here by the purpose stored in m_nInputMode: if the question is locked
    // meanwhile, an answer being typed is blocked.
    if (m_inputDlg.IsOpen() && ::IsWindowVisible(m_inputDlg.m_hWnd)) {
        bool enable = false;
        if (m_nInputMode == kQAInputQuestion)
            enable = right;
        else if (m_nInputMode == kQAInputAnswer)
            enable = right && !locked;
        else if (m_nInputMode == kQAInputEdit)
            enable = right && !locked && mine && !answered;
        m_inputDlg.EnableInput(enable ? TRUE : FALSE);
    }
}

void CQAMainDlg::ShowDetailOfSelection(int aLimit)
{
    HWND detail = Item(IDC_QA_DETAIL);
    HTREEITEM selected = Selected();
    // Without a selection the pane is emptied; RefreshDetail differs in leaving the old text.
    if (selected == nullptr) {
        ::SetWindowTextW(detail, u"");
        return;
    }
    ::SendMessageW(detail, EM_EXLIMITTEXT, 0, aLimit);
    // One unit more than is asked for, so that a text filling the whole request still ends in a
    // zero.
    WCHAR text[kDetailRead + 1] = {};
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT;
    item.hItem = selected;
    item.pszText = text;
    item.cchTextMax = kDetailRead;
    ::SendMessageW(Item(IDC_QA_TREE), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ::SetWindowTextW(detail, text);
}

void CQAMainDlg::OnTreeSelChanged()
{
    ShowDetailOfSelection(kDetailLimitSelect);
    UpdateButtons();
}

// Reads the selected item again after the model may have changed its text. With nothing selected
// the pane keeps what it shows.
void CQAMainDlg::RefreshDetail()
{
    if (Selected() != nullptr)
        ShowDetailOfSelection(kDetailLimitSelect);
}

void CQAMainDlg::OnBtnDetail()
{
    if (m_bEnabled == 0)
        return;
    // The new layout alone would leave the old pane frame on screen, so the whole dialog is
    // repainted after it.
    m_bDetail = m_bDetail != 0 ? 0 : 1;
    LayoutControls();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CQAMainDlg::Box(UINT aText, UINT aButtons)
{
    const std::u16string text = QALoadString(aText);
    return ::MessageBoxW(m_hWnd, text.c_str(), m_caption.c_str(), aButtons);
}

// --- sending --------------------------------------------------------------------------------------------------------

DWORD CQAMainDlg::SendCommand(const char* aWord, const QANode& aNode, WORD aToServer)
{
    // Wraps the node twice: its record goes into a unit carrying the command word, and the encoded
    // unit is what the session sends. The length is measured first because each block is allocated
    // at its final size. Callers treat 0 as sent.
    DWORD length = 0;
    m_model.GetQANodeLength(length, aNode);
    CKwMessageBlock record(length);
    CKwByteStream stream(record);
    if (m_model.WriteQANodeToStream(stream, aNode) != 0) {
        KW_ERROR_TRACE_THIS("CQAMainDlg, the record of " << aWord << " could not be written, nothing sent");
        // A record that could not be written is not sent, and callers that check the result leave
        // their model as it was.
        return kQAFailure;
    }
    CQuenQAPduEx unit(kQAServiceType, CKwString(aWord), record);
    CKwMessageBlock encoded(unit.GetLength());
    if (unit.Encode(encoded) != 0)
        KW_ERROR_TRACE_THIS("CQAMainDlg, " << aWord << ", Error Encode.");
    return m_session.SendData(unit.GetLength(), &encoded, aToServer);
}

DWORD CQAMainDlg::SendOption(DWORD aPublish)
{
    // The unit carries 1 for automatic publishing on and 0 for off.
    CQuenQAPduOption option(static_cast<int>(aPublish));
    CKwMessageBlock block(option.GetLength());
    option.Encode(block);
    KW_INFO_TRACE_THIS("Start to SendAutoPublicData.");
    const DWORD result = m_session.SendAutoPublicData(option.GetLength(), &block);
    KW_INFO_TRACE_THIS("End to SendAutoPublicData.");
    return result;
}

void CQAMainDlg::RequestHistory()
{
    // The request is an otherwise empty node with the user's own session id. The answer comes back
    // later as "GetHistory" in OnReceiveData.
    QANode request;
    request.m_NodeId = m_session.GetUserSID();
    SendCommand("GetHistory", request, 1);
}

void CQAMainDlg::NewQuestion()
{
    if (m_bEnabled == 0)
        return;
    m_inputDlg.m_strTitle = QALoadString(IDS_QA_NEW_QUESTION);
    m_inputDlg.m_strText.clear();
    // Set before DoModal, since UpdateButtons reads it while the prompt is open.
    m_nInputMode = kQAInputQuestion;
    // Only Accept closes the prompt with 1, so cancelling ends here and nothing is sent.
    if (m_inputDlg.DoModal(m_hWnd) != 1 || m_inputDlg.m_strText.empty())
        return;
    QANode node;
    node.m_strText = m_inputDlg.m_strText;
    node.m_strUserName = m_session.LocalRoster().GetImUserName();
    node.m_dwRole = m_session.LocalRoster().GetRole();
    node.m_UserId = CQuenSID(m_session.LocalUserId());
    // The question carries the publish setting in force now. It is not added to the model here:
    // the node has no number until the server sends it back.
    node.m_bPublic = m_session.AutoPublish();
    SendCommand("AddNode", node, 1);
}

void CQAMainDlg::AnswerQuestion()
{
    if (m_bEnabled == 0)
        return;
    HTREEITEM selected = Selected();
    if (selected == nullptr)
        return;
    QANode target;
    // The state stays unknown when the item has no node in the model, and that is refused with the
    // same message as a locked question.
    WORD state = kQAStateUnknown;
    if (m_model.GetNodeByTreeItem(selected, target))
        m_model.GetQANodeState(target, &state);
    if (state == kQAStateUnknown || state == kQAStateLocked) {
        Box(IDS_QA_ANSWER_LOCKED, MB_OK);
        return;
    }
    m_inputDlg.m_strTitle = QALoadString(IDS_QA_ANSWER);
    m_inputDlg.m_strText.clear();
    m_nInputMode = kQAInputAnswer;
    if (m_inputDlg.DoModal(m_hWnd) != 1 || m_inputDlg.m_strText.empty())
        return;
    QANode node;
    node.m_strText = m_inputDlg.m_strText;
    node.m_strUserName = m_session.LocalRoster().GetImUserName();
    node.m_dwRole = m_session.LocalRoster().GetRole();
    node.m_UserId = CQuenSID(m_session.LocalUserId());
    // The reply takes the visibility of the node it answers.
    node.m_bPublic = target.m_bPublic;
    // Parent and question can differ: replying to answer 12 under question 5 gives parent 12 and
    // question 5. Replying to the question itself gives 5 for both.
    node.m_dwParentId = ItemData(selected);
    node.m_QuestionId = CQuenSID(ItemData(TopOf(selected)));
    SendCommand("RestoreNode", node, 1);
}

void CQAMainDlg::EditQuestion()
{
    if (m_bEnabled == 0)
        return;
    HTREEITEM selected = Selected();
    if (selected == nullptr)
        return;
    const DWORD id = ItemData(selected);
    QANode node;
    bool found = false;
    // Once found is true the search is no longer called, so node keeps the first match.
    for (const auto& entry : m_model.mQuestionList)
        found = found || CQAManagerSink::FindQANode(entry.second, node, id);
    if (!found || node.m_UserId.GetBuffer() == 0)
        return;
    // UpdateButtons disables the button in these cases as well; the checks here also tell the user
    // which rule stopped the edit.
    if (node.m_UserId.GetBuffer() != m_session.LocalUserId()) {
        Box(IDS_QA_EDIT_OTHERS, MB_OK);
        return;
    }
    if (HasChild(selected)) {
        Box(IDS_QA_EDIT_ANSWERED, MB_OK);
        return;
    }
    WORD state = kQAStateUnknown;
    m_model.GetQANodeState(node, &state);
    if (state == kQAStateUnknown || state == kQAStateLocked) {
        Box(IDS_QA_EDIT_LOCKED, MB_OK);
        return;
    }
    m_inputDlg.m_strTitle = QALoadString(IDS_QA_EDIT);
    // The prompt opens with the present text, which cancelling leaves unchanged in the model.
    m_inputDlg.m_strText = node.m_strText;
    m_nInputMode = kQAInputEdit;
    if (m_inputDlg.DoModal(m_hParent) != 1 || m_inputDlg.m_strText.empty())
        return;
    node.m_strText = m_inputDlg.m_strText;
    // Only the node itself is sent, not the answers below it.
    node.m_vecChildren.clear();
    // The pane shows the author, " : " and the new text before the outcome is known. If sending
    // fails the model is not touched, and RefreshDetail puts the tree's text back.
    std::u16string shown(node.m_strUserName.size() / 2, u'\0');
    std::memcpy(shown.data(), node.m_strUserName.data(), shown.size() * 2);
    std::u16string text(node.m_strText.size() / 2, u'\0');
    std::memcpy(text.data(), node.m_strText.data(), text.size() * 2);
    ::SetWindowTextW(Item(IDC_QA_DETAIL), (shown + u" : " + text).c_str());
    if (SendCommand("ChangedNode", node, 0) == 0)
        m_model.UpdateQANode(node);
    else
        KW_ERROR_TRACE_THIS("OnBtnChanged, Error SendData.");
    RefreshDetail();
}

void CQAMainDlg::OnBtnDelete()
{
    if (m_bEnabled == 0 || m_model.m_dwNodeCount == 0)
        return;
    HTREEITEM selected = Selected();
    if (selected == nullptr) {
        Box(IDS_QA_DELETE_NOTHING, MB_OK);
        return;
    }
    const DWORD id = ItemData(selected);
    QANode node;
    bool found = false;
    for (const auto& entry : m_model.mQuestionList)
        found = found || CQAManagerSink::FindQANode(entry.second, node, id);
    if (!found)
        return;
    // Decides only the wording of the messages, question or answer; the deletion itself is the
    // same.
    const bool question = TopOf(selected) == selected;
    // Teachers skip both checks and may delete others' nodes and answered ones. Anyone else is
    // limited to their own nodes without answers.
    if (!m_session.IsTeacher()) {
        if (node.m_UserId.GetBuffer() == 0)
            return;
        if (node.m_UserId.GetBuffer() != m_session.LocalUserId()) {
            Box(IDS_QA_DELETE_OTHERS, MB_OK);
            return;
        }
        if (HasChild(selected)) {
            Box(question ? IDS_QA_DELETE_ANSWERED_QUESTION : IDS_QA_DELETE_ANSWERED_ANSWER, MB_OK);
            return;
        }
    }
    if (Box(question ? IDS_QA_DELETE_QUESTION : IDS_QA_DELETE_ANSWER, MB_OKCANCEL) == IDCANCEL)
        return;
    node.m_vecChildren.clear();
    // The local copy is removed only after the send succeeded, so a failure leaves the node in the
    // tree.
    if (SendCommand("DelNode", node, 0) == 0) {
        m_model.DelQANode(node);
        UpdateButtons();
    }
    // The selection may be gone now, and this call, unlike RefreshDetail, then empties the pane.
    ShowDetailOfSelection(kDetailLimitSelect);
}

void CQAMainDlg::OnBtnOverrule()
{
    if (m_bEnabled == 0)
        return;
    // Locking applies to the whole question, so an answer selected below it leads to the same
    // root.
    HTREEITEM top = TopOf(Selected());
    if (top == nullptr)
        return;
    QANode question;
    WORD state = kQAStateUnknown;
    if (m_model.GetNodeByTreeItem(top, question))
        m_model.GetQANodeState(question, &state);
    if (state == kQAStateUnknown)
        return;
    auto stored = m_model.mQuestionList.find(question.Id());
    if (stored == m_model.mQuestionList.end())
        return;
    // Works on a copy of the stored question without its answers; the model itself changes only
    // through SetQANodeState.
    question = stored->second;
    question.m_vecChildren.clear();
    // Toggles: an open question becomes locked and a locked one open.
    question.m_wState = state != kQAStateLocked ? kQAStateLocked : kQAStateOpen;
    // The old tooltip is hidden before its text changes.
    ToolButton(IDC_QA_BTN_LOCK).HideToolTip();
    SetLockLook(question.m_wState == kQAStateLocked);
    // The new tooltip shows at once.
    ::SendMessageW(Item(IDC_QA_BTN_LOCK), WM_MOUSEHOVER, 0, 0);
    m_model.SetQANodeState(question);
    SendCommand("OverruleNode", question, 0);
    UpdateButtons();
    RefreshDetail();
}

void CQAMainDlg::OnBtnPublicAndLock()
{
    if (m_bEnabled == 0)
        return;
    HTREEITEM top = TopOf(Selected());
    if (top == nullptr)
        return;
    // The role can change while the button is on screen, so it is checked again and the bar is
    // corrected.
    if (!m_session.IsTeacher()) {
        UpdateButtons();
        return;
    }
    auto stored = m_model.mQuestionList.find(ItemData(top));
    if (stored == m_model.mQuestionList.end())
        return;
    // Publishing works in one direction only: a public question is reported and left alone.
    if (stored->second.m_bPublic != 0) {
        Box(IDS_QA_PUBLISHED_ALREADY, MB_OK);
        return;
    }
    if (m_publishDlg.DoModal(m_hParent) != 1 || m_publishDlg.m_dwResult != 1)
        return;
    QANode question = stored->second;
    question.m_vecChildren.clear();
    question.m_bPublic = 1;
    // A nonzero choice publishes and locks in one step; 0 publishes and leaves the question open
    // for answers.
    question.m_wState = m_publishDlg.m_dwChoice != 0 ? kQAStateLocked : kQAStateOpen;
    SetLockLook(question.m_wState == kQAStateLocked);
    ToolButton(IDC_QA_BTN_LOCK).HideToolTip();
    m_model.SetQANodeState(question);
    SendCommand("PublicAndLockNode", question, 0);
    UpdateButtons();
    RefreshDetail();
}

void CQAMainDlg::OnButtonAutoPublic()
{
    KW_INFO_TRACE_THIS("CQAMainDlg::OnButtonAutoPublic");
    if (m_bEnabled == 0)
        return;
    // This runs before the box toggles itself, so GetCheck still gives the old state: an unchecked
    // box sends 1, a checked one 0.
    SendOption(m_autoPublish.GetCheck() ? 0 : 1);
}

void CQAMainDlg::OnBtnSave()
{
    m_model.m_bFirstWrite = true;
    // With no nodes, or an empty tree, the file dialog does not open.
    if (m_model.m_dwNodeCount == 0 || ::SendMessageW(Item(IDC_QA_TREE), TVM_GETNEXTITEM, TVGN_ROOT, 0) == 0)
        return;
    WCHAR path[1024] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    // The filter is a list of zero-separated pairs that ends with an empty string; the literal's
    // own terminator supplies that last zero.
    dialog.lpstrFilter = u"Text\0*.TXT\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = 1024;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_EXPLORER | kEnableSizing;
    if (!::GetSaveFileNameW(&dialog) || path[0] == 0)
        return;
    std::u16string chosen = path;
    // "C:\notes" becomes "C:\notes.txt", while "C:\notes.txt" is long enough, contains the ending
    // and stays as it is.
    if (chosen.size() <= 6 || chosen.find(u".txt") == std::u16string::npos)
        chosen += u".txt";
    // The path stays UTF-16: a round trip through the ANSI code page would turn characters outside it into "?".
    m_model.SaveQAInfoToDoc(chosen);
}

// --- receiving ------------------------------------------------------------------------------------------------------

bool CQAMainDlg::Admits(const std::string& aWord, const CQuenSID& aSource, const QANode& aNode)
{
    // Decides whether a received word may be applied, from who sent it. These three words are
    // judged by the source alone, so OnReceiveData can pass an empty node for a history.
    if (aWord == "GetHistory" || aWord == "AddNode" || aWord == "RestoreNode") {
        // Only the server numbers new nodes and hands out histories.
        if (aSource.GetBuffer() == m_session.TopSID().GetBuffer())
            return true;
        KW_WARNING_TRACE_THIS("CQAMainDlg, " << aWord << " not from the server ignored, from: " << aSource.GetBuffer());
        return false;
    }
    CQuenRosterInfo sender;
    IContainerBase* host = m_component.Container();
    // The sender's role comes from the host's attendee list, so without a container or an entry
    // there the word is refused.
    if (host == nullptr || host->GetUserInfo(aSource.GetBuffer(), sender) != 0) {
        KW_WARNING_TRACE_THIS(
            "CQAMainDlg, " << aWord << " from a participant the attendee list lacks ignored: " << aSource.GetBuffer());
        return false;
    }
    const bool teacher = IsTeacherRole(sender.GetRole());
    const QANode* stored = m_model.FindStored(aNode.Id());
    // Authorship is read from the stored node and not from the received record, whose user field
    // the sender filled in. A node the model lacks has no author.
    const bool author = stored != nullptr && stored->m_UserId.GetBuffer() == sender.GetImUserId().m_dwUserId;
    // Changing a text is for its author alone, even against a teacher; deleting is for either, and
    // locking and publishing for teachers. A word outside these is admitted, but OnReceiveData has
    // no branch that applies it.
    bool allowed = false;
    if (aWord == "ChangedNode")
        allowed = author;
    else if (aWord == "DelNode")
        allowed = teacher || author;
    else if (aWord == "OverruleNode" || aWord == "PublicAndLockNode")
        allowed = teacher;
    else
        return true;
    if (!allowed)
        KW_WARNING_TRACE_THIS("CQAMainDlg, " << aWord << " of node " << aNode.Id()
                                             << " ignored: the sender may not, from: " << aSource.GetBuffer());
    return allowed;
}

void CQAMainDlg::OnReceiveData(const CQuenSID& aSource, CQuenQAPduEx& aUnit)
{
    const std::string word = aUnit.GetAction();
    CKwMessageBlock* data = aUnit.GetData();
    if (word == "GetHistory") {
        if (!Admits(word, aSource, QANode()))
            return;
        DWORD first = 0;
        const CKwString bytes = data != nullptr ? data->FlattenChained() : CKwString();
        // Fewer than four bytes leave first at 0, which counts as an empty history.
        if (bytes.size() >= 4)
            std::memcpy(&first, bytes.data(), 4);
        // An empty history turns the exchange round: if this client has questions, it sends its
        // whole tree to the server, followed by its publish setting. Without questions there is
        // nothing to offer.
        if (first == 0) {
            if (m_model.m_dwQuestionCount == 0)
                return;
            KW_INFO_TRACE("CQAMainDlg :: Send Client QA Data To Server.");
            CKwMessageBlock tree(m_model.GetLength());
            if (m_model.WriteAllQAInfoToStream(tree) != 0)
                return;
            CQuenQAPduEx upload(kQAServiceType, CKwString("UpdateSvrInfo"), tree);
            CKwMessageBlock encoded(upload.GetLength());
            if (upload.Encode(encoded) != 0)
                KW_ERROR_TRACE_THIS("OnReceiveData, UpdateSvrInfo Error Encode.");
            m_session.SendData(upload.GetLength(), &encoded, 1);
            SendOption(m_session.AutoPublish());
            return;
        }
        // The block is built over the buffer of bytes with DONT_DELETE, so bytes has to stay alive
        // until the reading is finished.
        CKwMessageBlock history(static_cast<DWORD>(bytes.size()), bytes.data(), CKwMessageBlock::DONT_DELETE,
                                static_cast<DWORD>(bytes.size()));
        if (m_model.ReadAllQANodesFromStream(history) == 0) {
            KW_INFO_TRACE_THIS("CQAMainDlg, a history of " << m_model.mQuestionList.size() << " questions read");
            // The host hears of activity only when filling the tree returns something other than
            // 0.
            if (m_model.FillTree() != 0)
                m_component.NotifyContainer(1);
        }
        UpdateButtons();
        RefreshDetail();
        return;
    }
    QANode node;
    // Stays false for a unit without data as well, so that case ends in the same warning as a
    // broken record.
    bool read = false;
    if (data != nullptr) {
        CKwByteStream stream(*data);
        read = m_model.ReadQANodeFromStream(stream, node) == 0;
    }
    // The record is read first because Admits needs its node number to find the stored author.
    if (read && Admits(word, aSource, node)) {
        DWORD result = 0;
        if (word == "PublicAndLockNode") {
            result = m_model.PublishQANode(node);
        } else if (word == "AddNode" || word == "RestoreNode") {
            result = m_model.AddQANode(node);
        } else if (word == "ChangedNode") {
            result = m_model.UpdateQANode(node);
        } else if (word == "OverruleNode") {
            result = m_model.SetQANodeState(node);
        } else if (word == "DelNode") {
            result = m_model.DelQANode(node);
            // The deleted node may have been the selected one; the RefreshDetail at the end would
            // leave its text standing.
            ShowDetailOfSelection(kDetailLimitSelect);
        }
        KW_INFO_TRACE_THIS("CQAMainDlg::OnReceiveData, " << word << " of node " << node.Id() << ": " << result);
        // Only a result of exactly 1 is passed on to the host as new activity.
        if (result == 1)
            m_component.NotifyContainer(1);
    } else if (!read) {
        KW_WARNING_TRACE_THIS("CQAMainDlg::OnReceiveData, " << word << " without a whole record ignored");
    }
    UpdateButtons();
    RefreshDetail();
}

void CQAMainDlg::OnReceiveOption(const CQuenQAPduOption& aUnit)
{
    // Whatever nonzero value arrives becomes TRUE.
    const BOOL on = aUnit.GetIsPublish() != 0 ? TRUE : FALSE;
    // The box only shows the setting; the session's copy is the one NewQuestion reads, so both
    // have to be set.
    m_autoPublish.SetCheck(on);
    m_session.SetAutoPublish(on);
    ::InvalidateRect(Item(IDC_QA_AUTO_PUBLISH), nullptr, TRUE);
}

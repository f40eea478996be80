#include "viewer/MasterFrame.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserInput.h"
#include "KwUserResources.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "annotation/AtnManager.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocument.h"
#include "engine/QDXEngines.h"
#include "engine/QDXPage.h"
#include "engine/QDXRemoteView.h"
#include "util/QDXTrace.h"
#include "viewer/AtnWraper.h"
#include "viewer/QDXPageView.h"
#include "viewer/ZMTabCtrl.h"

namespace {

const char16_t kFrameClass[] = u"QDXMasterFrame";
const char16_t kPanelClass[] = u"QDXFramePanel";
const char16_t kFrameProp[] = u"QDXMasterFrame";

void RegisterClasses()
{
    static const bool done = [] {
        for (const char16_t* name : {kFrameClass, kPanelClass}) {
            WNDCLASSW wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            wc.lpfnWndProc = DefWindowProcW;
            wc.hbrBackground = HBRUSH(ULONG_PTR(COLOR_WINDOW + 1));
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = name;
            RegisterClassW(&wc);
        }
        return true;
    }();
    (void)done;
}

struct ListEntry
{
    const char* text;
    int data;
};

constexpr ListEntry kZoom[] = {{"Auto", -1},  {"Auto Width", -2}, {"Auto Height", -3}, {"25%", 25},   {"50%", 50},
                               {"75%", 75},   {"100%", 100},      {"125%", 125},       {"150%", 150}, {"175%", 175},
                               {"200%", 200}, {"300%", 300},      {"400%", 400}};
constexpr ListEntry kAnno[] = {{"Anno Disable", 0}, {"Anno Display", 1}, {"Anno Enable", 2}};

void AddEntry(HWND aList, const char* aText, int aData)
{
    const LRESULT at = SendMessageA(aList, CB_ADDSTRING, 0, LPARAM(aText));
    if (at >= 0)
        SendMessageA(aList, CB_SETITEMDATA, WPARAM(at), LPARAM(aData));
}

int SelectedData(HWND aList)
{
    const LRESULT at = SendMessageA(aList, CB_GETCURSEL, 0, 0);
    return at < 0 ? -100000 : int(SendMessageA(aList, CB_GETITEMDATA, WPARAM(at), 0));
}

// The file name and extension of a path in either separator's form.
std::string FileName(const char* aPath)
{
    const std::string path = aPath != nullptr ? aPath : "";
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

CMasterFrame::CMasterFrame(CQDXApp* aEngine, int aFlags)
    : m_pEngine(aEngine), m_nFlags(aFlags), m_bViewPanel((aFlags & kFrameViewPanel) != 0), m_bToolsPanel(aFlags == -1)
{
    QDXTrace("CMasterFrame::CMasterFrame().");
    if (aFlags == -1) {
        m_pWrapper = new CAtnWraper;
        m_pTabBar = new CZMTabCtrl(kFrameTabBarId, RGB(224, 232, 243), RGB(243, 244, 239), RGB(255, 255, 255),
                                   RGB(255, 204, 0), RGB(156, 156, 156));
    }
}

CMasterFrame::~CMasterFrame()
{
    QDXTrace("CMasterFrame::~CMasterFrame().");
    if (m_hWnd != nullptr)
        DestroyWindow(m_hWnd);
    delete m_pTabBar;
    if (m_pWrapper != nullptr) {
        m_pWrapper->DestroyToolBar();
        delete m_pWrapper;
    }
}

HWND CMasterFrame::Create(HWND aParent)
{
    RegisterClasses();
    m_hParent = aParent;
    RECT client{};
    if (aParent != nullptr)
        GetClientRect(aParent, &client);
    m_hWnd = CreateWindowExW(0, kFrameClass, u"MastFrame", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                             0, client.right, client.bottom, aParent, nullptr, nullptr, nullptr);
    if (m_hWnd == nullptr)
        return nullptr;
    SetPropW(m_hWnd, kFrameProp, HANDLE(this));
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(&CMasterFrame::WindowProc));
    OnCreate();
    OnSize();
    return m_hWnd;
}

LRESULT CALLBACK CMasterFrame::WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* frame = static_cast<CMasterFrame*>(GetPropW(aWindow, kFrameProp));
    if (frame == nullptr)
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    if (aMessage == WM_NCDESTROY) {
        RemovePropW(aWindow, kFrameProp);
        frame->m_hWnd = nullptr;
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    return frame->OnMessage(aMessage, aWParam, aLParam);
}

LRESULT CMasterFrame::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_DESTROY:
        QDXTrace("CMasterFrame::OnDestroy().");
        for (HBITMAP* b : {&m_hCloseBitmap, &m_hTabBitmap}) {
            if (*b != nullptr)
                DeleteObject(*b);
            *b = nullptr;
        }
        break;
    case WM_MOVE:
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(m_hWnd, &ps);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_NOTIFY:
        OnNotify(aWParam, aLParam);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(aWParam)) {
        case kFramePageListId:
            OnComboxPageList(HIWORD(aWParam));
            return 0;
        case kFrameZoomListId:
            OnComboxZoom(HIWORD(aWParam));
            return 0;
        case kFrameAnnoListId:
            OnAnnotationFlag(HIWORD(aWParam));
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(m_hWnd, aMessage, aWParam, aLParam);
}

void CMasterFrame::OnCreate()
{
    QDXTrace("CMasterFrame::OnCreate().");
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (m_pTabBar != nullptr) {
        m_pTabBar->Create(m_hWnd, RECT{client.left, client.top, client.right, 25});
        m_pTabBar->SetTabWidth(80);
        // Without the resource library's pictures the bar draws its own cross and plain colours.
        HMODULE resources = QDXEngines::ResourceModule();
        if (resources != nullptr) {
            m_hCloseBitmap = LoadBitmapA(resources, MAKEINTRESOURCEA(6000));
            m_hTabBitmap = LoadBitmapA(resources, MAKEINTRESOURCEA(6001));
        }
        m_pTabBar->SetCloseBitmap(m_hCloseBitmap);
        m_pTabBar->SetTabBitmap(m_hTabBitmap);
        m_pTabBar->SetSelectionDisabled(0);
    }
    const DWORD panel = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (m_bToolsPanel) {
        m_hToolsPanel = CreateWindowExW(WS_EX_WINDOWEDGE, kPanelClass, u"ToolsBarPanel", panel, client.left, client.top,
                                        client.right, client.bottom, m_hWnd, nullptr, nullptr, nullptr);
        if (m_pWrapper != nullptr)
            m_pWrapper->CreateToolBar(m_hToolsPanel);
    }
    if (m_bViewPanel) {
        m_hViewPanel = CreateWindowExW(WS_EX_WINDOWEDGE, kPanelClass, u"ViewPanel", panel | WS_VSCROLL | WS_HSCROLL, 0,
                                       0, client.right, client.bottom, m_hWnd, nullptr, nullptr, nullptr);
        if (m_pPageView != nullptr) {
            m_pPageView->SubclassWindow(m_hViewPanel);
            m_pPageView->SetAnnotationWrapper(m_pWrapper);
            m_pPageView->Start();
        }
    }
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST;
    struct Make
    {
        int bit;
        CZMComboBox& combo;
        HWND& window;
        int id;
        RECT r;
    } lists[] = {{kFramePageList, m_pageList, m_hPageList, kFramePageListId, {10, 0, 110, 100}},
                 {kFrameZoomList, m_zoomList, m_hZoomList, kFrameZoomListId, {130, 0, 240, 100}},
                 {kFrameAnnoList, m_annoList, m_hAnnoList, kFrameAnnoListId, {250, 0, 360, 100}}};
    for (Make& m : lists) {
        if ((m_nFlags & m.bit) != 0)
            m.window = m.combo.Create(m_hWnd, m.r, list, m.id);
    }
    if (m_hZoomList != nullptr) {
        for (const ListEntry& e : kZoom)
            AddEntry(m_hZoomList, e.text, e.data);
        SendMessageA(m_hZoomList, CB_SETCURSEL, 0, 0);
    }
    m_nZoom = -1;
    if (m_hPageList != nullptr)
        SendMessageA(m_hPageList, CB_RESETCONTENT, 0, 0);
    if (m_hAnnoList != nullptr) {
        for (const ListEntry& e : kAnno)
            AddEntry(m_hAnnoList, e.text, e.data);
        SendMessageA(m_hAnnoList, CB_SETCURSEL, 0, 0);
    }
    m_nAnnotationMode = kAnnoDisable;
    if (m_pWrapper != nullptr)
        Relay(kAtnDisableTools);
}

void CMasterFrame::OnSize()
{
    QDXTrace("CMasterFrame::OnSize().");
    if (m_hWnd == nullptr)
        return;
    RECT c{};
    GetClientRect(m_hWnd, &c);
    int tabHeight = 0;
    if (m_pTabBar != nullptr && m_pTabBar->GetHWND() != nullptr) {
        MoveWindow(m_pTabBar->GetHWND(), c.left, c.top, c.right - c.left, 25, TRUE);
        tabHeight = 25;
    }
    int x = 0;
    if (m_hToolsPanel != nullptr) {
        MoveWindow(m_hToolsPanel, c.left, c.bottom - 26, 400, 24, TRUE);
        x = c.left + 400;
    }
    if (m_hPageList != nullptr) {
        MoveWindow(m_hPageList, x + 20, c.bottom - 26, 100, 100, TRUE);
        if (m_hZoomList != nullptr)
            MoveWindow(m_hZoomList, x + 140, c.bottom - 26, 100, 100, TRUE);
        if (m_hAnnoList != nullptr)
            MoveWindow(m_hAnnoList, x + 260, c.bottom - 26, 100, 100, TRUE);
    }
    if (m_hViewPanel != nullptr) {
        const int bottom = m_hToolsPanel != nullptr ? c.bottom - 28 : c.bottom - 2;
        const int top = c.top + tabHeight + 2;
        MoveWindow(m_hViewPanel, c.left + 1, top, c.right - 2 - (c.left + 1), bottom - top, TRUE);
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMasterFrame::Relay(UINT aMessage)
{
    if (m_pWrapper == nullptr)
        return;
    BOOL handled = FALSE;
    m_pWrapper->RelayMessage(m_pPageView, aMessage, 0, 0, &handled);
}

void CMasterFrame::OnNotify(WPARAM aWParam, LPARAM aLParam)
{
    QDXTrace("CMasterFrame::OnNotify().");
    const auto* header = reinterpret_cast<const NMHDR*>(aLParam);
    if (header == nullptr || header->idFrom != UINT_PTR(kFrameTabBarId))
        return;
    QDXTrace("CMasterFrame::OnNotify. %ld.", long(header->code));
    if (m_pTabBar == nullptr)
        return;
    if (header->code == kZMTabSelected)
        SendDocActive(int(aWParam));
    else if (header->code == kZMTabClose)
        SendDocClose(int(aWParam));
}

void CMasterFrame::OnComboxPageList(int aCode)
{
    QDXTrace("CMasterFrame::OnComboxPageList(). %ld.", long(aCode));
    if (aCode == CBN_DROPDOWN) {
        QDXTrace("CMasterFrame::OnComboxPageList(). CBN_DROPDOWN.");
    } else if (aCode == CBN_SELENDOK) {
        QDXTrace("CMasterFrame::OnComboxPageList(). CBN_SELENDOK.");
        const int page = SelectedData(m_hPageList);
        if (m_pTabBar != nullptr && m_pTabBar->GetSelectedTab() != nullptr)
            SendPageChange(m_pTabBar->GetSelectedTab()->id, page);
    } else if (aCode == CBN_SELENDCANCEL) {
        QDXTrace("CMasterFrame::OnComboxPageList(). CBN_SELENDCANCEL.");
    }
}

void CMasterFrame::NotifyActiveDocument(int aCode, int aValue)
{
    CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->GetCurrentDocument() : nullptr;
    if (document == nullptr)
        return;
    CQDXCmdBase cmd(aCode, kQDXCmdCategory);
    cmd.value = aValue;
    document->NotifyViews(nullptr, &cmd);
}

void CMasterFrame::OnComboxZoom(int aCode)
{
    if (aCode != CBN_SELENDOK)
        return;
    m_nZoom = SelectedData(m_hZoomList);
    SendMessageA(m_hZoomList, CB_SETCURSEL, WPARAM(SendMessageA(m_hZoomList, CB_GETCURSEL, 0, 0)), 0);
    NotifyActiveDocument(CMD_VIEW_LAYOUT, m_nZoom);
}

void CMasterFrame::OnAnnotationFlag(int aCode)
{
    if (aCode != CBN_SELENDOK)
        return;
    QDXTrace("CMasterFrame::OnAnnotationFlag(). CBN_SELENDOK.");
    const LRESULT index = SendMessageA(m_hAnnoList, CB_GETCURSEL, 0, 0);
    m_nAnnotationMode = SelectedData(m_hAnnoList);
    SendMessageA(m_hAnnoList, CB_SETCURSEL, WPARAM(index), 0);
    NotifyActiveDocument(CMD_ANNOT_FLAG, m_nAnnotationMode);
    if (index == 0)
        Relay(kAtnDisableTools);
    else if (index == 2)
        Relay(kAtnEnableTools);
}

void CMasterFrame::SendToRemoteView(CQDXCmdBase& aCmd)
{
    if (m_pEngine != nullptr && m_pEngine->GetRemoteView() != nullptr)
        m_pEngine->GetRemoteView()->OnCmdMessage(&aCmd);
}

void CMasterFrame::SendDocActive(int aDocId)
{
    CQDXCmdBase cmd(CMD_DOC_ACTIVE, kQDXCmdCategory);
    cmd.docId = aDocId;
    SendToRemoteView(cmd);
}

void CMasterFrame::SendDocClose(int aDocId)
{
    CQDXCmdBase cmd(CMD_DOC_CLOSE, kQDXCmdCategory);
    cmd.docId = aDocId;
    SendToRemoteView(cmd);
}

void CMasterFrame::SendPageChange(int aDocId, int aPageNo)
{
    if (m_pEngine == nullptr || m_pEngine->FindDocument(aDocId) == nullptr)
        return;
    CQDXCmdBase cmd(CMD_PAGE_CHANGE, kQDXCmdCategory);
    cmd.docId = aDocId;
    cmd.pageNo = aPageNo;
    SendToRemoteView(cmd);
}

void CMasterFrame::HandleCmdMessage(CQDXCmdBase* aCmd)
{
    if (aCmd == nullptr)
        return;
    switch (aCmd->code) {
    case CMD_DOC_NEW:
        HandleNewDocCmdMsg(aCmd);
        break;
    case CMD_PAGE_NEW:
        HandleNewPageCmdMsg(aCmd);
        break;
    case CMD_DOC_ACTIVE:
    case CMD_DOC_CLOSE:
        HandleDocCmdMsg(aCmd);
        break;
    case CMD_PAGE_CHANGE:
        HandlePageChangeCmdMsg(aCmd);
        break;
    default:
        break;
    }
}

void CMasterFrame::HandleNewDocCmdMsg(CQDXCmdBase* aCmd)
{
    QDXTrace("CMasterFrame::HandleNewDocCmdMsg(). docid:%ld.", long(aCmd->docId));
    if (m_pTabBar == nullptr)
        return;
    if (m_pTabBar->GetHWND() != nullptr)
        ShowWindow(m_pTabBar->GetHWND(), SW_SHOW);
    if (m_pTabBar->FindTab(aCmd->docId) != nullptr)
        return;
    const auto* document = static_cast<const CQDXDocument*>(aCmd->object);
    const std::string title = FileName(document != nullptr ? document->GetPath() : nullptr);
    m_pTabBar->AddTab(title.c_str(), aCmd->docId, m_pTabBar->GetTabWidth(), 0);
    if (m_hPageList != nullptr)
        SendMessageA(m_hPageList, CB_RESETCONTENT, 0, 0);
    SendDocActive(aCmd->docId);
    if (m_hWnd != nullptr)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CMasterFrame::HandleNewPageCmdMsg(CQDXCmdBase* aCmd)
{
    QDXTrace("CMasterFrame::HandleNewPageCmdMsg(). docid:%ld.pageno:%ld", long(aCmd->docId), long(aCmd->pageNo));
    if (m_pTabBar == nullptr || m_pTabBar->FindTab(aCmd->docId) == nullptr ||
        m_pTabBar->GetSelectedTab() != m_pTabBar->FindTab(aCmd->docId) || m_hPageList == nullptr)
        return;
    const int count = int(SendMessageA(m_hPageList, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (int(SendMessageA(m_hPageList, CB_GETITEMDATA, WPARAM(i), 0)) == aCmd->pageNo)
            return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "PageNo:%ld", long(aCmd->pageNo));
    AddEntry(m_hPageList, text, aCmd->pageNo);
    CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->FindDocument(aCmd->docId) : nullptr;
    if (document == nullptr)
        return;
    const int target = document->GetCurrentPage() != nullptr ? document->GetCurrentPage()->GetPageNo() : aCmd->pageNo;
    if (SendMessageA(m_hPageList, CB_GETCURSEL, 0, 0) < 0 || SelectedData(m_hPageList) != target)
        SendPageChange(aCmd->docId, target);
}

void CMasterFrame::FillPageList(int aDocId)
{
    if (m_hPageList == nullptr)
        return;
    SendMessageA(m_hPageList, CB_RESETCONTENT, 0, 0);
    CQDXDocument* document = aDocId != 0 && m_pEngine != nullptr ? m_pEngine->FindDocument(aDocId) : nullptr;
    if (document == nullptr)
        return;
    for (CQDXRecord* record : document->GetRecords()) {
        if (record->GetKind() != kQDXRecordPage)
            continue;
        const int page = int(WORD(record->GetId()));
        char text[32];
        std::snprintf(text, sizeof(text), "PageNo:%ld", long(page));
        AddEntry(m_hPageList, text, page);
    }
}

void CMasterFrame::HandleDocCmdMsg(CQDXCmdBase* aCmd)
{
    QDXTrace("CMasterFrame::HandleDocCmdMsg(). docid:%ld", long(aCmd->docId));
    if (m_pTabBar == nullptr)
        return;
    if (aCmd->code == CMD_DOC_ACTIVE) {
        QDXTrace("CMasterFrame::HandleDocCmdMsg(). docid:%ld,CMD_DOC_ACTIVE", long(aCmd->docId));
        m_pTabBar->SelectTab(aCmd->docId);
        FillPageList(aCmd->docId);
        CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->FindDocument(aCmd->docId) : nullptr;
        if (document != nullptr && document->GetCurrentPage() != nullptr)
            SendPageChange(aCmd->docId, document->GetCurrentPage()->GetPageNo());
        return;
    }
    QDXTrace("CMasterFrame::HandleDocCmdMsg(). docid:%ld,CMD_DOC_CLOSE", long(aCmd->docId));
    const int next = SelectNextActiveTabItem(aCmd->docId);
    m_pTabBar->RemoveTab(aCmd->docId);
    if (next != 0)
        SendDocActive(next);
    else if (m_hPageList != nullptr)
        SendMessageA(m_hPageList, CB_RESETCONTENT, 0, 0);
    if (m_hViewPanel != nullptr)
        InvalidateRect(m_hViewPanel, nullptr, TRUE);
}

void CMasterFrame::HandlePageChangeCmdMsg(CQDXCmdBase* aCmd)
{
    QDXTrace("CMasterFrame::HandlePageChangeCmdMsg(). docid:%ld.pageno:%ld", long(aCmd->docId), long(aCmd->pageNo));
    if (m_pTabBar == nullptr || m_pTabBar->FindTab(aCmd->docId) == nullptr || m_hPageList == nullptr)
        return;
    const int count = int(SendMessageA(m_hPageList, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (int(SendMessageA(m_hPageList, CB_GETITEMDATA, WPARAM(i), 0)) == aCmd->pageNo) {
            SendMessageA(m_hPageList, CB_SETCURSEL, WPARAM(i), 0);
            return;
        }
    }
}

int CMasterFrame::SelectNextActiveTabItem(int aDocId)
{
    QDXTrace("CMasterFrame::SelectNextActiveTabItem().");
    if (m_pTabBar == nullptr)
        return 0;
    if (CZMTabItem* previous = m_pTabBar->GetPreviousTab(aDocId))
        return previous->id;
    if (CZMTabItem* next = m_pTabBar->GetNextTab(aDocId))
        return next->id;
    return 0;
}

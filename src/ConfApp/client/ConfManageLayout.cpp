// The conference windows inside the frame: made once, laid out by UI type, moved by the splitter bars.
#include <algorithm>

#include "ConfManage.h"
#include "DualScreen.h"
#include "KwLog.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MainFrame.h"

namespace {

constexpr DWORD kConfChildStyle = 0x56000000; // child, visible, clipping siblings and children
constexpr DWORD kHiddenChildStyle = 0x46000000;
constexpr int kBarWidth = 4;
constexpr int kPanelWidth = 233;
constexpr int kBottomHeight = 140;
constexpr int kLeftVideoHeight = 200;
constexpr int kTopVideoHeight = 165;
constexpr int kToolBarHeight = 30;
constexpr UINT kMsgAVReset = 13369; // to the audio/video window's top child
constexpr DWORD kCaptionStyles = 0xCF0000;

constexpr DWORD kPaneSummary = 40243;
constexpr DWORD kPaneDocuments = 40244;
constexpr DWORD kPaneFiles = 40245;
constexpr DWORD kPaneWeb = 40246;
constexpr DWORD kPanePolling = 40247;
constexpr DWORD kPaneMedia = 40249;
constexpr DWORD kPaneSubConf = 40250;
constexpr DWORD kLayoutPanes[] = {kPaneSummary, kPaneDocuments, kPaneFiles,  kPaneWeb,
                                  kPanePolling, kPaneMedia,     kPaneSubConf};
constexpr UINT kSyncPositionCommand = 40078;
constexpr UINT_PTR kFlashTimer = TIME_CONF_FLASH;
constexpr UINT kRefreshDelay = 600;
constexpr UINT kFlashStep = 600;
constexpr int kFlashTime = 10000;

bool Exists(const KwAtl::CWindow& aWindow)
{
    return aWindow.m_hWnd != nullptr && ::IsWindow(aWindow.m_hWnd);
}

// Shown by its own state: the frame lays out while it is still hidden (at creation, and all along the hosted way).
bool Visible(const KwAtl::CWindow& aWindow)
{
    return Exists(aWindow) && (::GetWindowLongPtrW(aWindow.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Show(KwAtl::CWindow& aWindow, bool aShow)
{
    if (Exists(aWindow)) {
        ::ShowWindow(aWindow.m_hWnd, aShow ? SW_SHOW : SW_HIDE);
    }
}

void Place(KwAtl::CWindow& aWindow, int aX, int aY, int aWidth, int aHeight)
{
    if (Exists(aWindow)) {
        ::MoveWindow(aWindow.m_hWnd, aX, aY, std::max(aWidth, 0), std::max(aHeight, 0), TRUE);
    }
}

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(const KwAtl::CWindow& aWindow)
{
    RECT r{};
    if (Exists(aWindow)) {
        ::GetWindowRect(aWindow.m_hWnd, &r);
        HWND parent = ::GetParent(aWindow.m_hWnd);
        if (parent != nullptr) {
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        }
    }
    return r;
}

int Width(const RECT& aRect)
{
    return aRect.right - aRect.left;
}

int Height(const RECT& aRect)
{
    return aRect.bottom - aRect.top;
}

void SetStyleBits(HWND aWindow, int aIndex, LONG_PTR aBits, bool aOn)
{
    if (aWindow == nullptr) {
        return;
    }
    LONG_PTR style = ::GetWindowLongPtrW(aWindow, aIndex);
    LONG_PTR next = aOn ? (style | aBits) : (style & ~aBits);
    if (next != style) {
        ::SetWindowLongPtrW(aWindow, aIndex, next);
        ::SetWindowPos(aWindow, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

} // namespace

int CConfManage::GetLayoutMode(int aType)
{
    static const int kModes[] = {0, 1, 2, 5, 3, 4, 6, 7, 0};
    return aType >= 0 && aType <= 8 ? kModes[aType] : 0;
}

CConfWindowBase* CConfManage::GetPaneWindow(DWORD aCommand)
{
    switch (aCommand) {
    case kPaneSummary:
        return &m_SummaryPanel;
    case kPaneDocuments:
        return &m_DVWindow;
    case kPaneFiles:
        return &m_FTWindow;
    case kPaneWeb:
        return &m_CBWindow;
    case kPanePolling:
        return &m_PollingWindow;
    case kPaneMedia:
        return &m_MPWindow;
    case kPaneSubConf:
        return &m_SubConfManage;
    default:
        return nullptr;
    }
}

void CConfManage::CreateConfWindows(HWND aParent)
{
    const RECT none{0, 0, 0, 0};
    const RECT bottom{0, 0, 0, kBottomHeight};
    m_VLPanel.Create(aParent, none, kConfChildStyle);
    m_AVWindow.Create(aParent, none, kConfChildStyle, "AV_WINDOW");
    m_DVWindow.Create(aParent, none, kConfChildStyle);
    m_FTWindow.Create(aParent, none, kConfChildStyle);
    m_MPWindow.Create(aParent, none, kConfChildStyle);
    m_ToolBar.Create(aParent, none, kConfChildStyle);
    m_StatusBar.Create(aParent, none, kConfChildStyle);
    m_ASWindow.Create(aParent, none, kConfChildStyle);

    m_SplitterA.SetColors(121, 122, 0);
    m_SplitterA.SetPaneSize(235, 0);
    m_SplitterA.SetPaneSize(150, 1);
    m_SplitterA.SetState(TRUE);
    m_SplitterA.Create(aParent, none, nullptr, kConfChildStyle);
    m_SplitterB.m_bVertical = 0;
    m_SplitterB.SetColors(120, 123, 210);
    m_SplitterB.SetPaneSize(150, 0);
    m_SplitterB.SetPaneSize(150, 1);
    m_SplitterB.SetState(FALSE);
    m_SplitterB.Create(aParent, none, nullptr, kConfChildStyle);
    m_SplitterC.SetColors(122, 121, 0);
    m_SplitterC.SetPaneSize(150, 0);
    m_SplitterC.SetPaneSize(230, 1);
    m_SplitterC.SetState(TRUE);
    m_SplitterC.Create(aParent, none, nullptr, kHiddenChildStyle);
    for (CSplitterBar* bar : {&m_SplitterA, &m_SplitterB, &m_SplitterC}) {
        bar->LoadCursors();
    }

    m_SummaryPanel.Create(aParent, none, kConfChildStyle);
    m_PollingWindow.Create(aParent, none, kConfChildStyle);
    m_ChatWindow.Create(aParent, bottom, kConfChildStyle);
    m_QAWindow.Create(aParent, bottom, kConfChildStyle);
    m_SubConfManage.Create(aParent, bottom, kConfChildStyle);
    m_CBWindow.Create(aParent, none, kConfChildStyle);
    m_PositionBar.Create(aParent, none, kConfChildStyle);
    m_BulletinShowDlg.Create(aParent, none, kConfChildStyle, "BULLET_WINDOW");
    if (Exists(m_PositionBar)) {
        ::SetWindowPos(m_PositionBar.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::BringWindowToTop(m_PositionBar.m_hWnd);
    }
    Show(m_PositionBar, false);
    Show(m_BulletinShowDlg, false);
    // The attendee panel's own windows: its least form has no creation of its own to make them.
    if (Exists(m_VLPanel)) {
        CreateSideBars(m_VLPanel.m_hWnd);
    }

    Show(m_QAWindow, false);
    Show(m_ChatWindow, false);
    if (Exists(m_AVWindow)) {
        ::EnableWindow(m_AVWindow.m_hWnd, FALSE);
    }
    OnOPShow(kPaneSummary);
}

void CConfManage::CreateSideBars(HWND aPanel)
{
    m_VLWindow.Create(aPanel, RECT{0, 0, 0, 0}, kConfChildStyle);
    m_SplitterD.m_bVertical = 0;
    m_SplitterD.m_bButtonEnabled = 0;
    m_SplitterD.SetPaneSize(150, 0);
    m_SplitterD.SetPaneSize(150, 1);
    m_SplitterD.SetState(TRUE);
    m_SplitterD.Create(aPanel, RECT{0, 0, 0, 0}, nullptr, kConfChildStyle);
    m_SplitterD.LoadCursors();
}

void CConfManage::DestroyConfWindows()
{
    // Children of the panel go with it; the rest one by one (the audio/video window may live elsewhere).
    KwAtl::CWindow* windows[] = {
        &m_SplitterD, &m_VLWindow,     &m_VLPanel,         &m_AVWindow,     &m_DVWindow,  &m_FTWindow,
        &m_MPWindow,  &m_ToolBar,      &m_StatusBar,       &m_ASWindow,     &m_SplitterA, &m_SplitterB,
        &m_SplitterC, &m_SummaryPanel, &m_PollingWindow,   &m_ChatWindow,   &m_QAWindow,  &m_SubConfManage,
        &m_CBWindow,  &m_PositionBar,  &m_BulletinShowDlg, &m_NetWarningWnd};
    for (KwAtl::CWindow* window : windows) {
        if (Exists(*window)) {
            ::DestroyWindow(window->m_hWnd);
        }
    }
}

void CConfManage::LayoutLeftPane(HWND aPanel, BOOL aReset)
{
    if (!Exists(m_AVWindow) || aPanel == nullptr) {
        return;
    }
    RECT rc{};
    ::GetClientRect(aPanel, &rc);
    const int width = rc.right - 1;
    int top = 0;
    if (m_nUIType == 0 && Visible(m_SplitterD)) {
        int height = Height(RectInParent(m_AVWindow));
        if (aReset || height == 0) {
            height = kLeftVideoHeight;
        }
        Place(m_AVWindow, 0, 0, width, height);
        Place(m_SplitterD, 0, height, width, kBarWidth);
        top = height + kBarWidth;
    }
    Place(m_VLWindow, 0, top, width, rc.bottom - top);
}

void CConfManage::LayoutVideoArea(HWND aClient, BOOL aReset)
{
    if (!Exists(m_VLPanel) || !Exists(m_AVWindow) || aClient == nullptr) {
        return;
    }
    const int mode = GetLayoutMode(m_nUIType);
    if (m_nUIType >= 0 && m_nUIType <= 3 && m_hMainWnd != nullptr) {
        ::GetWindowRect(m_hMainWnd, &m_rcRestore);
    }
    RECT rc{};
    ::GetClientRect(aClient, &rc);
    const bool status = Visible(m_StatusBar);
    int top = 2;
    if (Visible(m_ToolBar)) {
        Place(m_ToolBar, 0, 0, rc.right, rc.top + kToolBarHeight);
        top = rc.top + kToolBarHeight;
    }
    int mainLeft = 0;
    int mainRight = rc.right;
    const int mainTop = top + 4;

    // The audio/video column right of the panes.
    if (mode == 1 && Visible(m_SplitterC)) {
        int width = Width(RectInParent(m_AVWindow));
        if (aReset || width == 0) {
            width = kPanelWidth;
        }
        const int columnBottom = rc.bottom - 28;
        if (m_SplitterC.GetState()) {
            Place(m_AVWindow, rc.right - width, mainTop, width, columnBottom - mainTop);
            Place(m_SplitterC, rc.right - width - kBarWidth, mainTop, kBarWidth, columnBottom - mainTop);
            mainRight = rc.right - width - kBarWidth;
        } else {
            Place(m_SplitterC, rc.right - kBarWidth, 0, kBarWidth, rc.bottom);
            mainRight = rc.right - kBarWidth;
        }
    }

    // The attendee panel left and splitter A at its right.
    if (mode == 0 || mode == 1 || mode == 2 || mode == 6 || mode == 5) {
        const int panelBottom = rc.bottom - (status ? 24 : 0);
        int width = Width(RectInParent(m_VLPanel));
        if (aReset || width == 0) {
            width = kPanelWidth;
        }
        const bool panel = Visible(m_VLPanel);
        if (panel) {
            Place(m_VLPanel, 0, top, width, panelBottom - top);
        }
        if (mode == 1) {
            m_SplitterA.SetPaneSize(m_SplitterC.GetState() ? 600 + (rc.right - mainRight - kBarWidth) : 300, 1);
            m_SplitterC.SetPaneSize(Visible(m_VLWindow) ? width + 150 : 300, 0);
        } else if (mode != 5) {
            m_SplitterA.SetPaneSize(600, 1);
        }
        mainLeft = panel ? width : 0;
        if (Visible(m_SplitterA)) {
            const int x = panel ? width : 4;
            const int barWidth = panel ? kBarWidth : Width(RectInParent(m_SplitterA));
            Place(m_SplitterA, x, top, barWidth, panelBottom - top);
            mainLeft = x + barWidth;
        }
        if (mode == 5) {
            // The audio/video window over the whole main area.
            const int avBottom = panelBottom - 4;
            Place(m_AVWindow, mainLeft, mainTop, rc.right - mainLeft, avBottom - mainTop);
            if (status) {
                Place(m_StatusBar, 0, avBottom + 4, rc.right, rc.bottom - 2 - (avBottom + 4));
            }
            return;
        }
    }

    const int width = mainRight - mainLeft;
    auto placePanes = [&](int aTop, int aBottom) {
        for (DWORD command : kLayoutPanes) {
            Place(*GetPaneWindow(command), mainLeft, aTop, width, aBottom - aTop);
        }
    };

    if (mode == 2) {
        int panesTop = mainTop;
        if (Visible(m_SplitterB)) {
            int height = Height(RectInParent(m_AVWindow));
            if (aReset || height == 0) {
                height = kTopVideoHeight;
            } else if (m_SplitterB.GetState()) {
                height = std::min(height, rc.bottom - (status ? 212 : 182));
            } else {
                height = rc.bottom - 32 - mainTop;
            }
            Place(m_AVWindow, mainLeft, mainTop, width, height);
            Place(m_SplitterB, mainLeft, mainTop + height, width, kBarWidth);
            panesTop = mainTop + height + kBarWidth;
        }
        placePanes(panesTop, rc.bottom - 28);
        Place(m_StatusBar, 0, rc.bottom - 24, rc.right, 22);
    } else if (mode == 0 || mode == 1 || mode == 6) {
        const bool bottomShown = Visible(m_ChatWindow) || Visible(m_QAWindow);
        const int chatHeight = Height(RectInParent(m_ChatWindow));
        const int panesBottom = rc.bottom - 8 - (bottomShown ? chatHeight : 0) - (status ? 24 : 0);
        placePanes(mainTop, panesBottom);
        Place(m_SplitterB, mainLeft, panesBottom, width, kBarWidth);
        int bottomEdge;
        if (bottomShown) {
            Place(m_ChatWindow, mainLeft, panesBottom + kBarWidth, width, chatHeight);
            Place(m_QAWindow, mainLeft, panesBottom + kBarWidth, width, chatHeight);
            bottomEdge = panesBottom + kBarWidth + chatHeight;
        } else {
            bottomEdge = rc.bottom - (status ? 28 : 4);
            Place(m_ChatWindow, mainLeft, bottomEdge - chatHeight, width, chatHeight);
            Place(m_QAWindow, mainLeft, bottomEdge - chatHeight, width, chatHeight);
        }
        Place(m_StatusBar, 0, bottomEdge + 4, rc.right, rc.bottom - 2 - (bottomEdge + 4));
    } else if (mode == 3 || mode == 4 || mode == 7) {
        const int bottom = rc.bottom - (status ? 24 : 0);
        KwAtl::CWindow& full = mode == 3   ? static_cast<KwAtl::CWindow&>(m_DVWindow)
                               : mode == 7 ? static_cast<KwAtl::CWindow&>(m_CBWindow)
                                           : static_cast<KwAtl::CWindow&>(m_AVWindow);
        Place(full, 0, 0, rc.right, bottom);
        if (mode == 3 && !m_bSecondScreen) {
            // No video component tells the big size yet: the collapsed strip.
            Place(m_AVWindow, rc.right - 360, rc.bottom - 20 - 22, 360, 22);
        }
        if (status) {
            Place(m_StatusBar, 0, rc.bottom - 20, rc.right, 20);
        }
    }

    // The audio/video window on the other monitor.
    if (mode == 6 || ((mode == 3 || mode == 7) && m_bSecondScreen)) {
        HMONITOR own = m_hMainWnd != nullptr ? GetMonitorFromWindow(m_hMainWnd, 0) : nullptr;
        for (int i = 0; i < 2 && m_nMonitorCount == 2; ++i) {
            if (own != nullptr && own == m_hMonitors[i]) {
                const RECT& other = m_rcMonitors[1 - i];
                Place(m_AVWindow, other.left, other.top, Width(other), Height(other));
                break;
            }
        }
    }
}

void CConfManage::OnSplitterNotify(HWND aParent, WPARAM aEvent, const CSplitterNotify* aRecord)
{
    if (aRecord == nullptr || aParent == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(aParent, &client);
    const CConfWindowBase& pane = *GetPaneWindow(kPaneSummary);
    RECT panes = RectInParent(pane);

    auto placePanes = [&](const RECT& aRect) {
        for (DWORD command : kLayoutPanes) {
            Place(*GetPaneWindow(command), aRect.left, aRect.top, Width(aRect), Height(aRect));
        }
    };

    if ((aEvent == SPLITTER_CLICK_HORZ || aEvent == SPLITTER_DRAG_HORZ) && aRecord->m_hWnd == m_SplitterB.m_hWnd) {
        RECT bar = RectInParent(m_SplitterB);
        if (m_nUIType == 2) {
            RECT av = RectInParent(m_AVWindow);
            if (aEvent == SPLITTER_DRAG_HORZ) {
                bar.top -= aRecord->m_nDistance;
                bar.bottom -= aRecord->m_nDistance;
                panes.top = bar.bottom;
            } else if (!m_SplitterB.GetState()) {
                const int barBottom = panes.bottom + 4;
                bar = RECT{bar.left, barBottom - kBarWidth, bar.right, barBottom};
                for (DWORD command : kLayoutPanes) {
                    Show(*GetPaneWindow(command), false);
                }
            } else {
                ShowSelectedPane();
                bar = RECT{bar.left, panes.top - kBarWidth, bar.right, panes.top};
            }
            av.bottom = bar.top;
            Place(m_AVWindow, av.left, av.top, Width(av), Height(av));
            Place(m_SplitterB, bar.left, bar.top, Width(bar), kBarWidth);
            placePanes(panes);
        } else {
            KwAtl::CWindow& shown = m_nBottomShow == 2 ? static_cast<KwAtl::CWindow&>(m_QAWindow)
                                                       : static_cast<KwAtl::CWindow&>(m_ChatWindow);
            RECT bottom = RectInParent(shown);
            if (aEvent == SPLITTER_DRAG_HORZ) {
                bar.top -= aRecord->m_nDistance;
                bar.bottom -= aRecord->m_nDistance;
                panes.bottom = bar.top;
                bottom.top = bar.bottom;
                Place(m_ChatWindow, bottom.left, bottom.top, Width(bottom), Height(bottom));
                Place(m_QAWindow, bottom.left, bottom.top, Width(bottom), Height(bottom));
            } else if (m_SplitterB.GetState()) {
                Show(shown, true);
                bar = RECT{bar.left, bottom.top - kBarWidth, bar.right, bottom.top};
                panes.bottom = bar.top;
                m_bBottomSplitter = 1;
            } else {
                Show(m_ChatWindow, false);
                Show(m_QAWindow, false);
                bar = RECT{bar.left, bottom.bottom, bar.right, bottom.bottom + kBarWidth};
                panes.bottom = bar.top;
                m_bBottomSplitter = 0;
            }
            Place(m_SplitterB, bar.left, bar.top, Width(bar), kBarWidth);
            placePanes(panes);
        }
    } else if ((aEvent == SPLITTER_CLICK_VERT || aEvent == SPLITTER_DRAG_VERT) &&
               aRecord->m_hWnd == m_SplitterA.m_hWnd) {
        RECT panel = RectInParent(m_VLPanel);
        RECT bar = RectInParent(m_SplitterA);
        if (aEvent == SPLITTER_DRAG_VERT) {
            Show(m_VLPanel, true);
            bar.left -= aRecord->m_nDistance;
            panel.right = bar.left;
        } else if (m_SplitterA.GetState()) {
            Show(m_VLPanel, true);
            if (m_nUIType == 1 && Visible(m_AVWindow)) {
                panel.right = std::min<LONG>(panel.right, RectInParent(m_AVWindow).left - 200);
            }
            bar.left = panel.right;
        } else {
            Show(m_VLPanel, false);
            bar.left = panel.left;
        }
        Place(m_VLPanel, panel.left, panel.top, Width(panel), Height(panel));
        if (Visible(m_VLPanel)) {
            LayoutLeftPane(m_VLPanel.m_hWnd, FALSE);
        }
        Place(m_SplitterA, bar.left, bar.top, kBarWidth, Height(bar));
        const LONG right = bar.left + kBarWidth;
        if (m_nUIType != 3) {
            panes.left = right;
            placePanes(panes);
            RECT b = RectInParent(m_SplitterB);
            Place(m_SplitterB, right, b.top, b.right - right, Height(b));
            if (m_nUIType != 2) {
                for (KwAtl::CWindow* w :
                     {static_cast<KwAtl::CWindow*>(&m_ChatWindow), static_cast<KwAtl::CWindow*>(&m_QAWindow)}) {
                    RECT r = RectInParent(*w);
                    Place(*w, right, r.top, r.right - right, Height(r));
                }
            }
        }
        if (m_nUIType == 2 || m_nUIType == 3) {
            RECT av = RectInParent(m_AVWindow);
            Place(m_AVWindow, right, av.top, av.right - right, Height(av));
        }
    } else if ((aEvent == SPLITTER_CLICK_VERT || aEvent == SPLITTER_DRAG_VERT) &&
               aRecord->m_hWnd == m_SplitterC.m_hWnd) {
        RECT av = RectInParent(m_AVWindow);
        RECT bar = RectInParent(m_SplitterC);
        if (aEvent == SPLITTER_DRAG_VERT) {
            Show(m_AVWindow, true);
            bar.left -= aRecord->m_nDistance;
            av.left = bar.left + kBarWidth;
            Place(m_AVWindow, av.left, av.top, Width(av), Height(av));
        } else if (m_SplitterC.GetState()) {
            Show(m_AVWindow, true);
            if (Visible(m_VLWindow)) {
                av.left = std::max<LONG>(av.left, RectInParent(m_VLPanel).right + 150);
            }
            Place(m_AVWindow, av.left, av.top, Width(av), Height(av));
            bar = RECT{av.left - kBarWidth, av.top, av.left, av.bottom};
        } else {
            Show(m_AVWindow, false);
            bar = RECT{client.right - kBarWidth, 0, client.right, client.bottom};
        }
        Place(m_SplitterC, bar.left, bar.top, kBarWidth, Height(bar));
        panes.right = bar.left;
        placePanes(panes);
        for (KwAtl::CWindow* w :
             {static_cast<KwAtl::CWindow*>(&m_SplitterB), static_cast<KwAtl::CWindow*>(&m_ChatWindow),
              static_cast<KwAtl::CWindow*>(&m_QAWindow)}) {
            RECT r = RectInParent(*w);
            Place(*w, r.left, r.top, bar.left - r.left, Height(r));
        }
    }

    if (aEvent == SPLITTER_CLICK_VERT || aEvent == SPLITTER_DRAG_VERT) {
        if (m_nUIType == 1) {
            m_SplitterA.SetPaneSize(Visible(m_AVWindow) ? Width(RectInParent(m_AVWindow)) + 600 : 300, 1);
            m_SplitterC.SetPaneSize(Visible(m_VLWindow) ? Width(RectInParent(m_VLPanel)) + 150 : 300, 0);
        } else {
            m_SplitterA.SetPaneSize(600, 1);
        }
    }
    // Both bars collapsed leaves the documents the whole window; the component is told once it exists.
    const bool folded = !m_SplitterA.GetState() && !m_SplitterB.GetState();
    if (folded && !m_bPanesFolded) {
        m_bPanesFolded = 1;
    } else if (!folded && m_bPanesFolded) {
        m_bPanesFolded = 0;
    }
}

void CConfManage::SetUIType(int aType, BOOL aRestore)
{
    KW_INFO_TRACE("CConfManage::SetUIType uiType = " << aType << " , IsRestore = " << aRestore);
    if (!m_bForceRelayout && aType == m_nUIType) {
        return;
    }
    m_bForceRelayout = 0;

    const DWORD role = m_ConfCreateInfo.m_UserInfo.GetRole();
    // A running loop stops (for a host the video component is told which one once it exists).
    m_nVideoLoop = 0;

    Show(m_VLPanel, true);
    Show(m_SplitterA, true);
    Show(m_SplitterB, true);
    m_bAVFloating = 0;
    Show(m_ChatWindow, false);
    Show(m_QAWindow, false);
    ShowFrameCaption(TRUE);
    if (m_bSecondScreen && m_bMainConf && aType >= 0 && aType <= 3) {
        aType = 6;
    }
    if (!m_bSecondScreen && Exists(m_AVWindow)) {
        SetStyleBits(m_AVWindow.m_hWnd, GWL_STYLE, WS_THICKFRAME, false);
        SetStyleBits(m_AVWindow.m_hWnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW, false);
        Show(m_AVWindow, false);
    }
    for (DWORD command : kLayoutPanes) {
        Show(*GetPaneWindow(command), false);
    }
    m_SplitterA.SetState(TRUE);
    m_SplitterB.SetState(TRUE);
    m_SplitterC.SetState(TRUE);
    m_StatusBar.ShowSynWindowButton(TRUE);
    if (Exists(m_AVWindow)) {
        HWND child = ::GetWindow(m_AVWindow.m_hWnd, GW_CHILD);
        if (child != nullptr) {
            ::SendMessageW(child, kMsgAVReset, 0, 0);
        }
    }

    if ((aType >= 0 && aType <= 4) || aType == 8) {
        Show(m_ToolBar, m_bToolBarShown != 0);
    }

    if (aType == 0) {
        m_SplitterA.SetPaneSize(235, 0);
        m_SplitterA.SetPaneSize(600, 1);
        if (Exists(m_AVWindow) && Exists(m_VLPanel)) {
            ::SetParent(m_AVWindow.m_hWnd, m_VLPanel.m_hWnd);
            ::SendMessageW(m_AVWindow.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        Show(m_SplitterD, true);
        ShowBottomWindow(1);
        Show(m_SplitterC, false);
    } else {
        if (Exists(m_AVWindow) && m_hClientWnd != nullptr) {
            ::SetParent(m_AVWindow.m_hWnd, m_hClientWnd);
        }
        Show(m_SplitterD, false);
        if (aType == 1) {
            ShowBottomWindow(1);
            Show(m_SplitterC, true);
        } else {
            Show(m_SplitterC, false);
        }
    }

    if (aType == 7) {
        Show(m_AVWindow, false);
        if (m_bSecondScreen && Exists(m_AVWindow)) {
            ::SetParent(m_AVWindow.m_hWnd, nullptr);
            Show(m_AVWindow, true);
        }
        SetStyleBits(m_AVWindow.m_hWnd, GWL_STYLE, WS_THICKFRAME, true);
        Show(m_CBWindow, true);
        Show(m_ToolBar, false);
        m_StatusBar.ShowGetBackButton(TRUE);
        m_bAVFloating = 1;
    } else if (aType == 2) {
        Show(m_CBWindow, true);
    } else if (aType == 3) {
        Show(m_SplitterB, false);
    } else if (aType == 4) {
        Show(m_DVWindow, true);
        m_dwSelectedPane = kPaneDocuments;
        m_ToolBar.SelectCommand(kPaneDocuments);
        if (m_bSecondScreen && Exists(m_AVWindow)) {
            ::SetParent(m_AVWindow.m_hWnd, nullptr);
            SetStyleBits(m_AVWindow.m_hWnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW, true);
        } else {
            SetStyleBits(m_AVWindow.m_hWnd, GWL_STYLE, WS_THICKFRAME, true);
        }
        Show(m_AVWindow, true);
        m_StatusBar.ShowGetBackButton(FALSE);
        m_bAVFloating = 1;
    } else if (aType == 6) {
        ShowBottomWindow(1);
        if (Exists(m_AVWindow)) {
            ::SetParent(m_AVWindow.m_hWnd, nullptr);
            SetStyleBits(m_AVWindow.m_hWnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW, true);
        }
        m_StatusBar.ShowSynWindowButton(FALSE);
        NotifySecondScreen(TRUE);
    }

    m_nPrevUIType = m_nUIType;
    m_nUIType = aType;
    if (m_nPrevUIType == -1) {
        m_nPrevUIType = aType;
    }

    RECT target = m_rcRestore;
    if (aType == 4 || aType == 5 || aType == 7) {
        Show(m_SplitterA, false);
        Show(m_SplitterB, false);
        Show(m_VLPanel, false);
        ShowFrameCaption(FALSE);
        target = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    } else if (aType == 3) {
        m_dwSelectedPane = kPaneSummary;
        m_ToolBar.SelectCommand(kPaneSummary);
    } else {
        if (m_nPrevUIType != aType) {
            Show(m_DVWindow, false);
        }
        DWORD selected = m_ToolBar.GetSelectedCommand() != 0 ? m_ToolBar.GetSelectedCommand() : m_dwSelectedPane;
        OnOPShow(selected);
        m_ToolBar.SelectCommand(selected);
    }
    if (m_hMainWnd != nullptr && (target.left > 0 || target.right > 0)) {
        ::MoveWindow(m_hMainWnd, target.left, target.top, Width(target), Height(target), TRUE);
    }

    LayoutVideoArea(m_hClientWnd, TRUE);
    if (Exists(m_VLPanel)) {
        LayoutLeftPane(m_VLPanel.m_hWnd, TRUE);
    }
    ShowSelectedPane();

    const bool presenter = (role & KW_ROLE_PRESENTOR) != 0;
    if ((aType == 4 || m_nPrevUIType == 4) && presenter && !aRestore && m_hMainWnd != nullptr) {
        ::SendMessageW(m_hMainWnd, WM_COMMAND, kSyncPositionCommand, 1);
    }
    ForceRelayout();
    if (presenter && aType != 6 && m_hMainWnd != nullptr) {
        ::SendMessageW(m_hMainWnd, WM_COMMAND, kSyncPositionCommand, 1);
    }
}

void CConfManage::OnOPShow(DWORD aCommand)
{
    KW_INFO_TRACE("CConfManage::OnOPShow dwID = " << aCommand);
    m_dwSelectedPane = aCommand;
    m_ToolBar.SelectCommand(aCommand);
    if (m_nUIType != 0 && m_nUIType != 1 && m_nUIType != 2 && m_nUIType != 6) {
        SetUIType(0, 0);
    }
    CConfWindowBase* window = GetPaneWindow(aCommand);
    if (window == nullptr || Visible(*window)) {
        return;
    }
    // No component is ready before the component host exists: only the panes of the client itself open.
    if (aCommand != kPaneSummary && aCommand != kPaneSubConf) {
        return;
    }
    for (DWORD command : kLayoutPanes) {
        Show(*GetPaneWindow(command), command == aCommand);
    }
    if ((m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0 && m_nUIType != 6 && m_hMainWnd != nullptr) {
        ::SendMessageW(m_hMainWnd, WM_COMMAND, kSyncPositionCommand, 1);
    }
}

void CConfManage::ShowSelectedPane()
{
    // The full-screen types keep the pane they are about (none over the full-screen video): the selected one would
    // otherwise cover the video or hide the full-screen web page.
    DWORD shown = m_dwSelectedPane;
    if (m_nUIType == 4) {
        shown = kPaneDocuments;
    } else if (m_nUIType == 5) {
        shown = 0;
    } else if (m_nUIType == 7) {
        shown = kPaneWeb;
    }
    for (DWORD command : kLayoutPanes) {
        bool show = command == shown && !(command == kPaneSummary && m_nUIType == 3);
        Show(*GetPaneWindow(command), show);
    }
    if (m_nUIType != 7) {
        Show(m_AVWindow, true);
    }
}

void CConfManage::ShowBottomWindow(int aWhich)
{
    KW_INFO_TRACE("CConfManage::ShowBottomWindow BottomShow = " << aWhich);
    m_nBottomShow = aWhich;
    Show(m_ChatWindow, aWhich == 1);
    Show(m_QAWindow, aWhich == 2);
    ToggleBottomSplitter(m_bBottomSplitter);
    if ((m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0 && m_nUIType != 6 && m_hMainWnd != nullptr) {
        ::SendMessageW(m_hMainWnd, WM_COMMAND, kSyncPositionCommand, 1);
    }
}

void CConfManage::ToggleBottomSplitter(BOOL aState)
{
    m_SplitterB.SetState(aState);
    CSplitterNotify record;
    record.m_hWnd = m_SplitterB.m_hWnd;
    HWND parent =
        m_hHostWnd != nullptr ? m_hHostWnd : (Exists(m_SplitterB) ? ::GetParent(m_SplitterB.m_hWnd) : nullptr);
    OnSplitterNotify(parent, SPLITTER_CLICK_HORZ, &record);
}

void CConfManage::ToggleAVWindowFloating()
{
    if (m_nUIType != 0 && m_nUIType != 1 && m_nUIType != 2) {
        return;
    }
    ShowSelectedPane();
    if (!Exists(m_AVWindow)) {
        return;
    }
    if (m_bAVFloating) {
        SetStyleBits(m_AVWindow.m_hWnd, GWL_STYLE, WS_THICKFRAME, false);
        m_bAVFloating = 0;
        if (m_nUIType == 0) {
            ::SetParent(m_AVWindow.m_hWnd, m_VLPanel.m_hWnd);
            Show(m_SplitterD, true);
            m_SplitterD.SetState(TRUE);
            LayoutLeftPane(m_VLPanel.m_hWnd, FALSE);
        } else {
            ::SetParent(m_AVWindow.m_hWnd, m_hClientWnd);
            Show(m_nUIType == 1 ? static_cast<KwAtl::CWindow&>(m_SplitterC) : m_SplitterB, true);
            LayoutVideoArea(m_hClientWnd, FALSE);
        }
        return;
    }
    ::SetParent(m_AVWindow.m_hWnd, m_hMainWnd);
    m_bAVFloating = 1;
    if (m_nUIType == 0) {
        Show(m_SplitterD, false);
        LayoutLeftPane(m_VLPanel.m_hWnd, FALSE);
    } else {
        Show(m_nUIType == 1 ? static_cast<KwAtl::CWindow&>(m_SplitterC) : m_SplitterB, false);
        LayoutVideoArea(m_hClientWnd, FALSE);
    }
    SetStyleBits(m_AVWindow.m_hWnd, GWL_STYLE, WS_THICKFRAME, true);
    RECT client{};
    ::GetClientRect(m_hClientWnd, &client);
    ::MapWindowPoints(m_hClientWnd, m_hMainWnd, reinterpret_cast<POINT*>(&client), 2);
    Place(m_AVWindow, client.right - 100 - 375, client.bottom - 100 - 305, 375, 305);
}

void CConfManage::DockCollapsedAVWindow()
{
    if (m_hMainWnd == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(m_hMainWnd, &client);
    Place(m_AVWindow, client.right - 360, client.bottom - 20 - 22, 360, 22);
}

void CConfManage::ApplyDefaultPosition()
{
    const DWORD position = m_ConfCreateInfo.m_dwDefaultPosition;
    SetUIType(position >= 1 && position <= 3 ? static_cast<int>(position) : 0, 0);
}

void CConfManage::ShowFrameCaption(BOOL aShow)
{
    if (m_hMainWnd == nullptr) {
        return;
    }
    const bool shown = (::GetWindowLongPtrW(m_hMainWnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    if (shown == (aShow != 0)) {
        return;
    }
    if (m_hCaptionBarWnd != nullptr) {
        ::ShowWindow(m_hCaptionBarWnd, aShow ? SW_SHOW : SW_HIDE);
    }
    SetStyleBits(m_hMainWnd, GWL_STYLE, kCaptionStyles, aShow != 0);
}

void CConfManage::ShowConfWindows()
{
    if (m_bLeaving || m_hMainWnd == nullptr) {
        return;
    }
    if (!::IsWindowVisible(m_hMainWnd)) {
        RECT r{};
        ::GetWindowRect(m_hMainWnd, &r);
        ::MoveWindow(m_hMainWnd, r.left, r.top, Width(r) - 1, Height(r) - 1, FALSE);
        ::ShowWindow(m_hMainWnd, SW_RESTORE);
        ::ShowWindow(m_hMainWnd, SW_SHOWMAXIMIZED);
    }
    Show(m_AVWindow, true);
    if (Exists(m_VLWindow)) {
        Show(m_VLWindow, false);
        Show(m_VLWindow, true);
        ::InvalidateRect(m_VLWindow.m_hWnd, nullptr, TRUE);
    }
}

void CConfManage::HideConfWindows()
{
    if (m_hMainWnd != nullptr) {
        ::ShowWindow(m_hMainWnd, SW_HIDE);
    }
    Show(m_AVWindow, false);
}

void CConfManage::ForceRelayout()
{
    LayoutVideoArea(m_hClientWnd, FALSE);
    if (Exists(m_VLPanel)) {
        LayoutLeftPane(m_VLPanel.m_hWnd, FALSE);
    }
}

void CConfManage::NotifySecondScreen(BOOL aUsed)
{
    m_bSecondScreen = aUsed ? 1 : 0;
    // The next SetUIType lays out even for the current type.
    m_bForceRelayout = 1;
    if (m_pSubConf != nullptr) {
        m_pSubConf->NotifySecondScreen(aUsed);
    }
}

void CConfManage::StartFlashTimer()
{
    if ((m_bFrameActive && !m_bMinimized) || m_hMainWnd == nullptr) {
        return;
    }
    m_nFlashCount = 0;
    ::SetTimer(m_hMainWnd, kFlashTimer, kFlashStep, nullptr);
}

void CConfManage::StartRefreshTimer()
{
    if (m_hMainWnd == nullptr || m_bCreating) {
        return;
    }
    // Its own id: the flash timer's would flash the caption at every roster change.
    ::SetTimer(m_hMainWnd, TIME_CONF_REFRESH, kRefreshDelay, nullptr);
}

void CConfManage::OnRefreshTimer()
{
    if (m_hMainWnd != nullptr) {
        ::KillTimer(m_hMainWnd, TIME_CONF_REFRESH);
    }
    ForceRelayout();
}

void CConfManage::OnFlashTimer()
{
    ++m_nFlashCount;
    if (m_nFlashCount * kFlashStep > kFlashTime) {
        m_nFlashCount = 0;
        if (m_hMainWnd != nullptr) {
            ::KillTimer(m_hMainWnd, kFlashTimer);
            ::FlashWindow(m_hMainWnd, FALSE);
        }
        m_bCaptionFlashed = 0;
    } else {
        m_bCaptionFlashed = !m_bCaptionFlashed;
        if (m_hMainWnd != nullptr) {
            ::FlashWindow(m_hMainWnd, TRUE);
        }
    }
}

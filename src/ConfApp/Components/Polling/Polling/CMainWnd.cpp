/*
 * Holds the papers a user has received and answers the component's questions about them. Each
 * paper lives in a data manager, with two lists beside it, status and remaining seconds, keyed by
 * the paper's handle. Papers and answers arrive as raw pointers that this class owns from the call
 * on: they end up in a manager or are deleted. OnCreate registers the window with the component
 * and the key hook, and OnDestroy undoes both.
 */
#include "CMainWnd.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUtils.h"
#include "PollStatistics.h"

CMainWnd::CMainWnd() : m_pComponent(std::make_unique<CPollingComponent>())
{
    // Paper files go through the document object, which needs COM on this thread.
    m_comStarted = KwCoInitialize() == 0;
    m_pComponent->SetContainerStub(&m_stub);
}

CMainWnd::~CMainWnd()
{
    // Cuts the component's way back first, so that it can't call into a window whose managers are
    // being removed.
    if (m_pComponent != nullptr)
        m_pComponent->SetMainWnd(nullptr);
    for (auto& manager : m_managers)
        manager->Clear();
    m_managers.clear();
    // The component detaches from its session before COM goes.
    m_pComponent.reset();
    // Balances only a start that returned 0 in the constructor.
    if (m_comStarted)
        KwCoUninitialize();
}

bool CMainWnd::CreatePollingWnd(HWND aParent)
{
    RECT client{};
    if (aParent != nullptr)
        ::GetClientRect(aParent, &client);
    CWindowImpl<CMainWnd>::Create(aParent, client, u"Polling",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
    return m_hWnd != nullptr;
}

IComponentBase* CMainWnd::GetComponentBase()
{
    if (m_pComponent == nullptr)
        return nullptr;
    void* base = nullptr;
    if (m_pComponent->QueryInterface(KW_IID_COMPONENT_BASE, &base) != 0)
        return nullptr;
    // QueryInterface stored an IComponentBase pointer in the void pointer, so casting back to that
    // same type is valid.
    return static_cast<IComponentBase*>(base);
}

LRESULT CMainWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_stub.m_hWnd = m_hWnd;
    m_pComponent->SetMainWnd(this);
    PollingKeyHookAdd(m_hWnd, this);
    // 0 lets the creation go on; -1 would make Windows destroy the window.
    return 0;
}

LRESULT CMainWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The frame is drawn one pixel inside right and bottom, because a client rectangle's right and
    // bottom edges lie just outside it. The old pen is selected back before this one is deleted,
    // since GDI should not delete an object still in use.
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(149, 167, 192));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 1, r.top);
    ::LineTo(dc, r.right - 1, r.bottom - 1);
    ::LineTo(dc, r.left, r.bottom - 1);
    ::LineTo(dc, r.left, r.top);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CMainWnd::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // Closing only hides the window, so the papers, the key hook and the link to the component
    // stay.
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    PollingKeyHookRemove(m_hWnd);
    // From here the component sees no window, and deletes incoming papers and answers itself.
    if (m_pComponent != nullptr)
        m_pComponent->SetMainWnd(nullptr);
    m_stub.m_hWnd = nullptr;
    // Left unhandled so that the default processing of WM_DESTROY still runs.
    aHandled = FALSE;
    return 0;
}

void CMainWnd::SetRoleAndPriviledge(DWORD aRole, DWORD)
{
    // A role that comes while the window is hidden is not stored. The component's Show passes it
    // again once the window is visible.
    if (m_hWnd == nullptr || !::IsWindowVisible(m_hWnd) || aRole == m_dwRole)
        return;
    KW_INFO_TRACE("CMainWnd::SetRoleAndPriviledge, update poll view");
    m_dwRole = aRole;
    KW_INFO_TRACE("dwRole" << aRole);
}

int CMainWnd::IndexOfPaper(DWORD aHandle) const
{
    for (size_t i = 0; i < m_managers.size(); ++i) {
        const CPollPaper* paper = m_managers[i]->GetPaper();
        if (paper != nullptr && paper->m_dwPaperId == aHandle)
            return static_cast<int>(i);
    }
    return -1;
}

CPollDataMgr* CMainWnd::FindDataManagerByPaper(DWORD aHandle) const
{
    const int at = IndexOfPaper(aHandle);
    return at < 0 ? nullptr : m_managers[static_cast<size_t>(at)].get();
}

// Looks for the number given out on receipt, not for the paper handle that peers use.
CPollDataMgr* CMainWnd::FindDataManagerByInnerId(DWORD aInnerId) const
{
    for (const auto& manager : m_managers)
        if (manager->GetPaper() != nullptr && manager->GetPaper()->m_dwLocalTag == aInnerId)
            return manager.get();
    return nullptr;
}

std::vector<CPollDataMgr*> CMainWnd::DataManagers() const
{
    // The pointers are borrowed: each is valid only until its manager is removed.
    std::vector<CPollDataMgr*> out;
    for (const auto& manager : m_managers)
        out.push_back(manager.get());
    return out;
}

void CMainWnd::OnRecvOnePaper(CPollPaper* aPaper)
{
    KW_INFO_TRACE("CMainWnd::OnRecvOnePaper Begin");
    if (aPaper == nullptr)
        return;
    // Refusing a handle already held keeps handles unique, which the lookups rely on as they stop
    // at the first match.
    if (m_managers.size() >= kPollingMaxPapers || IndexOfPaper(aPaper->m_dwPaperId) != -1) {
        aPaper->Clear();
        delete aPaper;
        return;
    }
    // A time update may come before its paper.
    for (const auto& [handle, seconds] : m_remain)
        if (handle == aPaper->m_dwPaperId) {
            KW_INFO_TRACE("CMainWnd::OnRecvOnePaper Update Remaintime");
            aPaper->m_dwValueA = seconds;
        }
    auto manager = std::make_unique<CPollDataMgr>();
    manager->m_dwTag = 1;
    // Numbers count up from 0 and are not handed out again when a paper goes: after 0, 1 and 2,
    // closing 1 still makes the next one 3.
    aPaper->m_dwLocalTag = m_dwNextInnerId++;
    manager->SetPaper(aPaper);
    m_managers.push_back(std::move(manager));
    // Status 0 marks a running paper, the only kind the component sends again after a reconnect.
    m_status.emplace_back(aPaper->m_dwPaperId, 0);
    KW_INFO_TRACE("CMainWnd::OnRecvOnePaper End");
}

void CMainWnd::OnRecvOneAnswer(CPollAnswer* aAnswer)
{
    if (aAnswer == nullptr)
        return;
    CPollDataMgr* manager = FindDataManagerByPaper(aAnswer->m_dwAnswerParam);
    // m_dwAnswerParam carries the paper's handle. An answer without a paper, or one PollTakeAnswer
    // turns down, is still ours to delete.
    if (manager == nullptr || !PollTakeAnswer(*manager, aAnswer)) {
        delete aAnswer;
        return;
    }
    KW_INFO_TRACE("Polling:OnRecvOneAnswer End");
}

int CMainWnd::GetPaperStatus(DWORD aHandle) const
{
    for (const auto& [handle, status] : m_status)
        if (handle == aHandle)
            return status;
    // -1 keeps an unknown handle apart from a running paper's 0.
    return -1;
}

void CMainWnd::ShowResult(CPollDataMgr*, CPollAnswer*) {}

void CMainWnd::RemoveDataManager(CPollDataMgr* aManager)
{
    if (aManager == nullptr)
        return;
    // Read before the manager is cleared and erased, because the status entry is found by this
    // handle.
    const DWORD handle = aManager->GetPaper() != nullptr ? aManager->GetPaper()->m_dwPaperId : 0;
    auto status = std::find_if(m_status.begin(), m_status.end(), [&](const auto& e) { return e.first == handle; });
    if (status != m_status.end())
        m_status.erase(status);
    auto it = std::find_if(m_managers.begin(), m_managers.end(), [&](const auto& m) { return m.get() == aManager; });
    if (it != m_managers.end()) {
        (*it)->Clear();
        m_managers.erase(it);
    }
}

void CMainWnd::OnPaperClosed(DWORD aHandle)
{
    RemoveDataManager(FindDataManagerByPaper(aHandle));
}

void CMainWnd::OnPaperStopped(DWORD aHandle)
{
    // The paper stays open for its results; only its tag and status change. An unknown handle
    // changes nothing.
    if (CPollDataMgr* manager = FindDataManagerByPaper(aHandle))
        manager->m_dwTag = 2;
    for (auto& [handle, status] : m_status)
        if (handle == aHandle)
            status = 2;
}

void CMainWnd::OnPaperTimeUpdate(DWORD aHandle, DWORD aSeconds)
{
    // One entry per paper: peers' updates would otherwise grow the list without end. The last still wins.
    for (auto& [handle, seconds] : m_remain)
        if (handle == aHandle) {
            seconds = aSeconds;
            return;
        }
    m_remain.emplace_back(aHandle, aSeconds);
}

std::vector<std::pair<DWORD, DWORD>> CMainWnd::CollectRemainTimes() const
{
    // A managing user's papers are the ones its host views hold.
    std::vector<std::pair<DWORD, DWORD>> out;
    // Without a managing role the list is empty, so the component sends no times to people who
    // join.
    if ((m_dwRole & CPollingComponent::ROLE_MANAGING) == 0)
        return out;
    for (const auto& manager : m_managers)
        if (const CPollPaper* paper = manager->GetPaper())
            out.emplace_back(paper->m_dwPaperId, paper->m_dwValueA);
    return out;
}

// Only sends the close units and leaves the managers in place. The component calls it while it
// still has its session, as without one nothing would go out.
void CMainWnd::ClosePapersOnDetach()
{
    for (const auto& manager : m_managers)
        if (manager->GetPaper() != nullptr)
            m_pComponent->SendClosePaperPdu(manager->GetPaper()->m_dwPaperId);
}

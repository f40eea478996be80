/*
 * Lets tests run the component without a client or a window: they fill plain public members, call
 * the component and look at what was recorded. The component reaches both classes only through
 * their interfaces. Sender roles come from the container's map; papers and their status come from
 * the window's managers, which AddManager creates in step with each other. Received papers and
 * answers are noted and then deleted, so nothing of them but the text is left to check.
 */
#pragma once
// Doubles of the polling component's neighbours: the client core's container (an attendee list of roles by node)
// and the main window, which records what the component asks of it as lines of text.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CPollingComponent.h"
#include "PollingTestKit.h"

class CPollFakeContainer : public IContainerBase
{
public:
    // Returns 0 even when the interface is refused; a caller has to look at the pointer, which is
    // NULL for ids other than 6 or when m_polling is off.
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = (aId == 6 && m_polling) ? static_cast<void*>(this) : nullptr;
        return 0;
    }
    void Reserved(DWORD aWord) override { m_detaches.push_back(aWord); }
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        auto it = m_roles.find(aNode);
        // An unknown node is a failure and leaves aInfo as it was, which is how a test plays a
        // sender who is not in the list.
        if (it == m_roles.end())
            return -1;
        aInfo.SetUserId(CQuenSID(aNode));
        aInfo.SetRole(it->second);
        return 0;
    }
    // Fails for each node, so no name can be had from this container.
    int GetUserName(DWORD, CKwString&) override { return -1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = static_cast<int>(m_roles.size());
        return 0;
    }
    int OnComponentNotify(int aKind, void*) override
    {
        m_notifies.push_back(aKind);
        return 0;
    }

    bool m_polling = true;
    std::map<DWORD, DWORD> m_roles;
    std::vector<DWORD> m_detaches;
    std::vector<int> m_notifies;
};

class CPollFakeMainWnd : public IPollingMainWnd
{
public:
    HWND GetWindowHandle() const override { return nullptr; }
    void SetRoleAndPriviledge(DWORD aRole, DWORD) override { m_calls.push_back("role " + std::to_string(aRole)); }
    // Finds the first manager with the handle, or -1. It reads each manager's paper unchecked, so
    // managers should be added through AddManager, which sets one.
    int IndexOfPaper(DWORD aHandle) const override
    {
        for (size_t i = 0; i < m_managers.size(); ++i)
            if (m_managers[i]->GetPaper()->m_dwPaperId == aHandle)
                return static_cast<int>(i);
        return -1;
    }
    void OnRecvOnePaper(CPollPaper* aPaper) override
    {
        // The numbers are joined without a separator: two questions numbered 0 and 1 give "01",
        // and a paper without questions gives an empty end.
        std::string numbers;
        for (const CQuestion* q : aPaper->m_Questions)
            numbers += std::to_string(q->m_dwNumber);
        m_calls.push_back("paper " + std::to_string(aPaper->m_dwPaperId) + " numbers " + numbers);
        // The window takes the paper over; the component must not use it after this call. Answers
        // are treated alike.
        delete aPaper;
    }
    void OnRecvOneAnswer(CPollAnswer* aAnswer) override
    {
        m_calls.push_back("answer " + std::to_string(aAnswer->m_dwVoterId));
        delete aAnswer;
    }
    CPollDataMgr* FindDataManagerByPaper(DWORD aHandle) const override
    {
        int at = IndexOfPaper(aHandle);
        // The manager stays owned by m_managers; the caller gets a pointer only to look at or
        // change it.
        return at < 0 ? nullptr : m_managers[static_cast<size_t>(at)].get();
    }
    std::vector<CPollDataMgr*> DataManagers() const override
    {
        std::vector<CPollDataMgr*> out;
        for (const auto& manager : m_managers)
            out.push_back(manager.get());
        return out;
    }
    // Gives -1 for a handle without a status, which differs from 0, a running paper.
    int GetPaperStatus(DWORD aHandle) const override
    {
        auto it = m_status.find(aHandle);
        return it == m_status.end() ? -1 : it->second;
    }
    void ShowResult(CPollDataMgr* aManager, CPollAnswer* aOwn) override
    {
        // Records only whether an own answer came along, not what it holds.
        m_calls.push_back("results " + std::to_string(aManager->GetPaper()->m_dwPaperId) +
                          (aOwn != nullptr ? " own" : " none"));
    }
    void DisableResultRelease(DWORD aHandle) override { m_calls.push_back("release off " + std::to_string(aHandle)); }
    void OnPaperClosed(DWORD aHandle) override { m_calls.push_back("closed " + std::to_string(aHandle)); }
    void OnPaperStopped(DWORD aHandle) override { m_calls.push_back("stopped " + std::to_string(aHandle)); }
    void OnPaperTimeUpdate(DWORD aHandle, DWORD aSeconds) override
    {
        m_calls.push_back("time " + std::to_string(aHandle) + " " + std::to_string(aSeconds));
    }
    std::vector<std::pair<DWORD, DWORD>> CollectRemainTimes() const override { return m_remain; }
    void ClosePapersOnDetach() override { m_calls.push_back("close all"); }

    // A data manager of a one-question paper with handle aHandle.
    CPollDataMgr& AddManager(DWORD aHandle, int aStatus)
    {
        CPollPaper* paper = new CPollPaper();
        paper->m_dwPaperId = aHandle;
        PollAddQuestion(*paper, 0, u"Q", 1, {u"a", u"b"});
        // Managers are held by pointer, so references returned earlier stay valid when the vector
        // grows with the next paper.
        m_managers.push_back(std::make_unique<CPollDataMgr>());
        m_managers.back()->SetPaper(paper);
        m_status[aHandle] = aStatus;
        return *m_managers.back();
    }
    bool Has(const std::string& aCall) const
    {
        return std::find(m_calls.begin(), m_calls.end(), aCall) != m_calls.end();
    }

    std::vector<std::string> m_calls;
    std::vector<std::unique_ptr<CPollDataMgr>> m_managers;
    std::map<DWORD, int> m_status;
    // Pairs of paper handle and remaining seconds, handed out unchanged by CollectRemainTimes.
    std::vector<std::pair<DWORD, DWORD>> m_remain;
};

// Fuzz target: one received unit into the polling component, the first byte choosing the sender's role. What the
// component hands the main window is whole; a unit of another kind than a paper or an answer from an attendee
// never reaches it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "CPollingComponent.h"
#include "KwFuzzCheck.h"

namespace {

// Runs one unit through a fresh component that talks only to two stubs, a container that answers
// roster queries and a main window that takes the results. The sender's role lies in the
// container, where GetUserInfo hands it out on request. The window frees the papers and answers it
// receives and counts control calls, and the entry point then holds that count against the role.
constexpr DWORD kSender = 0x2100;

class CFuzzContainer : public IContainerBase
{
public:
    int QueryInterface(int, void** aOut) override
    {
        *aOut = this;
        return 0;
    }
    void Reserved(DWORD) override {}
    // Whatever node is asked about gets the same role, with its own number echoed back as the user
    // id.
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        aInfo.SetUserId(CQuenSID(aNode));
        aInfo.SetRole(m_role);
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return -1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = 1;
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }
    DWORD m_role = 0;
};

class CFuzzMainWnd : public IPollingMainWnd
{
public:
    HWND GetWindowHandle() const override { return nullptr; }
    void SetRoleAndPriviledge(DWORD, DWORD) override {}
    int IndexOfPaper(DWORD) const override { return -1; }
    // The window owns the paper it is handed, so it is deleted here; otherwise papers would pile
    // up over a long run.
    void OnRecvOnePaper(CPollPaper* aPaper) override
    {
        // Question numbers must equal their positions: three questions carry 0, 1 and 2.
        for (size_t i = 0; i < aPaper->m_Questions.size(); ++i)
            KwFuzzCheck(aPaper->m_Questions[i]->m_dwNumber == i);
        delete aPaper;
        ++m_taken;
    }
    void OnRecvOneAnswer(CPollAnswer* aAnswer) override
    {
        delete aAnswer;
        ++m_taken;
    }
    CPollDataMgr* FindDataManagerByPaper(DWORD) const override { return nullptr; }
    std::vector<CPollDataMgr*> DataManagers() const override { return {}; }
    int GetPaperStatus(DWORD) const override { return -1; }
    void ShowResult(CPollDataMgr*, CPollAnswer*) override { ++m_controls; }
    void DisableResultRelease(DWORD) override { ++m_controls; }
    void OnPaperClosed(DWORD) override { ++m_controls; }
    void OnPaperStopped(DWORD) override { ++m_controls; }
    void OnPaperTimeUpdate(DWORD, DWORD) override { ++m_controls; }
    std::vector<std::pair<DWORD, DWORD>> CollectRemainTimes() const override { return {}; }
    void ClosePapersOnDetach() override {}
    int m_taken = 0;
    int m_controls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x20000)
        return 0;
    // Both stubs are declared before the component, so they are destroyed after it and the
    // pointers it was given stay valid through its destructor.
    CFuzzContainer container;
    CFuzzMainWnd main;
    CPollingComponent component;
    component.SetMainWnd(&main);
    component.Initialize(&container, 8);
    container.m_role = (aData[0] & 1) ? 0x80000000u : 0x10000000u;
    std::vector<char> unit(reinterpret_cast<const char*>(aData) + 1, reinterpret_cast<const char*>(aData) + aSize);
    // An input of one byte gives an empty unit, passed as length 0 with a null pointer.
    component.OnReceiveData(CQuenSID(kSender), CQuenSID(1), DATA_PRIORITY_HIGH, 2, DWORD(unit.size()),
                            unit.empty() ? nullptr : unit.data());
    // A first byte of 0x02 gives role 0x10000000, for which no control call may have happened;
    // 0x03 gives 0x80000000, for which the count is not checked.
    if (container.m_role == 0x10000000u)
        KwFuzzCheck(main.m_controls == 0);
    return 0;
}

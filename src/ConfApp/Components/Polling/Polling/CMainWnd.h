#pragma once
// The polling component's one window, made by the library's entry: it owns the component, its container stub,
// the XML tool and one data manager per open paper (at most 10), and keeps the received papers' status and the
// time updates the component hands it. Thread: the user-interface thread.
#include <memory>
#include <utility>
#include <vector>

#include "CPollingComponent.h"
#include "IPollingMainWnd.h"
#include "KwAtlWindow.h"
#include "PollingKeyHook.h"
#include "XMLTool.h"

constexpr size_t kPollingMaxPapers = 10;

class CMainWnd : public CWindowImpl<CMainWnd>, public IPollingMainWnd, public IPollingTabTarget
{
public:
    DECLARE_WND_CLASS_EX(u"CUTabCtrl", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    CMainWnd();
    ~CMainWnd() override;
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    // A visible child named "Polling" over the parent's client area; whether the window exists.
    bool CreatePollingWnd(HWND aParent);
    // The component's base interface, or null without one.
    IComponentBase* GetComponentBase();
    CPollingComponent* GetComponent() { return m_pComponent.get(); }
    IContainerBase* GetContainer() { return &m_stub; }
    CXMLTool* GetXmlTool() { return &m_xmlTool; }
    // The data manager whose paper has that handle, or null.
    CPollDataMgr* FindDataManagerByInnerId(DWORD aInnerId) const;

    HWND GetWindowHandle() const override { return m_hWnd; }
    void SetRoleAndPriviledge(DWORD aRole, DWORD aPrivilege) override;
    int IndexOfPaper(DWORD aHandle) const override;
    void OnRecvOnePaper(CPollPaper* aPaper) override;
    void OnRecvOneAnswer(CPollAnswer* aAnswer) override;
    CPollDataMgr* FindDataManagerByPaper(DWORD aHandle) const override;
    std::vector<CPollDataMgr*> DataManagers() const override;
    int GetPaperStatus(DWORD aHandle) const override;
    void ShowResult(CPollDataMgr* aManager, CPollAnswer* aOwnAnswer) override;
    void DisableResultRelease(DWORD) override {}
    void OnPaperClosed(DWORD aHandle) override;
    void OnPaperStopped(DWORD aHandle) override;
    void OnPaperTimeUpdate(DWORD aHandle, DWORD aSeconds) override;
    std::vector<std::pair<DWORD, DWORD>> CollectRemainTimes() const override;
    void ClosePapersOnDetach() override;
    void OnTabReleased() override {}

    DWORD LastRole() const { return m_dwRole; }
    // (paper handle, remaining seconds) of the time updates received, one per paper.
    const std::vector<std::pair<DWORD, DWORD>>& RemainTimes() const { return m_remain; }

    BEGIN_MSG_MAP(CMainWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);

private:
    // The container the component tells of detaches; it knows only this window.
    class CContainerStub : public IContainerBase
    {
    public:
        int QueryInterface(int, void** aOut) override
        {
            if (aOut != nullptr)
                *aOut = nullptr;
            return 0;
        }
        void Reserved(DWORD) override {}
        int GetUserInfo(DWORD, CQuenRosterInfo&) override { return -1; }
        int GetUserName(DWORD, CKwString&) override { return 1; }
        int GetUserCount(int& aCount, DWORD) override
        {
            aCount = 0;
            return 0;
        }
        int OnComponentNotify(int, void*) override { return 0; }

        HWND m_hWnd = nullptr;
    };

    void RemoveDataManager(CPollDataMgr* aManager);

    CContainerStub m_stub;
    CXMLTool m_xmlTool;
    std::unique_ptr<CPollingComponent> m_pComponent;
    std::vector<std::unique_ptr<CPollDataMgr>> m_managers;
    std::vector<std::pair<DWORD, int>> m_status;
    std::vector<std::pair<DWORD, DWORD>> m_remain;
    DWORD m_dwRole = 0;
    DWORD m_dwNextInnerId = 0;
    bool m_comStarted = false;
};

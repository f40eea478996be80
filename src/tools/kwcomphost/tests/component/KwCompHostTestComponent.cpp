// A session component for kwcomphost's own test: a panel with an edit field (id 101) and a button (id 102). The
// button asks a yes/no question in a message box and tells the container the answer and the field's text length
// as the notice kind answer * 1000 + length.
#include <cstring>
#include <new>

#include "ComponentContract.h"
#include "IConference.h"
#include "KwControls.h"
#include "KwPlatformDialog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserWindows.h"

namespace {

// The ids go in as the child windows' menu argument and come back in the low word of WM_COMMAND's
// wParam; the test script names the controls by the same numbers.
constexpr int kEdit = 101;
constexpr int kButton = 102;

class CTestComponent : public IComponentBase
{
public:
    explicit CTestComponent(HWND aParent)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CTestComponent::PanelProc;
        wc.lpszClassName = "KwCompHostTestPanel";
        RegisterClassExA(&wc);
        // Passing this as the last argument is how PanelProc finds its object. WM_CREATE arrives
        // before CreateWindowExA returns, so m_hPanel is still null while it is handled.
        m_hPanel = CreateWindowExA(0, "KwCompHostTestPanel", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, aParent,
                                   nullptr, nullptr, this);
        CreateWindowExA(0, WC_EDITA, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, m_hPanel,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(kEdit)), nullptr, nullptr);
        CreateWindowExA(0, "Button", "Ask", WS_CHILD | WS_VISIBLE, 10, 40, 80, 24, m_hPanel,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(kButton)), nullptr, nullptr);
    }
    ~CTestComponent() override
    {
        // Destroying the panel also destroys the edit field and the button, so their handles are
        // not kept.
        if (m_hPanel != nullptr)
            DestroyWindow(m_hPanel);
    }

    // Knows one interface id; for any other it clears aOut and returns 1.
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_COMPONENT_BASE ? static_cast<IComponentBase*>(this) : nullptr;
        return *aOut != nullptr ? 0 : 1;
    }
    int Initialize(IContainerBase* aContainer, int) override
    {
        // Borrowed, not owned; null until this call, which is why PanelProc checks it before
        // notifying.
        m_pContainer = aContainer;
        return 0;
    }
    // Frees nothing: the object lives until VTDeleteInstance.
    int Release() override { return 0; }
    int Attach(ISessionClient* aSession) override { return aSession != nullptr ? 0 : 1; }
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int) override { return 0; }
    int Show(int) override { return 0; }
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo*) override { return 0; }
    int SetUserRole(DWORD, DWORD, DWORD) override { return 0; }
    int SetUserPrivilege(DWORD, DWORD, DWORD) override { return 0; }
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD) override { return 0; }
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT*) override { return 0; }
    int QueryState(int) override { return 0; }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD, const CKwString&) override { return 0; }

private:
    static LRESULT CALLBACK PanelProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        if (aMessage == WM_CREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(aLParam);
            SetWindowLongPtrA(aWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        // Null for messages that come before WM_CREATE, such as WM_NCCREATE; those fall through to
        // DefWindowProcA.
        auto* self = reinterpret_cast<CTestComponent*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
        if (aMessage == WM_COMMAND && LOWORD(aWParam) == kButton && self != nullptr) {
            // Read before the box opens, so the notice carries the length at the click. With
            // "hell" in the field, yes (6) gives 6 * 1000 + 4 = 6004 and no (7) gives 7004.
            const int length = GetWindowTextLengthA(GetDlgItem(aWindow, kEdit));
            const int answer = MessageBoxA(aWindow, "Go on?", "Test", MB_YESNO);
            if (self->m_pContainer != nullptr)
                self->m_pContainer->OnComponentNotify(answer * 1000 + length, nullptr);
            return 0;
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }

    HWND m_hPanel = nullptr;
    IContainerBase* m_pContainer = nullptr;
};

} // namespace

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    // The integer must hold the IComponentBase address, because the other two entry points cast it
    // straight back to that type. A failed allocation gives 0.
    return reinterpret_cast<DWORD_PTR>(static_cast<IComponentBase*>(new (std::nothrow) CTestComponent(aParent)));
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    // Goes back through the base pointer before the downcast, the reverse of VTNewInstance; an
    // instance of 0 deletes nothing.
    delete static_cast<CTestComponent*>(reinterpret_cast<IComponentBase*>(aInstance));
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    return reinterpret_cast<IComponentBase*>(aInstance);
}

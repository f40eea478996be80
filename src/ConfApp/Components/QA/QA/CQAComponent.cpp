/*
 * Passes the host's calls on to the Q&A window and its session: identity, rights and names go to
 * the session, visibility, layout and saving to the window. Initialize stores the container that
 * NotifyContainer later reports to, and Attach opens the session that Detach closes. Window and
 * session are held by reference and must outlive this object.
 */
#include "CQAComponent.h"

#include "CQAMainDlg.h"
#include "KwLog.h"
#include "QATypes.h"

int CQAComponent::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return static_cast<int>(kQABadArgument);
    // The cast picks the exact base before the pointer becomes void*. With two bases their
    // addresses differ, and the wrong one would call through the wrong virtual table.
    if (aId == KW_IID_COMPONENT_BASE) {
        *aOut = static_cast<IComponentBase*>(this);
        return 0;
    }
    if (aId == KW_IID_COMPONENT_QA) {
        *aOut = static_cast<IComponentQA*>(this);
        return 0;
    }
    // An unknown id leaves *aOut untouched.
    return 1;
}

int CQAComponent::Initialize(IContainerBase* aContainer, int aComponentType)
{
    if (aContainer == nullptr)
        return static_cast<int>(kQABadArgument);
    m_pContainer = aContainer;
    // Another component type still gets its container stored, but the Q&A container is not asked
    // for.
    if (aComponentType == kQAComponentType)
        aContainer->QueryInterface(kQAContainerId, &m_pQAContainer);
    return 0;
}

int CQAComponent::Attach(ISessionClient* aSession)
{
    const DWORD result = m_session.InitSession(aSession);
    // Enrolling needs an initialised session, so a failed InitSession returns its own code before
    // that step.
    if (result != 0) {
        KW_ERROR_TRACE("CQAComponent::Attach. InitSession Error");
        return static_cast<int>(result);
    }
    (void)m_session.EnrollSession(m_session.LocalRoster(), 0);
    return 0;
}

int CQAComponent::Detach(int aReason)
{
    const DWORD result = m_session.DetachSession(static_cast<DWORD>(aReason));
    if (result != 0)
        KW_ERROR_TRACE("CQAComponent::Detach. Detach Error");
    return static_cast<int>(result);
}

int CQAComponent::Show(int aShow)
{
    m_owner.ShowQAWindow(aShow != 0);
    return 0;
}

int CQAComponent::EnableObject(int aEnable)
{
    m_owner.SetEnabled(aEnable);
    return 0;
}

int CQAComponent::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr)
        return static_cast<int>(kQABadArgument);
    m_session.SetUserInfo(*aUserInfo);
    // The buttons are worked out from the local roster entry, so they are refreshed after it is
    // replaced.
    m_owner.UpdateButtons();
    return 0;
}

int CQAComponent::SetUserRole(DWORD aNode, DWORD, DWORD aNewRole)
{
    // The client core calls it for the local user: the role applies without comparing the node.
    m_session.SetUserRole(CQuenSID(aNode), aNewRole);
    return static_cast<int>(kQANoSession);
}

int CQAComponent::SetUserPrivilege(DWORD aNode, DWORD, DWORD aNewPrivilege)
{
    KW_INFO_TRACE("CQAComponent::SetUserPrivilege, nodeId=" << aNode << ", privilege=" << aNewPrivilege);
    // A change for another participant is ignored and still returns 0.
    if (aNode == m_session.LocalRoster().GetUserId().GetBuffer())
        m_session.SetUserPrivilege(CQuenSID(aNode), aNewPrivilege);
    return 0;
}

int CQAComponent::Move(const RECT*)
{
    // The rectangle passed in is not used; LayoutControls measures the parent's client area
    // itself.
    m_owner.LayoutControls();
    return 0;
}

int CQAComponent::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    // The name is held as UTF-16 bytes, two per unit: 10 bytes are logged as 5 characters. The
    // name itself stays out of the log.
    KW_INFO_TRACE("CQAComponent::UpdateUserName, nodeId=" << aNode << ", username=" << aName.size() / 2
                                                          << " characters");
    if (aNode == m_session.LocalRoster().GetUserId().GetBuffer())
        m_session.UpdateUserName(aName);
    return 0;
}

int CQAComponent::SaveAsText()
{
    m_owner.OnBtnSave();
    return 0;
}

DWORD_PTR CQAComponent::GetQAWindow()
{
    return reinterpret_cast<DWORD_PTR>(m_owner.BarWindow());
}

void CQAComponent::NotifyContainer(int aFlag)
{
    // Before Initialize there is no container, and the notification is dropped.
    if (aFlag != 0 && m_pContainer != nullptr)
        m_pContainer->OnComponentNotify(1, nullptr);
}
